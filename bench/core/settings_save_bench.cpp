// SaveSettings of all ten keys into a real file: the keys go into a draft,
// which replaces the file once (one write, two fsyncs, one rename).
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <vector>
#include "engine/my_simple_timer.h"
#include "settings/settings.h"
#include "tests/fakes/fake_timer_host.h"

namespace zephrant {
namespace {
// A fixed window for SaveSettings to read: the getters return constants and the setters drop what
// they are given, so each iteration is asked to save the same values and no display is needed.
class View final : public ISettingsView {
  public:
    bool Maximized() const override { return false; }
    void SetMaximized() override {}
    int Left() const override { return 896; }
    int Top() const override { return 831; }
    int Width() const override { return 384; }
    int Height() const override { return 133; }
    void SetLeft(int) override {}
    void SetTop(int) override {}
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    WindowSize MinimumSize() const override { return {}; }
    ScreenRect PrimaryScreen() const override { return {0, 0, 1280, 1024}; }
    // The one screen is the primary one, 1280 by 1024, and the window rectangle above (896 + 384 =
    // 1280, 831 + 133 = 964) lies within it.
    std::vector<ScreenRect> Screens() const override { return {PrimaryScreen()}; }
    std::string IntervalText() const override { return "60"; }
    void SetInterval(std::int32_t) override {}
    std::string Target() const override { return "/usr/bin/xcalc"; }
    void SetTarget(const std::string&) override {}
    bool RunOnce() const override { return false; }
    void SetRunOnce(bool) override {}
    bool MakeNoise() const override { return true; }
    void SetMakeNoise(bool) override {}
};

void BM_SaveSettings(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "zephrant-save-bench";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "settings.ini").string();
    View view;
    // Constructing the timer also creates the shared dispatcher and its host. It is not started
    // here, so no tick can fall into the measurement.
    TMySimpleTimer ticker(1000, nullptr);
    for (auto _ : state) {
        SaveSettings(view, ticker, path);
    }
    // Setup and removal stay outside the timed loop. The library may call this function several
    // times with different iteration counts, and each call makes the directory anew.
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMillisecond);
}  // namespace
}  // namespace zephrant
BENCHMARK_MAIN();
