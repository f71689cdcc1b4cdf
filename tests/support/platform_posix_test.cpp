// The small POSIX services: the program's path and folder, the current
// folder, file tests and the configuration folder.

#include "support/platform.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/temp_folder.h"

namespace zephrant {
namespace {

namespace fs = std::filesystem;

// Puts one environment variable back when the scope ends, so a test may change it without
// affecting later tests in the same process.
class EnvironmentGuard {
  public:
    explicit EnvironmentGuard(const char* name) : name_(name) {
        // The value is copied, because a later setenv may invalidate the pointer that getenv
        // returns.
        if (const char* value = std::getenv(name)) {
            saved_ = value;
        }
    }
    ~EnvironmentGuard() {
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        } else {
            // A variable that was absent is removed again, since one set to an empty text is not
            // the same as one that is unset.
            unsetenv(name_);
        }
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the guard; the string literals used here
    // do.
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(ProgramFolderTest, FolderOfTheRunningExecutable) {
    const std::string path = ProgramPath();
    EXPECT_EQ(fs::path(path), fs::canonical("/proc/self/exe"));
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // The folder carries its closing slash, so adding the bare file name gives the full path
    // again.
    EXPECT_EQ(folder + fs::path(path).filename().string(), path);
    EXPECT_TRUE(FileExists(path));
}

// Leaving the test destroys folder before keep: the temporary folder is removed while it is still
// current, and only then does the process return to where it started.
TEST(SetCurrentFolderTest, ChangesOnlyToExistingFolders) {
    testing::CurrentFolderGuard keep;
    testing::TempFolder folder;
    ASSERT_TRUE(SetCurrentFolder(folder.Path().string() + "/"));
    // The system reports the current folder with symbolic links resolved, so the expected path is
    // resolved too.
    EXPECT_EQ(fs::current_path(), fs::canonical(folder.Path()));
    EXPECT_FALSE(SetCurrentFolder((folder / "missing").string()));
    EXPECT_FALSE(SetCurrentFolder(""));
    EXPECT_EQ(fs::current_path(), fs::canonical(folder.Path()));
}

TEST(FileExistsTest, OnlyRegularFiles) {
    testing::CurrentFolderGuard keep;
    testing::TempFolder folder;
    testing::WriteFile(folder / "settings.ini", "[x]\n");
    fs::create_directory(folder / "sub");
    // Links are followed: link counts as the file it leads to, while dangling leads nowhere.
    fs::create_symlink(folder / "settings.ini", folder / "link");
    fs::create_symlink(folder / "gone", folder / "dangling");

    EXPECT_TRUE(FileExists((folder / "settings.ini").string()));
    EXPECT_TRUE(FileExists((folder / "link").string()));
    EXPECT_FALSE(FileExists((folder / "dangling").string()));
    EXPECT_FALSE(FileExists((folder / "sub").string()));
    EXPECT_FALSE(FileExists((folder / "missing").string()));
    EXPECT_FALSE(FileExists(""));

    ASSERT_TRUE(SetCurrentFolder(folder.Path().string()));
    EXPECT_TRUE(FileExists("settings.ini"));
    EXPECT_FALSE(FileExists("sub"));
    // A bare name is not looked for on the search path.
    ASSERT_TRUE(fs::exists("/bin/sh"));
    EXPECT_FALSE(FileExists("sh"));
}

TEST(FolderIsWritableTest, NeedsAnExistingFolder) {
    testing::TempFolder folder;
    testing::WriteFile(folder / "file", "x");
    EXPECT_TRUE(FolderIsWritable(folder.Path().string()));
    EXPECT_TRUE(FolderIsWritable(folder.Path().string() + "/"));
    EXPECT_FALSE(FolderIsWritable((folder / "missing").string()));
    EXPECT_FALSE(FolderIsWritable((folder / "file").string()));
    EXPECT_FALSE(FolderIsWritable(""));
}

TEST(FolderIsWritableTest, ReadOnlyFolder) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root";
    }
    testing::TempFolder folder;
    fs::create_directory(folder / "locked");
    // Listing and entering stay allowed and only the write right is missing. The TempFolder
    // destructor gives it back before the removal.
    fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(FolderIsWritable((folder / "locked").string()));
}

// An installed program keeps its settings in the user's configuration folder,
// also when root runs it and could write to its folder.
TEST(FolderIsWritableTest, SystemProgramFoldersNeverQualify) {
    // Trailing and doubled slashes must make no difference. A folder that is missing on this
    // machine gives false as well.
    for (const char* folder : {"/usr/bin", "/usr/bin/", "/usr//bin", "/usr/local/bin", "/bin/",
                               "/usr/sbin", "/usr/local/games"}) {
        EXPECT_FALSE(FolderIsWritable(folder)) << folder;
    }
    // Only those folders themselves: one below them is judged by its rights.
    testing::TempFolder folder;
    // The path ends in usr/bin without being /usr/bin, so a check of the ending alone would fail
    // here.
    fs::create_directories(folder / "usr/bin");
    EXPECT_TRUE(FolderIsWritable((folder / "usr/bin").string()));
}

// HOME is fixed so that the fallback has a known result; both guards restore the earlier values.
TEST(UserConfigFolderTest, FollowsXdgRules) {
    EnvironmentGuard keepXdg("XDG_CONFIG_HOME");
    EnvironmentGuard keepHome("HOME");
    setenv("HOME", "/home/tester", 1);

    setenv("XDG_CONFIG_HOME", "/srv/config", 1);
    EXPECT_EQ(UserConfigFolder(), "/srv/config/zephrant/");
    // Two closing slashes still give a single one before zephrant.
    setenv("XDG_CONFIG_HOME", "/srv/config//", 1);
    EXPECT_EQ(UserConfigFolder(), "/srv/config/zephrant/");
    // A relative value is invalid and ignored.
    setenv("XDG_CONFIG_HOME", "config", 1);
    EXPECT_EQ(UserConfigFolder(), "/home/tester/.config/zephrant/");
    setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(UserConfigFolder(), "/home/tester/.config/zephrant/");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(UserConfigFolder(), "/home/tester/.config/zephrant/");
}

}  // namespace
}  // namespace zephrant
