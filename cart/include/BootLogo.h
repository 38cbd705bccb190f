#pragma once

// The console's boot logo: its bytes, mending a cart's, and the picture that
// the boot code draws of them.

#include "CartImage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace cart {

// The logo in the console's own boot code; a cart must hold the same bytes at
// LogoOffset, or the console stops at start.
inline constexpr std::array<std::uint8_t, LogoLength> ConsoleLogo = {
    0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
    0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
    0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E};

// Writes the console's logo into the image; the check values are left as they are.
void MendLogo(Image& image);
// The cart offset of the first logo byte that differs from the console's, if one does.
std::optional<std::size_t> FirstWrongLogoOffset(const Image& image);

// The picture the boot code draws from the logo bytes: 48 x 8 pixels, true for a
// dark one, row by row from the top, each row from the left.
inline constexpr std::size_t LogoWidth = 48;
inline constexpr std::size_t LogoHeight = 8;
using LogoPixels = std::array<std::array<bool, LogoWidth>, LogoHeight>;

struct LogoPicture {
    LogoPixels pixels; // the cart's logo as the console draws it
    LogoPixels wrong;  // where it differs from the console's own logo
    std::size_t wrongCount = 0;
    // The cart offset of the first byte that differs, if one does.
    std::optional<std::size_t> firstWrongOffset;
};
LogoPicture DrawLogo(const Image& image);

} // namespace cart
