/*
 * Holds the table of designed control bounds at 96 dpi and turns it into pixel positions for a
 * given dpi and client size. PlaceControl scales an entry first and then applies its anchors, one
 * axis at a time, against the equally scaled design size. The target's label and the two halves of
 * the interval field are derived from bounds already placed. Everything is plain arithmetic on
 * constant data, so calls can come in any order.
 */
#include "ui/win32/form_layout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

namespace zephrant::win32 {

namespace {

constexpr unsigned kRightTop = kAnchorTop | kAnchorRight;
constexpr unsigned kLeftRightBottom = kAnchorLeft | kAnchorRight | kAnchorBottom;
constexpr unsigned kRightBottom = kAnchorRight | kAnchorBottom;
constexpr unsigned kLeftBottom = kAnchorLeft | kAnchorBottom;

constexpr std::array kDesign{
    ControlDesign{kIdInterval, {97, 11, 77, 22}, kAnchorLeftTop},
    ControlDesign{kIdIntervalLabel, {7, 15, 87, 13}, kAnchorLeftTop},
    ControlDesign{kIdRun, {154, 91, 78, 22}, kAnchorBottom},
    ControlDesign{kIdTarget, {4, 67, 354, 20}, kLeftRightBottom},
    ControlDesign{kIdAutoRun, {325, 3, 58, 17}, kRightTop},
    ControlDesign{kIdAbout, {325, 20, 58, 17}, kRightTop},
    ControlDesign{kIdStatusBar, {0, 114, 384, 19}, kLeftRightBottom, true},
    ControlDesign{kIdBrowse, {360, 63, 24, 21}, kRightBottom},
    ControlDesign{kIdRunOnce, {65, 51, 68, 15}, kLeftBottom},
    ControlDesign{kIdStart, {195, 13, 34, 17}, kAnchorLeftTop},
    ControlDesign{kIdStop, {230, 13, 34, 17}, kAnchorLeftTop},
    ControlDesign{kIdReset, {265, 13, 34, 17}, kAnchorLeftTop},
    ControlDesign{kIdMakeNoise, {134, 52, 76, 15}, kLeftBottom},
    ControlDesign{kIdHome, {325, 37, 58, 17}, kRightTop},
};

// One axis of the anchor rules: where a control of designed start and size
// goes when its parent's extent changes from designExtent to extent.
void PlaceAxis(int& start, int& size, bool nearAnchor, bool farAnchor, int designExtent,
               int extent) {
    // Negative when the client area is smaller than the design.
    const int growth = extent - designExtent;
    if (nearAnchor && farAnchor) {
        // A target field 354 wide grows to 454 when the client gains 100 pixels; the floor of 0
        // keeps a very narrow client from giving a negative width.
        size = std::max(0, size + growth);
    } else if (farAnchor) {
        start += growth;
    } else if (!nearAnchor) {
        // The centre keeps its fraction of the parent's extent.
        const int centre = start + size / 2;
        // kIdRun has no horizontal anchor: its centre 154 + 39 = 193 moves to 386 when the width
        // goes from 384 to 768, so it starts at 347. The product is 64-bit so that it cannot
        // overflow.
        const std::int64_t moved =
            designExtent == 0 ? centre : std::int64_t{centre} * extent / designExtent;
        start = static_cast<int>(moved) - size / 2;
    }
}

}  // namespace

std::span<const ControlDesign> FormDesign() {
    return kDesign;
}

const ControlDesign& DesignOf(ControlId id) {
    for (const ControlDesign& design : kDesign) {
        if (design.id == id) {
            return design;
        }
    }
    // Reached for kIdIntervalSpin and kIdTargetLabel, which have no entry in the table.
    throw std::out_of_range("control without a design");
}

int ScaleToDpi(int value, int dpi) {
    const std::int64_t product = std::int64_t{value} * dpi;
    const std::int64_t half = kDesignDpi / 2;
    // Division truncates toward zero, so half is added to the magnitude: 13 at 120 dpi gives 1608
    // / 96 = 16, and -3 at 144 dpi gives -5.
    return static_cast<int>(product >= 0 ? (product + half) / kDesignDpi
                                         : -((-product + half) / kDesignDpi));
}

Bounds PlaceControl(const ControlDesign& design, int dpi, int clientWidth, int clientHeight) {
    Bounds placed{ScaleToDpi(design.bounds.left, dpi), ScaleToDpi(design.bounds.top, dpi),
                  ScaleToDpi(design.bounds.width, dpi), ScaleToDpi(design.bounds.height, dpi)};
    // A docked control ignores its anchors: a 19 pixel bar in a client 200 high gets top 181.
    if (design.dockBottom) {
        return {0, clientHeight - placed.height, clientWidth, placed.height};
    }
    const int designWidth = ScaleToDpi(kDesignClientWidth, dpi);
    const int designHeight = ScaleToDpi(kDesignClientHeight, dpi);
    PlaceAxis(placed.left, placed.width, (design.anchors & kAnchorLeft) != 0,
              (design.anchors & kAnchorRight) != 0, designWidth, clientWidth);
    PlaceAxis(placed.top, placed.height, (design.anchors & kAnchorTop) != 0,
              (design.anchors & kAnchorBottom) != 0, designHeight, clientHeight);
    return placed;
}

Bounds PlaceTargetLabel(const Bounds& target, int dpi, int labelWidth, int labelHeight) {
    return {target.left, target.top - ScaleToDpi(kLabelSpacing, dpi) - labelHeight, labelWidth,
            labelHeight};
}

Bounds IntervalEditPart(const Bounds& field, int dpi) {
    // Capping at the field's width keeps the edit from going negative; a field of 77 at 96 dpi
    // splits into 60 and 17.
    const int spin = std::min(field.width, ScaleToDpi(kSpinButtonWidth, dpi));
    return {field.left, field.top, field.width - spin, field.height};
}

Bounds IntervalSpinPart(const Bounds& field, int dpi) {
    const int spin = std::min(field.width, ScaleToDpi(kSpinButtonWidth, dpi));
    return {field.left + field.width - spin, field.top, spin, field.height};
}

}  // namespace zephrant::win32
