// Typed reads and writes of the settings file object.

#include "settings/quarn_ini_file.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/settings/filled_lines.h"
#include "tests/support/temp_folder.h"

namespace zephrant::testing {
namespace {

class QuarnIniFileTest : public ::testing::Test {
  protected:
    // The file object over a file holding [S] with V set to value.
    TQuarnIniFile WithValue(const std::string& value) {
        // The value goes in raw, so blanks and quotes reach the reader as they stand. Each call
        // replaces the whole file, so no earlier case shows through.
        WriteFile(path_, "[S]\nV=" + value + "\n");
        return TQuarnIniFile(path_);
    }

    TempFolder folder_;
    // Must stay declared after folder_, because members are initialised in declaration order and
    // this one uses the folder.
    std::string path_ = folder_.File("settings.ini");
};

TEST_F(QuarnIniFileTest, ReadIntegerTakesIntegerTextOrTheFallback) {
    struct Case {
        const char* value;
        std::int32_t expected;
    };
    // The whole text must parse: "0x1G" gives the fallback 60, not 1. Hexadecimal may fill all 32
    // bits, so "$FFFFFFFF" is -1, while decimal 2147483648, one above INT32_MAX, falls back
    // instead of wrapping.
    const Case cases[] = {
        {"1", 1},           {"-5", -5},         {"0x10", 16},
        {"0X1f", 31},       {"0x", 60},         {"0x1G", 60},
        {"x1", 1},          {"$FFFFFFFF", -1},  {"-2147483648", INT32_MIN},
        {"2147483648", 60}, {"4294967296", 60}, {"abc", 60},
        {"12 ", 12},  // the reader trims the value
        {"\"7\"", 7},       {"", 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The file spells the names S and V, so the lower-case names here also check that lookup
        // ignores case.
        EXPECT_EQ(WithValue(c.value).ReadInteger("s", "v", 60), c.expected);
    }
    EXPECT_EQ(WithValue("1").ReadInteger("S", "missing", 60), 60);
}

TEST_F(QuarnIniFileTest, ReadBoolIsTheIntegerReadNotZero) {
    struct Case {
        const char* value;
        bool fallback;
        bool expected;
    };
    // "x1" is true because it reads as hexadecimal 1. Text that is no integer, "abc" or empty,
    // appears with both fallbacks, so a fixed answer could not pass.
    const Case cases[] = {
        {"1", false, true},  {"0", true, false},  {"2", false, true},
        {"-1", false, true}, {"x1", false, true}, {"abc", false, false},
        {"abc", true, true}, {"", true, true},    {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.fallback ? " / true" : " / false"));
        EXPECT_EQ(WithValue(c.value).ReadBool("S", "V", c.fallback), c.expected);
    }
}

TEST_F(QuarnIniFileTest, ValueExistsWhateverTheValue) {
    // Left has an empty value yet must count as present. Width stands only under User, so finding
    // it in WindowState would mean the search ran past its section.
    WriteFile(path_, "[WindowState]\nleft=\nTop=5\n[User]\nWidth=1\n");
    const TQuarnIniFile ini(path_);

    EXPECT_TRUE(ini.ValueExists("windowstate", "LEFT"));
    EXPECT_TRUE(ini.ValueExists("WindowState", "Top"));
    EXPECT_FALSE(ini.ValueExists("WindowState", "Width"));
    EXPECT_FALSE(ini.ValueExists("Timer", "Left"));
    EXPECT_FALSE(TQuarnIniFile(folder_.File("missing.ini")).ValueExists("WindowState", "Left"));
}

TEST_F(QuarnIniFileTest, WritesDecimalAndOneOrZero) {
    // No file exists yet, so the first write has to create both the file and its section.
    TQuarnIniFile ini(path_);
    ini.WriteInteger("S", "I", -5);
    ini.WriteInteger("S", "Max", INT32_MAX);
    ini.WriteBool("S", "T", true);
    ini.WriteBool("S", "F", false);
    ini.WriteString("S", "Text", "a b");

    // The lists are compared in order, so new keys must follow one another as they were written.
    EXPECT_EQ(FilledLines(*ReadIfPresent(path_)),
              FilledLines("[S]\nI=-5\nMax=2147483647\nT=1\nF=0\nText=a b\n"));
    EXPECT_EQ(ini.ReadString("s", "text", "fb"), "a b");
}

}  // namespace
}  // namespace zephrant::testing
