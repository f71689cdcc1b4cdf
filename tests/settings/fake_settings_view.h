#pragma once

// A settings view that behaves like the main window: a 400 x 300 design at
// (10, 20) that shows its controls down to 200 x 100, on one 1920 x 1080
// screen. The interval field records what the settings hand it; clamping it
// is the window's field's own business, tested with the window.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace zephrant::testing {

class FakeSettingsView final : public ISettingsView {
  public:
    bool maximized = false;
    int left = 10;
    int top = 20;
    int width = 400;
    int height = 300;
    WindowSize minimum{200, 100};
    ScreenRect primary{0, 0, 1920, 1080};
    std::vector<ScreenRect> screens{primary};
    std::optional<ScreenRect> workArea;  // the whole primary screen when unset
    // Design values that differ from every default, so that a missed setter
    // shows.
    std::string intervalText = "60";
    std::string target = "design target";
    bool runOnce = true;
    bool makeNoise = false;

    // Every value given to SetInterval, in order.
    std::vector<std::int32_t> intervalsSet;
    // Placement setters in call order, e.g. "Left=5".
    std::vector<std::string> placement;

    bool Maximized() const override { return maximized; }
    void SetMaximized() override { maximized = true; }
    int Left() const override { return left; }
    int Top() const override { return top; }
    int Width() const override { return width; }
    int Height() const override { return height; }
    void SetLeft(int value) override { Place("Left", left, value); }
    void SetTop(int value) override { Place("Top", top, value); }
    void SetWidth(int value) override { Place("Width", width, value); }
    void SetHeight(int value) override { Place("Height", height, value); }
    WindowSize MinimumSize() const override { return minimum; }
    ScreenRect PrimaryScreen() const override { return primary; }
    std::vector<ScreenRect> Screens() const override { return screens; }
    ScreenRect WorkArea() const override { return workArea.value_or(primary); }

    std::string IntervalText() const override { return intervalText; }
    void SetInterval(std::int32_t value) override {
        intervalsSet.push_back(value);
        intervalText = std::to_string(value);
    }
    std::string Target() const override { return target; }
    void SetTarget(const std::string& value) override { target = value; }
    bool RunOnce() const override { return runOnce; }
    void SetRunOnce(bool value) override { runOnce = value; }
    bool MakeNoise() const override { return makeNoise; }
    void SetMakeNoise(bool value) override { makeNoise = value; }

  private:
    void Place(const char* what, int& field, int value) {
        field = value;
        placement.push_back(std::string(what) + "=" + std::to_string(value));
    }
};

}  // namespace zephrant::testing
