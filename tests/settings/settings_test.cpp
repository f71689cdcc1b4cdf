// Loading and saving the settings file against a window that behaves like the
// main window and a ticker on the fake timer host.

#include "settings/settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/platform.h"
#include "support/private_profile.h"
#include "tests/settings/fake_settings_view.h"
#include "tests/settings/filled_lines.h"
#include "tests/support/temp_folder.h"

namespace zephrant {
namespace {

using testing::FakeSettingsView;
using testing::FilledLines;
using testing::ReadIfPresent;
using testing::TempFolder;
using testing::WriteFile;

constexpr const char* kDefaultTarget = "/usr/bin/calculator";

class SettingsTest : public ::testing::Test {
  protected:
    SettingsTest() {
        ticker_.OnStateChange = [this](TMySimpleTimer&) { ++notifications_; };
    }

    void Load(FakeSettingsView& view) { LoadSettings(view, ticker_, path_, kDefaultTarget); }
    void LoadFile(const std::string& text, FakeSettingsView& view) {
        WriteFile(path_, text);
        Load(view);
    }

    TempFolder folder_;
    std::string path_ = folder_.File("settings.ini");
    TMySimpleTimer ticker_{1000, [](TMySimpleTimer&) {}};
    int notifications_ = 0;
};

TEST_F(SettingsTest, FirstStartWithoutFile) {
    FakeSettingsView view;
    Load(view);

    EXPECT_FALSE(view.maximized);
    // Right edge of the screen, 30 pixels above its bottom, design size kept.
    EXPECT_EQ(view.placement, (std::vector<std::string>{"Left=1520", "Top=750"}));
    EXPECT_EQ(view.intervalsSet, std::vector<std::int32_t>{60});
    EXPECT_EQ(view.target, kDefaultTarget);
    EXPECT_FALSE(view.runOnce);
    EXPECT_TRUE(view.makeNoise);
    EXPECT_TRUE(ticker_.Enabled());
    EXPECT_EQ(notifications_, 1);
    EXPECT_FALSE(ReadIfPresent(path_)) << "loading must not create the file";
}

TEST_F(SettingsTest, FirstStartOnAPrimaryScreenAwayFromTheOrigin) {
    FakeSettingsView view;
    view.primary = {-1280, 100, 1280, 1024};
    view.screens = {view.primary, {0, 0, 1920, 1080}};
    Load(view);

    EXPECT_EQ(view.placement, (std::vector<std::string>{"Left=-400", "Top=794"}));
}

// The first start's corner is the work area's: above a bottom panel or
// taskbar of any height, left of a panel at the right; 30 pixels above the
// screen's edge only where nothing is reserved at the bottom.
TEST(FirstStartPlace, BottomRightCornerOfTheWorkArea) {
    struct Case {
        const char* what;
        ScreenRect workArea;
        int left, top;
    };
    const ScreenRect screen{0, 0, 1920, 1080};
    const Case cases[] = {
        {"nothing reserved", screen, 1520, 750},
        {"a 32 px bottom panel", {0, 0, 1920, 1048}, 1520, 748},
        {"a 60 px taskbar", {0, 0, 1920, 1020}, 1520, 720},
        {"panels of 25 at the top and 24 at the bottom", {0, 25, 1920, 1031}, 1520, 756},
        {"a top panel only", {0, 40, 1920, 1040}, 1520, 750},
        {"a panel at the right", {0, 0, 1860, 1080}, 1460, 750},
        {"an empty work area", {0, 0, 0, 0}, 1520, 750},
        {"a work area beyond the screen", {0, 0, 1920, 1200}, 1520, 750},
        {"a work area smaller than the window", {100, 50, 300, 200}, 100, 50},
    };
    for (const Case& c : cases) {
        const ScreenRect place = FirstStartPlace(screen, c.workArea, 400, 300);
        EXPECT_EQ(place.left, c.left) << c.what;
        EXPECT_EQ(place.top, c.top) << c.what;
    }
    const ScreenRect away =
        FirstStartPlace({-1280, 100, 1280, 1024}, {-1280, 100, 1280, 984}, 400, 300);
    EXPECT_EQ(away.left, -400);
    EXPECT_EQ(away.top, 784);
}

// Loading takes the work area from the window: a first start and a saved
// place out of reach both land above the taskbar.
TEST_F(SettingsTest, FirstStartAndFallbackAboveTheTaskbar) {
    FakeSettingsView first;
    first.workArea = ScreenRect{0, 0, 1920, 1032};
    Load(first);
    EXPECT_EQ(first.placement, (std::vector<std::string>{"Left=1520", "Top=732"}));

    FakeSettingsView lost;
    lost.workArea = ScreenRect{0, 0, 1920, 1032};
    LoadFile("[WindowState]\nLeft=5000\nTop=100\n", lost);
    EXPECT_EQ(lost.placement, (std::vector<std::string>{"Left=1520", "Top=732"}));
}

TEST_F(SettingsTest, IntervalIsReadAsIntegerTextAndHandedToTheField) {
    // The field clamps what it is given (see the window's tests); the file's
    // value reaches it as read.
    struct Case {
        const char* value;
        std::int32_t read;
    };
    const Case cases[] = {
        {"1", 1},           {"0x10", 16},           {"-5", -5}, {"$FFFFFFFF", -1}, {"abc", 60},
        {"2147483648", 60}, {"99999999", 99999999}, {"", 60},   {"3600", 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        FakeSettingsView view;
        LoadFile(std::string("[User]\nspnTime=") + c.value + "\n", view);
        EXPECT_EQ(view.intervalsSet, std::vector<std::int32_t>{c.read});
    }
}

TEST_F(SettingsTest, TargetAndOptionsAsRead) {
    FakeSettingsView view;
    view.runOnce = false;
    LoadFile(
        "[WindowState]\nMaximized=x1\n"
        "[user]\nedtPath=\"/opt/my tools/run.sh\"\nRunOnce=abc\nmakenoise=0\n",
        view);

    EXPECT_TRUE(view.maximized);
    EXPECT_EQ(view.target, "/opt/my tools/run.sh");
    EXPECT_FALSE(view.runOnce);
    EXPECT_FALSE(view.makeNoise);
}

// The default target may search the disk, so it is asked for only when the
// file has no target; an empty one is a target too.
TEST_F(SettingsTest, DefaultTargetLookedForOnlyWhenTheFileHasNone) {
    struct Case {
        const char* file;
        const char* target;
        int lookups;
    };
    const Case cases[] = {
        {"[User]\nedtPath=/bin/true\n", "/bin/true", 0},
        {"[User]\nedtPath=\n", "", 0},
        {"[User]\nspnTime=5\n", kDefaultTarget, 1},
        {"", kDefaultTarget, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(path_, c.file);
        FakeSettingsView view;
        int lookups = 0;
        LoadSettings(view, ticker_, path_, [&lookups] {
            ++lookups;
            return std::string(kDefaultTarget);
        });
        EXPECT_EQ(view.target, c.target);
        EXPECT_EQ(lookups, c.lookups);
    }
}

TEST_F(SettingsTest, EnabledZeroStartsStopped) {
    FakeSettingsView view;
    LoadFile("[Timer]\nEnabled=0\n", view);

    EXPECT_FALSE(ticker_.Enabled());
    EXPECT_EQ(notifications_, 1);
}

TEST_F(SettingsTest, PlacementAppliedAsReadInOrder) {
    FakeSettingsView view;
    LoadFile("[windowstate]\nHEIGHT=250\nwidth=500\nTop=200\nLeft=100\n", view);

    EXPECT_EQ(view.placement,
              (std::vector<std::string>{"Left=100", "Top=200", "Width=500", "Height=250"}));
}

TEST_F(SettingsTest, EmptyLeftPlacesAtMinusOne) {
    FakeSettingsView view;
    LoadFile("[WindowState]\nLeft=\n", view);

    EXPECT_EQ(view.placement, (std::vector<std::string>{"Left=-1", "Top=750"}));
}

// A placement at which the user could not grab the title bar falls back to
// the first-start placement: the window's top edge must lie on a screen with
// 16 pixels below it there, and that screen must show 64 pixels of the
// window's width. Frames that only touch a screen's edge are off it.
TEST_F(SettingsTest, PlacementWithoutAGrabbableTitleBarFallsBackToFirstStart) {
    struct Case {
        const char* keys;
        std::vector<std::string> placement;
    };
    const std::vector<std::string> firstStart{"Left=1520", "Top=750"};
    // The second screen spans 1920..3200 across and 0..1024 down.
    const std::vector<Case> cases = {
        {"Left=5000\nTop=100\n", firstStart},
        {"Left=-336\nTop=100\n", {"Left=-336", "Top=100"}},
        {"Left=-337\nTop=100\n", firstStart},
        {"Top=0\n", {"Left=1520", "Top=0"}},
        {"Top=-1\n", firstStart},
        {"Left=3000\nTop=900\n", {"Left=3000", "Top=900"}},
        {"Left=3136\nTop=100\n", {"Left=3136", "Top=100"}},
        {"Left=3137\nTop=100\n", firstStart},
        {"Left=3200\nTop=100\n", firstStart},
        {"Left=3000\nTop=1008\n", {"Left=3000", "Top=1008"}},
        {"Left=3000\nTop=1009\n", firstStart},
        {"Left=3000\nTop=1024\n", firstStart},
        {"Left=5000\nTop=100\nWidth=500\nHeight=400\n", firstStart},
        {"Left=2147483647\nWidth=2147483647\n", firstStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        FakeSettingsView view;
        view.screens.push_back({1920, 0, 1280, 1024});
        LoadFile(std::string("[WindowState]\n") + c.keys, view);
        EXPECT_EQ(view.placement, c.placement);
    }
}

// A saved size at which the window cannot show its design, or that no one
// screen can hold whole, gives way to the design size; the saved place stays
// if the window is then on a screen.
TEST_F(SettingsTest, UnusableSizeFallsBackToTheDesignSize) {
    struct Case {
        const char* keys;
        std::vector<std::string> placement;
    };
    const std::vector<std::string> firstStart{"Left=1520", "Top=750"};
    const std::vector<Case> cases = {
        {"Left=30\nTop=40\nHeight=-7\n", {"Left=30", "Top=40"}},
        {"Left=30\nTop=40\nHeight=0\n", {"Left=30", "Top=40"}},
        {"Left=30\nTop=40\nHeight=25\n", {"Left=30", "Top=40"}},
        {"Left=30\nTop=40\nHeight=99\n", {"Left=30", "Top=40"}},
        {"Left=30\nTop=40\nHeight=\n", {"Left=30", "Top=40"}},
        {"Left=30\nTop=40\nWidth=-1000\nHeight=250\n", {"Left=30", "Top=40", "Height=250"}},
        {"Left=30\nTop=40\nWidth=199\nHeight=100\n", {"Left=30", "Top=40", "Height=100"}},
        {"Left=30\nTop=40\nWidth=200\nHeight=1441\n", {"Left=30", "Top=40"}},
        // Sizes up to the largest screen are kept, also beyond the primary one.
        {"Left=30\nTop=40\nWidth=2560\nHeight=1440\n",
         {"Left=30", "Top=40", "Width=2560", "Height=1440"}},
        {"Left=30\nTop=40\nWidth=2561\n", {"Left=30", "Top=40"}},
        {"Left=-1994\nTop=40\nWidth=16777217\n", firstStart},
        {"Left=1800\nTop=40\nWidth=16777217\n", {"Left=1800", "Top=40"}},
        // The design size at the saved place lies off every screen.
        {"Left=-450\nTop=40\nWidth=16777217\n", firstStart},
        {"Left=2147483647\nWidth=2147483647\n", firstStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        FakeSettingsView view;
        view.screens.push_back({1920, 0, 2560, 1440});
        LoadFile(std::string("[WindowState]\n") + c.keys, view);
        EXPECT_EQ(view.placement, c.placement);
    }
}

// The widest screen and the tallest one are not the same: a size as wide as
// the one and as tall as the other fits neither.
TEST_F(SettingsTest, SavedSizeIsKeptOnlyWhenOneScreenHoldsItWhole) {
    struct Case {
        const char* size;
        std::vector<std::string> placement;
    };
    const std::vector<Case> cases = {
        {"Width=3840\nHeight=1080\n", {"Left=30", "Top=40", "Width=3840", "Height=1080"}},
        {"Width=1080\nHeight=1920\n", {"Left=30", "Top=40", "Width=1080", "Height=1920"}},
        {"Width=3840\nHeight=1920\n", {"Left=30", "Top=40"}},
        {"Width=1081\nHeight=1081\n", {"Left=30", "Top=40"}},
        {"Height=1081\n", {"Left=30", "Top=40", "Height=1081"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        FakeSettingsView view;
        view.primary = {0, 0, 3840, 1080};
        view.screens = {view.primary, {3840, 0, 1080, 1920}};
        LoadFile(std::string("[WindowState]\nLeft=30\nTop=40\n") + c.size, view);
        EXPECT_EQ(view.placement, c.placement);
    }
}

TEST_F(SettingsTest, MaximizedNeitherReadsNorWritesPlacement) {
    const std::string placement = "[WindowState]\nMaximized=1\nLeft=5\nTop=6\nWidth=7\nHeight=8\n";
    FakeSettingsView view;
    LoadFile(placement, view);
    EXPECT_TRUE(view.maximized);
    EXPECT_TRUE(view.placement.empty());

    SaveSettings(view, ticker_, path_);
    std::vector<std::string> lines = FilledLines(*ReadIfPresent(path_));
    lines.resize(7);
    std::vector<std::string> expected = FilledLines(placement);
    expected.push_back("[User]");
    EXPECT_EQ(lines, expected);
}

// A maximized start restores to the design's place only where a screen holds
// it whole; else to the first start's place, above the taskbar.
TEST_F(SettingsTest, MaximizedStartRestoresOnTheScreen) {
    FakeSettingsView small;
    small.left = 781;
    small.top = 650;
    small.width = 392;
    small.height = 160;
    small.primary = {0, 0, 1280, 800};
    small.screens = {small.primary};
    small.workArea = ScreenRect{0, 0, 1280, 760};
    LoadFile("[WindowState]\nMaximized=1\nLeft=5\nTop=6\n", small);
    EXPECT_TRUE(small.maximized);
    EXPECT_EQ(small.placement, (std::vector<std::string>{"Left=888", "Top=600"}));

    FakeSettingsView large = small;
    large.placement.clear();
    large.maximized = false;
    large.primary = {0, 0, 1920, 1080};
    large.screens = {large.primary};
    large.workArea.reset();
    LoadFile("[WindowState]\nMaximized=1\n", large);
    EXPECT_TRUE(large.maximized);
    EXPECT_TRUE(large.placement.empty());
}

TEST_F(SettingsTest, SaveWritesTheTenKeysInOrderAndLoadsThemBack) {
    FakeSettingsView saved;
    saved.left = -8;
    saved.top = 12;
    saved.width = 410;
    saved.height = 320;
    saved.intervalText = "1500";
    saved.target = "/opt/my tools/run.sh";
    saved.runOnce = true;
    saved.makeNoise = false;
    ticker_.Start();
    ticker_.SetEnabled(false);  // as run once leaves it

    SaveSettings(saved, ticker_, path_);
    EXPECT_EQ(FilledLines(*ReadIfPresent(path_)),
              FilledLines("[WindowState]\nLeft=-8\nTop=12\nWidth=410\nHeight=320\nMaximized=0\n\n"
                          "[User]\nspnTime=1500\nedtPath=/opt/my tools/run.sh\nRunOnce=1\n"
                          "MakeNoise=0\n\n[Timer]\nEnabled=0\n"));

    FakeSettingsView loaded;
    loaded.runOnce = false;
    loaded.makeNoise = true;
    notifications_ = 0;
    Load(loaded);
    EXPECT_EQ(loaded.placement,
              (std::vector<std::string>{"Left=-8", "Top=12", "Width=410", "Height=320"}));
    EXPECT_FALSE(loaded.maximized);
    EXPECT_EQ(loaded.intervalText, "1500");
    EXPECT_EQ(loaded.target, saved.target);
    EXPECT_TRUE(loaded.runOnce);
    EXPECT_FALSE(loaded.makeNoise);
    EXPECT_FALSE(ticker_.Enabled());
    EXPECT_EQ(notifications_, 1);

    // Saving what was loaded changes nothing.
    const auto before = ReadIfPresent(path_);
    SaveSettings(loaded, ticker_, path_);
    EXPECT_EQ(ReadIfPresent(path_), before);
}

TEST_F(SettingsTest, SaveStoresTheIntervalAsTheFieldReadsIt) {
    struct Case {
        const char* text;
        const char* stored;
    };
    const Case cases[] = {{"abc", "3"}, {"", "3"}, {"1", "1"}, {"-7", "-7"}, {"0x10", "16"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FakeSettingsView view;
        view.intervalText = c.text;
        SaveSettings(view, ticker_, path_);
        EXPECT_EQ(ProfileReadString(path_, "User", "spnTime", "missing"), c.stored);
    }
}

TEST_F(SettingsTest, SaveThatCannotWriteRaises) {
    const std::string path = folder_.File("missing/settings.ini");
    FakeSettingsView view;
    try {
        SaveSettings(view, ticker_, path);
        FAIL() << "the save went through";
    } catch (const ProfileWriteError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
    }
}

// The test program's own folder is the build folder, which is writable and
// holds no settings file.
TEST(SettingsFilePathTest, BesideTheProgramWhenItsFolderIsWritable) {
    ASSERT_TRUE(FolderIsWritable(ProgramFolder()));
    EXPECT_EQ(SettingsFilePath(), ProgramFolder() + "settings.ini");
}

TEST_F(SettingsTest, LoadingTheProgramsFileFirstEntersItsFolder) {
    ASSERT_FALSE(std::filesystem::exists(SettingsFilePath()));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder_.Path());

    FakeSettingsView view;
    LoadSettings(view, ticker_, kDefaultTarget);
    const auto entered = std::filesystem::current_path();
    std::filesystem::current_path(previous);

    // Without the separator: MinGW's equivalent() says false for "folder\".
    EXPECT_TRUE(
        std::filesystem::equivalent(entered, std::filesystem::path(ProgramFolder()).parent_path()));
    EXPECT_EQ(view.target, kDefaultTarget);
    EXPECT_TRUE(ticker_.Enabled());
}

}  // namespace
}  // namespace zephrant
