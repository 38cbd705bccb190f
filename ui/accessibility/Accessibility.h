#pragma once

// What the windows need of the screen-reader mends, and all they see of them.

class QString;
class QWidget;

namespace ui {

class VerdictNotice;

// Makes a screen reader meet Romwick's windows as windows (the AT-SPI role
// "frame") named by their titles, rather than as plain client areas, each
// giving the control on top at a point; the check light as the status bar,
// named by its verdict, that speaks a new one; the boot logo as a picture
// named by whether it is right; and the line edits with their whole text.
// Call once, before the first window is shown.
void InstallAccessibleRoles();

// The notice under the check light through which it says each new verdict.
VerdictNotice* AddVerdictNotice(QWidget* light);
void AnnounceVerdict(VerdictNotice& notice, const QString& verdict);

} // namespace ui
