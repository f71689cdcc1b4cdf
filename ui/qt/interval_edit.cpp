#include "ui/qt/interval_edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QWheelEvent>
#include <algorithm>

#include "engine/countdown.h"

namespace zephrant {

namespace {
constexpr int kStep = 10;
}

TIntervalEdit::TIntervalEdit(QWidget* parent)
    : QAbstractSpinBox(parent), beep_([] { QApplication::beep(); }) {
    connect(lineEdit(), &QLineEdit::textChanged, this, &TIntervalEdit::Changed);
}

std::string TIntervalEdit::Text() const {
    return lineEdit()->text().toStdString();
}

std::int32_t TIntervalEdit::Value() const {
    return IntervalFieldValue(Text());
}

void TIntervalEdit::SetValue(std::int32_t value) {
    const QString text = QString::number(std::clamp(value, kIntervalMin, kIntervalMax));
    if (lineEdit()->text() != text) {
        lineEdit()->setText(text);
    }
}

void TIntervalEdit::stepBy(int steps) {
    // Wide arithmetic: a typed value near the 32-bit limits must not wrap.
    const std::int64_t next = std::int64_t{Value()} + std::int64_t{steps} * kStep;
    SetValue(static_cast<std::int32_t>(std::clamp<std::int64_t>(next, kIntervalMin, kIntervalMax)));
}

QValidator::State TIntervalEdit::validate(QString&, int&) const {
    // Typing is filtered key by key; a paste may bring any text.
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TIntervalEdit::stepEnabled() const {
    return StepUpEnabled | StepDownEnabled;
}

bool TIntervalEdit::AcceptsTypedText(const QString& text) const {
    const QString decimal = locale().decimalPoint();
    return std::all_of(text.begin(), text.end(), [&](QChar c) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || u == 0x7F;
        const bool digit = u >= '0' && u <= '9';
        return control || digit || u == '+' || u == '-' || decimal.contains(c);
    });
}

void TIntervalEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The field keeps Enter for itself and refuses it.
            beep_();
            event->accept();
            return;
        case Qt::Key_Up:
            stepBy(1);
            event->accept();
            return;
        case Qt::Key_Down:
            stepBy(-1);
            event->accept();
            return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Only the arrow keys step.
            event->accept();
            return;
        default:
            break;
    }
    // Shortcuts (Ctrl+V and the like) are no typing.
    const bool shortcut =
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    if (!shortcut && !event->text().isEmpty() && !AcceptsTypedText(event->text())) {
        beep_();
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TIntervalEdit::focusOutEvent(QFocusEvent* event) {
    // Leaving for another control of the window clamps; switching to another
    // program, opening a popup or going to the tray does not.
    const Qt::FocusReason reason = event->reason();
    const bool leavesWindow =
        reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    if (!leavesWindow && window()->isVisible()) {
        const std::int32_t value = Value();
        if (std::clamp(value, kIntervalMin, kIntervalMax) != value) {
            SetValue(value);
        }
    }
    QAbstractSpinBox::focusOutEvent(event);
}

void TIntervalEdit::wheelEvent(QWheelEvent* event) {
    // The wheel scrolls whatever lies beneath; it does not step the field.
    event->ignore();
}

}  // namespace zephrant
