// Saves the settings over and over, alternating between two window states
// that differ in every key, so that a kill at any moment shows whether the
// file on disk is always one whole save.
//
//   settings_save_loop PATH [SAVES]
// Without SAVES it saves until killed; with SAVES it stops after that many
// (the first save is state A, the second B, and so on).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/my_simple_timer.h"
#include "settings/settings.h"
#include "tests/settings/fake_settings_view.h"

namespace {

using zephrant::TMySimpleTimer;
using zephrant::testing::FakeSettingsView;

FakeSettingsView StateA() {
    FakeSettingsView view;
    view.left = 896;
    view.top = 637;
    view.width = 384;
    view.height = 133;
    view.intervalText = "60";
    view.target = "calc.exe";
    view.runOnce = false;
    view.makeNoise = true;
    return view;
}

FakeSettingsView StateB() {
    FakeSettingsView view;
    view.left = -5000;
    view.top = 12345;
    view.width = 1000;
    view.height = 700;
    view.intervalText = "10000000";
    view.target = "/opt/some tool/run me.sh";
    view.runOnce = true;
    view.makeNoise = false;
    return view;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH [SAVES]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const long saves = argc > 2 ? std::atol(argv[2]) : -1;
    const FakeSettingsView a = StateA();
    const FakeSettingsView b = StateB();
    TMySimpleTimer running(1000, [](TMySimpleTimer&) {});
    running.SetEnabled(true);
    TMySimpleTimer stopped(1000, [](TMySimpleTimer&) {});
    for (long i = 0; saves < 0 || i < saves; ++i) {
        const bool first = i % 2 == 0;
        zephrant::SaveSettings(first ? a : b, first ? running : stopped, path);
    }
    return 0;
}
