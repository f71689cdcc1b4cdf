#pragma once

// Which windowing system the program opens its windows on, chosen before Qt
// starts: where Qt finds neither, it ends with a page about platform plugins.

#include <functional>
#include <string>
#include <vector>

namespace zephrant {

// The variables that decide it, as the session sets them.
struct TDisplayEnvironment {
    std::string qpaPlatform;     // QT_QPA_PLATFORM: the user's own choice
    std::string x11Display;      // DISPLAY
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string waylandSocket;   // WAYLAND_SOCKET: a connection handed over
    std::string runtimeDir;      // XDG_RUNTIME_DIR
};

struct TDisplayChoice {
    bool usable = false;
    // For QT_QPA_PLATFORM; empty leaves the user's choice in place.
    std::string platform;
    // DISPLAY was set but its X server would not let us in (none there, or
    // an authorization it refuses).
    bool x11Refused = false;
};

// The socket a Wayland client of env connects to: WAYLAND_DISPLAY (by
// default wayland-0) in the runtime folder, or as it is when absolute; empty
// when it cannot be named.
std::string WaylandSocketPath(const TDisplayEnvironment& env);

// X11 wherever an X server accepts us, XWayland included (the window places
// itself and stays off the taskbar only there); otherwise Wayland, when its
// socket is there. Qt aborts on a display it cannot open, so a DISPLAY is
// only taken once xAccepts has really connected to it.
TDisplayChoice ChooseDisplay(const TDisplayEnvironment& env,
                             const std::function<bool(const std::string&)>& isSocket,
                             const std::function<bool(const std::string&)>& xAccepts);

// Whether the X server named by display lets us connect, with the
// authorization of XAUTHORITY as the process has it; the trial connection is
// closed again.
bool X11ServerAccepts(const std::string& display);

// Tells Qt, through its variables, the platform chosen from the environment
// (and on Wayland what keeps EGL out); with no display at all, says so in
// one line on stderr and is not usable.
class TDisplaySetup {
  public:
    TDisplaySetup();

    bool Usable() const { return usable_; }
    // The variables it set, for Qt alone: the targets the program opens are
    // started without them, so that they choose their own display. They stay
    // in our environment, which nothing changes once Qt's threads run.
    const std::vector<std::string>& OwnVariables() const { return set_; }

  private:
    bool usable_ = false;
    std::vector<std::string> set_;
};

}  // namespace zephrant
