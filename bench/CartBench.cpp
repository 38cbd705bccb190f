// Load, calc and save beside the plain work they can't do without: a copy of
// the same file in the same 32 KB blocks, the same copy made as safely as a save
// is, and a bare sum of the image. The ratios, and the peak memory of a whole
// session by cart size, close the run.

#include "BareSum.h"
#include "CartFiles.h"
#include "CartPadding.h"
#include "CartReport.h"
#include "CheckValues.h"
#include "TestCarts.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::vector<long> CartSizes = {32 << 10, 1 << 20, 8 << 20, 64 << 20};
// A cart a byte past 4 MiB, which a pad takes to the next ROM size, 8 MiB: one
// of CartSizes, so that the synced copy of that length is its measure.
constexpr long PaddedFrom = (4 << 20) + 1;
constexpr long PaddedTo = 8 << 20;

// Made at the first call and named by process id, so that two runs at once don't share files. A
// forked child inherits the path already made, and main removes the folder at the end.
const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path made = fs::temp_directory_path() / ("romwick-bench-" + std::to_string(::getpid()));
        fs::create_directories(made);
        return made;
    }();
    return folder;
}

// Each size is written once and found again by its name, so the benchmarks that share it read the
// same bytes.
std::string CartFile(long size) {
    const fs::path path = Folder() / ("cart-" + std::to_string(size) + ".gb");
    if (!fs::exists(path)) {
        std::vector<char> bytes(static_cast<std::size_t>(size));
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Bits 13 to 20 of the product, as >> binds looser than *: byte 0 is 0, byte 1 is
            // 0xBB. The pattern is the same in every run.
            bytes[i] = static_cast<char>(i * 2654435761u >> 13);
        }
        // The unnamed stream closes at the end of this statement, so the file is flushed before
        // its path is handed out.
        std::ofstream(path, std::ios::binary).write(bytes.data(), size);
    }
    return path.string();
}

std::string OutFile() {
    return (Folder() / "out.gb").string();
}

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// The target is emptied before the first byte is written, so from and to must differ. A write that
// takes fewer bytes than asked aborts the run.
void PlainCopy(const std::string& from, const std::string& to, bool sync = false) {
    static char buffer[32768];
    const int in = ::open(from.c_str(), O_RDONLY);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ssize_t n;
    while ((n = ::read(in, buffer, sizeof buffer)) > 0) {
        Check(::write(out, buffer, static_cast<std::size_t>(n)) == n);
    }
    Check(!sync || ::fsync(out) == 0);
    ::close(in);
    ::close(out);
}

// What any copy must do that keeps the old file whole when it fails part-way,
// as a save does: write beside it, sync, rename over it and sync the folder.
void SyncedCopy(const std::string& from, const std::string& to) {
    const std::string temp = to + ".new";
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    PlainCopy(from, temp, true);
    Check(::rename(temp.c_str(), to.c_str()) == 0);
    // Makes the rename itself last. It is Folder() that is synced, so the target must lie directly
    // in it.
    const int folder = ::open(Folder().c_str(), O_RDONLY | O_DIRECTORY);
    Check(::fsync(folder) == 0);
    ::close(folder);
}

// State and fields are new at each call, so their making is part of the time. The save goes to
// out.gb, which leaves the source cart as it was for the next iteration.
void LoadAndSave(const std::string& path) {
    cart::CartState cart;
    cart::testing::FakeFields fields;
    cart::LoadValues(cart, fields, path);
    fields.SetText(cart::Field::CartName, "BENCH");
    cart::SaveCart(cart, fields, [] { return OutFile(); });
}

