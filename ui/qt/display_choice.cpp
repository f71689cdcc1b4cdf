#include "ui/qt/display_choice.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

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

namespace {

// WAYLAND_SOCKET read as the Wayland client library reads it (a whole
// decimal number); nothing when it is none.
std::optional<int> HandedOverDescriptor(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long fd = std::strtol(begin, &end, 10);
    if (end == begin || *end != '\0' || errno != 0 || fd < 0 || fd > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(fd);
}

}  // namespace

TDisplayChoice ChooseDisplay(const TDisplayEnvironment& env, const TDisplayProbes& probes) {
    if (!env.qpaPlatform.empty()) {
        return TDisplayFound{};
    }
    std::optional<TX11Answer> x11;
    if (!env.x11Display.empty()) {
        x11 = probes.x11(env.x11Display);
        if (x11 == TX11Answer::Accepted) {
            return TDisplayFound{"xcb"};
        }
    }
    // The client library takes a handed-over connection before any socket
    // name, and fails without one when it is no socket.
    if (!env.waylandSocket.empty()) {
        const std::optional<int> fd = HandedOverDescriptor(env.waylandSocket);
        if (fd && probes.isSocket(*fd)) {
            return TDisplayFound{"wayland"};
        }
        return TNoDisplay{x11, TWaylandAnswer::NotAConnection};
    }
    const std::string socket = WaylandSocketPath(env);
    if (socket.empty()) {
        return TNoDisplay{x11, TWaylandAnswer::NoSocketName};
    }
    if (probes.waylandListens(socket)) {
        return TDisplayFound{"wayland"};
    }
    return TNoDisplay{x11, TWaylandAnswer::NoCompositor};
}

std::string NoDisplayLine(const TDisplayEnvironment& env, const TNoDisplay& none) {
    std::string line = "zephrant needs a graphical display: ";
    const std::string& display = env.x11Display;
    if (!none.x11) {
        line += "DISPLAY is not set";
    } else {
        switch (*none.x11) {
            case TX11Answer::Accepted:  // never without a display
            case TX11Answer::Refused:
                line += "the X display " + display +
                        " refused the connection (no server there, or XAUTHORITY does not fit it)";
                break;
            case TX11Answer::NoSuchScreen:
                line += "the X server of " + display + " has no such screen";
                break;
            case TX11Answer::BadName:
                line += "DISPLAY=" + display + " names no X display";
                break;
        }
    }
    line += " and ";
    switch (none.wayland) {
        case TWaylandAnswer::NoSocketName:
            line += env.waylandDisplay.empty()
                        ? "there is no Wayland socket (WAYLAND_DISPLAY and XDG_RUNTIME_DIR are "
                          "not set)"
                        : "the Wayland socket " + env.waylandDisplay +
                              " is looked for in XDG_RUNTIME_DIR, which is not set";
            break;
        case TWaylandAnswer::NoCompositor:
            line += "no Wayland compositor takes connections at " + WaylandSocketPath(env) +
                    (env.waylandDisplay.empty() ? " (WAYLAND_DISPLAY not set)" : "");
            break;
        case TWaylandAnswer::NotAConnection:
            line += "WAYLAND_SOCKET=" + env.waylandSocket + " is no connection handed over";
            break;
    }
    return line + ".";
}

namespace {

constexpr const char* kPlatform = "QT_QPA_PLATFORM";
constexpr const char* kNoFrames = "QT_WAYLAND_DISABLE_WINDOWDECORATION";
// How long an X server may take to answer before the program says that it
// waits for it.
constexpr std::chrono::seconds kX11Patience{3};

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

}  // namespace

TDisplaySetup::TDisplaySetup() {
    const TDisplayEnvironment env{Variable(kPlatform), Variable("DISPLAY"),
                                  Variable("WAYLAND_DISPLAY"), Variable("WAYLAND_SOCKET"),
                                  Variable("XDG_RUNTIME_DIR")};
    const TDisplayProbes probes{[this](const std::string& display) {
                                    return x11Probe_.emplace(display, kX11Patience).Answer();
                                },
                                WaylandListens, IsSocketDescriptor};
    const TDisplayChoice choice = ChooseDisplay(env, probes);
    if (const auto* none = std::get_if<TNoDisplay>(&choice)) {
        std::fprintf(stderr, "%s\n", NoDisplayLine(env, *none).c_str());
        return;
    }
    usable_ = true;
    const std::string& platform = std::get<TDisplayFound>(choice).platform;
    if (!platform.empty()) {
        qputenv(kPlatform, QByteArray::fromStdString(platform));
        set_.push_back(kPlatform);
    }
    if ((platform.empty() ? env.qpaPlatform : platform) == "wayland" && KeepEglOut()) {
        set_.push_back(kNoFrames);
    }
}

}  // namespace zephrant
