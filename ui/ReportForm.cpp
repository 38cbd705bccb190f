// The report window: its controls and their layout, the cart it follows, its
// place beside the main window, and Copy.

#include "ReportForm.h"

#include "BootLogo.h"
#include "BootLogoView.h"
#include "CheckLight.h"
#include "Main.h"
#include "ReportLines.h"
#include "SideWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

TReportForm::TReportForm(TMainForm& mainForm) : QWidget(nullptr, Qt::Window), mainForm_(mainForm) {
    SetUpSideWindow(*this, QStringLiteral("ReportForm"), QStringLiteral("Romwick : Report"));

    verdictColour_ = new QSpacerItem(14, 14, QSizePolicy::Fixed, QSizePolicy::Fixed);
    Verdict = new QLabel(this);
    Verdict->setObjectName(QStringLiteral("Verdict"));
    Verdict->setTextFormat(Qt::PlainText);
    QFont verdictFont = font();
    verdictFont.setBold(true);
    Verdict->setFont(verdictFont);

    Logo = new BootLogoView(this);
    Logo->setObjectName(QStringLiteral("Logo"));
    LogoLegend = new QLabel(QStringLiteral("Red: the pixels where the cart's logo differs from the "
                                           "console's."),
                            this);
    LogoLegend->setObjectName(QStringLiteral("LogoLegend"));
    LogoLegend->setTextFormat(Qt::PlainText);
    // Kept in the layout while hidden, so that the window does not jump.
    QSizePolicy keepPlace = LogoLegend->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    LogoLegend->setSizePolicy(keepPlace);

    Findings = new QPlainTextEdit(this);
    Findings->setObjectName(QStringLiteral("Findings"));
    Findings->setAccessibleName(QStringLiteral("Findings"));
    Findings->setReadOnly(true);
    // A long finding wraps, rather than hiding its end behind a scroll bar.
    Findings->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Findings->setTabChangesFocus(true);
    // Room for every finding of a loaded cart, a few of them wrapped, without a scroll bar.
    Findings->setMinimumHeight(Findings->fontMetrics().lineSpacing() * 16 + 12);

    Copy = new QPushButton(QStringLiteral("Copy"), this);
    Copy->setObjectName(QStringLiteral("Copy"));
    Copy->setAccessibleDescription(
        QStringLiteral("Puts the verdict and the findings on the clipboard"));
    MendLogo = new QPushButton(QStringLiteral("Mend boot logo"), this);
    MendLogo->setObjectName(QStringLiteral("MendLogo"));
    MendLogo->setAccessibleDescription(
        QStringLiteral("Writes the console's logo into the cart, then computes the check values"));

    auto* verdictRow = new QHBoxLayout;
    verdictRow->addItem(verdictColour_);
    // A layout puts no spacing beside a spacer item of its own accord.
    verdictRow->addSpacing(6);
    verdictRow->addWidget(Verdict, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(Copy);
    buttonRow->addWidget(MendLogo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(verdictRow);
    layout->addWidget(Logo, 0, Qt::AlignHCenter);
    layout->addWidget(LogoLegend);
    layout->addWidget(Findings, 1);
    layout->addLayout(buttonRow);

    connect(Copy, &QPushButton::clicked, this, &TReportForm::CopyClick);
    connect(MendLogo, &QPushButton::clicked, this, &TReportForm::MendLogoClick);

    // The main window runs the mend, so that a failure of its calc ends in the
    // one place that shows failures; it tells this window of the cart after it.
    connect(this, &TReportForm::MendRequested, &mainForm, &TMainForm::MendBootLogo);
    connect(&mainForm, &TMainForm::CartChecked, this, &TReportForm::ShowCart);
    connect(&mainForm, &TMainForm::ReportRequested, this, &TReportForm::ShowInFront);
    const cart::CartState noCart;
    ShowCart(noCart, cart::CheckCart(noCart));
}

void TReportForm::ShowCart(const cart::CartState& cart, const cart::CartReport& report) {
    report_ = report;
    const bool loaded = report_.verdict != cart::Verdict::NoCart;
    Verdict->setText(VerdictLine(report_.verdict));

    const cart::LogoPicture logo = cart::DrawLogo(cart.CartImage);
    const bool logoWrong = loaded && logo.firstWrongOffset;
    Logo->Show(logo, loaded);
    LogoLegend->setVisible(logoWrong);

    Findings->setPlainText(FindingLines(report_));
    MendLogo->setEnabled(logoWrong);
    update();
}

void TReportForm::ShowInFront() {
    if (!placed_) {
        // The first time, beside the main window where the screen has room, so
        // that the light and the report are seen together.
        placed_ = true;
        const QRect main = mainForm_.frameGeometry();
        const QRect screen = mainForm_.screen()->availableGeometry();
        const QSize size = sizeHint();
        const int left = main.right() + 1 + size.width() <= screen.right()
                             ? main.right() + 1
                             : std::max(screen.left(), main.left() - size.width());
        move(left, std::max(screen.top(), std::min(main.top(), screen.bottom() - size.height())));
    }
    BringToFront(*this);
}

void TReportForm::CopyClick() {
    QGuiApplication::clipboard()->setText(ReportLines(report_));
}

void TReportForm::MendLogoClick() {
    emit MendRequested();
}

void TReportForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(CheckLight::VerdictColour(report_.verdict));
    painter.drawRect(verdictColour_->geometry().adjusted(0, 0, -1, -1));
}

} // namespace ui
