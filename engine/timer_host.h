#pragma once

// The port between the second ticker and the platform's timers. The platform
// side sets and kills periodic timers by id on the user-interface thread and
// reports each expiry to the dispatcher's TimerMessage with the same id.

#include <cstdint>
#include <memory>

namespace zephrant {

class TSimpleTimerHandler;

using TimerId = std::uintptr_t;

class ITimerHost {
  public:
    virtual ~ITimerHost() = default;
    virtual bool SetTimer(TimerId id, int intervalMs) = 0;
    virtual bool KillTimer(TimerId id) = 0;
};

// Each edition links exactly one definition: the Qt host, the Win32 host, or a
// test's fake. The dispatcher makes its host with its first timer and destroys
// it with its last.
std::unique_ptr<ITimerHost> CreateTimerHost(TSimpleTimerHandler& dispatcher);

}  // namespace zephrant
