// The caption of the program's message boxes and the error box's text.

#include <gtest/gtest.h>

#include "ui/win32/message_boxes.h"

namespace zephrant::testing {
namespace {

TEST(ApplicationTitle, NameUpToTheFirstDotWithLaterLettersInLowerCase) {
    struct Case {
        const char* path;
        const char* title;
    };
    // The cases cover a dot in a folder name, which must not cut the title, a drive letter without
    // a backslash, a capital beyond ASCII, and a first letter that keeps its case.
    const Case cases[] = {
        {"C:\\Program Files\\Zephrant\\zephrant.exe", "zephrant"},
        {"C:\\Tools\\ZEPHRANT.EXE", "Zephrant"},
        {"C:\\Tools\\My.Timer.exe", "My"},
        {"C:\\dir.old\\Prog", "Prog"},
        {"D:ÉCOLE.exe", "École"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win32::ApplicationTitle(c.path), c.title) << c.path;
    }
}

TEST(ErrorBoxText, AddsAFinalDotOnlyAfterCharactersThatSortAfterIt) {
    EXPECT_EQ(win32::ErrorBoxText("Unable to write to C:\\x\\settings.ini"),
              "Unable to write to C:\\x\\settings.ini.");
    EXPECT_EQ(win32::ErrorBoxText("Failed to set data for 'zephrant'"),
              "Failed to set data for 'zephrant'");  // "'" sorts before "."
    EXPECT_EQ(win32::ErrorBoxText("Done."), "Done.");
    EXPECT_EQ(win32::ErrorBoxText("Stop!"), "Stop!");
    // "/" comes directly after "." in ASCII, so it gets a dot, while "!" comes before it and does
    // not. An empty text has no last character to compare and stays empty.
    EXPECT_EQ(win32::ErrorBoxText("C:\\dir/"), "C:\\dir/.");
    EXPECT_EQ(win32::ErrorBoxText(""), "");
}

}  // namespace
}  // namespace zephrant::testing
