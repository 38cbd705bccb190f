// Files that no cart is and sparse carts, read and patched through the core:
// each refusal and each pass over a sparse cart should take the time of its
// data, not of its length. Run with the rest of romwick_cart_bench.

#include "CartError.h"
#include "CartFiles.h"
#include "CartLoad.h"
#include "CartPass.h"
#include "TestCarts.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

namespace {

namespace fs = std::filesystem;
using cart::testing::Piece;

// Made once, removed at exit.
class BenchFolder {
  public:
    explicit BenchFolder(const fs::path& under) {
        std::string pattern = (under / "romwick-sizes-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~BenchFolder() {
        std::error_code ignored;
        if (!path_.empty()) {
            fs::remove_all(path_, ignored);
        }
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

const BenchFolder& Carts() {
    static const BenchFolder folder(fs::temp_directory_path());
    return folder;
}

// tmpfs takes a file of the largest length there can be.
const BenchFolder& Memory() {
    static const BenchFolder folder("/dev/shm");
    return folder;
}

// A file of length bytes, all a hole; empty where the folder can't hold it.
std::string Hole(const BenchFolder& folder, const std::string& name, std::uint64_t length) {
    const std::string path = (folder.Path() / name).string();
    if (!fs::exists(path)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        const bool made = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(length)) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        if (!made) {
            return "";
        }
    }
    return path;
}

// A sparse cart as long as a cart may be, with 96 KB of data at its start,
// middle and end.
std::string SparseCart() {
    const std::string path = (Carts().Path() / "sparse.gb").string();
    if (!fs::exists(path)) {
        constexpr std::uint64_t length = cart::LargestCartFile;
        cart::testing::WriteSparseFile(path, length,
                                       {{0, cart::testing::MakeStartingCart(32768)},
                                        {length / 2, cart::testing::MakeCart(32768, 2)},
                                        {length - 32768, cart::testing::MakeCart(32768, 3)}});
    }
    return path;
}

void ExpectRefused(benchmark::State& state, const std::string& path) {
    if (path.empty()) {
        state.SkipWithError("no file system here takes a file that long");
        return;
    }
    for (auto _ : state) {
        try {
            cart::ReadCart(path);
            state.SkipWithError("read as a cart");
            return;
        } catch (const cart::CartError&) {
        }
    }
}

void BM_RefuseATerabyteFile(benchmark::State& state) {
    ExpectRefused(state, Hole(Carts(), "terabyte.gb", std::uint64_t{1} << 40));
}

void BM_RefuseTheLargestFile(benchmark::State& state) {
    const auto largest = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    ExpectRefused(state, Hole(Memory(), "largest.gb", largest));
}

void BM_RefuseALinkToPagemap(benchmark::State& state) {
    const fs::path link = Carts().Path() / "pagemap.gb";
    if (!fs::is_symlink(link)) {
        fs::create_symlink("/proc/self/pagemap", link);
    }
    ExpectRefused(state, link.string());
}

void BM_ReadASparseCart(benchmark::State& state) {
    const std::string path = SparseCart();
    for (auto _ : state) {
        benchmark::DoNotOptimize(cart::ReadCart(path));
    }
}

// A patch as romwick-cli makes it, to a new file each time.
void BM_PatchASparseCart(benchmark::State& state) {
    const std::string path = SparseCart();
    const std::string out = (Carts().Path() / "patched.gb").string();
    cart::CartState cart = cart::ReadCart(path);
    for (auto _ : state) {
        fs::remove(out);
        cart::WriteCart(cart, path, out);
    }
    state.counters["stored_KB"] = static_cast<double>(cart::testing::StoredBytes(out) / 1024);
}

BENCHMARK(BM_RefuseATerabyteFile);
BENCHMARK(BM_RefuseTheLargestFile);
BENCHMARK(BM_RefuseALinkToPagemap);
BENCHMARK(BM_ReadASparseCart);
BENCHMARK(BM_PatchASparseCart);

} // namespace
