// Start-up, the show command, shut-down and the end of the session: the
// order of the steps and what reaches the settings file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <filesystem>

#include "tests/win32ui/form_fixture.h"
#include "ui/win32/form_layout.h"

namespace zephrant::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Has no SetUp: each test creates the window itself, because the settings it starts from are part
// of what it checks.
class Lifecycle : public FormTest {
  protected:
    bool Visible() { return IsWindowVisible(Form().Handle()) != FALSE; }
    // Runs the message loop until the window is closed.
    int RunUntilClosed(int showCommand) {
        // Posted, not sent, so that the close waits in the queue until Run has shown the window
        // and started its loop.
        PostMessageW(Form().Handle(), WM_CLOSE, 0, 0);
        return application_->Run(Form(), showCommand);
    }
};

TEST_F(Lifecycle, EverythingIsSetBeforeTheWindowFirstShows) {
    // The interval is given in hexadecimal: 0x10 must appear as 16 in the field and in both
    // countdown texts. Nothing is shown or pumped before the checks, so all of this has to be done
    // by the constructor.
    CreateForm(
        "[User]\r\nspnTime=0x10\r\nedtPath=C:\\x.bat\r\nRunOnce=1\r\nMakeNoise=0\r\n"
        "[Timer]\r\nEnabled=1\r\n");
    EXPECT_FALSE(Visible());
    EXPECT_EQ(ElapsedSeconds, 0);
    EXPECT_EQ(Form().IntervalText(), "16");
    EXPECT_EQ(Form().Target(), "C:\\x.bat");
    EXPECT_TRUE(Form().RunOnce());
    EXPECT_FALSE(Form().MakeNoise());
    EXPECT_TRUE(Form().Controller().Ticker().Enabled());
    EXPECT_EQ(Form().IntervalField().Colour(), kIntervalRunningColour);
    EXPECT_EQ(Form().StatusText(), "Countdown in: 0d:0h:0m:16s");
    EXPECT_EQ(Form().Caption(), "[Quarn Zephrant]      Countdown in: 0d:0h:0m:16s");

    const HWND tip = Form().ToolTip();
    EXPECT_EQ(SendMessageW(tip, TTM_GETTIPBKCOLOR, 0, 0), static_cast<LRESULT>(kTooltipColour));
    EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 150);
    EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 20);
    EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 2500);
    EXPECT_NE(GetWindowLongPtrW(tip, GWL_STYLE) & TTS_ALWAYSTIP, 0);
}

TEST_F(Lifecycle, FirstStartTakesTheDefaults) {
    // Empty content writes no settings file at all, which is what a first start finds.
    CreateForm("");
    EXPECT_EQ(Form().IntervalText(), "60");
    EXPECT_EQ(Form().Target(), "calc.exe");
    EXPECT_FALSE(Form().RunOnce());
    EXPECT_TRUE(Form().MakeNoise());
    EXPECT_TRUE(Form().Controller().Ticker().Enabled());
    // At the right edge of the primary screen, 30 pixels above its bottom.
    const ScreenRect screen = Form().PrimaryScreen();
    // The right edge of the window meets the right edge of the screen: left plus width equals the
    // screen's width.
    EXPECT_EQ(Form().Left() + Form().Width(), screen.width);
    EXPECT_EQ(Form().Top() + Form().Height() + 30, screen.height);
}

// A taskbar at the bottom: the first start sits just above it, wherever its
// height leaves the work area's bottom edge.
TEST_F(Lifecycle, FirstStartAboveTheTaskbar) {
    RECT whole{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &whole, 0));
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    RECT reserved{0, 0, width, height - 48};
    RECT taken{};
    if (!SystemParametersInfoW(SPI_SETWORKAREA, 0, &reserved, 0) ||
        !SystemParametersInfoW(SPI_GETWORKAREA, 0, &taken, 0) || taken.bottom != height - 48) {
        SystemParametersInfoW(SPI_SETWORKAREA, 0, &whole, 0);
        GTEST_SKIP() << "the work area cannot be set here";
    }
    CreateForm("");
    SystemParametersInfoW(SPI_SETWORKAREA, 0, &whole, 0);
    EXPECT_EQ(Form().Left() + Form().Width(), width);
    EXPECT_EQ(Form().Top() + Form().Height(), height - 48);
}

