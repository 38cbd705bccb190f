// The boot logo painted square by square, and its accessible name and description.

#include "BootLogoView.h"

#include <QPainter>

namespace ui {

BootLogoView::BootLogoView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Gives the view its "no cart loaded" name from the start, before a first cart is shown.
    Show({}, false);
}

void BootLogoView::Show(const cart::LogoPicture& picture, bool cartLoaded) {
    picture_ = picture;
    cartLoaded_ = cartLoaded;
    // Tested before the offset, so that a missing wrong offset is not read as a right logo when
    // there is no cart.
    if (!cartLoaded) {
        setAccessibleName(QStringLiteral("Boot logo: no cart loaded"));
        // Clears what an earlier cart's logo left here.
        setAccessibleDescription(QString());
    } else if (!picture.firstWrongOffset) {
        setAccessibleName(QStringLiteral("Boot logo: right"));
        setAccessibleDescription(QStringLiteral("The same as the console's logo."));
    } else {
        // Shown in decimal and in hex padded to at least four digits: 260 reads as "260 ($0104)".
        const auto offset = qulonglong(*picture.firstWrongOffset);
        setAccessibleName(QStringLiteral("Boot logo: wrong"));
        setAccessibleDescription(
            QStringLiteral("First differs at %1 ($%2); %3 of %4 pixels wrong.")
                .arg(offset)
                .arg(QString::number(offset, 16).toUpper().rightJustified(4, QLatin1Char('0')))
                .arg(qulonglong(picture.wrongCount))
                .arg(qulonglong(cart::LogoWidth * cart::LogoHeight)));
    }
    update();
}

QSize BootLogoView::sizeHint() const {
    // The border counts twice, once for each side; paintEvent starts its squares one border in.
    return {int(cart::LogoWidth) * PixelSide + 2 * Border,
            int(cart::LogoHeight) * PixelSide + 2 * Border};
}

QColor BootLogoView::PixelColour() {
    return {0x1c, 0x2c, 0x1c};
}

QColor BootLogoView::WrongColour() {
    return {0xe0, 0x30, 0x1e};
}

QColor BootLogoView::ScreenColour() {
    return {0xd8, 0xe8, 0xc8};
}

void BootLogoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Whole squares on whole units: crisp at any whole scale, with no blur between pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect(), ScreenColour());
    if (!cartLoaded_) {
        return;
    }
    for (std::size_t y = 0; y < cart::LogoHeight; ++y) {
        for (std::size_t x = 0; x < cart::LogoWidth; ++x) {
            // Squares meet without gaps: x = 2 starts at 8 + 2 * 8 = 24 and fills 24 to 31, and x
            // = 3 starts at 32.
            const QRect square(Border + int(x) * PixelSide, Border + int(y) * PixelSide, PixelSide,
                               PixelSide);
            // Wrong comes before set, so that a pixel missing from the logo shows too, rather than
            // passing for bare screen.
            if (picture_.wrong[y][x]) {
                painter.fillRect(square, WrongColour());
            } else if (picture_.pixels[y][x]) {
                painter.fillRect(square, PixelColour());
            }
        }
    }
}

} // namespace ui
