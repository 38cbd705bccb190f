#pragma once

#include <QIcon>

class QPainter;

// The program's name in dark blue letters, for the task bar.
QIcon ProgramIcon();

// Paints the icon into a 32 x 32 square, for the icon files that are installed.
void PaintProgramIcon(QPainter& painter);
