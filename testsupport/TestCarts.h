#pragma once

// Carts and files made by the tests themselves, and the console's own header
// checks written out independently of the code under test.

#include "CartFields.h"
#include "CartImage.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace cart::testing {

using Bytes = std::vector<std::uint8_t>;

// The six edit fields as plain strings, each "?" at start.
class FakeFields : public CartFields {
  public:
    std::string Text(Field field) const override { return texts_.at(field); }
    void SetText(Field field, const std::string& text) override { texts_[field] = text; }
    const std::map<Field, std::string>& All() const { return texts_; }

  private:
    std::map<Field, std::string> texts_{{Field::CartFileName, "?"}, {Field::CartName, "?"},
                                        {Field::CartType, "?"},     {Field::SGBType, "?"},
                                        {Field::CheckSum, "?"},     {Field::Complement, "?"}};
};

// Pseudo-random bytes with a readable title, cart type 0x80, SGB type 3, no new
// licensee, mapper MBC5+RAM+BATTERY with 8 KiB of RAM, and deliberately wrong
// stored check values.
Bytes MakeCart(std::size_t size, std::uint32_t seed = 1);

// MakeCart with what the console checks at start set right (the boot logo, the
// complement) and nothing for a tool to warn about: a right checksum, an old
// licensee that lets SGB type 3 work, and the ROM size code of size, if it has one.
Bytes MakeStartingCart(std::size_t size, std::uint32_t seed = 1);
// MakeStartingCart of a newer cart: the title "ZELDA", zero-filled to 11 bytes,
// then the manufacturer code "AZLE".
Bytes MakeCodeCart(std::size_t size, std::uint32_t seed = 1);
// Stores the complement, then the checksum, that the console's checks expect.
void StoreConsoleValues(Bytes& cart);

// Subtract each header byte and 1, as the boot code does.
std::uint8_t ConsoleComplement(const Bytes& cart);
// Sum of every byte but the two checksum bytes.
std::uint16_t ConsoleCheckSum(const Bytes& cart);
std::uint16_t StoredCheckSumOf(const Bytes& cart);
// Sum of the bytes after the first block, wrapping at 16 bits.
std::uint16_t RestSumOf(const Bytes& cart);

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Root() const { return path_; }

  private:
    std::filesystem::path path_;
};

void WriteFile(const std::string& path, const Bytes& bytes);
// Bytes at an offset of a sparse file.
struct Piece {
    std::uint64_t offset;
    Bytes bytes;
};
// A file of length bytes that holds the pieces, and holes wherever they are not.
void WriteSparseFile(const std::string& path, std::uint64_t length,
                     const std::vector<Piece>& pieces);
// The same file's bytes, holes as zeros.
Bytes SparseBytes(std::uint64_t length, const std::vector<Piece>& pieces);
// What the file system holds of the file on disk (st_blocks), in bytes.
std::uint64_t StoredBytes(const std::string& path);
// How many files this process has open.
std::size_t OpenFileCount();
Bytes ReadFile(const std::string& path);

// Drops root's right to write anything while it lives, so that permission
// checks hold when the tests run as root.
class AsPlainUser {
  public:
    // With groups, the plain user is a member of them (and of no other) too.
    explicit AsPlainUser(const std::vector<gid_t>& groups = {});
    ~AsPlainUser();
    AsPlainUser(const AsPlainUser&) = delete;
    AsPlainUser& operator=(const AsPlainUser&) = delete;

  private:
    bool dropped_ = false;
    bool groupsSet_ = false;
    std::vector<gid_t> groups_; // root's, while others are set
};
// Makes the file AsPlainUser's own when the tests run as root, so that its
// owner's permissions are the ones that count.
void GiveToPlainUser(const std::string& path);

// Ids that no account has, for a user and a group that the tests make up;
// files may belong to them all the same, and a child process may take them.
uid_t UnusedUser();
gid_t UnusedGroup();

// Sends this process's standard output to the file at path while it lives.
class OutputTo {
  public:
    explicit OutputTo(const std::string& path);
    ~OutputTo();
    OutputTo(const OutputTo&) = delete;
    OutputTo& operator=(const OutputTo&) = delete;

  private:
    int saved_;
};

} // namespace cart::testing
