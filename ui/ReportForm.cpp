#include "ReportForm.h"

#include "BootLogo.h"
#include "BootLogoView.h"
#include "CheckLight.h"
#include "FormFont.h"
#include "Main.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

TReportForm::TReportForm(TMainForm& mainForm) : QWidget(nullptr, Qt::Window), mainForm_(mainForm) {
    setObjectName(QStringLiteral("ReportForm"));
    setWindowTitle(QStringLiteral("Romwick : Report"));
    setFont(FormFont());
    // Closing the main window ends the program even while this one is shown.
    setAttribute(Qt::WA_QuitOnClose, false);

    verdictColour_ = new QSpacerItem(14, 14, QSizePolicy::Fixed, QSizePolicy::Fixed);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    QFont verdictFont = font();
    verdictFont.setBold(true);
    Label1->setFont(verdictFont);

    Logo1 = new BootLogoView(this);
    Logo1->setObjectName(QStringLiteral("Logo1"));
    Label2 = new QLabel(QStringLiteral("Red: the pixels where the cart's logo differs from the "
                                       "console's."),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    // Kept in the layout while hidden, so that the window does not jump.
    QSizePolicy keepPlace = Label2->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    Label2->setSizePolicy(keepPlace);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("Findings"));
    Memo1->setReadOnly(true);
    // A long finding wraps, rather than hiding its end behind a scroll bar.
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabChangesFocus(true);
    // Room for every finding of a loaded cart, a few of them wrapped, without a scroll bar.
    Memo1->setMinimumHeight(Memo1->fontMetrics().lineSpacing() * 16 + 12);

    Button1 = new QPushButton(QStringLiteral("Copy"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleDescription(
        QStringLiteral("Puts the verdict and the findings on the clipboard"));
    Button2 = new QPushButton(QStringLiteral("Mend boot logo"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAccessibleDescription(
        QStringLiteral("Writes the console's logo into the cart, then computes the check values"));

    auto* verdictRow = new QHBoxLayout;
    verdictRow->addItem(verdictColour_);
    // A layout puts no spacing beside a spacer item of its own accord.
    verdictRow->addSpacing(6);
    verdictRow->addWidget(Label1, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(Button1);
    buttonRow->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(verdictRow);
    layout->addWidget(Logo1, 0, Qt::AlignHCenter);
    layout->addWidget(Label2);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttonRow);

    connect(Button1, &QPushButton::clicked, this, &TReportForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TReportForm::Button2Click);
    connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this, &QWidget::close);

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
    Label1->setText(QString::fromStdString(cart::VerdictText(report_.verdict)));

    const cart::LogoPicture logo = cart::DrawLogo(cart.CartImage);
    const bool logoWrong = loaded && logo.firstWrongOffset;
    Logo1->Show(logo, loaded);
    Label2->setVisible(logoWrong);

    QStringList findings;
    for (const cart::Finding& finding : report_.findings) {
        findings << QString::fromStdString(finding.text);
    }
    Memo1->setPlainText(findings.join(QLatin1Char('\n')));
    Button2->setEnabled(logoWrong);
    update();
}

QString TReportForm::ReportText() const {
    QStringList lines{QString::fromStdString(cart::VerdictText(report_.verdict))};
    for (const cart::Finding& finding : report_.findings) {
        lines << QString::fromStdString(finding.text);
    }
    return lines.join(QLatin1Char('\n'));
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
    show();
    raise();
    activateWindow();
}

void TReportForm::Button1Click() {
    QGuiApplication::clipboard()->setText(ReportText());
}

void TReportForm::Button2Click() {
    emit MendRequested();
}

void TReportForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(CheckLight::VerdictColour(report_.verdict));
    painter.drawRect(verdictColour_->geometry().adjusted(0, 0, -1, -1));
}
