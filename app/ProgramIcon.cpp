#include "ProgramIcon.h"

#include <QPainter>
#include <QPixmap>

void PaintProgramIcon(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x10, 0x20, 0x60), 1));
    painter.setBrush(QColor(0xe8, 0xec, 0xf4));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 4, 4);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(QColor(0x10, 0x20, 0x80));
    painter.drawText(QRectF(0, 2, 32, 14), Qt::AlignCenter, QStringLiteral("Rom"));
    painter.drawText(QRectF(0, 15, 32, 14), Qt::AlignCenter, QStringLiteral("wick"));
}

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 32, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.scale(size / 32.0, size / 32.0);
        PaintProgramIcon(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
