/*
 * Compares the program's title, error box text and about text with the exact strings expected. The
 * title and error cases are tables of input and result, and each failure names its input.
 */
#include "support/messages.h"

#include <gtest/gtest.h>

#include <utility>

#include "support/version_text.h"

namespace zephrant {
namespace {

TEST(ApplicationTitle, IsTheNameUpToItsFirstDotWithLaterLettersInLowerCase) {
    // The first letter keeps its case, so "my-Timer" becomes "my-timer", not "My-timer".
    const std::pair<const char*, const char*> cases[] = {
        {"zephrant", "zephrant"},
        {"zephrant.exe", "zephrant"},
        {"ZEPHRANT.EXE", "Zephrant"},
        {"My.Timer.exe", "My"},
        {"my-Timer", "my-timer"},
        {".hidden", ""},
        {"", ""},
    };
    for (const auto& [name, title] : cases) {
        EXPECT_EQ(ApplicationTitle(name), title) << name;
    }
}

TEST(ApplicationTitle, OfTheRunningProgramUsesItsFileNameOnly) {
    // This is the name of the test program itself, so renaming that program means changing this
    // string.
    EXPECT_EQ(ProgramTitle(), "support_tests");
}

// In ASCII "/" comes directly after ".", so a path ending in a slash still gets its dot.
TEST(ErrorBoxText, AddsAFinalDotOnlyAfterCharactersThatSortAfterIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"Unable to write to /a/settings.ini", "Unable to write to /a/settings.ini."},
        {"Unable to write to /a/b/", "Unable to write to /a/b/."},
        // "'" and "!" sort before "."
        {"Failed to set data for 'zephrant'", "Failed to set data for 'zephrant'"},
        {"Broken!", "Broken!"},
        {"Done.", "Done."},
        {"", ""},
    };
    for (const auto& [message, shown] : cases) {
        EXPECT_EQ(ErrorBoxText(message), shown) << message;
    }
}

TEST(AboutText, EndsWithTheShortVersion) {
    // CRLF is expected as four plain letters, not as a line break.
    EXPECT_EQ(AboutText(),
              "Zephrant CRLF This incredibly small utility will start an application/alarm at "
              "every x minutes. CRLF Version: " +
                  ProgramVersionShort());
}

}  // namespace
}  // namespace zephrant
