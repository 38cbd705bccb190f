// The circuit board painted: its traces and vias, chips, edge contacts, the
// captions' panel and the program's name.

#include "CircuitBoard.h"

#include "Lettering.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <cstdlib>

namespace ui {
namespace {

// The solder mask, light and dark; the traces, vias and contacts; the chips.
const QColor MaskColour(0x12, 0x4d, 0x2b);
const QColor DarkMaskColour(0x09, 0x33, 0x1c);
const QColor CopperColour(0x2c, 0x7d, 0x4a);
const QColor GoldColour(0xc9, 0xa9, 0x4a);
const QColor ChipBodyColour(0x1c, 0x1c, 0x1e);
const QColor PinColour(0xb8, 0xb8, 0xb0);

// Traces run on an 8-pixel grid, straight with 45-degree bends, and end in vias.
void PaintTraces(QPainter& painter, const QRect& area) {
    QRandomGenerator random(0x6b0); // the same board every time
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 70; ++i) {
        QPointF point(8 * random.bounded(area.width() / 8), 8 * random.bounded(area.height() / 8));
        QPainterPath path(point);
        const bool across = random.bounded(2) == 0;
        for (int leg = 0; leg < 3; ++leg) {
            const int length = 8 * (2 + random.bounded(10));
            const int sign = random.bounded(2) ? 1 : -1;
            const QPointF straight = across ? QPointF(sign * length, 0) : QPointF(0, sign * length);
            point += straight;
            path.lineTo(point);
            const int bend = 8 * (1 + random.bounded(2)) * (random.bounded(2) ? 1 : -1);
            point += across ? QPointF(std::abs(bend) * sign, bend)
                            : QPointF(bend, std::abs(bend) * sign);
            path.lineTo(point);
        }
        painter.setPen(QPen(CopperColour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
        painter.setPen(QPen(GoldColour, 1.5));
        painter.setBrush(DarkMaskColour);
        painter.drawEllipse(path.currentPosition(), 3, 3);
        painter.drawEllipse(path.elementAt(0), 3, 3);
        painter.setBrush(Qt::NoBrush);
    }
}

void PaintChip(QPainter& painter, const QRect& body, int pinsAcross, int pinsDown) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(PinColour);
    const double stepX = double(body.width()) / (pinsAcross + 1);
    const double stepY = double(body.height()) / (pinsDown + 1);
    for (int i = 1; i <= pinsAcross; ++i) {
        const double x = body.left() + i * stepX - 1.5;
        painter.drawRect(QRectF(x, body.top() - 5, 3, 5));
        painter.drawRect(QRectF(x, body.bottom() + 1, 3, 5));
    }
    for (int i = 1; i <= pinsDown; ++i) {
        const double y = body.top() + i * stepY - 1.5;
        painter.drawRect(QRectF(body.left() - 5, y, 5, 3));
        painter.drawRect(QRectF(body.right() + 1, y, 5, 3));
    }
    painter.setBrush(ChipBodyColour);
    painter.drawRoundedRect(body, 2, 2);
    painter.setBrush(QColor(0x3a, 0x3a, 0x3c));
    painter.drawEllipse(QPointF(body.left() + 8, body.top() + 8), 3, 3);
}

// The gold contacts along the edge that goes into the handheld.
void PaintEdgeConnector(QPainter& painter, int left, int right, int top) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(GoldColour);
    for (int x = left; x + 7 <= right; x += 11) {
        painter.drawRoundedRect(QRect(x, top, 7, 40), 1.5, 1.5);
    }
}

// A darker field outlined in silkscreen white keeps the captions clear of the traces.
void PaintLabelPanel(QPainter& painter, const QRect& panel) {
    painter.setPen(QPen(QColor(255, 255, 255, 110), 1));
    painter.setBrush(QColor(0x06, 0x26, 0x14, 215));
    painter.drawRoundedRect(QRectF(panel).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

// The program's name, large at the top-left corner, lettered as the captions are.
void PaintName(QPainter& painter) {
    painter.setFont(Lettering::Font(28));
    Lettering::Paint(painter, QRect(8, 2, 300, 36), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Romwick"));
}

} // namespace

CircuitBoard::CircuitBoard(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CircuitBoard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient mask(rect().topLeft(), rect().bottomRight());
    mask.setColorAt(0, MaskColour);
    mask.setColorAt(1, DarkMaskColour);
    painter.fillRect(rect(), mask);

    PaintTraces(painter, rect());
    PaintChip(painter, QRect(448, 36, 88, 88), 10, 10);
    PaintChip(painter, QRect(452, 176, 76, 40), 8, 0);
    PaintChip(painter, QRect(100, 226, 60, 32), 6, 0);
    PaintEdgeConnector(painter, 48, 548, 292);
    PaintLabelPanel(painter, QRect(34, 56, 404, 148));
    PaintName(painter);
}

} // namespace ui
