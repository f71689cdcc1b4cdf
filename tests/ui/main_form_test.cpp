#include "ui/qt/unit_main.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <fstream>
#include <memory>
#include <optional>

#include "support/platform.h"
#include "support/private_profile.h"
#include "tests/fakes/fake_timer_host.h"
#include "tests/ui/form_controls.h"
#include "tests/ui/qt_printers.h"
#include "tests/ui/ui_fakes.h"
#include "ui/qt/app_style.h"
#include "ui/qt/interval_edit.h"

namespace zephrant {
namespace {

using ::testing::ElementsAre;
using testing::FakeCountdownServices;
using testing::FakeDesktop;
using testing::FakeTimerHost;
using testing::FakeTrayBackend;
using testing::Log;

constexpr const char* kHome = "https://home.example/";
// The trailing spaces are part of the caption and separate it from the countdown.
constexpr const char* kTitle = "[Quarn Zephrant]      ";

class MainFormTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    std::string SettingsPath() const { return dir.filePath("settings.ini").toStdString(); }

    // Replaces the whole file, so keys not named in the text are absent. The temporary stream
    // closes at the end of the statement, before a form can read the file.
    void WriteSettings(const std::string& text) { std::ofstream(SettingsPath()) << text; }

    // The default tells a key that was not written from one saved with an empty value.
    std::string Saved(const char* section, const char* key) const {
        return ProfileReadString(SettingsPath(), section, key, "<missing>");
    }

    void Create(std::optional<QMargins> frame = std::nullopt) {
        TMainFormParts parts;
        auto servicesPart = std::make_unique<FakeCountdownServices>(log);
        auto desktopPart = std::make_unique<FakeDesktop>(log);
        auto trayPart = std::make_unique<FakeTrayBackend>(log);
        services = servicesPart.get();
        desktop = desktopPart.get();
        tray = trayPart.get();
        tray->available = trayAvailable;
        parts.services = std::move(servicesPart);
        parts.desktop = std::move(desktopPart);
        parts.tray = std::move(trayPart);
        parts.settingsPath = settingsPath.empty() ? SettingsPath() : settingsPath;
        parts.defaultTarget = [] { return std::string("some-calculator"); };
        parts.homePage = kHome;
        parts.doubleClickMs = 50;
        parts.askFrame = [frame](QWidget&) { return [frame] { return frame; }; };
        if (!measures.empty()) {
            // One measure after another; the last one stays.
            parts.measureFrame = [this](QWidget&) {
                const std::optional<QMargins> m = measures.front();
                if (measures.size() > 1) {
                    measures.erase(measures.begin());
                }
                return m;
            };
        }
        form = std::make_unique<TMainForm>(std::move(parts));
        ui.emplace(*form);
    }

    // Keys and focus need the active window. The log is cleared last, so a test sees just what
    // happens after start-up; a test that checks start-up entries must not call this.
    void Show() {
        form->ShowOnStart();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        log.clear();
    }

    // Fires the form's timer in the fake host at once, without waiting: one call counts one
    // second.
    void Tick() { FakeTimerHost::Current()->Fire(form->Controller().Ticker().Id()); }
    bool Running() { return form->Controller().Ticker().Enabled(); }
    std::string Caption() const { return form->windowTitle().toStdString(); }

