#pragma once

// The room a caption wider than its design takes, worked out by hand. Plain
// data: every edition's tests run these rows.

#include <vector>

#include "ui/form/layout.h"

namespace zephrant::form::rows {

struct CaptionRow {
    const char* name;
    int dpi;
    int clientWidth;
    int clientHeight;
    CaptionNeeds needs;  // interval label, target label, once and, make noise
    ControlId control;
    Rect expected;
};

inline const std::vector<CaptionRow>& CaptionRows() {
    using enum ControlId;
    static const std::vector<CaptionRow> rows{
        // Captions within their room: each where the design has it, as wide
        // as it needs; the interval's label grows to the left.
        {"fitting", 96, 384, 133, {93, 59, 66, 77}, lblInterval, {1, 15, 93, 13}},
        {"fitting", 96, 384, 133, {93, 59, 66, 77}, spnTime, {97, 11, 77, 22}},
        {"fitting", 96, 384, 133, {93, 59, 66, 77}, lblPath, {4, 51, 59, 13}},
        {"fitting", 96, 384, 133, {93, 59, 66, 77}, chkRunOnce, {65, 51, 68, 15}},
        {"fitting", 96, 384, 133, {93, 59, 66, 77}, chkMakeNoise, {134, 52, 77, 15}},
        // The interval's label reaches the window's edge: its row moves right.
        {"wide_interval", 96, 384, 133, {120, 0, 0, 0}, lblInterval, {0, 15, 120, 13}},
        {"wide_interval", 96, 384, 133, {120, 0, 0, 0}, spnTime, {123, 11, 77, 22}},
        {"wide_interval", 96, 384, 133, {120, 0, 0, 0}, btnStart, {221, 13, 34, 17}},
        {"wide_interval", 96, 384, 133, {120, 0, 0, 0}, btnReset, {291, 13, 34, 17}},
        {"wide_interval", 96, 384, 133, {120, 0, 0, 0}, btnAutoRun, {325, 3, 58, 17}},
        // The target's label pushes both options right, one pixel clear.
        {"wide_target", 96, 384, 133, {0, 70, 66, 0}, lblPath, {4, 51, 70, 13}},
        {"wide_target", 96, 384, 133, {0, 70, 66, 0}, chkRunOnce, {75, 51, 68, 15}},
        {"wide_target", 96, 384, 133, {0, 70, 66, 0}, chkMakeNoise, {144, 52, 76, 15}},
        {"wide_option", 96, 358, 115, {0, 0, 80, 0}, chkRunOnce, {65, 33, 80, 15}},
        {"wide_option", 96, 358, 115, {0, 0, 80, 0}, chkMakeNoise, {146, 34, 76, 15}},
        {"wide_at_192", 192, 768, 266, {200, 140, 0, 0}, lblInterval, {0, 30, 200, 26}},
        {"wide_at_192", 192, 768, 266, {200, 140, 0, 0}, spnTime, {206, 22, 154, 44}},
        {"wide_at_192", 192, 768, 266, {200, 140, 0, 0}, lblPath, {8, 102, 140, 26}},
        {"wide_at_192", 192, 768, 266, {200, 140, 0, 0}, chkRunOnce, {150, 102, 136, 30}},
        {"wide_at_192", 192, 768, 266, {200, 140, 0, 0}, chkMakeNoise, {288, 104, 152, 30}},
    };
    return rows;
}

}  // namespace zephrant::form::rows
