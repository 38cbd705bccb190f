// The control on top at a point of a window, never the circuit board under it.

#include "AccessibleWindow.h"

#include "CircuitBoard.h"

namespace ui {

AccessibleWindow::AccessibleWindow(QWidget* window)
    : QAccessibleWidget(window, QAccessible::Window) {}

QAccessibleInterface* AccessibleWindow::childAt(int x, int y) const {
    // The children come in their stacking order, the lowest first.
    for (int i = childCount() - 1; i >= 0; --i) {
        QAccessibleInterface* child = this->child(i);
        if (child && !child->state().invisible && !qobject_cast<CircuitBoard*>(child->object()) &&
            child->rect().contains(x, y)) {
            return child;
        }
    }
    return nullptr;
}

} // namespace ui
