// Makes every file call of a load and of a save fail in turn, and checks what
// each failure leaves behind; interrupted and short calls must not show at all.

#include "CartError.h"
#include "CartFiles.h"
#include "CheckValues.h"
#include "OsFiles.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace cart {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FakeFields;
using testing::ReadFile;

enum class Fault { None, Error, Interrupt, Short };

// Passes every call on to the OS but the one at a given place in the sequence.
class FaultyFiles : public OsFiles {
  public:
    FaultyFiles(std::size_t at, Fault fault, int error) : at_(at), fault_(fault), error_(error) {}

    const std::vector<std::string>& Trace() const { return trace_; }

    int Open(const char* path, int flags, mode_t mode) override {
        return Hit("open") ? Fail() : OsFiles::Open(path, flags, mode);
    }
    ssize_t Read(int fd, void* buffer, size_t count) override {
        if (Hit("read")) {
            return fault_ == Fault::Short ? OsFiles::Read(fd, buffer, (count + 1) / 2) : Fail();
        }
        return OsFiles::Read(fd, buffer, count);
    }
    ssize_t Write(int fd, const void* bytes, size_t count) override {
        if (Hit("write")) {
            return fault_ == Fault::Short ? OsFiles::Write(fd, bytes, (count + 1) / 2) : Fail();
        }
        return OsFiles::Write(fd, bytes, count);
    }
    ssize_t WriteAt(int fd, const void* bytes, size_t count, off_t offset) override {
        if (Hit("pwrite")) {
            return fault_ == Fault::Short ? OsFiles::WriteAt(fd, bytes, (count + 1) / 2, offset)
                                          : Fail();
        }
        return OsFiles::WriteAt(fd, bytes, count, offset);
    }
    int Close(int fd) override {
        // Linux frees the descriptor whatever close returns.
        const int result = OsFiles::Close(fd);
        return Hit("close") ? Fail() : result;
    }
    int Status(int fd, struct stat* status) override {
        return Hit("fstat") ? Fail() : OsFiles::Status(fd, status);
    }
    int Sync(int fd) override { return Hit("fsync") ? Fail() : OsFiles::Sync(fd); }
    int SetMode(int fd, mode_t mode) override {
        return Hit("fchmod") ? Fail() : OsFiles::SetMode(fd, mode);
    }
    int Rename(const char* from, const char* to) override {
        return Hit("rename") ? Fail() : OsFiles::Rename(from, to);
    }

  private:
    bool Hit(const char* call) {
        trace_.push_back(call);
        return fault_ != Fault::None && trace_.size() - 1 == at_;
    }
    int Fail() {
        if (fault_ == Fault::Interrupt) {
            // Once interrupted, the retry goes through.
            fault_ = Fault::None;
            errno = EINTR;
            return -1;
        }
        errno = error_;
        return -1;
    }

    std::size_t at_;
    Fault fault_;
    int error_;
    std::vector<std::string> trace_;
};

// Only reads and writes can be made short; a short answer elsewhere means nothing.
bool CanBeShort(const std::string& call) {
    return call == "read" || call == "write" || call == "pwrite";
}

// SaveFromOtherCart: Filename names another cart than the one loaded, so that
// the save mends the checksum that it has written.
enum class Job { Load, SaveToNewFile, SaveOverOtherCart, SaveOntoSource, SaveFromOtherCart };

const char* JobName(Job job) {
    switch (job) {
    case Job::Load:
        return "Load";
    case Job::SaveToNewFile:
        return "SaveToNewFile";
    case Job::SaveOverOtherCart:
        return "SaveOverOtherCart";
    case Job::SaveOntoSource:
        return "SaveOntoSource";
    case Job::SaveFromOtherCart:
        return "SaveFromOtherCart";
    }
    return "";
}

void PrintTo(Job job, std::ostream* os) {
    *os << JobName(job);
}

struct Outcome {
    std::string error;
    std::vector<std::string> trace;
    std::map<Field, std::string> fields;
    CartState cart;
    std::map<std::string, Bytes> files; // every file in the folder, by name
};

