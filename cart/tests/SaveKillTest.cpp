// Kills saves at random moments, onto the cart's own file and over another
// existing cart, in each of the ways a save can go: afterwards the destination
// must always be one whole cart, the one it held before the save or the one
// being saved.

#include "CartFiles.h"
#include "CartPadding.h"
#include "NoUnnamedFiles.h"
#include "OsFiles.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <optional>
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
// A padded save's source: a byte past 4 MiB, padded to 8 MiB, so that the
// padding is most of the save.
constexpr std::size_t ShortOfItsSize = (4 << 20) + 1;

using testing::NoUnnamedFiles;

struct KillCase {
    const char* name;
    bool ontoSource = false;
    // Saved by a plain user onto root's cart: written in place.
    bool asPlainUser = false;
    bool namedTemp = false;
    // The source padded to the next ROM size before the save.
    bool padded = false;
};

void PrintTo(const KillCase& c, std::ostream* os) {
    *os << c.name;
}

// Loads the source, retitles it and saves it to the destination, in a child process.
pid_t StartSave(const KillCase& c, const std::string& source, const std::string& destination,
                const std::string& title) {
    const pid_t child = ::fork();
    if (child == 0) {
        NoUnnamedFiles noUnnamedFiles;
        std::optional<ScopedOsFiles> installed;
        if (c.namedTemp) {
            installed.emplace(noUnnamedFiles);
        }
        std::optional<testing::AsPlainUser> plainUser;
        if (c.asPlainUser) {
            plainUser.emplace();
        }
        CartState cart;
        testing::FakeFields fields;
        LoadValues(cart, fields, source);
        fields.SetText(Field::CartName, title);
        if (c.padded) {
            PadToROMSize(cart);
        }
        SaveCart(cart, fields, [&] { return destination; });
        ::_exit(0);
    }
    return child;
}

bool Finish(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class SaveKilled : public ::testing::TestWithParam<KillCase> {};

TEST_P(SaveKilled, LeavesTheOldOrTheNewCart) {
    testing::TempDir dir;
    const std::string source = dir.Path("big cart.gb");
    const Bytes unsaved = testing::MakeCart(GetParam().padded ? ShortOfItsSize : CartSize);
    testing::WriteFile(source, unsaved);
    // Padded onto itself, the source is padded once saved: each save starts
    // from the cart before it.
    const bool restoreSource = GetParam().padded && GetParam().ontoSource;
    if (GetParam().asPlainUser) {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "only root can make a cart that belongs to someone else";
        }
        fs::permissions(source, fs::perms(0666));
    }
    const std::string destination = GetParam().ontoSource ? source : dir.Path("other cart.gb");
    // Over another cart, every kill starts from one that differs in every block,
    // so that a mix of the two would show wherever it lies.
    const Bytes other = testing::MakeCart(CartSize, 2);
    if (!GetParam().ontoSource) {
        testing::WriteFile(destination, other);
    }

    // The two carts a save may leave, and how long one save takes.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(Finish(StartSave(GetParam(), source, destination, "KILLED A")));
    const auto saveTime = std::chrono::steady_clock::now() - started;
    const Bytes cartA = testing::ReadFile(destination);
    if (restoreSource) {
        testing::WriteFile(source, unsaved);
    }
    ASSERT_TRUE(Finish(StartSave(GetParam(), source, destination, "KILLED B")));
    const Bytes cartB = testing::ReadFile(destination);
    ASSERT_NE(cartA, cartB);

    std::mt19937 random(20261220);
    // A save's time varies with the machine's load, so the delays follow it: a
    // kill that came after the save had ended shortens the longest delay, one
    // that ended a save lengthens it a little. About five in six then land
    // inside a save, the rest just past its end, whatever the first took.
    long longestDelay =
        std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count() * 5 / 4;
    Bytes held = cartB;
    int killedBeforeTheEnd = 0;
    int damaged = 0;
    for (int i = 0; i < Kills; ++i) {
        if (!GetParam().ontoSource) {
            testing::WriteFile(destination, other);
            held = other;
        } else if (restoreSource) {
            testing::WriteFile(source, unsaved);
            held = unsaved;
        }
        const Bytes& saving = i % 2 ? cartB : cartA;
        const pid_t child =
            StartSave(GetParam(), source, destination, i % 2 ? "KILLED B" : "KILLED A");
        std::this_thread::sleep_for(std::chrono::microseconds(
            std::uniform_int_distribution<long>(0, longestDelay)(random)));
        ::kill(child, SIGKILL);
        const bool killedInTheSave = !Finish(child);
        killedBeforeTheEnd += killedInTheSave;
        longestDelay = killedInTheSave ? longestDelay * 17 / 16 + 1 : longestDelay * 3 / 4 + 1;
        Bytes left = testing::ReadFile(destination);
        damaged += left != held && left != saving;
        held = std::move(left);
    }
    std::cout << GetParam().name << ": " << Kills << " kills, " << killedBeforeTheEnd
              << " before the save finished, " << damaged << " damaged carts\n";
    EXPECT_EQ(damaged, 0);
    EXPECT_GT(killedBeforeTheEnd, Kills / 4) << "the kills should land during saves";

    if (restoreSource) {
        testing::WriteFile(source, unsaved);
    }
    ASSERT_TRUE(Finish(StartSave(GetParam(), source, destination, "KILLED A")));
    EXPECT_EQ(testing::ReadFile(destination), cartA);
    const long files = GetParam().ontoSource ? 1 : 2;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Root()), fs::directory_iterator()), files)
        << "a later save clears what a killed one left";
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, SaveKilled,
    ::testing::Values(
        KillCase{.name = "OntoSource", .ontoSource = true},
        KillCase{.name = "OverOtherCart", .ontoSource = false},
        KillCase{.name = "OntoAnotherUsersSource", .ontoSource = true, .asPlainUser = true},
        KillCase{.name = "OverOtherCartByName", .ontoSource = false, .namedTemp = true},
        KillCase{.name = "OntoSourcePadded", .ontoSource = true, .padded = true},
        KillCase{.name = "OverOtherCartPadded", .ontoSource = false, .padded = true},
        KillCase{.name = "OverOtherCartByNamePadded",
                 .ontoSource = false,
                 .namedTemp = true,
                 .padded = true}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace cart
