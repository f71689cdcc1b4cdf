#include "ui/qt/tray_clicks.h"

namespace zephrant {

TTrayClicks::TTrayClicks(int doubleClickMs, QObject* parent)
    : QObject(parent), doubleClickMs_(doubleClickMs) {
    pendingSingle_.setSingleShot(true);
    pendingSingle_.setInterval(doubleClickMs);
    connect(&pendingSingle_, &QTimer::timeout, this, &TTrayClicks::Click);
}

void TTrayClicks::Activated(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            if (pendingSingle_.isActive()) {
                ReportDouble();
            } else {
                pendingSingle_.start();
            }
            break;
        case QSystemTrayIcon::DoubleClick:
            // The trigger before it may already have made this double click.
            if (pendingSingle_.isActive() || !sinceDouble_.isValid() ||
                sinceDouble_.elapsed() > doubleClickMs_) {
                ReportDouble();
            }
            break;
        default:
            break;
    }
}

void TTrayClicks::ReportDouble() {
    pendingSingle_.stop();
    sinceDouble_.start();
    emit DblClick();
}

}  // namespace zephrant
