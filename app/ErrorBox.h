#pragma once

// The error box that tells of a failed action, and the texts that it shows.

#include <QString>

namespace shell {

// The text the box shows: a sentence gets its closing period.
QString ErrorBoxText(const QString& message);

// The system's own words for an OS error code, empty for none (0).
QString ErrorCodeText(int errorCode);

// The one box in which every failed action ends: captioned with the program's
// name, with a stop icon and one "OK", and blocking every window until closed.
// Under the message, in smaller text, the words for the OS error code if any.
void ShowErrorBox(const QString& message, int errorCode = 0);

} // namespace shell
