// The console's boot logo in a cart: mended, compared, and drawn as the boot
// code draws it.

#include "BootLogo.h"

#include <algorithm>
#include <span>

namespace cart {

namespace {

// The boot code lays the logo out in two halves of 24 bytes, the top four rows
// and the bottom four. In each half, two bytes make a column four pixels wide
// and four rows high, from left to right; each byte holds two rows, the upper
// in its high nibble, and a nibble's high bit is the leftmost pixel.
LogoPixels Unpack(std::span<const std::uint8_t, LogoLength> bytes) {
    constexpr std::size_t halfLength = LogoLength / 2;
    constexpr std::size_t nibbleWidth = 4;
    LogoPixels pixels{};
    for (std::size_t i = 0; i < LogoLength; ++i) {
        const std::size_t half = i / halfLength;
        const std::size_t inHalf = i % halfLength;
        const std::size_t left = inHalf / 2 * nibbleWidth;
        const std::size_t top = half * 4 + inHalf % 2 * 2;
        const unsigned rows[] = {unsigned(bytes[i]) >> 4, unsigned(bytes[i]) & 0xF};
        for (std::size_t row = 0; row < 2; ++row) {
            for (std::size_t x = 0; x < nibbleWidth; ++x) {
                pixels[top + row][left + x] = (rows[row] >> (nibbleWidth - 1 - x) & 1) != 0;
            }
        }
    }
    return pixels;
}

} // namespace

void MendLogo(Image& image) {
    StoreField(image, HeaderField::Logo, ConsoleLogo);
}

std::optional<std::size_t> FirstWrongLogoOffset(const Image& image) {
    const auto first =
        std::mismatch(ConsoleLogo.begin(), ConsoleLogo.end(), image.begin() + LogoOffset).first;
    if (first == ConsoleLogo.end()) {
        return std::nullopt;
    }
    return LogoOffset + std::size_t(first - ConsoleLogo.begin());
}

LogoPicture DrawLogo(const Image& image) {
    const std::span<const std::uint8_t, LogoLength> bytes(image.data() + LogoOffset, LogoLength);
    LogoPicture picture{Unpack(bytes), {}, 0, std::nullopt};
    const LogoPixels console = Unpack(ConsoleLogo);
    for (std::size_t y = 0; y < LogoHeight; ++y) {
        for (std::size_t x = 0; x < LogoWidth; ++x) {
            picture.wrong[y][x] = picture.pixels[y][x] != console[y][x];
            picture.wrongCount += picture.wrong[y][x] ? 1 : 0;
        }
    }
    picture.firstWrongOffset = FirstWrongLogoOffset(image);
    return picture;
}

} // namespace cart