    QTemporaryDir dir;
    std::string settingsPath;
    bool trayAvailable = true;
    // What the window manager reports as the frame, measure by measure;
    // empty: Qt's frame geometry.
    std::vector<std::optional<QMargins>> measures;
    Log log;
    FakeCountdownServices* services = nullptr;
    FakeDesktop* desktop = nullptr;
    FakeTrayBackend* tray = nullptr;
    std::unique_ptr<TMainForm> form;
    std::optional<testing::FormControls> ui;
};

// --- the design --------------------------------------------------------------------

struct Placed {
    const char* name;
    QWidget* widget;
    QRect rect;
};

std::vector<Placed> DesignTable(testing::FormControls& f) {
    return {
        {"spnTime", f.spnTime, {97, 11, 77, 22}},
        {"btnRun", f.btnRun, {154, 91, 78, 22}},
        {"edtPath", f.edtPath, {4, 67, 354, 20}},
        {"btnAutoRun", f.btnAutoRun, {325, 3, 58, 17}},
        {"btnAbout", f.btnAbout, {325, 20, 58, 17}},
        {"StatBar", f.StatBar, {0, 114, 384, 19}},
        {"btnBrowse", f.btnBrowse, {360, 63, 24, 21}},
        {"btnStart", f.btnStart, {195, 13, 34, 17}},
        {"btnStop", f.btnStop, {230, 13, 34, 17}},
        {"btnReset", f.btnReset, {265, 13, 34, 17}},
        {"btnHome", f.btnHome, {325, 37, 58, 17}},
    };
}

TEST_F(MainFormTest, DesignGeometryAt96Dpi) {
    Create();
    Show();
    ASSERT_EQ(form->devicePixelRatio(), 1.0);
    EXPECT_EQ(form->size(), QSize(384, 133));
    for (const Placed& p : DesignTable(*ui)) {
        EXPECT_EQ(p.widget->geometry(), p.rect) << p.name;
    }
    // Labels and check boxes fit their text; they keep their design place.
    EXPECT_EQ(ui->lblInterval->geometry().right() + 1, 7 + 87);
    EXPECT_EQ(ui->lblInterval->y(), 15);
    EXPECT_EQ(ui->lblPath->geometry().topLeft(), QPoint(4, 51));
    EXPECT_EQ(ui->chkRunOnce->geometry().topLeft(), QPoint(65, 51));
    EXPECT_EQ(ui->chkMakeNoise->geometry().topLeft(), QPoint(134, 52));
    EXPECT_LE(ui->chkRunOnce->geometry().right(), ui->chkMakeNoise->x());
    EXPECT_LE(ui->lblPath->geometry().right(), ui->chkRunOnce->x());
    for (QLabel* label : {ui->lblInterval, ui->lblPath}) {
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
    for (QCheckBox* box : {ui->chkRunOnce, ui->chkMakeNoise}) {
        QStyleOptionButton option;
        option.initFrom(box);
        const int textLeft =
            box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).x();
        EXPECT_LE(textLeft + box->fontMetrics().horizontalAdvance(box->text()), box->width())
            << box->text().toStdString();
    }
    EXPECT_DOUBLE_EQ(form->font().pointSizeF(), 8.0);
}

TEST_F(MainFormTest, ControlsKeepTheirAnchorsWhenTheWindowGrows) {
    Create();
    Show();
    form->resize(484, 163);  // 100 wider, 30 taller
    const std::vector<Placed> expected = {
        {"spnTime", ui->spnTime, {97, 11, 77, 22}},
        // Bottom only: its centre stays at 193/384 of the width.
        {"btnRun", ui->btnRun, {204, 121, 78, 22}},
        {"edtPath", ui->edtPath, {4, 97, 454, 20}},
        {"btnAutoRun", ui->btnAutoRun, {425, 3, 58, 17}},
        {"btnAbout", ui->btnAbout, {425, 20, 58, 17}},
        {"StatBar", ui->StatBar, {0, 144, 484, 19}},
        {"btnBrowse", ui->btnBrowse, {460, 93, 24, 21}},
        {"btnStart", ui->btnStart, {195, 13, 34, 17}},
        {"btnHome", ui->btnHome, {425, 37, 58, 17}},
    };
    for (const Placed& p : expected) {
        EXPECT_EQ(p.widget->geometry(), p.rect) << p.name;
    }
    EXPECT_EQ(ui->lblPath->geometry().topLeft(), QPoint(4, 81));
    EXPECT_EQ(ui->chkRunOnce->geometry().topLeft(), QPoint(65, 81));
    EXPECT_EQ(ui->chkMakeNoise->geometry().topLeft(), QPoint(134, 82));
}

TEST_F(MainFormTest, TextsTooltipsAndWindowKind) {
    Create();
    struct Text {
        QWidget* widget;
        QString text;
        QString tip;
    };
    const auto button = [](QPushButton* b) { return b->text(); };
    EXPECT_EQ(button(ui->btnRun), "Execute now");
    EXPECT_EQ(button(ui->btnAutoRun), "Auto run");
    EXPECT_EQ(button(ui->btnAbout), "About");
    EXPECT_EQ(button(ui->btnStart), "Start");
    EXPECT_EQ(button(ui->btnStop), "Stop");
    EXPECT_EQ(button(ui->btnReset), "Reset");
    EXPECT_EQ(button(ui->btnHome), "Home");
    EXPECT_EQ(button(ui->btnBrowse), "");
    EXPECT_FALSE(ui->btnBrowse->icon().isNull());
    EXPECT_EQ(ui->lblInterval->text(), "Interval (seconds):");
    EXPECT_EQ(ui->lblPath->text(), "Run this file");
    EXPECT_EQ(ui->chkRunOnce->text(), "once and");
    EXPECT_EQ(ui->chkMakeNoise->text(), "make noise");

    EXPECT_EQ(ui->spnTime->toolTip(),
              "Time interval (in seconds) to start the specified application. If this box is "
              "green, then the timer is running, if it is dark, then the timer is stopped.");
    EXPECT_EQ(ui->btnRun->toolTip(), "Start the specified application now");
    EXPECT_EQ(ui->edtPath->toolTip(), "You can input anything: exe, mp3, wav, bat, txt, url");
    EXPECT_EQ(ui->btnAutoRun->toolTip(), "Start this program at Windows start-up");
    EXPECT_EQ(ui->btnAbout->toolTip(), "About this program");
    EXPECT_EQ(ui->btnBrowse->toolTip(), "Browse for a file");
    for (QWidget* none : {static_cast<QWidget*>(ui->btnStart), static_cast<QWidget*>(ui->btnHome),
                          static_cast<QWidget*>(ui->chkRunOnce)}) {
        EXPECT_TRUE(none->toolTip().isEmpty());
    }

    EXPECT_TRUE(ui->btnRun->isDefault());
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_TRUE(ui->StatBar->isSizeGripEnabled());
}

TEST_F(MainFormTest, TheTrayIconCarriesItsTooltipAndMenu) {
    Create();
    EXPECT_EQ(tray->shows, 1);
    EXPECT_FALSE(tray->icon.isNull());
    EXPECT_EQ(tray->toolTip, "QuarnTimer  [by QuarnDesign]");
    ASSERT_EQ(tray->menu, ui->Popup);
    const QList<QAction*> items = ui->Popup->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "Run");
    EXPECT_EQ(items[1]->text(), "Exit");
    EXPECT_EQ(items[1]->shortcut(), QKeySequence(QStringLiteral("Alt+F4")));
    EXPECT_EQ(ui->Popup->defaultAction(), nullptr);
}

