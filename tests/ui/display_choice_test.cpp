/*
 * Runs ChooseDisplay over a table of session environments and compares the platform, the usable
 * flag and the refusal flag it returns. The two probes it calls, one for sockets and one for X
 * servers, look names up in fixed sets, so the results do not depend on the machine that runs the
 * tests. CaseName turns the description of a row into its test name.
 */
#include "ui/qt/display_choice.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace zephrant {
namespace {

// The rows fill this by position, so the order of the members matters. x11Refused comes last with
// a default: rows that leave it out still check that no refusal is reported.
struct DisplayCase {
    const char* what;
    TDisplayEnvironment env;
    bool usable;
    std::string platform;
    bool x11Refused = false;
};

// The name a failure prints, instead of the case's bytes.
void PrintTo(const DisplayCase& c, std::ostream* out) {
    *out << c.what;
}

// Test names may hold only letters, digits and underscores and must be unique in the suite. "a
// handed-over connection" becomes "AHandedOverConnection"; two descriptions that differ only in
// punctuation or spacing would collide.
std::string CaseName(const testing::TestParamInfo<DisplayCase>& info) {
    std::string name;
    bool upper = true;
    for (const char* p = info.param.what; *p != '\0'; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (ch == '\'') {
            continue;  // "user's" reads as "Users"
        }
        if (std::isalnum(ch) != 0) {
            name += static_cast<char>(upper ? std::toupper(ch) : ch);
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

// wayland-0 serves the row that names no socket at all; wayland-7 is left out, which makes it the
// socket that is gone.
const std::set<std::string> kSockets = {"/run/user/1000/wayland-0", "/run/user/1000/wayland-1",
                                        "/tmp/compositor.sock"};
// :93 has no server, or one whose authorization the session's XAUTHORITY
// does not hold: the connection is refused either way.
const std::set<std::string> kXServers = {":0"};

class ChooseDisplayTest : public testing::TestWithParam<DisplayCase> {};

TEST_P(ChooseDisplayTest, PicksTheSessionsDisplayOrNone) {
    const DisplayCase& c = GetParam();
    // The sets have static storage, so the probes reach them without a capture.
    const TDisplayChoice choice = ChooseDisplay(
        c.env, [](const std::string& path) { return kSockets.count(path) > 0; },
        [](const std::string& display) { return kXServers.count(display) > 0; });
    EXPECT_EQ(choice.usable, c.usable);
    EXPECT_EQ(choice.platform, c.platform);
    EXPECT_EQ(choice.x11Refused, c.x11Refused);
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
        DisplayCase{"the user's own choice stands over a refusing X server",
                    {"xcb", ":93", "", "", ""},
                    true,
                    ""},
        DisplayCase{"a refusing X server gives way to Wayland",
                    {"", ":93", "wayland-1", "", "/run/user/1000"},
                    true,
                    "wayland",
                    true},
        DisplayCase{"a refusing X server gives way to a handed-over connection",
                    {"", ":93", "", "7", ""},
                    true,
                    "wayland",
                    true},
        DisplayCase{"a refusing X server and a socket that is gone",
                    {"", ":93", "wayland-7", "", "/run/user/1000"},
                    false,
                    "",
                    true},
        DisplayCase{"a refusing X server alone", {"", ":93", "", "", ""}, false, "", true},
        DisplayCase{
            "a socket that is gone", {"", "", "wayland-7", "", "/run/user/1000"}, false, ""},
        DisplayCase{"no runtime folder", {"", "", "wayland-1", "", ""}, false, ""},
        DisplayCase{"nothing at all", {"", "", "", "", ""}, false, ""}),
    CaseName);

}  // namespace
}  // namespace zephrant
