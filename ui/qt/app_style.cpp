#include "ui/qt/app_style.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPalette>
#include <QStyleOption>
#include <QToolTip>
#include <QWidget>

#include "engine/countdown.h"
#include "ui/form/timings.h"
#include "ui/qt/colours.h"

namespace zephrant {
namespace {

// The focus rectangle's distance from the button's edges.
constexpr int kFocusInset = 3;

// The tooltips' background with the design's dark text on it, not the
// theme's text colour, which may be light. A change of theme hands the
// tooltips the theme's colours again, so every tooltip checks them first.
void KeepTooltipColours() {
    const QColor base = ToQColor(kTooltipColour);
    const QColor text = ToQColor(kFixedBackgroundTextColour);
    QPalette palette = QToolTip::palette();
    if (palette.color(QPalette::Inactive, QPalette::ToolTipBase) == base &&
        palette.color(QPalette::Inactive, QPalette::ToolTipText) == text) {
        return;
    }
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    QToolTip::setPalette(palette);
}

// Shows each tooltip for a fixed time instead of Qt's length-dependent one.
class TTooltipTimeout final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) {
            return false;
        }
        // The tooltip of the widget or the nearest parent that has one, as Qt
        // would look for it.
        for (auto* w = static_cast<QWidget*>(watched); w != nullptr; w = w->parentWidget()) {
            if (!w->toolTip().isEmpty()) {
                const auto* help = static_cast<QHelpEvent*>(event);
                KeepTooltipColours();
                QToolTip::showText(help->globalPos(), w->toolTip(), w, QRect(),
                                   form::kTooltipHideMs);
                return true;
            }
            if (w->isWindow()) {
                break;
            }
        }
        return false;
    }
};

}  // namespace

int TZephrantStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* returnData) const {
    switch (hint) {
        case SH_ToolTip_WakeUpDelay:
            return form::kTooltipInitialMs;
        case SH_ToolTip_FallAsleepDelay:
            // While a tooltip could still be up, the next one comes quickly.
            return form::kTooltipHideMs;
        case SH_SpinBox_ClickAutoRepeatThreshold:
            return form::kSpinRepeatDelayMs;
        case SH_SpinBox_ClickAutoRepeatRate:
            return form::kSpinRepeatMs;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

void TZephrantStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    // The base style draws keyboard focus as it draws the default button's
    // frame, so "Execute now" would look the same with and without the
    // focus; a dotted rectangle inside the focused button tells them apart.
    if (element != CE_PushButtonBevel) {
        return;
    }
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (button == nullptr || (button->state & State_HasFocus) == 0 ||
        (button->state & State_KeyboardFocusChange) == 0) {
        return;
    }
    const QRect inside =
        button->rect.adjusted(kFocusInset, kFocusInset, -kFocusInset - 1, -kFocusInset - 1);
    painter->save();
    painter->setPen(QPen(button->palette.buttonText().color(), 1, Qt::DotLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(inside);
    painter->restore();
}

void ApplyTooltipSettings(QWidget& owner) {
    if (qobject_cast<TZephrantStyle*>(QApplication::style()) == nullptr) {
        QApplication::setStyle(new TZephrantStyle);  // the application owns it
    }
    KeepTooltipColours();
    qApp->installEventFilter(new TTooltipTimeout(&owner));
}

}  // namespace zephrant
