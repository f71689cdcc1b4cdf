#pragma once

// The design's controls as Qt widgets, made from the shared table
// (ui/form/design.h) and laid out by its rules: each widget is named after
// its control, carries its caption, tooltip and fixed colour, and takes its
// place in the tab order.

#include <QSize>
#include <array>

#include "ui/form/design.h"

class QCheckBox;
class QObject;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QWidget;

namespace zephrant {

class TIntervalEdit;

class TFormWidgets {
  public:
    // Children of window; buttonFilter sees every push button's keys.
    TFormWidgets(QWidget& window, QObject& buttonFilter);

    QWidget* Widget(form::ControlId id) const { return widgets_[static_cast<std::size_t>(id)]; }
    QPushButton* Button(form::ControlId id) const;
    QCheckBox* CheckBox(form::ControlId id) const;
    TIntervalEdit& Interval() const { return *interval_; }
    QLineEdit& Target() const { return *target_; }
    QLabel& StatusText() const { return *statusText_; }

    // Places every control for a client area of this size, in the window's
    // own pixels: the screen scales them, so the design's dpi holds.
    void Layout(QSize client) const;

  private:
    QWidget* Make(QWidget& window, QObject& buttonFilter, const form::ControlDesign& design);

    std::array<QWidget*, form::kControlCount> widgets_{};
    TIntervalEdit* interval_ = nullptr;
    QLineEdit* target_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* statusText_ = nullptr;
};

}  // namespace zephrant
