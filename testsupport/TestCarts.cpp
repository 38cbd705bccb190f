// Carts, files and a plain user made for the tests, and the console's own
// header checks written out apart from the core's.

#include "TestCarts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace cart::testing {

Bytes MakeCart(std::size_t size, std::uint32_t seed) {
    Bytes cart(size);
    // Unsigned arithmetic wraps, so the same size and seed give the same bytes on every run.
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : cart) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23, since the lowest bits of such a generator repeat after few steps.
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    const std::string title = "ROMWICK TEST";
    // Overwrites the whole title field, with zeros after the text, so no random bytes are left in
    // it. A cart that ends inside the field gets only the part that fits.
    for (std::size_t i = 0; i < TitleLength && TitleOffset + i < size; ++i) {
        cart[TitleOffset + i] = i < title.size() ? static_cast<std::uint8_t>(title[i]) : 0;
    }
    if (size >= HeaderEnd) {
        cart[CartTypeOffset] = 0x80;
        cart[SGBTypeOffset] = 3;
        // No new licensee, and a mapper with RAM that reaches any RAM and ROM
        // size a code below gives: nothing else for the checks to tell of.
        cart[NewLicenseeOffset] = '0';
        cart[NewLicenseeOffset + 1] = '0';
        cart[MapperOffset] = 0x1B;
        cart[RAMSizeOffset] = 2;
        // Comes after the fields above because the complement is computed over them. One more than
        // the right value is wrong whatever the bytes are, even when 0xFF wraps to 0.
        cart[ComplementOffset] = static_cast<std::uint8_t>(ConsoleComplement(cart) + 1);
        cart[CheckSumOffset] = static_cast<std::uint8_t>(~cart[CheckSumOffset]);
    }
    return cart;
}

// Size must reach past the header: the logo and the codes are written without bounds checks.
Bytes MakeStartingCart(std::size_t size, std::uint32_t seed) {
    static constexpr std::uint8_t logo[LogoLength] = {
        0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83,
        0x00, 0x0C, 0x00, 0x0D, 0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E,
        0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99, 0xBB, 0xBB, 0x67, 0x63,
        0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E};
    Bytes cart = MakeCart(size, seed);
    std::copy(std::begin(logo), std::end(logo), cart.begin() + LogoOffset);
    cart[OldLicenseeOffset] = 0x33;
    // Replaces the random byte from MakeCart. Code n stands for 32768 shifted left by n, so 131072
    // bytes get code 2; a size that matches none of the codes keeps 0.
    cart[ROMSizeOffset] = 0;
    for (std::uint8_t code = 0; code <= 8; ++code) {
        if (std::size_t{32768} << code == size) {
            cart[ROMSizeOffset] = code;
        }
    }
    StoreConsoleValues(cart);
    return cart;
}

Bytes MakeCodeCart(std::size_t size, std::uint32_t seed) {
    // Five letters, six zeros and four code letters make 15 bytes, and the terminator takes the
    // extra element. The copy goes by length, as a C string would end after "ZELDA".
    static constexpr char title[TitleLength + 1] = "ZELDA\0\0\0\0\0\0AZLE";
    Bytes cart = MakeStartingCart(size, seed);
    std::copy(title, title + TitleLength, cart.begin() + TitleOffset);
    // The new title changes both check values, so those stored by MakeStartingCart no longer hold.
    StoreConsoleValues(cart);
    return cart;
}

void StoreConsoleValues(Bytes& cart) {
    // The complement goes first because its byte is part of the checksum.
    cart.at(ComplementOffset) = ConsoleComplement(cart);
    const std::uint16_t sum = ConsoleCheckSum(cart);
    // High byte first: a sum of 0x1234 is stored as 0x12, 0x34.
    cart.at(CheckSumOffset) = static_cast<std::uint8_t>(sum >> 8);
    cart.at(CheckSumOffset + 1) = static_cast<std::uint8_t>(sum);
}

std::uint8_t ConsoleComplement(const Bytes& cart) {
    std::uint8_t x = 0;
    for (std::size_t i = TitleOffset; i < ComplementOffset; ++i) {
        // The cast wraps below zero: a first byte of 0x01 takes x from 0 to 0xFE.
        x = static_cast<std::uint8_t>(x - cart.at(i) - 1);
    }
    return x;
}

std::uint16_t ConsoleCheckSum(const Bytes& cart) {
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < cart.size(); ++i) {
        if (i != CheckSumOffset && i != CheckSumOffset + 1) {
            sum = static_cast<std::uint16_t>(sum + cart[i]);
        }
    }
    return sum;
}

std::uint16_t RestSumOf(const Bytes& cart) {
    std::uint16_t sum = 0;
    // A cart no longer than ImageSize has no rest and gives 0.
    for (std::size_t i = ImageSize; i < cart.size(); ++i) {
        sum = static_cast<std::uint16_t>(sum + cart[i]);
    }
    return sum;
}

