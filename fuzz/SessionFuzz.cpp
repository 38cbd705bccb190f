// A whole session on any file: load it, edit the title and both type fields,
// maybe make the rest that the save copies differ from the one loaded, save (to
// a new file or onto the file named at the save), and check the saved cart
// against the console's own checks, and the cart report after the load and
// after the save against a fresh load of the saved file; a manufacturer code
// after a short title is kept, or told of where the title took its bytes.
//
// The input: a byte of flags, two bytes of the other file's length, then the
// title, cart type and SGB type texts, each as a length byte (0 keeps what the
// load showed) and its bytes, then the source file.

#include "CartError.h"
#include "CartFiles.h"
#include "CartImage.h"
#include "CartReport.h"
#include "FailingSecondOpen.h"
#include "TestCarts.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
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

// How the rest that the save copies comes to differ from the one loaded.
enum class Change {
    None,
    // Filename names another file at the save.
    OtherFileNamed,
    // The loaded file is rewritten between the load and the save.
    SourceRewritten,
    // Another file was loaded before, and the second open of the source's load
    // fails: the new first block with the other file's sum and length.
    SecondOpenFailed,
};

// Reads the input's parts off its front.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() { return done_ < size_ ? data_[done_++] : 0; }
    std::string Text(std::size_t length) {
        length = std::min(length, size_ - done_);
        const std::string text(reinterpret_cast<const char*>(data_ + done_), length);
        done_ += length;
        return text;
    }
    Bytes Rest() { return Bytes(data_ + done_, data_ + size_); }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t done_ = 0;
};

// Each byte as the character U+0000..U+00FF, in UTF-8.
std::string Latin1Text(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | b >> 6);
            text += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return text;
}

// The source's bytes, grown or cut to length, with another rest.
Bytes OtherFile(const Bytes& source, std::size_t length) {
    Bytes other(length);
    for (std::size_t i = 0; i < length; ++i) {
        other[i] = i < source.size() ? source[i] ^ (i >= cart::ImageSize ? 0x5A : 0)
                                     : static_cast<std::uint8_t>(i * 131 + 7);
    }
    return other;
}

std::vector<std::string> Texts(const cart::CartReport& report) {
    std::vector<std::string> texts = {cart::VerdictText(report.verdict)};
    for (const cart::Finding& finding : report.findings) {
        texts.push_back(finding.text);
    }
    return texts;
}

bool IsTitleFinding(const std::string& text) {
    return text.starts_with("Title: ");
}

// Every text one line of reading; a loaded file, even an empty one, is a cart,
// and one shorter than the header is told first by its length. A title written
// over the loaded cart's manufacturer code is told last.
cart::CartReport CheckedReport(const cart::CartState& state) {
    cart::CartReport report = cart::CheckCart(state);
    Check(report.verdict != cart::Verdict::NoCart);
    if (state.FileLength < cart::HeaderEnd) {
        Check(report.verdict == cart::Verdict::WillNotStart);
        Check(report.findings.at(0).text.rfind("File: ", 0) == 0);
    } else {
        // The ten on the fields, those of the checks that found something, and
        // the title's where it ran into the manufacturer code.
        Check(report.findings.size() >= 10);
    }
    for (const cart::Finding& finding : report.findings) {
        Check(!finding.text.empty() && finding.text.size() <= 90);
        Check(finding.text.find('\n') == std::string::npos);
    }
    return report;
}

std::vector<std::string> ReportOnLoading(const fs::path& path) {
    cart::CartState state;
    cart::testing::FakeFields fields;
    cart::LoadValues(state, fields, path.string());
    return Texts(CheckedReport(state));
}

