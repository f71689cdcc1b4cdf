#pragma once

// Without a session bus, the D-Bus clients in our process (the platform
// theme looking for a StatusNotifierItem host as the tray icon is made, the
// accessibility bridge at the first accessibility event, GIO when it opens a
// target) would start one through `dbus-launch --autolaunch`: a bus daemon
// that outlives the program. With no bus there is no tray host on it either, so
// the program does without: the tray takes its XEmbed path.

#include <functional>
#include <string>
#include <vector>

namespace zephrant {

// Whether a D-Bus client finds a session bus without starting one: the
// address is set, or the user's bus socket is in the runtime folder.
bool HasSessionBus(const std::string& address, const std::string& runtimeDir,
                   const std::function<bool(const std::string&)>& isSocket);

// Points the session bus address at a socket that cannot exist, for our
// process alone, when there is no session bus; targets are started without
// it (OwnVariables), so they find the bus as they would have.
class TNoBusAutolaunch {
  public:
    TNoBusAutolaunch();

    const std::vector<std::string>& OwnVariables() const { return set_; }

  private:
    std::vector<std::string> set_;
};

}  // namespace zephrant
