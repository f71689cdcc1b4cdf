// A save puts its keys into a draft and replaces the file once. Whatever the
// file held before, the result must be the file that writing the same keys
// one by one, each its own replace, leaves behind.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/quarn_ini_file.h"
#include "settings/settings.h"
#include "tests/settings/fake_settings_view.h"
#include "tests/support/temp_folder.h"

namespace zephrant {
namespace {

using testing::FakeSettingsView;
using testing::ReadIfPresent;
using testing::TempFolder;
using testing::WriteFile;

// The keys of a save of view, in the order a save writes them.
void WriteKeyByKey(const std::string& path, const FakeSettingsView& view, bool enabled) {
    TQuarnIniFile ini(path);
    if (!view.maximized) {
        ini.WriteInteger("WindowState", "Left", view.left);
        ini.WriteInteger("WindowState", "Top", view.top);
        ini.WriteInteger("WindowState", "Width", view.width);
        ini.WriteInteger("WindowState", "Height", view.height);
    }
    ini.WriteBool("WindowState", "Maximized", view.maximized);
    ini.WriteInteger("User", "spnTime", 60);
    ini.WriteString("User", "edtPath", view.target);
    ini.WriteBool("User", "RunOnce", view.runOnce);
    ini.WriteBool("User", "MakeNoise", view.makeNoise);
    ini.WriteBool("Timer", "Enabled", enabled);
}

struct StartCase {
    const char* name;
    std::optional<std::string> file;
    bool maximized = false;
};

TEST(SaveDraftTest, SaveLeavesTheBytesThatKeyByKeyWritesLeave) {
    const StartCase cases[] = {
        {"no file", std::nullopt},
        {"empty file", ""},
        {"names spelt otherwise",
         "[windowstate]\nLEFT = 5\n  top=6\n[USER]\nSPNTIME=9\nrunonce=\n"},
        {"repeated sections and keys",
         "[User]\nspnTime=1\nRunOnce=1\nrunonce=0\n[user]\nedtPath=x\n[Timer]\n[User]\nMakeNoise="
         "1\n"},
        {"CR LF, last line without its end", "[Timer]\r\nEnabled=1\r\n[User]\r\nedtPath=old"},
        {"byte-order mark, comment, key outside any section",
         "\xEF\xBB\xBFLeft=1\n; [User]\n[WindowState]\n\n[Other]\nx=y\n"},
        {"bytes that are not UTF-8", "[User]\nedtPath=caf\xE9\n[Misc]\nz=\x80\xFF\n"},
        {"maximized, placement kept", "[WindowState]\nLeft=1\nTop=2\nWidth=3\nHeight=4\n", true},
    };
    TMySimpleTimer ticker(1000, [](TMySimpleTimer&) {});
    FakeSettingsView view;
    view.target = "two\nlines";  // a blank in the file either way
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        view.maximized = c.maximized;
        TempFolder folder;
        if (c.file) {
            WriteFile(folder / "saved.ini", *c.file);
            WriteFile(folder / "by key.ini", *c.file);
        }

        SaveSettings(view, ticker, folder.File("saved.ini"));
        WriteKeyByKey(folder.File("by key.ini"), view, ticker.Enabled());

        const std::optional<std::string> saved = ReadIfPresent(folder / "saved.ini");
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved, ReadIfPresent(folder / "by key.ini"));
        EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"by key.ini", "saved.ini"}));
    }
}

}  // namespace
}  // namespace zephrant
