#pragma once

// Where the controls go, worked out by hand from the design for client sizes
// from the smallest to 1920 x 1080 at 96 and 192 dpi, with captions that need
// no more than their design. One control of each kind of anchoring: the
// interval field (left, top), Execute now (centred across, bottom), the
// target field (stretched across, bottom), Auto run (right, top), Browse
// (right, bottom), once and (left, bottom) and the status bar (docked).
// Plain data: every edition's tests run these rows.

#include <array>

#include "ui/form/design.h"

namespace zephrant::form::rows {

struct LayoutRow {
    int dpi;
    int clientWidth;
    int clientHeight;
    ControlId control;
    Rect expected;
};

using enum ControlId;

// 358 at 96 dpi: Execute now's centre lies at 179.93 design pixels and is
// rounded to 180; cut off, it would stand 1 px to the left. At 192 dpi the
// centre is rounded in design pixels, so the rows at even sizes are twice the
// rows at half the size, as a front end that lets the screen scale sees them.
inline constexpr std::array<LayoutRow, 91> kLayoutRows{{
    // 358 x 115 at 96 dpi
    {96, 358, 115, spnTime, {97, 11, 77, 22}},
    {96, 358, 115, btnRun, {141, 73, 78, 22}},
    {96, 358, 115, edtPath, {4, 49, 328, 20}},
    {96, 358, 115, btnAutoRun, {299, 3, 58, 17}},
    {96, 358, 115, StatBar, {0, 96, 358, 19}},
    {96, 358, 115, btnBrowse, {334, 45, 24, 21}},
    {96, 358, 115, chkRunOnce, {65, 33, 68, 15}},
    // 384 x 133 at 96 dpi
    {96, 384, 133, spnTime, {97, 11, 77, 22}},
    {96, 384, 133, btnRun, {154, 91, 78, 22}},
    {96, 384, 133, edtPath, {4, 67, 354, 20}},
    {96, 384, 133, btnAutoRun, {325, 3, 58, 17}},
    {96, 384, 133, StatBar, {0, 114, 384, 19}},
    {96, 384, 133, btnBrowse, {360, 63, 24, 21}},
    {96, 384, 133, chkRunOnce, {65, 51, 68, 15}},
    // 385 x 134 at 96 dpi
    {96, 385, 134, spnTime, {97, 11, 77, 22}},
    {96, 385, 134, btnRun, {155, 92, 78, 22}},
    {96, 385, 134, edtPath, {4, 68, 355, 20}},
    {96, 385, 134, btnAutoRun, {326, 3, 58, 17}},
    {96, 385, 134, StatBar, {0, 115, 385, 19}},
    {96, 385, 134, btnBrowse, {361, 64, 24, 21}},
    {96, 385, 134, chkRunOnce, {65, 52, 68, 15}},
    // 555 x 201 at 96 dpi
    {96, 555, 201, spnTime, {97, 11, 77, 22}},
    {96, 555, 201, btnRun, {240, 159, 78, 22}},
    {96, 555, 201, edtPath, {4, 135, 525, 20}},
    {96, 555, 201, btnAutoRun, {496, 3, 58, 17}},
    {96, 555, 201, StatBar, {0, 182, 555, 19}},
    {96, 555, 201, btnBrowse, {531, 131, 24, 21}},
    {96, 555, 201, chkRunOnce, {65, 119, 68, 15}},
    // 800 x 400 at 96 dpi
    {96, 800, 400, spnTime, {97, 11, 77, 22}},
    {96, 800, 400, btnRun, {363, 358, 78, 22}},
    {96, 800, 400, edtPath, {4, 334, 770, 20}},
    {96, 800, 400, btnAutoRun, {741, 3, 58, 17}},
    {96, 800, 400, StatBar, {0, 381, 800, 19}},
    {96, 800, 400, btnBrowse, {776, 330, 24, 21}},
    {96, 800, 400, chkRunOnce, {65, 318, 68, 15}},
    // 1920 x 1080 at 96 dpi
    {96, 1920, 1080, spnTime, {97, 11, 77, 22}},
    {96, 1920, 1080, btnRun, {926, 1038, 78, 22}},
    {96, 1920, 1080, edtPath, {4, 1014, 1890, 20}},
    {96, 1920, 1080, btnAutoRun, {1861, 3, 58, 17}},
    {96, 1920, 1080, StatBar, {0, 1061, 1920, 19}},
    {96, 1920, 1080, btnBrowse, {1896, 1010, 24, 21}},
    {96, 1920, 1080, chkRunOnce, {65, 998, 68, 15}},
    // 716 x 230 at 192 dpi
    {192, 716, 230, spnTime, {194, 22, 154, 44}},
    {192, 716, 230, btnRun, {282, 146, 156, 44}},
    {192, 716, 230, edtPath, {8, 98, 656, 40}},
    {192, 716, 230, btnAutoRun, {598, 6, 116, 34}},
    {192, 716, 230, StatBar, {0, 192, 716, 38}},
    {192, 716, 230, btnBrowse, {668, 90, 48, 42}},
    {192, 716, 230, chkRunOnce, {130, 66, 136, 30}},
    // 768 x 266 at 192 dpi
    {192, 768, 266, spnTime, {194, 22, 154, 44}},
    {192, 768, 266, btnRun, {308, 182, 156, 44}},
    {192, 768, 266, edtPath, {8, 134, 708, 40}},
    {192, 768, 266, btnAutoRun, {650, 6, 116, 34}},
    {192, 768, 266, StatBar, {0, 228, 768, 38}},
    {192, 768, 266, btnBrowse, {720, 126, 48, 42}},
    {192, 768, 266, chkRunOnce, {130, 102, 136, 30}},
    // 770 x 268 at 192 dpi
    {192, 770, 268, spnTime, {194, 22, 154, 44}},
    {192, 770, 268, btnRun, {310, 184, 156, 44}},
    {192, 770, 268, edtPath, {8, 136, 710, 40}},
    {192, 770, 268, btnAutoRun, {652, 6, 116, 34}},
    {192, 770, 268, StatBar, {0, 230, 770, 38}},
    {192, 770, 268, btnBrowse, {722, 128, 48, 42}},
    {192, 770, 268, chkRunOnce, {130, 104, 136, 30}},
    // 771 x 267 at 192 dpi
    {192, 771, 267, spnTime, {194, 22, 154, 44}},
    {192, 771, 267, btnRun, {310, 183, 156, 44}},
    {192, 771, 267, edtPath, {8, 135, 711, 40}},
    {192, 771, 267, btnAutoRun, {653, 6, 116, 34}},
    {192, 771, 267, StatBar, {0, 229, 771, 38}},
    {192, 771, 267, btnBrowse, {723, 127, 48, 42}},
    {192, 771, 267, chkRunOnce, {130, 103, 136, 30}},
    // 1110 x 402 at 192 dpi
    {192, 1110, 402, spnTime, {194, 22, 154, 44}},
    {192, 1110, 402, btnRun, {480, 318, 156, 44}},
    {192, 1110, 402, edtPath, {8, 270, 1050, 40}},
    {192, 1110, 402, btnAutoRun, {992, 6, 116, 34}},
    {192, 1110, 402, StatBar, {0, 364, 1110, 38}},
    {192, 1110, 402, btnBrowse, {1062, 262, 48, 42}},
    {192, 1110, 402, chkRunOnce, {130, 238, 136, 30}},
    // 1600 x 800 at 192 dpi
    {192, 1600, 800, spnTime, {194, 22, 154, 44}},
    {192, 1600, 800, btnRun, {726, 716, 156, 44}},
    {192, 1600, 800, edtPath, {8, 668, 1540, 40}},
    {192, 1600, 800, btnAutoRun, {1482, 6, 116, 34}},
    {192, 1600, 800, StatBar, {0, 762, 1600, 38}},
    {192, 1600, 800, btnBrowse, {1552, 660, 48, 42}},
    {192, 1600, 800, chkRunOnce, {130, 636, 136, 30}},
    // 1920 x 1080 at 192 dpi
    {192, 1920, 1080, spnTime, {194, 22, 154, 44}},
    {192, 1920, 1080, btnRun, {888, 996, 156, 44}},
    {192, 1920, 1080, edtPath, {8, 948, 1860, 40}},
    {192, 1920, 1080, btnAutoRun, {1802, 6, 116, 34}},
    {192, 1920, 1080, StatBar, {0, 1042, 1920, 38}},
    {192, 1920, 1080, btnBrowse, {1872, 940, 48, 42}},
    {192, 1920, 1080, chkRunOnce, {130, 916, 136, 30}},
}};

}  // namespace zephrant::form::rows
