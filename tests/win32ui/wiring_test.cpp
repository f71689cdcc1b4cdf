// Every button, key and menu item of the window reaches its handler and has
// the countdown's effect, with fake services and desktop.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "support/platform.h"
#include "support/version_text.h"
#include "tests/fakes/fake_timer_host.h"
#include "tests/win32ui/form_fixture.h"

namespace zephrant::testing {
namespace {

using ::testing::ElementsAre;

// Drives a real window with the messages that clicks, keys and pointer moves cause, then reads the
// outcome from the form, the ticker and log_, where the fake services and desktop record what they
// were asked to do. SetUp gives each test a shown window with a 60-second interval, a wav target,
// noise off and a running ticker. The countdown moves when FakeTimerHost fires or when a test
// writes ElapsedSeconds, so no test waits for an interval to run out. Tests that need an exact log
// either clear it before acting or filter it with LogOf.
class Wiring : public FormTest {
  protected:
    void SetUp() override {
        CreateForm(
            "[User]\r\nspnTime=60\r\nedtPath=C:\\Media\\alarm.wav\r\nMakeNoise=0\r\n"
            "[Timer]\r\nEnabled=1\r\n");
        ShowForm();
    }

    // BM_CLICK makes the button notify its parent as a mouse click would, so the route from
    // control to handler is covered too. SendMessageW returns after the handler has finished, so
    // checks can follow at once.
    void Click(win32::ControlId id) { SendMessageW(Control(id), BM_CLICK, 0, 0); }
    bool Running() { return Form().Controller().Ticker().Enabled(); }
    bool Visible() { return IsWindowVisible(Form().Handle()) != FALSE; }
};

TEST_F(Wiring, ExecuteNowOpensTheTargetRestartsAndGoesToTheTray) {
    // Starts away from zero, so the zero checked below can only come from the restart.
    ElapsedSeconds = 12;
    Click(win32::kIdRun);
    EXPECT_THAT(LogOf("open"), ElementsAre("open C:\\Media\\alarm.wav"));
    EXPECT_EQ(ElapsedSeconds, 0);
    EXPECT_TRUE(Running());
    EXPECT_FALSE(Visible());
}

TEST_F(Wiring, StartStopAndResetDriveTheTicker) {
    ElapsedSeconds = 5;
    Click(win32::kIdStop);
    EXPECT_FALSE(Running());
    EXPECT_EQ(ElapsedSeconds, 0);
    EXPECT_EQ(Form().StatusText(), kTimerDisabledText);
    EXPECT_EQ(Form().IntervalField().Colour(), kIntervalStoppedColour);

    Click(win32::kIdStart);
    EXPECT_TRUE(Running());
    EXPECT_EQ(Form().StatusText(), "Countdown in: 0d:0h:1m:0s");
    EXPECT_EQ(Form().IntervalField().Colour(), kIntervalRunningColour);

    // The ticker is already running here, so this shows that Reset clears the count without
    // stopping it.
    ElapsedSeconds = 9;
    Click(win32::kIdReset);
    EXPECT_EQ(ElapsedSeconds, 0);
    EXPECT_TRUE(Running());
}

TEST_F(Wiring, TicksCountDownInTheStatusLineAndTitle) {
    FakeTimerHost::Current()->FireAll();
    EXPECT_EQ(Form().StatusText(), "Countdown in: 0d:0h:0m:59s");
    EXPECT_EQ(Form().Caption(), "[Quarn Zephrant]      Countdown in: 0d:0h:0m:59s");
}

TEST_F(Wiring, TimeUpWithMakeNoiseFlashesTheWindowBackIntoTheTray) {
    SetWindowTextW(Form().IntervalField().Edit(), L"3");
    // BM_SETCHECK sends no click notification, so the time-up code can learn of the choice only
    // from the state of the box.
    SendMessageW(Control(win32::kIdMakeNoise), BM_SETCHECK, BST_CHECKED, 0);
    for (int tick = 0; tick < 3; ++tick) {
        FakeTimerHost::Current()->FireAll();
    }
    EXPECT_EQ(LogOf("tone ").size(), 8u);
    EXPECT_THAT(LogOf("open"), ElementsAre("open C:\\Media\\alarm.wav"));
    EXPECT_FALSE(Visible());
}

TEST_F(Wiring, ClickOnTheBackgroundRefreshesTheCountdown) {
    ElapsedSeconds = 30;
    // The messages go straight to the form's handle, so no hit test hands them to a child control
    // lying under the point. No tick is fired, so the new text of 60 - 30 = 30 seconds comes from
    // the click.
    SendMessageW(Form().Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 80));
    SendMessageW(Form().Handle(), WM_LBUTTONUP, 0, MAKELPARAM(300, 80));
    EXPECT_EQ(Form().StatusText(), "Countdown in: 0d:0h:0m:30s");
}

TEST_F(Wiring, EnterPressesTheDefaultButtonFromTheTargetAndTheCheckBoxes) {
    for (const win32::ControlId from : {win32::kIdRun, win32::kIdTarget, win32::kIdRunOnce}) {
        log_.clear();
        // Execute now sends the window to the tray, so each round has to bring it back before a
        // control can take the focus.
        Form().ShowMainWindow();
        SetFocus(Control(from));
        PressKey(Form(), VK_RETURN);
        EXPECT_THAT(LogOf("open"), ElementsAre("open C:\\Media\\alarm.wav")) << from;
    }
}

TEST_F(Wiring, EnterOnAnotherButtonPressesThatButton) {
    SetFocus(Control(win32::kIdStop));
    PressKey(Form(), VK_RETURN);
    EXPECT_FALSE(Running());
    EXPECT_TRUE(LogOf("open").empty());
}

TEST_F(Wiring, EnterWithAModifierAndEscDoNothing) {
    SetFocus(Control(win32::kIdTarget));
    BYTE keys[256]{};
    GetKeyboardState(keys);
    // The high bit marks a key as held in the thread's keyboard state, which GetKeyState reads. A
    // plain Enter from this field would press the default button, so the empty log is due to Ctrl.
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    PressKey(Form(), VK_RETURN);
    // Released before Esc, so that Esc is tried without a modifier and later tests in this thread
    // do not find Ctrl held.
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    PressKey(Form(), VK_ESCAPE);
    EXPECT_TRUE(LogOf("open").empty());
    EXPECT_TRUE(Visible());
    MSG quit{};
    EXPECT_FALSE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(Wiring, AboutShowsTheTextAndThenOpensTheHomePage) {
    Click(win32::kIdAbout);
    // Matching the whole log also checks the order, the box before the page. The CRLF tokens are
    // still in the text because the desktop receives it unexpanded.
    EXPECT_THAT(log_, ElementsAre("info Zephrant CRLF This incredibly small utility will start "
                                  "an application/alarm at every x minutes. CRLF Version: " +
                                      ProgramVersionShort(),
                                  std::string("open ") + win32::kHomePage));
}

TEST_F(Wiring, HoveringAControlShowsItsTooltip) {
    // The pointer moves onto the interval field and onto Execute now, as the
    // system reports it: a tooltip follows each.
    for (const HWND control : {Form().IntervalField().Edit(), Control(win32::kIdRun)}) {
        RECT rect{};
        GetWindowRect(control, &rect);
        SetCursorPos(rect.left + 3, rect.top + 3);
        Pump(std::chrono::milliseconds(50), &Form());
        // A second point inside the same control gives a further pointer movement after the first
        // has been pumped.
        SetCursorPos(rect.left + 5, rect.top + 5);
        EXPECT_TRUE(PumpUntil([this] { return IsWindowVisible(Form().ToolTip()) != FALSE; },
                              &Form(), std::chrono::seconds(3)))
            << GetDlgCtrlID(control);
        // The tooltip has to be gone before the next control is tried, or that control's check
        // would pass on the old one.
        SetCursorPos(0, 0);
        PumpUntil([this] { return IsWindowVisible(Form().ToolTip()) == FALSE; }, &Form(),
                  std::chrono::seconds(3));
    }
}

TEST_F(Wiring, HomeOpensTheHomePage) {
    Click(win32::kIdHome);
    EXPECT_THAT(log_, ElementsAre(std::string("open ") + win32::kHomePage));
}

TEST_F(Wiring, AutoRunRegistersAndAFailureReachesTheErrorBox) {
    Click(win32::kIdAutoRun);
    EXPECT_THAT(log_, ElementsAre("autostart"));
    log_.clear();
    // The fake now throws. Its call is still logged, so "autostart" comes before the error that
    // the handler reports.
    desktop_.autoStart = [] { throw std::runtime_error("Failed to set data for 'zephrant'"); };
    Click(win32::kIdAutoRun);
    EXPECT_THAT(log_, ElementsAre("autostart", "error Failed to set data for 'zephrant'"));
    EXPECT_TRUE(IsWindow(Form().Handle()));
}

TEST_F(Wiring, BrowseStartsInTheTargetsFolderAndTakesTheChosenFile) {
    desktop_.browse = [](win32::TOpenDialog& dialog) {
        dialog.FileName = "D:\\Sounds\\bell.wav";
        dialog.FilterIndex = 2;
        return true;
    };
    Click(win32::kIdBrowse);
    EXPECT_EQ(Form().Target(), "D:\\Sounds\\bell.wav");
    // The starting folder comes from the old target, cut after its last backslash, although the
    // field already shows the chosen file by now.
    EXPECT_THAT(LogOf("browse"), ElementsAre("browse in C:\\Media\\"));
    EXPECT_TRUE(Running());

    // The dialog keeps its file and filter; an empty target starts in the
    // program's folder; a cancel changes nothing.
    SetWindowTextW(Control(win32::kIdTarget), L"");
    desktop_.browse = [](win32::TOpenDialog& dialog) {
        EXPECT_EQ(dialog.FileName, "D:\\Sounds\\bell.wav");
        EXPECT_EQ(dialog.FilterIndex, 2u);
        return false;
    };
    Click(win32::kIdBrowse);
    EXPECT_EQ(LogOf("browse").back(), "browse in " + ProgramFolder());
    EXPECT_EQ(Form().Target(), "");
}

TEST_F(Wiring, MenuRunExecutesAndExitEndsTheLoop) {
    SendMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(win32::kMenuRun, 0), 0);
    EXPECT_THAT(LogOf("open"), ElementsAre("open C:\\Media\\alarm.wav"));
    SendMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(win32::kMenuExit, 0), 0);
    MSG quit{};
    // PM_REMOVE takes the quit message out of the queue, where it would otherwise end the message
    // loop of a later test in this thread.
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(Wiring, PopupMenuHasRunAndExitWithoutADefaultItem) {
    const HMENU menu = Form().PopupMenu();
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    wchar_t text[32]{};
    GetMenuStringW(menu, 0, text, 32, MF_BYPOSITION);
    EXPECT_STREQ(text, L"Run");
    EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(win32::kMenuRun));
    GetMenuStringW(menu, 1, text, 32, MF_BYPOSITION);
    EXPECT_STREQ(text, L"Exit\tAlt+F4");
    EXPECT_EQ(GetMenuItemID(menu, 1), static_cast<UINT>(win32::kMenuExit));
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), static_cast<UINT>(-1));
}

}  // namespace
}  // namespace zephrant::testing
