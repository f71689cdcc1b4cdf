#pragma once

// The window's timings, the same in every front end.

namespace zephrant::form {

// The double-click time where the platform tells none.
inline constexpr int kDoubleClickFallbackMs = 400;
// The double-click time the tray uses, given the platform's (0 or less: none).
constexpr int DoubleClickTime(int platformMs) {
    return platformMs > 0 ? platformMs : kDoubleClickFallbackMs;
}
// Tooltips: the wait before the first, the wait when moving between
// controls, and how long one stays up.
inline constexpr int kTooltipInitialMs = 150;
inline constexpr int kTooltipReshowMs = 20;
inline constexpr int kTooltipHideMs = 2500;
// The interval field: one step of its buttons and arrow keys, and a held
// button's repeat, first after the delay and then at the rate.
inline constexpr int kIntervalStep = 10;
inline constexpr int kSpinRepeatDelayMs = 400;
inline constexpr int kSpinRepeatMs = 100;

}  // namespace zephrant::form
