#include "Main.h"

#include "CartFiles.h"
#include "CheckValues.h"
#include "CircuitBoard.h"
#include "FormFont.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

namespace {

template <typename Control>
Control* Place(QWidget* parent, const char* name, const QRect& geometry, const QString& text) {
    auto* control = new Control(text, parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

// The painted caption is all a sighted user has; a screen reader gets the name.
QLineEdit* PlaceEdit(QWidget* parent, const char* name, const QRect& geometry,
                     const QString& caption) {
    auto* edit = Place<QLineEdit>(parent, name, geometry, QString::fromLatin1(cart::Placeholder));
    edit->setAccessibleName(caption);
    return edit;
}

// Made on first use, which keeps their cost out of the start-up, and then kept,
// so that each opens again on the name and filter last chosen in it.
QFileDialog& CartDialog(QFileDialog*& dialog, QWidget* parent, const char* name,
                        QFileDialog::AcceptMode mode) {
    if (dialog) {
        return *dialog;
    }
    dialog = new QFileDialog(parent);
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setAcceptMode(mode);
    // Any name is taken: a load of a missing file reports it, a save overwrites.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    // "*" rather than "*.*": all files includes names without a dot.
    dialog->setNameFilters({QStringLiteral("Gameboy Cart (*.gb)"),
                            QStringLiteral("Color Gameboy Cart (*.cgb)"),
                            QStringLiteral("All Files (*)")});
    return *dialog;
}

} // namespace

std::optional<QString> TMainForm::ExecFileDialog(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString path = dialog.selectedFiles().constFirst();
    // The next time the dialog opens on the name chosen now.
    dialog.selectFile(path);
    return path;
}

TMainForm::TMainForm(FailureBox showFailure, PathQuestion askPath)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      showFailure_(std::move(showFailure)), askPath_(std::move(askPath)) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Romwick"));
    setFont(FormFont());
    setFixedSize(561, 323);
    move(218, 204);

    Image1 = new CircuitBoard(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 561, 329);

    Button1 = Place<QPushButton>(this, "Button1", {8, 40, 75, 25}, QStringLiteral("Load Cart"));
    Button1->setToolTip(QStringLiteral("Loads a GB or CGB cart !"));
    Button2 = Place<QPushButton>(this, "Button2", {8, 72, 75, 25}, QStringLiteral("Save Cart"));
    Button2->setToolTip(QStringLiteral("Writes the cart to specified file on disk !"));
    CartName = PlaceEdit(this, "CartName", {200, 88, 161, 21}, QStringLiteral("Cart Name"));
    CartName->setMaxLength(int(cart::TitleLength));
    CartFileName = PlaceEdit(this, "CartFileName", {200, 64, 201, 21}, QStringLiteral("Filename"));
    CheckSum = PlaceEdit(this, "CheckSum", {200, 152, 161, 21}, QStringLiteral("Checksum"));
    Button3 = Place<QPushButton>(this, "Button3", {368, 152, 49, 17}, QStringLiteral("Calc"));
    Button3->setAccessibleDescription(
        QStringLiteral("Computes a correct header complement and global checksum"));
    CartType =
        PlaceEdit(this, "CartType", {200, 112, 49, 21}, QStringLiteral("Cart Type (128 = CGB)"));
    SGBType = PlaceEdit(this, "SGBType", {312, 112, 49, 21},
                        QStringLiteral("SGB Type (3 = SGB, 0 = GB)"));
    Complement = PlaceEdit(this, "Complement", {200, 176, 49, 21}, QStringLiteral("Complement"));
    Button4 = Place<QPushButton>(this, "Button4", {8, 304, 17, 17}, QStringLiteral("?"));
    Button4->setAccessibleName(QStringLiteral("Info"));
    Button4->setAccessibleDescription(QStringLiteral("Shows the about document"));

    const QList<QWidget*> tabOrder = {Button1, Button2,  CartName, CartFileName, CheckSum,
                                      Button3, CartType, SGBType,  Complement,   Button4};
    for (qsizetype i = 1; i < tabOrder.size(); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
    Button1->setFocus();

    const std::pair<QPushButton*, void (TMainForm::*)()> handlers[] = {
        {Button1, &TMainForm::Button1Click},
        {Button2, &TMainForm::Button2Click},
        {Button3, &TMainForm::Button3Click},
        {Button4, &TMainForm::Button4Click}};
    for (const auto& [button, handler] : handlers) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler(handler); });
    }
}

void TMainForm::RunHandler(void (TMainForm::*handler)()) {
    try {
        (this->*handler)();
    } catch (const std::exception& failure) {
        showFailure_(QString::fromStdString(failure.what()));
    }
}

void TMainForm::Button1Click() {
    if (const std::optional<QString> path =
            askPath_(CartDialog(OpenDialog, this, "OpenDialog", QFileDialog::AcceptOpen))) {
        cart::LoadValues(cart_, *this, path->toStdString());
    }
}

void TMainForm::Button2Click() {
    cart::SaveCart(cart_, *this, [this]() -> std::optional<std::string> {
        const std::optional<QString> path =
            askPath_(CartDialog(SaveDialog, this, "SaveDialog", QFileDialog::AcceptSave));
        return path ? std::optional(path->toStdString()) : std::nullopt;
    });
}

void TMainForm::Button3Click() {
    cart::CalcValues(cart_, *this);
}

void TMainForm::Button4Click() {
    emit InfoRequested();
}

QLineEdit* TMainForm::EditFor(cart::Field field) const {
    switch (field) {
    case cart::Field::CartFileName:
        return CartFileName;
    case cart::Field::CartName:
        return CartName;
    case cart::Field::CartType:
        return CartType;
    case cart::Field::SGBType:
        return SGBType;
    case cart::Field::CheckSum:
        return CheckSum;
    case cart::Field::Complement:
        return Complement;
    }
    Q_UNREACHABLE();
}

std::string TMainForm::Text(cart::Field field) const {
    return EditFor(field)->text().toStdString();
}

void TMainForm::SetText(cart::Field field, const std::string& text) {
    EditFor(field)->setText(QString::fromStdString(text));
}
