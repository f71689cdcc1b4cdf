/*
 * Decides by the kind of the focused control and not by its id, so a new button gets its Enter
 * behaviour from its design row.
 */
#include "ui/form/keys.h"

namespace zephrant::form {

EnterAction EnterActionFor(ControlId focused, bool modifierHeld) {
    // Tested first, so a held modifier also overrides a focused button and the interval field.
    if (modifierHeld) {
        return EnterAction::Nothing;
    }
    switch (DesignOf(focused).kind) {
        case ControlKind::Button:
        case ControlKind::DefaultButton:
        case ControlKind::ImageButton:
            return EnterAction::PressFocused;
        case ControlKind::SpinEdit:
            return EnterAction::Refuse;
        case ControlKind::Edit:
        case ControlKind::CheckBox:
        case ControlKind::Label:
        case ControlKind::StatusBar:
            break;
    }
    return EnterAction::PressDefault;
}

}  // namespace zephrant::form
