// The shared layout and gesture rows, run through the real window: its
// widgets offscreen, at the screen's scale (1, or 2 with QT_SCALE_FACTOR=2),
// and its tray icon fed the tray's reports on a clock the rows move.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

#include "tests/fakes/fake_countdown_services.h"
#include "tests/form/gesture_rows.h"
#include "tests/form/layout_rows.h"
#include "tests/ui/form_controls.h"
#include "tests/ui/ui_fakes.h"
#include "ui/form/layout.h"
#include "ui/qt/unit_main.h"

namespace zephrant {
namespace {

namespace rows = form::rows;
using testing::FakeCountdownServices;
using testing::FakeDesktop;
using testing::FakeTrayBackend;
using testing::Log;

class FormRowsTest : public ::testing::Test {
  protected:
    void Create(int doubleClickMs = form::kDoubleClickFallbackMs) {
        ASSERT_TRUE(dir.isValid());
        TMainFormParts parts;
        parts.services = std::make_unique<FakeCountdownServices>(log);
        parts.desktop = std::make_unique<FakeDesktop>(log);
        auto trayPart = std::make_unique<FakeTrayBackend>(log);
        tray = trayPart.get();
        parts.tray = std::move(trayPart);
        parts.settingsPath = dir.filePath("settings.ini").toStdString();
        parts.defaultTarget = [] { return std::string("some-calculator"); };
        parts.doubleClickMs = doubleClickMs;
        parts.trayClock = [this] { return now; };
        parts.askFrame = [](QWidget&) { return [] { return std::optional<QMargins>(); }; };
        form = std::make_unique<TMainForm>(std::move(parts));
        form->ShowOnStart();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    QTemporaryDir dir;
    Log log;
    FakeTrayBackend* tray = nullptr;
    qint64 now = 0;
    std::unique_ptr<TMainForm> form;
};

TEST_F(FormRowsTest, TheWidgetsStandWhereTheLayoutRowsPutThem) {
    Create();
    const qreal ratio = form->devicePixelRatio();
    const int scale = static_cast<int>(std::lround(ratio));
    ASSERT_EQ(ratio, scale) << "only whole scales place every pixel";
    int run = 0;
    for (const rows::LayoutRow& row : rows::kLayoutRows) {
        // The window lays out in its own pixels and the screen multiplies
        // them: the rows of the screen's dpi whose sizes it can show.
        if (row.dpi != form::kDesignDpi * scale || row.clientWidth % scale != 0 ||
            row.clientHeight % scale != 0) {
            continue;
        }
        ++run;
        form->resize(row.clientWidth / scale, row.clientHeight / scale);
        ASSERT_EQ(form->size() * scale, QSize(row.clientWidth, row.clientHeight));
        const form::ControlDesign& design = form::DesignOf(row.control);
        const QWidget* widget = testing::Named<QWidget>(*form, design.name);
        const QRect device(widget->geometry().topLeft() * scale, widget->size() * scale);
        const QRect expected(row.expected.left, row.expected.top, row.expected.width,
                             row.expected.height);
        if (design.sizesToCaption) {
            // As wide as its caption needs, the design's width at least.
            EXPECT_EQ(device.topLeft(), expected.topLeft()) << design.name;
            EXPECT_EQ(device.height(), expected.height()) << design.name;
            EXPECT_GE(device.width(), expected.width()) << design.name;
        } else {
            EXPECT_EQ(device, expected) << design.name << " at " << row.clientWidth << " x "
                                        << row.clientHeight << ", " << row.dpi << " dpi";
        }
    }
    EXPECT_GT(run, 20);
}

// The text of a check box, from where its style starts it.
int CheckBoxTextRight(const QCheckBox& box) {
    QStyleOptionButton option;
    option.initFrom(&box);
    return box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box).x() +
           box.fontMetrics().horizontalAdvance(box.text());
}

TEST_F(FormRowsTest, WideCaptionsTakeTheirRoomAndPushTheirRowsAlong) {
    Create();
    QFont wide = form->font();
    wide.setPointSizeF(wide.pointSizeF() * 1.6);
    wide.setStretch(QFont::Unstretched);
    form->setFont(wide);
    const testing::FormControls ui(*form);
    ASSERT_GT(ui.lblInterval->sizeHint().width(), 7 + 87);
    // The interval's label reaches the window's edge and moves its row right.
    EXPECT_EQ(ui.lblInterval->x(), 0);
    EXPECT_GE(ui.lblInterval->width(), ui.lblInterval->sizeHint().width());
    EXPECT_EQ(ui.spnTime->x(), ui.lblInterval->geometry().right() + 1 + 3);
    EXPECT_EQ(ui.btnStart->x() - ui.spnTime->x(), 195 - 97);
    // The options after the target's label, each whole and clear of the next.
    EXPECT_GE(ui.lblPath->width(), ui.lblPath->sizeHint().width());
    EXPECT_GT(ui.chkRunOnce->x(), ui.lblPath->geometry().right());
    for (const QCheckBox* box : {ui.chkRunOnce, ui.chkMakeNoise}) {
        EXPECT_LE(CheckBoxTextRight(*box), box->width()) << box->text().toStdString();
    }
    EXPECT_GT(ui.chkMakeNoise->x(), ui.chkRunOnce->geometry().right());
}

TEST_F(FormRowsTest, TheTrayIconGivesTheGestureRowsEvents) {
    for (const rows::GestureRow& row : rows::GestureRows()) {
        Create(rows::kGestureDoubleClickMs);
        QSignalSpy clicks(&form->Tray(), &TTrayIcon::Click);
        QSignalSpy doubles(&form->Tray(), &TTrayIcon::DblClick);
        std::vector<rows::TrayReport> reports;
        QObject::connect(&form->Tray(), &TTrayIcon::Click, form.get(), [&] {
            reports.push_back({now, rows::TrayEvent::Click});
        });
        QObject::connect(&form->Tray(), &TTrayIcon::DblClick, form.get(), [&] {
            reports.push_back({now, rows::TrayEvent::DblClick});
        });
        // A click the row expects before the next report comes from the
        // tray icon's own timer: the clock stands at its time meanwhile.
        std::size_t expected = 0;
        const auto waitForTimerClicksBefore = [&](std::int64_t t) {
            while (expected < row.reports.size() && row.reports[expected].atMs < t) {
                now = row.reports[expected].atMs;
                if (row.reports[expected].event == rows::TrayEvent::Click) {
                    QTRY_VERIFY_WITH_TIMEOUT(reports.size() > expected, 5000);
                }
                ++expected;
            }
        };
        for (const rows::GestureStep& step : row.steps) {
            waitForTimerClicksBefore(step.atMs);
            now = step.atMs;
            switch (step.gesture) {
                case form::TrayGesture::Click:
                    tray->Press(QSystemTrayIcon::Trigger);
                    break;
                case form::TrayGesture::DoubleClick:
                    tray->Press(QSystemTrayIcon::DoubleClick);
                    break;
                case form::TrayGesture::MiddleClick:
                    tray->Press(QSystemTrayIcon::MiddleClick);
                    break;
            }
            expected = std::max(expected, reports.size());
        }
        waitForTimerClicksBefore(std::numeric_limits<std::int64_t>::max());
        // Nothing more once the double-click time has passed.
        QTest::qWait(rows::kGestureDoubleClickMs + 100);
        EXPECT_EQ(reports, row.reports) << row.name;
        // Each double click opened the target once.
        EXPECT_EQ(std::count(log.begin(), log.end(), "open some-calculator"), doubles.count())
            << row.name;
        form.reset();
        log.clear();
    }
}

}  // namespace
}  // namespace zephrant
