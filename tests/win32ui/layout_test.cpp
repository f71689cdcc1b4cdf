// The window's design: the pure placement rules, and the real window's
// controls at 96 dpi and after a resize.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "tests/win32ui/form_fixture.h"
#include "ui/form/layout.h"
#include "ui/win32/dpi.h"
#include "ui/win32/form_layout.h"

namespace zephrant::testing {
namespace {

using form::PlaceControl;
using win32::Bounds;
using win32::ControlId;

// The design is 384 by 133 pixels at 96 dpi; the literal bounds in the tests below are worked out
// from that size.
constexpr int kWidth = form::kDesignClientWidth;
constexpr int kHeight = form::kDesignClientHeight;

// The shared design of the control behind a child window id.
const form::ControlDesign& DesignOf(int id) {
    // This holds only while the child ids run on from kFirstControlId without gaps, in the order
    // of form::ControlId. Otherwise a test would silently get another control's design.
    return form::DesignOf(static_cast<form::ControlId>(id - win32::kFirstControlId));
}

TEST(FormLayout, DesignSizeKeepsEveryControlWhereItWasDesigned) {
    // At 96 dpi and the design size neither the scaling nor the anchors may change anything, so
    // each control must come back exactly as designed.
    for (const form::ControlDesign& design : form::Design()) {
        EXPECT_EQ(PlaceControl(design, 96, kWidth, kHeight), design.design) << design.name;
    }
}

TEST(FormLayout, ScalesPositionsAndSizesToTheDpi) {
    EXPECT_EQ(win32::ScaleToDpi(77, 144), 116);  // 115.5 rounds up
    // -11 * 1.5 is -16.5, so halves round away from zero on both sides.
    EXPECT_EQ(win32::ScaleToDpi(-11, 144), -17);
    // The window is the design at 1.5 times its size: 384 becomes 576, and 133 becomes 199.5,
    // rounded to 200. The button's 154, 91, 78 and 22 become 231, 136.5 rounded to 137, 117 and
    // 33.
    const Bounds run = PlaceControl(DesignOf(win32::kIdRun), 144, 576, 200);
    EXPECT_EQ(run, (Bounds{231, 137, 117, 33}));
}

TEST(FormLayout, AnchorsKeepTheirEdgesWhenTheWindowGrows) {
    // The growth differs in the two directions, so a mixed-up axis shows. The target field, for
    // example, goes from top 67 and width 354 to 107 and 454.
    const int wider = kWidth + 100;
    const int taller = kHeight + 40;
    struct Case {
        ControlId id;
        Bounds expected;
    };
    const Case cases[] = {
        // left, top: unchanged
        {win32::kIdStart, {195, 13, 34, 17}},
        {win32::kIdInterval, {97, 11, 77, 22}},
        // top, right: follows the right edge
        {win32::kIdAbout, {425, 20, 58, 17}},
        // left, right, bottom: stretches and follows the bottom
        {win32::kIdTarget, {4, 107, 454, 20}},
        // right, bottom
        {win32::kIdBrowse, {460, 103, 24, 21}},
        // left, bottom
        {win32::kIdRunOnce, {65, 91, 68, 15}},
        // bottom only: the centre keeps its fraction of the width
        // (193 * 484 / 384 = 243, minus half the width)
        {win32::kIdRun, {204, 131, 78, 22}},
        // docked at the bottom across the width
        {win32::kIdStatusBar, {0, 154, 484, 19}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceControl(DesignOf(c.id), 96, wider, taller), c.expected) << c.id;
    }
}

TEST(FormLayout, ShrinkingNeverMakesANegativeSize) {
    // The field leaves 384 - 354 = 30 pixels of the width free, so a client width of 100 gives 70.
    // A width of 0 would give -30, which must become 0.
    const Bounds target = PlaceControl(DesignOf(win32::kIdTarget), 96, 100, 60);
    EXPECT_EQ(target.width, 70);
    EXPECT_EQ(PlaceControl(DesignOf(win32::kIdTarget), 96, 0, 60).width, 0);
}

TEST(FormLayout, TargetLabelSitsAboveTheField) {
    // The 60 is the width the target label's text needs, and it comes back as the label's width.
    // Its top is the field's top less the gap and its own height: 67 - 3 - 13 = 51.
    const form::CaptionNeeds needs{0, 60, 0, 0};
    EXPECT_EQ(form::LayoutForm(96, kWidth, kHeight, needs)[form::ControlId::lblPath],
              (Bounds{4, 51, 60, 13}));
    EXPECT_EQ(form::LayoutForm(96, kWidth, kHeight, needs)[form::ControlId::edtPath],
              (Bounds{4, 67, 354, 20}));
}

TEST(FormLayout, IntervalFieldSplitsIntoEditAndButtons) {
    const Bounds field{97, 11, 77, 22};
    // The buttons take 17 pixels at the right and the edit gets the rest: 77 - 17 = 60, so the
    // buttons start at 97 + 60 = 157.
    EXPECT_EQ(win32::IntervalEditPart(field, 96), (Bounds{97, 11, 60, 22}));
    EXPECT_EQ(win32::IntervalSpinPart(field, 96), (Bounds{157, 11, 17, 22}));
}

// Tests on the real window, which compare pixels with the 96 dpi design. SetUp has to create the
// window before it can ask for its dpi, and a skip there keeps the test body from running.
class WindowGeometry : public FormTest {
  protected:
    void SetUp() override {
        CreateForm();
        if (Form().Dpi() != 96) {
            GTEST_SKIP() << "the display is not at 96 dpi";
        }
    }

