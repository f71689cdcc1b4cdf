#include "engine/countdown.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/fake_countdown_services.h"
#include "tests/fakes/fake_timer_host.h"

namespace zephrant {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::FakeCountdownServices;
using testing::FakeTimerHost;
using testing::Log;

// The answers are public fields, so a test can change a setting between two calls; the setters
// only log.
class FakeView final : public ICountdownView {
  public:
    explicit FakeView(Log& log) : log_(log) {}
    std::string IntervalText() const override { return interval; }
    std::string Target() const override { return target; }
    bool RunOnce() const override { return runOnce; }
    bool MakeNoise() const override { return makeNoise; }
    void SetStatusText(const std::string& text) override { log_.push_back("status " + text); }
    void SetCaption(const std::string& text) override { log_.push_back("caption " + text); }
    void SetIntervalColour(TColor colour) override {
        // A colour that is neither of the two constants is logged as "colour other", so it cannot
        // pass for a known state.
        log_.push_back(colour == kIntervalRunningColour   ? "colour running"
                       : colour == kIntervalStoppedColour ? "colour stopped"
                                                          : "colour other");
    }
    void ShowMainWindow() override { log_.push_back("show"); }
    void MinimizeApplication() override { log_.push_back("minimize"); }

    // 60 seconds is the "0d:0h:1m:0s" of the expectations below. The default target does not exist
    // for the services until a test adds it to existing.
    std::string interval = "60";
    std::string target = "calc.exe";
    bool runOnce = false;
    bool makeNoise = false;

  private:
    Log& log_;
};

class CountdownTest : public ::testing::Test {
  protected:
    // Current() is not null here because the controller's ticker keeps a host alive. Fire does not
    // ask whether the ticker is running.
    void Tick() { FakeTimerHost::Current()->Fire(controller.Ticker().Id()); }
    // Drops the lines logged by the start, so later expectations hold only what follows. The count
    // is not touched here.
    void StartRunning() {
        controller.Start();
        log.clear();
    }
    // Counts the opens since the log was last cleared; each comparison adds 0 or 1.
    int Opens() const {
        int n = 0;
        for (const auto& line : log) {
            n += line.starts_with("open ");
        }
        return n;
    }

    // The order matters: view and services hold references to log, and the controller uses both.
    // Members are destroyed in reverse, so a ticker still running at the end of a test can send
    // its last notification to a live view and log.
    Log log;
    FakeView view{log};
    FakeCountdownServices services{log};
    TCountdownController controller{view, services};
};

TEST(CountdownText, SplitsIntoDaysHoursMinutesSeconds) {
    // 10,000,000 is 115 days (9,936,000), 17 hours (61,200), 46 minutes (2,760) and 40 seconds.
    // With a negative count each part that is not zero carries its own minus sign: -90061 is
    // -86400 - 3600 - 60 - 1.
    const std::pair<std::int32_t, const char*> cases[] = {
        {59, "Countdown in: 0d:0h:0m:59s"},
        {86400, "Countdown in: 1d:0h:0m:0s"},
        {10'000'000, "Countdown in: 115d:17h:46m:40s"},
        {0, "Countdown in: 0d:0h:0m:0s"},
        {3661, "Countdown in: 0d:1h:1m:1s"},
        {-5, "Countdown in: 0d:0h:0m:-5s"},
        {-90061, "Countdown in: -1d:-1h:-1m:-1s"},
    };
    for (const auto& [remaining, text] : cases) {
        EXPECT_EQ(CountdownText(remaining), text) << remaining;
    }
}

TEST(IntervalFromText, NeverLeavesTheValidRange) {
    // Readable numbers are clamped to 3..10,000,000, and "$10" is read as hexadecimal. Unreadable
    // text gives 3. So does 99999999999, which does not fit 32 bits and is not clamped to the
    // upper end as 10000001 is.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"60", 60}, {"3", 3},    {"10000000", 10'000'000}, {"0", 3},
        {"1", 3},   {"-5", 3},   {"10000001", 10'000'000}, {"abc", 3},
        {"", 3},    {"$10", 16}, {"99999999999", 3},
    };
    for (const auto& [text, interval] : cases) {
        EXPECT_EQ(IntervalFromText(text), interval) << text;
    }
    // The field's own reading keeps what was typed.
    EXPECT_EQ(IntervalFieldValue("0"), 0);
    EXPECT_EQ(IntervalFieldValue("-5"), -5);
    EXPECT_EQ(IntervalFieldValue("abc"), 3);
}

TEST_F(CountdownTest, CreationClearsTheCounterAndLeavesTheTickerStopped) {
    // The fixture already has a controller, so the 42 can only be cleared by creating the second
    // one.
    ElapsedSeconds = 42;
    TCountdownController other(view, services);
    EXPECT_EQ(ElapsedSeconds, 0);
    EXPECT_FALSE(other.Ticker().Enabled());
    EXPECT_EQ(other.Ticker().Interval(), 1000);
    // Creation must not touch the view, not even to show the stopped state.
    EXPECT_TRUE(log.empty());
}

