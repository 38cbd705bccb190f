#pragma once

// The main window's background: a handheld's circuit board with the program's
// name lettered on it, and a panel behind the fields' captions.

#include <QWidget>

namespace ui {

// Painted rather than loaded, so it stays sharp at any scale.
class CircuitBoard : public QWidget {
    Q_OBJECT

  public:
    explicit CircuitBoard(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ui
