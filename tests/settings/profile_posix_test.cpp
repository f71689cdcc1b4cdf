// What the POSIX private-profile writer promises beyond the shared rules: the
// replaced file keeps its permissions and its symbolic link, and a write that
// fails half-way leaves the old file whole.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/private_profile.h"
#include "tests/settings/file_size_limit_posix.h"
#include "tests/support/temp_folder.h"

namespace zephrant {
namespace {

namespace fs = std::filesystem;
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
