/*
 * Checks the ticker through a fake host: which state changes it reports, when its platform timer
 * is set, and how expiries reach the tick handler. Expiries are fired by timer id and pass through
 * the dispatcher that all live timers share. That dispatcher and its host exist only while some
 * timer does, so a test needs a live timer before it asks for the host. The order and number of
 * notifications are part of what is checked, not just the final state.
 */
#include "engine/my_simple_timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/fakes/fake_timer_host.h"

namespace zephrant {
namespace {

using testing::FakeTimerHost;

// A timer whose notifications and ticks are recorded: each state change as the
// Enabled flag seen at that moment.
struct RecordedTimer {
    // Both handlers capture this, so the object must stay where it was built; a copy or move would
    // leave them pointing at the old one.
    explicit RecordedTimer(std::int32_t interval = 1000)
        : timer(interval, [this](TMySimpleTimer&) { ++ticks; }) {
        timer.OnStateChange = [this](TMySimpleTimer& t) { states.push_back(t.Enabled()); };
    }
    // Declared before timer, so they are destroyed after it: a running timer notifies once more
    // from its destructor and writes to states.
    int ticks = 0;
    std::vector<bool> states;
    TMySimpleTimer timer;
};

class TickerTest : public ::testing::Test {
  protected:
    // The flag is static, so without this a refusal set by one test would carry over into the
    // next.
    void TearDown() override { FakeTimerHost::FailSetTimer = false; }
    // Valid only while a timer exists; without one, Current() is null.
    FakeTimerHost& Host() { return *FakeTimerHost::Current(); }
};

TEST_F(TickerTest, IsCreatedStoppedWithItsOwnAddressAsId) {
    RecordedTimer r(250);
    EXPECT_FALSE(r.timer.Enabled());
    EXPECT_EQ(r.timer.Id(), reinterpret_cast<TimerId>(&r.timer));
    // Creating a timer sets no platform timer; that waits for Start.
    EXPECT_EQ(Host().SetCount(), 0u);
    EXPECT_TRUE(r.states.empty());
}

TEST_F(TickerTest, NotificationsFollowEachCommand) {
    // states lists the Enabled flag expected at each notification, in order. The commands capture
    // nothing, so they convert to plain function pointers.
    struct Case {
        const char* name;
        bool running;
        void (*command)(TMySimpleTimer&);
        std::vector<bool> states;
        bool enabledAfter;
    };
    // Enabling a running timer stops it first and then starts it, hence {false, true}. Disabling
    // notifies even when the timer is already stopped. Restart does nothing at all on a stopped
    // timer.
    const Case cases[] = {
        {"start a stopped timer", false, [](TMySimpleTimer& t) { t.Start(); }, {true}, true},
        {"enable a running timer",
         true,
         [](TMySimpleTimer& t) { t.SetEnabled(true); },
         {false, true},
         true},
        // Its own stop keeps Enabled, the stop inside Start clears it.
        {"restart a running timer",
         true,
         [](TMySimpleTimer& t) { t.Restart(); },
         {true, false, true},
         true},
        {"restart a stopped timer", false, [](TMySimpleTimer& t) { t.Restart(); }, {}, false},
        {"disable a running timer",
         true,
         [](TMySimpleTimer& t) { t.SetEnabled(false); },
         {false},
         false},
        {"disable a stopped timer",
         false,
         [](TMySimpleTimer& t) { t.SetEnabled(false); },
         {false},
         false},
        {"stop without clearing", true, [](TMySimpleTimer& t) { t.Stop(false); }, {true}, true},
        {"drop the tick handler",
         true,
         [](TMySimpleTimer& t) { t.SetOnTimer(nullptr); },
         {true},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedTimer r;
        if (c.running) {
            ASSERT_TRUE(r.timer.Start());
            // Removes the notification of the Start above, so only those of the command remain.
            r.states.clear();
        }
        c.command(r.timer);
        EXPECT_EQ(r.states, c.states);
        EXPECT_EQ(r.timer.Enabled(), c.enabledAfter);
    }
}

TEST_F(TickerTest, PlatformTimerFollowsTheRunningState) {
    RecordedTimer r(1000);
    ASSERT_TRUE(r.timer.Start());
    EXPECT_TRUE(Host().IsSet(r.timer.Id()));
    EXPECT_EQ(Host().IntervalOf(r.timer.Id()), 1000);
    // Stop(false) removes the platform timer but leaves Enabled true, so the flag alone does not
    // tell whether a platform timer is set.
    r.timer.Stop(false);
    EXPECT_FALSE(Host().IsSet(r.timer.Id()));
    EXPECT_TRUE(r.timer.Enabled());
    // Restart goes by the Enabled flag, so it sets the platform timer again although none is set
    // at this point.
    r.timer.Restart();
    EXPECT_TRUE(Host().IsSet(r.timer.Id()));
    r.timer.SetEnabled(false);
    EXPECT_FALSE(Host().IsSet(r.timer.Id()));
}

TEST_F(TickerTest, StartFailsQuietlyWithZeroIntervalOrRefusedTimer) {
    // An interval of 0 makes Start return false with no notification, just as a refused platform
    // timer does below.
    RecordedTimer zero(0);
    EXPECT_FALSE(zero.timer.Start());
    EXPECT_FALSE(zero.timer.Enabled());
    EXPECT_TRUE(zero.states.empty());

    RecordedTimer stopped;
    FakeTimerHost::FailSetTimer = true;
    EXPECT_FALSE(stopped.timer.Start());
    EXPECT_FALSE(stopped.timer.Enabled());
    EXPECT_TRUE(stopped.states.empty());

    // A running timer has already been stopped, and said so, when the new
    // platform timer is refused.
    FakeTimerHost::FailSetTimer = false;
    RecordedTimer running;
    ASSERT_TRUE(running.timer.Start());
    running.states.clear();
    FakeTimerHost::FailSetTimer = true;
    running.timer.Restart();
    // The first stop keeps Enabled and reports true, the stop inside Start reports false, and the
    // final true is missing because the platform timer was refused.
    EXPECT_EQ(running.states, (std::vector<bool>{true, false}));
    EXPECT_FALSE(running.timer.Enabled());
}

TEST_F(TickerTest, TicksReachTheOwnerEvenAfterAStop) {
    RecordedTimer r;
    r.timer.Start();
    Host().Fire(r.timer.Id());
    Host().Fire(r.timer.Id());
    EXPECT_EQ(r.ticks, 2);
    // A message already queued when the timer stopped is still delivered.
    r.timer.SetEnabled(false);
    Host().Fire(r.timer.Id());
    EXPECT_EQ(r.ticks, 3);
}

TEST_F(TickerTest, AutoDisableStopsBeforeDeliveringTheTick) {
    RecordedTimer r;
    r.timer.AutoDisable = true;
    // Begins as true, so a false afterwards can only have been written by the handler.
    bool enabledDuringTick = true;
    // Replaces the recording handler, so it has to count the tick itself.
    r.timer.SetOnTimer([&](TMySimpleTimer& t) {
        enabledDuringTick = t.Enabled();
        ++r.ticks;
    });
    r.timer.Start();
    Host().Fire(r.timer.Id());
    EXPECT_EQ(r.ticks, 1);
    EXPECT_FALSE(enabledDuringTick);
    EXPECT_FALSE(Host().IsSet(r.timer.Id()));
}

TEST_F(TickerTest, TwoTimersShareOneDispatcherAndTickIndependently) {
    // The count runs on over all tests in the process, so only the difference means anything: two
    // timers add one host.
    const int hostsBefore = FakeTimerHost::Created();
    auto fast = std::make_unique<RecordedTimer>(100);
    RecordedTimer slow(1000);
    EXPECT_EQ(FakeTimerHost::Created(), hostsBefore + 1);
    ASSERT_NE(Dispatcher(), nullptr);
    // RefCount follows the timers that exist, RunningCount those that are started.
    EXPECT_EQ(Dispatcher()->RefCount, 2u);
    fast->timer.Start();
    slow.timer.Start();
    EXPECT_EQ(Dispatcher()->RunningCount, 2u);

    Host().Fire(fast->timer.Id());
    Host().Fire(fast->timer.Id());
    Host().Fire(slow.timer.Id());
    EXPECT_EQ(fast->ticks, 2);
    EXPECT_EQ(slow.ticks, 1);

    // Destroying a running timer stops it first and notifies once more.
    std::vector<bool> lastStates;
    // The recorder's own states vector goes away with fast, so the last notification is collected
    // in a vector that outlives it.
    fast->timer.OnStateChange = [&](TMySimpleTimer& t) { lastStates.push_back(t.Enabled()); };
    // Saved now, because fast is null after the reset.
    const TimerId fastId = fast->timer.Id();
    fast.reset();
    EXPECT_EQ(lastStates, std::vector<bool>{false});
    EXPECT_FALSE(Host().IsSet(fastId));
    ASSERT_NE(Dispatcher(), nullptr);
    EXPECT_EQ(Dispatcher()->RefCount, 1u);
    EXPECT_EQ(Dispatcher()->RunningCount, 1u);
    Host().Fire(slow.timer.Id());
    EXPECT_EQ(slow.ticks, 2);
}

TEST_F(TickerTest, DispatcherLivesFromTheFirstTimerToTheLast) {
    EXPECT_EQ(Dispatcher(), nullptr);
    {
        std::vector<bool> states;
        // A null tick handler is accepted; this test fires no ticks.
        TMySimpleTimer timer(1000, nullptr);
        timer.OnStateChange = [&](TMySimpleTimer& t) { states.push_back(t.Enabled()); };
        timer.Start();
        EXPECT_NE(Dispatcher(), nullptr);
        // Drops the notification of the Start, so the check below sees only what the second timer
        // causes.
        states.clear();
        {
            // A second timer comes and goes; the first keeps the dispatcher.
            TMySimpleTimer other(500, nullptr);
        }
        EXPECT_NE(Dispatcher(), nullptr);
        EXPECT_TRUE(states.empty());
    }
    // The running timer was destroyed at the end of the block, and the dispatcher and its host
    // went with it.
    EXPECT_EQ(Dispatcher(), nullptr);
    EXPECT_EQ(FakeTimerHost::Current(), nullptr);
}

}  // namespace
}  // namespace zephrant
