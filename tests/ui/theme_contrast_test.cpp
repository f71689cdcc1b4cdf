// Text on the backgrounds the program fixes (the interval field, the target
// field, the tooltips) must stay readable whatever the desktop's theme: under
// a dark theme, whose text is light, the rendered text must still stand out
// from its background by the accessibility guidelines' 4.5 : 1.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <fstream>
#include <memory>

#include "tests/support/contrast.h"
#include "tests/ui/form_controls.h"
#include "tests/ui/qt_printers.h"
#include "tests/ui/ui_fakes.h"
#include "ui/qt/interval_edit.h"
#include "ui/qt/unit_main.h"

namespace zephrant {
namespace {

using testing::ContrastRatio;
using testing::FakeCountdownServices;
using testing::FakeDesktop;
using testing::FakeTrayBackend;
using testing::kReadableContrast;
using testing::Log;

const QColor kRunningGreen(0xC6, 0xE7, 0xC6);
const QColor kStoppedGrey(0x80, 0x80, 0x80);
const QColor kTargetColour(0xD5, 0xD9, 0xD2);
const QColor kTooltipColour(0x90, 0xC0, 0xC0);

double Contrast(QColor a, QColor b) {
    return ContrastRatio({a.red(), a.green(), a.blue()}, {b.red(), b.green(), b.blue()});
}

// The strongest contrast of any pixel in box against background: the fully
// covered pixels of a glyph carry the text colour itself.
double TextContrast(const QImage& image, QRect box, QColor background) {
    double best = 1.0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            best = std::max(best, Contrast(image.pixelColor(x, y), background));
        }
    }
    return best;
}

// Where pixels of exactly this colour lie within area; empty when none do.
QRect Extent(const QImage& image, QRect area, QColor colour) {
    QRect extent;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) == colour) {
                extent |= QRect(x, y, 1, 1);
            }
        }
    }
    return extent;
}

// Light text on dark backgrounds with a dark selection, as GNOME's dark style
// gives; its tooltips are dark too.
QPalette DarkTheme() {
    QPalette dark;
    const QColor text(0xEE, 0xEE, 0xEC);
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, QColor(0x2D, 0x2D, 0x2D));
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9E));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(0x10, 0x10, 0x10));
    dark.setColor(QPalette::ToolTipText, Qt::white);
    return dark;
}

// Puts the application's and the tooltips' palettes back after a test.
class PaletteGuard {
  public:
    PaletteGuard() : app_(QApplication::palette()), tips_(QToolTip::palette()) {}
    ~PaletteGuard() {
        QApplication::setPalette(app_);
        QToolTip::setPalette(tips_);
    }
    PaletteGuard(const PaletteGuard&) = delete;
    PaletteGuard& operator=(const PaletteGuard&) = delete;

  private:
    QPalette app_;
    QPalette tips_;
};

// How the dark theme arrives: before the window is made, or switched on while
// it runs (the theme then also hands the tooltips its own colours).
enum class Arrival { kAtStart, kWhileRunning };

class DarkThemeTest : public ::testing::TestWithParam<Arrival> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        if (GetParam() == Arrival::kAtStart) {
            SwitchToDark();
        }
        TMainFormParts parts;
        parts.services = std::make_unique<FakeCountdownServices>(log);
        parts.desktop = std::make_unique<FakeDesktop>(log);
        parts.tray = std::make_unique<FakeTrayBackend>(log);
        parts.settingsPath = dir.filePath("settings.ini").toStdString();
        parts.defaultTarget = [] { return std::string("/usr/bin/some-calculator"); };
        parts.askFrame = [](QWidget&) { return [] { return std::optional<QMargins>(); }; };
        form = std::make_unique<TMainForm>(std::move(parts));
        ui.emplace(*form);
        if (GetParam() == Arrival::kWhileRunning) {
            SwitchToDark();
        }
        form->ShowOnStart();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    static void SwitchToDark() {
        QApplication::setPalette(DarkTheme());
        QToolTip::setPalette(DarkTheme());
    }

    // A field's text area in the window's coordinates; the spin box's text is
    // its inner edit, the target field's lies inside its frame.
    QRect TextArea(QWidget* field) const {
        if (auto* inner = field->findChild<QLineEdit*>()) {
            return QRect(inner->mapTo(form.get(), QPoint(0, 0)), inner->size());
        }
        return field->geometry().adjusted(3, 3, -3, -3);
    }

    void ExpectReadable(QWidget* field, QColor background, const char* what) {
        const QImage shot = form->grab().toImage();
        const QRect area = TextArea(field);
        // The field keeps the colour that tells its state.
        EXPECT_FALSE(Extent(shot, area, background).isEmpty()) << what;
        EXPECT_GE(TextContrast(shot, area, background), kReadableContrast) << what;
    }

    void ExpectSelectionReadable(QLineEdit* edit, QWidget* field, const char* what) {
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        ASSERT_TRUE(edit->hasSelectedText()) << what;
        const QImage shot = form->grab().toImage();
        const QColor highlight = edit->palette().color(QPalette::Active, QPalette::Highlight);
        const QRect selection = Extent(shot, TextArea(field), highlight);
        ASSERT_FALSE(selection.isEmpty()) << what << ": no selection drawn";
        EXPECT_GE(TextContrast(shot, selection, highlight), kReadableContrast) << what;
    }

    PaletteGuard guard;
    QTemporaryDir dir;
    Log log;
    std::unique_ptr<TMainForm> form;
    std::optional<testing::FormControls> ui;
};

TEST_P(DarkThemeTest, FieldTextReadsRunningAndStopped) {
    ASSERT_TRUE(form->Controller().Ticker().Enabled());
    ExpectReadable(ui->spnTime, kRunningGreen, "interval, running");
    ExpectReadable(ui->edtPath, kTargetColour, "target, running");
    ui->btnStop->click();
    ExpectReadable(ui->spnTime, kStoppedGrey, "interval, stopped");
    ExpectReadable(ui->edtPath, kTargetColour, "target, stopped");
    ui->btnStart->click();
    ExpectReadable(ui->spnTime, kRunningGreen, "interval, started again");
}

TEST_P(DarkThemeTest, SelectedTextInTheFieldsReads) {
    ExpectSelectionReadable(ui->spnTime->findChild<QLineEdit*>(), ui->spnTime, "interval");
    ExpectSelectionReadable(ui->edtPath, ui->edtPath, "target");
}

TEST_P(DarkThemeTest, TooltipTextReads) {
    const QPoint at = ui->edtPath->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, ui->edtPath->mapToGlobal(at));
    QApplication::sendEvent(ui->edtPath, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    const auto tops = QApplication::topLevelWidgets();
    const auto tip = std::find_if(tops.begin(), tops.end(), [](QWidget* w) {
        return w->inherits("QTipLabel") && w->isVisible();
    });
    ASSERT_NE(tip, tops.end());
    const QImage shot = (*tip)->grab().toImage();
    const QRect inside = shot.rect().adjusted(3, 3, -3, -3);
    EXPECT_FALSE(Extent(shot, inside, kTooltipColour).isEmpty());
    EXPECT_GE(TextContrast(shot, inside, kTooltipColour), kReadableContrast);
    QToolTip::hideText();
}

INSTANTIATE_TEST_SUITE_P(Arrivals, DarkThemeTest,
                         ::testing::Values(Arrival::kAtStart, Arrival::kWhileRunning),
                         [](const ::testing::TestParamInfo<Arrival>& info) {
                             return info.param == Arrival::kAtStart ? "AtStart" : "WhileRunning";
                         });

}  // namespace
}  // namespace zephrant
