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
    // interval label, target label, once and, make noise, interval field
    CaptionNeeds needs;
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
        // The target's label pushes both options right, each as far clear
        // of the one before as in the design: 2 px after the label, 1 after
        // "once and".
        {"wide_target", 96, 384, 133, {0, 70, 66, 0}, lblPath, {4, 51, 70, 13}},
        {"wide_target", 96, 384, 133, {0, 70, 66, 0}, chkRunOnce, {76, 51, 68, 15}},
        {"wide_target", 96, 384, 133, {0, 70, 66, 0}, chkMakeNoise, {145, 52, 76, 15}},
        {"wide_option", 96, 358, 115, {0, 0, 80, 0}, chkRunOnce, {65, 33, 80, 15}},
        {"wide_option", 96, 358, 115, {0, 0, 80, 0}, chkMakeNoise, {146, 34, 76, 15}},
        {"wide_at_192", 192, 768, 266, {200, 140, 0, 0}, lblInterval, {0, 30, 200, 26}},
        {"wide_at_192", 192, 768, 266, {200, 140, 0, 0}, spnTime, {206, 22, 154, 44}},
        {"wide_at_192", 192, 768, 266, {200, 140, 0, 0}, lblPath, {8, 102, 140, 26}},
        {"wide_at_192", 192, 768, 266, {200, 140, 0, 0}, chkRunOnce, {152, 102, 136, 30}},
        {"wide_at_192", 192, 768, 266, {200, 140, 0, 0}, chkMakeNoise, {290, 104, 152, 30}},
        // The interval field grows to the right: within the gap before Start
        // nothing else moves; beyond it Start, Stop and Reset move, each one
        // pixel clear; Auto run, anchored right, stays.
        {"field_in_gap", 96, 384, 133, {0, 0, 0, 0, 97}, spnTime, {97, 11, 97, 22}},
        {"field_in_gap", 96, 384, 133, {0, 0, 0, 0, 97}, btnStart, {195, 13, 34, 17}},
        {"wide_field", 96, 384, 133, {0, 0, 0, 0, 110}, spnTime, {97, 11, 110, 22}},
        {"wide_field", 96, 384, 133, {0, 0, 0, 0, 110}, btnStart, {208, 13, 34, 17}},
        {"wide_field", 96, 384, 133, {0, 0, 0, 0, 110}, btnStop, {243, 13, 34, 17}},
        {"wide_field", 96, 384, 133, {0, 0, 0, 0, 110}, btnReset, {278, 13, 34, 17}},
        {"wide_field", 96, 384, 133, {0, 0, 0, 0, 110}, btnAutoRun, {325, 3, 58, 17}},
        {"wide_field_and_label", 96, 384, 133, {120, 0, 0, 0, 90}, spnTime, {123, 11, 90, 22}},
        {"wide_field_and_label", 96, 384, 133, {120, 0, 0, 0, 90}, btnStart, {221, 13, 34, 17}},
        {"wide_field_at_192", 192, 768, 266, {0, 0, 0, 0, 200}, spnTime, {194, 22, 200, 44}},
        {"wide_field_at_192", 192, 768, 266, {0, 0, 0, 0, 200}, btnStart, {396, 26, 68, 34}},
        {"wide_field_at_192", 192, 768, 266, {0, 0, 0, 0, 200}, btnStop, {466, 26, 68, 34}},
        {"wide_field_at_192", 192, 768, 266, {0, 0, 0, 0, 200}, btnReset, {536, 26, 68, 34}},
    };
    return rows;
}

}  // namespace zephrant::form::rows
