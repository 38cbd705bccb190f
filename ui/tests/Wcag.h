#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

namespace ui {

// WCAG's relative luminance of a colour.
inline double Luminance(const QColor& colour) {
    auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

// WCAG's contrast ratio of two colours, from their relative luminance.
inline double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a) + 0.05;
    const double lb = Luminance(b) + 0.05;
    return std::max(la, lb) / std::min(la, lb);
}

} // namespace ui
