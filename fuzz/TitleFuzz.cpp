// Title bytes to text and back, and title texts to bytes and back, on carts
// with and without a manufacturer code after a short title.

#include "CartError.h"
#include "CartImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

bool IsZero(std::uint8_t byte) {
    return byte == 0;
}

bool TitleBytesAre(const cart::Image& image, const cart::TitleBytes& title) {
    return std::equal(title.begin(), title.end(), image.begin() + cart::TitleOffset);
}

// All of the title's 15 bytes but their zeros, the code's where one follows a short title.
std::string TitleAndCodeText(const cart::Image& image) {
    const std::optional<cart::ManufacturerCodeBytes> code = cart::HeldManufacturerCode(image);
    return cart::TitleText(image) + (code ? cart::ManufacturerCodeText(*code) : "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Any 15 bytes: the text leaves out the zeros, and writing it back closes the
    // gaps, of the short title alone where a code follows it, which stays.
    cart::Image image{};
    const std::size_t titleBytes = std::min(size, cart::TitleLength);
    std::copy(data, data + titleBytes, image.begin() + cart::TitleOffset);
    const std::optional<cart::ManufacturerCodeBytes> code = cart::HeldManufacturerCode(image);
    const std::size_t read = code ? cart::ShortTitleLength : titleBytes;
    cart::TitleBytes expected{};
    std::remove_copy_if(data, data + std::min(read, titleBytes), expected.begin(), IsZero);
    Check(cart::TitleFromText(cart::TitleText(image)) == expected);
    if (code) {
        Check(std::equal(code->begin(), code->end(),
                         data + cart::ManufacturerCodeOffset - cart::TitleOffset));
        std::copy(code->begin(), code->end(), expected.begin() + cart::ShortTitleLength);
    }
    cart::Image written = image;
    cart::StoreTitle(written, cart::TitleFromText(cart::TitleText(image)));
    Check(TitleBytesAre(written, expected));

    // Any text the field may hold: stored and read again, it is the same but its
    // NULs. Over a code, a title that leaves it room keeps it; a longer one takes
    // its bytes.
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const cart::TitleBytes title = cart::TitleFromText(text);
        cart::Image stored{};
        cart::StoreTitle(stored, title);
        Check(TitleBytesAre(stored, title));
        std::string withoutNuls = text;
        std::erase(withoutNuls, '\0');
        Check(TitleAndCodeText(stored) == withoutNuls);

        const cart::ManufacturerCodeBytes given = {'A', 'Z', 'L', 'E'};
        cart::Image overCode{};
        cart::StoreTitle(overCode, title, given);
        cart::TitleBytes withCode = title;
        if (std::all_of(title.begin() + cart::ShortTitleLength, title.end(), IsZero)) {
            std::copy(given.begin(), given.end(), withCode.begin() + cart::ShortTitleLength);
        }
        Check(TitleBytesAre(overCode, withCode));
    } catch (const cart::CartError&) {
        // Refused: then the text is no title, too long, or has a character without a byte.
    }
    return 0;
}
