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
                echoPossible_ = true;
            } else if (echoPossible_ && sinceDouble_.elapsed() <= doubleClickMs_) {
                // GTK hands a host the second press of a double click twice
                // (as a press and as a double press), and waybar activates
                // on each: one double click, not a double and a single.
                echoPossible_ = false;
            } else {
                echoPossible_ = false;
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
        case QSystemTrayIcon::MiddleClick:
            // Where a host keeps the left click for the menu, the middle one
            // (SecondaryActivate) is the way left to show or hide the window;
            // no double click is made of it, so it needs no wait.
            emit Click();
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
