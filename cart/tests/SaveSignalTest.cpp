// Sends SIGINT, SIGTERM and SIGHUP to a process in the middle of saving a large
// cart. Through a temporary file the save is given up: no temporary file is
// left and the destination is as it was. Written in place, the write and its
// sync end first. Either way the process then ends by the signal, as if the
// signal had killed it; an ignored one stays ignored, and the program's own
// handler runs once the save has ended as a Cancel ends it.

#include "CartError.h"
#include "CartFiles.h"
#include "CartPadding.h"
#include "OsFiles.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <thread>

namespace cart {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

constexpr std::size_t CartSize = 16 << 20;
// A padded save's source: a byte past 1 MiB, padded to 2 MiB, so that the
// write the signal follows (see SavingFiles) is one of the padding's.
constexpr std::size_t ShortOfItsSize = (1 << 20) + 1;

// How the save reaches its destination.
enum class Way {
    // A new file, through a named temporary file.
    NewFile,
    // Over another cart, through a named temporary file renamed over it.
    OverOtherCart,
    // Over a hard-linked cart, truncated and written in place.
    InPlace,
    // Over the loaded cart itself in place, as where the new file could not
    // have the old one's attributes.
    OverSource,
};

// Where the signal goes, and what the program has made of it before the save.
enum class Receiver {
    // To the process, whose one thread is saving.
    Process,
    // To another thread than the saving one, which blocks it.
    AnotherThread,
    // Ignored by the program, as under nohup.
    Ignored,
    // Caught by a handler of the program's own.
    OwnHandler,
};

struct SignalCase {
    const char* name;
    int signal;
    Way way;
    Receiver receiver = Receiver::Process;
    // The source padded to the next ROM size before the save.
    bool padded = false;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

bool WritesInPlace(Way way) {
    return way == Way::InPlace || way == Way::OverSource;
}

// What the saving child tells the test through a pipe.
constexpr char Writing = 'W'; // part of the cart is written: the signal may come
constexpr char Synced = 'S';  // a file was synced
constexpr char Handled = 'H'; // the program's own handler ran

int notifyFd = -1;

void Tell(char what) {
    [[maybe_unused]] const ssize_t ignored = ::write(notifyFd, &what, 1);
}

extern "C" void OwnHandler(int) {
    Tell(Handled);
}

// No unnamed temporary files, so that a killed save would leave a named one;
// a pause after the first writes, for the signal to land in; each sync told.
class SavingFiles : public OsFiles {
  public:
    explicit SavingFiles(bool noAttributes) : noAttributes_(noAttributes) {}

