// The verdict and the findings as lines of text.

#include "ReportLines.h"

#include <QStringList>

namespace ui {

QString VerdictLine(cart::Verdict verdict) {
    return QString::fromStdString(cart::VerdictText(verdict));
}

QString FindingLines(const cart::CartReport& report) {
    QStringList lines;
    for (const cart::Finding& finding : report.findings) {
        lines << QString::fromStdString(finding.text);
    }
    // The newline goes only between findings, so the text doesn't end in one.
    return lines.join(QLatin1Char('\n'));
}

QString ReportLines(const cart::CartReport& report) {
    const QString verdict = VerdictLine(report.verdict);
    // With no findings the verdict stands alone, without a newline after it; two findings make
    // three lines in all.
    return report.findings.empty() ? verdict : verdict + QLatin1Char('\n') + FindingLines(report);
}

} // namespace ui
