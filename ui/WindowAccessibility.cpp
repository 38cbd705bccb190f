#include "WindowAccessibility.h"

#include "Main.h"
#include "unit1.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// A top-level QWidget is reported as QAccessible::Client; the windows keep
// their base class and flags, and only their accessible role changes.
QAccessibleInterface* WindowInterface(const QString& /*key*/, QObject* object) {
    if (qobject_cast<TMainForm*>(object) || qobject_cast<TInfoForm*>(object)) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    return nullptr;
}

} // namespace

void InstallWindowAccessibility() {
    // Qt keeps one entry per factory, so a second call changes nothing.
    QAccessible::installFactory(WindowInterface);
}
