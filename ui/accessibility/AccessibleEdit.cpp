// A line edit's text, caret and selection as a screen reader reads and changes
// them, its text one run of attributes.

#include "AccessibleEdit.h"

#include <QFontMetrics>
#include <QLineEdit>

namespace ui {

AccessibleEdit::AccessibleEdit(QLineEdit* edit)
    : QAccessibleWidget(edit, QAccessible::EditableText) {}

QLineEdit* AccessibleEdit::Edit() const {
    // The cast holds because the constructor takes nothing but a QLineEdit.
    return static_cast<QLineEdit*>(widget());
}

QString AccessibleEdit::ShownText() const {
    return Edit()->displayText();
}

// The value is the text as displayed, so a masked edit doesn't give away its contents here; name,
// description and the rest come from the base class.
QString AccessibleEdit::text(QAccessible::Text t) const {
    if (t == QAccessible::Value) {
        return ShownText();
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State AccessibleEdit::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (Edit()->isReadOnly()) {
        state.readOnly = true;
    } else {
        state.editable = true;
    }
    state.passwordEdit = Edit()->echoMode() != QLineEdit::Normal;
    state.selectableText = true;
    return state;
}

// Each cast picks out the base-class part of the object before the pointer becomes void*. With
// several bases those parts lie at different addresses, so a bare this would be misread by the
// caller.
void* AccessibleEdit::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (type == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

void AccessibleEdit::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    // Without a selection the edit reports its start as -1, so both offsets stay 0 instead.
    if (selectionIndex == 0 && Edit()->hasSelectedText()) {
        *startOffset = Edit()->selectionStart();
        *endOffset = Edit()->selectionEnd();
    }
}

int AccessibleEdit::selectionCount() const {
    return Edit()->hasSelectedText() ? 1 : 0;
}

void AccessibleEdit::addSelection(int startOffset, int endOffset) {
    // An edit holds one selection at most.
    setSelection(0, startOffset, endOffset);
}

void AccessibleEdit::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        Edit()->deselect();
    }
}

void AccessibleEdit::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) {
        // The edit wants a length, not an end: offsets 2 and 5 select 3 characters.
        Edit()->setSelection(startOffset, endOffset - startOffset);
    }
}

int AccessibleEdit::cursorPosition() const {
    return Edit()->cursorPosition();
}

void AccessibleEdit::setCursorPosition(int position) {
    Edit()->setCursorPosition(position);
}

QString AccessibleEdit::text(int startOffset, int endOffset) const {
    // A negative length must not reach mid(), which takes -1 as "up to the end": 3 to 2 would
    // return everything from 3 on.
    if (startOffset > endOffset) {
        return {};
    }
    return ShownText().mid(startOffset, endOffset - startOffset);
}

int AccessibleEdit::characterCount() const {
    return int(ShownText().size());
}

QRect AccessibleEdit::characterRect(int offset) const {
    const QString shown = ShownText();
    if (offset < 0 || offset >= shown.size()) {
        return {};
    }
    // Measured from the caret, which the edit places for us, scrolled or not.
    const QFontMetrics metrics(Edit()->font());
    const QRect caret = Edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int caretX = caret.center().x();
    const int cursor = Edit()->cursorPosition();
    // Steps back from the caret to the start of the text, then forward to the offset. With the
    // caret at x 50 after 24 pixels of text, a character 8 pixels in starts at 50 - 24 + 8 = 34.
    const int x = caretX - metrics.horizontalAdvance(shown.left(cursor)) +
                  metrics.horizontalAdvance(shown.left(offset));
    const QRect local(x, caret.top(), metrics.horizontalAdvance(shown.at(offset)), caret.height());
    return QRect(Edit()->mapToGlobal(local.topLeft()), local.size());
}

int AccessibleEdit::offsetAtPoint(const QPoint& point) const {
    const QPoint local = Edit()->mapFromGlobal(point);
    if (!Edit()->rect().contains(local)) {
        return -1;
    }
    return Edit()->cursorPositionAt(local);
}

void AccessibleEdit::scrollToSubstring(int startIndex, int /*endIndex*/) {
    // Moving the caret is what makes the edit scroll, so the caret really does change place.
    Edit()->setCursorPosition(startIndex);
}

QString AccessibleEdit::attributes(int offset, int* startOffset, int* endOffset) const {
    // No part of the text differs from the rest: one run from its start to its end.
    const int count = characterCount();
    // The offset just past the last character is accepted, so a caret at the end, or in an empty
    // edit, still gets a run.
    if (offset < 0 || offset > count) {
        *startOffset = *endOffset = -1;
        return {};
    }
    *startOffset = 0;
    *endOffset = count;
    return {};
}

void AccessibleEdit::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, {});
}

void AccessibleEdit::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

// Deleting and inserting both end here, with an empty text or an empty range, and so share its
// checks. It edits the real text, not the masked one: in "abcd", replacing 1 to 3 with "X" gives
// "aXd".
void AccessibleEdit::replaceText(int startOffset, int endOffset, const QString& text) {
    if (Edit()->isReadOnly() || startOffset < 0 || startOffset > endOffset) {
        return;
    }
    Edit()->setText(Edit()->text().replace(startOffset, endOffset - startOffset, text));
}

} // namespace ui
