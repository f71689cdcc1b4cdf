/*
 * Tests the small Qt helpers around the main window one by one: message boxes, icons, the folder
 * Browse starts in, the default calculator, the timer host and the quit signals. They create
 * widgets and wait on the event loop, so a QApplication must exist before they run. File cases
 * work in temporary folders, and modal boxes are closed by a callback queued before the box opens.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/my_simple_timer.h"
#include "support/messages.h"
#include "support/platform.h"
#include "ui/qt/app_icons.h"
#include "ui/qt/browse.h"
#include "ui/qt/default_target.h"
#include "ui/qt/desktop.h"
#include "ui/qt/quit_signals.h"
#include "ui/qt/timer_host.h"

namespace zephrant {
namespace {

// An empty message gives no box, so a caller has to test the pointer. In the text, the word CRLF
// and the space after it become a line break, while the space before it stays: "Zephrant CRLF
// Line" turns into "Zephrant \nLine".
TEST(InfoBox, IsAPlainBoxWithOneButtonAndTheExpandedText) {
    EXPECT_EQ(MakeInfoBox(""), nullptr);
    const auto box = MakeInfoBox("Zephrant CRLF Line two. CRLF Version: 1.7.1");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->windowTitle().toStdString(), ProgramTitle());
    EXPECT_EQ(box->text(), "Zephrant \nLine two. \nVersion: 1.7.1");
    EXPECT_EQ(box->parent(), nullptr);  // centred on the screen
}

TEST(Icons, LoadWithoutAWordOnStandardError) {
    // Qt's warnings go to standard error; a clean start prints nothing.
    static QStringList warnings;
    warnings.clear();
    // Qt takes a plain function pointer here, so the lambda cannot capture and writes to a static
    // list. That list outlives the test, which is why it is cleared first for a repeated run.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    const QIcon browse = BrowseIcon();
    const QIcon program = ProgramIcon();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(browse.isNull());
    EXPECT_FALSE(program.isNull());
}

TEST(Boxes, OfTheDesktopAreTransientForTheirOwnerAndCentredOnTheScreen) {
    // Task lists leave out a window's transients; a box of its own would get
    // a taskbar button. The owner sits in a corner, far from the screen's
    // centre, where the boxes belong all the same.
    QWidget owner;
    owner.setGeometry(0, 0, 120, 80);
    // The owner needs its native window before the boxes open: windowHandle() is null until then.
    owner.show();
    TQtDesktop desktop;
    desktop.SetOwner(&owner);
    std::vector<const QWindow*> parents;
    const auto closeNextBox = [&] {
        // Showing a box blocks in its own event loop. The callback must therefore be queued before
        // the call; it runs once that loop turns and closes the box, or the test would hang.
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            parents.push_back(box->windowHandle()->transientParent());
            const QPoint offCentre =
                box->geometry().center() - box->screen()->availableGeometry().center();
            EXPECT_LE(offCentre.manhattanLength(), 40)
                << "box centre " << box->geometry().center().x() << ","
                << box->geometry().center().y();
            box->close();
        });
    };
    closeNextBox();
    desktop.ShowInfo("About CRLF text");
    closeNextBox();
    desktop.ShowError("Unable to write to /x/settings.ini");
    EXPECT_EQ(parents, (std::vector<const QWindow*>{owner.windowHandle(), owner.windowHandle()}));
}

TEST(ErrorBox, ShowsTheMessageWithItsPeriod) {
    const auto box = MakeErrorBox("Unable to write to /x/settings.ini");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->text(), "Unable to write to /x/settings.ini.");
}

TEST(BrowseInitialFolder, FollowsTheTargetsFolder) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    struct Case {
        std::string target;
        std::string expected;
    };
    // The part up to the last slash decides, and it must exist as a folder: neither "song.mp3" nor
    // "no such file" is created here, yet both give the folder. An empty target gives the
    // program's folder; bare commands and web addresses give an empty string.
    const Case cases[] = {
        {"", "/program/"},
        {"gnome-calculator", ""},
        {folder + "song.mp3", folder},
        {folder + "no such file", folder},
        {folder, folder},
        {"/no/such/folder/x.sh", ""},
        {"https://example.com/page", ""},
        {"https://example.com", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BrowseInitialFolder(c.target, "/program/"), c.expected) << c.target;
    }
}

class DefaultCalculatorTest : public ::testing::Test {
  protected:
    std::string Folder(const char* name) {
        const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
        std::filesystem::create_directories(path);
        return path;
    }
    void Program(const std::string& folder, const char* name, bool executable = true) {
        const std::string path = folder + "/" + name;
        // The temporary stream closes at the end of the statement, so the script is complete
        // before its permissions change.
        std::ofstream(path) << "#!/bin/sh\n";
        std::filesystem::permissions(path, executable ? std::filesystem::perms::owner_all
                                                      : std::filesystem::perms::owner_read);
    }
    QTemporaryDir dir;
};

// The rank of the program outweighs the order of the folders: kcalc in the second folder beats
// xcalc in the first. The empty entry in "a::b" does not disturb the search.
TEST_F(DefaultCalculatorTest, TakesTheFirstCalculatorInOrderOfPreference) {
    const std::string a = Folder("a");
    const std::string b = Folder("b");
    Program(a, "xcalc");
    Program(b, "kcalc");
    Program(a, "gnome-calculator", false);  // not executable: passed over
    EXPECT_EQ(DefaultCalculator(a + ":" + b), "kcalc");
    Program(b, "gnome-calculator");
    EXPECT_EQ(DefaultCalculator(a + "::" + b), "gnome-calculator");
}

// xcalc is the answer even though no folder searched here holds it.
TEST_F(DefaultCalculatorTest, FallsBackToXcalc) {
    EXPECT_EQ(DefaultCalculator(""), "xcalc");
    const std::string a = Folder("a");
    std::filesystem::create_directories(a + "/kcalc");  // a folder is no program
    EXPECT_EQ(DefaultCalculator(a), "xcalc");
}

TEST(QtTimerHost, DeliversPreciseTicksToTheTimerUntilKilled) {
    int ticks = 0;
    // The timer gets its dispatcher from the test's fake host; the Qt host is
    // driven directly with the timer's id.
    TMySimpleTimer timer(1000, [&](TMySimpleTimer&) { ++ticks; });
    TQtTimerHost host(*Dispatcher());
    EXPECT_FALSE(host.SetTimer(timer.Id(), 0));
    ASSERT_TRUE(host.SetTimer(timer.Id(), 20));
    ASSERT_TRUE(host.SetTimer(timer.Id(), 10));  // replaces, does not add
    QTRY_VERIFY(ticks >= 3);
    EXPECT_TRUE(host.KillTimer(timer.Id()));
    EXPECT_FALSE(host.KillTimer(timer.Id()));
    // 60 ms is six periods of the 10 ms timer, long enough for a surviving timer to show itself.
    const int atKill = ticks;
    QTest::qWait(60);
    EXPECT_EQ(ticks, atKill);
}

TEST(QuitSignals, EachQuitSignalArrivesOnTheEventLoop) {
    TQuitSignals quit;
    QSignalSpy raised(&quit, &TQuitSignals::Raised);
    // By default these signals end the process, so the TQuitSignals object has to exist before the
    // first raise.
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        raised.clear();
        ASSERT_EQ(std::raise(number), 0);
        QTRY_COMPARE(raised.count(), 1);
        EXPECT_EQ(raised.takeFirst().at(0).toInt(), number);
    }
}

}  // namespace
}  // namespace zephrant
