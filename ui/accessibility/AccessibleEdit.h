#pragma once

// What a screen reader reads of a one-line edit: its text, caret, selection and
// the runs of text attributes.

#include <QAccessibleWidget>

class QLineEdit;

namespace ui {

// Qt 6.4's own interface reports every attribute run as empty (from the offset
// asked to the same offset), so a reader that builds a line from the runs loses
// the character after the last run, the last one of the value; this one reports
// the whole text as one run.
class AccessibleEdit : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
  public:
    explicit AccessibleEdit(QLineEdit* edit);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

  private:
    QLineEdit* Edit() const;
    // The text as shown, which for a password edit is not the text itself.
    QString ShownText() const;
};

} // namespace ui
