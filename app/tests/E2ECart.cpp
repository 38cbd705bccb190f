// Makes a cart for the end-to-end test and checks what the program saved, with
// the console's own checks and nothing of the program's code.
//   romwick_e2e_cart make PATH SIZE
//   romwick_e2e_cart check SOURCE SAVED TITLE CARTTYPE

#include "TestCarts.h"

#include <cstdlib>
#include <iostream>
#include <string>

using cart::testing::Bytes;

namespace {

int Fail(const std::string& why) {
    std::cerr << "romwick_e2e_cart: " << why << "\n";
    return 1;
}

int Check(const std::string& sourcePath, const std::string& savedPath, const std::string& title,
          int cartType) {
    const Bytes source = cart::testing::ReadFile(sourcePath);
    const Bytes saved = cart::testing::ReadFile(savedPath);
    if (saved.size() != source.size()) {
        return Fail("size " + std::to_string(saved.size()) + ", not " +
                    std::to_string(source.size()));
    }
    std::string storedTitle(15, '\0');
    std::copy(saved.begin() + 0x134, saved.begin() + 0x143, storedTitle.begin());
    std::string expectedTitle = title;
    expectedTitle.resize(15, '\0');
    if (storedTitle != expectedTitle) {
        return Fail("title '" + storedTitle + "'");
    }
    if (saved[0x143] != cartType) {
        return Fail("cart type " + std::to_string(saved[0x143]));
    }
    if (saved[0x14D] != cart::testing::ConsoleComplement(saved)) {
        return Fail("wrong header complement");
    }
    if (cart::testing::StoredCheckSumOf(saved) != cart::testing::ConsoleCheckSum(saved)) {
        return Fail("wrong global checksum");
    }
    // Everything but the header's edited fields and check values is the source's.
    for (std::size_t i = 0; i < source.size(); ++i) {
        const bool edited = (i >= 0x134 && i <= 0x143) || i == 0x146 || (i >= 0x14D && i <= 0x14F);
        if (!edited && saved[i] != source[i]) {
            return Fail("byte " + std::to_string(i) + " differs from the source");
        }
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc == 4) {
        cart::testing::WriteFile(argv[2], cart::testing::MakeCart(std::stoul(argv[3])));
        return 0;
    }
    if (command == "check" && argc == 6) {
        return Check(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    }
    return Fail("usage: make PATH SIZE | check SOURCE SAVED TITLE CARTTYPE");
}
