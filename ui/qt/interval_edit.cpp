#include "ui/qt/interval_edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QWheelEvent>
#include <algorithm>
#include <optional>
#include <string>

#include "engine/countdown.h"
#include "ui/form/interval_field.h"

namespace zephrant {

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
    SetValue(form::SteppedInterval(Text(), steps));
}

QValidator::State TIntervalEdit::validate(QString&, int&) const {
    // Typing is filtered key by key; a paste may bring any text.
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TIntervalEdit::stepEnabled() const {
    return StepUpEnabled | StepDownEnabled;
}

bool TIntervalEdit::AcceptsTypedText(const QString& text) const {
    const std::u32string decimal = locale().decimalPoint().toStdU32String();
    const std::u32string typed = text.toStdU32String();
    return std::all_of(typed.begin(), typed.end(),
                       [&](char32_t c) { return form::IntervalTakesTyped(c, decimal); });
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
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            // Editing keys, though X11 hands Delete over with the text 0x7F.
            QAbstractSpinBox::keyPressEvent(event);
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
        if (const std::optional<std::int32_t> shown = form::IntervalOnFocusLeave(Text())) {
            SetValue(*shown);
        }
    }
    QAbstractSpinBox::focusOutEvent(event);
}

void TIntervalEdit::wheelEvent(QWheelEvent* event) {
    // The wheel scrolls whatever lies beneath; it does not step the field.
    event->ignore();
}

}  // namespace zephrant
