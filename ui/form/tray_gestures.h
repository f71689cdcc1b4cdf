#pragma once

// Turns the tray's mouse reports into the tray component's two events. A
// front end feeds one gesture per native report, with the time it came:
//   Click        a left click or activation (Qt's Trigger; Win32's
//                WM_LBUTTONDOWN; the button-ups are not fed);
//   DoubleClick  a double click (Qt's DoubleClick; Win32's WM_LBUTTONDBLCLK);
//   MiddleClick  a middle click (Qt's MiddleClick, a StatusNotifierItem's
//                SecondaryActivate; Win32's WM_MBUTTONUP).
// A single click is reported only once the double-click time has passed
// without a second one, and a double click is reported alone. XEmbed trays
// and Win32 report a double click as a click followed by a double click;
// StatusNotifierItem trays send two clicks instead, and waybar a third for
// GTK's double press: each gives one double click. A middle click shows or
// hides the window as a single click does, at once: no double click is made
// of it.

#include <cstdint>

namespace zephrant::form {

enum class TrayGesture { Click, DoubleClick, MiddleClick };

// What the decoder needs from its front end.
class ITrayGesturePort {
  public:
    virtual ~ITrayGesturePort() = default;
    // Calls ClickTimerElapsed after ms, once; a new start replaces the old.
    virtual void StartClickTimer(int ms) = 0;
    virtual void StopClickTimer() = 0;
    virtual void TrayIconClick() = 0;
    virtual void TrayIconDblClick() = 0;
};

class TTrayGestures {
  public:
    TTrayGestures(ITrayGesturePort& port, int doubleClickMs);

    // nowMs: any steadily rising clock in milliseconds.
    void Gesture(TrayGesture gesture, std::int64_t nowMs);
    void ClickTimerElapsed();

    int DoubleClickMs() const { return doubleClickMs_; }

  private:
    // A timer that came late: the waiting click is due before this gesture.
    void ReportDueClick(std::int64_t nowMs);
    void ReportDouble(std::int64_t nowMs);
    bool WithinDoubleTime(std::int64_t sinceMs, std::int64_t nowMs) const;

    ITrayGesturePort& port_;
    int doubleClickMs_;
    bool pending_ = false;
    std::int64_t pendingSince_ = 0;
    bool doubled_ = false;
    std::int64_t lastDouble_ = 0;
    // The last double click was made of two clicks, and a third may follow
    // as part of it.
    bool echoPossible_ = false;
};

}  // namespace zephrant::form
