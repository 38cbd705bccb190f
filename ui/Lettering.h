#pragma once

// White bold lettering on the circuit board, with a shadow that keeps it clear
// of the traces.

#include <QLabel>

class QPainter;

namespace ui {

// A label, so that a screen reader reads it and knows its field.
class Lettering : public QLabel {
    Q_OBJECT

  public:
    Lettering(const QString& text, QWidget* parent);

    // The font of all lettering on the board, at the given pixel size.
    static QFont Font(int pixelSize);
    // Paints text as all lettering on the board is: white over its shadow.
    static void Paint(QPainter& painter, const QRect& place, int alignment, const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ui
