#include "ui/win32/interval_field.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <optional>
#include <string>
#include <utility>

#include "support/win32/wide_text.h"
#include "ui/form/interval_field.h"
#include "ui/form/timings.h"
#include "ui/win32/window_text.h"

namespace zephrant::win32 {

namespace {

constexpr UINT_PTR kRepeatTimer = 0x7A01;
// The buttons keep a fixed position in the middle of a range; only the
// direction of each notification matters.
constexpr int kSpinRangeLow = 0;
constexpr int kSpinRangeHigh = 100;
constexpr int kSpinMiddle = 50;

void MoveWindowTo(HWND window, const Bounds& bounds) {
    SetWindowPos(window, nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

WNDPROC Subclass(HWND window, WNDPROC proc, TIntervalField* self) {
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    return reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
}

void Unsubclass(HWND window, WNDPROC original) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

std::u32string DecimalSeparator() {
    std::array<wchar_t, 8> separator{};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator.data(),
                        static_cast<int>(separator.size())) == 0) {
        return U".";
    }
    return std::u32string(separator.data(), separator.data() + wcslen(separator.data()));
}

}  // namespace

TIntervalField::TIntervalField(HWND parent, const Bounds& field, int dpi,
                               std::function<void()> beep)
    : parent_(parent), beep_(std::move(beep)) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const Bounds editPart = IntervalEditPart(field, dpi);
    const Bounds spinPart = IntervalSpinPart(field, dpi);
    edit_ = CreateWindowExW(
        WS_EX_CLIENTEDGE, WC_EDITW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
        editPart.left, editPart.top, editPart.width, editPart.height, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdInterval)), instance, nullptr);
    // No buddy: the field does its own stepping, so every step goes through
    // the clamp and the wheel over the edit steps nothing.
    spin_ = CreateWindowExW(0, UPDOWN_CLASSW, L"", WS_CHILD | WS_VISIBLE, spinPart.left,
                            spinPart.top, spinPart.width, spinPart.height, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdIntervalSpin)),
                            instance, nullptr);
    SendMessageW(spin_, UDM_SETRANGE32, kSpinRangeLow, kSpinRangeHigh);
    SendMessageW(spin_, UDM_SETPOS32, 0, kSpinMiddle);
    UDACCEL accel{0, 1};
    SendMessageW(spin_, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
    // Subclassed through the window procedure slot: the common controls'
    // subclass chain looks its data up as a window property on every message,
    // which under Wine is a round trip to the server (four of them for each
    // read of the text, which the countdown does every second).
    editProc_ = Subclass(edit_, &EditProc, this);
    spinProc_ = Subclass(spin_, &SpinProc, this);
    SetColour(kIntervalStoppedColour);
}

TIntervalField::~TIntervalField() {
    // The windows may outlive the field while their parent is destroyed.
    if (IsWindow(spin_)) {
        KillTimer(spin_, kRepeatTimer);
        Unsubclass(spin_, spinProc_);
    }
    if (IsWindow(edit_)) {
        Unsubclass(edit_, editProc_);
    }
}

std::string TIntervalField::Text() const {
    return Narrow(WindowText(edit_));
}

void TIntervalField::SetValue(std::int64_t value) {
    const std::int64_t clamped = std::clamp<std::int64_t>(value, kIntervalMin, kIntervalMax);
    const std::wstring text = std::to_wstring(clamped);
    if (Widen(Text()) != text) {
        SetWindowTextW(edit_, text.c_str());
    }
}

void TIntervalField::Step(int direction) {
    SetValue(form::SteppedInterval(Text(), direction));
}

void TIntervalField::ClampValue() {
    if (const std::optional<std::int32_t> shown = form::IntervalOnFocusLeave(Text())) {
        SetValue(*shown);
    }
}

LRESULT TIntervalField::SpinNotified(const NMUPDOWN& change) {
    const int direction = change.iDelta > 0 ? 1 : (change.iDelta < 0 ? -1 : 0);
    if (direction == 0 || repeating_) {
        // While a button is held the field repeats on its own timing.
        return TRUE;
    }
    Step(direction);
    if (pressed_) {
        repeating_ = true;
        repeatDirection_ = direction;
        SetTimer(spin_, kRepeatTimer, form::kSpinRepeatDelayMs, nullptr);
    }
    return TRUE;
}

void TIntervalField::SetColour(TColor colour) {
    if (brush_ && colour == colour_) {
        return;
    }
    colour_ = colour;
    brush_.reset(CreateSolidBrush(static_cast<COLORREF>(colour)));
    InvalidateRect(edit_, nullptr, TRUE);
}

HBRUSH TIntervalField::PaintBackground(HDC dc) const {
    SetBkColor(dc, static_cast<COLORREF>(colour_));
    // The scheme's window text may be light; selected text keeps the
    // scheme's highlight pair, which the edit draws itself.
    SetTextColor(dc, static_cast<COLORREF>(kFixedBackgroundTextColour));
    return brush_.get();
}