TEST_F(MainFormTest, TabOrderAndFirstFocus) {
    Create();
    Show();
    EXPECT_EQ(QApplication::focusWidget(), ui->btnRun);
    const std::vector<QWidget*> order = {
        ui->edtPath, ui->btnAutoRun, ui->btnAbout,     ui->btnBrowse, ui->chkRunOnce, ui->btnStart,
        ui->btnStop, ui->btnReset,   ui->chkMakeNoise, ui->btnHome,   ui->spnTime,    ui->btnRun};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
}

TEST_F(MainFormTest, ToolTipsUseTheProgramsDelaysColourAndHideTime) {
    Create();
    Show();
    const QStyle* style = ui->btnRun->style();
    EXPECT_EQ(style->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 150);
    EXPECT_EQ(style->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatThreshold), 400);
    EXPECT_EQ(style->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatRate), 100);
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0x90, 0xC0, 0xC0));

    const QPoint at = ui->btnRun->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, ui->btnRun->mapToGlobal(at));
    QApplication::sendEvent(ui->btnRun, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Start the specified application now");
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 5000);
}

// --- start-up -----------------------------------------------------------------------

TEST_F(MainFormTest, FirstStartShowsTheCountdownBeforeTheWindowShows) {
    Create();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->StatusText(), "Countdown in: 0d:0h:1m:0s");
    EXPECT_EQ(Caption(), std::string(kTitle) + "Countdown in: 0d:0h:1m:0s");
    EXPECT_EQ(ui->spnTime->palette().color(QPalette::Base), QColor(0xC6, 0xE7, 0xC6));
    EXPECT_EQ(ui->edtPath->palette().color(QPalette::Base), QColor(0xD5, 0xD9, 0xD2));
    EXPECT_EQ(form->Target(), "some-calculator");
    EXPECT_FALSE(form->RunOnce());
    EXPECT_TRUE(form->MakeNoise());
    EXPECT_TRUE(Running());
    // The tray icon came with the design, before the settings.
    EXPECT_EQ(log.front(), "tray icon shown");
}

TEST_F(MainFormTest, AStoppedTimerStartsGrey) {
    WriteSettings("[User]\nspnTime=1\nedtPath=/bin/true\n[Timer]\nEnabled=0\n");
    Create();
    EXPECT_EQ(form->StatusText(), "Timer disabled!");
    EXPECT_EQ(Caption(), std::string(kTitle) + "Countdown in: 0d:0h:0m:3s");
    EXPECT_EQ(ui->spnTime->palette().color(QPalette::Base), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(form->IntervalText(), "3");
    EXPECT_EQ(form->Target(), "/bin/true");
}

TEST_F(MainFormTest, TheIntervalFromTheFileGoesThroughTheFieldsClamp) {
    struct Case {
        const char* value;
        const char* shown;
    };
    const Case cases[] = {
        {"1", "3"},    {"0x10", "16"},           {"-5", "3"}, {"$FFFFFFFF", "3"},
        {"abc", "60"}, {"99999999", "10000000"}, {"", "60"},  {"10000000", "10000000"},
    };
    for (const Case& c : cases) {
        WriteSettings(std::string("[User]\nspnTime=") + c.value + "\n[Timer]\nEnabled=0\n");
        Create();
        EXPECT_EQ(form->IntervalText(), c.shown) << c.value;
        EXPECT_EQ(ui->spnTime->Value(), std::stoi(c.shown)) << c.value;
        form.reset();
    }
}

TEST_F(MainFormTest, FirstPlacementCountsTheWindowFrame) {
    // A frame of 1 px at the sides, a 20 px title bar and a 5 px bottom edge.
    const QMargins frame(1, 20, 1, 5);
    Create(frame);
    // The outer size is 384 + 1 + 1 = 386 by 133 + 20 + 5 = 158. On a screen of 800 by 800 the
    // frame would start at 414, 612 and the inside at 415, 632. QRect's right() and bottom() are
    // one less than the edge, which the + 1 makes up for.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The frame's right edge on the screen's, its bottom edge 30 px above.
    EXPECT_EQ(form->geometry(),
              QRect(screen.right() + 1 - 1 - 384, screen.bottom() + 1 - 30 - 5 - 133, 384, 133));
    EXPECT_EQ(form->Width(), 386);
    EXPECT_EQ(form->Height(), 158);
    // Ending the form writes the file; the saved values are those of the outer rectangle.
    form.reset();
    EXPECT_EQ(Saved("WindowState", "Left"), std::to_string(screen.width() - 386));
    EXPECT_EQ(Saved("WindowState", "Top"), std::to_string(screen.height() - 158 - 30));
    EXPECT_EQ(Saved("WindowState", "Width"), "386");
    EXPECT_EQ(Saved("WindowState", "Height"), "158");
}

TEST_F(MainFormTest, AWrongFrameGuessIsMendedOnceTheFrameIsKnown) {
    // No guess at all; the offscreen platform then reports a frame of its own.
    Create(std::nullopt);
    Show();
    // The frame becomes known some time after the show. Until then both rectangles are equal, and
    // comparing edges would prove nothing.
    QTRY_VERIFY(form->frameGeometry() != form->geometry());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QTRY_COMPARE(form->frameGeometry().right(), screen.right());
    EXPECT_EQ(form->frameGeometry().bottom(), screen.bottom() - 30);
    // Mending moves the window but must not resize it.
    EXPECT_EQ(form->size(), QSize(384, 133));
}

TEST_F(MainFormTest, IconsAreTheRenderedPicturesAndNeedNoSvgRenderer) {
    Create();
    Show();
    const QList<QSize> sizes = form->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(64, 64))) << sizes.size();
    EXPECT_EQ(tray->icon.cacheKey(), form->windowIcon().cacheKey());
    EXPECT_FALSE(ui->btnBrowse->icon().pixmap(16).isNull());
    // Loading the SVG library and its plugin would cost every start.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("libQt6Svg"));
}