    int OpenAt(int folder, const char* name, int flags, mode_t mode) override {
        return (flags & O_TMPFILE) == O_TMPFILE ? Refuse(EOPNOTSUPP)
                                                : OsFiles::OpenAt(folder, name, flags, mode);
    }
    ssize_t Write(int fd, const void* bytes, size_t count) override {
        if (++writes_ == 64) {
            Tell(Writing);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return OsFiles::Write(fd, bytes, count);
    }
    int Sync(int fd) override {
        const int result = OsFiles::Sync(fd);
        if (result == 0) {
            Tell(Synced);
        }
        return result;
    }
    int SetAttribute(int fd, const char* name, const void* value, size_t size) override {
        return noAttributes_ ? Refuse(EPERM) : OsFiles::SetAttribute(fd, name, value, size);
    }

  private:
    static int Refuse(int error) {
        errno = error;
        return -1;
    }

    bool noAttributes_;
    int writes_ = 0;
};

constexpr int SaveCancelled = 3;

// Loads the source, retitles it and saves it to the destination, in a child
// that tells the test through notify.
pid_t StartSave(const SignalCase& c, const std::string& source, const std::string& destination,
                int notify) {
    const pid_t child = ::fork();
    if (child != 0) {
        return child;
    }
    notifyFd = notify;
    switch (c.receiver) {
    case Receiver::Process:
        break;
    case Receiver::AnotherThread: {
        // Started before the block, so that it takes the signal.
        std::thread([] {
            for (;;) {
                ::pause();
            }
        }).detach();
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            sigaddset(&held, signal);
        }
        ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
        break;
    }
    case Receiver::Ignored:
        std::signal(c.signal, SIG_IGN);
        break;
    case Receiver::OwnHandler:
        std::signal(c.signal, OwnHandler);
        break;
    }
    SavingFiles files(c.way == Way::OverSource);
    const ScopedOsFiles installed(files);
    CartState cart;
    testing::FakeFields fields;
    LoadValues(cart, fields, source);
    fields.SetText(Field::CartName, "SIGNALLED");
    if (c.padded) {
        PadToROMSize(cart);
    }
    try {
        SaveCart(cart, fields, [&] { return destination; });
    } catch (const CartCancelled&) {
        ::_exit(SaveCancelled);
    }
    ::_exit(0);
}

std::set<std::string> Names(const testing::TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Root())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class SaveSignalled : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SaveSignalled, EndsTheSaveWholeThenTheProgram) {
    const SignalCase& c = GetParam();
    const testing::TempDir dir;
    const std::string source = dir.Path("big cart.gb");
    testing::WriteFile(source, testing::MakeCart(c.padded ? ShortOfItsSize : CartSize, 1));
    std::string destination = dir.Path("other cart.gb");
    switch (c.way) {
    case Way::NewFile:
        destination = dir.Path("new cart.gb");
        break;
    case Way::OverOtherCart:
        testing::WriteFile(destination, testing::MakeCart(CartSize, 2));
        break;
    case Way::InPlace:
        testing::WriteFile(destination, testing::MakeCart(CartSize, 2));
        fs::create_hard_link(destination, dir.Path("twin.gb"));
        break;
    case Way::OverSource:
        destination = source;
        ASSERT_EQ(::setxattr(source.c_str(), "user.romwick", "kept", 4, 0), 0);
        break;
    }

    // The cart that the save writes, made aside without a signal.
    Bytes saved;
    {
        CartState cart;
        testing::FakeFields fields;
        LoadValues(cart, fields, source);
        fields.SetText(Field::CartName, "SIGNALLED");
        if (c.padded) {
            PadToROMSize(cart);
        }
        SaveCart(cart, fields, [&] { return dir.Path("aside.gb"); });
        saved = testing::ReadFile(dir.Path("aside.gb"));
        fs::remove(dir.Path("aside.gb"));
    }
    const std::set<std::string> names = Names(dir);
    const Bytes before = fs::exists(destination) ? testing::ReadFile(destination) : Bytes();

    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const pid_t child = StartSave(c, source, destination, pipe[1]);
    ::close(pipe[1]);
    std::string told;
    char what = 0;
    while (::read(pipe[0], &what, 1) == 1) {
        told += what;
        if (what == Writing) {
            ::kill(child, c.signal);
        }
    }
    ::close(pipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_NE(told.find(Writing), std::string::npos) << "the save never got to its writes";
    const std::string afterTheSignal = told.substr(told.find(Writing));

    switch (c.receiver) {
    case Receiver::Ignored:
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(testing::ReadFile(destination), saved);
        return;
    case Receiver::OwnHandler: {
        // Written in place, the save ends as it would have without the signal.
        const int exitStatus = WritesInPlace(c.way) ? 0 : SaveCancelled;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == exitStatus) << status;
        EXPECT_NE(afterTheSignal.find(Handled), std::string::npos);
        break;
    }
    case Receiver::Process:
    case Receiver::AnotherThread:
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        break;
    }
    if (WritesInPlace(c.way)) {
        EXPECT_NE(afterTheSignal.find(Synced), std::string::npos)
            << "the program ended before the cart written in place was synced";
        EXPECT_EQ(testing::ReadFile(destination), saved);
    } else if (c.way == Way::NewFile) {
        EXPECT_FALSE(fs::exists(destination));
    } else {
        EXPECT_EQ(testing::ReadFile(destination), before);
    }
    EXPECT_EQ(Names(dir), names) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SaveSignalled,
    ::testing::Values(
        SignalCase{"InterruptedNewFile", SIGINT, Way::NewFile},
        SignalCase{"InterruptedOverOtherCart", SIGINT, Way::OverOtherCart},
        SignalCase{"InterruptedInPlace", SIGINT, Way::InPlace},
        SignalCase{"InterruptedOverSource", SIGINT, Way::OverSource},
        SignalCase{"TerminatedNewFile", SIGTERM, Way::NewFile},
        SignalCase{"TerminatedOverOtherCart", SIGTERM, Way::OverOtherCart},
        SignalCase{"TerminatedInPlace", SIGTERM, Way::InPlace},
        SignalCase{"TerminatedOverSource", SIGTERM, Way::OverSource},
        SignalCase{"HungUpNewFile", SIGHUP, Way::NewFile},
        SignalCase{"HungUpOverOtherCart", SIGHUP, Way::OverOtherCart},
        SignalCase{"HungUpInPlace", SIGHUP, Way::InPlace},
        SignalCase{"HungUpOverSource", SIGHUP, Way::OverSource},
        SignalCase{"TerminatedOnAnotherThread", SIGTERM, Way::OverOtherCart,
                   Receiver::AnotherThread},
        SignalCase{"InterruptedOnAnotherThreadInPlace", SIGINT, Way::InPlace,
                   Receiver::AnotherThread},
        SignalCase{"HungUpWhileIgnored", SIGHUP, Way::OverOtherCart, Receiver::Ignored},
        SignalCase{"TerminatedIntoItsOwnHandler", SIGTERM, Way::OverOtherCart,
                   Receiver::OwnHandler},
        SignalCase{"TerminatedIntoItsOwnHandlerInPlace", SIGTERM, Way::InPlace,
                   Receiver::OwnHandler},
        SignalCase{"InterruptedPaddingNewFile", SIGINT, Way::NewFile, Receiver::Process, true},
        SignalCase{"TerminatedPaddingOverOtherCart", SIGTERM, Way::OverOtherCart, Receiver::Process,
                   true},
        SignalCase{"HungUpPaddingInPlace", SIGHUP, Way::InPlace, Receiver::Process, true},
        SignalCase{"InterruptedPaddingOverSource", SIGINT, Way::OverSource, Receiver::Process,
                   true}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace cart
