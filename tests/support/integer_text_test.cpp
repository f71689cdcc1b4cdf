/*
 * Checks with tables of texts which ones ParseIntegerText turns into a 32-bit number and which
 * give no value, then checks that IntegerTextOr replaces just the missing values with its
 * fallback. Each failure message quotes the text, so that blanks in it can be seen.
 */
#include "support/integer_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace zephrant {
namespace {

constexpr std::int32_t kMin = INT32_MIN;
constexpr std::int32_t kMax = INT32_MAX;

// Hex digits are taken as a 32-bit pattern, so "$80000000" gives kMin, while the same number in
// decimal, 2147483648, is out of range. Leading zeros do not count towards the length in either
// form.
TEST(ParseIntegerTextTest, Valid) {
    const struct {
        std::string text;
        std::int32_t expected;
    } cases[] = {
        {"0", 0},
        {"60", 60},
        {"+60", 60},
        {"-60", -60},
        {"   60", 60},
        {"  -7", -7},
        {"007", 7},
        {"-0", 0},
        {"2147483647", kMax},
        {"-2147483648", kMin},
        {"00000000000002147483647", kMax},
        {"0x10", 16},
        {"0X10", 16},
        {"x10", 16},
        {"X1f", 31},
        {"$10", 16},
        {"$fF", 255},
        {"$FFFFFFFF", -1},
        {"$7FFFFFFF", kMax},
        {"$80000000", kMin},
        {"$0000000FF", 255},
        {"0x000000000000FFFFFFFF", -1},
        {"$0", 0},
        {"-$10", -16},
        {"+$10", 16},
        {"-0x1", -1},
        // the sign applies to the 32-bit pattern
        {"-$FFFFFFFF", 1},
        {"-$80000000", kMin},
        {" $A", 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseIntegerText(c.text), std::optional(c.expected)) << "\"" << c.text << "\"";
    }
}

// The last text is built with its length, 2, because a plain literal would end at the zero and
// become the valid "1".
TEST(ParseIntegerTextTest, Invalid) {
    const std::string cases[] = {
        "",
        " ",
        "-",
        "+",
        "abc",
        "12 ",
        "12a",
        "1 2",
        "- 1",
        "+-1",
        "--1",
        "1.5",
        "1e3",
        "2147483648",
        "-2147483649",
        "99999999999",
        "$",
        "0x",
        "x",
        "-$",
        "$G",
        "$123456789",  // nine significant hex digits
        "0x1FFFFFFFF",
        "$ 1",
        "0x-1",
        "$$1",
        "0xx1",
        "\t1",  // only spaces count as leading blanks
        "\n1",
        std::string("1\0", 2),
    };
    for (const auto& text : cases) {
        EXPECT_EQ(ParseIntegerText(text), std::nullopt) << "\"" << text << "\"";
    }
}

// A parsed 0 or -1 is a result like any other and is not replaced; a number out of range is.
TEST(IntegerTextOrTest, FallsBackOnlyForNonIntegers) {
    EXPECT_EQ(IntegerTextOr("120", 60), 120);
    EXPECT_EQ(IntegerTextOr("0", 60), 0);
    EXPECT_EQ(IntegerTextOr("$FFFFFFFF", 60), -1);
    EXPECT_EQ(IntegerTextOr("12 ", 60), 60);
    EXPECT_EQ(IntegerTextOr("", 60), 60);
    EXPECT_EQ(IntegerTextOr("2147483648", -5), -5);
}

}  // namespace
}  // namespace zephrant