TEST_F(MainFormTest, SavedPlacementIsTheOuterRectangleAndComesBackUnchanged) {
    WriteSettings("[WindowState]\nLeft=100\nTop=120\nWidth=400\nHeight=150\nMaximized=0\n");
    Create(QMargins(1, 20, 1, 5));
    // The frame is taken off the saved rectangle: 100 + 1 and 120 + 20 for the corner, 400 - 2 and
    // 150 - 25 for the size. Saving adds it back, so start and end must use the same frame, or the
    // window would creep at each start.
    EXPECT_EQ(form->geometry(), QRect(101, 140, 398, 125));
    Show();
    form.reset();
    EXPECT_EQ(Saved("WindowState", "Left"), "100");
    EXPECT_EQ(Saved("WindowState", "Top"), "120");
    EXPECT_EQ(Saved("WindowState", "Width"), "400");
    EXPECT_EQ(Saved("WindowState", "Height"), "150");
}

// A frame measured while the window manager is still building its frame (a
// 1 x 1 frame window), or answered wrong, once grew the window on every start.
TEST_F(MainFormTest, AnImpossibleFrameIsNeverLearnt) {
    const QMargins real(1, 20, 1, 5);
    // Margins are left, top, right and bottom. The first row is what subtracting the design size
    // from a 1 x 1 frame gives: 1 - 384 = -383 and 1 - 133 = -132.
    const QMargins impossible[] = {
        {0, 0, -383, -132},  // against a 1 x 1 frame window
        {-4, 20, 1, 5},
        {0, 900, 0, 0},  // taller than the screen
    };
    for (const QMargins& wrong : impossible) {
        SCOPED_TRACE(::testing::PrintToString(wrong));
        WriteSettings("[WindowState]\nLeft=100\nTop=120\nWidth=400\nHeight=150\n");
        // The window manager answers wrong twice before the real frame arrives, so the form has to
        // keep measuring after a rejected answer.
        measures = {wrong, wrong, real};
        Create(wrong);
        // With the guess rejected, the form acts as if there were no frame and gives the inside
        // the full saved rectangle. Once the real frame is known it shrinks to 398 by 125, and the
        // outer rectangle is back at the saved one.
        EXPECT_EQ(form->geometry(), QRect(100, 120, 400, 150)) << "a wrong answer was used";
        Show();
        QTRY_COMPARE(form->geometry(), QRect(101, 140, 398, 125));
        form.reset();
        EXPECT_EQ(Saved("WindowState", "Left"), "100");
        EXPECT_EQ(Saved("WindowState", "Top"), "120");
        EXPECT_EQ(Saved("WindowState", "Width"), "400");
        EXPECT_EQ(Saved("WindowState", "Height"), "150");
    }
}

// A window manager may leave a hidden window where its frame was (the client
// moved up by the title bar); the next show, and a save, must not follow.
TEST_F(MainFormTest, HideAndShowKeepTheWindowsPlace) {
    WriteSettings("[WindowState]\nLeft=100\nTop=120\nWidth=400\nHeight=150\n");
    Create(QMargins(1, 20, 1, 5));
    Show();
    const QRect place = form->geometry();
    const auto hideAndLetGo = [&] {
        form->Tray().HideMainWindow();
        ASSERT_FALSE(form->isVisible());
        // As Qt takes it from the window manager's report.
        form->setGeometry(place.translated(-1, -20));
    };
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        hideAndLetGo();
        form->Tray().ShowMainWindow();
        EXPECT_EQ(form->geometry(), place);
    }
    hideAndLetGo();
    ui->mnuExit->trigger();
    form.reset();
    EXPECT_EQ(Saved("WindowState", "Left"), "100");
    EXPECT_EQ(Saved("WindowState", "Top"), "120");
}

// The window has no maximize button; a window manager that maximizes it all
// the same (a double click on the title bar) is undone, but the settings may
// still start it maximized.
TEST_F(MainFormTest, OnlyTheSettingsMaximizeTheWindow) {
    for (const char* maximized : {"0", "1"}) {
        SCOPED_TRACE(maximized);
        WriteSettings(std::string("[WindowState]\nLeft=100\nTop=120\nMaximized=") + maximized);
        Create(QMargins(1, 20, 1, 5));
        Show();
        const QRect place = form->geometry();
        form->setWindowState(form->windowState() | Qt::WindowMaximized);  // the window manager
        // Gives the event loop time to deliver the state change and the form time to undo it.
        QTest::qWait(50);
        EXPECT_EQ(form->isMaximized(), *maximized == '1');
        if (*maximized == '0') {
            EXPECT_EQ(form->geometry(), place);
        }
        form.reset();
        // The attempt from outside leaves the setting as it was, in both rounds.
        EXPECT_EQ(Saved("WindowState", "Maximized"), maximized);
    }
}

