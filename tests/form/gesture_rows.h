#pragma once

// The tray's gestures as each kind of tray sends them, with the times they
// come, and the events they must give. Plain data: every edition's tests
// feed these rows through its own tray code.

#include <cstdint>
#include <ostream>
#include <vector>

#include "ui/form/tray_gestures.h"

namespace zephrant::form::rows {

// The double-click time the rows are written for.
inline constexpr int kGestureDoubleClickMs = 400;

enum class TrayEvent { Click, DblClick };

struct GestureStep {
    std::int64_t atMs;
    TrayGesture gesture;
};

struct TrayReport {
    std::int64_t atMs;
    TrayEvent event;
    friend bool operator==(const TrayReport&, const TrayReport&) = default;
    friend void PrintTo(const TrayReport& r, std::ostream* os) {
        *os << (r.event == TrayEvent::Click ? "click" : "double") << " at " << r.atMs;
    }
};

struct GestureRow {
    const char* name;
    std::vector<GestureStep> steps;
    // A click is reported when the double-click time after it has passed.
    std::vector<TrayReport> reports;
};

inline const std::vector<GestureRow>& GestureRows() {
    using enum TrayGesture;
    using TrayEvent::DblClick;
    static const std::vector<GestureRow> rows{
        {"single", {{0, Click}}, {{400, TrayEvent::Click}}},
        // XEmbed trays and Win32: the first press, then the double click.
        {"xembed_double", {{0, Click}, {120, DoubleClick}}, {{120, DblClick}}},
        // StatusNotifierItem trays: two activations.
        {"sni_double", {{0, Click}, {150, Click}}, {{150, DblClick}}},
        {"both_styles", {{0, Click}, {100, Click}, {110, DoubleClick}}, {{100, DblClick}}},
        // waybar: an activation for each press, and one more for GTK's
        // double press, which may come well after the second.
        {"waybar_double", {{0, Click}, {100, Click}, {300, Click}}, {{100, DblClick}}},
        {"late_double_echo", {{0, Click}, {50, Click}, {380, DoubleClick}}, {{50, DblClick}}},
        // Past the double-click time the echo is a click of its own.
        {"click_after_echo_time",
         {{0, Click}, {100, Click}, {520, Click}},
         {{100, DblClick}, {920, TrayEvent::Click}}},
        {"double_after_echo_time",
         {{0, Click}, {100, Click}, {520, DoubleClick}},
         {{100, DblClick}, {520, DblClick}}},
        {"double_alone", {{0, DoubleClick}}, {{0, DblClick}}},
        // Only a double click made of two clicks has an echo.
        {"xembed_double_then_click",
         {{0, Click}, {60, DoubleClick}, {100, Click}},
         {{60, DblClick}, {500, TrayEvent::Click}}},
        {"two_singles",
         {{0, Click}, {700, Click}},
         {{400, TrayEvent::Click}, {1100, TrayEvent::Click}}},
        // A click that comes just as the double-click time ends is no
        // second half, even where the timer has not fired yet.
        {"click_at_double_time",
         {{0, Click}, {400, Click}},
         {{400, TrayEvent::Click}, {800, TrayEvent::Click}}},
        {"click_just_before_double_time", {{0, Click}, {399, Click}}, {{399, DblClick}}},
        // A middle click shows or hides at once and is never half a double.
        {"middle",
         {{0, MiddleClick}, {50, MiddleClick}, {100, Click}},
         {{0, TrayEvent::Click}, {50, TrayEvent::Click}, {500, TrayEvent::Click}}},
    };
    return rows;
}

}  // namespace zephrant::form::rows
