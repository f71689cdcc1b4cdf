/*
 * Supplies the CreateTimerHost that makes fake hosts, so timers become entries in a map and expire
 * only when a test fires them. Each new host registers itself as the current one.
 */
#include "tests/fakes/fake_timer_host.h"

#include <vector>

namespace zephrant {

std::unique_ptr<ITimerHost> CreateTimerHost(TSimpleTimerHandler& dispatcher) {
    return std::make_unique<testing::FakeTimerHost>(dispatcher);
}

namespace testing {
namespace {
FakeTimerHost* current = nullptr;
int created = 0;
}  // namespace

FakeTimerHost::FakeTimerHost(TSimpleTimerHandler& dispatcher) : dispatcher_(dispatcher) {
    current = this;
    ++created;
}

FakeTimerHost::~FakeTimerHost() {
    // A newer host may already have taken the place, and must then stay registered.
    if (current == this) {
        current = nullptr;
    }
}

FakeTimerHost* FakeTimerHost::Current() {
    return current;
}
int FakeTimerHost::Created() {
    return created;
}

bool FakeTimerHost::SetTimer(TimerId id, int intervalMs) {
    if (FailSetTimer) {
        return false;
    }
    // Setting an id again replaces its interval.
    timers_[id] = intervalMs;
    return true;
}

bool FakeTimerHost::KillTimer(TimerId id) {
    return timers_.erase(id) > 0;
}

int FakeTimerHost::IntervalOf(TimerId id) const {
    auto it = timers_.find(id);
    return it == timers_.end() ? 0 : it->second;
}

void FakeTimerHost::Fire(TimerId id) {
    dispatcher_.TimerMessage(id);
}

void FakeTimerHost::FireAll() {
    // The ids are copied first, because a tick may set or kill timers and so change the map during
    // the loop.
    std::vector<TimerId> ids;
    for (const auto& [id, interval] : timers_) {
        ids.push_back(id);
    }
    for (TimerId id : ids) {
        Fire(id);
    }
}

}  // namespace testing
}  // namespace zephrant
