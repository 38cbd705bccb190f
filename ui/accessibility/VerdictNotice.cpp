// The check light's notice: its verdict shown anew to a screen reader once its
// window is active, or after a second.

#include "VerdictNotice.h"

#include "Accessibility.h"

#include <QEvent>
#include <QTimer>

namespace ui {

VerdictNotice::VerdictNotice(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("VerdictNotice"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
}

void VerdictNotice::Announce(const QString& verdict) {
    setAccessibleName(verdict);
    if (!pending_) {
        pending_ = true;
        window()->installEventFilter(this);
        // After the handler that changed the verdict has returned; and said
        // anyway when no window manager makes the window active again soon.
        QTimer::singleShot(0, this, &VerdictNotice::ShowWhenActive);
        QTimer::singleShot(LongestWait, this, &VerdictNotice::Present);
    }
}

bool VerdictNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() && event->type() == QEvent::WindowActivate) {
        // After the focus that comes with the activation has been told.
        QTimer::singleShot(0, this, &VerdictNotice::ShowWhenActive);
    }
    return QWidget::eventFilter(watched, event);
}

void VerdictNotice::ShowWhenActive() {
    if (window()->isActiveWindow()) {
        Present();
    }
}

void VerdictNotice::Present() {
    if (!pending_) {
        return;
    }
    pending_ = false;
    window()->removeEventFilter(this);
    // Shown anew, as a reader speaks a notification when it is shown.
    hide();
    show();
}

VerdictNotice* AddVerdictNotice(QWidget* light) {
    return new VerdictNotice(light);
}

void AnnounceVerdict(VerdictNotice& notice, const QString& verdict) {
    notice.Announce(verdict);
}

} // namespace ui