// A saved size the window cannot show its design at, or that no screen can
// hold, once left the window unmapped or thousands of pixels wide for good.
TEST_F(MainFormTest, UnusableSavedSizeShowsTheDesignSize) {
    struct Case {
        const char* keys;
        bool placeKept;
    };
    // With a frame of 20 + 5, a height of 25 leaves nothing for the inside. In the last row a
    // window of the design width at -1994 would end at -1608, left of the screen, so its place
    // cannot be kept either.
    const Case cases[] = {
        {"Left=100\nTop=120\nHeight=-7\n", true},
        {"Left=100\nTop=120\nHeight=0\n", true},
        {"Left=100\nTop=120\nHeight=25\n", true},
        {"Left=100\nTop=120\nWidth=16777217\n", true},
        {"Left=-1994\nTop=120\nWidth=16777217\n", false},
    };
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        WriteSettings(std::string("[WindowState]\n") + c.keys);
        Create(QMargins(1, 20, 1, 5));
        Show();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->size(), QSize(384, 133));
        if (c.placeKept) {
            EXPECT_EQ(form->Left(), 100);
            EXPECT_EQ(form->Top(), 120);
        } else {
            // The place falls back to that of a first start: right edge on the screen's, bottom
            // edge 30 px above.
            EXPECT_EQ(form->Left() + form->Width(), screen.width());
            EXPECT_EQ(form->Top() + form->Height() + 30, screen.height());
        }
        // Read before the reset, while the form still exists.
        const std::string outerHeight = std::to_string(form->Height());
        form.reset();
        // The next start finds a size it can show.
        EXPECT_EQ(Saved("WindowState", "Height"), outerHeight);
    }
}

// --- the wiring ------------------------------------------------------------------------

TEST_F(MainFormTest, TicksCountDownAndTimeUpOpensTheTarget) {
    // With the noise off, opening the target is the one entry the log may hold.
    WriteSettings("[User]\nspnTime=3\nedtPath=/no/such/target\nMakeNoise=0\n");
    Create();
    Show();
    Tick();
    EXPECT_EQ(Caption(), std::string(kTitle) + "Countdown in: 0d:0h:0m:2s");
    Tick();
    Tick();
    // The third tick is the one that opens the target: 3, 2, 1, time up. The timer goes on, and
    // the count begins again at 3.
    EXPECT_THAT(log, ElementsAre("open /no/such/target"));
    EXPECT_FALSE(form->isVisible());  // back into the tray
    EXPECT_EQ(form->StatusText(), "Countdown in: 0d:0h:0m:3s");
}

TEST_F(MainFormTest, WindowInTheTrayTakesTheLatestTitleWhenItShows) {
    WriteSettings("[User]\nspnTime=60\nedtPath=x\n");
    Create();
    Show();
    // While the window is hidden, ticks renew the status line but not the title. Showing the
    // window must therefore set the title itself, without waiting for the next tick.
    form->MinimizeApplication();
    ASSERT_FALSE(form->isVisible());
    Tick();
    Tick();
    // Hidden: the window keeps its last title, the status line goes on.
    EXPECT_EQ(Caption(), std::string(kTitle) + "Countdown in: 0d:0h:1m:0s");
    EXPECT_EQ(form->StatusText(), "Countdown in: 0d:0h:0m:58s");
    form->ShowMainWindow();
    EXPECT_EQ(Caption(), std::string(kTitle) + "Countdown in: 0d:0h:0m:58s");
    Tick();
    EXPECT_EQ(Caption(), std::string(kTitle) + "Countdown in: 0d:0h:0m:57s");
}

TEST_F(MainFormTest, MakeNoisePlaysTonesAndFlashesTheWindow) {
    WriteSettings("[User]\nspnTime=3\nedtPath=x\nMakeNoise=1\nRunOnce=1\n");
    Create();
    Show();
    form->hide();
    for (int i = 0; i < 3; ++i) {
        Tick();
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), "tone 1000/30"), 2);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(Running());
    EXPECT_EQ(form->StatusText(), "Timer disabled!");
    EXPECT_EQ(ui->spnTime->palette().color(QPalette::Base), QColor(0x80, 0x80, 0x80));
}

TEST_F(MainFormTest, ButtonsDriveTheController) {
    Create();
    Show();
    ElapsedSeconds = 7;
    ui->btnReset->click();
    EXPECT_EQ(ElapsedSeconds, 0);
    EXPECT_TRUE(Running());

    ElapsedSeconds = 7;
    ui->btnStop->click();
    EXPECT_EQ(ElapsedSeconds, 0);
    EXPECT_FALSE(Running());
    EXPECT_EQ(form->StatusText(), "Timer disabled!");

    ElapsedSeconds = 5;
    ui->btnStart->click();
    EXPECT_TRUE(Running());
    EXPECT_EQ(ElapsedSeconds, 5);  // Start keeps the count
    EXPECT_EQ(form->StatusText(), "Countdown in: 0d:0h:0m:55s");

    QTest::keyClick(ui->spnTime, Qt::Key_Up);
    EXPECT_EQ(ElapsedSeconds, 0);
    EXPECT_EQ(form->StatusText(), "Countdown in: 0d:0h:1m:10s");
    EXPECT_TRUE(log.empty());
}

TEST_F(MainFormTest, ExecuteNowFromEveryPlace) {
    struct Way {
        const char* name;
        std::function<void()> press;
    };
    const Way ways[] = {
        {"button", [this] { ui->btnRun->click(); }},
        {"menu", [this] { ui->mnuRun->trigger(); }},
        {"tray double click",
         [this] {
             tray->Press(QSystemTrayIcon::Trigger);
             tray->Press(QSystemTrayIcon::DoubleClick);
         }},
    };
    for (const Way& way : ways) {
        Create();
        ui->edtPath->setText(QStringLiteral("/path/to target"));
        Show();
        ElapsedSeconds = 9;
        way.press();
        EXPECT_THAT(log, ElementsAre("open /path/to target")) << way.name;
        EXPECT_EQ(ElapsedSeconds, 0) << way.name;
        EXPECT_FALSE(form->isVisible()) << way.name;
        // A double click leaves the hidden window hidden.
        QTest::qWait(120);
        EXPECT_FALSE(form->isVisible()) << way.name;
        form.reset();
        log.clear();
    }
}

