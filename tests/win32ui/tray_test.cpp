// The tray icon's click rules, driven by the shell's callback message through
// a pumped message loop, and the window's answers to the clicks.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <chrono>

#include "tests/win32ui/form_fixture.h"
#include "ui/win32/tray_icon.h"

namespace zephrant::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using win32::TTrayIcon;

// Set on the icon in place of the system's time, so the waits stay short: a third is 50 ms, double
// is 300 ms and triple is 450 ms.
constexpr UINT kDoubleClickMs = 150;

// Posted, not sent, so nothing reaches the icon until Pump runs the loop. The mouse message
// travels in lParam, as the shell delivers it.
void Report(const TTrayIcon& tray, UINT mouseMessage) {
    PostMessageW(tray.Window(), TTrayIcon::kCallbackMessage, 1, mouseMessage);
}

class TrayClicks : public ::testing::Test {
  protected:
    TrayClicks() : tray_(LoadIconW(nullptr, MAKEINTRESOURCEW(32512)), L"QuarnTimer") {
        tray_.SetDoubleClickTime(kDoubleClickMs);
        // Both handlers write to one list, so a test sees the order of the events as well as their
        // number.
        tray_.OnClick = [this] { events_.push_back("click"); };
        tray_.OnDblClick = [this] { events_.push_back("double"); };
    }

    void SingleClick() {
        Report(tray_, WM_LBUTTONDOWN);
        Report(tray_, WM_LBUTTONUP);
    }
    // Windows reports a double click as down, up, double-click, up. It begins exactly like a
    // single click, so the icon cannot report the first half at once.
    void DoubleClick() {
        SingleClick();
        Report(tray_, WM_LBUTTONDBLCLK);
        Report(tray_, WM_LBUTTONUP);
    }

    TTrayIcon tray_;
    std::vector<std::string> events_;
};

TEST_F(TrayClicks, SingleClickIsReportedOnlyAfterTheDoubleClickTime) {
    SingleClick();
    // Checks after 50 ms, within the 150 ms, that nothing was reported yet; the second wait brings
    // the total to 350 ms.
    Pump(kDoubleClickMs * 1ms / 3);
    EXPECT_TRUE(events_.empty());
    Pump(kDoubleClickMs * 1ms * 2);
    EXPECT_THAT(events_, ElementsAre("click"));
}

TEST_F(TrayClicks, DoubleClickIsReportedAlone) {
    DoubleClick();
    // 450 ms is three times the limit, so a single click still pending from the first half would
    // have shown up by now.
    Pump(kDoubleClickMs * 1ms * 3);
    EXPECT_THAT(events_, ElementsAre("double"));
}

TEST_F(TrayClicks, ClicksFurtherApartAreSingleClicksEach) {
    SingleClick();
    // 300 ms pass between the clicks, twice the limit, so the second press cannot join the first.
    Pump(kDoubleClickMs * 1ms * 2);
    SingleClick();
    Pump(kDoubleClickMs * 1ms * 2);
    DoubleClick();
    Pump(kDoubleClickMs * 1ms * 2);
    EXPECT_THAT(events_, ElementsAre("click", "click", "double"));
}

// A middle click shows or hides the window as a click does, in both editions:
// at once, and never as half of a double click.
TEST_F(TrayClicks, MiddleClickIsASingleClickAtOnce) {
    Report(tray_, WM_MBUTTONDOWN);
    Report(tray_, WM_MBUTTONUP);
    Pump(kDoubleClickMs * 1ms / 3);
    EXPECT_THAT(events_, ElementsAre("click"));
    Report(tray_, WM_MBUTTONDOWN);
    Report(tray_, WM_MBUTTONUP);
    Report(tray_, WM_MBUTTONDBLCLK);
    Report(tray_, WM_MBUTTONUP);
    Pump(kDoubleClickMs * 1ms * 2);
    EXPECT_THAT(events_, ElementsAre("click", "click", "click"));
}

TEST_F(TrayClicks, OtherButtonsAndMovesAreNoClicks) {
    Report(tray_, WM_MOUSEMOVE);
    Report(tray_, WM_RBUTTONDOWN);
    Pump(kDoubleClickMs * 1ms * 2);
    EXPECT_TRUE(events_.empty());
}

