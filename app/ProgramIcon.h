#pragma once

#include <QIcon>

namespace shell {

// The program's name in dark blue letters, for the task bar: the installed
// 32 x 32 PNG, built in.
QIcon ProgramIcon();

} // namespace shell
