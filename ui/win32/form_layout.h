#pragma once

// The main window's design: every control's place at 96 dpi, its anchors, and
// the arithmetic that scales the design to a monitor's dpi and keeps the
// anchored edges when the window is resized. No window is touched here.

#include <span>

namespace zephrant::win32 {

inline constexpr int kDesignDpi = 96;
inline constexpr int kDesignClientWidth = 384;
inline constexpr int kDesignClientHeight = 133;
// The smallest client area at which the design's rows keep clear of one
// another: the buttons at the right edge clear of Reset, the options and the
// target's label clear of the interval field.
inline constexpr int kMinimumClientWidth = 358;
inline constexpr int kMinimumClientHeight = 115;
// Outer position before the settings place the window.
inline constexpr int kDesignLeft = 781;
inline constexpr int kDesignTop = 650;
// Gap between the target field and its label above it.
inline constexpr int kLabelSpacing = 3;
// Width of the up and down buttons at the right end of the interval field.
inline constexpr int kSpinButtonWidth = 17;

// Child window ids, in tab order (the labels and the status bar take no tab
// stop).
enum ControlId : int {
    kIdInterval = 100,  // spnTime's edit
    kIdIntervalSpin,    // spnTime's up and down buttons
    kIdIntervalLabel,   // lblInterval
    kIdRun,             // btnRun
    kIdTargetLabel,     // edtPath's label
    kIdTarget,          // edtPath
    kIdAutoRun,         // btnAutoRun
    kIdAbout,           // btnAbout
    kIdStatusBar,       // StatBar
    kIdBrowse,          // btnBrowse
    kIdRunOnce,         // chkRunOnce
    kIdStart,           // btnStart
    kIdStop,            // btnStop
    kIdReset,           // btnReset
    kIdMakeNoise,       // chkMakeNoise
    kIdHome,            // btnHome
};

enum Anchor : unsigned {
    kAnchorLeft = 1,
    kAnchorTop = 2,
    kAnchorRight = 4,
    kAnchorBottom = 8,
    kAnchorLeftTop = kAnchorLeft | kAnchorTop,
};

struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

struct ControlDesign {
    ControlId id;
    Bounds bounds;  // client pixels at 96 dpi
    unsigned anchors;
    // Docked to the bottom edge across the whole width (the status bar).
    bool dockBottom = false;
};

// The designed controls in tab order; the two labels are placed separately.
std::span<const ControlDesign> FormDesign();
const ControlDesign& DesignOf(ControlId id);

// value * dpi / 96, rounded to the nearest pixel.
int ScaleToDpi(int value, int dpi);

// Where a control goes when its window's client area is clientWidth x
// clientHeight at dpi: the design scaled to dpi, each anchored edge kept at
// its distance to the client edge, and along an axis without anchors the
// control's centre kept at the same fraction of the client size.
Bounds PlaceControl(const ControlDesign& design, int dpi, int clientWidth, int clientHeight);

// The target field's label: left-aligned with the field, just above it.
Bounds PlaceTargetLabel(const Bounds& target, int dpi, int labelWidth, int labelHeight);

// The interval field's two parts within the field's bounds.
Bounds IntervalEditPart(const Bounds& field, int dpi);
Bounds IntervalSpinPart(const Bounds& field, int dpi);

}  // namespace zephrant::win32
