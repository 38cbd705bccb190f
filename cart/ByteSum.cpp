// Summing bytes as the checksum does, in the fastest instructions that the
// processor has.

#include "ByteSum.h"

#include "CheckValues.h"

#include <algorithm>
#include <array>

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace cart {

namespace {

// GCC vectorises at -O2 only a loop whose trip count it knows, so bytes are
// summed in blocks of a fixed size.
constexpr std::size_t SumBlockSize = 1024;

std::uint16_t SumBlock(const std::uint8_t* block) {
    // Four quarters side by side keep the loop busy wherever its code lies; with
    // one running sum, its speed changed with where the linker put it.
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

#ifdef __x86_64__
// The lanes' sum and the last bytes, fewer than one step, one by one.
std::uint16_t FinishSum(__m128i lanes, std::span<const std::uint8_t> rest) {
    auto sum = static_cast<std::uint16_t>(_mm_cvtsi128_si64(lanes) +
                                          _mm_cvtsi128_si64(_mm_unpackhi_epi64(lanes, lanes)));
    for (const std::uint8_t byte : rest) {
        sum += byte;
    }
    return sum;
}

// psadbw adds 8 bytes into a 64-bit lane in one step, faster than the widening
// adds that GCC makes of the plain loop. Four sums side by side, so
// that no add waits for the one before; written out, since GCC at -O2 keeps
// an array of them in memory. SSE2 is part of every x86-64.
std::uint16_t Sse2Sum(std::span<const std::uint8_t> bytes) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero;
    __m128i b = zero;
    __m128i c = zero;
    __m128i d = zero;
    const std::size_t whole = bytes.size() / 64 * 64;
    const auto* at = reinterpret_cast<const __m128i*>(bytes.data());
    for (const auto* end = at + whole / 16; at != end; at += 4) {
        a = _mm_add_epi64(a, _mm_sad_epu8(_mm_loadu_si128(at), zero));
        b = _mm_add_epi64(b, _mm_sad_epu8(_mm_loadu_si128(at + 1), zero));
        c = _mm_add_epi64(c, _mm_sad_epu8(_mm_loadu_si128(at + 2), zero));
        d = _mm_add_epi64(d, _mm_sad_epu8(_mm_loadu_si128(at + 3), zero));
    }
    return FinishSum(_mm_add_epi64(_mm_add_epi64(a, b), _mm_add_epi64(c, d)), bytes.subspan(whole));
}

// The same, 32 bytes a step: faster again where the processor has AVX2.
__attribute__((target("avx2"))) std::uint16_t Avx2Sum(std::span<const std::uint8_t> bytes) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i a = zero;
    __m256i b = zero;
    __m256i c = zero;
    __m256i d = zero;
    const std::size_t whole = bytes.size() / 128 * 128;
    const auto* at = reinterpret_cast<const __m256i*>(bytes.data());
    for (const auto* end = at + whole / 32; at != end; at += 4) {
        a = _mm256_add_epi64(a, _mm256_sad_epu8(_mm256_loadu_si256(at), zero));
        b = _mm256_add_epi64(b, _mm256_sad_epu8(_mm256_loadu_si256(at + 1), zero));
        c = _mm256_add_epi64(c, _mm256_sad_epu8(_mm256_loadu_si256(at + 2), zero));
        d = _mm256_add_epi64(d, _mm256_sad_epu8(_mm256_loadu_si256(at + 3), zero));
    }
    const __m256i sum = _mm256_add_epi64(_mm256_add_epi64(a, b), _mm256_add_epi64(c, d));
    const __m128i halves =
        _mm_add_epi64(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    return FinishSum(halves, bytes.subspan(whole));
}
#endif

} // namespace

std::vector<ByteSummer> ByteSummers() {
    std::vector<ByteSummer> summers = {{"portable", PortableSum}};
#ifdef __x86_64__
    summers.push_back({"SSE2", Sse2Sum});
    if (__builtin_cpu_supports("avx2")) {
        summers.push_back({"AVX2", Avx2Sum});
    }
#endif
    return summers;
}

std::uint16_t SumBytes(std::span<const std::uint8_t> bytes) {
    // Chosen once: the processor does not change under a running program.
    static const auto fastest = ByteSummers().back().sum;
    return fastest(bytes);
}

} // namespace cart
