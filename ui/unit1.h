#pragma once

// The info window: the about document, in a window of its own that closing
// only hides.

#include <QWidget>

class QPlainTextEdit;

namespace ui {

class TInfoForm : public QWidget {
    Q_OBJECT

  public:
    TInfoForm();

  signals:
    // Ctrl+Q, which closes the program as it does from the main window.
    void QuitRequested();

  public slots:
    // Shows the window, or brings it to the front when it is already shown.
    void ShowInFront();

  private:
    QPlainTextEdit* Memo1;
};

} // namespace ui
