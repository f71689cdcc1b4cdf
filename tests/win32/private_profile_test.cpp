// What the Windows INI layer adds around the system's routines.

#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/platform.h"
#include "support/private_profile.h"
#include "support/win32/wide_text.h"
#include "tests/support/temp_folder.h"

namespace zephrant::testing {
namespace {

// How a write to path ends: "refused" when it raises the error for path.
std::string WriteOutcome(const std::string& path, bool throughDraft) {
    try {
        if (throughDraft) {
            ProfileDraft draft(path);
            draft.WriteString("A", "K", "2");
            return draft.Commit() ? "written" : "not committed";
        }
        ProfileWriteString(path, "A", "K", "2");
        return "written";
    } catch (const ProfileWriteError& error) {
        return std::string(error.what()) == "Unable to write to " + path ? "refused" : error.what();
    }
}

const char* WayOf(bool throughDraft) {
    return throughDraft ? "through a draft" : "ProfileWriteString";
}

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

// Gives file a protected ACL that lets everyone read, delete and change the
// ACL, but not write. False when the system refuses it.
bool DenyWriting(const std::string& file) {
    BYTE everyone[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof everyone;
    if (!CreateWellKnownSid(WinWorldSid, nullptr, everyone, &sidSize)) {
        return false;
    }
    BYTE buffer[256];
    const auto acl = reinterpret_cast<PACL>(buffer);
    if (!InitializeAcl(acl, sizeof buffer, ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_READ | DELETE | READ_CONTROL | WRITE_DAC,
                             everyone)) {
        return false;
    }
    std::wstring name = win32::Widen(file);
    return SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                 nullptr, nullptr, acl, nullptr) == ERROR_SUCCESS;
}

// Replacing needs only the folder's permission; a file the ACL keeps the
// user from writing is refused as a read-only one is.
TEST(WindowsProfile, AFileWhoseAclDeniesWritingIsRefused) {
    for (const bool throughDraft : {false, true}) {
        SCOPED_TRACE(WayOf(throughDraft));
        TempFolder folder;
        const std::string path = folder.File("settings.ini");
        WriteFile(PathOfText(path), "[A]\r\nK=1\r\n");
        ASSERT_TRUE(DenyWriting(path));
        const HANDLE probe = CreateFileW(win32::Widen(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe != INVALID_HANDLE_VALUE) {
            CloseHandle(probe);
            GTEST_SKIP() << "this system (Wine) keeps a file's ACL but does not enforce it";
        }

        EXPECT_EQ(WriteOutcome(path, throughDraft), "refused");
        EXPECT_EQ(ReadFile(PathOfText(path)), "[A]\r\nK=1\r\n");
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
    }
}

// Whether the system's replace gives the new file the old one's attributes;
// Wine's does not.
bool ReplaceKeepsAttributes(const TempFolder& folder) {
    const std::wstring old = win32::Widen(folder.File("old.probe"));
    const std::wstring replacement = win32::Widen(folder.File("new.probe"));
    WriteFile(folder / "old.probe", "");
    WriteFile(folder / "new.probe", "");
    const bool kept =
        SetFileAttributesW(old.c_str(), FILE_ATTRIBUTE_HIDDEN) &&
        ReplaceFileW(old.c_str(), replacement.c_str(), nullptr, 0, nullptr, nullptr) &&
        (GetFileAttributesW(old.c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0;
    SetFileAttributesW(old.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(old.c_str());
    DeleteFileW(replacement.c_str());
    return kept;
}

// The system's replace gives the new file the old one's attributes, ACL and
// streams; a move would bring the copy's own.
TEST(WindowsProfile, TheReplacedFileKeepsItsAttributes) {
    if (!ReplaceKeepsAttributes(TempFolder())) {
        GTEST_SKIP() << "this system's ReplaceFileW (Wine's) carries no attributes over";
    }
    for (const bool throughDraft : {false, true}) {
        SCOPED_TRACE(WayOf(throughDraft));
        TempFolder folder;
        const std::string path = folder.File("settings.ini");
        WriteFile(PathOfText(path), "[A]\r\nK=1\r\n");
        const std::wstring name = win32::Widen(path);
        ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN));

        EXPECT_EQ(WriteOutcome(path, throughDraft), "written");
        EXPECT_EQ(ReadFile(PathOfText(path)), "[A]\r\nK=2\r\n");
        EXPECT_NE(GetFileAttributesW(name.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
    }
}

// A symbolic link stays, and the file it leads to is written; a link that
// leads nowhere is refused rather than replaced by a plain file.
TEST(WindowsProfile, ALinkStaysAndADanglingOneIsRefused) {
    for (const bool throughDraft : {false, true}) {
        SCOPED_TRACE(WayOf(throughDraft));
        TempFolder folder;
        const std::string target = folder.File("real.ini");
        const std::string link = folder.File("settings.ini");
        WriteFile(PathOfText(target), "[A]\r\nK=1\r\n");
        const std::wstring linkName = win32::Widen(link);
        const auto isLink = [&] {
            const DWORD attributes = GetFileAttributesW(linkName.c_str());
            return attributes != INVALID_FILE_ATTRIBUTES &&
                   (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        };
        // Wine's CreateSymbolicLinkW reports success and makes nothing.
        if (!CreateSymbolicLinkW(linkName.c_str(), win32::Widen(target).c_str(),
                                 SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
            !isLink()) {
            GTEST_SKIP() << "this system makes no symbolic links for this user";
        }

        EXPECT_EQ(WriteOutcome(link, throughDraft), "written");
        EXPECT_TRUE(isLink());
        EXPECT_EQ(ReadFile(PathOfText(target)), "[A]\r\nK=2\r\n");

        ASSERT_TRUE(DeleteFileW(win32::Widen(target).c_str()));
        EXPECT_EQ(WriteOutcome(link, throughDraft), "refused");
        EXPECT_TRUE(isLink());
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
    }
}

// The settings' folder, made before the first save when it is missing.
TEST(WindowsProfile, TheFolderOfASettingsFileIsMadeWithItsParents) {
    TempFolder folder;
    EXPECT_TRUE(MakeFolderOf(folder.File("a\\b c\\settings.ini")));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a" / "b c"));
    // Already there.
    EXPECT_TRUE(MakeFolderOf(folder.File("a\\b c\\settings.ini")));
    // A file stands where a folder would have to be.
    std::ofstream(folder / "file") << "x";
    EXPECT_FALSE(MakeFolderOf(folder.File("file\\inside\\settings.ini")));
}

}  // namespace
}  // namespace zephrant::testing
