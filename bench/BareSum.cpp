// The loop anyone would write for the image, built as the rest of the project.
// The image's size is fixed, so GCC vectorises it at -O2 unaided, and its sum
// is as wide as the checksum's: neither held back (over a count known only at
// run time it would stay unvectorised) nor given the core's blocking, so that
// the ratio shows what CalcValues costs beyond one plain pass over the image.
// Its one running sum makes its speed depend on where the linker puts it (up
// to twofold on the benchmark machine); docs/performance.md gives both cases.

#include "BareSum.h"

std::uint16_t BareSum(const cart::Image& image) {
    std::uint16_t sum = 0;
    for (const std::uint8_t byte : image) {
        sum += byte;
    }
    return sum;
}