// The console's checks, as far as the file has the bytes they read.
void CheckConsoleValues(const Bytes& saved) {
    if (saved.size() > cart::ComplementOffset) {
        Check(saved[cart::ComplementOffset] == cart::testing::ConsoleComplement(saved));
    }
    const std::uint16_t sum = cart::testing::ConsoleCheckSum(saved);
    if (saved.size() > cart::CheckSumOffset) {
        Check(saved[cart::CheckSumOffset] == sum >> 8);
    }
    if (saved.size() > cart::CheckSumOffset + 1) {
        Check(saved[cart::CheckSumOffset + 1] == (sum & 0xFF));
    }
}

// All of the title's 15 bytes but their zeros, the code's where one follows a short title.
std::string TitleAndCodeText(const cart::Image& image) {
    const std::optional<cart::ManufacturerCodeBytes> code = cart::HeldManufacturerCode(image);
    return cart::TitleText(image) + (code ? cart::ManufacturerCodeText(*code) : "");
}

bool IsEditedHeaderByte(std::size_t i) {
    return (i >= cart::TitleOffset && i < cart::TitleOffset + cart::TitleLength) ||
           i == cart::CartTypeOffset || i == cart::SGBTypeOffset || i == cart::ComplementOffset ||
           i == cart::CheckSumOffset || i == cart::CheckSumOffset + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const std::uint8_t flags = input.Byte();
    const bool ontoSource = flags & 1;
    const auto change = static_cast<Change>(flags >> 1 & 3);
    const bool latin1Title = flags & 8;
    const std::size_t otherLow = input.Byte();
    const std::size_t otherLength = otherLow | std::size_t{input.Byte()} << 8;
    std::optional<std::string> texts[3];
    for (auto& text : texts) {
        if (const std::size_t length = input.Byte(); length > 0) {
            text = input.Text(length);
        }
    }
    if (texts[0] && latin1Title) {
        texts[0] = Latin1Text(*texts[0]);
    }
    const Bytes source = input.Rest();

    const fs::path sourcePath = Folder() / "source.gb";
    const fs::path otherPath = Folder() / "other.gb";
    const Bytes other = OtherFile(source, otherLength);
    cart::testing::WriteFile(sourcePath.string(), source);

    cart::CartState state;
    cart::testing::FakeFields fields;
    if (change == Change::SecondOpenFailed) {
        cart::testing::WriteFile(otherPath.string(), other);
        cart::LoadValues(state, fields, otherPath.string());
        cart::testing::FailingSecondOpen failing;
        cart::ScopedOsFiles installed(failing);
        try {
            cart::LoadValues(state, fields, sourcePath.string());
            Check(false);
        } catch (const cart::CartIoError&) {
        }
    } else {
        cart::LoadValues(state, fields, sourcePath.string());
        Check(state.FileLength == source.size());
        CheckedReport(state);
    }
    // The first block as the load read it.
    cart::Image loaded{};
    std::copy(source.begin(), source.begin() + std::min(source.size(), cart::ImageSize),
              loaded.begin());

    const cart::Field edited[] = {cart::Field::CartName, cart::Field::CartType,
                                  cart::Field::SGBType};
    for (std::size_t i = 0; i < 3; ++i) {
        if (texts[i]) {
            fields.SetText(edited[i], *texts[i]);
        }
    }
    if (change == Change::OtherFileNamed) {
        cart::testing::WriteFile(otherPath.string(), other);
        fields.SetText(cart::Field::CartFileName, otherPath.string());
    } else if (change == Change::SourceRewritten) {
        cart::testing::WriteFile(sourcePath.string(), other);
    }
    const fs::path savedFrom = change == Change::OtherFileNamed ? otherPath : sourcePath;
    const Bytes copied = cart::testing::ReadFile(savedFrom.string());
    const fs::path savedPath = ontoSource ? savedFrom : Folder() / "saved.gb";

    try {
        cart::SaveCart(state, fields, [&] { return savedPath.string(); });
    } catch (const cart::CartIoError&) {
        Check(false);
    } catch (const cart::CartError&) {
        // A title or type text that the calc refuses: nothing is written.
        Check(ontoSource ? cart::testing::ReadFile(savedPath.string()) == copied
                         : !fs::exists(savedPath));
        fs::remove(otherPath);
        return 0;
    }

    const Bytes saved = cart::testing::ReadFile(savedPath.string());
    const std::size_t head = std::min(saved.size(), cart::ImageSize);
    Check(saved.size() == copied.size());
    Check(std::equal(saved.begin() + head, saved.end(), copied.begin() + head));
    Check(std::equal(saved.begin(), saved.begin() + head, state.CartImage.begin()));
    CheckConsoleValues(saved);
    // The header aside, the first block is the loaded one.
    for (std::size_t i = 0; i < head; ++i) {
        Check(IsEditedHeaderByte(i) || saved[i] == loaded[i]);
    }
    // The title as typed, and the loaded cart's code after it where it leaves room.
    const cart::TitleBytes typed = cart::TitleFromText(fields.Text(cart::Field::CartName));
    const bool codeKept =
        state.LoadedCode && std::all_of(typed.begin() + cart::ShortTitleLength, typed.end(),
                                        [](std::uint8_t b) { return b == 0; });
    cart::TitleBytes title = typed;
    if (codeKept) {
        std::copy(state.LoadedCode->begin(), state.LoadedCode->end(),
                  title.begin() + cart::ShortTitleLength);
    }
    Check(std::equal(title.begin(), title.end(), state.CartImage.begin() + cart::TitleOffset));
    if (saved.size() > cart::SGBTypeOffset) {
        std::string text = fields.Text(cart::Field::CartName);
        std::erase(text, '\0');
        Check(TitleAndCodeText(state.CartImage) ==
              text + (codeKept ? cart::ManufacturerCodeText(*state.LoadedCode) : ""));
        // "?" in the cart type field leaves both type bytes as they were.
        const std::string type = fields.Text(cart::Field::CartType);
        const std::string sgb = fields.Text(cart::Field::SGBType);
        Check(saved[cart::CartTypeOffset] ==
              (type == cart::Placeholder ? loaded[cart::CartTypeOffset] : cart::TypeByte(type)));
        Check(saved[cart::SGBTypeOffset] ==
              (type == cart::Placeholder ? loaded[cart::SGBTypeOffset] : cart::TypeByte(sgb)));
    }

    // The cart, its checksum field and the light describe the file saved.
    Check(state.FileLength == saved.size());
    std::uint16_t restSum = 0;
    for (std::size_t i = head; i < saved.size(); ++i) {
        restSum = static_cast<std::uint16_t>(restSum + saved[i]);
    }
    Check(state.RestSum == restSum);
    Check(fields.Text(cart::Field::CheckSum) ==
          cart::DecimalText(cart::StoredCheckSum(state.CartImage)));
    // The saved file alone knows nothing of a code that the title was written over.
    const cart::CartReport report = CheckedReport(state);
    std::vector<std::string> told = Texts(report);
    const bool codeGone =
        state.LoadedCode &&
        saved.size() >= cart::ManufacturerCodeOffset + cart::ManufacturerCodeLength &&
        !std::equal(state.LoadedCode->begin(), state.LoadedCode->end(),
                    saved.begin() + cart::ManufacturerCodeOffset);
    Check(IsTitleFinding(told.back()) == codeGone);
    if (codeGone) {
        told.pop_back();
    }
    Check(told == ReportOnLoading(savedPath));
    if (saved.size() >= cart::HeaderEnd) {
        // Calculated: only a wrong boot logo keeps the console from starting the cart.
        Check(report.findings[1].severity == cart::Severity::Note);
        Check(report.findings[2].severity == cart::Severity::Note);
        Check((report.verdict == cart::Verdict::WillNotStart) ==
              (report.findings[0].severity == cart::Severity::Stops));
    }
    fs::remove(Folder() / "saved.gb");
    fs::remove(otherPath);
    return 0;
}
