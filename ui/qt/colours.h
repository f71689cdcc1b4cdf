#pragma once

// The program's colours are 0x00BBGGRR values; Qt wants red, green, blue.

#include <QColor>
#include <QPalette>
#include <QWidget>

#include "engine/countdown.h"

namespace zephrant {

inline QColor ToQColor(TColor colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// A field on a background of the program's own choosing gets that
// background's text colour. A selection keeps the theme's own pair of
// colours, which are made to read on each other.
inline void SetFixedBackground(QWidget& field, TColor background) {
    QPalette palette = field.palette();
    palette.setColor(QPalette::Base, ToQColor(background));
    palette.setColor(QPalette::Text, ToQColor(kFixedBackgroundTextColour));
    field.setPalette(palette);
}

}  // namespace zephrant