void TIntervalField::Move(const Bounds& field, int dpi) {
    MoveWindowTo(edit_, IntervalEditPart(field, dpi));
    MoveWindowTo(spin_, IntervalSpinPart(field, dpi));
}

void TIntervalField::SetFont(HFONT font) {
    SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

int TIntervalField::WidthForWidest(int dpi) const {
    const std::wstring widest = std::to_wstring(kIntervalMax);
    SIZE text{};
    if (const HDC dc = GetDC(edit_)) {
        const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(edit_, WM_GETFONT, 0, 0));
        const HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
        GetTextExtentPoint32W(dc, widest.c_str(), static_cast<int>(widest.size()), &text);
        SelectObject(dc, old);
        ReleaseDC(edit_, dc);
    }
    // What the edit keeps beside its text: its edges and margins.
    RECT window{};
    RECT area{};
    GetWindowRect(edit_, &window);
    SendMessageW(edit_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    const int besideText = (window.right - window.left) - (area.right - area.left);
    // One pixel more for the caret after the last digit.
    return text.cx + 1 + besideText + ScaleToDpi(kSpinButtonWidth, dpi);
}

void TIntervalField::StopRepeat() {
    pressed_ = false;
    repeating_ = false;
    KillTimer(spin_, kRepeatTimer);
}

int TIntervalField::DirectionUnderCursor() const {
    POINT cursor{};
    RECT area{};
    if (!GetCursorPos(&cursor) || !ScreenToClient(spin_, &cursor) || !GetClientRect(spin_, &area) ||
        !PtInRect(&area, cursor)) {
        return 0;
    }
    return cursor.y < (area.bottom - area.top) / 2 ? 1 : -1;
}

LRESULT CALLBACK TIntervalField::EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return reinterpret_cast<TIntervalField*>(GetWindowLongPtrW(window, GWLP_USERDATA))
        ->EditMessage(message, wParam, lParam);
}

LRESULT CALLBACK TIntervalField::SpinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return reinterpret_cast<TIntervalField*>(GetWindowLongPtrW(window, GWLP_USERDATA))
        ->SpinMessage(message, wParam, lParam);
}

LRESULT TIntervalField::EditMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_GETDLGCODE: {
            // Enter stays with the field instead of pressing the default button.
            LRESULT code = CallWindowProcW(editProc_, edit_, message, wParam, lParam);
            const auto* pending = reinterpret_cast<const MSG*>(lParam);
            if (pending != nullptr && pending->message == WM_KEYDOWN &&
                pending->wParam == VK_RETURN) {
                code |= DLGC_WANTALLKEYS;
            }
            return code;
        }
        case WM_KEYDOWN:
            if (wParam == VK_UP || wParam == VK_DOWN) {
                Step(wParam == VK_UP ? 1 : -1);
                return 0;
            }
            if (wParam == VK_RETURN) {
                // An edit in a dialog would hand Enter on to the default
                // button; its character is refused below instead.
                return 0;
            }
            break;
        case WM_CHAR:
            if (!form::IntervalTakesTyped(static_cast<char32_t>(wParam), DecimalSeparator())) {
                if (beep_) {
                    beep_();
                }
                return 0;
            }
            break;
        case WM_KILLFOCUS: {
            // Only a move to another control of the same window clamps; not a
            // switch to another program or the window going to the tray.
            const auto next = reinterpret_cast<HWND>(wParam);
            if (next != nullptr && next != spin_ && IsChild(parent_, next)) {
                ClampValue();
            }
            break;
        }
        default:
            break;
    }
    return CallWindowProcW(editProc_, edit_, message, wParam, lParam);
}

LRESULT TIntervalField::SpinMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // A held button steps once now (through the notification the
            // press sends) and then on the field's own repeat timer.
            StopRepeat();
            pressed_ = true;
            SetFocus(edit_);
            break;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            StopRepeat();
            break;
        case WM_TIMER:
            if (wParam == kRepeatTimer) {
                if (!repeating_ || (GetKeyState(VK_LBUTTON) & 0x8000) == 0) {
                    StopRepeat();
                } else {
                    // Only while the cursor stays on the pressed button.
                    if (DirectionUnderCursor() == repeatDirection_) {
                        Step(repeatDirection_);
                    }
                    SetTimer(spin_, kRepeatTimer, form::kSpinRepeatMs, nullptr);
                }
                return 0;
            }
            break;
        case WM_MOUSEWHEEL:
            return 0;  // the wheel does not step the field
        default:
            break;
    }
    return CallWindowProcW(spinProc_, spin_, message, wParam, lParam);
}

}  // namespace zephrant::win32
