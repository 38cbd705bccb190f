// A choice's name, its shown choice as value and text, and its press.

#include "AccessibleChoice.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace ui {

AccessibleChoice::AccessibleChoice(QComboBox* choice)
    : QAccessibleWidget(choice, QAccessible::ComboBox) {}

QComboBox* AccessibleChoice::Choice() const {
    return static_cast<QComboBox*>(widget());
}

QString AccessibleChoice::text(QAccessible::Text t) const {
    // Named by the choice shown, as Qt's own interface names it on Linux: a
    // change of choice reaches a reader as a change of name, and the caption
    // that labels it names it on the focus.
    if (t == QAccessible::Value || t == QAccessible::Name) {
        return Choice()->currentText();
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State AccessibleChoice::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.expanded = Choice()->view() && Choice()->view()->isVisible();
    state.readOnly = true;
    return state;
}

void* AccessibleChoice::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QStringList AccessibleChoice::actionNames() const {
    return QAccessibleWidget::actionNames() << pressAction() << showMenuAction();
}

void AccessibleChoice::doAction(const QString& actionName) {
    if (actionName == pressAction() || actionName == showMenuAction()) {
        Choice()->showPopup();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

QStringList AccessibleChoice::keyBindingsForAction(const QString& actionName) const {
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

void AccessibleChoice::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
}

int AccessibleChoice::selectionCount() const {
    return 0;
}

void AccessibleChoice::addSelection(int, int) {}

void AccessibleChoice::removeSelection(int) {}

void AccessibleChoice::setSelection(int, int, int) {}

int AccessibleChoice::cursorPosition() const {
    return 0;
}

void AccessibleChoice::setCursorPosition(int) {}

QString AccessibleChoice::text(int startOffset, int endOffset) const {
    const QString shown = Choice()->currentText();
    if (startOffset < 0 || endOffset < startOffset || startOffset > shown.size()) {
        return {};
    }
    return shown.mid(startOffset, endOffset - startOffset);
}

int AccessibleChoice::characterCount() const {
    return int(Choice()->currentText().size());
}

QRect AccessibleChoice::characterRect(int) const {
    return {};
}

int AccessibleChoice::offsetAtPoint(const QPoint&) const {
    return -1;
}

void AccessibleChoice::scrollToSubstring(int, int) {}

QString AccessibleChoice::attributes(int offset, int* startOffset, int* endOffset) const {
    // One run from the text's start to its end, as for the line edits.
    const int count = characterCount();
    if (offset < 0 || offset > count) {
        *startOffset = *endOffset = -1;
        return {};
    }
    *startOffset = 0;
    *endOffset = count;
    return {};
}

} // namespace ui
