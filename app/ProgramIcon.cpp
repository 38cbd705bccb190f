#include "ProgramIcon.h"

QIcon ProgramIcon() {
    // The PNG rather than the SVG: no image plugin is loaded at start-up.
    return QIcon(QStringLiteral(":/org.example.Romwick.png"));
}
