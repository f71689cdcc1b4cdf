#include "ui/qt/interval_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "tests/ui/qt_printers.h"

namespace zephrant {
namespace {

// The field in a window with one other control to take the focus.
class IntervalEditTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        // The window owns both controls as their Qt parent; the raw pointers hold as long as it
        // lives.
        field = new TIntervalEdit(window.get());
        field->setGeometry(10, 10, 77, 22);
        other = new QLineEdit(window.get());
        other->setGeometry(10, 40, 77, 22);
        field->SetBeep([this] { ++beeps; });
        field->SetValue(60);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        field->setFocus(Qt::OtherFocusReason);
        // The spy is made last, so the change to 60 above is not counted.
        changes = std::make_unique<QSignalSpy>(field, &TIntervalEdit::Changed);
    }

    // Replaces the text as a paste would, unfiltered.
    void Paste(const QString& text) {
        // With the whole text selected, the paste replaces it instead of adding to it.
        Edit()->selectAll();
        QApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }

    std::string Text() const { return field->Text(); }
    QLineEdit* Edit() const { return field->findChild<QLineEdit*>(); }

    std::unique_ptr<QWidget> window;
    TIntervalEdit* field = nullptr;
    QLineEdit* other = nullptr;
    int beeps = 0;
    // Declared after the window so that it is destroyed first, while the field it watches still
    // exists.
    std::unique_ptr<QSignalSpy> changes;
};

TEST_F(IntervalEditTest, PastedTextStaysAsTypedAndIsAChange) {
    Paste(QStringLiteral("12 ab"));
    EXPECT_EQ(Text(), "12 ab");
    EXPECT_EQ(beeps, 0);
    EXPECT_GE(changes->count(), 1);
    // Not an integer: the field reads its minimum.
    EXPECT_EQ(field->Value(), 3);
}

TEST_F(IntervalEditTest, TypedCharactersOtherThanDigitsSignsAndSeparatorAreRefused) {
    // Taken from the field's locale, since the separator is a comma in many of them.
    const QString decimal = field->locale().decimalPoint();
    struct Case {
        QString typed;
        bool accepted;
    };
    const Case cases[] = {
        {QStringLiteral("7"), true},  {QStringLiteral("+"), true},
        {QStringLiteral("-"), true},  {decimal, true},
        {QStringLiteral("a"), false}, {QStringLiteral(" "), false},
        {QStringLiteral("x"), false}, {QStringLiteral("$"), false},
    };
    for (const Case& c : cases) {
        Edit()->clear();
        beeps = 0;
        QTest::keyClicks(field, c.typed);
        EXPECT_EQ(Edit()->text(), c.accepted ? c.typed : QString()) << c.typed.toStdString();
        EXPECT_EQ(beeps, c.accepted ? 0 : 1) << c.typed.toStdString();
    }
}

TEST_F(IntervalEditTest, ControlKeysPassUnfiltered) {
    Paste(QStringLiteral("123"));
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(Text(), "12");
    Edit()->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(beeps, 0);
}

// 0x7F typed as a character is refused, as on Windows; only the Delete key,
// which X11 hands over with that text, is an editing key.
TEST_F(IntervalEditTest, TheCharacter7FIsRefusedButTheDeleteKeyDeletes) {
    Paste(QStringLiteral("123"));
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x7F)));
    QApplication::sendEvent(field, &typed);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Text(), "123");
    Edit()->setCursorPosition(0);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
    QApplication::sendEvent(field, &del);
    EXPECT_EQ(Text(), "23");
    EXPECT_EQ(beeps, 1);
}

TEST_F(IntervalEditTest, ArrowKeysStepByTenThroughTheClamp) {
    struct Case {
        const char* text;
        Qt::Key key;
        const char* expected;
    };
    // The text is read unclamped, ten is added or taken away, and the result is clamped: "-5" goes
    // up to 5, not to 13, and "-50" gives -40 and so 3. 9999995 would reach 10000005 and stops at
    // 10000000.
    const Case cases[] = {
        {"60", Qt::Key_Up, "70"},
        {"60", Qt::Key_Down, "50"},
        {"9999995", Qt::Key_Up, "10000000"},
        {"10000000", Qt::Key_Up, "10000000"},
        {"5", Qt::Key_Down, "3"},
        {"abc", Qt::Key_Up, "13"},  // not an integer reads as 3
        {"-5", Qt::Key_Up, "5"},
        {"-50", Qt::Key_Up, "3"},
        {"0x10", Qt::Key_Up, "26"},
        {"2147483647", Qt::Key_Up, "10000000"},  // no wrap past the 32-bit limit
        {"-2147483648", Qt::Key_Down, "3"},
        {"60", Qt::Key_PageUp, "60"},  // only the arrow keys step
        {"60", Qt::Key_PageDown, "60"},
    };
    for (const Case& c : cases) {
        Paste(QString::fromLatin1(c.text));
        QTest::keyClick(field, c.key);
        EXPECT_EQ(Text(), c.expected) << c.text << " key " << c.key;
    }
    EXPECT_EQ(beeps, 0);
}

