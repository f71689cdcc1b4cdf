// A save that the system refuses when it puts the new file in place: the old
// file stays as it was, byte for byte, and nothing is left beside it. The
// first save of a copy that keeps its settings in the user's folder.

#include <gtest/gtest.h>
#include <stdlib.h>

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
