#include "ui/form/tray_gestures.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/form/gesture_rows.h"

namespace zephrant::form {
namespace {

using rows::TrayEvent;
using rows::TrayReport;

// A front end whose timer fires on time, on a clock the rows move.
class RowDriver final : public ITrayGesturePort {
  public:
    explicit RowDriver(int doubleClickMs) : gestures_(*this, doubleClickMs) {}

    std::vector<TrayReport> Run(const rows::GestureRow& row) {
        for (const rows::GestureStep& step : row.steps) {
            RunTimerUntil(step.atMs);
            now_ = step.atMs;
            gestures_.Gesture(step.gesture, step.atMs);
        }
        RunTimerUntil(now_ + 10 * gestures_.DoubleClickMs());
        return reports_;
    }

    void StartClickTimer(int ms) override { deadline_ = now_ + ms; }
    void StopClickTimer() override { deadline_.reset(); }
    void TrayIconClick() override { reports_.push_back({now_, TrayEvent::Click}); }
    void TrayIconDblClick() override { reports_.push_back({now_, TrayEvent::DblClick}); }

  private:
    // Fires a timer due before t; one due at t may come before the gesture
    // at t or after it, as on a real system.
    void RunTimerUntil(std::int64_t t) {
        if (deadline_ && *deadline_ < t) {
            now_ = *std::exchange(deadline_, std::nullopt);
            gestures_.ClickTimerElapsed();
        }
    }

    TTrayGestures gestures_;
    std::int64_t now_ = 0;
    std::optional<std::int64_t> deadline_;
    std::vector<TrayReport> reports_;
};

TEST(TrayGestures, EveryRowGivesItsEventsAtTheirTimes) {
    for (const rows::GestureRow& row : rows::GestureRows()) {
        RowDriver driver(rows::kGestureDoubleClickMs);
        EXPECT_EQ(driver.Run(row), row.reports) << row.name;
    }
}

TEST(TrayGestures, AClickWaitsForTheDoubleClickTimeOnTheFrontEndsTimer) {
    struct Port final : ITrayGesturePort {
        void StartClickTimer(int ms) override { started = ms; }
        void StopClickTimer() override { ++stops; }
        void TrayIconClick() override { ++clicks; }
        void TrayIconDblClick() override {}
        int started = 0, stops = 0, clicks = 0;
    } port;
    TTrayGestures gestures(port, 250);
    gestures.Gesture(TrayGesture::Click, 1000);
    EXPECT_EQ(port.started, 250);
    EXPECT_EQ(port.clicks, 0);
    gestures.ClickTimerElapsed();
    EXPECT_EQ(port.clicks, 1);
    // A timer that fires once more reports nothing.
    gestures.ClickTimerElapsed();
    EXPECT_EQ(port.clicks, 1);
}

}  // namespace
}  // namespace zephrant::form
