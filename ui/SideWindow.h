#pragma once

// What the windows beside the main one, the info and the report window, share.

class QString;
class QWidget;

namespace ui {

// Names and titles the window and gives it the windows' font; Escape closes
// it, and closing the main window ends the program even while it is shown.
void SetUpSideWindow(QWidget& window, const QString& name, const QString& title);

// Shows the window, or brings it to the front when it is already shown.
void BringToFront(QWidget& window);

} // namespace ui
