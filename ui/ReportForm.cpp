// The report window: its controls and their layout, the cart it follows, its
// place beside the main window, Copy and "Mend all".

#include "ReportForm.h"

#include "BootLogo.h"
#include "BootLogoView.h"
#include "CheckLight.h"
#include "FindingRows.h"
#include "HeaderBytesView.h"
#include "HeaderCodes.h"
#include "HeaderForm.h"
#include "Main.h"
#include "ReportLines.h"
#include "ScreenPlacement.h"
#include "SideWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {
namespace {

// "64 KiB", "2 MiB": a padded file's length in the ROM size table's words.
QString LengthText(std::uint64_t length) {
    if (length % cart::MiB == 0) {
        return QStringLiteral("%1 MiB").arg(length / cart::MiB);
    }
    if (length % cart::KiB == 0) {
        return QStringLiteral("%1 KiB").arg(length / cart::KiB);
    }
    return QStringLiteral("%1 bytes").arg(length);
}

QString SummaryText(const cart::MendSummary& summary) {
    QStringList lines;
    for (const cart::Mend& mend : summary.done) {
        lines << QStringLiteral("Done: ") + QString::fromStdString(mend.text);
    }
    for (const cart::LeftFinding& left : summary.left) {
        lines << QStringLiteral("Left: %1 (%2)")
                     .arg(QString::fromStdString(left.finding.text),
                          QString::fromStdString(left.why));
    }
    return lines.isEmpty() ? QStringLiteral("Nothing to mend.") : lines.join(QLatin1Char('\n'));
}

QLabel* PlainLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The main window's edits of a header field, whose bytes are marked while they
// have the focus as this window's are.
std::optional<cart::HeaderField> MainFieldOf(const QWidget* control) {
    const std::pair<const char*, cart::HeaderField> edits[] = {
        {"CartName", cart::HeaderField::Title},
        {"CartType", cart::HeaderField::CartType},
        {"SGBType", cart::HeaderField::SGBType},
        {"Complement", cart::HeaderField::Complement},
        {"CheckSum", cart::HeaderField::CheckSum}};
    for (const auto& [name, field] : edits) {
        if (control->objectName() == QLatin1String(name)) {
            return field;
        }
    }
    return std::nullopt;
}

} // namespace

TReportForm::TReportForm(TMainForm& mainForm) : QWidget(nullptr, Qt::Window), mainForm_(mainForm) {
    SetUpSideWindow(*this, QStringLiteral("ReportForm"), QStringLiteral("Romwick : Report"));

    verdictColour_ = new QSpacerItem(14, 14, QSizePolicy::Fixed, QSizePolicy::Fixed);
    Verdict = PlainLabel(QString(), "Verdict", this);
    QFont verdictFont = font();
    verdictFont.setBold(true);
    Verdict->setFont(verdictFont);
    // First in the tab order, so that a round of Tab begins with the verdict.
    Verdict->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Selectable by keyboard alone gives a label click focus only.
    Verdict->setFocusPolicy(Qt::StrongFocus);

    Logo = new BootLogoView(this);
    Logo->setObjectName(QStringLiteral("Logo"));
    LogoLegend = PlainLabel(QStringLiteral("Red: the pixels where the cart's logo differs from the "
                                           "console's."),
                            "LogoLegend", this);
    // Kept in the layout while hidden, so that the window does not jump.
    QSizePolicy keepPlace = LogoLegend->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    LogoLegend->setSizePolicy(keepPlace);

    Fields = new HeaderForm(mainForm, this);
    Fields->setObjectName(QStringLiteral("Fields"));

    Findings =
        new FindingRows([&mainForm](const cart::Mend& mend) { mainForm.ApplyMend(mend); }, this);
    Findings->setObjectName(QStringLiteral("Findings"));
    FindingsArea = new QScrollArea(this);
    FindingsArea->setObjectName(QStringLiteral("FindingsArea"));
    FindingsArea->setAccessibleName(QStringLiteral("Findings"));
    FindingsArea->setWidget(Findings);
    FindingsArea->setWidgetResizable(true);
    FindingsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its rows take the focus, not the area round them.
    FindingsArea->setFocusPolicy(Qt::NoFocus);
    // Room for the findings of a loaded cart, a few of them with mends, without a scroll bar.
    FindingsArea->setMinimumSize(460, fontMetrics().lineSpacing() * 20);
    auto* findingsCaption = PlainLabel(QStringLiteral("Findings:"), "FindingsCaption", this);
    findingsCaption->setBuddy(FindingsArea);

    MendAll = new QPushButton(QStringLiteral("Mend all"), this);
    MendAll->setObjectName(QStringLiteral("MendAll"));
    MendAll->setAccessibleDescription(
        QStringLiteral("Applies the one sound mend of every finding that has one, then computes "
                       "the check values, and says what it left"));
    MendAllResult = PlainLabel(QString(), "MendAllResult", this);
    MendAllResult->setWordWrap(true);
    MendAllResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    MendAllResult->hide();
    PadNotice = PlainLabel(QString(), "PadNotice", this);
    PadNotice->setWordWrap(true);
    PadNotice->hide();

    Bytes = new HeaderBytesView(this);
    Bytes->setObjectName(QStringLiteral("Bytes"));
    auto* bytesCaption = PlainLabel(QStringLiteral("Header bytes:"), "BytesCaption", this);
    bytesCaption->setBuddy(Bytes);
    auto* bytesLegend = PlainLabel(HeaderBytesView::LegendText(), "BytesLegend", this);
    bytesLegend->setWordWrap(true);

    Copy = new QPushButton(QStringLiteral("Copy"), this);
    Copy->setObjectName(QStringLiteral("Copy"));
    Copy->setAccessibleDescription(
        QStringLiteral("Puts the verdict and the findings on the clipboard"));

    auto* verdictRow = new QHBoxLayout;
    verdictRow->addItem(verdictColour_);
    // A layout puts no spacing beside a spacer item of its own accord.
    verdictRow->addSpacing(6);
    verdictRow->addWidget(Verdict, 1);
    auto* left = new QVBoxLayout;
    left->addWidget(Logo, 0, Qt::AlignHCenter);
    left->addWidget(LogoLegend);
    left->addSpacing(6);
    left->addWidget(Fields);
    left->addStretch(1);
    auto* mendAllRow = new QHBoxLayout;
    mendAllRow->addWidget(MendAll);
    mendAllRow->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(findingsCaption);
    right->addWidget(FindingsArea, 1);
    right->addLayout(mendAllRow);
    right->addWidget(MendAllResult);
    right->addWidget(PadNotice);
    right->addSpacing(6);
    right->addWidget(bytesCaption);
    right->addWidget(Bytes);
    right->addWidget(bytesLegend);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addSpacing(12);
    columns->addLayout(right, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(Copy);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(verdictRow);
    layout->addLayout(columns, 1);
    layout->addLayout(buttonRow);

    connect(Copy, &QPushButton::clicked, this, &TReportForm::CopyClick);
    connect(MendAll, &QPushButton::clicked, this, &TReportForm::MendAllClick);
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget*, QWidget* now) { FocusMoved(now); });

    // The main window runs every change, so that a failure of its calc ends in
    // the one place that shows failures; it tells this window of the cart after it.
    connect(&mainForm, &TMainForm::CartChecked, this, &TReportForm::ShowCart);
    connect(&mainForm, &TMainForm::ReportRequested, this, &TReportForm::ShowInFront);
    const cart::CartState noCart;
    ShowCart(noCart, cart::CheckCart(noCart));
}

