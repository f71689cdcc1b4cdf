// The executable's one definition of the ticker's host: Qt timers.

#include <memory>

#include "ui/qt/timer_host.h"

namespace zephrant {

std::unique_ptr<ITimerHost> CreateTimerHost(TSimpleTimerHandler& dispatcher) {
    return std::make_unique<TQtTimerHost>(dispatcher);
}

}  // namespace zephrant
