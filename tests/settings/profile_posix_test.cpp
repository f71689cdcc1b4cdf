// What the POSIX private-profile writer promises beyond the shared rules: the
// replaced file keeps its permissions and its symbolic link, a file that may
// not be written is not replaced, and a write that fails half-way leaves the
// old file whole.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "settings/settings.h"
#include "support/private_profile.h"
#include "tests/settings/fake_settings_view.h"
#include "tests/settings/file_size_limit_posix.h"
#include "tests/support/temp_folder.h"

namespace zephrant {
namespace {

namespace fs = std::filesystem;
using testing::FakeSettingsView;
using testing::FileSizeLimit;
using testing::ReadIfPresent;
using testing::TempFolder;
using testing::WriteFile;

TEST(ProfilePosixTest, ReplacedFileKeepsItsPermissions) {
    TempFolder folder;
    const std::string path = folder.File("test.ini");
    WriteFile(path, "[A]\nK=1\n");
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(path, mode);

    ProfileWriteString(path, "A", "K", "2");

    EXPECT_EQ(fs::status(path).permissions(), mode);
    EXPECT_EQ(ReadIfPresent(path), "[A]\nK=2\n");
}

TEST(ProfilePosixTest, WriteThroughSymbolicLinkKeepsTheLink) {
    TempFolder folder;
    const std::string target = folder.File("real.ini");
    const std::string link = folder.File("test.ini");
    WriteFile(target, "[A]\nK=1\n");
    fs::create_symlink(target, link);

    ProfileWriteString(link, "A", "K", "2");

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadIfPresent(target), "[A]\nK=2\n");
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"real.ini", "test.ini"}));
}

// How a write to path ends: "refused" when it raises the error for path.
std::string WriteOutcome(const std::string& path, bool wholeSave) {
    try {
        if (wholeSave) {
            TMySimpleTimer ticker(1000, [](TMySimpleTimer&) {});
            SaveSettings(FakeSettingsView(), ticker, path);
        } else {
            ProfileWriteString(path, "A", "K", "2");
        }
        return "written";
    } catch (const ProfileWriteError& error) {
        return error.what() == "Unable to write to " + path ? "refused" : error.what();
    }
}

TEST(ProfilePosixTest, ReadOnlyFileIsRefusedAndKeptAsItIs) {
    // A file that nobody may write is read-only, root included (who could
    // replace it, as the folder allows that): the user made it so on purpose.
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    for (const bool wholeSave : {false, true}) {
        SCOPED_TRACE(wholeSave ? "SaveSettings" : "ProfileWriteString");
        TempFolder folder;
        const std::string path = folder.File("settings.ini");
        WriteFile(path, "[A]\nK=1\n", readOnly);

        EXPECT_EQ(WriteOutcome(path, wholeSave), "refused");

        EXPECT_EQ(ReadIfPresent(path), "[A]\nK=1\n");
        EXPECT_EQ(fs::status(path).permissions(), readOnly);
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
    }
}

TEST(ProfilePosixTest, FileTheUserMayNotWriteIsRefusedThoughTheFolderAllowsAReplace) {
    // Another user's file, readable but not writable for us, in a folder that
    // everyone may write to. The test needs root to be that other user.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give the file to one user and write as another";
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TempFolder folder;
    fs::permissions(folder.Path(), fs::perms::all);
    const std::string path = folder.File("settings.ini");
    WriteFile(path, "[A]\nK=1\n",
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);

    for (const bool wholeSave : {false, true}) {
        SCOPED_TRACE(wholeSave ? "SaveSettings" : "ProfileWriteString");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // An ordinary user from here on.
            if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
                ::_exit(3);
            }
            const std::string outcome = WriteOutcome(path, wholeSave);
            ::_exit(outcome == "refused" ? 0 : outcome == "written" ? 1 : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written, 2: another error, 3: no setuid";
        EXPECT_EQ(ReadIfPresent(path), "[A]\nK=1\n");
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 0u);
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
    }
}

TEST(ProfilePosixTest, FailedWriteLeavesOldFileWholeAndNoTemporaryFile) {
    TempFolder folder;
    const std::string path = folder.File("test.ini");
    const std::string old = "[A]\nK=1\nL=2\n";
    WriteFile(path, old);

    {
        const FileSizeLimit limit(old.size() + 8);
        try {
            ProfileWriteString(path, "A", "K", std::string(100, 'x'));
            ADD_FAILURE() << "the write went through";
        } catch (const ProfileWriteError& error) {
            EXPECT_STREQ(error.what(), ("Unable to write to " + path).c_str());
        }
    }

    EXPECT_EQ(ReadIfPresent(path), old);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"test.ini"});
}

}  // namespace
}  // namespace zephrant
