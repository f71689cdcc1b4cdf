/*
 * Pins down the three rules of the interval field: which typed characters it takes, what a step
 * makes of its text, and what leaving it corrects. Stepping and leaving share the range 3 to
 * 10000000 but treat unreadable text differently: a step replaces it with a number, while leaving
 * keeps it.
 */
#include "ui/form/interval_field.h"

#include <gtest/gtest.h>

namespace zephrant::form {
namespace {

TEST(IntervalField, TakesDigitsSignsTheSeparatorAndControlCharactersOnly) {
    struct Case {
        char32_t typed;
        bool taken;
    };
    const Case cases[] = {
        {U'0', true},       {U'9', true},       {U'+', true},   {U'-', true},  {U',', true},
        {U'\b', true},  // Backspace as a character
        {0x01, true},   // Ctrl+A
        {0x1F, true},       {U'\r', false},     {U'\n', false}, {U' ', false}, {U'.', false},
        {U'a', false},      {U'$', false},      {U'x', false},  {0x7F, false},  // Ctrl+Backspace
        {U'\u00e9', false}, {U'\u0660', false},  // Arabic-Indic zero: not a digit here
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IntervalTakesTyped(c.typed, U","), c.taken) << static_cast<unsigned>(c.typed);
    }
    // A separator of more than one character: each of them.
    EXPECT_TRUE(IntervalTakesTyped(U'\u066B', U"\u066B"));
}

TEST(IntervalField, StepsByTenThroughTheClamp) {
    struct Case {
        const char* text;
        int steps;
        std::int32_t expected;
    };
    // The step is added before the clamp: "-5" gives -5 + 10 = 5, where clamping first would give
    // 13. "abc" counts as 3, so it becomes 13. 2147483647 + 10 doesn't fit in 32 bits and must
    // still end at the upper limit, not wrap round.
    const Case cases[] = {
        {"60", 1, 70},
        {"60", -1, 50},
        {"9999995", 1, 10000000},
        {"5", -1, 3},
        {"abc", 1, 13},
        {"-5", 1, 5},
        {"0x10", 1, 26},
        {"2147483647", 1, 10000000},
        {"-2147483648", -1, 3},
        {"60", 3, 90},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SteppedInterval(c.text, c.steps), c.expected) << c.text;
    }
}

TEST(IntervalField, LeavingTheFieldClampsOnlyAnIntegerOutsideTheRange) {
    EXPECT_EQ(IntervalOnFocusLeave("0"), 3);
    EXPECT_EQ(IntervalOnFocusLeave("-5"), 3);
    EXPECT_EQ(IntervalOnFocusLeave("10000001"), 10000000);
    // A hexadecimal text is read as a signed 32-bit number, so it falls below the range.
    EXPECT_EQ(IntervalOnFocusLeave("$FFFFFFFF"), 3);  // -1
    EXPECT_EQ(IntervalOnFocusLeave("60"), std::nullopt);
    EXPECT_EQ(IntervalOnFocusLeave("3"), std::nullopt);
    // Not an integer: stays as typed, reading as 3.
    EXPECT_EQ(IntervalOnFocusLeave("12a"), std::nullopt);
    EXPECT_EQ(IntervalOnFocusLeave(""), std::nullopt);
}

}  // namespace
}  // namespace zephrant::form
