#pragma once

// Feeds the tray's activation reports, one gesture each, to the shared
// gesture decoder (ui/form/tray_gestures.h) and turns its two events into
// signals.

#include <QElapsedTimer>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>

#include "ui/form/tray_gestures.h"

namespace zephrant {

class TTrayClicks final : public QObject, private form::ITrayGesturePort {
    Q_OBJECT
  public:
    // clock: milliseconds on a steady clock; empty: the time since this was made.
    explicit TTrayClicks(int doubleClickMs, std::function<qint64()> clock = {},
                         QObject* parent = nullptr);

    void Activated(QSystemTrayIcon::ActivationReason reason);

  signals:
    void Click();
    void DblClick();

  private:
    void StartClickTimer(int ms) override;
    void StopClickTimer() override;
    void TrayIconClick() override { emit Click(); }
    void TrayIconDblClick() override { emit DblClick(); }

    std::function<qint64()> clock_;
    QElapsedTimer sinceStart_;
    QTimer pendingSingle_;
    form::TTrayGestures gestures_;
};

}  // namespace zephrant
