#pragma once

// The control that has the focus when the window first shows, in every
// front end.

#include "ui/form/design.h"

namespace zephrant::form {

inline constexpr ControlId kInitialFocus = ControlId::btnRun;

}  // namespace zephrant::form
