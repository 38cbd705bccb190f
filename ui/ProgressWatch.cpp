// The progress dialog of a long load or save: shown after half a second, kept
// painted, and read for Cancel.

#include "ProgressWatch.h"

#include "CartError.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProgressDialog>

namespace ui {
namespace {

// Work that ends sooner shows nothing, as a short load or save always has.
constexpr qint64 ShowAfterMs = 500;
// How often the windows are repainted and Cancel is read while the dialog is up.
constexpr qint64 EventsEveryMs = 40;
constexpr int DialogSteps = 1000;

QString BytesText(std::uint64_t bytes) {
    return QLocale().formattedDataSize(qint64(bytes), 1, QLocale::DataSizeSIFormat);
}

} // namespace

ProgressWatch::ProgressWatch(QWidget* parent, QString what)
    : parent_(parent), what_(std::move(what)) {
    started_.start();
}

ProgressWatch::~ProgressWatch() = default;

void ProgressWatch::operator()(std::uint64_t done, std::uint64_t total, bool cancellable) {
    if (!dialog_) {
        // Until the dialog is up no event is taken, so no input reaches the window.
        if (started_.elapsed() < ShowAfterMs) {
            return;
        }
        dialog_ = std::make_unique<QProgressDialog>(parent_);
        dialog_->setObjectName(QStringLiteral("ProgressDialog"));
        dialog_->setWindowTitle(QCoreApplication::applicationName());
        // Modal for the whole program: no second load, save or calc starts inside this one.
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoReset(false);
        dialog_->setAutoClose(false);
        dialog_->setRange(0, DialogSteps);
        if (!cancellable) {
            dialog_->setCancelButton(nullptr);
        }
        dialog_->show();
    } else if (sinceEvents_.isValid() && sinceEvents_.elapsed() < EventsEveryMs) {
        return;
    } else if (!dialog_->isVisible()) {
        // Escape or the window's close hides it even without Cancel; the
        // work goes on, and so must the dialog that keeps the windows modal.
        dialog_->show();
    }
    dialog_->setLabelText(QCoreApplication::translate("ProgressWatch", "%1\n%2 of %3")
                              .arg(what_, BytesText(done), BytesText(total)));
    dialog_->setValue(total == 0 ? DialogSteps : int(done * DialogSteps / total));
    QCoreApplication::processEvents();
    sinceEvents_.start();
    if (cancellable && dialog_->wasCanceled()) {
        throw cart::CartCancelled();
    }
}

} // namespace ui
