#pragma once

// What the main window asks of the desktop besides the countdown's services:
// the refusal beep, the two message boxes, the auto-start registration and
// the file dialog. Tests put a recording fake in its place.

#include <windows.h>

#include <string>

#include "ui/win32/open_dialog.h"

namespace zephrant::win32 {

class IDesktop {
  public:
    virtual ~IDesktop() = default;
    // The platform's default beep for a refused key.
    virtual void RefuseKey() = 0;
    // The plain information box; an empty text shows nothing.
    virtual void ShowInfo(HWND owner, const std::string& text) = 0;
    // The default error box for an error that no handler caught.
    virtual void ShowError(HWND owner, const std::string& message) = 0;
    // Registers the running executable to start at logon.
    virtual void AutoStartSelf() = 0;
    // Shows the file dialog; true when the user confirmed a file.
    virtual bool Browse(HWND owner, TOpenDialog& dialog) = 0;
};

class TWin32Desktop final : public IDesktop {
  public:
    // title: the caption of the message boxes.
    explicit TWin32Desktop(std::string title) : title_(std::move(title)) {}

    void RefuseKey() override;
    void ShowInfo(HWND owner, const std::string& text) override;
    void ShowError(HWND owner, const std::string& message) override;
    void AutoStartSelf() override;
    bool Browse(HWND owner, TOpenDialog& dialog) override;

  private:
    std::string title_;
};

}  // namespace zephrant::win32
