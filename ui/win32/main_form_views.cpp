// What the countdown and the settings read from the main window and write
// into it: the fields, the status line, the title, and the window's place.

#include "ui/win32/main_form.h"

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "support/win32/wide_text.h"
#include "ui/win32/window_text.h"

namespace zephrant::win32 {

namespace {

BOOL CALLBACK AddScreen(HMONITOR, HDC, LPRECT area, LPARAM screens) {
    reinterpret_cast<std::vector<ScreenRect>*>(screens)->push_back(
        {area->left, area->top, area->right - area->left, area->bottom - area->top});
    return TRUE;
}

}  // namespace

std::string TMainForm::IntervalText() const {
    return field_->Text();
}

std::string TMainForm::Target() const {
    return Narrow(WindowText(Control(kIdTarget)));
}

bool TMainForm::RunOnce() const {
    return SendMessageW(Control(kIdRunOnce), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool TMainForm::MakeNoise() const {
    return SendMessageW(Control(kIdMakeNoise), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TMainForm::SetStatusText(const std::string& text) {
    const std::wstring wide = Widen(text);
    SendMessageW(Control(kIdStatusBar), SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

std::string TMainForm::StatusText() const {
    const HWND bar = Control(kIdStatusBar);
    const auto length = LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, 0, 0));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return Narrow(text);
}

void TMainForm::SetCaption(const std::string& text) {
    SetWindowTextW(window_, Widen(text).c_str());
}

std::string TMainForm::Caption() const {
    return Narrow(WindowText(window_));
}

void TMainForm::SetIntervalColour(TColor colour) {
    field_->SetColour(colour);
}

bool TMainForm::Maximized() const {
    return pendingMaximized_ || IsZoomed(window_);
}

void TMainForm::SetMaximized() {
    if (IsWindowVisible(window_)) {
        ShowWindow(window_, SW_MAXIMIZE);
    } else {
        pendingMaximized_ = true;  // takes effect when the window shows
    }
}

RECT TMainForm::RestoredRect() const {
    RECT rect{};
    if (!IsIconic(window_)) {
        GetWindowRect(window_, &rect);
        return rect;
    }
    // A minimized window's rectangle lies off screen; its restored place is
    // kept in work-area coordinates.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(window_, &placement);
    rect = placement.rcNormalPosition;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        OffsetRect(&rect, monitor.rcWork.left - monitor.rcMonitor.left,
                   monitor.rcWork.top - monitor.rcMonitor.top);
    }
    return rect;
}

int TMainForm::Left() const {
    return RestoredRect().left;
}

int TMainForm::Top() const {
    return RestoredRect().top;
}

int TMainForm::Width() const {
    const RECT rect = RestoredRect();
    return rect.right - rect.left;
}

int TMainForm::Height() const {
    const RECT rect = RestoredRect();
    return rect.bottom - rect.top;
}

void TMainForm::SetLeft(int left) {
    SetWindowPos(window_, nullptr, left, Top(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainForm::SetTop(int top) {
    SetWindowPos(window_, nullptr, Left(), top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainForm::SetWidth(int width) {
    SetWindowPos(window_, nullptr, 0, 0, width, Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainForm::SetHeight(int height) {
    SetWindowPos(window_, nullptr, 0, 0, Width(), height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

ScreenRect TMainForm::PrimaryScreen() const {
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

bool TMainForm::KeepMaximizedInWorkArea(MINMAXINFO& limits) const {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        return false;
    }
    // The position is the monitor's own, from its top-left corner.
    limits.ptMaxPosition = {monitor.rcWork.left - monitor.rcMonitor.left,
                            monitor.rcWork.top - monitor.rcMonitor.top};
    limits.ptMaxSize = {monitor.rcWork.right - monitor.rcWork.left,
                        monitor.rcWork.bottom - monitor.rcWork.top};
    return true;
}

ScreenRect TMainForm::WorkArea() const {
    // The primary monitor less the taskbar and the desktop toolbars.
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
        return PrimaryScreen();
    }
    return {area.left, area.top, area.right - area.left, area.bottom - area.top};
}

std::vector<ScreenRect> TMainForm::Screens() const {
    std::vector<ScreenRect> screens;
    EnumDisplayMonitors(nullptr, nullptr, &AddScreen, reinterpret_cast<LPARAM>(&screens));
    return screens;
}

void TMainForm::SetInterval(std::int32_t value) {
    field_->SetValue(value);
}

void TMainForm::SetTarget(const std::string& target) {
    SetWindowTextW(Control(kIdTarget), Widen(target).c_str());
}

void TMainForm::SetRunOnce(bool value) {
    SendMessageW(Control(kIdRunOnce), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TMainForm::SetMakeNoise(bool value) {
    SendMessageW(Control(kIdMakeNoise), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace zephrant::win32
