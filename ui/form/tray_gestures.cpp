#include "ui/form/tray_gestures.h"

namespace zephrant::form {

TTrayGestures::TTrayGestures(ITrayGesturePort& port, int doubleClickMs)
    : port_(port), doubleClickMs_(doubleClickMs) {}

bool TTrayGestures::WithinDoubleTime(std::int64_t sinceMs, std::int64_t nowMs) const {
    return nowMs - sinceMs < doubleClickMs_;
}

void TTrayGestures::Gesture(TrayGesture gesture, std::int64_t nowMs) {
    ReportDueClick(nowMs);
    switch (gesture) {
        case TrayGesture::Click:
            if (pending_) {
                ReportDouble(nowMs);
                echoPossible_ = true;
            } else if (echoPossible_ && WithinDoubleTime(lastDouble_, nowMs)) {
                // GTK hands a host the second press of a double click twice
                // (as a press and as a double press), and waybar activates
                // on each: one double click, not a double and a single.
                echoPossible_ = false;
            } else {
                echoPossible_ = false;
                pending_ = true;
                pendingSince_ = nowMs;
                port_.StartClickTimer(doubleClickMs_);
            }
            break;
        case TrayGesture::DoubleClick:
            // The click before it may already have made this double click.
            if (pending_ || !doubled_ || !WithinDoubleTime(lastDouble_, nowMs)) {
                ReportDouble(nowMs);
            }
            break;
        case TrayGesture::MiddleClick:
            port_.TrayIconClick();
            break;
    }
}

void TTrayGestures::ClickTimerElapsed() {
    if (pending_) {
        pending_ = false;
        port_.TrayIconClick();
    }
}

void TTrayGestures::ReportDueClick(std::int64_t nowMs) {
    if (pending_ && !WithinDoubleTime(pendingSince_, nowMs)) {
        port_.StopClickTimer();
        ClickTimerElapsed();
    }
}

void TTrayGestures::ReportDouble(std::int64_t nowMs) {
    if (pending_) {
        pending_ = false;
        port_.StopClickTimer();
    }
    doubled_ = true;
    lastDouble_ = nowMs;
    port_.TrayIconDblClick();
}

}  // namespace zephrant::form
