#pragma once

// The check's report as the windows give it in words: the light's name, tool
// tip and description, the report window's verdict, findings and Copy.

#include "CartReport.h"

#include <QString>

namespace ui {

QString VerdictLine(cart::Verdict verdict);
// The findings, one a line; empty while there are none.
QString FindingLines(const cart::CartReport& report);
// The verdict, then the findings, one a line.
QString ReportLines(const cart::CartReport& report);

} // namespace ui
