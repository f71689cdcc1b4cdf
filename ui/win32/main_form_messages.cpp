// The main window's native events: the message loop's keyboard handling and
// the one table from a message, its control and notification to what answers
// it.

#include "ui/win32/main_form.h"

#include <windows.h>

#include <commctrl.h>

#include <climits>
#include <optional>
#include <utility>

#include "ui/form/keys.h"

namespace zephrant::win32 {

namespace {

// Posted to the window after it shows, to bring it to the foreground once the
// show has finished.
constexpr UINT kBringToFront = WM_APP + 10;
// A row that takes any control or any notification.
constexpr int kAny = INT_MIN;

bool ModifierHeld() {
    return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
}

}  // namespace

bool TMainForm::PreTranslateMessage(MSG& message) {
    if (window_ == nullptr || destroyed_ ||
        (message.hwnd != window_ && !IsChild(window_, message.hwnd))) {
        return false;
    }
    if (message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST && toolTip_) {
        SendMessageW(toolTip_.get(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&message));
    }
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        const HWND focus = GetFocus();
        const std::optional<form::ControlId> focused = focus != nullptr && IsChild(window_, focus)
                                                           ? DesignIdOf(GetDlgCtrlID(focus))
                                                           : std::nullopt;
        // Where no control of the design has the focus, Enter goes as from
        // the target field: to the default button.
        switch (form::EnterActionFor(focused.value_or(form::ControlId::edtPath), ModifierHeld())) {
            case form::EnterAction::Nothing:
                return false;
            case form::EnterAction::PressFocused:
                Press(GetDlgCtrlID(focus));
                return true;
            case form::EnterAction::PressDefault:
                Press(kIdRun);
                return true;
            case form::EnterAction::Refuse:
                break;  // the interval field keeps Enter and refuses its character
        }
    }
    return IsDialogMessageW(window_, &message) != FALSE;
}

LRESULT CALLBACK TMainForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* form = static_cast<TMainForm*>(create->lpCreateParams);
        form->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TMainForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr) {
        return DefDlgProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->window_ = nullptr;
        return DefDlgProcW(window, message, wParam, lParam);
    }
    return form->Message(message, wParam, lParam);
}

// What a message names: for WM_COMMAND and WM_NOTIFY the control or menu
// item it comes from and its notification, for WM_CTLCOLOREDIT the control it
// paints, for WM_SYSCOMMAND the command, and for the rest the low word of
// wParam (the size type, the activation state, the show flag).
struct TMainForm::Route {
    UINT message;
    INT_PTR id;
    int code;
    Reply (*handler)(TMainForm& form, WPARAM wParam, LPARAM lParam);
};

template <void (form::TMainFormLogic::*Handler)()>
TMainForm::Reply TMainForm::Fire(TMainForm& form, WPARAM, LPARAM) {
    (form.logic_.*Handler)();
    return 0;
}

