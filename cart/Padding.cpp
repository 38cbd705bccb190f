// Padding a cart: the length it is padded to, and the padding's bytes counted
// into the cart held until a save writes them.

#include "CartPadding.h"

#include "CartError.h"
#include "HeaderCodes.h"

#include <algorithm>

namespace cart {

namespace {

// The codes past it are known only from unofficial docs.
constexpr std::uint8_t LargestROMSizeCode = 0x08;

} // namespace

std::optional<std::uint8_t> ROMSizeCodeToHold(std::uint64_t length) {
    const ROMSizeRow* best = nullptr;
    for (const ROMSizeRow& row : ROMSizeRows()) {
        if (row.code <= LargestROMSizeCode && row.Bytes() >= length &&
            (!best || row.Bytes() < best->Bytes())) {
            best = &row;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return best->code;
}

std::uint16_t FillSum(std::uint64_t count, std::uint8_t fill) {
    // Only the count's low 16 bits matter to a sum that wraps there.
    return static_cast<std::uint16_t>((count & 0xFFFF) * fill);
}

void PadCart(CartState& cart, std::uint64_t length, std::uint8_t fill) {
    if (length <= cart.FileLength) {
        return;
    }
    // A pad planned on a pad keeps the file's own end, and the first fill:
    // the bytes already planned are that fill's.
    const PendingPad pad = cart.Pad.value_or(PendingPad{cart.FileLength, fill});
    const std::uint64_t from = cart.FileLength;
    // The image holds the first block: the padding inside it goes there, but
    // for the header's bytes, which keep what the cart held has written there.
    const std::uint64_t imageEnd = std::min<std::uint64_t>(length, ImageSize);
    for (std::uint64_t at = from; at < imageEnd; ++at) {
        if (at < HeaderOffset || at >= HeaderEnd) {
            cart.CartImage[at] = pad.Fill;
        }
    }
    const std::uint64_t restFrom = std::max<std::uint64_t>(from, ImageSize);
    if (length > restFrom) {
        cart.RestSum =
            static_cast<std::uint16_t>(cart.RestSum + FillSum(length - restFrom, pad.Fill));
    }
    cart.FileLength = length;
    cart.Pad = pad;
}

void PadToROMSize(CartState& cart, std::uint8_t fill) {
    const std::optional<std::uint8_t> code = ROMSizeCodeToHold(cart.FileLength);
    if (!code) {
        throw CartError("the file is longer than the largest ROM size, 8 MiB");
    }
    PadCart(cart, FindROMSize(*code)->Bytes(), fill);
    StoreField(cart.CartImage, HeaderField::ROMSize, *code);
}

} // namespace cart
