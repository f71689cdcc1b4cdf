// A save that the system refuses half-way: the keys before the refusal are
// saved, the rest are not, and the file is whole at every step.

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "support/private_profile.h"
#include "tests/settings/fake_settings_view.h"
#include "tests/settings/file_size_limit_posix.h"
#include "tests/support/temp_folder.h"

namespace zephrant {
namespace {

using testing::FakeSettingsView;
using testing::FileSizeLimit;
using testing::ReadIfPresent;
using testing::TempFolder;

TEST(SettingsPosixTest, RefusedSaveStopsAtThatKeyAndLeavesTheFileWhole) {
    TempFolder folder;
    const std::string path = folder.File("settings.ini");
    TMySimpleTimer ticker(1000, [](TMySimpleTimer&) {});
    FakeSettingsView view;
    SaveSettings(view, ticker, path);
    const std::size_t oldSize = ReadIfPresent(path)->size();

    // Left grows the file by a few bytes; the long target cannot fit.
    view.left = -12345;
    view.target = std::string(200, 't');
    view.runOnce = false;
    {
        const FileSizeLimit limit(oldSize + 20);
        try {
            SaveSettings(view, ticker, path);
            ADD_FAILURE() << "the save went through";
        } catch (const ProfileWriteError& error) {
            EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
        }
    }

    EXPECT_EQ(ProfileReadString(path, "WindowState", "Left", ""), "-12345");
    EXPECT_EQ(ProfileReadString(path, "User", "edtPath", ""), "design target");
    EXPECT_EQ(ProfileReadString(path, "User", "RunOnce", ""), "1");
    EXPECT_EQ(ProfileReadString(path, "Timer", "Enabled", ""), "0");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
}

}  // namespace
}  // namespace zephrant
