/*
 * Stamps each click with the clock's time and hands it to the decoder, which calls back to start
 * or stop the one timer whose expiry returns to it.
 */
#include "ui/qt/tray_clicks.h"

namespace zephrant {

TTrayClicks::TTrayClicks(int doubleClickMs, std::function<qint64()> clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), gestures_(*this, doubleClickMs) {
    // Runs before any gesture, since the fallback clock below reads it.
    sinceStart_.start();
    if (!clock_) {
        clock_ = [this] { return sinceStart_.elapsed(); };
    }
    // A repeating timer would keep calling ClickTimerElapsed until stopped.
    pendingSingle_.setSingleShot(true);
    connect(&pendingSingle_, &QTimer::timeout, this, [this] { gestures_.ClickTimerElapsed(); });
}

void TTrayClicks::Activated(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            gestures_.Gesture(form::TrayGesture::Click, clock_());
            break;
        case QSystemTrayIcon::DoubleClick:
            gestures_.Gesture(form::TrayGesture::DoubleClick, clock_());
            break;
        case QSystemTrayIcon::MiddleClick:
            gestures_.Gesture(form::TrayGesture::MiddleClick, clock_());
            break;
        default:
            break;  // the menu opens by itself
    }
}

void TTrayClicks::StartClickTimer(int ms) {
    // Starting it while it is pending restarts the full wait, so expiries never pile up.
    pendingSingle_.start(ms);
}

void TTrayClicks::StopClickTimer() {
    pendingSingle_.stop();
}

}  // namespace zephrant
