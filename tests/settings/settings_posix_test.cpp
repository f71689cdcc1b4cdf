// A save that the system refuses when it puts the new file in place: the old
// file stays as it was, byte for byte, and nothing is left beside it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace zephrant
