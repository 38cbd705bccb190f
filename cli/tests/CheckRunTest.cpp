// The check's run in this process, through its jobs' seam: threads that can't
// be had, memory that runs out, and the window that bounds the results kept;
// and the progress line's text.

#include "CheckRun.h"
#include "CheckCommand.h"
#include "JobSeam.h"
#include "ProgressLine.h"
#include "TestCarts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <sstream>
#include <system_error>

namespace cli {
namespace {

namespace fs = std::filesystem;
using cart::testing::Bytes;
using cart::testing::TempDir;

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs check over path in this process, with the seam installed that the test has.
Ran Check(const std::string& path, std::size_t jobs, bool json = false) {
    CheckOptions options;
    options.paths = {path};
    options.jobs = jobs;
    options.json = json;
    std::ostringstream out;
    ::testing::internal::CaptureStderr();
    const int status = RunCheck(options, out);
    return {status, out.str(), ::testing::internal::GetCapturedStderr()};
}

// Carts in nested folders, some that start and some that don't, and a folder
// that is a path given twice.
class CheckRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (std::uint32_t i = 0; i < 40; ++i) {
            const std::string folder =
                dir.Path(std::to_string(i % 4) + "/" + std::to_string(i % 3));
            fs::create_directories(folder);
            Bytes cart = cart::testing::MakeStartingCart(32768, i + 1);
            if (i % 5 == 0) {
                cart[cart::ComplementOffset] += 1;
            }
            cart::testing::WriteFile(folder + "/" + std::to_string(i) + ".gb", cart);
        }
    }

    std::string Root() const { return dir.Root().string(); }

    TempDir dir;
};

// Refuses the thread creations that refuse picks (by their number from 0), as
// std::thread refuses where the system has no thread to give.
class RefusingThreads : public JobSeam {
  public:
    explicit RefusingThreads(std::function<bool(std::size_t)> refuse)
        : refuse_(std::move(refuse)) {}

    std::thread StartJob(std::function<void()> job) override {
        if (refuse_(asked_++)) {
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        ++started_;
        return JobSeam::StartJob(std::move(job));
    }
    std::size_t Started() const { return started_; }

  private:
    std::function<bool(std::size_t)> refuse_;
    std::size_t asked_ = 0;
    std::size_t started_ = 0;
};

TEST_F(CheckRunTest, AThreadThatCantBeHadIsAJobFewerAndNoneAtAllEndsTheRunWithOneLine) {
    struct Refusal {
        std::string name;
        std::function<bool(std::size_t)> refuse;
        std::size_t started;
    };
    const std::vector<Refusal> refusals = {
        {"the first", [](std::size_t n) { return n == 0; }, 5},
        {"a middle one", [](std::size_t n) { return n == 3; }, 5},
        {"all but the first", [](std::size_t n) { return n > 0; }, 1},
        {"every one", [](std::size_t) { return true; }, 0},
    };
    const std::size_t openBefore = cart::testing::OpenFileCount();
    for (const bool json : {false, true}) {
        const Ran serial = Check(Root(), 1, json);
        ASSERT_EQ(serial.err, "");
        ASSERT_NE(serial.out, "");
        for (const Refusal& refusal : refusals) {
            SCOPED_TRACE(refusal.name + (json ? ", JSON" : ""));
            RefusingThreads seam(refusal.refuse);
            const ScopedJobSeam installed(seam);
            const Ran ran = Check(Root(), 6, json);
            EXPECT_EQ(seam.Started(), refusal.started);
            if (refusal.started > 0) {
                EXPECT_EQ(ran.out, serial.out);
                EXPECT_EQ(ran.status, serial.status);
                EXPECT_EQ(ran.err, "");
            } else {
                EXPECT_EQ(ran.status, 1);
                EXPECT_EQ(ran.out, "");
                EXPECT_EQ(ran.err, "romwick-cli: check: no job could start: Resource temporarily "
                                   "unavailable\n");
            }
        }
    }
    // Every folder's descriptor is closed, however the run ended.
    EXPECT_EQ(cart::testing::OpenFileCount(), openBefore);
}

// Runs out of memory as a job is about to read the cart whose path ends so.
class MemoryRunsOut : public JobSeam {
  public:
    explicit MemoryRunsOut(std::string ending) : ending_(std::move(ending)) {}
    void Reading(const std::string& path) override {
        if (path.ends_with(ending_)) {
            throw std::bad_alloc();
        }
    }

