#include "Main.h"

#include "CartFiles.h"
#include "CheckValues.h"
#include "CircuitBoard.h"
#include "FormFont.h"

#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>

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

// The one local file, not a folder, that a drag brings, if it brings only that.
std::optional<QString> DraggedCart(const QMimeData* data) {
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile()) {
        return std::nullopt;
    }
    const QString path = urls.constFirst().toLocalFile();
    if (QFileInfo(path).isDir()) {
        return std::nullopt;
    }
    return path;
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
    CartType =
        PlaceEdit(this, "CartType", {200, 112, 49, 21}, QStringLiteral("Cart Type (128 = CGB)"));
    SGBType = PlaceEdit(this, "SGBType", {312, 112, 49, 21},
                        QStringLiteral("SGB Type (3 = SGB, 0 = GB)"));
    Complement = PlaceEdit(this, "Complement", {200, 176, 49, 21}, QStringLiteral("Complement"));
    Button4 = Place<QPushButton>(this, "Button4", {8, 304, 17, 17}, QStringLiteral("?"));
    Button4->setAccessibleName(QStringLiteral("Info"));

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
        connect(button, &QPushButton::clicked, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    }

    // A cart dropped anywhere on the window, and keys that work whichever control has the focus.
    setAcceptDrops(true);
    for (QLineEdit* edit : {CartName, CartFileName, CheckSum, CartType, SGBType, Complement}) {
        edit->installEventFilter(this);
    }
    const std::pair<QKeySequence, QPushButton*> keys[] = {
        {Qt::CTRL | Qt::Key_O, Button1}, {Qt::CTRL | Qt::Key_S, Button2}, {Qt::Key_F1, Button4}};
    for (const auto& [key, button] : keys) {
        connect(new QShortcut(key, this), &QShortcut::activated, button, &QPushButton::click);
    }
    connect(new QShortcut(Qt::CTRL | Qt::Key_Q, this), &QShortcut::activated, this,
            &QWidget::close);
}

void TMainForm::RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& failure) {
        showFailure_(QString::fromStdString(failure.what()));
    }
}

void TMainForm::Button1Click() {
    if (const std::optional<QString> path =
            askPath_(CartDialog(OpenDialog, this, "OpenDialog", QFileDialog::AcceptOpen))) {
        OpenCart(*path);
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

void TMainForm::OpenCart(const QString& path) {
    RunHandler([this, &path] {
        // Made absolute as the dialog gives it, and otherwise kept as given: cleaning
        // it would also drop a trailing slash, which makes a file's name fail to load.
        cart::LoadValues(cart_, *this, QDir::current().absoluteFilePath(path).toStdString());
    });
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    TakeDrop(event);
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event) {
    TakeDrop(event);
}

void TMainForm::dropEvent(QDropEvent* event) {
    TakeDrop(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Files dragged over an edit are the window's; text stays the edit's to take.
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData() && drop->mimeData()->hasUrls()) {
            TakeDrop(drop);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::TakeDrop(QDropEvent* event) {
    const std::optional<QString> path = DraggedCart(event->mimeData());
    // Taken as a copy: the cart is only read, and a source told of a move may delete it.
    if (!path || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (event->type() == QEvent::Drop) {
        OpenCart(*path);
    }
}
