/*
 * Runs the layout against the shared rows and against properties that hold between sizes.
 * PlaceControl places one control by its anchoring alone, and LayoutForm places the whole form and
 * may widen for captions, so the plain rows must come out the same from both.
 */
#include "ui/form/layout.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/form/caption_rows.h"
#include "tests/form/layout_rows.h"

namespace zephrant::form {

// Stands in Rect's own namespace, outside the unnamed one, because googletest finds it by
// argument-dependent lookup.
void PrintTo(const Rect& r, std::ostream* os) {
    *os << r.left << ", " << r.top << ", " << r.width << " x " << r.height;
}

namespace {

TEST(Layout, EveryRowLandsWhereTheDesignPutsIt) {
    for (const rows::LayoutRow& row : rows::kLayoutRows) {
        const Rect placed =
            PlaceControl(DesignOf(row.control), row.dpi, row.clientWidth, row.clientHeight);
        EXPECT_EQ(placed, row.expected) << DesignOf(row.control).name << " at " << row.clientWidth
                                        << " x " << row.clientHeight << ", " << row.dpi << " dpi";
        // Captions that need no more than their design leave the rule alone.
        EXPECT_EQ(LayoutForm(row.dpi, row.clientWidth, row.clientHeight)[row.control], row.expected)
            << DesignOf(row.control).name;
    }
}

TEST(Layout, AtTwiceTheDpiEvenSizesGiveTwiceThePlaces) {
    // What a front end that lays out in design pixels and lets the screen
    // double them shows.
    for (int width = kMinimumClientWidth; width <= 1920 / 2; ++width) {
        for (const ControlDesign& d : Design()) {
            // The height is doubled along with the width, from 150 to 300, since the
            // bottom-anchored controls depend on it.
            const Rect single = PlaceControl(d, 96, width, 150);
            const Rect twice = PlaceControl(d, 192, 2 * width, 300);
            EXPECT_EQ(twice,
                      (Rect{2 * single.left, 2 * single.top, 2 * single.width, 2 * single.height}))
                << d.name << " at " << width;
        }
    }
}

TEST(Layout, ScaleRoundsHalvesAwayFromZero) {
    EXPECT_EQ(ScaleToDpi(3, 144), 5);  // 4.5
    // -3 * 144 / 96 is -4.5; adding a half and rounding down would give -4.
    EXPECT_EQ(ScaleToDpi(-3, 144), -5);
    EXPECT_EQ(ScaleToDpi(13, 120), 16);  // 16.25
    EXPECT_EQ(ScaleToDpi(384, 192), 768);
}

TEST(Layout, AWideCaptionTakesTheRoomItNeeds) {
    for (const rows::CaptionRow& row : rows::CaptionRows()) {
        EXPECT_EQ(LayoutForm(row.dpi, row.clientWidth, row.clientHeight, row.needs)[row.control],
                  row.expected)
            << row.name << ": " << DesignOf(row.control).name;
    }
}

}  // namespace
}  // namespace zephrant::form
