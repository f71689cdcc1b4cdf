/*
 * Keeps periodic timers on one reference-counted dispatcher, created by the first timer and
 * destroyed with the last. Start registers the timer's address with the host; an expiry comes back
 * through TimerMessage, which turns that address into the timer again and calls its handler. Start
 * and Stop report to OnStateChange after the flag and the running count are updated.
 */
#include "engine/my_simple_timer.h"

#include <utility>

namespace zephrant {

namespace {
// The one shared dispatcher, alive from the first timer to the last.
std::unique_ptr<TSimpleTimerHandler> dispatcher;

void AcquireDispatcher() {
    if (!dispatcher) {
        dispatcher = std::make_unique<TSimpleTimerHandler>();
    }
    ++dispatcher->RefCount;
}

void ReleaseDispatcher() {
    if (!dispatcher) {
        return;
    }
    if (dispatcher->RefCount > 0) {
        --dispatcher->RefCount;
    }
    if (dispatcher->RefCount == 0) {
        dispatcher.reset();
    }
}
}  // namespace

TSimpleTimerHandler* Dispatcher() {
    return dispatcher.get();
}

// The host receives this handler while host_ is still unset, so creating it must not call Host().
TSimpleTimerHandler::TSimpleTimerHandler() : host_(CreateTimerHost(*this)) {}

TSimpleTimerHandler::~TSimpleTimerHandler() = default;

void TSimpleTimerHandler::TimerMessage(TimerId id) {
    // The id is the timer's own address; the host only reports ids of timers
    // that are set, and a timer kills its platform timer before it dies.
    auto& timer = *reinterpret_cast<TMySimpleTimer*>(id);
    // Stopping before the handler runs lets the handler start the timer again without that being
    // undone.
    if (timer.AutoDisable) {
        timer.Stop(true);
    }
    if (timer.onTimer_) {
        timer.onTimer_(timer);
    }
}

TMySimpleTimer::TMySimpleTimer(std::int32_t intervalMs, TNotifyEvent onTimer)
    : id_(reinterpret_cast<TimerId>(this)), interval_(intervalMs) {
    SetOnTimer(std::move(onTimer));
    AcquireDispatcher();
}

TMySimpleTimer::~TMySimpleTimer() {
    // The stop must precede the release, since Stop reaches the host through the dispatcher, which
    // may go with this timer.
    if (enabled_) {
        Stop(true);
    }
    ReleaseDispatcher();
}

void TMySimpleTimer::SetOnTimer(TNotifyEvent onTimer) {
    onTimer_ = std::move(onTimer);
    if (!onTimer_ && enabled_) {
        Stop(false);
    }
}

bool TMySimpleTimer::Start() {
    if (interval_ == 0) {
        return false;
    }
    // Stopping first begins a fresh period and keeps RunningCount from counting this timer twice.
    if (enabled_) {
        Stop(true);
    }
    TSimpleTimerHandler* handler = Dispatcher();
    if (handler == nullptr) {
        return false;
    }
    if (!handler->Host().SetTimer(id_, interval_)) {
        return false;
    }
    enabled_ = true;
    ++handler->RunningCount;
    if (OnStateChange) {
        OnStateChange(*this);
    }
    return true;
}

bool TMySimpleTimer::Stop(bool clearEnabled) {
    if (clearEnabled) {
        enabled_ = false;
    }
    TSimpleTimerHandler* handler = Dispatcher();
    if (handler == nullptr) {
        return false;
    }
    const bool killed = handler->Host().KillTimer(id_);
    // Only a successful kill lowers the count, so stopping an idle timer leaves it alone, though
    // OnStateChange is still called.
    if (killed && handler->RunningCount > 0) {
        --handler->RunningCount;
    }
    if (OnStateChange) {
        OnStateChange(*this);
    }
    return killed;
}

void TMySimpleTimer::SetEnabled(bool value) {
    if (value) {
        Start();
    } else {
        Stop(true);
    }
}

void TMySimpleTimer::Restart() {
    if (enabled_) {
        // The flag stays set here, so Start stops once more before setting the timer. Listeners
        // therefore see enabled, disabled, then enabled again if the host accepts.
        Stop(false);
        Start();
    }
}

}  // namespace zephrant
