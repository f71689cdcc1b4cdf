/*
 * Holds the window's design as one constant table and hands out read-only views of it, which stay
 * valid for the life of the program. A ControlId's number is also its row index, so a new control
 * needs its row at the position of its enumerator and kControlCount raised to match. The tab order
 * is a separate list, so a change to a row's tabOrder has to be made there as well.
 */
#include "ui/form/design.h"

#include <algorithm>

namespace zephrant::form {
namespace {

// A control anchored to one corner keeps its size and moves with that corner. The values are bit
// sets: kLeftTop is 1 | 2 = 3 and kRightBottom is 4 | 8 = 12.
constexpr unsigned kLeftTop = kAnchorLeft | kAnchorTop;
constexpr unsigned kRightTop = kAnchorRight | kAnchorTop;
constexpr unsigned kLeftBottom = kAnchorLeft | kAnchorBottom;
constexpr unsigned kRightBottom = kAnchorRight | kAnchorBottom;
// Opposite edges together stretch a control: at 96 dpi a client 400 wide, 16 more than the design,
// makes the target field 354 + 16 = 370 wide.
constexpr unsigned kLeftRightBottom = kAnchorLeft | kAnchorRight | kAnchorBottom;

using enum ControlId;
using enum ControlKind;

// Rows that end early leave sizesToCaption and dockBottom false. btnRun has no horizontal anchor,
// so its centre at 154 + 39 = 193 keeps its share of the client width.
constexpr std::array<ControlDesign, kControlCount> kDesign{{
    {lblInterval,
     Label,
     "lblInterval",
     {7, 15, 87, 13},
     kLeftTop,
     "Interval (seconds):",
     nullptr,
     kNoTabStop,
     kNoFixedColour,
     true},
    {spnTime,
     SpinEdit,
     "spnTime",
     {97, 11, 77, 22},
     kLeftTop,
     "",
     "Time interval (in seconds) to start the specified application. If this box is green, "
     "then the timer is running, if it is dark, then the timer is stopped.",
     0,
     kIntervalStoppedColour},
    {btnRun,
     DefaultButton,
     "btnRun",
     {154, 91, 78, 22},
     kAnchorBottom,
     "Execute now",
     "Start the specified application now",
     1,
     kNoFixedColour},
    // The target field's label: 3 pixels above the field, moving with it.
    {lblPath,
     Label,
     "lblPath",
     {4, 51, 0, 13},
     kLeftBottom,
     "Run this file",
     nullptr,
     kNoTabStop,
     kNoFixedColour,
     true},
    {edtPath,
     Edit,
     "edtPath",
     {4, 67, 354, 20},
     kLeftRightBottom,
     "",
     "You can input anything: exe, mp3, wav, bat, txt, url",
     2,
     kTargetFieldColour},
    {btnAutoRun,
     Button,
     "btnAutoRun",
     {325, 3, 58, 17},
     kRightTop,
     "Auto run",
     "Start this program at Windows start-up",
     3,
     kNoFixedColour},
    {btnAbout,
     Button,
     "btnAbout",
     {325, 20, 58, 17},
     kRightTop,
     "About",
     "About this program",
     4,
     kNoFixedColour},
    {StatBar,
     StatusBar,
     "StatBar",
     {0, 114, 384, 19},
     kLeftRightBottom,
     "",
     nullptr,
     kNoTabStop,
     kNoFixedColour,
     false,
     true},
    {btnBrowse,
     ImageButton,
     "btnBrowse",
     {360, 63, 24, 21},
     kRightBottom,
     "",
     "Browse for a file",
     6,
     kNoFixedColour},
    {chkRunOnce,
     CheckBox,
     "chkRunOnce",
     {65, 51, 68, 15},
     kLeftBottom,
     "once and",
     nullptr,
     7,
     kNoFixedColour,
     true},
    {btnStart,
     Button,
     "btnStart",
     {195, 13, 34, 17},
     kLeftTop,
     "Start",
     nullptr,
     8,
     kNoFixedColour},
    {btnStop, Button, "btnStop", {230, 13, 34, 17}, kLeftTop, "Stop", nullptr, 9, kNoFixedColour},
    {btnReset,
     Button,
     "btnReset",
     {265, 13, 34, 17},
     kLeftTop,
     "Reset",
     nullptr,
     10,
     kNoFixedColour},
    {chkMakeNoise,
     CheckBox,
     "chkMakeNoise",
     {134, 52, 76, 15},
     kLeftBottom,
     "make noise",
     nullptr,
     11,
     kNoFixedColour,
     true},
    {btnHome, Button, "btnHome", {325, 37, 58, 17}, kRightTop, "Home", nullptr, 12, kNoFixedColour},
}};

// The design's tab orders, ascending (5 is the status bar's, which takes no stop).
constexpr std::array kTabOrder{spnTime,    btnRun,   edtPath, btnAutoRun, btnAbout,     btnBrowse,
                               chkRunOnce, btnStart, btnStop, btnReset,   chkMakeNoise, btnHome};

}  // namespace

std::span<const ControlDesign> Design() {
    return kDesign;
}

// The id must be one of the enumerators, as the index is not checked. For example, edtPath has the
// value 4 and so names the fifth row.
const ControlDesign& DesignOf(ControlId id) {
    // The table is in the enumeration's order.
    return kDesign[static_cast<std::size_t>(id)];
}

// Leaves out the two labels and the status bar, so it holds 12 of the 15 controls.
std::span<const ControlId> TabOrder() {
    return kTabOrder;
}

}  // namespace zephrant::form
