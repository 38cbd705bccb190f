// Title bytes to text and back, and title texts to bytes and back.

#include "CartError.h"
#include "CartImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Any 15 bytes: the text leaves out the zeros, and writing it back closes the gaps.
    cart::Image image{};
    const std::size_t titleBytes = std::min(size, cart::TitleLength);
    std::copy(data, data + titleBytes, image.begin() + cart::TitleOffset);
    cart::TitleBytes expected{};
    std::copy_if(data, data + titleBytes, expected.begin(), [](std::uint8_t b) { return b != 0; });
    Check(cart::TitleFromText(cart::TitleText(image)) == expected);

    // Any text the field may hold: stored and read again, it is the same but its NULs.
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        cart::Image stored{};
        cart::StoreTitle(stored, cart::TitleFromText(text));
        std::string withoutNuls = text;
        std::erase(withoutNuls, '\0');
        Check(cart::TitleText(stored) == withoutNuls);
    } catch (const cart::CartError&) {
        // Refused: then the text is no title, too long, or has a character without a byte.
    }
    return 0;
}
