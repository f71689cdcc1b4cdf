#include "ui/qt/timer_host.h"

#include <QTimerEvent>
#include <algorithm>

namespace zephrant {

TQtTimerHost::TQtTimerHost(TSimpleTimerHandler& dispatcher) : dispatcher_(dispatcher) {}

TQtTimerHost::~TQtTimerHost() {
    for (const auto& [qtId, id] : byQtId_) {
        killTimer(qtId);
    }
}

bool TQtTimerHost::SetTimer(TimerId id, int intervalMs) {
    if (intervalMs <= 0) {
        return false;
    }
    // Setting an id that is already set replaces its timer.
    KillTimer(id);
    // Precise: a coarse timer may drift by 5 %, a minute would lose seconds.
    const int qtId = startTimer(intervalMs, Qt::PreciseTimer);
    if (qtId == 0) {
        return false;
    }
    byQtId_[qtId] = id;
    return true;
}

bool TQtTimerHost::KillTimer(TimerId id) {
    const auto it = std::find_if(byQtId_.begin(), byQtId_.end(),
                                 [id](const auto& e) { return e.second == id; });
    if (it == byQtId_.end()) {
        return false;
    }
    killTimer(it->first);
    byQtId_.erase(it);
    return true;
}

void TQtTimerHost::timerEvent(QTimerEvent* event) {
    const auto it = byQtId_.find(event->timerId());
    if (it == byQtId_.end()) {
        QObject::timerEvent(event);
        return;
    }
    dispatcher_.TimerMessage(it->second);
}

}  // namespace zephrant
