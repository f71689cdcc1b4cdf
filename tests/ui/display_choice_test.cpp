#include "ui/qt/display_choice.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zephrant {
namespace {

struct DisplayCase {
    const char* what;
    TDisplayEnvironment env;
    bool usable;
    std::string platform;
};

const std::set<std::string> kSockets = {"/run/user/1000/wayland-0", "/run/user/1000/wayland-1",
                                        "/tmp/compositor.sock"};

class ChooseDisplayTest : public testing::TestWithParam<DisplayCase> {};

TEST_P(ChooseDisplayTest, PicksTheSessionsDisplayOrNone) {
    const DisplayCase& c = GetParam();
    const TDisplayChoice choice =
        ChooseDisplay(c.env, [](const std::string& path) { return kSockets.count(path) > 0; });
    EXPECT_EQ(choice.usable, c.usable) << c.what;
    EXPECT_EQ(choice.platform, c.platform) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, ChooseDisplayTest,
    testing::Values(
        DisplayCase{"X11", {"", ":0", "", "", "/run/user/1000"}, true, "xcb"},
        DisplayCase{"Wayland with XWayland keeps X11",
                    {"", ":0", "wayland-1", "", "/run/user/1000"},
                    true,
                    "xcb"},
        DisplayCase{"Wayland alone", {"", "", "wayland-1", "", "/run/user/1000"}, true, "wayland"},
        DisplayCase{"the default socket", {"", "", "", "", "/run/user/1000"}, true, "wayland"},
        DisplayCase{
            "an absolute socket path", {"", "", "/tmp/compositor.sock", "", ""}, true, "wayland"},
        DisplayCase{"a handed-over connection", {"", "", "", "7", ""}, true, "wayland"},
        DisplayCase{"the user's own choice stands", {"offscreen", "", "", "", ""}, true, ""},
        DisplayCase{
            "a socket that is gone", {"", "", "wayland-7", "", "/run/user/1000"}, false, ""},
        DisplayCase{"no runtime folder", {"", "", "wayland-1", "", ""}, false, ""},
        DisplayCase{"nothing at all", {"", "", "", "", ""}, false, ""}));

}  // namespace
}  // namespace zephrant