// Every run uses the same folder, emptied first, so that runs compare path for path.
struct Setup {
    explicit Setup(const testing::TempDir& folder) : dir(folder) {
        for (const auto& entry : fs::directory_iterator(dir.Root())) {
            fs::remove_all(entry.path());
        }
    }
    const testing::TempDir& dir;
    CartState cart;
    FakeFields fields;
};

std::string PreviousPath(const Setup& setup) {
    return setup.dir.Path("previous.gb");
}
std::string SourcePath(const Setup& setup) {
    return setup.dir.Path("source.gb");
}

// A fresh folder with two carts, one of them loaded and retitled.
void Prepare(Setup& setup, Job job) {
    testing::WriteFile(PreviousPath(setup), testing::MakeCart(40000, 1));
    testing::WriteFile(SourcePath(setup), testing::MakeCart(65536, 2));
    LoadValues(setup.cart, setup.fields,
               job == Job::Load ? PreviousPath(setup) : SourcePath(setup));
    setup.fields.SetText(Field::CartName, "FAULTY");
    if (job == Job::SaveFromOtherCart) {
        setup.fields.SetText(Field::CartFileName, PreviousPath(setup));
    }
}

void Capture(const Setup& setup, Outcome& outcome) {
    outcome.fields = setup.fields.All();
    outcome.cart = setup.cart;
    for (const auto& entry : fs::directory_iterator(setup.dir.Root())) {
        outcome.files[entry.path().filename().string()] = ReadFile(entry.path().string());
    }
}

// What there is before the job runs.
Outcome Prepared(const testing::TempDir& folder, Job job) {
    Setup setup(folder);
    Prepare(setup, job);
    Outcome outcome;
    Capture(setup, outcome);
    return outcome;
}

// What there is once the save's calc has run, before it opens any file.
Outcome Calculated(const testing::TempDir& folder, Job job) {
    Setup setup(folder);
    Prepare(setup, job);
    CalcValues(setup.cart, setup.fields);
    Outcome outcome;
    Capture(setup, outcome);
    return outcome;
}

// Runs the job in a fresh folder with the given fault.
Outcome RunJob(const testing::TempDir& folder, Job job, std::size_t at, Fault fault, int error) {
    Setup setup(folder);
    Prepare(setup, job);
    const std::size_t openBefore = testing::OpenFileCount();
    FaultyFiles files(at, fault, error);
    Outcome outcome;
    try {
        ScopedOsFiles installed(files);
        switch (job) {
        case Job::Load:
            LoadValues(setup.cart, setup.fields, SourcePath(setup));
            break;
        case Job::SaveToNewFile:
            SaveCart(setup.cart, setup.fields, [&] { return setup.dir.Path("saved.gb"); });
            break;
        case Job::SaveOverOtherCart:
            SaveCart(setup.cart, setup.fields, [&] { return PreviousPath(setup); });
            break;
        case Job::SaveOntoSource:
            SaveCart(setup.cart, setup.fields, [&] { return SourcePath(setup); });
            break;
        case Job::SaveFromOtherCart:
            SaveCart(setup.cart, setup.fields, [&] { return setup.dir.Path("saved.gb"); });
            break;
        }
    } catch (const CartError& e) {
        outcome.error = e.what();
    }
    EXPECT_EQ(testing::OpenFileCount(), openBefore) << "a file was left open";
    outcome.trace = files.Trace();
    Capture(setup, outcome);
    return outcome;
}

std::string MessageFor(int error) {
    switch (error) {
    case ENOENT:
        return "File not found";
    case EACCES:
        return "File access denied";
    case EMFILE:
        return "Too many open files";
    default:
        return "I/O error " + std::to_string(error);
    }
}

class FileFaults : public ::testing::TestWithParam<Job> {
  protected:
    void SetUp() override {
        clean = RunJob(dir, GetParam(), 0, Fault::None, 0);
        ASSERT_EQ(clean.error, "");
        before = Prepared(dir, GetParam());
        calculated = Calculated(dir, GetParam());
        if (GetParam() == Job::SaveFromOtherCart) {
            EXPECT_NE(std::find(clean.trace.begin(), clean.trace.end(), "pwrite"),
                      clean.trace.end())
                << "the checksum written was never mended";
        }
    }