TEST_F(MainFormTest, ATargetThatIsNotUtf8OpensAndSavesAsItsBytes) {
    // A Latin-1 file name, as older tools and FAT sticks leave them.
    const std::string latin1 = "/srv/caf\xe9 menu.sh";
    WriteSettings("[User]\nedtPath=" + latin1 + "\n");
    Create();
    Show();
    ui->btnRun->click();
    EXPECT_THAT(log, ElementsAre("open " + latin1));
    form.reset();
    EXPECT_EQ(Saved("User", "edtPath"), latin1);

    // Once the user changes the field, the field's text is the target.
    Create();
    ui->edtPath->setText(ui->edtPath->text() + QStringLiteral("2"));
    log.clear();
    ui->btnRun->click();
    EXPECT_THAT(log, ElementsAre("open /srv/caf\xef\xbf\xbd menu.sh2"));
}

TEST_F(MainFormTest, EnterPressesTheDefaultButtonOnlyFromItsPlaces) {
    Create();
    struct Case {
        const char* name;
        QWidget* focus;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> executed = {"open some-calculator"};
    const Case cases[] = {
        {"btnRun", ui->btnRun, Qt::NoModifier, executed},
        {"edtPath", ui->edtPath, Qt::NoModifier, executed},
        {"chkRunOnce", ui->chkRunOnce, Qt::NoModifier, executed},
        {"chkMakeNoise", ui->chkMakeNoise, Qt::NoModifier, executed},
        {"keypad", ui->edtPath, Qt::KeypadModifier, executed},
        {"shift", ui->edtPath, Qt::ShiftModifier, {}},
        {"ctrl", ui->btnRun, Qt::ControlModifier, {}},
        {"alt", ui->chkRunOnce, Qt::AltModifier, {}},
        {"spnTime", ui->spnTime, Qt::NoModifier, {}},
        {"btnStart", ui->btnStart, Qt::NoModifier, {}},
    };
    for (const Case& c : cases) {
        Show();
        c.focus->setFocus(Qt::OtherFocusReason);
        ui->btnStop->click();
        const int beeps = desktop->beeps;
        QTest::keyClick(c.focus, c.modifiers & Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return,
                        c.modifiers);
        EXPECT_EQ(log, c.expected) << c.name;
        EXPECT_EQ(desktop->beeps - beeps, std::string(c.name) == "spnTime" ? 1 : 0) << c.name;
    }
    // Enter on another push button presses that button.
    EXPECT_TRUE(Running());
}

TEST_F(MainFormTest, HeldEnterOnAnotherButtonPressesItOnEveryKeyDown) {
    Create();
    Show();
    ui->btnReset->setFocus(Qt::OtherFocusReason);
    QSignalSpy pressed(ui->btnReset, &QPushButton::clicked);
    // A held key: the first key-down, then the keyboard's repeats.
    for (const bool repeat : {false, true, true}) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(ui->btnReset, &down);
    }
    EXPECT_EQ(pressed.count(), 3);
    EXPECT_TRUE(log.empty());
}

TEST_F(MainFormTest, EscapeDoesNothing) {
    Create();
    Show();
    for (QWidget* w : {static_cast<QWidget*>(ui->btnRun), static_cast<QWidget*>(ui->edtPath)}) {
        w->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(w, Qt::Key_Escape);
    }
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(log.empty());
}

TEST_F(MainFormTest, AboutShowsTheBoxThenOpensTheHomePage) {
    Create();
    Show();
    ui->btnAbout->click();
    EXPECT_THAT(log, ElementsAre("info Zephrant CRLF This incredibly small utility will start an "
                                 "application/alarm at every x minutes. CRLF Version: 1.7.1",
                                 std::string("open ") + kHome));
    log.clear();
    ui->btnHome->click();
    EXPECT_THAT(log, ElementsAre(std::string("open ") + kHome));
}

TEST_F(MainFormTest, AboutOpensTheHomePageAlsoWhenTheProgramEndsWhileItsBoxIsUp) {
    Create();
    Show();
    // A quit signal or the tray's "Exit" while the box waits for the user.
    desktop->whileInfoShows = [this] { form->close(); };
    ui->btnAbout->click();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log.back(), std::string("open ") + kHome);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainFormTest, AutoRunRegistersAndAFailureReachesTheErrorBox) {
    Create();
    Show();
    ui->btnAutoRun->click();
    EXPECT_THAT(log, ElementsAre("auto start on"));
    log.clear();
    desktop->autoStartFailure = "cannot write the autostart entry";
    ui->btnAutoRun->click();
    EXPECT_THAT(log, ElementsAre("auto start on", "error cannot write the autostart entry"));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MainFormTest, TrayClickTogglesTheWindow) {
    Create();
    Show();
    tray->Press(QSystemTrayIcon::Trigger);
    // The form has to wait, since the click could be the first half of a double click.
    EXPECT_TRUE(form->isVisible());  // not before the double-click time
    QTRY_VERIFY(!form->isVisible());
    tray->Press(QSystemTrayIcon::Trigger);
    QTRY_VERIFY(form->isVisible());
    EXPECT_TRUE(log.empty());
}