    Bounds ClientBoundsOf(HWND control) {
        RECT rect{};
        GetWindowRect(control, &rect);
        // Converts both corners of the rectangle from screen to client coordinates; the null
        // window stands for the screen.
        MapWindowPoints(nullptr, Form().Handle(), reinterpret_cast<POINT*>(&rect), 2);
        return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    }

    Bounds IntervalFieldBounds() {
        const Bounds edit = ClientBoundsOf(Form().IntervalField().Edit());
        const Bounds spin = ClientBoundsOf(Form().IntervalField().Spin());
        // The width runs from the edit's left edge to the right edge of the buttons, so a gap
        // between the two parts would count as well. Top and height are those of the edit alone.
        return {edit.left, edit.top, spin.left + spin.width - edit.left, edit.height};
    }
};

// Controls sit where the design has them; the interval's row and the two
// options may only move right together, when a caption needs the room.
TEST_F(WindowGeometry, ClientAreaAndControlsMatchTheDesign) {
    RECT client{};
    GetClientRect(Form().Handle(), &client);
    EXPECT_EQ(client.right, 384);
    EXPECT_EQ(client.bottom, 133);
    // The field is designed at 97. How far it really moved is measured here, and Start, Stop and
    // Reset must have moved by the same amount.
    const int rowShift = IntervalFieldBounds().left - 97;
    EXPECT_GE(rowShift, 0);
    const auto shifted = [](Bounds bounds, int by) {
        bounds.left += by;
        return bounds;
    };
    for (const form::ControlDesign& shared : form::Design()) {
        // The labels take the width of their text; the target's is checked
        // below.
        const struct {
            ControlId id;
            Bounds bounds;
        } design{win32::ChildId(shared.id), shared.design};
        switch (design.id) {
            case win32::kIdIntervalLabel:
            case win32::kIdTargetLabel:
                break;
            case win32::kIdInterval: {
                // As wide as its widest value needs, never less than designed.
                Bounds expected = shifted(design.bounds, rowShift);
                expected.width =
                    std::max(expected.width, Form().IntervalField().WidthForWidest(96));
                EXPECT_EQ(IntervalFieldBounds(), expected);
                break;
            }
            case win32::kIdStart:
            case win32::kIdStop:
            case win32::kIdReset:
                EXPECT_EQ(ClientBoundsOf(Control(design.id)), shifted(design.bounds, rowShift))
                    << design.id;
                break;
            case win32::kIdRunOnce:
            case win32::kIdMakeNoise: {
                const Bounds option = ClientBoundsOf(Control(design.id));
                EXPECT_GE(option.left, design.bounds.left) << design.id;
                EXPECT_GE(option.width, design.bounds.width) << design.id;
                EXPECT_EQ(option.top, design.bounds.top) << design.id;
                EXPECT_EQ(option.height, design.bounds.height) << design.id;
                break;
            }
            default:
                EXPECT_EQ(ClientBoundsOf(Control(design.id)), design.bounds) << design.id;
        }
    }
    const Bounds label = ClientBoundsOf(Form().TargetLabel());
    EXPECT_EQ(label.left, 4);
    // The label must end 3 pixels above the target field, whose designed top is 67.
    EXPECT_EQ(label.top + label.height + 3, 67);
}

TEST_F(WindowGeometry, ResizingAppliesTheAnchors) {
    // The outer size that gives a client area of 484 by 173, the design plus 100 and 40. The
    // expected bounds are therefore the ones AnchorsKeepTheirEdgesWhenTheWindowGrows works out.
    const SIZE outer = win32::OuterSizeForClient(
        484, 173, static_cast<DWORD>(GetWindowLongPtrW(Form().Handle(), GWL_STYLE)),
        static_cast<DWORD>(GetWindowLongPtrW(Form().Handle(), GWL_EXSTYLE)), 96);
    // Taken before the resize and compared with itself afterwards, because the field may be wider
    // or further right than designed.
    const Bounds field = IntervalFieldBounds();
    SetWindowPos(Form().Handle(), nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(ClientBoundsOf(Control(win32::kIdRun)), (Bounds{204, 131, 78, 22}));
    EXPECT_EQ(ClientBoundsOf(Control(win32::kIdTarget)), (Bounds{4, 107, 454, 20}));
    EXPECT_EQ(ClientBoundsOf(Control(win32::kIdHome)), (Bounds{425, 37, 58, 17}));
    EXPECT_EQ(ClientBoundsOf(Control(win32::kIdStatusBar)), (Bounds{0, 154, 484, 19}));
    EXPECT_EQ(IntervalFieldBounds(), field);
    EXPECT_EQ(ClientBoundsOf(Form().TargetLabel()).top, 107 - 3 - 13);
}

// The line along the status bar's top edge, read from the screen: one colour
// from end to end, as at the start, after the window grows and shrinks.
TEST_F(WindowGeometry, TheLineAboveTheStatusBarRepaintsWholeAfterAResize) {
    ShowForm();
    const HWND bar = Control(win32::kIdStatusBar);
    // Pumps first so that pending paint messages are handled, then reads the bar's topmost pixel
    // row from its own device context.
    const auto topRow = [&] {
        Pump(std::chrono::milliseconds(300), &Form());
        RECT client{};
        GetClientRect(bar, &client);
        std::vector<COLORREF> row;
        const HDC dc = GetDC(bar);
        for (int x = 0; x < client.right; ++x) {
            row.push_back(GetPixel(dc, x, 0));
        }
        ReleaseDC(bar, dc);
        return row;
    };
    const std::vector<COLORREF> first = topRow();
    ASSERT_FALSE(first.empty());
    const COLORREF line = first.front();
    // GetPixel gives CLR_INVALID for a point outside the clipping region; a row made up of that
    // value would otherwise pass as one colour.
    ASSERT_NE(line, CLR_INVALID);
    // Each change is added to the size the last one left. The width goes to 100, 50, 250 and then
    // 100 pixels over the start, so the window grows and shrinks by turns but never falls below
    // its first size.
    for (const SIZE change : {SIZE{100, 10}, SIZE{-50, 0}, SIZE{200, 30}, SIZE{-150, -30}}) {
        RECT outer{};
        GetWindowRect(Form().Handle(), &outer);
        SetWindowPos(Form().Handle(), nullptr, 0, 0, outer.right - outer.left + change.cx,
                     outer.bottom - outer.top + change.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        const std::vector<COLORREF> row = topRow();
        int wrong = 0;
        int firstWrong = -1;
        for (std::size_t x = 0; x < row.size(); ++x) {
            if (row[x] != line) {
                ++wrong;
                // Keeps only the first differing x, which tells where an unpainted stretch begins.
                firstWrong = firstWrong < 0 ? static_cast<int>(x) : firstWrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "after " << change.cx << " x " << change.cy << ", from x "
                            << firstWrong;
    }
}

TEST_F(WindowGeometry, StyleHasNoMaximizeBoxAndTheDesignTexts) {
    const auto style = GetWindowLongPtrW(Form().Handle(), GWL_STYLE);
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
    EXPECT_NE(style & WS_MINIMIZEBOX, 0);
    EXPECT_NE(style & WS_THICKFRAME, 0);
    EXPECT_NE(style & WS_SYSMENU, 0);
    const auto text = [](HWND window) {
        wchar_t buffer[64]{};
        GetWindowTextW(window, buffer, 64);
        return std::wstring(buffer);
    };
    EXPECT_EQ(text(Control(win32::kIdIntervalLabel)), L"Interval (seconds):");
    EXPECT_EQ(text(Form().TargetLabel()), L"Run this file");
    EXPECT_EQ(text(Control(win32::kIdRun)), L"Execute now");
    EXPECT_EQ(text(Control(win32::kIdRunOnce)), L"once and");
    EXPECT_EQ(text(Control(win32::kIdMakeNoise)), L"make noise");
    EXPECT_EQ(text(Control(win32::kIdAutoRun)), L"Auto run");
    EXPECT_EQ(text(Control(win32::kIdBrowse)), L"Browse");
    EXPECT_NE(SendMessageW(Control(win32::kIdBrowse), BM_GETIMAGE, IMAGE_ICON, 0), 0);
    const auto buttonType = [](HWND button) {
        // The button type is a number in the low bits of the style and not a set of flags, so it
        // is masked out and compared as a whole.
        return GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK;
    };
    EXPECT_EQ(buttonType(Control(win32::kIdRun)), BS_DEFPUSHBUTTON);
    // The low word of the answer is the default button's id; the high word only says that there is
    // one.
    EXPECT_EQ(LOWORD(SendMessageW(Form().Handle(), DM_GETDEFID, 0, 0)), win32::kIdRun);
}

TEST_F(WindowGeometry, TabOrderFollowsTheDesign) {
    ShowForm();
    const ControlId order[] = {win32::kIdInterval, win32::kIdRun,       win32::kIdTarget,
                               win32::kIdAutoRun,  win32::kIdAbout,     win32::kIdBrowse,
                               win32::kIdRunOnce,  win32::kIdStart,     win32::kIdStop,
                               win32::kIdReset,    win32::kIdMakeNoise, win32::kIdHome};
    HWND at = Control(order[0]);
    for (std::size_t i = 1; i < std::size(order); ++i) {
        // GetNextDlgTabItem takes only visible, enabled controls that are tab stops, so a hidden
        // or disabled one also breaks the order. After a mismatch the walk goes on from the
        // control it found, and later failures may follow from the first.
        at = GetNextDlgTabItem(Form().Handle(), at, FALSE);
        EXPECT_EQ(GetDlgCtrlID(at), order[i]) << "after " << order[i - 1];
    }
    // Coming back to the first control shows that no further tab stop follows the last one listed.
    EXPECT_EQ(GetNextDlgTabItem(Form().Handle(), at, FALSE), Control(order[0]));
}

}  // namespace
}  // namespace zephrant::testing
