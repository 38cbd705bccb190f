#include "CheckValues.h"

#include "ByteSum.h"

#include <algorithm>
#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

#ifdef __SSE2__
// psadbw adds 8 bytes into one 64-bit lane in one step, twice as fast as the
// widening adds that GCC makes of the plain loop; SSE2 is part of every x86-64.
// Four sums side by side, so that each add waits for no other.
std::uint16_t VectorSum(std::span<const std::uint8_t> bytes) {
    const __m128i zero = _mm_setzero_si128();
    const auto eightSums = [zero](const std::uint8_t* at) {
        return _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), zero);
    };
    // Written out, since GCC at -O2 keeps an array of sums in memory.
    __m128i a = zero;
    __m128i b = zero;
    __m128i c = zero;
    __m128i d = zero;
    const std::uint8_t* at = bytes.data();
    const std::uint8_t* const end = at + bytes.size() / 64 * 64;
    for (; at != end; at += 64) {
        a = _mm_add_epi64(a, eightSums(at));
        b = _mm_add_epi64(b, eightSums(at + 16));
        c = _mm_add_epi64(c, eightSums(at + 32));
        d = _mm_add_epi64(d, eightSums(at + 48));
    }
    const __m128i sum = _mm_add_epi64(_mm_add_epi64(a, b), _mm_add_epi64(c, d));
    const auto lanes = static_cast<std::uint64_t>(_mm_cvtsi128_si64(sum)) +
                       static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
    std::uint16_t rest = 0;
    for (; at != bytes.data() + bytes.size(); ++at) {
        rest += *at;
    }
    return static_cast<std::uint16_t>(lanes + rest);
}
#endif

} // namespace

std::uint16_t PortableSum(std::span<const std::uint8_t> bytes) {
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

std::uint16_t SumBytes(std::span<const std::uint8_t> bytes) {
#ifdef __SSE2__
    return VectorSum(bytes);
#else
    return PortableSum(bytes);
#endif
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
