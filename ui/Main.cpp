#include "Main.h"

#include "BootLogo.h"
#include "CartError.h"
#include "CartFiles.h"
#include "CheckLight.h"
#include "CheckValues.h"
#include "CircuitBoard.h"
#include "FormFont.h"
#include "Lettering.h"
#include "ProgressWatch.h"
#include "ScreenPlacement.h"

#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <utility>

namespace {

template <typename Control>
Control* Place(QWidget* parent, const char* name, const QRect& geometry, const QString& text) {
    auto* control = new Control(text, parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

// The six fields, each with the caption lettered on the board beside it or, for
// the type legend, below it. A screen reader gets the caption beside a field as
// its label, the legend below as its description, and a name from the field.
enum class CaptionSide { Beside, Below };
struct Caption {
    const char* text;
    CaptionSide side;
};

} // namespace

struct FieldRow {
    cart::Field field;
    QLineEdit* TMainForm::*member;
    const char* name;
    QRect place;
    const char* accessibleName;
    QList<Caption> captions;
};

namespace {

// Captions beside a field end at x = 195 on its row; a legend starts under it.
QRect CaptionPlace(const QRect& field, CaptionSide side, const QSize& textSize) {
    constexpr int left = 40;
    constexpr int right = 195;
    constexpr int legendHeight = 17;
    return side == CaptionSide::Beside
               ? QRect(left, field.top(), right - left, field.height())
               : QRect(field.left(), field.bottom() + 1, textSize.width(), legendHeight);
}

QLineEdit* PlaceField(QWidget* parent, const FieldRow& row) {
    auto* edit =
        Place<QLineEdit>(parent, row.name, row.place, QString::fromLatin1(cart::Placeholder));
    edit->setAccessibleName(QString::fromLatin1(row.accessibleName));
    return edit;
}

// Made after every control, so that the labels stay out of the controls' focus
// chain, and stacked under them, as lettering on the board is.
void PlaceCaptions(QWidget* parent, const FieldRow& row, QLineEdit* edit, QWidget* lowestControl) {
    for (const Caption& caption : row.captions) {
        auto* label = new Lettering(QString::fromLatin1(caption.text), parent);
        label->setAlignment(caption.side == CaptionSide::Beside ? Qt::AlignRight | Qt::AlignVCenter
                                                                : Qt::AlignLeft | Qt::AlignVCenter);
        label->setGeometry(CaptionPlace(row.place, caption.side, label->sizeHint()));
        if (caption.side == CaptionSide::Beside) {
            label->setBuddy(edit);
        } else {
            edit->setAccessibleDescription(label->text());
        }
        label->stackUnder(lowestControl);
    }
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
                            QStringLiteral("Color Gameboy Cart (*.cgb *.gbc)"),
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

std::span<const FieldRow> TMainForm::FieldRows() {
    using enum CaptionSide;
    using cart::Field;
    // One row a field, as a table reads.
    // clang-format off
    static const FieldRow rows[] = {
        {Field::CartName,     &TMainForm::CartName,     "CartName",     {200, 88, 161, 21},
         "Cart Name",  {{"Cart Name :", Beside}}},
        {Field::CartFileName, &TMainForm::CartFileName, "CartFileName", {200, 64, 201, 21},
         "Filename",   {{"Filename :", Beside}}},
        {Field::CheckSum,     &TMainForm::CheckSum,     "CheckSum",     {200, 152, 161, 21},
         "Checksum",   {{"Checksum :", Beside}}},
        {Field::CartType,     &TMainForm::CartType,     "CartType",     {200, 112, 49, 21},
         "Cart Type",  {{"Cart Type :", Beside}, {"(128 = CGB)", Below}}},
        {Field::SGBType,      &TMainForm::SGBType,      "SGBType",      {312, 112, 49, 21},
         "SGB Type",   {{"(3 = SGB, 0 = GB)", Below}}},
        {Field::Complement,   &TMainForm::Complement,   "Complement",   {200, 176, 49, 21},
         "Complement", {{"Complement :", Beside}}},
    };
    // clang-format on
    return rows;
}

QLineEdit* TMainForm::EditFor(cart::Field field) const {
    for (const FieldRow& row : FieldRows()) {
        if (row.field == field) {
            return this->*row.member;
        }
    }
    Q_UNREACHABLE();
}

TMainForm::TMainForm(FailureBox showFailure, PathQuestion askPath)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      showFailure_(std::move(showFailure)), askPath_(std::move(askPath)) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Romwick"));
    setFont(FormFont());
    setFixedSize(561, 323);
    new ScreenPlacement(this, {218, 204});

    Image1 = new CircuitBoard(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 561, 329);

    Button1 = Place<QPushButton>(this, "Button1", {8, 40, 75, 25}, QStringLiteral("Load Cart"));
    Button1->setToolTip(QStringLiteral("Loads a GB or CGB cart !"));
    Button2 = Place<QPushButton>(this, "Button2", {8, 72, 75, 25}, QStringLiteral("Save Cart"));
    Button2->setToolTip(QStringLiteral("Writes the cart to specified file on disk !"));
    for (const FieldRow& row : FieldRows()) {
        this->*row.member = PlaceField(this, row);
    }
    CartName->setMaxLength(int(cart::TitleLength));
    Button3 = Place<QPushButton>(this, "Button3", {368, 152, 49, 17}, QStringLiteral("Calc"));
    Button3->setAccessibleDescription(
        QStringLiteral("Computes a correct header complement and global checksum"));
    Button4 = Place<QPushButton>(this, "Button4", {8, 304, 17, 17}, QStringLiteral("?"));
    Button4->setAccessibleName(QStringLiteral("Info"));
    Button4->setAccessibleDescription(QStringLiteral("Shows the about document"));
    for (const FieldRow& row : FieldRows()) {
        PlaceCaptions(this, row, this->*row.member, Button1);
    }
    // On the board under "Calc", clear of every control and caption.
    Light = new CheckLight(this);
    Light->setObjectName(QStringLiteral("Light"));
    Light->setGeometry(384, 178, 18, 18);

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
    for (const FieldRow& row : FieldRows()) {
        (this->*row.member)->installEventFilter(this);
    }
    const std::pair<QKeySequence, QPushButton*> keys[] = {
        {Qt::CTRL | Qt::Key_O, Button1}, {Qt::CTRL | Qt::Key_S, Button2}, {Qt::Key_F1, Button4}};
    for (const auto& [key, button] : keys) {
        connect(new QShortcut(key, this), &QShortcut::activated, button, &QPushButton::click);
    }
    connect(new QShortcut(Qt::CTRL | Qt::Key_Q, this), &QShortcut::activated, this,
            &QWidget::close);
    connect(new QShortcut(Qt::CTRL | Qt::Key_R, this), &QShortcut::activated, this,
            &TMainForm::ReportRequested);
    connect(Light, &CheckLight::Clicked, this, &TMainForm::ReportRequested);
}

void TMainForm::RunHandler(const std::function<void()>& handler) {
    // While a long handler keeps the windows painted its dialog is modal; what
    // still comes through (a drop) would work on the cart in mid-load, and is left.
    if (handlerRunning_) {
        return;
    }
    handlerRunning_ = true;
    std::optional<QString> failure;
    int errorCode = 0;
    try {
        handler();
    } catch (const cart::CartCancelled&) {
        // Stopped by the user, who needs no box to be told so.
    } catch (const cart::CartIoError& raised) {
        failure = QString::fromStdString(raised.what());
        errorCode = raised.Code();
    } catch (const std::exception& raised) {
        failure = QString::fromStdString(raised.what());
    }
    handlerRunning_ = false;
    // Failed or not: what a handler did before it failed stays done.
    const cart::CartReport report = cart::CheckCart(cart_);
    Light->Show(report);
    emit CartChecked(cart_, report);
    if (failure) {
        showFailure_(*failure, errorCode);
    }
}

void TMainForm::Button1Click() {
    if (const std::optional<QString> path =
            askPath_(CartDialog(OpenDialog, this, "OpenDialog", QFileDialog::AcceptOpen))) {
        LoadCart(*path);
    }
}

void TMainForm::Button2Click() {
    // Timed from the answer, so that the time in the dialog does not count.
    std::optional<ProgressWatch> watch;
    cart::SaveCart(
        cart_, *this,
        [this, &watch]() -> std::optional<std::string> {
            const std::optional<QString> path =
                askPath_(CartDialog(SaveDialog, this, "SaveDialog", QFileDialog::AcceptSave));
            if (!path) {
                return std::nullopt;
            }
            watch.emplace(this, QStringLiteral("Saving %1").arg(QFileInfo(*path).fileName()));
            return path->toStdString();
        },
        [&watch](std::uint64_t done, std::uint64_t total, bool cancellable) {
            (*watch)(done, total, cancellable);
        });
}

void TMainForm::Button3Click() {
    cart::CalcValues(cart_, *this);
}

void TMainForm::MendBootLogo() {
    RunHandler([this] {
        cart::MendLogo(cart_.CartImage);
        cart::CalcValues(cart_, *this);
    });
}

void TMainForm::Button4Click() {
    emit InfoRequested();
}

std::string TMainForm::Text(cart::Field field) const {
    return EditFor(field)->text().toStdString();
}

void TMainForm::SetText(cart::Field field, const std::string& text) {
    EditFor(field)->setText(QString::fromStdString(text));
}

void TMainForm::OpenCart(const QString& path) {
    RunHandler([this, &path] { LoadCart(path); });
}

void TMainForm::LoadCart(const QString& path) {
    // Made absolute as the dialog gives it, and otherwise kept as given: cleaning
    // it would also drop a trailing slash, which makes a file's name fail to load.
    ProgressWatch watch(this, QStringLiteral("Loading %1").arg(QFileInfo(path).fileName()));
    cart::LoadValues(cart_, *this, QDir::current().absoluteFilePath(path).toStdString(),
                     std::ref(watch));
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
        // Loaded once the drop is over, so that a failure's box does not keep the
        // program that dragged waiting for the drop's answer.
        QTimer::singleShot(0, this, [this, cart = *path] { OpenCart(cart); });
    }
}
