#pragma once

// Application-wide look and timing: tooltip delays, colour and hide time, the
// spin buttons' repeat, and a focus frame on push buttons.

#include <QProxyStyle>

class QWidget;

namespace zephrant {

class TZephrantStyle final : public QProxyStyle {
    Q_OBJECT
  public:
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

// Installs the style, the tooltip colour and the tooltip hide time. The hide
// time lasts while owner lives. Between controls Qt itself shows the next
// tooltip after 20 ms.
void ApplyTooltipSettings(QWidget& owner);

}  // namespace zephrant
