#pragma once

#include <QLabel>

// White bold lettering on the circuit board, with a shadow that keeps it clear
// of the traces. A label, so that a screen reader reads it and knows its field.
class Lettering : public QLabel {
    Q_OBJECT

  public:
    Lettering(const QString& text, QWidget* parent);

    // The font of all lettering on the board, at the given pixel size.
    static QFont Font(int pixelSize);

  protected:
    void paintEvent(QPaintEvent* event) override;
};
