#pragma once

// The font both windows use: "MS Sans Serif" at 11 pixels, or the system's
// sans-serif of that size where it is missing.

#include <QFont>

namespace ui {

QFont FormFont();

} // namespace ui
