#pragma once

// A light periodic timer with start/stop notifications. Every instance shares
// one process-wide dispatcher, which owns the platform's timer host and routes
// each expiry back to its timer by id (the timer's own address).

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/timer_host.h"

namespace zephrant {

class TMySimpleTimer;

// An event counts as assigned when it holds a callable.
using TNotifyEvent = std::function<void(TMySimpleTimer& sender)>;

class TSimpleTimerHandler {
  public:
    TSimpleTimerHandler();
    ~TSimpleTimerHandler();
    TSimpleTimerHandler(const TSimpleTimerHandler&) = delete;
    TSimpleTimerHandler& operator=(const TSimpleTimerHandler&) = delete;

    // An expiry of the platform timer with this id.
    void TimerMessage(TimerId id);

    ITimerHost& Host() { return *host_; }

    std::uint32_t RefCount = 0;
    std::uint32_t RunningCount = 0;  // bookkeeping only

  private:
    std::unique_ptr<ITimerHost> host_;
};

// The process-wide dispatcher; null while no timer exists.
TSimpleTimerHandler* Dispatcher();

class TMySimpleTimer {
  public:
    TMySimpleTimer(std::int32_t intervalMs, TNotifyEvent onTimer);
    ~TMySimpleTimer();
    TMySimpleTimer(const TMySimpleTimer&) = delete;
    TMySimpleTimer& operator=(const TMySimpleTimer&) = delete;

    void SetOnTimer(TNotifyEvent onTimer);
    bool Start();
    bool Stop(bool clearEnabled);
    void SetEnabled(bool value);
    void Restart();

    TimerId Id() const { return id_; }
    bool Enabled() const { return enabled_; }
    std::int32_t Interval() const { return interval_; }

    // One-shot mode: stops itself as a tick arrives (and still delivers it).
    bool AutoDisable = false;
    // Assigned directly by the owner right after construction.
    TNotifyEvent OnStateChange;

  private:
    friend class TSimpleTimerHandler;

    TimerId id_;
    bool enabled_ = false;
    std::int32_t interval_;
    TNotifyEvent onTimer_;
};

}  // namespace zephrant