  private:
    std::string ending_;
};

TEST_F(CheckRunTest, MemoryThatRunsOutEndsTheRunWithOneLineAfterTheResultsBefore) {
    const std::string cart = "/1/2/17.gb";
    const Ran serial = Check(Root(), 1);
    const std::size_t before = serial.out.find(Root() + cart);
    ASSERT_NE(before, std::string::npos);
    for (const std::size_t jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        MemoryRunsOut seam(cart);
        const ScopedJobSeam installed(seam);
        const Ran ran = Check(Root(), jobs);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.err, "romwick-cli: check: out of memory\n");
        // Written in order up to the cart, none after it, and no summary.
        EXPECT_LE(ran.out.size(), before);
        EXPECT_EQ(serial.out.substr(0, ran.out.size()), ran.out);
        if (jobs == 1) {
            EXPECT_EQ(ran.out, serial.out.substr(0, before));
        }
    }
}

// Holds the read of the first cart till every other job waits, and keeps the
// most results that the run ever held for the writer.
class FirstCartHeld : public JobSeam {
  public:
    explicit FirstCartHeld(std::string first) : first_(std::move(first)) {}

    std::thread StartJob(std::function<void()> job) override {
        ++started_;
        return JobSeam::StartJob(std::move(job));
    }
    void Reading(const std::string& path) override {
        if (path != first_) {
            return;
        }
        std::unique_lock lock(mutex_);
        holding_ = true;
        released_.wait(lock, [this] { return release_; });
    }
    void Counted(std::size_t resultsHeld, std::size_t jobsWaiting) override {
        std::lock_guard lock(mutex_);
        mostHeld_ = std::max(mostHeld_, resultsHeld);
        if (holding_ && !release_ && jobsWaiting + 1 == started_) {
            heldWhenAllWaited_ = resultsHeld;
            release_ = true;
            released_.notify_all();
        }
    }

    std::size_t MostHeld() const { return mostHeld_; }
    std::size_t HeldWhenAllWaited() const { return heldWhenAllWaited_; }

  private:
    const std::string first_;
    std::atomic<std::size_t> started_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool holding_ = false;
    bool release_ = false;
    std::size_t mostHeld_ = 0;
    std::size_t heldWhenAllWaited_ = 0;
};

TEST(CheckRunWindow, ASlowFirstCartLetsNoMoreResultsWaitThanTheWindowHolds) {
    const std::size_t jobs = 4;
    const std::size_t window = ResultWindow(jobs);
    const TempDir dir;
    // Short carts: what matters is how many there are.
    const Bytes cart = cart::testing::MakeStartingCart(32768);
    const Bytes head(cart.begin(), cart.begin() + cart::HeaderEnd);
    for (std::size_t i = 0; i < window + 200; ++i) {
        const std::string number = std::to_string(10000 + i);
        cart::testing::WriteFile(dir.Path(number + ".gb"), head);
    }
    const Ran serial = Check(dir.Root().string(), 1);
    const Ran serialJson = Check(dir.Root().string(), 1, true);
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "JSON" : "text");
        FirstCartHeld seam(dir.Path("10000.gb"));
        const ScopedJobSeam installed(seam);
        const Ran ran = Check(dir.Root().string(), jobs, json);
        // The jobs filled the window and waited: all but the held one's results.
        EXPECT_EQ(seam.HeldWhenAllWaited(), window - 1);
        EXPECT_LE(seam.MostHeld(), window);
        EXPECT_EQ(ran.out, json ? serialJson.out : serial.out);
        EXPECT_EQ(ran.err, "");
    }
}

TEST(CheckProgress, TellsTheBytesOfLargeCartsOnlyAndRoundsThemDown) {
    constexpr std::uint64_t MB = std::uint64_t{1} << 20;
    const std::vector<std::pair<CheckProgress, std::string>> cases = {
        {{0, 1, 0, 0}, "Checked 0 of 1 carts"},
        {{3, 10, 50 * MB, 127 * MB}, "Checked 3 of 10 carts"},
        {{3, 10, 50 * MB, 128 * MB}, "Checked 3 of 10 carts, 50 of 128 MB"},
        {{0, 1, 1023 * MB + MB / 2, 1023 * MB + MB / 2}, "Checked 0 of 1 carts, 1023 of 1023 MB"},
        {{3, 10, 1229 * MB, 4096 * MB}, "Checked 3 of 10 carts, 1.2 of 4.0 GB"},
        {{0, 1, 1024 * 1024 * MB - 1, 1024 * 1024 * MB},
         "Checked 0 of 1 carts, 1023.9 of 1024.0 GB"},
    };
    for (const auto& [progress, text] : cases) {
        EXPECT_EQ(ProgressText(progress), text);
    }
}

} // namespace
} // namespace cli
