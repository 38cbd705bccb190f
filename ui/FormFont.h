#pragma once

#include <QFont>

namespace ui {

// The font both windows use: "MS Sans Serif" at 11 pixels, or the system's
// sans-serif of that size where it is missing.
QFont FormFont();

} // namespace ui
