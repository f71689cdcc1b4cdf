// A save that the system refuses when it puts the new file in place: the old
// file stays as it was, byte for byte, and nothing is left beside it. The
// first save of a copy that keeps its settings in the user's folder.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/platform.h"
#include "support/private_profile.h"
#include "tests/settings/as_user_posix.h"
#include "tests/settings/fake_settings_view.h"
#include "tests/settings/file_size_limit_posix.h"
#include "tests/support/temp_folder.h"

namespace zephrant {
namespace {

namespace fs = std::filesystem;
using testing::ExitCodeAsUser;
using testing::FakeSettingsView;
using testing::FileSizeLimit;
using testing::ReadIfPresent;
using testing::TempFolder;

TEST(SettingsPosixTest, SaveThatCannotBeWrittenWholeLeavesTheOldFile) {
    TempFolder folder;
    const std::string path = folder.File("settings.ini");
    TMySimpleTimer ticker(1000, [](TMySimpleTimer&) {});
    FakeSettingsView view;
    SaveSettings(view, ticker, path);
    const std::optional<std::string> old = ReadIfPresent(path);

    // Left alone would still fit; the long target cannot.
    view.left = -12345;
    view.target = std::string(200, 't');
    {
        const FileSizeLimit limit(old->size() + 20);
        try {
            SaveSettings(view, ticker, path);
            ADD_FAILURE() << "the save went through";
        } catch (const ProfileWriteError& error) {
            EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
        }
    }

    EXPECT_EQ(ReadIfPresent(path), old);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
}

// A FIFO where settings.ini should be has no writer: opening it to read
// would wait for one forever. Loading takes the defaults and a save is
// refused, at once. The test runs them in a child it stops after a while, so
// that a hang fails the test instead of holding up the whole run.
TEST(SettingsPosixTest, AFifoInPlaceOfTheFileNeitherHangsTheLoadNorTheSave) {
    TempFolder folder;
    const std::string path = folder.File("settings.ini");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TMySimpleTimer ticker(1000, [](TMySimpleTimer&) {});
        FakeSettingsView view;
        LoadSettings(view, ticker, path, "default target");
        if (view.target != "default target") {
            ::_exit(1);
        }
        try {
            SaveSettings(view, ticker, path);
        } catch (const ProfileWriteError&) {
            ::_exit(0);
        }
        ::_exit(2);
    }
    int status = 0;
    pid_t ended = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the load or the save waits on the FIFO";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the load did not take the defaults, 2: the save "
                                         "went through";
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A copy whose folder the user may not write (as an installed one) keeps its
// settings in the user's configuration folder, which its first save makes.
TEST(SettingsPosixTest, FirstSaveOfAnInstalledCopyMakesTheConfigurationFolder) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run as a user who may not write the program's folder";
    }
    TempFolder folder;
    fs::permissions(folder.Path(), fs::perms::all);
    const std::string config = folder.File("config");

    const int code = ExitCodeAsUser({2003, 2003, {}}, [&] {
        if (FolderIsWritable(ProgramFolder())) {
            return 3;
        }
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        TMySimpleTimer ticker(1000, [](TMySimpleTimer&) {});
        try {
            SaveSettings(FakeSettingsView(), ticker);
        } catch (const ProfileWriteError&) {
            return 1;
        }
        return 0;
    });

    EXPECT_EQ(code, 0) << "1: refused, 3: the program's folder is writable, 125: no setuid";
    EXPECT_EQ(ProfileReadString(config + "/zephrant/settings.ini", "User", "edtPath", ""),
              "design target");
}

}  // namespace
}  // namespace zephrant
