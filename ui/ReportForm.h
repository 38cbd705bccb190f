#pragma once

// The check light's report at length, and the window for the whole header: the
// verdict, the boot logo as the console draws it, every header field, the
// findings with their mends, and the header's bytes.

#include "CartMends.h"
#include "CartReport.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QSpacerItem;

namespace ui {

class BootLogoView;
class FindingRows;
class HeaderBytesView;
class HeaderForm;
class TMainForm;

// It follows the main window's cart after every action; its edits and mends are
// the main window's to run, which holds the cart and shows the failures.
class TReportForm : public QWidget {
    Q_OBJECT

  public:
    explicit TReportForm(TMainForm& mainForm);
    ~TReportForm() override;

    void ShowCart(const cart::CartState& cart, const cart::CartReport& report);

  public slots:
    // Shows the window, or brings it to the front when it is already shown.
    void ShowInFront();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void CopyClick();
    void MendAllClick();
    void OrderTabs();
    void FocusMoved(QWidget* now);

    TMainForm& mainForm_;
    // Ended first when the window goes, as its controls' going moves the focus.
    QMetaObject::Connection focusWatch_;
    cart::CartReport report_{cart::Verdict::NoCart, {}};
    bool placed_ = false;

    // Where the light's colour is painted beside the verdict: painted, not a
    // control, so that a screen reader meets the verdict once.
    QSpacerItem* verdictColour_;
    QLabel* Verdict;
    BootLogoView* Logo;
    // Says what the red pixels are, shown while the logo has any.
    QLabel* LogoLegend;
    HeaderForm* Fields;
    QScrollArea* FindingsArea;
    FindingRows* Findings;
    QPushButton* MendAll;
    // What "Mend all" did and left, until the cart changes again.
    QLabel* MendAllResult;
    // What the next save writes beyond the loaded file, while a pad is pending.
    QLabel* PadNotice;
    HeaderBytesView* Bytes;
    QPushButton* Copy;
};

} // namespace ui
