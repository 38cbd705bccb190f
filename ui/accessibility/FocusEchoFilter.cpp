// Holding back the line edits' selection and caret events for the span of a
// focus change, also those inside a spin box or a choice that takes typing,
// and passing on everything else.

#include "FocusEchoFilter.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace ui {
namespace {

// The edits whose focus changes now, until control is back in the event loop,
// and the update handler that was installed before HoldEchoes, if any.
QList<QPointer<QWidget>> quietedEdits;
QAccessible::UpdateHandler previousHandler = nullptr;

// The update handler while a focus change is under way.
void HoldEchoes(QAccessibleEvent* event);

// Qt's own path to the platform runs when no handler is installed.
void PassOn(QAccessibleEvent* event) {
    if (previousHandler) {
        previousHandler(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(HoldEchoes);
}

void HoldEchoes(QAccessibleEvent* event) {
    const QAccessible::Event type = event->type();
    if ((type == QAccessible::TextSelectionChanged || type == QAccessible::TextCaretMoved) &&
        quietedEdits.contains(event->object())) {
        return;
    }
    // Qt has already applied a table's model change to its cache before any
    // handler runs, and would apply it again on the way through PassOn: for the
    // span of one focus change, a view (a file dialog's) goes unannounced instead.
    if (type == QAccessible::TableModelChanged) {
        return;
    }
    PassOn(event);
}

} // namespace

FocusEchoFilter::FocusEchoFilter(QObject* parent) : QObject(parent) {}

void FocusEchoFilter::Install() {
    if (qApp->findChild<FocusEchoFilter*>(QString(), Qt::FindDirectChildrenOnly)) {
        return;
    }
    qApp->installEventFilter(new FocusEchoFilter(qApp));
}

bool FocusEchoFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) {
        return false;
    }
    if (qobject_cast<QLineEdit*>(watched)) {
        Quiet(static_cast<QWidget*>(watched));
    } else if (qobject_cast<QAbstractSpinBox*>(watched) || qobject_cast<QComboBox*>(watched)) {
        // They hand the focus to their own edit directly, past this filter.
        for (QLineEdit* edit :
             watched->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly)) {
            Quiet(edit);
        }
    }
    return false;
}

void FocusEchoFilter::Quiet(QWidget* edit) {
    if (quietedEdits.isEmpty()) {
        // Only for the span of one focus change, so that Qt's path is the
        // usual one at all other times.
        previousHandler = QAccessible::installUpdateHandler(HoldEchoes);
        QTimer::singleShot(0, this, [] {
            quietedEdits.clear();
            QAccessible::installUpdateHandler(previousHandler);
            previousHandler = nullptr;
        });
    }
    quietedEdits.append(edit);
}

} // namespace ui
