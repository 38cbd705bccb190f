#include "CheckValues.h"

namespace cart {

std::uint16_t SumBytes(std::span<const std::uint8_t> bytes) {
    // A wide accumulator lets the compiler vectorise; the result is the same
    // modulo 65536.
    std::uint32_t sum = 0;
    for (const std::uint8_t byte : bytes) {
        sum += byte;
    }
    return static_cast<std::uint16_t>(sum);
}

std::uint8_t HeaderComplement(const Image& image) {
    const std::span<const std::uint8_t> covered(image.data() + TitleOffset,
                                                ComplementOffset - TitleOffset);
    // Equal to subtracting each byte and then 1, as the console's boot code does.
    return static_cast<std::uint8_t>(0 - covered.size() - SumBytes(covered));
}

std::uint16_t GlobalCheckSum(const Image& image, std::uint16_t restSum) {
    const unsigned stored = image[CheckSumOffset] + image[CheckSumOffset + 1];
    return static_cast<std::uint16_t>(SumBytes(image) + restSum - stored);
}

void CalcValues(CartState& cart, CartFields& fields) {
    Image& image = cart.CartImage;
    StoreTitle(image, TitleFromText(fields.Text(Field::CartName)));
    if (fields.Text(Field::CartType) != Placeholder) {
        image[CartTypeOffset] = TypeByte(fields.Text(Field::CartType));
        image[SGBTypeOffset] = TypeByte(fields.Text(Field::SGBType));
    }

    // The complement first: the checksum covers it.
    const std::uint8_t complement = HeaderComplement(image);
    image[ComplementOffset] = complement;
    fields.SetText(Field::Complement, DecimalText(complement));

    const std::uint16_t checkSum = GlobalCheckSum(image, cart.RestSum);
    fields.SetText(Field::CheckSum, DecimalText(checkSum));
    StoreCheckSum(image, checkSum);
}

} // namespace cart
