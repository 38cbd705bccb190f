// Kills a save onto the cart's own file at random moments: afterwards the file
// must always be one whole cart, the old one or the new one.

#include "CartFiles.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace cart {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

constexpr std::size_t CartSize = 64 << 20;
constexpr int Kills = 60;

// Loads the cart, retitles it and saves it onto itself, in a child process.
pid_t StartSave(const std::string& path, const std::string& title) {
    const pid_t child = ::fork();
    if (child == 0) {
        CartState cart;
        testing::FakeFields fields;
        LoadValues(cart, fields, path);
        fields.SetText(Field::CartName, title);
        SaveCart(cart, fields, [&] { return path; });
        ::_exit(0);
    }
    return child;
}

bool Finish(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SaveOntoSourceKilled, LeavesTheOldOrTheNewCart) {
    testing::TempDir dir;
    const std::string path = dir.Path("big cart.gb");
    testing::WriteFile(path, testing::MakeCart(CartSize));

    // The two carts the file may hold, and how long one save takes.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(Finish(StartSave(path, "KILLED A")));
    const auto saveTime = std::chrono::steady_clock::now() - started;
    const Bytes cartA = testing::ReadFile(path);
    ASSERT_TRUE(Finish(StartSave(path, "KILLED B")));
    const Bytes cartB = testing::ReadFile(path);
    ASSERT_NE(cartA, cartB);

    std::mt19937 random(20261220);
    std::uniform_int_distribution<long> delay(
        0, std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count() * 5 / 4);
    int killedBeforeTheEnd = 0;
    int damaged = 0;
    for (int i = 0; i < Kills; ++i) {
        const pid_t child = StartSave(path, i % 2 ? "KILLED B" : "KILLED A");
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        killedBeforeTheEnd += !Finish(child);
        const Bytes left = testing::ReadFile(path);
        damaged += left != cartA && left != cartB;
    }
    std::cout << Kills << " kills, " << killedBeforeTheEnd << " before the save finished, "
              << damaged << " damaged carts\n";
    EXPECT_EQ(damaged, 0);
    EXPECT_GT(killedBeforeTheEnd, Kills / 4) << "the kills should land during saves";

    ASSERT_TRUE(Finish(StartSave(path, "KILLED A")));
    EXPECT_EQ(testing::ReadFile(path), cartA);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Root()), fs::directory_iterator()), 1)
        << "a later save clears what a killed one left";
}

} // namespace
} // namespace cart
