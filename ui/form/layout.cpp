/*
 * Computes places in two passes of integer arithmetic. PlaceControl scales a design rectangle to
 * the dpi and applies its anchors one axis at a time; LayoutForm does this for the whole table,
 * then widens captions and shifts their neighbours. The second pass needs the results of the first
 * and changes only left and width, so vertical places stay as anchored. Each layout starts from
 * the design and not from the previous one, so rounding errors do not build up over repeated
 * resizing.
 */
#include "ui/form/layout.h"

#include <algorithm>
#include <cstdint>

namespace zephrant::form {
namespace {

// Halves away from zero.
int RoundedDivide(std::int64_t numerator, std::int64_t denominator) {
    // Adding half the denominator before dividing rounds to nearest: 144 over 96 gives (144 + 48)
    // / 96 = 2, and -144 gives -2 by way of its magnitude. The denominator must be positive.
    const std::int64_t half = denominator / 2;
    return static_cast<int>(numerator >= 0 ? (numerator + half) / denominator
                                           : -((-numerator + half) / denominator));
}

// One axis of the anchor rule, in device pixels except for the centred case.
void PlaceAxis(int& start, int& size, int designStart, int designSize, bool nearAnchor,
               bool farAnchor, int designExtent, int extent, int dpi) {
    start = ScaleToDpi(designStart, dpi);
    size = ScaleToDpi(designSize, dpi);
    const int growth = extent - ScaleToDpi(designExtent, dpi);
    if (nearAnchor && farAnchor) {
        // Growth is negative in a client smaller than the design; the floor of zero keeps the size
        // from following it below nothing.
        size = std::max(0, size + growth);
    } else if (farAnchor) {
        start += growth;
    } else if (!nearAnchor) {
        // The centre's fraction, in design pixels: centre * extent at dpi
        // over the design extent at dpi.
        const int centre = designStart + designSize / 2;
        // For btnRun in a client 484 wide at 96 dpi, the centre 193 moves to 193 * 484 / 384,
        // rounded to 243, and the left edge lands at 243 - 39 = 204.
        const int moved = RoundedDivide(std::int64_t{centre} * extent * kDesignDpi,
                                        std::int64_t{designExtent} * dpi);
        start = ScaleToDpi(moved - designSize / 2, dpi);
    }
}

}  // namespace

int ScaleToDpi(int value, int dpi) {
    return RoundedDivide(std::int64_t{value} * dpi, kDesignDpi);
}

Rect PlaceControl(const ControlDesign& design, int dpi, int clientWidth, int clientHeight) {
    if (design.dockBottom) {
        const int height = ScaleToDpi(design.design.height, dpi);
        return {0, clientHeight - height, clientWidth, height};
    }
    Rect placed;
    PlaceAxis(placed.left, placed.width, design.design.left, design.design.width,
              (design.anchors & kAnchorLeft) != 0, (design.anchors & kAnchorRight) != 0,
              kDesignClientWidth, clientWidth, dpi);
    PlaceAxis(placed.top, placed.height, design.design.top, design.design.height,
              (design.anchors & kAnchorTop) != 0, (design.anchors & kAnchorBottom) != 0,
              kDesignClientHeight, clientHeight, dpi);
    return placed;
}

FormLayout LayoutForm(int dpi, int clientWidth, int clientHeight, const CaptionNeeds& needs) {
    FormLayout layout;
    for (const ControlDesign& design : Design()) {
        layout[design.id] = PlaceControl(design, dpi, clientWidth, clientHeight);
    }
    using enum ControlId;

    // The interval's label keeps its right edge and grows to the left.
    Rect& label = layout[lblInterval];
    const int labelRight = label.Right();
    label.width = std::max(label.width, needs.intervalLabel);
    label.left = labelRight - label.width;
    // At 96 dpi the label's right edge is 7 + 87 = 94. A need of 110 would put its left at -16, so
    // it starts at 0 and the row moves 16 to the right, keeping the gap before the field.
    if (label.left < 0) {
        const int shift = -label.left;
        label.left = 0;
        for (const ControlId id : {spnTime, btnStart, btnStop, btnReset}) {
            layout[id].left += shift;
        }
    }

    // The target's label, then the two options after it.
    const int gap = ScaleToDpi(1, dpi);
    int previousRight = 0;
    for (const auto& [id, need] :
         {std::pair{lblPath, needs.targetLabel}, std::pair{chkRunOnce, needs.runOnce},
          std::pair{chkMakeNoise, needs.makeNoise}}) {
        Rect& r = layout[id];
        if (id != lblPath) {
            // At 96 dpi a target label needing 80 ends at 84, so the first option moves from 65 to
            // 85. That one then ends at 153 and pushes the second from 134 to 154.
            r.left = std::max(r.left, previousRight + gap);
        }
        r.width = std::max(r.width, need);
        previousRight = r.Right();
    }
    return layout;
}

}  // namespace zephrant::form