TReportForm::~TReportForm() {
    disconnect(focusWatch_);
}

void TReportForm::ShowCart(const cart::CartState& cart, const cart::CartReport& report) {
    report_ = report;
    const bool loaded = report_.verdict != cart::Verdict::NoCart;
    Verdict->setText(VerdictLine(report_.verdict));

    const cart::LogoPicture logo = cart::DrawLogo(cart.CartImage);
    Logo->Show(logo, loaded);
    LogoLegend->setVisible(loaded && logo.firstWrongOffset);

    Fields->ShowImage(cart.CartImage, loaded);
    Findings->ShowFindings(report_);
    MendAll->setEnabled(std::any_of(report_.findings.begin(), report_.findings.end(),
                                    [](const cart::Finding& f) { return !f.mends.empty(); }));
    MendAllResult->clear();
    MendAllResult->hide();
    PadNotice->setVisible(cart.Pad.has_value());
    if (cart.Pad) {
        PadNotice->setText(QStringLiteral("Save Cart pads the file to %1 with $%2")
                               .arg(LengthText(cart.FileLength))
                               .arg(QString::number(cart.Pad->Fill, 16)
                                        .toUpper()
                                        .rightJustified(2, QLatin1Char('0'))));
    }
    Bytes->ShowHeader(cart.CartImage, mainForm_.LoadedImage(), report_, cart.FileLength);
    OrderTabs();
    update();
}

void TReportForm::OrderTabs() {
    QList<QWidget*> order{Verdict};
    order << Fields->Controls() << Findings->Controls() << MendAll << Bytes << Copy;
    for (qsizetype i = 1; i < order.size(); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

void TReportForm::FocusMoved(QWidget* now) {
    if (!now) {
        return;
    }
    if (now->window() == this) {
        if (Findings->isAncestorOf(now)) {
            FindingsArea->ensureWidgetVisible(now);
        }
        // The bytes view keeps the mark of the field last in focus, to be read.
        if (now != Bytes) {
            Bytes->MarkField(Fields->FieldOf(now));
        }
    } else if (now->window() == &mainForm_) {
        Bytes->MarkField(MainFieldOf(now));
    }
}

void TReportForm::ShowInFront() {
    if (!placed_) {
        // The first time, beside the main window where the screen has room, so
        // that the light and the report are seen together; on a small screen,
        // as much of it as fits, the findings scrolled.
        placed_ = true;
        const QRect main = mainForm_.frameGeometry();
        const QRect screen = mainForm_.screen()->availableGeometry();
        const QSize size = sizeHint().boundedTo(screen.size());
        resize(size);
        const int left = main.right() + 1 + size.width() <= screen.right()
                             ? main.right() + 1
                             : std::max(screen.left(), main.left() - size.width());
        const int top =
            std::max(screen.top(), std::min(main.top(), screen.bottom() - size.height()));
        move(FitIntoScreen(QRect(QPoint(left, top), size), screen).topLeft());
    }
    BringToFront(*this);
}

void TReportForm::CopyClick() {
    QGuiApplication::clipboard()->setText(ReportLines(report_));
}

void TReportForm::MendAllClick() {
    const cart::MendSummary summary = mainForm_.MendAll();
    // After the cart has been shown, which clears what an earlier one said.
    MendAllResult->setText(SummaryText(summary));
    MendAllResult->show();
}

void TReportForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(CheckLight::VerdictColour(report_.verdict));
    painter.drawRect(verdictColour_->geometry().adjusted(0, 0, -1, -1));
}

} // namespace ui
