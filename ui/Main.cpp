// What the main window does: the buttons' handlers, the one place where their
// failures end, the fields as the core reads them, and carts dropped on it.

#include "Main.h"

#include "CartError.h"
#include "CartFiles.h"
#include "CheckLight.h"
#include "CheckValues.h"
#include "ProgressWatch.h"

#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>

#include <utility>

namespace ui {
namespace {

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
    // Saved, unless no destination was chosen: a failed or stopped save raises.
    if (watch) {
        loadedImage_ = cart_.CartImage;
    }
}

void TMainForm::Button3Click() {
    cart::CalcValues(cart_, *this);
}

void TMainForm::SetHeaderField(cart::HeaderField field,
                               const std::function<std::vector<std::uint8_t>()>& bytes) {
    ChangeThenCalc([this, field, &bytes] { cart::StoreCartField(cart_, field, bytes()); });
}

void TMainForm::ApplyMend(const cart::Mend& mend) {
    ChangeThenCalc([this, &mend] { cart::ApplyMend(cart_, mend); });
}

cart::MendSummary TMainForm::MendAll() {
    cart::MendSummary summary;
    ChangeThenCalc([this, &summary] { summary = cart::MendAll(cart_); });
    return summary;
}

void TMainForm::ChangeThenCalc(const std::function<void()>& change) {
    RunHandler([this, &change] {
        const cart::Image before = cart_.CartImage;
        change();
        // A type byte that the change wrote is shown in its field, so that
        // "Calc" keeps it; the others keep their text, typed or not.
        const std::pair<cart::Field, cart::HeaderField> types[] = {
            {cart::Field::CartType, cart::HeaderField::CartType},
            {cart::Field::SGBType, cart::HeaderField::SGBType}};
        for (const auto& [field, header] : types) {
            const std::uint8_t now = cart::FieldByte(cart_.CartImage, header);
            if (now != cart::FieldByte(before, header)) {
                SetText(field, cart::DecimalText(now));
            }
        }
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
    loadedImage_ = cart_.CartImage;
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

} // namespace ui
