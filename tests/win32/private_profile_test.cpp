// What the Windows INI layer adds around the system's routines.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/private_profile.h"
#include "support/win32/wide_text.h"
#include "tests/support/temp_folder.h"

namespace zephrant::testing {
namespace {

TEST(WindowsProfile, AReadOnlyFileRefusesTheWriteAndStaysAsItWas) {
    for (const bool throughDraft : {false, true}) {
        SCOPED_TRACE(throughDraft ? "through a draft" : "ProfileWriteString");
        TempFolder folder;
        const std::string path = folder.File("settings.ini");
        WriteFile(PathOfText(path), "[A]\r\nK=1\r\n");
        SetFileAttributesW(win32::Widen(path).c_str(), FILE_ATTRIBUTE_READONLY);

        try {
            if (throughDraft) {
                ProfileDraft draft(path);
                draft.WriteString("A", "K", "2");
                draft.Commit();
            } else {
                ProfileWriteString(path, "A", "K", "2");
            }
            ADD_FAILURE() << "the write went through";
        } catch (const ProfileWriteError& error) {
            EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
        }
        EXPECT_EQ(ReadFile(PathOfText(path)), "[A]\r\nK=1\r\n");
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
    }
}

// The system rewrites the whole copy for every write, so a write it fails
// may have cut the draft short: such a draft never takes the file's place.
TEST(WindowsProfile, ADraftTheSystemFailedToWriteIsNotCommitted) {
    TempFolder folder;
    const std::string path = folder.File("settings.ini");
    WriteFile(PathOfText(path), "[A]\r\nK=1\r\n");
    {
        ProfileDraft draft(path);
        draft.WriteString("A", "K", "2");
        // Another program holding the copy open without sharing it, as a
        // virus scanner may, makes the system's next write fail.
        const HANDLE held = CreateFileW(win32::Widen(draft.Path()).c_str(), GENERIC_READ, 0,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        EXPECT_THROW(draft.WriteString("A", "L", "3"), ProfileWriteError);
        CloseHandle(held);
        EXPECT_FALSE(draft.Commit());
    }
    EXPECT_EQ(ReadFile(PathOfText(path)), "[A]\r\nK=1\r\n");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
}

TEST(WindowsProfile, AMissingFolderRefusesTheWrite) {
    TempFolder folder;
    const std::string path = folder.File("missing\\settings.ini");
    EXPECT_THROW(ProfileWriteString(path, "A", "K", "2"), ProfileWriteError);
    EXPECT_TRUE(folder.Entries().empty());
}

// The system would look for a bare name in the Windows folder.
TEST(WindowsProfile, ABareNameIsAFileInTheCurrentFolder) {
    TempFolder folder;
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(win32::Widen(folder.Text()).c_str()));

    ProfileWriteString("zephrant-bare.ini", "A", "K", "here");
    const std::string read = ProfileReadString("zephrant-bare.ini", "A", "K", "fb");
    SetCurrentDirectoryW(previous);

    EXPECT_EQ(read, "here");
    EXPECT_EQ(ReadFile(folder / "zephrant-bare.ini"), "[A]\r\nK=here\r\n");
}

// The manifest makes UTF-8 the code page of the narrow file, so any target
// survives and the file reads the same as the Linux edition's.
TEST(WindowsProfile, TextsOutsideTheOldCodePagesRoundTripAsUtf8) {
    TempFolder folder;
    const std::string path = folder.File("settings.ini");
    const std::string target = "C:\\M\xC3\xBCll\\\xE6\x97\xA5\xE6\x9C\xAC\\run.bat";

    ProfileWriteString(path, "User", "edtPath", target);
    EXPECT_EQ(ProfileReadString(path, "User", "edtPath", "fb"), target);
    EXPECT_EQ(ReadFile(PathOfText(path)), "[User]\r\nedtPath=" + target + "\r\n");
}

// The system trims a default's trailing blanks; a fallback comes back whole.
TEST(WindowsProfile, TheFallbackComesBackAsGiven) {
    TempFolder folder;
    const std::string path = folder.File("settings.ini");
    WriteFile(PathOfText(path), "[A]\r\nK=1\r\n");
    const std::string fallback = "\"quoted\"  " + std::string(3000, 'f') + "  ";
    EXPECT_EQ(ProfileReadString(path, "A", "L", fallback), fallback);
    EXPECT_EQ(ProfileReadString(path, "B", "K", " fb "), " fb ");
    EXPECT_EQ(ProfileReadString(folder.File("missing.ini"), "A", "K", ""), "");
}

TEST(WindowsProfile, ManyKeysAreAllListed) {
    TempFolder folder;
    const std::string path = folder.File("settings.ini");
    std::string text = "[A]\r\n";
    std::vector<std::string> expected;
    for (int i = 0; i < 2000; ++i) {
        expected.push_back("Key" + std::to_string(i));
        text += expected.back() + "=1\r\n";
    }
    WriteFile(PathOfText(path), text);
    EXPECT_EQ(ProfileReadKeys(path, "A"), expected);
}

}  // namespace
}  // namespace zephrant::testing
