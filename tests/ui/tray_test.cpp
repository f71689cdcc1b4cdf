/*
 * Feeds activation reports and tray changes into TTrayClicks and TTrayIcon and checks the signals
 * and the window state that follow. The click tests drive TTrayClicks directly with a short
 * double-click time, then let the event loop run past it, because a left click is only reported
 * once that time is over. The component tests share a fixture in which the component owns the fake
 * backend and the test keeps a raw pointer to steer it. A tray change reaches the component in two
 * ways: by setting the fake's flag and calling CheckTray, or through Report, which emits the
 * signal itself.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "tests/ui/qt_printers.h"
#include "tests/ui/ui_fakes.h"
#include "ui/qt/tray_clicks.h"
#include "ui/qt/tray_icon.h"

namespace zephrant {
namespace {

using testing::FakeTrayBackend;
using testing::Log;
using Reason = QSystemTrayIcon::ActivationReason;

// --- clicks ----------------------------------------------------------------------

struct ClickCase {
    const char* name;
    // Delivered back to back with no event loop between them, so all of them fall within one
    // double-click time.
    std::vector<Reason> reports;
    int clicks;
    int doubles;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of its raw bytes.
void PrintTo(const ClickCase& c, std::ostream* os) {
    *os << c.name;
}

class TrayClicksTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(TrayClicksTest, ReportsEachGestureOnce) {
    constexpr int kDoubleClickMs = 150;
    TTrayClicks clicks(kDoubleClickMs);
    QSignalSpy single(&clicks, &TTrayClicks::Click);
    QSignalSpy dbl(&clicks, &TTrayClicks::DblClick);
    for (Reason reason : GetParam().reports) {
        clicks.Activated(reason);
    }
    // A single click waits for the double-click time to pass.
    EXPECT_EQ(single.count(), 0);
    // qWait runs the event loop, without which no delayed click could fire. 450 ms against a limit
    // of 150 ms leaves slack for a slow machine.
    QTest::qWait(kDoubleClickMs * 3);
    EXPECT_EQ(single.count(), GetParam().clicks);
    EXPECT_EQ(dbl.count(), GetParam().doubles);
}

// What a third report means depends on the two before it. After two Triggers it still belongs to
// the same double click, so gtk_double gives 0 singles and 1 double. After Trigger and DoubleClick
// the gesture is complete, so the last Trigger of two_doubles starts a new one and gives 1 and 1.
// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Gestures, TrayClicksTest,
    ::testing::Values(
        ClickCase{"single", {Reason::Trigger}, 1, 0},
        // XEmbed trays: the first press, then the double click.
        ClickCase{"xembed_double", {Reason::Trigger, Reason::DoubleClick}, 0, 1},
        // StatusNotifierItem trays: two activations.
        ClickCase{"sni_double", {Reason::Trigger, Reason::Trigger}, 0, 1},
        ClickCase{"both_styles", {Reason::Trigger, Reason::Trigger, Reason::DoubleClick}, 0, 1},
        // waybar: an activation for each press, and one more for GTK's double press.
        ClickCase{"gtk_double", {Reason::Trigger, Reason::Trigger, Reason::Trigger}, 0, 1},
        ClickCase{"double_alone", {Reason::DoubleClick}, 0, 1},
        ClickCase{"two_doubles", {Reason::Trigger, Reason::DoubleClick, Reason::Trigger}, 1, 1},
        ClickCase{"context", {Reason::Context}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrayClicks, AClickAfterAStatusNotifierDoubleClickHasPassedIsASingleClick) {
    constexpr int kDoubleClickMs = 150;
    TTrayClicks clicks(kDoubleClickMs);
    QSignalSpy single(&clicks, &TTrayClicks::Click);
    QSignalSpy dbl(&clicks, &TTrayClicks::DblClick);
    clicks.Activated(Reason::Trigger);
    clicks.Activated(Reason::Trigger);
    // Without this pause the third Trigger would be swallowed as part of the double click, as in
    // the gtk_double case.
    QTest::qWait(kDoubleClickMs * 2);
    clicks.Activated(Reason::Trigger);
    QTest::qWait(kDoubleClickMs * 2);
    EXPECT_EQ(dbl.count(), 1);
    EXPECT_EQ(single.count(), 1);
}

// Hosts whose left click opens the menu (GNOME's AppIndicator) leave the
// middle button, sent as SecondaryActivate, to show and hide the window.
TEST(TrayClicks, AMiddleClickIsASingleClickAtOnceAndNeverHalfADouble) {
    constexpr int kDoubleClickMs = 150;
    TTrayClicks clicks(kDoubleClickMs);
    QSignalSpy single(&clicks, &TTrayClicks::Click);
    QSignalSpy dbl(&clicks, &TTrayClicks::DblClick);
    clicks.Activated(Reason::MiddleClick);
    // Checked before the event loop has run, so the signal must come from within Activated itself.
    EXPECT_EQ(single.count(), 1);
    clicks.Activated(Reason::MiddleClick);
    EXPECT_EQ(single.count(), 2);
    // Comes right after a middle click; if that counted as a first half, this would end in a
    // double click instead of the third single.
    clicks.Activated(Reason::Trigger);
    QTest::qWait(kDoubleClickMs * 3);
    EXPECT_EQ(single.count(), 3);
    EXPECT_EQ(dbl.count(), 0);
}

TEST(TrayClicks, ClicksFartherApartThanTheDoubleClickTimeAreTwoSingles) {
    constexpr int kDoubleClickMs = 60;
    TTrayClicks clicks(kDoubleClickMs);
    QSignalSpy single(&clicks, &TTrayClicks::Click);
    QSignalSpy dbl(&clicks, &TTrayClicks::DblClick);
    clicks.Activated(Reason::Trigger);
    // Spins the event loop until the first click is out, so the next Trigger surely comes after
    // the double-click time, however slow the machine is.
    QTRY_COMPARE(single.count(), 1);
    clicks.Activated(Reason::Trigger);
    QTRY_COMPARE(single.count(), 2);
    EXPECT_EQ(dbl.count(), 0);
}

// --- the component ------------------------------------------------------------------

class TrayIconTest : public ::testing::Test {
  protected:
    // Availability is set before the component is built, so it meets that state from the start.
    // The raw pointer is taken before the move and dangles once icon is reset. ShowIcon accounts
    // for the first of the shows that the tests count.
    void Make(bool trayAvailable) {
        auto backend = std::make_unique<FakeTrayBackend>(log);
        backend->available = trayAvailable;
        tray = backend.get();
        icon = std::make_unique<TTrayIcon>(window, std::move(backend), 100);
        icon->ShowIcon();
    }

    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void ShowWindow() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Members are destroyed in reverse order, so icon, declared last, goes first. The fake it owns
    // holds a reference to log, and the component was built on window, so both must outlive it.
    Log log;
    QWidget window;
    FakeTrayBackend* tray = nullptr;
    std::unique_ptr<TTrayIcon> icon;
};

TEST_F(TrayIconTest, TheIconStaysUntilTheComponentGoes) {
    Make(true);
    icon->SetHint(QString(200, QLatin1Char('h')));
    EXPECT_EQ(tray->shows, 1);
    // The 200 characters set above reach the backend cut to 127.
    EXPECT_EQ(tray->toolTip.size(), 127);
    // The component owns the fake, so the count must outlive it.
    int hides = 0;
    tray->outsideHides = &hides;
    icon.reset();
    EXPECT_EQ(hides, 1);
}

TEST_F(TrayIconTest, HideAndShowGoThroughTheTray) {
    Make(true);
    ShowWindow();
    icon->HideMainWindow();
    EXPECT_FALSE(window.isVisible());
    icon->MinimizeApplication();  // already in the tray: nothing
    EXPECT_FALSE(window.isVisible());
    icon->ShowMainWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
    icon->MinimizeApplication();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(TrayIconTest, AWindowMinimizeGoesIntoTheTray) {
    Make(true);
    ShowWindow();
    window.showMinimized();
    // Polled, since the component may react to the minimize only once the event loop runs.
    QTRY_VERIFY(!window.isVisible());
    icon->ShowMainWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
}

TEST_F(TrayIconTest, WithoutATrayHidingMinimizesAndTheWindowStaysReachable) {
    Make(false);
    ShowWindow();
    icon->HideMainWindow();
    // Qt counts a minimized window as visible, so both checks are needed to tell it from a hidden
    // one.
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
    icon->ShowMainWindow();
    EXPECT_FALSE(window.isMinimized());
    icon->MinimizeApplication();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
    // A window minimize is no trip into a tray that is not there.
    QTest::qWait(50);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(TrayIconTest, ATrayThatAppearsLateTakesTheIconAndTheMinimizedWindow) {
    Make(false);
    ShowWindow();
    icon->MinimizeApplication();
    // The flag alone signals nothing; CheckTray makes the component look at it now, without
    // waiting for a poll.
    tray->available = true;
    icon->CheckTray();
    EXPECT_TRUE(icon->TrayAvailable());
    EXPECT_EQ(tray->shows, 2);  // docked again
    EXPECT_FALSE(window.isVisible());
}

TEST_F(TrayIconTest, ATrayThatGoesAwayGivesTheHiddenWindowBack) {
    Make(true);
    ShowWindow();
    icon->HideMainWindow();
    tray->available = false;
    icon->CheckTray();
    EXPECT_TRUE(window.isVisible());
    // It comes back minimized, not restored over the user's other windows.
    EXPECT_TRUE(window.isMinimized());
}

TEST_F(TrayIconTest, AReportedTrayIsFollowedAtOnceAndPolledOnlyWhileUnwatched) {
    Make(true);
    EXPECT_TRUE(icon->Polling());  // nobody would tell us that it went
    // Report sets watched along with available, and a watched tray needs no polling.
    tray->Report(true);
    EXPECT_FALSE(icon->Polling());
    ShowWindow();
    icon->HideMainWindow();
    tray->Report(false);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
    EXPECT_TRUE(icon->Polling());  // a tray of another kind may come
    tray->Report(true);
    // The window was only minimized because the tray went, so the tray's return hides it again.
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(tray->shows, 2);  // docked again
    EXPECT_FALSE(icon->Polling());
}

TEST_F(TrayIconTest, ClicksReachTheOwner) {
    Make(true);
    QSignalSpy single(icon.get(), &TTrayIcon::Click);
    QSignalSpy dbl(icon.get(), &TTrayIcon::DblClick);
    tray->Press(Reason::Trigger);
    tray->Press(Reason::DoubleClick);
    EXPECT_EQ(dbl.count(), 1);
    // Follows a finished double click at once, as in two_doubles, and so counts as a new single
    // click.
    tray->Press(Reason::Trigger);
    QTRY_COMPARE(single.count(), 1);
}

}  // namespace
}  // namespace zephrant
