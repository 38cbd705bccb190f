#pragma once

// What a screen reader reads of a choice from a list (a combo box that takes
// no typing): its name, and the choice shown as its text.

#include <QAccessibleWidget>

class QComboBox;

namespace ui {

// Qt 6.4 names such a choice on Linux by its shown text and gives it no text,
// so a reader that names it by the caption that labels it reads no value; this
// one gives the shown text as its text too, one run. Its press opens the list,
// which is a window a reader meets on its own.
class AccessibleChoice : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit AccessibleChoice(QComboBox* choice);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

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

  private:
    QComboBox* Choice() const;
};

} // namespace ui
