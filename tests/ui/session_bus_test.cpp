#include "ui/qt/session_bus.h"

#include <gtest/gtest.h>

#include <string>

namespace zephrant {
namespace {

// Only a process that would otherwise autolaunch a bus is kept off one: the
// user's bus in the runtime folder (a systemd session that exports no
// address) is found by every client as it is.
TEST(SessionBusTest, BusIsMissingOnlyWithoutAddressOrRuntimeSocket) {
    const auto socketAt = [](const std::string& wanted) {
        return [wanted](const std::string& path) { return path == wanted; };
    };
    struct Case {
        const char* what;
        std::string address;
        std::string runtimeDir;
        std::string socket;  // the one path that is a socket
        bool hasBus;
    };
    const Case cases[] = {
        {"address set", "unix:path=/run/user/1000/bus", "", "", true},
        {"runtime bus socket", "", "/run/user/1000", "/run/user/1000/bus", true},
        {"runtime folder without it", "", "/run/user/1000", "/run/user/1000/other", false},
        {"no runtime folder", "", "", "/bus", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasSessionBus(c.address, c.runtimeDir, socketAt(c.socket)), c.hasBus) << c.what;
    }
}

}  // namespace
}  // namespace zephrant