// Asked where a maximize puts it, the window answers with its monitor's work
// area, so that a taskbar stays in view; Windows' own answer for a window
// without a maximize button is the whole monitor and its borders beyond.
// (Under Wine a window manager maximizes, and the monitor's work area is the
// whole screen: the answer is asked for directly.)
TEST_F(Lifecycle, MaximizedStaysInTheWorkArea) {
    CreateForm();
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(
        GetMonitorInfoW(MonitorFromWindow(Form().Handle(), MONITOR_DEFAULTTOPRIMARY), &monitor));
    const RECT& screen = monitor.rcMonitor;
    MINMAXINFO limits{};
    limits.ptMaxPosition = {-4, -4};
    limits.ptMaxSize = {screen.right - screen.left + 8, screen.bottom - screen.top + 8};
    SendMessageW(Form().Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMaxPosition.x, monitor.rcWork.left - screen.left);
    EXPECT_EQ(limits.ptMaxPosition.y, monitor.rcWork.top - screen.top);
    EXPECT_EQ(limits.ptMaxSize.x, monitor.rcWork.right - monitor.rcWork.left);
    EXPECT_EQ(limits.ptMaxSize.y, monitor.rcWork.bottom - monitor.rcWork.top);
}

// A saved size the window cannot show its design at, or that no screen can
// hold, gives way to the design size, so that the window shows with all its
// controls; the saved place stays while the window is on a screen.
TEST_F(Lifecycle, UnusableSavedSizeShowsTheDesignSize) {
    struct Case {
        const char* keys;
        bool placeKept;
    };
    const Case cases[] = {
        {"Left=100\r\nTop=120\r\nHeight=-7\r\n", true},
        {"Left=100\r\nTop=120\r\nHeight=0\r\n", true},
        {"Left=100\r\nTop=120\r\nHeight=25\r\n", true},
        {"Left=100\r\nTop=120\r\nWidth=16777217\r\n", true},
        {"Left=-1994\r\nTop=120\r\nWidth=16777217\r\nHeight=-7\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        CreateForm(std::string("[WindowState]\r\n") + c.keys + "[Timer]\r\nEnabled=0\r\n");
        ShowForm();
        EXPECT_TRUE(Visible());
        RECT client{};
        GetClientRect(Form().Handle(), &client);
        EXPECT_EQ(client.right, win32::ScaleToDpi(form::kDesignClientWidth, Form().Dpi()));
        EXPECT_EQ(client.bottom, win32::ScaleToDpi(form::kDesignClientHeight, Form().Dpi()));
        const ScreenRect screen = Form().PrimaryScreen();
        if (c.placeKept) {
            EXPECT_EQ(Form().Left(), 100);
            EXPECT_EQ(Form().Top(), 120);
        } else {
            EXPECT_EQ(Form().Left() + Form().Width(), screen.width);
            EXPECT_EQ(Form().Top() + Form().Height() + 30, screen.height);
        }
        const std::string height = "Height=" + std::to_string(Form().Height()) + "\r\n";
        form_.reset();
        // The next start finds a size it can show.
        EXPECT_THAT(ReadFile(PathOfText(SettingsPath())), HasSubstr(height));
    }
}

TEST_F(Lifecycle, StoppedTimerStartsGrey) {
    CreateForm("[Timer]\r\nEnabled=0\r\n");
    EXPECT_EQ(Form().IntervalField().Colour(), kIntervalStoppedColour);
    EXPECT_EQ(Form().StatusText(), kTimerDisabledText);
}

TEST_F(Lifecycle, NoTaskbarButton) {
    CreateForm();
    // A window whose owner is a hidden tool window gets no taskbar button, unless WS_EX_APPWINDOW
    // asks for one. All of these conditions have to hold together.
    const HWND owner = GetWindow(Form().Handle(), GW_OWNER);
    EXPECT_EQ(owner, application_->Handle());
    EXPECT_FALSE(IsWindowVisible(owner));
    EXPECT_NE(GetWindowLongPtrW(owner, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    EXPECT_EQ(GetWindowLongPtrW(Form().Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    // Showing the owner by mistake is undone when the window activates.
    ShowForm();
    ShowWindow(owner, SW_SHOWNA);
    // Sent by hand, so the check does not depend on the display activating windows.
    SendMessageW(Form().Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_FALSE(IsWindowVisible(owner));
}

TEST_F(Lifecycle, FocusStartsOnExecuteNow) {
    CreateForm();
    ShowForm();
    if (GetActiveWindow() != Form().Handle()) {
        GTEST_SKIP() << "the display does not activate windows";
    }
    EXPECT_EQ(GetFocus(), Control(win32::kIdRun));
}

TEST_F(Lifecycle, MinimizedWithoutActivationStartsInTheTray) {
    CreateForm();
    Form().ShowAtStartup(SW_SHOWMINNOACTIVE);
    Pump(std::chrono::milliseconds(50), &Form());
    EXPECT_FALSE(Visible());
    Form().Logic().TrayIconClick();
    EXPECT_TRUE(Visible());
}

TEST_F(Lifecycle, MaximizedStartIsHonouredAndSaved) {
    // The saved place and size must survive a maximized run: the file gets Maximized=1 next to
    // them, not the bounds of the maximized window.
    CreateForm("[WindowState]\r\nLeft=10\r\nTop=20\r\nWidth=400\r\nHeight=170\r\n");
    EXPECT_EQ(RunUntilClosed(SW_SHOWMAXIMIZED), 0);
    const std::string saved = ReadFile(PathOfText(SettingsPath()));
    EXPECT_THAT(saved, HasSubstr("Maximized=1"));
    // The placement of the last normal window stays.
    EXPECT_THAT(saved, HasSubstr("Left=10"));
    EXPECT_THAT(saved, HasSubstr("Width=400"));
}

TEST_F(Lifecycle, ClosingSavesTheSettings) {
    CreateForm("[User]\r\nspnTime=45\r\n[Timer]\r\nEnabled=1\r\n");
    SetWindowTextW(Control(win32::kIdTarget), L"C:\\Tools\\alarm.bat");
    SendMessageW(Control(win32::kIdRunOnce), BM_SETCHECK, BST_CHECKED, 0);
    Form().Logic().btnStopClick();
    EXPECT_EQ(RunUntilClosed(SW_SHOWNORMAL), 0);
    EXPECT_TRUE(Form().Destroyed());
    EXPECT_FALSE(IsWindow(Form().Handle()));
    const std::string saved = ReadFile(PathOfText(SettingsPath()));
    for (const char* line : {"spnTime=45", "edtPath=C:\\Tools\\alarm.bat", "RunOnce=1",
                             "MakeNoise=1", "Enabled=0", "Maximized=0", "Left=", "Height="}) {
        EXPECT_THAT(saved, HasSubstr(line));
    }
    EXPECT_TRUE(LogOf("error").empty());
}

TEST_F(Lifecycle, SessionEndSavesTheSettings) {
    CreateForm("[Timer]\r\nEnabled=1\r\n");
    ShowForm();
    SetWindowTextW(Form().IntervalField().Edit(), L"120");
    EXPECT_EQ(SendMessageW(Form().Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
    // The system may end the process once this message is answered, so the settings have to be on
    // disk when the call returns; the file is read without pumping.
    SendMessageW(Form().Handle(), WM_ENDSESSION, TRUE, 0);
    EXPECT_TRUE(Form().Destroyed());
    EXPECT_THAT(ReadFile(PathOfText(SettingsPath())), HasSubstr("spnTime=120"));
}

TEST_F(Lifecycle, AboutOpensNoHomePageWhenTheProgramEndsWhileItsBoxIsUp) {
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
    };
    const Case cases[] = {
        {"Exit in the tray menu", WM_COMMAND, MAKEWPARAM(win32::kMenuExit, 0)},
        {"a close", WM_CLOSE, 0},
        {"the end of the session", WM_ENDSESSION, TRUE},
    };
    for (const Case& c : cases) {
        form_.reset();
        application_.reset();
        log_.clear();
        CreateForm();
        ShowForm();
        desktop_.whileInfoShows = [this, &c] {
            SendMessageW(Form().Handle(), c.message, c.wParam, 0);
        };
        SendMessageW(Control(win32::kIdAbout), BM_CLICK, 0, 0);
        desktop_.whileInfoShows = nullptr;
        EXPECT_EQ(LogOf("info").size(), 1u) << c.what;
        EXPECT_THAT(LogOf("open"), ::testing::IsEmpty()) << c.what;
        MSG quit{};
        EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << c.what;
    }
}

TEST_F(Lifecycle, CancelledSessionEndKeepsRunning) {
    CreateForm();
    ShowForm();
    // FALSE means that the session goes on after all, for instance because another program refused
    // to end.
    SendMessageW(Form().Handle(), WM_ENDSESSION, FALSE, 0);
    EXPECT_FALSE(Form().Destroyed());
    EXPECT_TRUE(Visible());
}

TEST_F(Lifecycle, FailingSaveShowsTheErrorAndStillEnds) {
    CreateForm("");
    // The settings go to a folder that is not there.
    const std::string unwritable = folder_.File("missing folder\\settings.ini");
    // Destroyed first, because the assignment below would build the new form while the old one
    // still had its window.
    form_.reset();
    // Drops what the first form logged, so that the error counted below comes from the second.
    log_.clear();
    form_ = std::make_unique<win32::TMainForm>(*application_, services_, desktop_, unwritable);
    EXPECT_EQ(RunUntilClosed(SW_SHOWNORMAL), 0);
    EXPECT_TRUE(Form().Destroyed());
    // Exactly one error is expected, naming the file. The failed save must not hold up the close,
    // and the folder is not created for it.
    EXPECT_THAT(LogOf("error"), ::testing::ElementsAre("error Unable to write to " + unwritable));
    EXPECT_FALSE(std::filesystem::exists(unwritable));
}

}  // namespace
}  // namespace zephrant::testing
