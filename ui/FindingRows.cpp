// The findings' rows: each finding's text and its mends' buttons.

#include "FindingRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace ui {

FindingRows::FindingRows(MendChosen mendChosen, QWidget* parent)
    : QWidget(parent), mendChosen_(std::move(mendChosen)) {
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->addStretch(1);
}

void FindingRows::ShowFindings(const cart::CartReport& report) {
    if (shown_ && report.findings == findings_) {
        return;
    }
    findings_ = report.findings;
    // Later, as the button that asked for a mend may be the one that still
    // tells of its click.
    QWidget* focused = shown_ && shown_->isAncestorOf(focusWidget()) ? focusWidget() : nullptr;
    const int focusedAt = focused ? int(Controls().indexOf(focused)) : -1;
    if (shown_) {
        shown_->hide();
        shown_->deleteLater();
    }
    shown_ = new QWidget(this);
    auto* column = new QVBoxLayout(shown_);
    column->setContentsMargins(6, 4, 6, 4);
    for (const cart::Finding& finding : findings_) {
        auto* text = new QLabel(QString::fromStdString(finding.text), shown_);
        text->setObjectName(QStringLiteral("Finding"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(text);
        if (finding.mends.empty()) {
            continue;
        }
        for (const cart::Mend& mend : finding.mends) {
            // A button reads '&' as its shortcut's mark ("Nintendo R&D1"): doubled,
            // it shows, and a screen reader hears it, as itself.
            auto* button = new QPushButton(
                QString::fromStdString(mend.text).replace(QLatin1Char('&'), QStringLiteral("&&")),
                shown_);
            button->setObjectName(QStringLiteral("Mend"));
            button->setAccessibleDescription(QStringLiteral("Mends: ") + text->text());
            connect(button, &QPushButton::clicked, this, [this, mend] { mendChosen_(mend); });
            // A line each, under the finding it answers and set in: a mend's
            // text is long, and two side by side would widen the window.
            auto* line = new QHBoxLayout;
            line->addSpacing(16);
            line->addWidget(button);
            line->addStretch(1);
            column->addLayout(line);
        }
    }
    rows_->insertWidget(0, shown_);
    // At once, not when the layout would show it later: a reader and a click
    // meet the rows as soon as the cart is shown.
    shown_->show();
    rows_->activate();
    if (focusedAt >= 0) {
        const QList<QWidget*> controls = Controls();
        if (!controls.isEmpty()) {
            controls[std::min(focusedAt, int(controls.size()) - 1)]->setFocus();
        }
    }
}

QList<QWidget*> FindingRows::Controls() const {
    QList<QWidget*> controls;
    if (!shown_) {
        return controls;
    }
    for (QObject* child : shown_->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child)) {
            controls.append(widget);
        }
    }
    return controls;
}

} // namespace ui
