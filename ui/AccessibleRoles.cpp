#include "AccessibleRoles.h"

#include "BootLogoView.h"
#include "CheckLight.h"
#include "Main.h"
#include "Report.h"
#include "unit1.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// A plain QWidget is reported as QAccessible::Client; these keep their base
// class and flags, and only their accessible role changes.
QAccessibleInterface* RoleInterface(const QString& /*key*/, QObject* object) {
    if (qobject_cast<TMainForm*>(object) || qobject_cast<TInfoForm*>(object) ||
        qobject_cast<TReportForm*>(object)) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    if (qobject_cast<CheckLight*>(object) || qobject_cast<BootLogoView*>(object)) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    }
    return nullptr;
}

} // namespace

void InstallAccessibleRoles() {
    // Qt keeps one entry per factory, so a second call changes nothing.
    QAccessible::installFactory(RoleInterface);
}
