// Opening targets, tones, and the program's folder on the real system.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/platform.h"
#include "support/win32/wide_text.h"
#include "tests/support/temp_folder.h"

namespace zephrant::testing {
namespace {

// The shell starts a batch file in its own console and returns at once, so
// wait for its marker with a generous deadline.
std::string WaitForContent(const std::string& path) {
    // A steady clock keeps the deadline right even when the system time is changed during the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string content = ReadFile(PathOfText(path));
        // The script's file can exist before its line is complete, so only the line end shows that
        // the text is whole.
        if (content.find("\r\n") != std::string::npos) {
            return content;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Past the deadline, whatever is there is returned, so the caller's comparison fails and shows
    // it.
    return ReadFile(PathOfText(path));
}

void WriteMarkerScript(const std::string& script, const std::string& marker) {
    // No blank stands before the redirection, because echo would write it too and the marker would
    // read "launched \r\n". The quotes keep a marker path with blanks in one piece.
    WriteFile(PathOfText(script), "@echo off\r\necho launched> \"" + marker + "\"\r\n");
}

TEST(OpenTarget, RunsABatchFile) {
    TempFolder folder;
    WriteMarkerScript(folder.File("launch.bat"), folder.File("marker.txt"));

    EXPECT_TRUE(OpenTarget(folder.File("launch.bat")));
    // A true result only says that the shell accepted the target; the marker proves that the
    // script ran. Waiting for it also keeps the folder in place until then.
    EXPECT_EQ(WaitForContent(folder.File("marker.txt")), "launched\r\n");
}

TEST(OpenTarget, ResolvesABareNameFromTheCurrentFolder) {
    TempFolder folder;
    WriteMarkerScript(folder.File("bare name.bat"), folder.File("marker.txt"));
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentFolder(folder.Text()));

    // Kept in a variable so that the old folder is restored before anything is checked.
    const bool opened = OpenTarget("bare name.bat");
    SetCurrentDirectoryW(previous);  // let the folder go before it is removed
    EXPECT_TRUE(opened);
    EXPECT_EQ(WaitForContent(folder.File("marker.txt")), "launched\r\n");
}

TEST(OpenTarget, AMissingTargetGivesFalse) {
    TempFolder folder;
    EXPECT_FALSE(OpenTarget(folder.File("missing.exe")));
    EXPECT_FALSE(OpenTarget(folder.File("missing.bat")));
}

TEST(BeepTone, NegativeArgumentsAreARangeError) {
    // Each argument is tried negative with the other one valid, so neither check can hide a
    // missing other. As an unsigned 32-bit number, -1 would turn into 4294967295.
    EXPECT_THROW(BeepTone(-1, 10), std::out_of_range);
    EXPECT_THROW(BeepTone(440, -1), std::out_of_range);
    EXPECT_NO_THROW(BeepTone(440, 10));
}

TEST(ProgramFolder, IsTheExecutablesFolderWithItsSeparator) {
    const std::string path = ProgramPath();
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    // Ties the test to the program's file name, win32_tests.exe, and shows that folder and name
    // join without a further separator.
    EXPECT_EQ(path, folder + "win32_tests.exe");
    EXPECT_TRUE(FileExists(folder + "win32_tests.exe"));
}

TEST(FileTests, ExistenceMeansAFileAndNotAFolder) {
    TempFolder folder;
    WriteFile(folder / "present.txt", "x");
    EXPECT_TRUE(FileExists(folder.File("present.txt")));
    EXPECT_FALSE(FileExists(folder.File("absent.txt")));
    EXPECT_FALSE(FileExists(folder.Text()));
    EXPECT_FALSE(FileExists(""));
}

TEST(FileTests, AWritableFolderIsProvedAndLeftClean) {
    TempFolder folder;
    EXPECT_TRUE(FolderIsWritable(folder.Text()));
    // The folder counts as writable with or without a closing backslash.
    EXPECT_TRUE(FolderIsWritable(folder.Text() + "\\"));
    EXPECT_FALSE(FolderIsWritable(folder.File("missing")));
    EXPECT_FALSE(FolderIsWritable(""));

    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(win32::Widen(folder.File("*")).c_str(), &found);
    int entries = 0;
    if (search != INVALID_HANDLE_VALUE) {
        // FindFirstFileW has already delivered an entry, so it is counted before the next is
        // fetched. The folder's own "." and ".." add 0; a file left behind by the writability
        // check would add 1.
        do {
            entries +=
                std::wstring(found.cFileName) != L"." && std::wstring(found.cFileName) != L"..";
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    EXPECT_EQ(entries, 0);
}

TEST(FileTests, UserConfigFolderIsUnderAppData) {
    wchar_t appData[MAX_PATH];
    // The call returns 0 when APPDATA is not set, and the comparison below would then have nothing
    // to build on.
    ASSERT_GT(GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH), 0u);
    EXPECT_EQ(UserConfigFolder(), win32::Narrow(appData) + "\\Zephrant\\");
}

}  // namespace
}  // namespace zephrant::testing
