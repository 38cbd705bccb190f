// A whole session on any file: load it, calculate, save it (to a new file or
// onto itself), and check the saved cart against the console's own checks, and
// the cart report after the load and after the calculation.

#include "CartError.h"
#include "CartFiles.h"
#include "CartImage.h"
#include "CartReport.h"
#include "TestCarts.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cart::testing::Bytes;

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// Made once per process in memory where there is a tmpfs, and removed at exit.
class ScratchFolder {
  public:
    ScratchFolder() {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        path_ = base / ("romwick-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

const fs::path& Folder() {
    static const ScratchFolder folder;
    return folder.Path();
}

// Every text one line of reading; nothing but the verdict for an empty file.
cart::CartReport CheckedReport(const cart::CartState& state, std::size_t size) {
    cart::CartReport report = cart::CheckCart(state);
    Check((report.verdict == cart::Verdict::NoCart) == (size == 0));
    Check(report.findings.size() == (size == 0 ? 0 : 10));
    for (const cart::Finding& finding : report.findings) {
        Check(!finding.text.empty() && finding.text.size() <= 90);
        Check(finding.text.find('\n') == std::string::npos);
    }
    return report;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes source(data, data + size);
    const fs::path sourcePath = Folder() / "source.gb";
    cart::testing::WriteFile(sourcePath.string(), source);
    // The first byte picks whether the save goes onto the source itself.
    const bool ontoSource = size > 0 && (data[0] & 1);
    const fs::path savedPath = ontoSource ? sourcePath : Folder() / "saved.gb";

    cart::CartState state;
    cart::testing::FakeFields fields;
    cart::LoadValues(state, fields, sourcePath.string());
    Check(state.FileLength == size);
    CheckedReport(state, size);
    fields.SetText(cart::Field::CartName, "FUZZED");
    cart::SaveCart(state, fields, [&] { return savedPath.string(); });
    // Calculated: only a wrong boot logo keeps the console from starting the cart.
    const cart::CartReport report = CheckedReport(state, size);
    if (size > 0) {
        Check(report.findings[1].severity == cart::Severity::Note);
        Check(report.findings[2].severity == cart::Severity::Note);
        Check((report.verdict == cart::Verdict::WillNotStart) ==
              (report.findings[0].severity == cart::Severity::Stops));
    }

    const Bytes saved = cart::testing::ReadFile(savedPath.string());
    Check(saved.size() == source.size());
    Check(std::equal(saved.begin() + std::min(size, cart::ImageSize), saved.end(),
                     source.begin() + std::min(size, cart::ImageSize)));
    if (size >= 0x150) {
        Check(saved[0x14D] == cart::testing::ConsoleComplement(saved));
        Check(cart::testing::StoredCheckSumOf(saved) == cart::testing::ConsoleCheckSum(saved));
        Check(std::string(saved.begin() + 0x134, saved.begin() + 0x143) ==
              std::string("FUZZED\0\0\0\0\0\0\0\0\0", 15));
    }
    // The header aside, the first block is the source's.
    for (std::size_t i = 0; i < std::min(size, cart::ImageSize); ++i) {
        Check((i >= 0x134 && i <= 0x143) || i == 0x14D || i == 0x14E || i == 0x14F ||
              saved[i] == source[i]);
    }
    fs::remove(Folder() / "saved.gb");
    return 0;
}