TEST(TrayIcon, TooltipIsCutTo127Characters) {
    const HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
    // The tip field of NOTIFYICONDATAW holds 128 characters with its terminating null, which
    // leaves 127 for text. The shorter hint must come through unchanged.
    EXPECT_EQ(TTrayIcon(icon, std::wstring(200, L'x')).Hint(), std::wstring(127, L'x'));
    EXPECT_EQ(TTrayIcon(icon, L"QuarnTimer  [by QuarnDesign]").Hint(),
              L"QuarnTimer  [by QuarnDesign]");
}

TEST(TrayIcon, PutsItsIconBackWhenTheTaskbarIsRecreated) {
    TTrayIcon tray(LoadIconW(nullptr, MAKEINTRESOURCEW(32512)), L"QuarnTimer");
    // Without a running shell there is no icon to delete and restore, so the test is skipped
    // rather than failed.
    if (!tray.Added()) {
        GTEST_SKIP() << "no notification area";
    }
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    // The window and the id together name the icon to the shell, so these must be the ones the
    // tray icon itself uses.
    data.hWnd = tray.Window();
    data.uID = TTrayIcon::kIconId;
    // A restarted shell has forgotten every icon.
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    // NIM_MODIFY fails for an icon the shell does not know, which makes it a probe: it must fail
    // here and succeed after the message below.
    ASSERT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
    // Registering the same text gives the same message number throughout the session. It is sent
    // to this one window instead of being broadcast, so other programs do not react.
    SendMessageW(tray.Window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(tray.Added());
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
}

class TrayWindow : public FormTest {
  protected:
    void SetUp() override {
        // The timer starts disabled, so a target opened in these tests comes from a click and not
        // from the countdown.
        CreateForm("[User]\r\nedtPath=notes.txt\r\n[Timer]\r\nEnabled=0\r\n");
        ShowForm();
        Form().TrayIcon().SetDoubleClickTime(kDoubleClickMs);
    }
    bool Visible() { return IsWindowVisible(Form().Handle()) != FALSE; }
    // Waits 450 ms, past the double-click time, so the click has taken effect on return and two
    // calls in a row count as two single clicks.
    void ClickAndWait() {
        Report(Form().TrayIcon(), WM_LBUTTONDOWN);
        Report(Form().TrayIcon(), WM_LBUTTONUP);
        Pump(kDoubleClickMs * 1ms * 3, &Form());
    }
};

TEST_F(TrayWindow, HintIsTheProgramsTooltip) {
    EXPECT_EQ(Form().TrayIcon().Hint(), L"QuarnTimer  [by QuarnDesign]");
}

TEST_F(TrayWindow, ClickAlternatesBetweenHidingAndShowing) {
    ASSERT_TRUE(Visible());
    ClickAndWait();
    EXPECT_FALSE(Visible());
    ClickAndWait();
    EXPECT_TRUE(Visible());
    ClickAndWait();
    EXPECT_FALSE(Visible());
    EXPECT_TRUE(LogOf("open").empty());
}

TEST_F(TrayWindow, DoubleClickOpensTheTargetAndLeavesTheWindowHidden) {
    // Starts hidden on purpose: a double click also counted as a single one would bring the window
    // back and fail the check below.
    Form().MinimizeApplication();
    Report(Form().TrayIcon(), WM_LBUTTONDOWN);
    Report(Form().TrayIcon(), WM_LBUTTONUP);
    Report(Form().TrayIcon(), WM_LBUTTONDBLCLK);
    Report(Form().TrayIcon(), WM_LBUTTONUP);
    Pump(kDoubleClickMs * 1ms * 3, &Form());
    EXPECT_THAT(LogOf("open"), ElementsAre("open notes.txt"));
    EXPECT_FALSE(Visible());
    // The countdown was off in the settings and opening the target this way must not start it.
    EXPECT_FALSE(Form().Controller().Ticker().Enabled());
}

TEST_F(TrayWindow, MinimizeButtonSendsTheWindowToTheTray) {
    SendMessageW(Form().Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(Visible());
    // The window is hidden, not minimized, so no iconic window is left behind.
    EXPECT_FALSE(IsIconic(Form().Handle()));
    Form().ShowMainWindow();
    EXPECT_TRUE(Visible());
    // A minimize from elsewhere ends in the tray too, and comes back restored.
    ShowWindow(Form().Handle(), SW_MINIMIZE);
    EXPECT_FALSE(Visible());
    Form().ShowMainWindow();
    EXPECT_TRUE(Visible());
    EXPECT_FALSE(IsIconic(Form().Handle()));
}

}  // namespace
}  // namespace zephrant::testing
