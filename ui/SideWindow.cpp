// The setup and the raising that the info and report windows share.

#include "SideWindow.h"

#include "FormFont.h"

#include <QShortcut>
#include <QWidget>

namespace ui {

void SetUpSideWindow(QWidget& window, const QString& name, const QString& title) {
    window.setObjectName(name);
    window.setWindowTitle(title);
    window.setFont(FormFont());
    window.setAttribute(Qt::WA_QuitOnClose, false);
    QObject::connect(new QShortcut(Qt::Key_Escape, &window), &QShortcut::activated, &window,
                     &QWidget::close);
}

void BringToFront(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace ui