// The first row that matches answers; a reply of nullopt hands the message on
// to the dialog manager, as a message without a row goes.
const TMainForm::Route TMainForm::kRoutes[] = {
    {WM_COMMAND, kIdInterval, EN_CHANGE, &Fire<&form::TMainFormLogic::spnTimeChange>},
    {WM_COMMAND, kMenuRun, 0, &Fire<&form::TMainFormLogic::btnRunClick>},
    {WM_COMMAND, kIdBrowse, BN_CLICKED,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         form.btnBrowseClick();
         return 0;
     }},
    // mnuExit: closing the window ends the program.
    {WM_COMMAND, kMenuExit, 0,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         SendMessageW(form.window_, WM_CLOSE, 0, 0);
         return 0;
     }},
    // The design's other buttons run the shared handler of each; a check box
    // has none.
    {WM_COMMAND, kAny, BN_CLICKED,
     [](TMainForm& form, WPARAM wParam, LPARAM) -> Reply {
         if (const std::optional<form::ControlId> control = DesignIdOf(LOWORD(wParam))) {
             if (const form::TFormHandler handler = form::ClickHandler(*control)) {
                 (form.logic_.*handler)();
             }
         }
         return 0;
     }},
    // Every other command, IDCANCEL from Esc among them: the window has no
    // cancel button.
    {WM_COMMAND, kAny, kAny, [](TMainForm&, WPARAM, LPARAM) -> Reply { return 0; }},
    {WM_NOTIFY, kIdIntervalSpin, static_cast<int>(UDN_DELTAPOS),
     [](TMainForm& form, WPARAM, LPARAM lParam) -> Reply {
         return form.field_->SpinNotified(*reinterpret_cast<const NMUPDOWN*>(lParam));
     }},
    {WM_CTLCOLOREDIT, kIdInterval, kAny,
     [](TMainForm& form, WPARAM wParam, LPARAM) -> Reply {
         return reinterpret_cast<LRESULT>(
             form.field_->PaintBackground(reinterpret_cast<HDC>(wParam)));
     }},
    {WM_CTLCOLOREDIT, kIdTarget, kAny,
     [](TMainForm& form, WPARAM wParam, LPARAM) -> Reply {
         const auto dc = reinterpret_cast<HDC>(wParam);
         SetBkColor(dc, static_cast<COLORREF>(kTargetFieldColour));
         SetTextColor(dc, static_cast<COLORREF>(kFixedBackgroundTextColour));
         return reinterpret_cast<LRESULT>(form.targetBrush_.get());
     }},
    // Minimize to tray, whoever minimized the window.
    {WM_SIZE, kAny, SIZE_MINIMIZED,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         form.HideMainWindow();
         return 0;
     }},
    {WM_SIZE, kAny, kAny,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         form.Layout();
         return 0;
     }},
    // Maximized, the window fills its monitor's work area, clear of the
    // taskbar: for a window without a maximize button Windows offers the
    // whole monitor.
    {WM_GETMINMAXINFO, kAny, kAny,
     [](TMainForm& form, WPARAM, LPARAM lParam) -> Reply {
         if (form.KeepMaximizedInWorkArea(*reinterpret_cast<MINMAXINFO*>(lParam))) {
             return 0;
         }
         return std::nullopt;
     }},
    {WM_SYSCOMMAND, kAny, SC_MINIMIZE,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         form.logic_.Guarded([&form] { form.MinimizeApplication(); });
         return 0;
     }},
    {WM_ACTIVATE, kAny, kAny,
     [](TMainForm& form, WPARAM wParam, LPARAM lParam) -> Reply {
         // The dialog manager first puts the focus back where it was.
         const LRESULT result = DefDlgProcW(form.window_, WM_ACTIVATE, wParam, lParam);
         if (LOWORD(wParam) != WA_INACTIVE) {
             form.FocusInitialControl();
             form.logic_.FormActivate();
         }
         return result;
     }},
    {WM_SHOWWINDOW, kAny, TRUE,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         PostMessageW(form.window_, kBringToFront, 0, 0);
         return std::nullopt;
     }},
    {kBringToFront, kAny, kAny,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         if (IsWindowVisible(form.window_)) {
             SetForegroundWindow(form.window_);
         }
         return 0;
     }},
    {WM_LBUTTONDOWN, kAny, kAny,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         form.backgroundPressed_ = true;
         return std::nullopt;
     }},
    {WM_LBUTTONUP, kAny, kAny,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         if (std::exchange(form.backgroundPressed_, false)) {
             form.logic_.FormClick();
         }
         return std::nullopt;
     }},
    // Ends the message loop; the window is destroyed after it.
    {WM_CLOSE, kAny, kAny,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         form.logic_.FormClose();
         PostQuitMessage(0);
         return 0;
     }},
    {WM_QUERYENDSESSION, kAny, kAny, [](TMainForm&, WPARAM, LPARAM) -> Reply { return TRUE; }},
    // The system may end the process as soon as this returns.
    {WM_ENDSESSION, kAny, TRUE,
     [](TMainForm& form, WPARAM, LPARAM) -> Reply {
         form.Destroy();
         PostQuitMessage(0);
         return 0;
     }},
    {WM_DPICHANGED, kAny, kAny,
     [](TMainForm& form, WPARAM wParam, LPARAM lParam) -> Reply {
         const auto* suggested = reinterpret_cast<const RECT*>(lParam);
         SetWindowPos(form.window_, nullptr, suggested->left, suggested->top,
                      suggested->right - suggested->left, suggested->bottom - suggested->top,
                      SWP_NOZORDER | SWP_NOACTIVATE);
         form.ApplyDpi(HIWORD(wParam));
         return 0;
     }},
};

LRESULT TMainForm::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR id = 0;
    int code = LOWORD(wParam);
    if (message == WM_COMMAND) {
        id = LOWORD(wParam);
        code = HIWORD(wParam);
    } else if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        id = static_cast<INT_PTR>(header->idFrom);
        code = static_cast<int>(header->code);
    } else if (message == WM_CTLCOLOREDIT) {
        id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
    } else if (message == WM_SYSCOMMAND) {
        code = static_cast<int>(wParam & 0xFFF0);
    }
    // Before the controls exist only the default processing applies.
    if (field_) {
        for (const Route& route : kRoutes) {
            if (route.message == message && (route.id == kAny || route.id == id) &&
                (route.code == kAny || route.code == code)) {
                if (const Reply reply = route.handler(*this, wParam, lParam)) {
                    return *reply;
                }
                break;
            }
        }
    }
    return DefDlgProcW(window_, message, wParam, lParam);
}

}  // namespace zephrant::win32
