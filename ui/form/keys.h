#pragma once

// What the Enter key does in the window: "Execute now" is the default
// button, a push button with the focus is pressed itself, and the interval
// field keeps Enter for itself and refuses it. Shift, Ctrl or Alt with it
// make it do nothing. There is no cancel button: Esc does nothing.

#include "ui/form/design.h"

namespace zephrant::form {

enum class EnterAction { Nothing, PressFocused, PressDefault, Refuse };

// focused: the control with the focus.
EnterAction EnterActionFor(ControlId focused, bool modifierHeld);

}  // namespace zephrant::form
