// The captions of the window (the two labels and the two check boxes): each
// shows its whole text in the font it is drawn with, at any dpi, and takes
// its own clicks.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/win32ui/form_fixture.h"
#include "ui/win32/dpi.h"
#include "ui/win32/form_layout.h"

namespace zephrant::testing {
namespace {

RECT ScreenRectOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

std::wstring TextOf(HWND window) {
    wchar_t buffer[128]{};
    GetWindowTextW(window, buffer, 128);
    return buffer;
}

// The width the text takes in the font the control draws it with.
int TextExtent(HWND control) {
    const std::wstring text = TextOf(control);
    const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
    SIZE size{};
    const HDC dc = GetDC(control);
    const HGDIOBJ old = SelectObject(dc, font);
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size.cx;
}

BOOL CALLBACK AddChild(HWND child, LPARAM children) {
    reinterpret_cast<std::vector<HWND>*>(children)->push_back(child);
    return TRUE;
}

class Captions : public FormTest, public ::testing::WithParamInterface<int> {
  protected:
    // The window as it is after a move to a monitor of this dpi.
    void CreateFormAt(int dpi) {
        CreateForm();
        if (Form().Dpi() == dpi) {
            return;
        }
        const HWND window = Form().Handle();
        const SIZE outer = win32::OuterSizeForClient(
            win32::ScaleToDpi(form::kDesignClientWidth, dpi),
            win32::ScaleToDpi(form::kDesignClientHeight, dpi),
            static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
            static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), dpi);
        RECT suggested = ScreenRectOf(window);
        suggested.right = suggested.left + outer.cx;
        suggested.bottom = suggested.top + outer.cy;
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
    }

    std::vector<HWND> CaptionControls() {
        return {Control(win32::kIdIntervalLabel), Form().TargetLabel(), Control(win32::kIdRunOnce),
                Control(win32::kIdMakeNoise)};
    }
};

TEST_P(Captions, ShowTheirWholeText) {
    const int dpi = GetParam();
    CreateFormAt(dpi);
    ASSERT_EQ(Form().Dpi(), dpi);
    // A check box draws its box before the text: the system's check mark
    // size at this dpi.
    const int box = win32::ScaleToDpi(GetSystemMetrics(SM_CXMENUCHECK), dpi);
    std::vector<HWND> children;
    EnumChildWindows(Form().Handle(), &AddChild, reinterpret_cast<LPARAM>(&children));
    RECT client{};
    GetClientRect(Form().Handle(), &client);
    MapWindowPoints(Form().Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);

    for (const HWND caption : CaptionControls()) {
        SCOPED_TRACE(GetDlgCtrlID(caption));
        const bool checkBox =
            caption == Control(win32::kIdRunOnce) || caption == Control(win32::kIdMakeNoise);
        RECT inside{};
        GetClientRect(caption, &inside);
        EXPECT_LE(TextExtent(caption) + (checkBox ? box : 0), inside.right);

        // Nothing covers a part of it, and it lies within the window.
        const RECT rect = ScreenRectOf(caption);
        EXPECT_GE(rect.left, client.left);
        EXPECT_LE(rect.right, client.right);
        for (const HWND other : children) {
            if (other == caption || GetParent(other) != Form().Handle()) {
                continue;
            }
            const RECT otherRect = ScreenRectOf(other);
            RECT overlap{};
            EXPECT_FALSE(IntersectRect(&overlap, &rect, &otherRect))
                << "covered by control " << GetDlgCtrlID(other);
        }
    }
}

TEST_P(Captions, TheIntervalFieldShowsItsWidestValueWhole) {
    const int dpi = GetParam();
    CreateFormAt(dpi);
    ASSERT_EQ(Form().Dpi(), dpi);
    const HWND edit = Form().IntervalField().Edit();
    SetWindowTextW(edit, L"10000000");
    EXPECT_EQ(Form().IntervalText(), "10000000");
    RECT area{};
    SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    // The text and the caret after it fit the edit's text area.
    EXPECT_LE(TextExtent(edit) + 1, area.right - area.left) << dpi << " dpi";
    // Wider than its design only by what the text needs.
    const RECT spin = ScreenRectOf(Form().IntervalField().Spin());
    const int design =
        win32::ScaleToDpi(form::DesignOf(form::ControlId::spnTime).design.width, dpi);
    if (spin.right - ScreenRectOf(edit).left > design) {
        EXPECT_EQ(TextExtent(edit) + 1, area.right - area.left) << dpi << " dpi";
    }
    // Start keeps clear of the field's buttons.
    const RECT start = ScreenRectOf(Control(win32::kIdStart));
    EXPECT_LT(spin.right, start.left);
}

INSTANTIATE_TEST_SUITE_P(Dpi, Captions, ::testing::Values(96, 192));

// A click on a caption is a click on that control, not on the window's
// background, whose click refreshes the title.
class CaptionClicks : public FormTest {
  protected:
    void SetUp() override {
        CreateForm("[WindowState]\r\nLeft=40\r\nTop=60\r\n[Timer]\r\nEnabled=0\r\n");
        ShowForm();
    }

    // A real left click at a point of the window's client area.
    void ClickAt(POINT point) {
        ClientToScreen(Form().Handle(), &point);
        SetCursorPos(point.x, point.y);
        INPUT inputs[2]{};
        inputs[0].type = INPUT_MOUSE;
        inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        inputs[1].type = INPUT_MOUSE;
        inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, inputs, sizeof inputs[0]);
        Pump(std::chrono::milliseconds(200), &Form());
    }

    POINT CentreOf(HWND control) {
        RECT rect = ScreenRectOf(control);
        MapWindowPoints(nullptr, Form().Handle(), reinterpret_cast<POINT*>(&rect), 2);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    // Whether a click refreshed the title since the last call.
    bool TitleRefreshed() {
        const bool refreshed = Form().Caption() != kMarker;
        Form().SetCaption(kMarker);
        return refreshed;
    }

    static constexpr const char* kMarker = "not refreshed";
};

TEST_F(CaptionClicks, OnlyTheBackgroundRefreshesTheTitle) {
    TitleRefreshed();
    // Left of the target's label, level with the options: background.
    RECT runOnce = ScreenRectOf(Control(win32::kIdRunOnce));
    MapWindowPoints(nullptr, Form().Handle(), reinterpret_cast<POINT*>(&runOnce), 2);
    ClickAt({2, runOnce.top + 1});
    ASSERT_TRUE(TitleRefreshed()) << "the click did not reach the window";

    for (const HWND caption : {Control(win32::kIdIntervalLabel), Form().TargetLabel()}) {
        ClickAt(CentreOf(caption));
        EXPECT_FALSE(TitleRefreshed()) << GetDlgCtrlID(caption);
    }
}

}  // namespace
}  // namespace zephrant::testing
