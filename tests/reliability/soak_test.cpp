// The countdown driven for a long time through the real dispatcher and a fake
// timer host: ten million seconds of one countdown, a hundred thousand
// time-ups, a hundred thousand restarts. Counts must come out exact, and the
// heap must be where it was once the loop has warmed up.

#include <gtest/gtest.h>

#include <string>

#include "engine/countdown.h"
#include "tests/fakes/fake_timer_host.h"
#include "tests/reliability/allocation_counter.h"

namespace zephrant {
namespace {

using testing::FakeTimerHost;
using testing::HeapUse;
using testing::LiveHeap;

// Keeps counts and the last texts only, so the fake itself cannot grow.
class CountingView final : public ICountdownView {
  public:
    std::string IntervalText() const override { return interval; }
    std::string Target() const override { return target; }
    bool RunOnce() const override { return runOnce; }
    bool MakeNoise() const override { return makeNoise; }
    void SetStatusText(const std::string& text) override {
        status = text;
        ++statusTexts;
        fileMayNotExist += text == kFileMayNotExistText ? 1 : 0;
    }
    void SetCaption(const std::string& text) override {
        caption = text;
        ++captions;
    }
    void SetIntervalColour(TColor colour) override {
        running = colour == kIntervalRunningColour;
        ++colours;
    }
    void ShowMainWindow() override { ++shows; }
    void MinimizeApplication() override { ++minimizes; }

    std::string interval = "60";
    std::string target = "/no/such/target";
    bool runOnce = false;
    bool makeNoise = false;

    std::string status;
    std::string caption;
    bool running = false;
    long statusTexts = 0;
    long captions = 0;
    long colours = 0;
    long fileMayNotExist = 0;
    long shows = 0;
    long minimizes = 0;
};

class CountingServices final : public ICountdownServices {
  public:
    bool OpenTarget(const std::string&) override {
        ++opens;
        return true;
    }
    void BeepTone(int, int) override { ++beeps; }
    void EndTones() override {}
    bool FileExists(const std::string&) override { return false; }

    long opens = 0;
    long beeps = 0;
};

class SoakTest : public ::testing::Test {
  protected:
    void Tick() { FakeTimerHost::Current()->Fire(controller.Ticker().Id()); }
    void Ticks(long count) {
        for (long i = 0; i < count; ++i) {
            Tick();
        }
    }
    static std::string Title(const char* countdown) {
        return std::string(kTitlePrefix) + kCountdownPrefix + countdown;
    }

    CountingView view;
    CountingServices services;
    TCountdownController controller{view, services};
};

TEST_F(SoakTest, TenMillionSecondCountdown) {
    constexpr long kInterval = 10'000'000;
    view.interval = std::to_string(kInterval);
    controller.Start();
    const long captionsBefore = view.captions;

    Ticks(1000);
    const HeapUse warm = LiveHeap();
    Ticks(kInterval - 1000 - 1);
    EXPECT_EQ(LiveHeap(), warm);
    EXPECT_EQ(ElapsedSeconds, kInterval - 1);
    EXPECT_EQ(view.caption, Title("0d:0h:0m:1s"));
    EXPECT_EQ(view.status, std::string(kCountdownPrefix) + "0d:0h:0m:1s");
    EXPECT_EQ(services.opens, 0);

    Tick();
    EXPECT_EQ(services.opens, 1);
    EXPECT_EQ(ElapsedSeconds, 0);
    EXPECT_EQ(view.caption, Title("115d:17h:46m:40s"));
    EXPECT_EQ(view.captions - captionsBefore, kInterval);
    EXPECT_EQ(view.minimizes, 1);
    EXPECT_TRUE(controller.Ticker().Enabled());
    EXPECT_EQ(LiveHeap(), warm);
}

TEST_F(SoakTest, HundredThousandTimeUpsWithNoise) {
    constexpr long kTimeUps = 100'000;
    view.interval = "3";
    view.makeNoise = true;
    controller.Start();

    Ticks(3 * 1000);
    ASSERT_EQ(services.opens, 1000);
    const HeapUse warm = LiveHeap();
    Ticks(3 * (kTimeUps - 1000));

    EXPECT_EQ(services.opens, kTimeUps);
    EXPECT_EQ(services.beeps, 8 * kTimeUps);
    EXPECT_EQ(view.shows, kTimeUps);
    EXPECT_EQ(view.minimizes, kTimeUps);
    EXPECT_EQ(view.fileMayNotExist, kTimeUps);
    EXPECT_EQ(ElapsedSeconds, 0);
    EXPECT_EQ(view.caption, Title("0d:0h:0m:3s"));
    EXPECT_TRUE(controller.Ticker().Enabled());
    EXPECT_EQ(FakeTimerHost::Current()->SetCount(), 1u);
    EXPECT_EQ(LiveHeap(), warm);
}

// Run once stops at each time-up; Start and the next three ticks make the
// next one. Every cycle passes through the timer host's set and kill.
TEST_F(SoakTest, HundredThousandRunOnceCycles) {
    constexpr long kCycles = 100'000;
    view.interval = "3";
    view.runOnce = true;

    const auto cycle = [&] {
        controller.Start();
        Ticks(3);
    };
    for (int i = 0; i < 1000; ++i) {
        cycle();
    }
    const HeapUse warm = LiveHeap();
    for (long i = 1000; i < kCycles; ++i) {
        cycle();
    }

    EXPECT_EQ(services.opens, kCycles);
    EXPECT_FALSE(controller.Ticker().Enabled());
    EXPECT_FALSE(view.running);
    EXPECT_EQ(view.status, kTimerDisabledText);
    EXPECT_EQ(FakeTimerHost::Current()->SetCount(), 0u);
    EXPECT_EQ(Dispatcher()->RunningCount, 0u);
    EXPECT_EQ(LiveHeap(), warm);
}

// Execute now and Reset restart a running ticker each time: the host must
// hold one timer throughout, and no tick may be lost or counted twice.
TEST_F(SoakTest, HundredThousandRestarts) {
    constexpr long kRounds = 100'000;
    view.interval = "5";
    controller.Start();

    const auto round = [&](long i) {
        Ticks(2);
        if (i % 2 == 0) {
            controller.ExecuteNow();
        } else {
            controller.Reset();
        }
    };
    for (long i = 0; i < 1000; ++i) {
        round(i);
    }
    const HeapUse warm = LiveHeap();
    for (long i = 1000; i < kRounds; ++i) {
        round(i);
    }

    EXPECT_EQ(services.opens, kRounds / 2);
    EXPECT_EQ(ElapsedSeconds, 0);
    EXPECT_TRUE(controller.Ticker().Enabled());
    EXPECT_EQ(FakeTimerHost::Current()->SetCount(), 1u);
    EXPECT_EQ(Dispatcher()->RunningCount, 1u);
    EXPECT_EQ(view.caption, Title("0d:0h:0m:5s"));
    EXPECT_EQ(LiveHeap(), warm);
}

}  // namespace
}  // namespace zephrant
