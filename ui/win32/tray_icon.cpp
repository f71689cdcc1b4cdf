#include "ui/win32/tray_icon.h"

#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "ui/form/texts.h"
#include "ui/form/timings.h"

namespace zephrant::win32 {

namespace {

constexpr const wchar_t* kTrayWindowClass = L"ZephrantTrayWindow";

ATOM RegisterTrayClass(HINSTANCE instance, WNDPROC proc) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kTrayWindowClass;
    // A second registration fails harmlessly: the class is already there.
    return RegisterClassExW(&windowClass);
}

}  // namespace

TTrayIcon::TTrayIcon(HICON icon, const std::wstring& hint)
    : icon_(icon),
      hint_(hint.substr(0, std::min<std::size_t>(hint.size(), form::kTrayHintMax))),
      taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")),
      clock_([] {
          return std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
              .count();
      }) {
    SetDoubleClickTime(
        static_cast<UINT>(form::DoubleClickTime(static_cast<int>(GetDoubleClickTime()))));
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterTrayClass(instance, &WindowProc);
    // A hidden top-level window rather than a message-only one: only
    // top-level windows hear the "TaskbarCreated" broadcast.
    window_.reset(CreateWindowExW(WS_EX_TOOLWINDOW, kTrayWindowClass, L"", WS_POPUP, 0, 0, 0, 0,
                                  nullptr, nullptr, instance, this));
    AddIcon();
}

TTrayIcon::~TTrayIcon() {
    if (window_) {
        // The icon is removed while its window still exists, since the shell identifies it by
        // window and id.
        KillTimer(window_.get(), kClickTimer);
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = window_.get();
        data.uID = kIconId;
        Shell_NotifyIconW(NIM_DELETE, &data);
        // window_ is destroyed after this body, and the messages sent then must go to
        // DefWindowProcW, not to a half-destroyed object.
        SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
    }
}

bool TTrayIcon::AddIcon() {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_.get();
    data.uID = kIconId;
    data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = icon_;
    // Leaves the last place of the zeroed szTip alone, so the tooltip stays terminated.
    std::copy_n(hint_.begin(), std::min(hint_.size(), std::size(data.szTip) - 1), data.szTip);
    added_ = window_ && Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    return added_;
}

LRESULT CALLBACK TTrayIcon::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* tray = reinterpret_cast<TTrayIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (tray != nullptr && message != WM_NCCREATE) {
        return tray->Message(message, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT TTrayIcon::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kCallbackMessage) {
        if (wParam == kIconId) {
            ShellReport(static_cast<UINT>(lParam));
        }
        return 0;
    }
    if (message == taskbarCreated_ && taskbarCreated_ != 0) {
        // The shell restarted and forgot every icon.
        AddIcon();
        return 0;
    }
    if (message == WM_TIMER && wParam == kClickTimer) {
        StopClickTimer();
        gestures_->ClickTimerElapsed();
        return 0;
    }
    return DefWindowProcW(window_.get(), message, wParam, lParam);
}

void TTrayIcon::SetDoubleClickTime(UINT ms) {
    StopClickTimer();
    gestures_.emplace(static_cast<form::ITrayGesturePort&>(*this), static_cast<int>(ms));
}

void TTrayIcon::ShellReport(UINT mouseMessage) {
    // A double click comes as a button-down, then a double click in place of
    // the second button-down; the button-ups say nothing more.
    switch (mouseMessage) {
        case WM_LBUTTONDOWN:
            gestures_->Gesture(form::TrayGesture::Click, clock_());
            break;
        case WM_LBUTTONDBLCLK:
            gestures_->Gesture(form::TrayGesture::DoubleClick, clock_());
            break;
        case WM_MBUTTONUP:
            gestures_->Gesture(form::TrayGesture::MiddleClick, clock_());
            break;
        case WM_RBUTTONUP:
            ShowPopup();
            break;
        default:
            break;
    }
}

void TTrayIcon::StartClickTimer(int ms) {
    clickDue_ = clock_() + ms;
    SetTimer(window_.get(), kClickTimer, static_cast<UINT>(ms), nullptr);
}

void TTrayIcon::StopClickTimer() {
    clickDue_.reset();
    if (window_) {
        KillTimer(window_.get(), kClickTimer);
    }
}

void TTrayIcon::TrayIconClick() {
    if (OnClick) {
        OnClick();
    }
}

void TTrayIcon::TrayIconDblClick() {
    if (OnDblClick) {
        OnDblClick();
    }
}

void TTrayIcon::ShowPopup() {
    if (popup_ == nullptr) {
        return;
    }
    POINT at{};
    GetCursorPos(&at);
    // Without the foreground the menu would not close when the user clicks
    // elsewhere.
    SetForegroundWindow(window_.get());
    // TPM_RETURNCMD makes the chosen id the return value, and 0 means nothing was chosen, so a
    // menu item with id 0 would never be reported.
    const int command = static_cast<int>(TrackPopupMenu(
        popup_,
        TPM_RIGHTBUTTON | TPM_BOTTOMALIGN | TPM_VERNEGANIMATION | TPM_RETURNCMD | TPM_NONOTIFY,
        at.x, at.y, 0, window_.get(), nullptr));
    // The usual companion of SetForegroundWindow for tray menus: without it the next menu can
    // vanish as soon as it opens.
    PostMessageW(window_.get(), WM_NULL, 0, 0);
    if (command != 0 && OnMenuCommand) {
        OnMenuCommand(command);
    }
}

}  // namespace zephrant::win32
