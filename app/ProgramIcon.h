#pragma once

// The program's icon for the task bar, its name in dark blue letters: the
// installed 32 x 32 PNG, built in.

#include <QIcon>

namespace shell {

QIcon ProgramIcon();

} // namespace shell
