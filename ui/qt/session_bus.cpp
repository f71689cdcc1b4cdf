#include "ui/qt/session_bus.h"

#include <stdlib.h>
#include <sys/stat.h>

namespace zephrant {

namespace {

constexpr const char* kAddress = "DBUS_SESSION_BUS_ADDRESS";
// Under /dev/null, which is no folder: every client fails to connect at once
// (ENOTDIR) and none takes it as a reason to start a bus.
constexpr const char* kNowhere = "unix:path=/dev/null/no-session-bus";

std::string Variable(const char* name) {
    const char* value = getenv(name);
    return value != nullptr ? value : "";
}

bool IsSocket(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

bool HasSessionBus(const std::string& address, const std::string& runtimeDir,
                   const std::function<bool(const std::string&)>& isSocket) {
    return !address.empty() || (!runtimeDir.empty() && isSocket(runtimeDir + "/bus"));
}

TNoBusAutolaunch::TNoBusAutolaunch() {
    if (!HasSessionBus(Variable(kAddress), Variable("XDG_RUNTIME_DIR"), IsSocket)) {
        setenv(kAddress, kNowhere, 1);
        set_.push_back(kAddress);
    }
}

}  // namespace zephrant