TEST_F(CountdownTest, StartingShowsTheRunningState) {
    controller.Start();
    EXPECT_THAT(log, ElementsAre("colour running", "status Countdown in: 0d:0h:1m:0s",
                                 "caption [Quarn Zephrant]      Countdown in: 0d:0h:1m:0s"));
}

TEST_F(CountdownTest, EachTickCountsDownInStatusAndTitle) {
    StartRunning();
    Tick();
    EXPECT_EQ(ElapsedSeconds, 1);
    // One tick of the 60 seconds has passed, so 59 remain; the colour is not set again.
    EXPECT_THAT(log, ElementsAre("status Countdown in: 0d:0h:0m:59s",
                                 "caption [Quarn Zephrant]      Countdown in: 0d:0h:0m:59s"));
}

TEST_F(CountdownTest, OpensOnEveryThirdTickWithIntervalThree) {
    view.interval = "3";
    StartRunning();
    std::vector<int> opensAfterTick;
    for (int tick = 1; tick <= 9; ++tick) {
        Tick();
        opensAfterTick.push_back(Opens());
    }
    // The counts add up over the run: the opens fall on ticks 3, 6 and 9, so the count starts over
    // after each one.
    EXPECT_THAT(opensAfterTick, ElementsAre(0, 0, 1, 1, 1, 2, 2, 2, 3));
}

TEST_F(CountdownTest, TimeUpWithBothOptions) {
    view.interval = "3";
    view.runOnce = true;
    view.makeNoise = true;
    view.target = "missing.exe";
    StartRunning();
    Tick();
    Tick();
    log.clear();
    Tick();
    const std::string next = "Countdown in: 0d:0h:0m:3s";
    EXPECT_THAT(log, ElementsAreArray<std::string>({
                         "tone 1000/30",
                         "tone 1200/40",
                         "tone 890/25",
                         "tone 760/40",
                         "tone 1000/30",
                         "tone 1200/40",
                         "tone 890/25",
                         "tone 760/40",
                         "tones end",
                         "status File may not exist!",
                         "open missing.exe",
                         // run once stops the ticker, which shows it at once
                         "colour stopped",
                         "status Timer disabled!",
                         "caption [Quarn Zephrant]      " + next,
                         "show",
                         "minimize",
                         // the tick ends with the countdown of the next interval
                         "status Timer disabled!",
                         "caption [Quarn Zephrant]      " + next,
                     }));
    EXPECT_EQ(ElapsedSeconds, 0);
    EXPECT_FALSE(controller.Ticker().Enabled());
}

TEST_F(CountdownTest, TimeUpWithoutOptionsOpensAnExistingFileAndKeepsRunning) {
    view.interval = "3";
    services.existing = {"calc.exe"};
    StartRunning();
    Tick();
    Tick();
    log.clear();
    Tick();
    // An existing file brings no warning and makeNoise is off, so the open comes first. The
    // countdown goes straight back to 3 seconds.
    EXPECT_THAT(log, ElementsAre("open calc.exe", "minimize", "status Countdown in: 0d:0h:0m:3s",
                                 "caption [Quarn Zephrant]      Countdown in: 0d:0h:0m:3s"));
    EXPECT_TRUE(controller.Ticker().Enabled());
}

TEST_F(CountdownTest, AnIntervalTypedBelowThreeIsUsedAsThree) {
    // A half-typed 0 must not open the target on every tick.
    for (const char* typed : {"0", "-5", "1", "", "-"}) {
        SCOPED_TRACE(typed);
        view.interval = typed;
        // Called as after an edit of the field; the ticker is stopped here, so this does not start
        // it.
        controller.IntervalChanged();
        StartRunning();
        Tick();
        Tick();
        EXPECT_EQ(Opens(), 0);
        Tick();
        EXPECT_EQ(Opens(), 1);
        // Leaves the ticker stopped and the count at 0 for the next typed text.
        controller.Stop();
    }
}

TEST_F(CountdownTest, StopClearsTheCounterAndGreysTheField) {
    StartRunning();
    Tick();
    log.clear();
    controller.Stop();
    EXPECT_EQ(ElapsedSeconds, 0);
    EXPECT_FALSE(controller.Ticker().Enabled());
    // The caption shows the full minute, not 59 seconds, so the count must be cleared before the
    // view is notified.
    EXPECT_THAT(log, ElementsAre("colour stopped", "status Timer disabled!",
                                 "caption [Quarn Zephrant]      Countdown in: 0d:0h:1m:0s"));
}

