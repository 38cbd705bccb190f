#include "CheckValues.h"

#include <algorithm>
#include <array>

namespace cart {

namespace {

// GCC vectorises at -O2 only a loop whose trip count it knows, so bytes are
// summed in blocks of a fixed size; the sum wraps at 16 bits, as the checksum does.
constexpr std::size_t SumBlockSize = 1024;

std::uint16_t SumBlock(const std::uint8_t* block) {
    // Four quarters side by side keep the loop busy wherever its code lies; with
    // one running sum, its speed changed up to twofold with where the linker put it.
    constexpr std::size_t quarter = SumBlockSize / 4;
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    std::uint16_t c = 0;
    std::uint16_t d = 0;
    for (std::size_t i = 0; i < quarter; ++i) {
        a += block[i];
        b += block[quarter + i];
        c += block[2 * quarter + i];
        d += block[3 * quarter + i];
    }
    return static_cast<std::uint16_t>(a + b + c + d);
}

} // namespace

std::uint16_t SumBytes(std::span<const std::uint8_t> bytes) {
    std::uint16_t sum = 0;
    std::size_t done = 0;
    for (; bytes.size() - done >= SumBlockSize; done += SumBlockSize) {
        sum += SumBlock(bytes.data() + done);
    }
    if (done == bytes.size()) {
        return sum;
    }
    // The rest, in a zero-filled block: zeros add nothing.
    std::array<std::uint8_t, SumBlockSize> last{};
    std::copy(bytes.begin() + done, bytes.end(), last.begin());
    return static_cast<std::uint16_t>(sum + SumBlock(last.data()));
}

std::uint8_t HeaderComplement(const Image& image) {
    // As the console's boot code does it: subtract each covered byte and then 1.
    std::uint8_t complement = 0;
    for (std::size_t i = TitleOffset; i < ComplementOffset; ++i) {
        complement = static_cast<std::uint8_t>(complement - image[i] - 1);
    }
    return complement;
}

std::uint16_t GlobalCheckSum(const Image& image, std::uint16_t restSum) {
    const unsigned stored = image[CheckSumOffset] + image[CheckSumOffset + 1];
    return static_cast<std::uint16_t>(SumBytes(image) + restSum - stored);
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
    image[ComplementOffset] = HeaderComplement(image);
    StoreCheckSum(image, GlobalCheckSum(image, cart.RestSum));
}

void CalcValues(CartState& cart, CartFields& fields) {
    Image& image = cart.CartImage;
    StoreTitle(image, TitleFromText(fields.Text(Field::CartName)));
    if (fields.Text(Field::CartType) != Placeholder) {
        image[CartTypeOffset] = TypeByte(fields.Text(Field::CartType));
        image[SGBTypeOffset] = TypeByte(fields.Text(Field::SGBType));
    }

    StoreCheckValues(cart);
    fields.SetText(Field::Complement, DecimalText(image[ComplementOffset]));
    fields.SetText(Field::CheckSum, DecimalText(StoredCheckSum(image)));
}

} // namespace cart
