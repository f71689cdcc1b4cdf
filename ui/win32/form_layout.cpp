#include "ui/win32/form_layout.h"

#include <algorithm>

namespace zephrant::win32 {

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