TEST_F(CountdownTest, ResetIntervalChangeAndExecuteNowRestartARunningCountdown) {
    // A pointer to the member function lets one loop put the three commands through the same
    // steps.
    struct Command {
        const char* name;
        void (TCountdownController::*run)();
        Log after;  // what the command does once the ticker has restarted
    };
    const Command commands[] = {
        {"Reset", &TCountdownController::Reset, {}},
        {"IntervalChanged", &TCountdownController::IntervalChanged, {}},
        {"ExecuteNow", &TCountdownController::ExecuteNow, {"open calc.exe", "minimize"}},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        StartRunning();
        Tick();
        // After two ticks the count is 2, so the 0 checked below must come from the command.
        Tick();
        log.clear();
        (controller.*command.run)();
        EXPECT_EQ(ElapsedSeconds, 0);
        EXPECT_TRUE(controller.Ticker().Enabled());
        // Three notifications; the middle one briefly shows the stopped state.
        Log expected = {"colour running",
                        "status Countdown in: 0d:0h:1m:0s",
                        "caption [Quarn Zephrant]      Countdown in: 0d:0h:1m:0s",
                        "colour stopped",
                        "status Timer disabled!",
                        "caption [Quarn Zephrant]      Countdown in: 0d:0h:1m:0s",
                        "colour running",
                        "status Countdown in: 0d:0h:1m:0s",
                        "caption [Quarn Zephrant]      Countdown in: 0d:0h:1m:0s"};
        // The extra lines go last: ExecuteNow opens the target only after the restart has finished
        // its notifications.
        expected.insert(expected.end(), command.after.begin(), command.after.end());
        EXPECT_EQ(log, expected);
        controller.Stop();
    }
}

TEST_F(CountdownTest, ResetWhileStoppedOnlyClearsTheCounter) {
    // Preset directly, since no tick has run that could raise the count.
    ElapsedSeconds = 7;
    controller.Reset();
    controller.IntervalChanged();
    EXPECT_EQ(ElapsedSeconds, 0);
    EXPECT_FALSE(controller.Ticker().Enabled());
    // An empty log shows that neither call notified the view or started the ticker, even for a
    // moment.
    EXPECT_TRUE(log.empty());
}

TEST_F(CountdownTest, StartWhileRunningKeepsTheCount) {
    StartRunning();
    Tick();
    Tick();
    controller.Start();
    // Unlike Reset, a second Start does not begin a new countdown: 58 of the 60 seconds still
    // remain.
    EXPECT_EQ(ElapsedSeconds, 2);
    EXPECT_TRUE(controller.Ticker().Enabled());
}

TEST_F(CountdownTest, ExecuteNowWhileStoppedOpensAndStaysStopped) {
    ElapsedSeconds = 5;
    controller.ExecuteNow();
    // The target is not in existing, yet no warning is expected here, unlike when the time is up.
    EXPECT_THAT(log, ElementsAre("open calc.exe", "minimize"));
    EXPECT_EQ(ElapsedSeconds, 0);
    EXPECT_FALSE(controller.Ticker().Enabled());
}

TEST_F(CountdownTest, ExecuteNowWhileRunningBeginsANewCountdown) {
    StartRunning();
    Tick();
    controller.ExecuteNow();
    EXPECT_EQ(ElapsedSeconds, 0);
    EXPECT_TRUE(controller.Ticker().Enabled());
    // Must be an ASSERT: with fewer than two lines, log.end() - 2 below would point before the
    // start of the log.
    ASSERT_GE(log.size(), 2u);
    // The lines of the restart come before these two and are checked in the test of the three
    // commands.
    EXPECT_THAT(Log(log.end() - 2, log.end()), ElementsAre("open calc.exe", "minimize"));
}

TEST_F(CountdownTest, RunOnceStopsUntilStartedAgain) {
    view.interval = "3";
    view.runOnce = true;
    StartRunning();
    // The third tick reaches the interval, and runOnce then stops the ticker.
    for (int i = 0; i < 3; ++i) {
        Tick();
    }
    EXPECT_FALSE(controller.Ticker().Enabled());
    view.interval = "5";
    // A new interval must not revive a countdown that has stopped; that takes the Start below.
    controller.IntervalChanged();
    EXPECT_FALSE(controller.Ticker().Enabled());
    controller.Start();
    EXPECT_TRUE(controller.Ticker().Enabled());
}

TEST_F(CountdownTest, DestroyingARunningControllerNotifiesOnceMore) {
    // Held by pointer so that it can be destroyed in mid-test, while the view and the log it
    // reports to are still alive.
    auto other = std::make_unique<TCountdownController>(view, services);
    other->Start();
    log.clear();
    other.reset();
    // The ticker stops while the controller is being destroyed and still reports it, so the view
    // must outlive the controller.
    EXPECT_THAT(log, ElementsAre("colour stopped", "status Timer disabled!",
                                 "caption [Quarn Zephrant]      Countdown in: 0d:0h:1m:0s"));
}

}  // namespace
}  // namespace zephrant
