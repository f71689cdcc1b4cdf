#pragma once

// The notification-area icon with its tooltip and popup menu. It feeds the
// shell's mouse reports to the shared gesture decoder (ui/form/
// tray_gestures.h), which makes the click and double-click events of them;
// the right button opens the popup menu. The icon is put back when the
// taskbar is re-created.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/form/tray_gestures.h"
#include "ui/win32/win_handles.h"

namespace zephrant::win32 {

class TTrayIcon final : private form::ITrayGesturePort {
  public:
    // The shell's reports arrive at the icon's window as this message.
    static constexpr UINT kCallbackMessage = WM_APP + 1;
    // The icon's id with the shell, under the icon's window.
    static constexpr UINT kIconId = 1;
    // The timer of a click that waits for the double-click time, on the
    // icon's window.
    static constexpr UINT_PTR kClickTimer = 1;

    // Adds the icon at once. The icon handle stays the caller's.
    TTrayIcon(HICON icon, const std::wstring& hint);
    // Removes the icon.
    ~TTrayIcon() override;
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
    void SetDoubleClickTime(UINT ms);
    // Milliseconds on a steady clock, the time of each report; a test may
    // set its own.
    void SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
    // When a click that waits for the double-click time is due, by the clock.
    std::optional<std::int64_t> ClickDue() const { return clickDue_; }

    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void(int command)> OnMenuCommand;

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);
    void ShellReport(UINT mouseMessage);
    void ShowPopup();
    bool AddIcon();

    void StartClickTimer(int ms) override;
    void StopClickTimer() override;
    void TrayIconClick() override;
    void TrayIconDblClick() override;

    HICON icon_;
    std::wstring hint_;
    UINT taskbarCreated_;
    UniqueWindow window_;
    HMENU popup_ = nullptr;
    bool added_ = false;
    std::function<std::int64_t()> clock_;
    std::optional<std::int64_t> clickDue_;
    std::optional<form::TTrayGestures> gestures_;
};

}  // namespace zephrant::win32
