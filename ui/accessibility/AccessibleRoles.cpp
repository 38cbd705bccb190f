// Installing the screen-reader mends: the accessible interfaces of the windows,
// the light, the logo, the verdict notice, the line edits and the choices, and
// the focus echo filter.

#include "Accessibility.h"

#include "AccessibleChoice.h"
#include "AccessibleEdit.h"
#include "AccessibleWindow.h"
#include "BootLogoView.h"
#include "CheckLight.h"
#include "FocusEchoFilter.h"
#include "Main.h"
#include "ReportForm.h"
#include "VerdictNotice.h"
#include "unit1.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace ui {
namespace {

// A plain QWidget is reported as QAccessible::Client; these keep their base
// class and flags, and only their accessible role changes.
QAccessibleInterface* RoleInterface(const QString& /*key*/, QObject* object) {
    if (qobject_cast<TMainForm*>(object) || qobject_cast<TInfoForm*>(object) ||
        qobject_cast<TReportForm*>(object)) {
        return new AccessibleWindow(static_cast<QWidget*>(object));
    }
    if (qobject_cast<CheckLight*>(object)) {
        // Where a screen reader looks for a window's status, and finds it on request.
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StatusBar);
    }
    if (qobject_cast<BootLogoView*>(object)) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    }
    if (qobject_cast<VerdictNotice*>(object)) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    }
    // A choice that takes no typing; one that does reads as its line edit.
    if (object->metaObject() == &QComboBox::staticMetaObject &&
        !static_cast<QComboBox*>(object)->isEditable()) {
        return new AccessibleChoice(static_cast<QComboBox*>(object));
    }
    // QLineEdit itself, not a class made from it that may report more.
    if (object->metaObject() == &QLineEdit::staticMetaObject) {
        return new AccessibleEdit(static_cast<QLineEdit*>(object));
    }
    return nullptr;
}

} // namespace

void InstallAccessibleRoles() {
    // Qt keeps one entry per factory, so a second call changes nothing.
    QAccessible::installFactory(RoleInterface);
    FocusEchoFilter::Install();
}

} // namespace ui
