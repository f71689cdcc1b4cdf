#pragma once

// Which windowing system the program opens its windows on, chosen before Qt
// starts: where Qt finds neither, it ends with a page about platform plugins.

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ui/qt/display_probes.h"

namespace zephrant {

// The variables that decide it, as the session sets them.
struct TDisplayEnvironment {
    std::string qpaPlatform;     // QT_QPA_PLATFORM: the user's own choice
    std::string x11Display;      // DISPLAY
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string waylandSocket;   // WAYLAND_SOCKET: a connection handed over
    std::string runtimeDir;      // XDG_RUNTIME_DIR
};

// A display Qt can open: the platform for QT_QPA_PLATFORM ("xcb" or
// "wayland"), or empty to leave the user's own choice in place.
struct TDisplayFound {
    std::string platform;
};

// What the Wayland variables came to, where they gave no display.
enum class TWaylandAnswer {
    NoSocketName,    // a socket name, but no XDG_RUNTIME_DIR to find it in
    NoCompositor,    // no compositor takes connections at the socket
    NotAConnection,  // WAYLAND_SOCKET names no open socket
};

// No display Qt can open, and why: what became of DISPLAY (nothing when it
// is not set) and of the Wayland variables.
struct TNoDisplay {
    std::optional<TX11Answer> x11;
    TWaylandAnswer wayland = TWaylandAnswer::NoCompositor;
};

using TDisplayChoice = std::variant<TDisplayFound, TNoDisplay>;

// The trial connections ChooseDisplay asks for.
struct TDisplayProbes {
    std::function<TX11Answer(const std::string& display)> x11;
    std::function<bool(const std::string& socketPath)> waylandListens;
    std::function<bool(int fd)> isSocket;
};

// The socket a Wayland client of env connects to: WAYLAND_DISPLAY (by
// default wayland-0) in the runtime folder, or as it is when absolute; empty
// when it cannot be named.
std::string WaylandSocketPath(const TDisplayEnvironment& env);

// X11 wherever an X server accepts us, XWayland included (the window places
// itself and stays off the taskbar only there); otherwise Wayland, when a
// compositor takes connections at its socket or WAYLAND_SOCKET hands over a
// socket. Qt aborts on a display it cannot open, so nothing counts before a
// probe has really connected to it.
TDisplayChoice ChooseDisplay(const TDisplayEnvironment& env, const TDisplayProbes& probes);

// The one line that says why the program cannot start.
std::string NoDisplayLine(const TDisplayEnvironment& env, const TNoDisplay& none);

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
    // Ends the trial connection to the X server; for once Qt has its own.
    void QtConnected() { x11Probe_.reset(); }

  private:
    bool usable_ = false;
    std::vector<std::string> set_;
    std::optional<TX11Probe> x11Probe_;
};

}  // namespace zephrant