std::uint16_t StoredCheckSumOf(const Bytes& cart) {
    return static_cast<std::uint16_t>(cart.at(CheckSumOffset) << 8 | cart.at(CheckSumOffset + 1));
}

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the X's, so pattern must be a writable string and holds
    // the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "romwick-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
    // Open to the plain user of AsPlainUser too.
    std::filesystem::permissions(path_, std::filesystem::perms::all);
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure without throwing a filesystem error out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

void WriteSparseFile(const std::string& path, std::uint64_t length,
                     const std::vector<Piece>& pieces) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // ftruncate sets the length without writing data, which leaves holes between the pieces. After
    // a first failure no more pieces are written, but the descriptor is still closed before the
    // throw.
    bool written = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(length)) == 0;
    for (const Piece& piece : pieces) {
        written = written && ::pwrite(fd, piece.bytes.data(), piece.bytes.size(),
                                      static_cast<off_t>(piece.offset)) ==
                                 static_cast<ssize_t>(piece.bytes.size());
    }
    if (fd >= 0) {
        ::close(fd);
    }
    if (!written) {
        throw std::runtime_error("cannot write " + path);
    }
}

Bytes SparseBytes(std::uint64_t length, const std::vector<Piece>& pieces) {
    Bytes bytes(length);
    for (const Piece& piece : pieces) {
        // Each piece must lie within length, as the copy does not check.
        std::copy(piece.bytes.begin(), piece.bytes.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(piece.offset));
    }
    return bytes;
}

std::uint64_t StoredBytes(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        throw std::runtime_error("cannot stat " + path);
    }
    // Linux counts st_blocks in units of 512 bytes whatever the file system's block size: 8 blocks
    // are 4096 bytes.
    return static_cast<std::uint64_t>(status.st_blocks) * 512;
}

std::size_t OpenFileCount() {
    using std::filesystem::directory_iterator;
    // The count includes the descriptor that the iterator itself holds on the folder, so compare
    // two counts rather than rely on one.
    return static_cast<std::size_t>(
        std::distance(directory_iterator("/proc/self/fd"), directory_iterator()));
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    Bytes bytes(std::filesystem::file_size(path));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

namespace {
constexpr uid_t Nobody = 65534;
} // namespace

// Does nothing unless the process runs as root. The groups are changed first, since setgroups
// needs the rights that seteuid then gives up.
AsPlainUser::AsPlainUser(const std::vector<gid_t>& groups) {
    if (::geteuid() == 0) {
        if (!groups.empty()) {
            groups_.resize(static_cast<std::size_t>(::getgroups(0, nullptr)));
            if (::getgroups(static_cast<int>(groups_.size()), groups_.data()) < 0 ||
                ::setgroups(groups.size(), groups.data()) != 0) {
                throw std::runtime_error("setgroups failed");
            }
            groupsSet_ = true;
        }
        // Changes the effective user only; the saved user ID stays root's, which lets the
        // destructor return.
        if (::seteuid(Nobody) != 0) {
            throw std::runtime_error("seteuid failed");
        }
        dropped_ = true;
    }
}

AsPlainUser::~AsPlainUser() {
    // Undoes the steps in reverse: root again first, then root's groups. A failure aborts, because
    // the tests that follow would run as the wrong user.
    if (dropped_ &&
        (::seteuid(0) != 0 || (groupsSet_ && ::setgroups(groups_.size(), groups_.data()) != 0))) {
        std::abort();
    }
}

void GiveToPlainUser(const std::string& path) {
    // A group of -1 leaves the file's group alone, and lchown changes a symbolic link itself
    // rather than its target.
    if (::geteuid() == 0 && ::lchown(path.c_str(), Nobody, static_cast<gid_t>(-1)) != 0) {
        throw std::runtime_error("cannot give " + path + " away");
    }
}

namespace {
// Counts up from 61000 to the first ID not taken: if 61000 and 61001 have entries, the result is
// 61002.
template <typename Lookup> unsigned FreeId(Lookup taken) {
    unsigned id = 61000;
    while (taken(id)) {
        ++id;
    }
    return id;
}
} // namespace

uid_t UnusedUser() {
    // Being static, the ID is looked up once and stays the same for the whole process.
    static const uid_t user = FreeId([](unsigned id) { return ::getpwuid(id) != nullptr; });
    return user;
}

gid_t UnusedGroup() {
    static const gid_t group = FreeId([](unsigned id) { return ::getgrgid(id) != nullptr; });
    return group;
}

OutputTo::OutputTo(const std::string& path) : saved_(::dup(STDOUT_FILENO)) {
    // Text already buffered belongs to the old output and must leave before the descriptor
    // changes.
    std::fflush(stdout);
    // Opened without O_CREAT or O_TRUNC: the file must exist already, and its content is not cut.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (saved_ < 0 || fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) {
        throw std::runtime_error("cannot send standard output to " + path);
    }
    ::close(fd);
}

OutputTo::~OutputTo() {
    // Flushes while the descriptor still points at the file, so that buffered text does not end up
    // in the restored output.
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
}

} // namespace cart::testing
