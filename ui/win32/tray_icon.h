#pragma once

// The notification-area icon with its tooltip and popup menu. It turns the
// shell's mouse reports into the program's events: a single left click is
// reported only when the double-click time has passed without a second
// click, a double click is reported alone, a middle click is a single click
// reported at once, and the right button opens the popup menu. The icon is
// put back when the taskbar is re-created.

#include <windows.h>

#include <functional>
#include <string>

#include "ui/win32/win_handles.h"

namespace zephrant::win32 {

class TTrayIcon {
  public:
    // The shell's reports arrive at the icon's window as this message.
    static constexpr UINT kCallbackMessage = WM_APP + 1;
    // The shell keeps at most this many characters of a tooltip.
    static constexpr std::size_t kHintMax = 127;
    // The icon's id with the shell, under the icon's window.
    static constexpr UINT kIconId = 1;

    // Adds the icon at once. The icon handle stays the caller's.
    TTrayIcon(HICON icon, const std::wstring& hint);
    // Removes the icon.
    ~TTrayIcon();
    TTrayIcon(const TTrayIcon&) = delete;
    TTrayIcon& operator=(const TTrayIcon&) = delete;

    // The hidden window that receives the shell's reports.
    HWND Window() const { return window_.get(); }
    const std::wstring& Hint() const { return hint_; }
    // Whether the shell accepted the icon the last time it was added.
    bool Added() const { return added_; }

    // The menu the right button opens; it stays the caller's. Its commands
    // arrive at OnMenuCommand.
    void SetPopupMenu(HMENU menu) { popup_ = menu; }
    // The double-click time; the system's unless a test sets another.
    void SetDoubleClickTime(UINT ms) { doubleClickMs_ = ms; }

    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void(int command)> OnMenuCommand;

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);
    void ShellReport(UINT mouseMessage);
    void ShowPopup();
    bool AddIcon();

    HICON icon_;
    std::wstring hint_;
    UINT doubleClickMs_;
    UINT taskbarCreated_;
    UniqueWindow window_;
    HMENU popup_ = nullptr;
    bool added_ = false;
    bool clickPending_ = false;
    // The button-up that ends a double click is not a click of its own.
    bool swallowNextUp_ = false;
};

}  // namespace zephrant::win32
