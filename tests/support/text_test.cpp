/*
 * Checks the text routines, mostly against tables of inputs and expected results chosen around the
 * edges: empty text, missing or overlapping matches and extreme positions. The loops use
 * EXPECT_EQ, so one failing row does not hide the others, and print the row's input.
 */
#include "support/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace zephrant {
namespace {

TEST(ReverseStringTest, ReversesBytes) {
    EXPECT_EQ(ReverseString(""), "");
    EXPECT_EQ(ReverseString("a"), "a");
    EXPECT_EQ(ReverseString("1.7.1.12"), "21.1.7.1");
}

TEST(LastPosTest, Table) {
    const struct {
        std::string sub;
        std::string text;
        int expected;
    } cases[] = {
        {".", "1.7.1.12", 6},
        {".", "abc", 0},
        {"", "abc", 0},
        {"", "", 0},
        {"abcd", "abc", 0},
        {"abc", "abc", 1},
        {"a", "a", 1},
        {"ab", "abab", 3},
        {"aa", "aaa", 2},  // overlapping: the last start wins
        {".", ".x", 1},
        {".", "x.", 2},
        {"CRLF", "aCRLFbCRLFc", 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LastPos(c.sub, c.text), c.expected)
            << "sub \"" << c.sub << "\" text \"" << c.text << "\"";
    }
}

// Both ends count from 1 and are included. The length is to - from + 1, taken before a low start
// moves up to 1: -1 to 1 asks for three bytes and gives "abc". From INT_MIN to INT_MAX that length
// does not fit in an int.
TEST(CopyRangeTest, Table) {
    const struct {
        std::string text;
        int from;
        int to;
        std::string expected;
    } cases[] = {
        {"abc", 2, 1, ""},
        {"abc", 2, 9, "bc"},
        {"abc", 1, 3, "abc"},
        {"abc", 2, 2, "b"},
        {"abc", 3, 3, "c"},
        {"abc", 4, 9, ""},
        {"abc", 1, 0, ""},
        {"abc", 1, -1, ""},
        {"", 1, 5, ""},
        {"abcdef", -1, 1, "abc"},  // a start below 1 keeps the count of three
        {"abc", 0, 0, "a"},
        {"abc", INT_MIN, INT_MAX, "abc"},
        {"abc", INT_MAX, INT_MAX, ""},
        {"abc", INT_MAX, INT_MIN, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CopyRange(c.text, c.from, c.to), c.expected)
            << "\"" << c.text << "\" " << c.from << ".." << c.to;
    }
}

// The result runs from behind the last backslash or colon up to the last dot. With no dot after
// that separator it is empty, as for C:\dir.old\prog, whose only dot belongs to the folder.
TEST(NameWithoutExtensionTest, Table) {
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {"C:\\dir.old\\prog", ""},
        {"a.b.exe", "a.b"},
        {"C:\\Apps\\My Tool\\tick.exe", "tick"},
        {"C:tick.exe", "tick"},
        {"tick.exe", "tick"},
        {"tick", ""},
        {".hidden", ""},
        {"name.", "name"},
        {"", ""},
        // "/" is not a separator here, so the dot in the folder counts
        {"/opt/dir.d/zephrant", "/opt/dir"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameWithoutExtension(c.path), c.expected) << c.path;
    }
}

// Only the upper-case token becomes a line break. A single blank behind it is dropped; of two or
// more, two go, and so does one in front.
TEST(ExpandCRLFTest, Table) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"no token", "no token"},
        {"ACRLFB", "A\r\nB"},
        // one blank after the token: the blank in front survives
        {"A CRLF B", "A \r\nB"},
        // two blanks after: both neighbours go
        {"A CRLF  B", "A\r\nB"},
        // three after: one stays after the break
        {"A CRLF   B", "A\r\n B"},
        {"ACRLF B", "A\r\nB"},
        {"A CRLFB", "A \r\nB"},
        {"CRLFCRLF", "\r\n\r\n"},
        {"A CRLF B CRLF  C", "A \r\nB\r\nC"},
        {"a crlf b Crlf c", "a crlf b Crlf c"},
        {" CRLF  x", "\r\nx"},
        {"CRLF", "\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExpandCRLF(c.text), c.expected) << "\"" << c.text << "\"";
    }
}

}  // namespace
}  // namespace zephrant
