/*
 * Checks what Enter does for the control that has the focus: buttons press themselves, the path
 * and the check boxes pass it to the default button, and the interval refuses it.
 */
#include "ui/form/keys.h"

#include <gtest/gtest.h>

namespace zephrant::form {
namespace {

TEST(Enter, PressesAFocusedButtonTheDefaultElsewhereAndIsRefusedByTheInterval) {
    using enum ControlId;
    struct Case {
        ControlId focused;
        EnterAction action;
    };
    const Case cases[] = {
        {btnRun, EnterAction::PressFocused},     {btnStop, EnterAction::PressFocused},
        {btnBrowse, EnterAction::PressFocused},  {edtPath, EnterAction::PressDefault},
        {chkRunOnce, EnterAction::PressDefault}, {chkMakeNoise, EnterAction::PressDefault},
        {spnTime, EnterAction::Refuse},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EnterActionFor(c.focused, false), c.action) << DesignOf(c.focused).name;
        // With the second argument true the focus no longer matters, even for the interval.
        EXPECT_EQ(EnterActionFor(c.focused, true), EnterAction::Nothing)
            << DesignOf(c.focused).name;
    }
}

}  // namespace
}  // namespace zephrant::form
