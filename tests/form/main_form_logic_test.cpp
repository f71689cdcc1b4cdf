/*
 * Drives the form's handlers without a real window. FakeWindow plays all three interfaces the
 * logic talks to, and it and the fake services write to one log, so a test can check the order of
 * effects across both. A test calls Make, then usually FormCreate, which loads the settings and
 * builds the countdown, clears the log of start-up entries, runs a handler and compares the log.
 * The values the handlers read and set are plain fields of the window, which a test may change in
 * between.
 */
#include "ui/form/main_form_logic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "support/messages.h"
#include "support/private_profile.h"
#include "tests/fakes/fake_countdown_services.h"
#include "tests/fakes/fake_timer_host.h"
#include "tests/support/temp_folder.h"

namespace zephrant::form {
namespace {

using ::testing::ElementsAre;
using testing::FakeCountdownServices;
using testing::FakeTimerHost;
using testing::Log;
using testing::TempFolder;

// The window as the handlers see it, every effect in the shared log.
class FakeWindow final : public ICountdownView, public ISettingsView, public IMainFormPort {
  public:
    explicit FakeWindow(Log& log) : log_(log) {}

    // ICountdownView
    std::string IntervalText() const override { return interval; }
    std::string Target() const override { return target; }
    bool RunOnce() const override { return runOnce; }
    bool MakeNoise() const override { return makeNoise; }
    // Kept in a field and not logged, so that tests comparing the whole log needn't list each
    // status update.
    void SetStatusText(const std::string& text) override { status = text; }
    void SetCaption(const std::string&) override {}
    void SetIntervalColour(TColor) override {}
    void ShowMainWindow() override {
        log_.push_back("show");
        shown = true;
    }
    void MinimizeApplication() override { log_.push_back("minimize"); }

    // ISettingsView
    bool Maximized() const override { return false; }
    void SetMaximized() override {}
    // The window's fixed place, 400 x 170 at 10, 20, lies inside the one 1920 x 1080 screen and is
    // larger than the minimum of 300 x 120.
    int Left() const override { return 10; }
    int Top() const override { return 20; }
    int Width() const override { return 400; }
    int Height() const override { return 170; }
    void SetLeft(int) override {}
    void SetTop(int) override {}
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    WindowSize MinimumSize() const override { return {300, 120}; }
    ScreenRect PrimaryScreen() const override { return {0, 0, 1920, 1080}; }
    std::vector<ScreenRect> Screens() const override { return {PrimaryScreen()}; }
    void SetInterval(std::int32_t value) override { interval = std::to_string(value); }
    void SetTarget(const std::string& t) override { target = t; }
    void SetRunOnce(bool value) override { runOnce = value; }
    void SetMakeNoise(bool value) override { makeNoise = value; }

    // IMainFormPort
    bool WindowShown() const override { return shown; }
    void HideMainWindow() override {
        log_.push_back("hide");
        // WindowShown() answers from this flag, so hiding here is what makes the next tray click
        // show the window again.
        shown = false;
    }
    void HideTaskbarButton() override { log_.push_back("no taskbar button"); }
    void ShowInfo(const std::string& text) override { log_.push_back("info " + text); }
    void ShowError(const std::string& message) override { log_.push_back("error " + message); }
    void AutoStartSelf() override {
        // Logged before the throw, so a failing call still leaves its entry ahead of the error's.
        log_.push_back("auto start");
        if (autoStartFails) {
            throw std::runtime_error("no autostart folder");
        }
    }

    std::string interval = "60";
    std::string target;
    std::string status;
    bool runOnce = false;
    bool makeNoise = false;
    bool shown = true;
    bool autoStartFails = false;

  private:
    // A reference, so the log must outlive the window.
    Log& log_;
};

// The members are built in the order they are declared and destroyed in reverse: the log comes
// before the window and the services that refer to it, and the logic comes last, so it goes while
// everything it was given still exists.
class MainFormLogicTest : public ::testing::Test {
  protected:
    std::string SettingsPath() const { return testing::TextOfPath(folder / "settings.ini"); }

    // The window is passed three times, once for each interface. The callback supplies the target
    // when the settings hold none, which is why tests without a settings file open "first-target".
    void Make(std::string path) {
        logic = std::make_unique<TMainFormLogic>(
            window, window, window, services,
            MainFormSettings{std::move(path), [] { return std::string("first-target"); }},
            "https://home.example/");
    }

