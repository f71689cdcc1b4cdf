#include "ui/win32/tray_icon.h"

#include <shellapi.h>

#include <algorithm>

namespace zephrant::win32 {

namespace {

constexpr const wchar_t* kTrayWindowClass = L"ZephrantTrayWindow";
constexpr UINT_PTR kClickTimer = 1;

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
      hint_(hint.substr(0, std::min(hint.size(), kHintMax))),
      doubleClickMs_(GetDoubleClickTime()),
      taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")) {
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
        KillTimer(window_.get(), kClickTimer);
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = window_.get();
        data.uID = kIconId;
        Shell_NotifyIconW(NIM_DELETE, &data);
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
        KillTimer(window_.get(), kClickTimer);
        if (clickPending_) {
            clickPending_ = false;
            if (OnClick) {
                OnClick();
            }
        }
        return 0;
    }
    return DefWindowProcW(window_.get(), message, wParam, lParam);
}

void TTrayIcon::ShellReport(UINT mouseMessage) {
    switch (mouseMessage) {
        case WM_LBUTTONDOWN:
            // A double click sends no button-down of its own before its up.
            swallowNextUp_ = false;
            break;
        case WM_LBUTTONUP:
            if (swallowNextUp_) {
                swallowNextUp_ = false;
                break;
            }
            // A click counts only once no second click can follow it.
            clickPending_ = true;
            SetTimer(window_.get(), kClickTimer, doubleClickMs_, nullptr);
            break;
        case WM_LBUTTONDBLCLK:
            KillTimer(window_.get(), kClickTimer);
            clickPending_ = false;
            swallowNextUp_ = true;
            if (OnDblClick) {
                OnDblClick();
            }
            break;
        case WM_MBUTTONUP:
            // Shows or hides the window as a click does; no double click is
            // made of it, so it needs no wait.
            if (OnClick) {
                OnClick();
            }
            break;
        case WM_RBUTTONUP:
            ShowPopup();
            break;
        default:
            break;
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
    const int command = static_cast<int>(TrackPopupMenu(
        popup_,
        TPM_RIGHTBUTTON | TPM_BOTTOMALIGN | TPM_VERNEGANIMATION | TPM_RETURNCMD | TPM_NONOTIFY,
        at.x, at.y, 0, window_.get(), nullptr));
    PostMessageW(window_.get(), WM_NULL, 0, 0);
    if (command != 0 && OnMenuCommand) {
        OnMenuCommand(command);
    }
}

}  // namespace zephrant::win32
