#pragma once

// The cart's boot logo as the console draws it, each of its pixels a square.

#include "BootLogo.h"

#include <QColor>
#include <QWidget>

namespace ui {

// The pixels that differ from the console's own logo are in a colour of their
// own; its accessible name says whether the logo is right, its description where
// it first differs and how many pixels are wrong.
class BootLogoView : public QWidget {
    Q_OBJECT

  public:
    explicit BootLogoView(QWidget* parent);

    // Draws nothing while no cart is loaded.
    void Show(const cart::LogoPicture& picture, bool cartLoaded);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Dark to bright: a set pixel, a wrong one, the screen.
    static QColor PixelColour();
    static QColor WrongColour();
    static QColor ScreenColour();
    // The side of one logo pixel, in the window's own units.
    static constexpr int PixelSide = 8;
    static constexpr int Border = 8;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    cart::LogoPicture picture_{};
    bool cartLoaded_ = false;
};

} // namespace ui
