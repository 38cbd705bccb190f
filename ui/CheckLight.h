#pragma once

// A light on the board that tells at a glance whether the console would start
// the cart as it stands.

#include "CartReport.h"

#include <QColor>
#include <QWidget>

namespace ui {

class VerdictNotice;

// Its tool tip and its accessible description say why. A screen reader meets
// it as the window's status bar, named by the verdict, and hears a new verdict
// when it changes.
class CheckLight : public QWidget {
    Q_OBJECT

  public:
    explicit CheckLight(QWidget* parent);

    void Show(const cart::CartReport& report);
    // Grey, red, amber or green, each also of its own brightness.
    QColor Colour() const;
    static QColor VerdictColour(cart::Verdict verdict);

  signals:
    void Clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    // A click opens the report: the press is taken, so that the release comes here.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    cart::Verdict verdict_ = cart::Verdict::NoCart;
    VerdictNotice* notice_;
};

} // namespace ui
