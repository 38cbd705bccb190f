// The check light: its colour for each verdict, painted as a lens, its texts for
// the pointer and the screen reader, and its click.

#include "CheckLight.h"

#include "ReportLines.h"
#include "accessibility/Accessibility.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QTextDocument>

namespace ui {

CheckLight::CheckLight(QWidget* parent) : QWidget(parent), notice_(AddVerdictNotice(this)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    Show({cart::Verdict::NoCart, {}});
}

void CheckLight::Show(const cart::CartReport& report) {
    const bool changed = report.verdict != verdict_;
    verdict_ = report.verdict;
    const QString verdict = VerdictLine(report.verdict);
    if (changed) {
        AnnounceVerdict(*notice_, verdict);
    }
    // A tool tip that looks like markup is read as markup: this one is escaped.
    setToolTip(Qt::convertFromPlainText(
        ReportLines(report) + QStringLiteral("\nClick the light or press Ctrl+R for the report."),
        Qt::WhiteSpacePre));
    setAccessibleName(verdict);
    setAccessibleDescription(FindingLines(report));
    update();
}

QColor CheckLight::Colour() const {
    return VerdictColour(verdict_);
}

QColor CheckLight::VerdictColour(cart::Verdict verdict) {
    // From dark to bright: red, grey, amber, green, so that the four also differ
    // to an eye that tells no red from green.
    switch (verdict) {
    case cart::Verdict::WillNotStart:
        return {0xa0, 0x00, 0x00};
    case cart::Verdict::NoCart:
        return {0x7c, 0x7c, 0x7c};
    case cart::Verdict::StartsWithWarnings:
        return {0xff, 0x98, 0x00};
    case cart::Verdict::Starts:
        return {0x70, 0xff, 0x70};
    }
    Q_UNREACHABLE();
}

void CheckLight::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A round part soldered onto the board: a silkscreen ring, a dark rim, a lens.
    painter.setPen(QPen(QColor(255, 255, 255, 150), 1));
    painter.setBrush(QColor(0x1c, 0x1c, 0x1e));
    painter.drawEllipse(body);

    const QRectF lens = body.adjusted(3, 3, -3, -3);
    const QColor colour = Colour();
    QRadialGradient glow(lens.center() - QPointF(lens.width() / 5, lens.height() / 5),
                         lens.width() * 0.7);
    glow.setColorAt(0, colour.lighter(140));
    glow.setColorAt(0.6, colour);
    glow.setColorAt(1, colour.darker(130));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(lens);
}

void CheckLight::mousePressEvent(QMouseEvent* event) {
    event->setAccepted(event->button() == Qt::LeftButton);
}

void CheckLight::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit Clicked();
    }
}

} // namespace ui
