#pragma once

// The ticker's timer host on the GUI thread: one precise Qt timer per id, each
// expiry handed to the dispatcher with our id.

#include <QObject>
#include <map>

#include "engine/my_simple_timer.h"

namespace zephrant {

class TQtTimerHost final : public QObject, public ITimerHost {
  public:
    explicit TQtTimerHost(TSimpleTimerHandler& dispatcher);
    ~TQtTimerHost() override;

    bool SetTimer(TimerId id, int intervalMs) override;
    bool KillTimer(TimerId id) override;

  protected:
    void timerEvent(QTimerEvent* event) override;

  private:
    TSimpleTimerHandler& dispatcher_;
    std::map<int, TimerId> byQtId_;
};

}  // namespace zephrant