TEST_F(MainFormTest, WithoutATrayTheWindowMinimizesAndStaysReachable) {
    trayAvailable = false;
    Create();
    Show();
    ui->btnRun->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isMinimized());
    // The tray comes: the minimized window goes into it.
    tray->available = true;
    form->Tray().CheckTray();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainFormTest, ClickingTheBackgroundRefreshesTheCountdown) {
    Create();
    Show();
    // Changing the count alone updates nothing on the window. The click at 250, 60 lands between
    // the controls and triggers the refresh: 60 - 15 = 45.
    ElapsedSeconds = 15;
    QTest::mouseClick(form.get(), Qt::LeftButton, {}, QPoint(250, 60));
    EXPECT_EQ(Caption(), std::string(kTitle) + "Countdown in: 0d:0h:0m:45s");
    EXPECT_EQ(form->StatusText(), "Countdown in: 0d:0h:0m:45s");
}

TEST_F(MainFormTest, BrowsePutsTheChosenFileIntoTheTargetField) {
    const QString folder = dir.filePath(QStringLiteral("media folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString chosen = folder + QStringLiteral("/alarm.sh");
    QFile(chosen).open(QIODevice::WriteOnly);
    Create();
    Show();
    ui->edtPath->setText(folder + QStringLiteral("/old target.mp3"));

    QString title, directory, selectedFilter;
    QStringList filters;
    const QWindow* transientParent = nullptr;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        directory = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        selectedFilter = dialog->selectedNameFilter();
        transientParent = dialog->windowHandle()->transientParent();
        dialog->selectFile(chosen);
        static_cast<QDialog*>(dialog)->accept();
    });
    ui->btnBrowse->click();
    EXPECT_EQ(title, "Choose a file...");
    EXPECT_EQ(directory, folder);
    ASSERT_EQ(filters.size(), 3);
    EXPECT_TRUE(filters[0].startsWith("Applications ("));
    EXPECT_TRUE(filters[1].startsWith("Multimedia ("));
    EXPECT_TRUE(filters[1].contains("*.mp3"));
    EXPECT_EQ(filters[2], "All files (*)");
    EXPECT_EQ(selectedFilter, "Applications");  // the patterns are not shown
    EXPECT_EQ(transientParent, form->windowHandle());
    EXPECT_EQ(ui->edtPath->text(), chosen);
    EXPECT_TRUE(log.empty());  // nothing else happens
}

// The names the Browse dialog lists in its folder, sorted, once they are the
// expected ones (it reads folders and applies filters in the background) or
// after five seconds.
QStringList ListedNames(QFileDialog& dialog, const QStringList& expected) {
    // listView is the name of a part in Qt's own file dialog, as are fileTypeCombo and
    // fileNameEdit below. A native system dialog would have none of them.
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (view == nullptr) {
        ADD_FAILURE() << "no list view in the dialog";
        return {};
    }
    QStringList names;
    // Each wait runs the event loop, which lets the dialog go on reading the folder. When time
    // runs out the last list is returned, so the caller's failure shows what was there.
    for (QDeadlineTimer deadline(5000); !deadline.hasExpired(); QTest::qWait(20)) {
        names.clear();
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            names << model->index(row, 0, view->rootIndex()).data().toString();
        }
        // Makes the comparison independent of the dialog's own order; expected lists have to be
        // sorted as well.
        names.sort();
        if (names == expected) {
            break;
        }
    }
    return names;
}

TEST_F(MainFormTest, BrowseListsProgramsWithoutAnExtensionAsApplications) {
    const QDir folder(dir.path());
    const auto make = [&](const char* name, QFileDevice::Permissions permissions) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.setPermissions(permissions);
    };
    const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    make("xcalc", readable | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    make("notes", readable);
    make("alarm.sh", readable);
    make("song.mp3", readable);
    ASSERT_TRUE(folder.mkdir(QStringLiteral("sub")));
    Create();
    Show();
    ui->edtPath->setText(folder.filePath(QStringLiteral("old target")));

    const QStringList expectedApplications = {"alarm.sh", "sub", "xcalc"};
    const QStringList expectedMultimedia = {"song.mp3", "sub"};
    const QStringList expectedAll = {"alarm.sh", "notes", "song.mp3", "sub", "xcalc"};
    QStringList applications, multimedia, all;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        applications = ListedNames(*dialog, expectedApplications);
        // The next filter, chosen as a user does.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        QTest::keyClick(types, Qt::Key_Down);
        multimedia = ListedNames(*dialog, expectedMultimedia);
        QTest::keyClick(types, Qt::Key_Down);
        all = ListedNames(*dialog, expectedAll);
        dialog->reject();
    });
    ui->btnBrowse->click();
    EXPECT_EQ(applications, expectedApplications);
    EXPECT_EQ(multimedia, expectedMultimedia);
    EXPECT_EQ(all, expectedAll);
}

TEST_F(MainFormTest, BrowseTakesItsCompletionListAlongWhenItCloses) {
    const QDir folder(dir.path());
    for (const char* name : {"tick.sh", "tickle.sh"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Create();
    Show();
    ui->edtPath->setText(folder.filePath(QStringLiteral("old target")));

    QWidget* popup = nullptr;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ListedNames(*dialog, {"tick.sh", "tickle.sh"});
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(name->completer(), nullptr);
        popup = name->completer()->popup();
        // Typed as a user does: once the list is up, the keys go to it and
        // it hands them on to the field.
        const auto type = [&](const QString& text) {
            for (const QChar c : text) {
                QWidget* to = popup->isVisible() ? popup : static_cast<QWidget*>(name);
                QTest::keyClick(to, c.toLatin1());
            }
        };
        type(QStringLiteral("tick"));
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 5000);
        type(QStringLiteral(".sh"));
        QTest::keyClick(popup->isVisible() ? popup : static_cast<QWidget*>(name), Qt::Key_Return);
    });
    ui->btnBrowse->click();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(ui->edtPath->text(), folder.filePath(QStringLiteral("tick.sh")));
    QTest::qWait(50);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// --- accessibility and focus ----------------------------------------------------------

