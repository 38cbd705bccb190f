// The check values: the header complement and the global checksum, computed
// and stored.

#include "CheckValues.h"

namespace cart {

std::uint8_t HeaderComplement(const Image& image) {
    // As the console's boot code does it: subtract each covered byte and then 1.
    std::uint8_t complement = 0;
    for (std::size_t i = TitleOffset; i < ComplementOffset; ++i) {
        complement = static_cast<std::uint8_t>(complement - image[i] - 1);
    }
    return complement;
}

std::uint16_t GlobalCheckSum(const Image& image, std::uint16_t restSum) {
    // A file that holds the whole image.
    return FileCheckSum(image, ImageSize, restSum);
}

std::uint16_t FileCheckSum(const Image& image, std::uint64_t fileLength, std::uint16_t restSum) {
    const std::size_t head =
        fileLength < ImageSize ? static_cast<std::size_t>(fileLength) : ImageSize;
    unsigned stored = 0;
    for (std::size_t i = CheckSumOffset; i < CheckSumOffset + CheckSumLength && i < head; ++i) {
        stored += image[i];
    }
    return static_cast<std::uint16_t>(SumBytes(std::span(image.data(), head)) + restSum - stored);
}

void StoreCheckValues(CartState& cart) {
    Image& image = cart.CartImage;
    // The complement first: the checksum covers it.
    StoreField(image, HeaderField::Complement, HeaderComplement(image));
    StoreCheckSum(image, GlobalCheckSum(image, cart.RestSum));
}

void CalcValues(CartState& cart, CartFields& fields) {
    Image& image = cart.CartImage;
    // With the loaded cart's code, which a title written over it earlier gives back.
    StoreTitle(image, TitleFromText(fields.Text(Field::CartName)), cart.LoadedCode);
    if (fields.Text(Field::CartType) != Placeholder) {
        StoreField(image, HeaderField::CartType, TypeByte(fields.Text(Field::CartType)));
        StoreField(image, HeaderField::SGBType, TypeByte(fields.Text(Field::SGBType)));
    }

    StoreCheckValues(cart);
    fields.SetText(Field::Complement, DecimalText(image[ComplementOffset]));
    fields.SetText(Field::CheckSum, DecimalText(StoredCheckSum(image)));
}

} // namespace cart
