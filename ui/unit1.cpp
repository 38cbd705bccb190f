// The info window: the built-in about document, read-only, and its keys.

#include "unit1.h"

#include "ScreenPlacement.h"
#include "SideWindow.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QShortcut>

namespace ui {
namespace {

QString AboutDocument() {
    QFile file(QStringLiteral(":/about.txt"));
    // Built in, so it always opens.
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace

TInfoForm::TInfoForm() : QWidget(nullptr, Qt::Window) {
    SetUpSideWindow(*this, QStringLiteral("InfoForm"), QStringLiteral("Romwick : Info"));
    resize(441, 417);
    new ScreenPlacement(this, {388, 172});

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("About Romwick"));
    Memo1->setGeometry(0, 0, 441, 417);
    Memo1->setReadOnly(true);
    // A caret for the arrow keys, so that a screen reader reads the document
    // line by line; the text stays read-only.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette palette = Memo1->palette();
    palette.setBrush(QPalette::Base, palette.window());
    Memo1->setPalette(palette);
    Memo1->setPlainText(AboutDocument());

    // The keyboard alone leaves the program, as from the main window.
    connect(new QShortcut(Qt::CTRL | Qt::Key_Q, this), &QShortcut::activated, this,
            &TInfoForm::QuitRequested);
    connect(new QShortcut(Qt::Key_F1, this), &QShortcut::activated, this, &TInfoForm::ShowInFront);
}

void TInfoForm::ShowInFront() {
    BringToFront(*this);
}

} // namespace ui