void BM_PlainCopy(benchmark::State& state) {
    const std::string path = CartFile(state.range(0));
    for (auto _ : state) {
        PlainCopy(path, OutFile());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_SyncedCopy(benchmark::State& state) {
    const std::string path = CartFile(state.range(0));
    for (auto _ : state) {
        SyncedCopy(path, OutFile());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_LoadAndSave(benchmark::State& state) {
    const std::string path = CartFile(state.range(0));
    for (auto _ : state) {
        LoadAndSave(path);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A patch that pads, as the command line's --pad makes it.
void BM_PatchPadded(benchmark::State& state) {
    const std::string path = CartFile(PaddedFrom);
    for (auto _ : state) {
        cart::PatchCart(path, OutFile(), [](cart::CartState& cart) {
            cart::PadToROMSize(cart);
            cart::StoreCheckValues(cart);
        });
    }
    state.SetBytesProcessed(state.iterations() * PaddedTo);
}

void BM_Load(benchmark::State& state) {
    const std::string path = CartFile(state.range(0));
    cart::CartState cart;
    cart::testing::FakeFields fields;
    for (auto _ : state) {
        cart::LoadValues(cart, fields, path);
    }
}

// The load stands before the loop and so outside the time; only the saves are measured.
void BM_Save(benchmark::State& state) {
    const std::string path = CartFile(state.range(0));
    cart::CartState cart;
    cart::testing::FakeFields fields;
    cart::LoadValues(cart, fields, path);
    for (auto _ : state) {
        cart::SaveCart(cart, fields, [] { return OutFile(); });
    }
}

void BM_BareImageSum(benchmark::State& state) {
    cart::Image image{};
    image[0x134] = 1;
    for (auto _ : state) {
        // Once the address has escaped, the compiler can't treat the bytes as known and work the
        // sum out beforehand; the next line keeps the unused result alive.
        benchmark::DoNotOptimize(image.data());
        benchmark::DoNotOptimize(BareSum(image));
    }
}

void BM_CalcValues(benchmark::State& state) {
    cart::CartState cart;
    cart::testing::FakeFields fields;
    fields.SetText(cart::Field::CartName, "BENCH");
    fields.SetText(cart::Field::CartType, "128");
    fields.SetText(cart::Field::SGBType, "3");
    for (auto _ : state) {
        cart::CalcValues(cart, fields);
        benchmark::DoNotOptimize(cart.CartImage.data());
    }
}

// The report is made for the window's check light after each action.
void BM_CheckCart(benchmark::State& state) {
    cart::CartState cart;
    cart::testing::FakeFields fields;
    cart::LoadValues(cart, fields, CartFile(CartSizes.front()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(cart::CheckCart(cart));
    }
}

BENCHMARK(BM_PlainCopy)->ArgsProduct({CartSizes});
BENCHMARK(BM_SyncedCopy)->ArgsProduct({CartSizes});
BENCHMARK(BM_LoadAndSave)->ArgsProduct({CartSizes});
BENCHMARK(BM_PatchPadded);
BENCHMARK(BM_Load)->ArgsProduct({CartSizes});
BENCHMARK(BM_Save)->ArgsProduct({CartSizes});
BENCHMARK(BM_BareImageSum);
BENCHMARK(BM_CalcValues);
BENCHMARK(BM_CheckCart);

// Keeps each run's time per iteration, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(::isatty(1) ? OO_ColorTabular : OO_Tabular) {}

    // The fastest of the repetitions: the one least disturbed by the rest of the machine.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregates such as the standard deviation carry the same run name; taken as times,
            // they could win the minimum below.
            if (run.run_type != Run::RT_Iteration) {
                continue;
            }
            const std::string name = run.run_name.str();
            const double time = run.GetAdjustedRealTime();
            // The count is asked before times_[name] on the left makes an entry, so a first time
            // is stored as it is and not compared with 0. Repetitions of 5.0, 4.2 and 4.6 leave
            // 4.2.
            times_[name] = times_.count(name) ? std::min(times_[name], time) : time;
        }
    }
    void Ratio(const std::string& name, const std::string& base, double aim) const {
        // A benchmark left out by a filter has no time, and its ratio is passed over without a
        // line.
        if (!times_.count(name) || !times_.count(base)) {
            return;
        }
        const double ratio = times_.at(name) / times_.at(base);
        std::printf("%-22s / %-22s %5.2f  (aim <= %.1f: %s)\n", name.c_str(), base.c_str(), ratio,
                    aim, ratio <= aim ? "met" : "missed");
    }

  private:
    std::map<std::string, double> times_;
};

// A whole load and save in a child process, so that its peak is its own.
long PeakKilobytes(long size) {
    // Before the fork, since making a 64 MB cart takes a buffer of that size, which would count
    // towards the child's peak.
    const std::string path = CartFile(size);
    const pid_t child = ::fork();
    if (child == 0) {
        LoadAndSave(path);
        ::_exit(0);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    // wait4 reports on this child alone, where RUSAGE_CHILDREN would give the largest of all
    // children so far. Linux counts ru_maxrss in KB.
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nRatios, in the same run:\n");
    for (const long size : CartSizes) {
        const std::string arg = "/" + std::to_string(size);
        reporter.Ratio("BM_LoadAndSave" + arg, "BM_PlainCopy" + arg, 1.3);
        reporter.Ratio("BM_LoadAndSave" + arg, "BM_SyncedCopy" + arg, 1.3);
    }
    reporter.Ratio("BM_PatchPadded", "BM_SyncedCopy/" + std::to_string(PaddedTo), 1.3);
    reporter.Ratio("BM_CalcValues", "BM_BareImageSum", 1.1);

    const long small = PeakKilobytes(CartSizes.front());
    const long large = PeakKilobytes(CartSizes.back());
    std::printf("\nPeak memory of a load and save: %ld KB for 32 KB, %ld KB for 64 MB: "
                "%+ld KB (aim within 1024 KB: %s)\n",
                small, large, large - small, std::labs(large - small) <= 1024 ? "met" : "missed");
    fs::remove_all(Folder());
    benchmark::Shutdown();
    return 0;
}
