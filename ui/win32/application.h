#pragma once

// The application object: the hidden top-level window that owns the main
// window (an owned window gets no taskbar button and no task-switcher entry),
// the application title, and the message loop.

#include <windows.h>

#include <string>

#include "ui/win32/win_handles.h"

namespace zephrant::win32 {

class TMainForm;

class TApplication {
  public:
    TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The hidden owner of the main window.
    HWND Handle() const { return window_.get(); }
    const std::string& Title() const { return title_; }

    // Hides the owner window and makes it a tool window, so that even when
    // something shows it, it carries no taskbar button.
    void BecomeToolWindow();
    // Hides the owner window if anything has shown it.
    void HideTaskbarButton();

    // Shows the form as the show command asks and runs the message loop until
    // the form is closed; then destroys the form. Returns the exit code.
    int Run(TMainForm& form, int showCommand);

  private:
    std::string title_;
    UniqueWindow window_;
};

}  // namespace zephrant::win32
