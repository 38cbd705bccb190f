#pragma once

// The check light's report at length: the verdict, the boot logo as the console
// draws it and the findings.

#include "CartReport.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpacerItem;

namespace ui {

class BootLogoView;
class TMainForm;

// It follows the main window's cart after every action; its one action,
// mending the logo, is the main window's to run.
class TReportForm : public QWidget {
    Q_OBJECT

  public:
    explicit TReportForm(TMainForm& mainForm);

    void ShowCart(const cart::CartState& cart, const cart::CartReport& report);

  public slots:
    // Shows the window, or brings it to the front when it is already shown.
    void ShowInFront();

  signals:
    void MendRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void CopyClick();
    void MendLogoClick();

    TMainForm& mainForm_;
    cart::CartReport report_{cart::Verdict::NoCart, {}};
    bool placed_ = false;

    // Where the light's colour is painted beside the verdict: painted, not a
    // control, so that a screen reader meets the verdict once.
    QSpacerItem* verdictColour_;
    QLabel* Verdict;
    BootLogoView* Logo;
    // Says what the red pixels are, shown while the logo has any.
    QLabel* LogoLegend;
    QPlainTextEdit* Findings;
    QPushButton* Copy;
    QPushButton* MendLogo;
};

} // namespace ui
