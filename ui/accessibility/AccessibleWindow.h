#pragma once

// A window as a screen reader meets it.

#include <QAccessibleWidget>

namespace ui {

// Qt gives the first child whose box holds a point as the object at that point,
// which on the main window is the circuit board under every control; this gives
// the child on top instead, and never the board, which only paints.
class AccessibleWindow : public QAccessibleWidget {
  public:
    explicit AccessibleWindow(QWidget* window);

    QAccessibleInterface* childAt(int x, int y) const override;
};

} // namespace ui
