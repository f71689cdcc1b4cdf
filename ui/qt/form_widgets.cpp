/*
 * Builds one widget per entry of the design table and places them all from measured caption
 * widths. The constructor runs in a fixed order: it makes the widgets, then links labels and tab
 * stops between them, then lays them out. Making a widget also fills the typed pointers that the
 * accessors hand out. The widgets are children of the window, which deletes them, so the pointers
 * here own nothing.
 */
#include "ui/qt/form_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>

#include "ui/form/layout.h"
#include "ui/qt/app_icons.h"
#include "ui/qt/colours.h"
#include "ui/qt/interval_edit.h"

namespace zephrant {
namespace {

using form::ControlId;
using form::ControlKind;

QRect ToQRect(const form::Rect& r) {
    // The last two numbers are a size, not a corner: left 10 and width 50 give a QRect whose
    // right() is 59.
    return {r.left, r.top, r.width, r.height};
}

// The width a check box needs to show its box and its whole text.
int CheckBoxNeed(const QCheckBox& box) {
    QStyleOptionButton option;
    option.initFrom(&box);
    // The text starts after the indicator and its gap, and the style decides how wide both are.
    // With contents at x 20 and a text 90 wide, the need is 110.
    const int textLeft =
        box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box).x();
    return textLeft + box.fontMetrics().horizontalAdvance(box.text());
}

}  // namespace

TFormWidgets::TFormWidgets(QWidget& window, QObject& buttonFilter) {
    // The table must hold every control used by id below, since the slot of an absent one stays
    // null and is dereferenced unchecked.
    for (const form::ControlDesign& design : form::Design()) {
        QWidget* widget = Make(window, buttonFilter, design);
        widget->setObjectName(QString::fromLatin1(design.name));
        if (design.tooltip != nullptr) {
            widget->setToolTip(QString::fromLatin1(design.tooltip));
        }
        if (design.colour != form::kNoFixedColour) {
            SetFixedBackground(*widget, design.colour);
        }
        widgets_[static_cast<std::size_t>(design.id)] = widget;
    }
    // Screen readers name a field after its label.
    static_cast<QLabel*>(Widget(ControlId::lblInterval))->setBuddy(interval_);
    static_cast<QLabel*>(Widget(ControlId::lblPath))->setBuddy(target_);
    const auto order = form::TabOrder();
    // Tab stops are chained in pairs, front to back: A, B, C gives A to B, then B to C.
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(Widget(order[i - 1]), Widget(order[i]));
    }
    // Comes last because it measures and moves widgets that must all exist by now.
    Layout(window.size());
}

QWidget* TFormWidgets::Make(QWidget& window, QObject& buttonFilter,
                            const form::ControlDesign& design) {
    const QString caption = QString::fromLatin1(design.caption);
    switch (design.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(caption, &window);
            if (design.id == ControlId::lblInterval) {
                // It ends where the design has it, next to the field.
                label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            return label;
        }
        case ControlKind::SpinEdit:
            interval_ = new TIntervalEdit(&window);
            interval_->SetValue(kIntervalDefault);
            return interval_;
        case ControlKind::Edit:
            target_ = new QLineEdit(&window);
            // Fixing the height makes Qt hold to it whatever height a later setGeometry asks for.
            target_->setFixedHeight(design.design.height);
            return target_;
        case ControlKind::StatusBar:
            statusBar_ = new QStatusBar(&window);
            statusBar_->setFont(QApplication::font("QStatusBar"));
            statusBar_->setSizeGripEnabled(true);
            statusText_ = new QLabel(statusBar_);
            // The stretch of 1 gives the text the bar's free width. The bar places this label
            // itself, so it has no slot in widgets_.
            statusBar_->addWidget(statusText_, 1);
            return statusBar_;
        case ControlKind::CheckBox:
            return new QCheckBox(caption, &window);
        case ControlKind::Button:
        case ControlKind::DefaultButton:
        case ControlKind::ImageButton:
            break;
    }
    auto* button = new QPushButton(caption, &window);
    button->setDefault(design.kind == ControlKind::DefaultButton);
    if (design.kind == ControlKind::ImageButton) {
        button->setIcon(BrowseIcon());
        // An image alone says nothing to a screen reader.
        button->setAccessibleName(QString::fromLatin1(design.tooltip));
    }
    button->installEventFilter(&buttonFilter);
    return button;
}

QPushButton* TFormWidgets::Button(ControlId id) const {
    // The cast is unchecked: id must name one of the three button kinds.
    return static_cast<QPushButton*>(Widget(id));
}

QCheckBox* TFormWidgets::CheckBox(ControlId id) const {
    return static_cast<QCheckBox*>(Widget(id));
}

void TFormWidgets::Layout(QSize client) const {
    // Measured afresh on each call, so a changed font, style or caption counts from the next
    // layout on.
    form::CaptionNeeds needs;
    needs.intervalLabel = Widget(ControlId::lblInterval)->sizeHint().width();
    needs.targetLabel = Widget(ControlId::lblPath)->sizeHint().width();
    needs.runOnce = CheckBoxNeed(*CheckBox(ControlId::chkRunOnce));
    needs.makeNoise = CheckBoxNeed(*CheckBox(ControlId::chkMakeNoise));
    const form::FormLayout layout =
        form::LayoutForm(form::kDesignDpi, client.width(), client.height(), needs);
    for (const form::ControlDesign& design : form::Design()) {
        Widget(design.id)->setGeometry(ToQRect(layout[design.id]));
    }
}

}  // namespace zephrant
