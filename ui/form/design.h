#pragma once

// The main window's design, the same for every front end: each control's
// kind, name, place at 96 dpi, anchors, caption, tooltip, tab stop and fixed
// colour, and the window's own sizes and place. A front end makes its native
// controls from this table and lays them out with layout.h.

#include <array>
#include <cstddef>
#include <span>

#include "engine/countdown.h"

namespace zephrant::form {

inline constexpr int kDesignDpi = 96;
inline constexpr int kDesignClientWidth = 384;
inline constexpr int kDesignClientHeight = 133;
// The smallest client area at which the design's rows keep clear of one
// another: the buttons at the right edge clear of Reset, the options and the
// target's label clear of the interval field.
inline constexpr int kMinimumClientWidth = 358;
inline constexpr int kMinimumClientHeight = 115;
// The window's outer top-left before the settings place it.
inline constexpr int kDesignLeft = 781;
inline constexpr int kDesignTop = 650;

// Every control of the design, in the order the front ends create them: a
// label just before the field it names, as screen readers expect.
enum class ControlId : int {
    lblInterval,
    spnTime,
    btnRun,
    lblPath,
    edtPath,
    btnAutoRun,
    btnAbout,
    StatBar,
    btnBrowse,
    chkRunOnce,
    btnStart,
    btnStop,
    btnReset,
    chkMakeNoise,
    btnHome,
};
inline constexpr std::size_t kControlCount = 15;

enum class ControlKind {
    Label,
    SpinEdit,
    Button,
    DefaultButton,
    Edit,
    StatusBar,
    ImageButton,
    CheckBox
};

enum Anchor : unsigned {
    kAnchorLeft = 1,
    kAnchorTop = 2,
    kAnchorRight = 4,
    kAnchorBottom = 8,
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int Right() const { return left + width; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline constexpr int kNoTabStop = -1;
inline constexpr TColor kNoFixedColour = 0xFFFFFFFF;

struct ControlDesign {
    ControlId id;
    ControlKind kind;
    const char* name;
    // Client pixels at 96 dpi. A control that sizes itself to its caption
    // takes at least this width (none for the target's label).
    Rect design;
    // The edges the control keeps its distance to; along an axis with
    // neither, its centre keeps its fraction of the client size.
    unsigned anchors;
    const char* caption;  // "" for none
    const char* tooltip;  // nullptr for none
    int tabOrder;         // kNoTabStop for none
    TColor colour;        // background, kNoFixedColour for the desktop's own
    bool sizesToCaption = false;
    // Across the whole client width at the bottom edge (the status bar).
    bool dockBottom = false;
};

// The designed controls in creation order.
std::span<const ControlDesign> Design();
const ControlDesign& DesignOf(ControlId id);
// The controls that take a tab stop, in tab order.
std::span<const ControlId> TabOrder();

}  // namespace zephrant::form
