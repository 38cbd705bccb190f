// The board's lettering: its bold font, and white text painted over its shadow.

#include "Lettering.h"

#include "FormFont.h"

#include <QPainter>

namespace ui {

Lettering::Lettering(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(Font(12));
    // Where its box overlaps a button's, the click is the button's.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QFont Lettering::Font(int pixelSize) {
    QFont font = FormFont();
    font.setBold(true);
    font.setPixelSize(pixelSize);
    return font;
}

void Lettering::Paint(QPainter& painter, const QRect& place, int alignment, const QString& text) {
    painter.setPen(QColor(0, 0, 0, 170));
    painter.drawText(place.translated(1, 1), alignment, text);
    painter.setPen(Qt::white);
    painter.drawText(place, alignment, text);
}

void Lettering::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Paint(painter, rect(), int(alignment()), text());
}

} // namespace ui
