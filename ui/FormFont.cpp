// The windows' font: the families to look for, in order, at 11 pixels.

#include "FormFont.h"

#include <QStringList>

namespace ui {

QFont FormFont() {
    QFont font;
    // Liberation Sans has Arial's widths, close to MS Sans Serif's, so the
    // about document's lines fit the text area.
    font.setFamilies(QStringList{QStringLiteral("MS Sans Serif"),
                                 QStringLiteral("Microsoft Sans Serif"),
                                 QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

} // namespace ui
