#pragma once

// The program's colours are 0x00BBGGRR values; Qt wants red, green, blue.

#include <QColor>

#include "engine/countdown.h"

namespace zephrant {

inline QColor ToQColor(TColor colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace zephrant
