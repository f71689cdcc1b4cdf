// The layout rows and the gesture rows that every edition runs
// (tests/form/), here through the real Windows controls and the real tray
// icon's window, so that a front end that places a control by a rule of its
// own, or reads the shell's reports otherwise, fails a row.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "tests/form/gesture_rows.h"
#include "tests/form/layout_rows.h"
#include "tests/win32ui/form_fixture.h"
#include "ui/win32/form_layout.h"
#include "ui/win32/tray_icon.h"

namespace zephrant::form {

inline void PrintTo(const Rect& rect, std::ostream* out) {
    *out << "{" << rect.left << ", " << rect.top << ", " << rect.width << ", " << rect.height
         << "}";
}

}  // namespace zephrant::form

namespace zephrant::testing {
namespace {

using form::rows::LayoutRow;
using win32::Bounds;

// The rows go up to 1920 x 1080, more than the test display holds: the
// window may take any size the rows ask for.
LRESULT CALLBACK AnySize(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                         DWORD_PTR) {
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    if (message == WM_GETMINMAXINFO) {
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMaxTrackSize = {8000, 8000};
    }
    return result;
}

class LayoutRows : public FormTest {
  protected:
    void SetUp() override {
        CreateForm();
        SetWindowSubclass(Form().Handle(), &AnySize, 1, 0);
        // The rows are written for captions that need no more than their
        // design's room, whatever the font.
        for (const win32::ControlId id : {win32::kIdIntervalLabel, win32::kIdTargetLabel,
                                          win32::kIdRunOnce, win32::kIdMakeNoise}) {
            SetWindowTextW(Control(id), L"");
        }
    }
    void TearDown() override {
        if (form_) {
            RemoveWindowSubclass(form_->Handle(), &AnySize, 1);
        }
        FormTest::TearDown();
    }

    // The window as it is after a move to a monitor of this dpi and a resize
    // to this client size.
    void Resize(int dpi, int width, int height) {
        const HWND window = Form().Handle();
        if (Form().Dpi() != dpi) {
            RECT suggested{};
            GetWindowRect(window, &suggested);
            SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                         reinterpret_cast<LPARAM>(&suggested));
        }
        // The frame as the system draws it, whatever dpi the window was told.
        RECT outer{};
        RECT client{};
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        SetWindowPos(window, nullptr, 0, 0, width + (outer.right - outer.left) - client.right,
                     height + (outer.bottom - outer.top) - client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The captions changed since the last layout.
        SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    }

    Bounds ClientBoundsOf(HWND control) {
        RECT rect{};
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, Form().Handle(), reinterpret_cast<POINT*>(&rect), 2);
        return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    }

    // The interval field is an edit and its buttons side by side.
    Bounds BoundsOf(form::ControlId control) {
        if (control != form::ControlId::spnTime) {
            return ClientBoundsOf(Control(win32::ChildId(control)));
        }
        const Bounds edit = ClientBoundsOf(Form().IntervalField().Edit());
        const Bounds spin = ClientBoundsOf(Form().IntervalField().Spin());
        return {edit.left, edit.top, spin.left + spin.width - edit.left, edit.height};
    }
};

TEST_F(LayoutRows, EveryRowHoldsInTheRealWindow) {
    int dpi = 0;
    int width = 0;
    int height = 0;
    for (const LayoutRow& row : form::rows::kLayoutRows) {
        if (row.dpi != dpi || row.clientWidth != width || row.clientHeight != height) {
            dpi = row.dpi;
            width = row.clientWidth;
            height = row.clientHeight;
            Resize(dpi, width, height);
            RECT client{};
            GetClientRect(Form().Handle(), &client);
            ASSERT_EQ(Form().Dpi(), dpi);
            ASSERT_EQ(client.right, width) << dpi << " dpi";
            ASSERT_EQ(client.bottom, height) << dpi << " dpi";
        }
        Bounds expected = row.expected;
        if (row.control == form::ControlId::spnTime) {
            // Wider than its design where the widest value needs it in this
            // font (the captions test checks that it then shows whole).
            expected.width = std::max(expected.width, Form().IntervalField().WidthForWidest(dpi));
        }
        EXPECT_EQ(BoundsOf(row.control), expected)
            << form::DesignOf(row.control).name << " at " << width << " x " << height << ", " << dpi
            << " dpi";
    }
}

// The shell's reports of each gesture, as a tray icon's window receives them:
// a double click comes in place of the second button-down.
std::vector<UINT> ShellReports(form::TrayGesture gesture) {
    switch (gesture) {
        case form::TrayGesture::Click:
            return {WM_LBUTTONDOWN, WM_LBUTTONUP};
        case form::TrayGesture::DoubleClick:
            return {WM_LBUTTONDBLCLK, WM_LBUTTONUP};
        case form::TrayGesture::MiddleClick:
            return {WM_MBUTTONDOWN, WM_MBUTTONUP};
    }
    return {};
}

// The icon's own timer is stood in for by the test's clock: the test delivers
// the timer's message when the clock reaches the time the icon asked for.
TEST(GestureRows, EveryRowGivesItsEventsThroughTheShellsReports) {
    for (const form::rows::GestureRow& row : form::rows::GestureRows()) {
        win32::TTrayIcon tray(LoadIconW(nullptr, MAKEINTRESOURCEW(32512)), L"QuarnTimer");
        std::int64_t now = 0;
        tray.SetClock([&now] { return now; });
        tray.SetDoubleClickTime(form::rows::kGestureDoubleClickMs);
        std::vector<form::rows::TrayReport> reports;
        tray.OnClick = [&] { reports.push_back({now, form::rows::TrayEvent::Click}); };
        tray.OnDblClick = [&] { reports.push_back({now, form::rows::TrayEvent::DblClick}); };
        const auto timersBefore = [&](std::int64_t time) {
            while (tray.ClickDue() && *tray.ClickDue() < time) {
                now = *tray.ClickDue();
                SendMessageW(tray.Window(), WM_TIMER, win32::TTrayIcon::kClickTimer, 0);
            }
        };
        for (const form::rows::GestureStep& step : row.steps) {
            timersBefore(step.atMs);
            now = step.atMs;
            for (const UINT report : ShellReports(step.gesture)) {
                SendMessageW(tray.Window(), win32::TTrayIcon::kCallbackMessage,
                             win32::TTrayIcon::kIconId, report);
            }
        }
        timersBefore(std::numeric_limits<std::int64_t>::max());
        EXPECT_EQ(reports, row.reports) << row.name;
    }
}

}  // namespace
}  // namespace zephrant::testing
