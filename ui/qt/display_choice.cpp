#include "ui/qt/display_choice.h"

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <filesystem>
#include <memory>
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
                             const std::function<bool(const std::string&)>& isSocket,
                             const std::function<bool(const std::string&)>& xAccepts) {
    if (!env.qpaPlatform.empty()) {
        return {true, {}, false};
    }
    const bool hasX11 = !env.x11Display.empty();
    if (hasX11 && xAccepts(env.x11Display)) {
        return {true, "xcb", false};
    }
    const std::string socket = WaylandSocketPath(env);
    if (!env.waylandSocket.empty() || (!socket.empty() && isSocket(socket))) {
        return {true, "wayland", hasX11};
    }
    return {false, {}, hasX11};
}

namespace {

// libxcb prints a refusing server's reason on stderr; the program says in its
// own one line what it makes of the refusal, or goes on to Wayland quietly.
class TQuietStderr {
  public:
    TQuietStderr() : saved_(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) {
            ::dup2(null, STDERR_FILENO);
        }
        if (null >= 0) {
            ::close(null);
        }
    }
    ~TQuietStderr() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    TQuietStderr(const TQuietStderr&) = delete;
    TQuietStderr& operator=(const TQuietStderr&) = delete;

  private:
    int saved_;
};

}  // namespace

bool X11ServerAccepts(const std::string& display) {
    const TQuietStderr quiet;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(display.c_str(), nullptr), &xcb_disconnect);
    // xcb hands back an error object rather than null, and it too is freed
    // by xcb_disconnect.
    return connection && xcb_connection_has_error(connection.get()) == 0;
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
    const TDisplayChoice choice = ChooseDisplay(env, IsSocket, X11ServerAccepts);
    usable_ = choice.usable;
    if (!usable_) {
        if (choice.x11Refused) {
            std::fprintf(stderr,
                         "zephrant needs a graphical display: the X display %s refused the "
                         "connection (no server there, or XAUTHORITY does not fit it) and there "
                         "is no Wayland socket (WAYLAND_DISPLAY).\n",
                         env.x11Display.c_str());
        } else {
            std::fputs(
                "zephrant needs a graphical display: DISPLAY is not set and there is no Wayland "
                "socket (WAYLAND_DISPLAY).\n",
                stderr);
        }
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
