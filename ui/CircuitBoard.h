#pragma once

#include <QWidget>

// The main window's background: a handheld's circuit board with the captions of
// the edit fields lettered on it. Painted rather than loaded, so it stays sharp
// at any scale.
class CircuitBoard : public QWidget {
    Q_OBJECT

  public:
    explicit CircuitBoard(QWidget* parent = nullptr);

    struct Lettering {
        QString text;
        QRect place;
        Qt::Alignment alignment;
    };
    // The captions and where they stand, for the painting and for the tests.
    static const QList<Lettering>& Captions();

  protected:
    void paintEvent(QPaintEvent* event) override;
};