TEST_F(IntervalEditTest, ButtonsStepByTen) {
    QStyleOptionSpinBox option;
    option.initFrom(field);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    // Where the buttons lie depends on the style, so the style is asked for their rectangles.
    const QRect up =
        field->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, field);
    const QRect down =
        field->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, field);
    QTest::mouseClick(field, Qt::LeftButton, {}, up.center());
    EXPECT_EQ(Text(), "70");
    QTest::mouseClick(field, Qt::LeftButton, {}, down.center());
    QTest::mouseClick(field, Qt::LeftButton, {}, down.center());
    EXPECT_EQ(Text(), "50");
}

TEST_F(IntervalEditTest, TheWheelDoesNotStep) {
    // An angle of 120 is one notch of a common mouse wheel.
    QWheelEvent wheel(QPointF(5, 5), field->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(field, &wheel);
    EXPECT_EQ(Text(), "60");
}

TEST_F(IntervalEditTest, EnterBeepsAndIsKeptByTheField) {
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // A new key event counts as accepted. Clearing that first makes the check below prove that the
    // field took the key; an ignored key would go on to the parent widget.
    enter.ignore();
    QApplication::sendEvent(field, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Text(), "60");
}

TEST_F(IntervalEditTest, LeavingForAnotherControlClampsButLeavingTheWindowDoesNot) {
    struct Case {
        Qt::FocusReason reason;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {Qt::TabFocusReason, "1", "3"},
        {Qt::BacktabFocusReason, "20000000", "10000000"},
        {Qt::MouseFocusReason, "-5", "3"},
        {Qt::OtherFocusReason, "0", "3"},
        {Qt::ShortcutFocusReason, "2", "3"},
        {Qt::ActiveWindowFocusReason, "1", "1"},
        {Qt::PopupFocusReason, "1", "1"},
        // Not an integer reads as 3, which is in range: the text stays.
        {Qt::TabFocusReason, "abc", "abc"},
        {Qt::TabFocusReason, "0010", "0010"},
    };
    for (const Case& c : cases) {
        Paste(QString::fromLatin1(c.typed));
        changes->clear();
        // The event is sent by hand to choose its reason; the real focus stays in the field, ready
        // for the next paste.
        QFocusEvent out(QEvent::FocusOut, c.reason);
        QApplication::sendEvent(field, &out);
        EXPECT_EQ(Text(), c.expected) << c.typed << " reason " << c.reason;
        // A clamp that changes the text is a change; no clamp, no change.
        EXPECT_EQ(changes->count(), std::string(c.typed) == c.expected ? 0 : 1) << c.typed;
    }
}

TEST_F(IntervalEditTest, RealFocusMoveByTabClamps) {
    Paste(QStringLiteral("1"));
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(Text(), "3");
}

TEST_F(IntervalEditTest, AHiddenWindowDoesNotClamp) {
    Paste(QStringLiteral("1"));
    // The reason sent below does clamp in a visible window, as "0" becoming 3 shows in the table
    // above, so the hidden window makes the difference.
    window->hide();
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(field, &out);
    EXPECT_EQ(Text(), "1");
}

TEST_F(IntervalEditTest, SettingClampsAndOnlyANewTextIsAChange) {
    field->SetValue(60);
    EXPECT_EQ(changes->count(), 0);
    // 1 is clamped to 3, which differs from 60 and counts as one change, not two.
    field->SetValue(1);
    EXPECT_EQ(Text(), "3");
    EXPECT_EQ(changes->count(), 1);
    field->SetValue(2'000'000'000);
    EXPECT_EQ(Text(), "10000000");
    EXPECT_EQ(changes->count(), 2);
}

TEST_F(IntervalEditTest, EveryTypedChangeIsReported) {
    Edit()->clear();
    changes->clear();
    QTest::keyClicks(field, QStringLiteral("120"));
    EXPECT_EQ(changes->count(), 3);
    // A value out of range is read as typed while it is being typed.
    QTest::keyClicks(field, QStringLiteral("000000"));
    // The text is now 120000000, twelve times the maximum, and Value() does not clamp it.
    EXPECT_EQ(field->Value(), 120'000'000);
}

}  // namespace
}  // namespace zephrant
