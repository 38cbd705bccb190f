// The plain work that romwick-cli's figures are measured against, and what
// scripts/bench-cli needs around it:
//   romwick_cli_bench corpus FOLDER COUNT
//       makes COUNT carts of 32 KB to 1 MB in nested folders
//   romwick_cli_bench headers FOLDER COUNT
//       makes COUNT carts of a header each, a thousand to a folder
//   romwick_cli_bench read JOBS < LIST
//       reads the files listed, JOBS at once, in 32 KB blocks
//   romwick_cli_bench read-sum JOBS < LIST
//       the same, and sums each block as the core does
//   romwick_cli_bench synced-copy FROM TO
//       copies beside TO, syncs, renames over TO, syncs the folder
//   romwick_cli_bench peak PROGRAM ARG...
//       runs the program and prints its peak memory in KB

#include "CheckValues.h"
#include "TestCarts.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t BlockSize = 32768;

void Check(bool holds, const char* what) {
    if (!holds) {
        std::perror(what);
        std::exit(1);
    }
}

// Sizes 32 KB to 1 MB in turn; one cart in six will not start, one in four warns.
int MakeCorpus(const fs::path& folder, int count) {
    for (int i = 0; i < count; ++i) {
        const std::size_t size = BlockSize << (i % 6);
        cart::testing::Bytes bytes = cart::testing::MakeStartingCart(size, i + 1u);
        if (i % 6 == 5) {
            bytes[0x14D] += 1;
        } else if (i % 4 == 3) {
            bytes[0x14F] += 1;
        }
        const fs::path place = folder / std::to_string(i % 10) / std::to_string(i / 10 % 30);
        fs::create_directories(place);
        cart::testing::WriteFile((place / ("cart" + std::to_string(i) + ".gb")).string(), bytes);
    }
    return 0;
}

// As many carts as a large collection holds, small so that their bytes don't count.
int MakeHeaders(const fs::path& folder, int count) {
    const cart::testing::Bytes cart = cart::testing::MakeStartingCart(BlockSize);
    const cart::testing::Bytes header(cart.begin(), cart.begin() + cart::HeaderEnd);
    for (int i = 0; i < count; ++i) {
        const fs::path place = folder / std::to_string(i / 1000);
        if (i % 1000 == 0) {
            fs::create_directories(place);
        }
        cart::testing::WriteFile((place / ("cart" + std::to_string(i) + ".gb")).string(), header);
    }
    return 0;
}

int ReadAll(std::size_t jobs, bool sum) {
    std::vector<std::string> paths;
    for (std::string line; std::getline(std::cin, line);) {
        paths.push_back(line);
    }
    std::atomic<std::size_t> next = 0;
    std::atomic<unsigned> total = 0;
    std::vector<std::jthread> threads;
    for (std::size_t j = 0; j < jobs; ++j) {
        threads.emplace_back([&] {
            std::array<std::uint8_t, BlockSize> block;
            unsigned seen = 0;
            for (std::size_t i; (i = next++) < paths.size();) {
                const int fd = ::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
                Check(fd >= 0, paths[i].c_str());
                ssize_t n;
                while ((n = ::read(fd, block.data(), block.size())) > 0) {
                    seen +=
                        sum ? cart::SumBytes(std::span(block.data(), static_cast<std::size_t>(n)))
                            : block[0];
                }
                ::close(fd);
            }
            total += seen;
        });
    }
    threads.clear();
    // Printed, so that the reads can't be left out.
    std::printf("%u\n", total.load());
    return 0;
}

int SyncedCopy(const std::string& from, const std::string& to) {
    const std::string temp = to + ".new";
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Check(in >= 0 && out >= 0, "open");
    std::array<char, BlockSize> block;
    ssize_t n;
    while ((n = ::read(in, block.data(), block.size())) > 0) {
        Check(::write(out, block.data(), static_cast<std::size_t>(n)) == n, "write");
    }
    Check(::fsync(out) == 0 && ::close(out) == 0, "fsync");
    ::close(in);
    Check(::rename(temp.c_str(), to.c_str()) == 0, "rename");
    const fs::path place = fs::path(to).parent_path();
    const int folder = ::open(place.empty() ? "." : place.c_str(), O_RDONLY | O_DIRECTORY);
    Check(folder >= 0 && ::fsync(folder) == 0, "fsync folder");
    ::close(folder);
    return 0;
}

int Peak(char* argv[]) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execvp(argv[0], argv);
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    Check(::wait4(child, &status, 0, &usage) == child, "wait4");
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "corpus" && argc == 4) {
        return MakeCorpus(argv[2], std::atoi(argv[3]));
    }
    if (mode == "headers" && argc == 4) {
        return MakeHeaders(argv[2], std::atoi(argv[3]));
    }
    if ((mode == "read" || mode == "read-sum") && argc == 3) {
        return ReadAll(static_cast<std::size_t>(std::atoi(argv[2])), mode == "read-sum");
    }
    if (mode == "synced-copy" && argc == 4) {
        return SyncedCopy(argv[2], argv[3]);
    }
    if (mode == "peak" && argc > 2) {
        return Peak(argv + 2);
    }
    std::fprintf(stderr,
                 "usage: romwick_cli_bench corpus|headers|read|read-sum|synced-copy|peak ...\n");
    return 2;
}
