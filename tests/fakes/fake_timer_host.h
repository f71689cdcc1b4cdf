#pragma once

// A timer host for tests: records the platform timers that are set and fires
// them on command through the dispatcher, as the platform's message loop would.

#include <map>

#include "engine/my_simple_timer.h"

namespace zephrant::testing {

class FakeTimerHost final : public ITimerHost {
  public:
    explicit FakeTimerHost(TSimpleTimerHandler& dispatcher);
    ~FakeTimerHost() override;

    // The live host (there is one while any timer exists), or null.
    static FakeTimerHost* Current();
    // How many hosts were made so far; shows when the dispatcher was remade.
    static int Created();
    // While true, SetTimer refuses, as a platform out of timers would.
    static inline bool FailSetTimer = false;

    bool SetTimer(TimerId id, int intervalMs) override;
    bool KillTimer(TimerId id) override;

    bool IsSet(TimerId id) const { return timers_.contains(id); }
    int IntervalOf(TimerId id) const;
    std::size_t SetCount() const { return timers_.size(); }

    // Delivers one expiry of timer id.
    void Fire(TimerId id);
    // Delivers one expiry of every timer that is set now.
    void FireAll();

  private:
    TSimpleTimerHandler& dispatcher_;
    std::map<TimerId, int> timers_;
};

}  // namespace zephrant::testing