    TempFolder folder;
    Log log;
    FakeWindow window{log};
    FakeCountdownServices services{log};
    std::unique_ptr<TMainFormLogic> logic;
};

TEST_F(MainFormLogicTest, CreateLoadsTheGivenSettingsAndDestroySavesThemThere) {
    // The interval differs from the window's initial 60, so reading 90 later proves it was loaded.
    // No target is written, which leaves that to the callback.
    std::ofstream(folder / "settings.ini") << "[User]\nspnTime=90\n[Timer]\nEnabled=1\n";
    Make(SettingsPath());
    logic->FormCreate();
    EXPECT_EQ(log.front(), "no taskbar button");
    EXPECT_EQ(window.interval, "90");
    EXPECT_EQ(window.target, "first-target");
    EXPECT_TRUE(logic->Controller().Ticker().Enabled());
    window.interval = "120";
    logic->FormDestroy();
    EXPECT_FALSE(logic->Created());
    // Read from the disk and not from the window, so this fails if FormDestroy doesn't save.
    EXPECT_EQ(ProfileReadString(SettingsPath(), "User", "spnTime", ""), "120");
    // Once only.
    logic->FormDestroy();
}

TEST_F(MainFormLogicTest, AFailedSaveReachesTheErrorBoxAndTheTickerIsStillDestroyed) {
    // The parent folder is never created, so the save can't open its file.
    const std::string path = testing::TextOfPath(folder / "missing folder" / "settings.ini");
    Make(path);
    logic->FormCreate();
    // Starts the ticker, so that destroying it has a change of state to report.
    logic->btnStartClick();
    log.clear();
    logic->FormDestroy();
    EXPECT_THAT(log, ElementsAre("error Unable to write to " + path));
    EXPECT_FALSE(logic->Created());
    // The error must not cut the clean-up short: the timer host has to be gone as well.
    EXPECT_EQ(FakeTimerHost::Current(), nullptr);
    // Its last state change still reached the window.
    EXPECT_EQ(window.status, kTimerDisabledText);
}

TEST_F(MainFormLogicTest, TheTrayClickHidesAShownWindowAndShowsAHiddenOne) {
    Make(SettingsPath());
    logic->FormCreate();
    log.clear();
    logic->TrayIconClick();
    // The window is minimized before it is hidden, and ElementsAre checks that order too.
    EXPECT_THAT(log, ElementsAre("minimize", "hide"));
    log.clear();
    logic->TrayIconClick();
    EXPECT_THAT(log, ElementsAre("show"));
}

TEST_F(MainFormLogicTest, TheTrayDoubleClickExecutesNow) {
    Make(SettingsPath());
    logic->FormCreate();
    log.clear();
    logic->TrayIconDblClick();
    // The first entry comes from the services and the second from the window; the shared log shows
    // that the target is opened first.
    EXPECT_THAT(log, ElementsAre("open first-target", "minimize"));
}

TEST_F(MainFormLogicTest, AboutShowsItsTextThenOpensTheHomePage) {
    Make(SettingsPath());
    logic->FormCreate();
    log.clear();
    logic->btnAboutClick();
    logic->btnHomeClick();
    // About gives the first two entries, its text and the page; the home button gives the third.
    EXPECT_THAT(log, ElementsAre("info " + AboutText(), "open https://home.example/",
                                 "open https://home.example/"));
}

TEST_F(MainFormLogicTest, AFailingHandlerReachesTheErrorBox) {
    Make(SettingsPath());
    logic->FormCreate();
    window.autoStartFails = true;
    log.clear();
    logic->btnAutoRunClick();
    // The exception must not leave the handler: its what() text becomes the message of the error
    // box.
    EXPECT_THAT(log, ElementsAre("auto start", "error no autostart folder"));
}

TEST_F(MainFormLogicTest, HandlersBeforeTheCountdownExistsDoNothing) {
    Make(SettingsPath());
    // FormCreate is left out on purpose, so there is no countdown yet; even FormDestroy must then
    // return without an effect.
    logic->spnTimeChange();
    logic->FormClick();
    logic->FormDestroy();
    EXPECT_TRUE(log.empty());
}

TEST_F(MainFormLogicTest, EachButtonRunsItsOwnHandler) {
    Make(SettingsPath());
    logic->FormCreate();
    // Clears the log first and returns a copy, so each expectation sees the effects of one click.
    const auto click = [this](ControlId id) {
        log.clear();
        (logic.get()->*ClickHandler(id))();
        return log;
    };
    using enum ControlId;
    EXPECT_THAT(click(btnRun), ElementsAre("open first-target", "minimize"));
    EXPECT_THAT(click(btnAutoRun), ElementsAre("auto start"));
    EXPECT_THAT(click(btnAbout), ElementsAre("info " + AboutText(), "open https://home.example/"));
    EXPECT_THAT(click(btnHome), ElementsAre("open https://home.example/"));
    click(btnStop);
    EXPECT_FALSE(logic->Controller().Ticker().Enabled());
    click(btnStart);
    EXPECT_TRUE(logic->Controller().Ticker().Enabled());
    // ElapsedSeconds is shared state outside the logic; a value other than 0 makes the reset
    // visible.
    ElapsedSeconds = 5;
    click(btnReset);
    EXPECT_EQ(ElapsedSeconds, 0);
    // Browse's dialog is the front end's; no other control is clicked.
    for (const ControlDesign& d : Design()) {
        const bool button = d.kind == ControlKind::Button || d.kind == ControlKind::DefaultButton;
        // Checked both ways: a button without a handler fails, and so does a handler on another
        // kind of control.
        EXPECT_EQ(ClickHandler(d.id) != nullptr, button) << d.name;
    }
}

TEST(BrowseInitialFolder, FollowsTheTargetsFolder) {
    const auto exists = [](const std::string& folder) { return folder != "/gone/"; };
    struct Case {
        const char* target;
        const char* separators;
        const char* expected;
    };
    // The folder is the target up to and including its last separator. "calc" has none and gives
    // an empty result, as does a folder that doesn't exist; an empty target gives the program's
    // folder. With "\\:" the slashes of the web address don't count, so it is cut after the colon,
    // at "https:".
    const Case cases[] = {
        {"", "/", "/program/"},
        {"/usr/bin/tool", "/", "/usr/bin/"},
        {"calc", "/", ""},
        {"/gone/file", "/", ""},
        {"C:\\Tools\\calc.exe", "\\:", "C:\\Tools\\"},
        {"C:calc.exe", "\\:", "C:"},
        {"https://example.com", "\\:", "https:"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BrowseInitialFolder(c.target, "/program/", c.separators, exists), c.expected)
            << c.target;
    }
    // Without the last argument the folder isn't checked, so "/gone/" comes back although the
    // cases above turn it down.
    EXPECT_EQ(BrowseInitialFolder("/gone/file", "/p/", "/"), "/gone/");  // nobody asked
}

}  // namespace
}  // namespace zephrant::form
