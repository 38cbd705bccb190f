#pragma once

#include <QString>

// The text the box shows: a sentence gets its closing period.
QString ErrorBoxText(const QString& message);

// The one box in which every failed action ends: captioned with the program's
// name, with a stop icon and one "OK", and blocking every window until closed.
void ShowErrorBox(const QString& message);
