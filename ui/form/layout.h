#pragma once

// Where each control goes when the window's client area has a given size at
// a given dpi: the one anchor rule and the one rule for the room a caption
// wider than its design takes. No window is touched here.

#include <array>

#include "ui/form/design.h"

namespace zephrant::form {

// value * dpi / 96, rounded to the nearest pixel, halves away from zero.
int ScaleToDpi(int value, int dpi);

// The anchor rule. The design is scaled to dpi; an edge anchored to a client
// edge keeps its scaled distance to it (both anchors: the control stretches);
// along an axis without anchors the control's centre keeps its fraction of
// the client size, rounded to the nearest design pixel and then scaled, so
// that a front end that lays out in design pixels and lets the screen scale
// them (Qt) lands where one that lays out in device pixels (Win32) does.
Rect PlaceControl(const ControlDesign& design, int dpi, int clientWidth, int clientHeight);

// The width each caption needs in the current font, in device pixels: the
// text for a label, the box, its gap and the text for a check box. A front
// end measures them; 0 asks for no more than the design.
struct CaptionNeeds {
    int intervalLabel = 0;
    int targetLabel = 0;
    int runOnce = 0;
    int makeNoise = 0;
};

// Every control's place, indexed by ControlId.
class FormLayout {
  public:
    const Rect& operator[](ControlId id) const { return rects_[static_cast<std::size_t>(id)]; }
    Rect& operator[](ControlId id) { return rects_[static_cast<std::size_t>(id)]; }

  private:
    std::array<Rect, kControlCount> rects_{};
};

// The anchor rule for every control, then the room for wide captions: a
// caption takes the width it needs, never less than its design. The
// interval's label, right-aligned next to its field, grows to the left; only
// where the client's left edge stops it does the rest of its row (the field,
// Start, Stop, Reset) move right by what is left over. The target's label and
// the two options grow to the right, and each control after them in their
// row moves right as far as it must to stay one design pixel clear.
FormLayout LayoutForm(int dpi, int clientWidth, int clientHeight, const CaptionNeeds& needs = {});

}  // namespace zephrant::form
