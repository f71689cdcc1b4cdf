/*
 * Checks the design table that the other form code looks controls up in. The id order comes first,
 * because a control's id doubles as its index; the tab order is then compared with the table from
 * both sides, and the rectangles with the client sizes.
 */
#include "ui/form/design.h"

#include "ui/form/timings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zephrant::form {
namespace {

TEST(Design, IsInTheOrderOfItsIdsAndNamesEachControlOnce) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < Design().size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(Design()[i].id), i) << Design()[i].name;
        EXPECT_TRUE(names.insert(Design()[i].name).second) << Design()[i].name;
    }
    EXPECT_EQ(Design().size(), kControlCount);
}

TEST(Design, TabOrderFollowsTheDesignsNumbersAndLeavesOutLabelsAndTheStatusBar) {
    // Starts below 0, so a first stop numbered 0 passes. The strict comparison also fails when two
    // controls share a number.
    int previous = -1;
    for (const ControlId id : TabOrder()) {
        EXPECT_GT(DesignOf(id).tabOrder, previous) << DesignOf(id).name;
        previous = DesignOf(id).tabOrder;
    }
    std::size_t stops = 0;
    for (const ControlDesign& d : Design()) {
        stops += d.tabOrder != kNoTabStop ? 1 : 0;
        if (d.kind == ControlKind::Label || d.kind == ControlKind::StatusBar) {
            EXPECT_EQ(d.tabOrder, kNoTabStop) << d.name;
        }
    }
    // The first loop sees just what TabOrder() returns; this count catches a stop it leaves out.
    EXPECT_EQ(stops, TabOrder().size());
}

TEST(Design, TheDesignFitsItsClientAreaAndTheMinimumKeepsTheRightColumnClearOfReset) {
    for (const ControlDesign& d : Design()) {
        EXPECT_LE(d.design.Right(), kDesignClientWidth) << d.name;
        EXPECT_LE(d.design.top + d.design.height, kDesignClientHeight) << d.name;
    }
    const int rightColumn = DesignOf(ControlId::btnAutoRun).design.left;
    // Reset's right edge stays put while the right column moves left by the whole shrink.
    const int shrink = kDesignClientWidth - kMinimumClientWidth;
    EXPECT_GE(rightColumn - shrink, DesignOf(ControlId::btnReset).design.Right());
}

TEST(Timings, ThePlatformsDoubleClickTimeUnlessItTellsNone) {
    EXPECT_EQ(DoubleClickTime(500), 500);
    EXPECT_EQ(DoubleClickTime(0), kDoubleClickFallbackMs);
    EXPECT_EQ(DoubleClickTime(-1), kDoubleClickFallbackMs);
}

}  // namespace
}  // namespace zephrant::form
