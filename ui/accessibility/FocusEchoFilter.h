#pragma once

// Keeps a screen reader from hearing the selection that a line edit changes
// while the keyboard focus moves.

#include <QObject>

class QWidget;

namespace ui {

// Qt 6.4 selects an edit's whole text as the edit takes the focus by Tab, and
// tells it before it tells the new focus; it unselects the text as the edit
// loses the focus, after the focus has moved. A reader speaks both as selection
// changes of their own, besides the value it reads with the focus. While a
// focus change is under way, this holds back the edits' selection and caret
// events; everything else passes unchanged.
class FocusEchoFilter : public QObject {
    Q_OBJECT

  public:
    // Installs one filter for the whole application; a second call changes nothing.
    static void Install();

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit FocusEchoFilter(QObject* parent);
    void Quiet(QWidget* edit);
};

} // namespace ui
