#pragma once

// The header window's findings, a row each, with the mends that each offers as
// buttons under it.

#include "CartReport.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace ui {

// A row's finding is a label that the keyboard reaches, so that Tab meets each
// finding before its mends.
class FindingRows : public QWidget {
    Q_OBJECT

  public:
    using MendChosen = std::function<void(const cart::Mend& mend)>;

    FindingRows(MendChosen mendChosen, QWidget* parent);

    // Made anew only where the findings changed, so that the focus stays put.
    void ShowFindings(const cart::CartReport& report);
    // The findings' labels and mends' buttons, in the order shown.
    QList<QWidget*> Controls() const;

  private:
    MendChosen mendChosen_;
    std::vector<cart::Finding> findings_;
    QVBoxLayout* rows_;
    QWidget* shown_ = nullptr;
};

} // namespace ui