    // What each job must leave when the call at `at` failed.
    void ExpectLeftBehind(std::size_t at, const Outcome& failed) {
        switch (GetParam()) {
        case Job::Load: {
            // The second open is the sum of the rest: by then the image is the new cart's.
            const auto secondOpen =
                std::find(std::find(clean.trace.begin(), clean.trace.end(), "open") + 1,
                          clean.trace.end(), "open");
            const bool imageRead = at >= std::size_t(secondOpen - clean.trace.begin());
            auto expectedFields = before.fields;
            expectedFields[Field::CartFileName] = clean.fields.at(Field::CartFileName);
            EXPECT_EQ(failed.fields, expectedFields);
            EXPECT_EQ(failed.cart.CartImage,
                      imageRead ? clean.cart.CartImage : before.cart.CartImage);
            EXPECT_EQ(failed.cart.RestSum, before.cart.RestSum);
            EXPECT_EQ(failed.cart.FileLength, before.cart.FileLength);
            break;
        }
        case Job::SaveToNewFile:
        case Job::SaveOverOtherCart:
        case Job::SaveOntoSource:
        case Job::SaveFromOtherCart:
            // The cart as the calc left it, which the save takes on only once done.
            EXPECT_EQ(failed.fields, calculated.fields);
            EXPECT_EQ(failed.cart.CartImage, calculated.cart.CartImage);
            EXPECT_EQ(failed.cart.RestSum, calculated.cart.RestSum);
            EXPECT_EQ(failed.cart.FileLength, calculated.cart.FileLength);
            // Each file whole: as it was, or as the save leaves it; none added.
            for (const auto& [name, bytes] : failed.files) {
                const auto asIn = [&](const Outcome& o) {
                    return o.files.count(name) && o.files.at(name) == bytes;
                };
                EXPECT_TRUE(asIn(before) || asIn(clean))
                    << name << " is damaged, or a temporary file stayed behind";
            }
            for (const auto& [name, bytes] : before.files) {
                EXPECT_TRUE(failed.files.count(name)) << name << " is gone";
            }
            break;
        }
    }

    testing::TempDir dir;
    Outcome clean;
    Outcome before;
    Outcome calculated;
};

TEST_P(FileFaults, EveryFailingCallIsReportedAndLosesNothing) {
    for (std::size_t at = 0; at < clean.trace.size(); ++at) {
        for (const int error : {ENOENT, EACCES, EMFILE, ENOSPC, EIO}) {
            SCOPED_TRACE(::testing::Message()
                         << clean.trace[at] << " #" << at << " fails with " << error);
            const Outcome failed = RunJob(dir, GetParam(), at, Fault::Error, error);
            EXPECT_EQ(failed.error, MessageFor(error));
            ExpectLeftBehind(at, failed);
        }
    }
}

TEST_P(FileFaults, InterruptedAndShortCallsAreRetried) {
    for (std::size_t at = 0; at < clean.trace.size(); ++at) {
        for (const Fault fault : {Fault::Interrupt, Fault::Short}) {
            if (fault == Fault::Short && !CanBeShort(clean.trace[at])) {
                continue;
            }
            SCOPED_TRACE(::testing::Message() << clean.trace[at] << " #" << at
                                              << (fault == Fault::Short ? " short" : " EINTR"));
            const Outcome retried = RunJob(dir, GetParam(), at, fault, 0);
            EXPECT_EQ(retried.error, "");
            EXPECT_EQ(retried.fields, clean.fields);
            EXPECT_EQ(retried.cart.CartImage, clean.cart.CartImage);
            EXPECT_EQ(retried.cart.RestSum, clean.cart.RestSum);
            EXPECT_EQ(retried.cart.FileLength, clean.cart.FileLength);
            EXPECT_EQ(retried.files, clean.files);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, FileFaults,
                         ::testing::Values(Job::Load, Job::SaveToNewFile, Job::SaveOverOtherCart,
                                           Job::SaveOntoSource, Job::SaveFromOtherCart),
                         [](const auto& info) { return JobName(info.param); });

} // namespace
} // namespace cart
