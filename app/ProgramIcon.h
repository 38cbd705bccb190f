#pragma once

#include <QIcon>

// The program's name in dark blue letters, for the task bar.
QIcon ProgramIcon();
