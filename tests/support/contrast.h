#pragma once

// The contrast ratio of two colours as the accessibility guidelines (WCAG)
// define it, from 1 : 1 to 21 : 1; text reads at 4.5 : 1 or more.

#include <algorithm>
#include <cmath>

namespace zephrant::testing {

inline constexpr double kReadableContrast = 4.5;

struct Rgb {
    int red;
    int green;
    int blue;
};

inline double RelativeLuminance(Rgb c) {
    const auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

inline double ContrastRatio(Rgb a, Rgb b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace zephrant::testing