// Every control Tab reaches, with the name a screen reader speaks for it.
void CollectTabStops(QAccessibleInterface* node, std::vector<std::pair<QWidget*, QString>>& out) {
    if (node == nullptr) {
        return;
    }
    // A node without a widget behind it is no stop itself, but its children are still searched. A
    // widget with a focus proxy hands the focus on, so counting it would list the same stop twice.
    if (auto* widget = qobject_cast<QWidget*>(node->object());
        widget != nullptr && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus) != 0 &&
        widget->focusProxy() == nullptr) {
        out.emplace_back(widget, node->text(QAccessible::Name));
    }
    for (int i = 0; i < node->childCount(); ++i) {
        CollectTabStops(node->child(i), out);
    }
}

TEST_F(MainFormTest, EveryControlTabReachesHasAnAccessibleName) {
    Create();
    Show();
    std::vector<std::pair<QWidget*, QString>> stops;
    CollectTabStops(QAccessible::queryAccessibleInterface(form.get()), stops);
    EXPECT_EQ(stops.size(), 12u);
    for (const auto& [widget, name] : stops) {
        EXPECT_FALSE(name.trimmed().isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
    const auto nameOf = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    };
    EXPECT_EQ(nameOf(ui->spnTime), "Interval (seconds):");
    EXPECT_EQ(nameOf(ui->edtPath), "Run this file");
    EXPECT_EQ(nameOf(ui->btnBrowse), "Browse for a file");
}

TEST_F(MainFormTest, TabOntoExecuteNowShowsAFocusFrame) {
    Create();
    Show();
    ui->spnTime->setFocus(Qt::OtherFocusReason);
    // The keyboard moves the focus, so the style draws keyboard focus.
    QTest::keyClick(ui->spnTime, Qt::Key_Tab);
    QTest::keyClick(ui->btnRun, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), ui->edtPath);
    const QImage unfocused = ui->btnRun->grab().toImage();
    QTest::keyClick(ui->edtPath, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), ui->btnRun);
    const QImage focused = ui->btnRun->grab().toImage();
    EXPECT_NE(focused, unfocused) << "the default frame alone looks like the focus frame";
    // The other buttons show the focus as well.
    const QImage startUnfocused = ui->btnStart->grab().toImage();
    ui->btnStart->setFocus(Qt::TabFocusReason);
    EXPECT_NE(ui->btnStart->grab().toImage(), startUnfocused);
}

// --- shut-down ----------------------------------------------------------------------------

TEST_F(MainFormTest, ClosingSavesEverySetting) {
    Create();
    Show();
    ui->spnTime->SetValue(120);
    ui->edtPath->setText(QStringLiteral("/opt/my tool/run.sh"));
    ui->chkRunOnce->setChecked(true);
    ui->chkMakeNoise->setChecked(false);
    ui->btnStop->click();
    const QRect outer = form->frameGeometry();
    QSignalSpy closed(form.get(), &TMainForm::Closed);
    form->close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(form->isVisible());
    form.reset();
    EXPECT_EQ(Saved("User", "spnTime"), "120");
    EXPECT_EQ(Saved("User", "edtPath"), "/opt/my tool/run.sh");
    EXPECT_EQ(Saved("User", "RunOnce"), "1");
    EXPECT_EQ(Saved("User", "MakeNoise"), "0");
    EXPECT_EQ(Saved("Timer", "Enabled"), "0");
    EXPECT_EQ(Saved("WindowState", "Maximized"), "0");
    EXPECT_EQ(Saved("WindowState", "Left"), std::to_string(outer.x()));
    EXPECT_EQ(Saved("WindowState", "Top"), std::to_string(outer.y()));
    EXPECT_EQ(Saved("WindowState", "Width"), std::to_string(outer.width()));
    EXPECT_EQ(Saved("WindowState", "Height"), std::to_string(outer.height()));
}

TEST_F(MainFormTest, ExitFromTheTrayMenuClosesAHiddenWindowAndSaves) {
    Create();
    Show();
    form->hide();
    QSignalSpy closed(form.get(), &TMainForm::Closed);
    ui->mnuExit->trigger();
    EXPECT_EQ(closed.count(), 1);
    form.reset();
    EXPECT_EQ(Saved("Timer", "Enabled"), "1");
}

TEST_F(MainFormTest, AFailedSaveReachesTheErrorBoxAndTheProgramStillEnds) {
    // The folder is not created, so the file cannot be written there. The path is set before
    // Create, which passes it to the form.
    settingsPath = dir.filePath(QStringLiteral("missing folder/settings.ini")).toStdString();
    Create();
    Show();
    form->close();
    form.reset();
    ASSERT_FALSE(log.empty());
    // The failure comes last in the log and names the full path. That the reset returns at all
    // shows that the error does not keep the program from ending.
    EXPECT_EQ(log.back(), "error Unable to write to " + settingsPath);
}

}  // namespace
}  // namespace zephrant
