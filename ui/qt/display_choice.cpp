#include "ui/qt/display_choice.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ui/qt/wayland_frames.h"

namespace zephrant {

std::string WaylandSocketPath(const TDisplayEnvironment& env) {
    const std::string name = env.waylandDisplay.empty() ? "wayland-0" : env.waylandDisplay;
    if (name.front() == '/') {
        return name;
    }
    if (env.runtimeDir.empty()) {
        return {};
    }
    return env.runtimeDir + "/" + name;
}

TDisplayChoice ChooseDisplay(const TDisplayEnvironment& env,
                             const std::function<bool(const std::string&)>& isSocket) {
    if (!env.qpaPlatform.empty()) {
        return {true, {}};
    }
    if (!env.x11Display.empty()) {
        return {true, "xcb"};
    }
    const std::string socket = WaylandSocketPath(env);
    if (!env.waylandSocket.empty() || (!socket.empty() && isSocket(socket))) {
        return {true, "wayland"};
    }
    return {false, {}};
}

namespace {

constexpr const char* kPlatform = "QT_QPA_PLATFORM";
constexpr const char* kNoFrames = "QT_WAYLAND_DISABLE_WINDOWDECORATION";

std::string Variable(const char* name) {
    return qEnvironmentVariable(name).toStdString();
}

// Qt's Wayland plugin loads its EGL integration (Mesa with LLVM, about 50 MiB
// of a 90 MiB start) only to learn whether it may draw window frames itself;
// plain widgets are drawn into shared memory all the same. Where the
// compositor draws the frames, Qt is told to draw none, which keeps EGL out
// and changes nothing on screen. A user's own setting of either stands.
bool KeepEglOut() {
    // A connection handed over (WAYLAND_SOCKET) serves one connect only: Qt's.
    if (qEnvironmentVariableIsSet(kNoFrames) ||
        qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION") ||
        qEnvironmentVariableIsSet("WAYLAND_SOCKET")) {
        return false;
    }
    return CompositorDrawsFrames() && qputenv(kNoFrames, "1");
}

bool IsSocket(const std::string& path) {
    std::error_code error;
    return std::filesystem::status(path, error).type() == std::filesystem::file_type::socket;
}

}  // namespace

TDisplaySetup::TDisplaySetup() {
    const TDisplayEnvironment env{Variable(kPlatform), Variable("DISPLAY"),
                                  Variable("WAYLAND_DISPLAY"), Variable("WAYLAND_SOCKET"),
                                  Variable("XDG_RUNTIME_DIR")};
    const TDisplayChoice choice = ChooseDisplay(env, IsSocket);
    usable_ = choice.usable;
    if (!usable_) {
        std::fputs(
            "zephrant needs a graphical display: DISPLAY is not set and there is no Wayland "
            "socket (WAYLAND_DISPLAY).\n",
            stderr);
        return;
    }
    if (!choice.platform.empty()) {
        qputenv(kPlatform, QByteArray::fromStdString(choice.platform));
        set_.push_back(kPlatform);
    }
    if ((choice.platform.empty() ? env.qpaPlatform : choice.platform) == "wayland" &&
        KeepEglOut()) {
        set_.push_back(kNoFrames);
    }
}

}  // namespace zephrant
