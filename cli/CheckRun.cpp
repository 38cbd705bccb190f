// The jobs of a check, which grow the tree of its paths, and the writer that
// walks it in order.

#include "CheckRun.h"

#include "CartWalk.h"
#include "CheckTree.h"
#include "JobSeam.h"
#include "ProgressLine.h"
#include "RunFailure.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace cli {

namespace {

// Jobs list folders and check carts, taking them in the order written (see
// WorkOrder); the writer writes each result in its place, so the output is the
// same for any number of jobs.
class CheckRun {
  public:
    explicit CheckRun(const CheckOptions& options);
    // Stops the jobs, and waits for those at work.
    ~CheckRun();

    // As many jobs as asked for, or as there are threads, but where no folder
    // is given, no more than there are carts: a run over one cart starts one.
    void StartJobs();

    // Waits for each path's result in turn, writes it, and counts it.
    OutcomeCounts WriteInOrder(std::ostream& out);

  private:
    using Work = WorkOrder::Work;
    // A job: takes folders to list and carts to check till none are left.
    void RunJob(JobBytes& bytes);
    void DoJob(JobBytes& bytes);
    // Both end under the lock, with the descriptor of a folder whose entries
    // are all opened in toClose.
    void CheckCartNode(PathNode& node, const std::string& path, JobBytes& bytes,
                       FolderDescriptor& toClose, std::unique_lock<std::mutex>& lock);
    void ListFolderNode(PathNode& node, const std::string& path, FolderDescriptor& toClose,
                        std::unique_lock<std::mutex>& lock);
    // Under the lock: node's result or listing is there to be written.
    void Ready(const PathNode& node);
    // Ends the run with failure, which the writer raises.
    void Fail(std::exception_ptr failure);
    CheckProgress Progress() const;

    const CheckOptions& options_;
    JobSeam& seam_;
    ProgressLine progress_;
    PathNode root_{PathNode::Kind::Folder, {}};
    std::mutex mutex_;
    WorkOrder order_;
    std::size_t resultsHeld_ = 0;
    std::size_t jobsWaiting_ = 0;
    // For the progress line: the carts found so far, and those with a result.
    std::size_t cartsFound_ = 0;
    std::size_t cartsDone_ = 0;
    const PathNode* awaited_ = nullptr;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::condition_variable workChanged_;
    std::condition_variable awaitedReady_;
    std::vector<JobBytes> bytes_;
    std::vector<std::thread> jobs_;
};

CheckRun::CheckRun(const CheckOptions& options)
    : options_(options), seam_(InstalledJobSeam()),
      order_(WithPathsGiven(root_, options.paths), ResultWindow(options.jobs)),
      // Each path given counts as a cart till it is found to be a folder.
      cartsFound_(options.paths.size()), bytes_(std::max<std::size_t>(options.jobs, 1)) {}

CheckRun::~CheckRun() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workChanged_.notify_all();
    for (std::thread& job : jobs_) {
        job.join();
    }
}

void CheckRun::StartJobs() {
    std::size_t wanted = bytes_.size();
    const std::vector<std::string>& paths = options_.paths;
    if (paths.size() < wanted && std::none_of(paths.begin(), paths.end(), IsFolderToWalk)) {
        wanted = paths.size();
    }
    jobs_.reserve(wanted);
    std::optional<std::system_error> refused;
    for (std::size_t j = 0; j < wanted; ++j) {
        // A thread that can't be had is a job fewer: the others do its work.
        try {
            jobs_.push_back(seam_.StartJob([this, &bytes = bytes_[j]] { RunJob(bytes); }));
        } catch (const std::system_error& error) {
            refused = error;
        }
    }
    if (wanted > 0 && jobs_.empty()) {
        throw RunFailure("check: no job could start: " + refused->code().message());
    }
}

void CheckRun::RunJob(JobBytes& bytes) {
    // Whatever ends a job ends the run, and the writer tells of it.
    try {
        DoJob(bytes);
    } catch (...) {
        Fail(std::current_exception());
    }
}

void CheckRun::DoJob(JobBytes& bytes) {
    // Closed out of the lock, after it.
    FolderDescriptor toClose;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (order_.Done()) {
            // Wake the others to end too.
            workChanged_.notify_all();
            return;
        }
        const std::optional<Work> work = order_.TakeNext(awaited_);
        if (!work) {
            ++jobsWaiting_;
            seam_.Counted(resultsHeld_, jobsWaiting_);
            workChanged_.wait(lock);
            --jobsWaiting_;
            continue;
        }
        // Where more may be taken, by a folder closed or the writer's next, the
        // jobs waiting wake one another in turn.
        if (jobsWaiting_ > 0 && order_.MayTake(awaited_)) {
            workChanged_.notify_one();
        }
        PathNode& node = *work->node;
        lock.unlock();
        toClose.Close();
        const std::string path = WholePath(node);
        // A path given may be a cart, found out only here.
        if (node.kind == PathNode::Kind::Cart ||
            (node.kind == PathNode::Kind::Given && !IsFolderToWalk(path))) {
            CheckCartNode(node, path, bytes, toClose, lock);
        } else {
            ListFolderNode(node, path, toClose, lock);
        }
        order_.Finished(*work);
        if (node.kind != PathNode::Kind::Cart) {
            workChanged_.notify_all();
        }
        Ready(node);
    }
}

void CheckRun::CheckCartNode(PathNode& node, const std::string& path, JobBytes& bytes,
                             FolderDescriptor& toClose, std::unique_lock<std::mutex>& lock) {
    seam_.Reading(path);
    // Counted only for a progress line to show, so that no read looks its length up for nothing.
    auto result = std::make_unique<CheckResult>(
        CheckEntry(node, path, progress_.OnTerminal() ? bytes.Counter() : nullptr, options_));
    bytes.Clear();
    lock.lock();
    toClose = order_.Opened(node);
    order_.Kept(*result);
    node.result = std::move(result);
    ++resultsHeld_;
    ++cartsDone_;
}

void CheckRun::ListFolderNode(PathNode& node, const std::string& path, FolderDescriptor& toClose,
                              std::unique_lock<std::mutex>& lock) {
    std::unique_ptr<FolderEntries> listing;
    std::unique_ptr<CheckResult> unreadable;
    std::size_t carts = 0;
    // The listing's descriptor is closed here where its folder holds no entries.
    if (FolderListing listed = ListEntry(node, path); listed.error.empty()) {
        listing = EntriesOf(listed, node);
        carts =
            std::count_if(listing->inside.begin(), listing->inside.end(),
                          [](const PathNode& entry) { return entry.kind == PathNode::Kind::Cart; });
    } else {
        unreadable =
            std::make_unique<CheckResult>(UnreadableFolderResult(path, listed.error, options_));
    }
    lock.lock();
    toClose = order_.Opened(node);
    if (node.kind == PathNode::Kind::Given) {
        --cartsFound_;
    }
    if (listing) {
        cartsFound_ += carts;
        node.listing = std::move(listing);
    } else {
        // Counted as a cart that could not be read.
        ++cartsFound_;
        ++cartsDone_;
        ++resultsHeld_;
        order_.Kept(*unreadable);
        node.result = std::move(unreadable);
    }
}

void CheckRun::Ready(const PathNode& node) {
    if (node.result) {
        seam_.Counted(resultsHeld_, jobsWaiting_);
    }
    // The writer waits for one node only, and looks again every tenth of a
    // second for the progress line.
    if (&node == awaited_) {
        awaitedReady_.notify_one();
    }
}

void CheckRun::Fail(std::exception_ptr failure) {
    {
        std::lock_guard lock(mutex_);
        if (!failure_) {
            failure_ = std::move(failure);
        }
        stopping_ = true;
    }
    workChanged_.notify_all();
    awaitedReady_.notify_all();
}

CheckProgress CheckRun::Progress() const {
    CheckProgress progress{cartsDone_, cartsFound_};
    for (const JobBytes& bytes : bytes_) {
        bytes.AddTo(progress);
    }
    return progress;
}

OutcomeCounts CheckRun::WriteInOrder(std::ostream& out) {
    OutcomeCounts counts;
    // The folders being written, each with the index of its next node.
    std::vector<std::pair<PathNode*, std::size_t>> open{{&root_, 0}};
    while (!open.empty()) {
        PathNode& folder = *open.back().first;
        const std::size_t next = open.back().second++;
        std::vector<PathNode>& inside = folder.listing->inside;
        if (next == inside.size()) {
            // No job holds a node of a folder that is written out.
            folder.listing.reset();
            open.pop_back();
            continue;
        }
        PathNode& node = inside[next];
        std::unique_ptr<CheckResult> result;
        {
            std::unique_lock lock(mutex_);
            awaited_ = &node;
            const auto ready = [&] { return node.listing || node.result || stopping_; };
            // A job paused by the window may take it now.
            if (!ready() && jobsWaiting_ > 0 && order_.MayTake(awaited_)) {
                workChanged_.notify_one();
            }
            // The wait looks under the lock before it sleeps, so that no result is missed;
            // between waits, the progress line.
            while (progress_.Show([this] { return Progress(); }),
                   !awaitedReady_.wait_for(lock, std::chrono::milliseconds(100), ready)) {
            }
            // Once the run has failed, what is done before it is still written.
            if (failure_ && !node.listing && !node.result) {
                std::rethrow_exception(failure_);
            }
            order_.Reached(node);
            if (node.result) {
                result = std::move(node.result);
                --resultsHeld_;
            }
            // One more may be taken: all the waiting jobs wait for the same.
            if (jobsWaiting_ > 0 && order_.MayTake(awaited_)) {
                workChanged_.notify_one();
            }
        }
        if (result) {
            progress_.Clear();
            WriteResult(out, *result);
            counts.Count(result->outcome);
        }
        if (node.listing) {
            open.emplace_back(&node, 0);
        }
    }
    return counts;
}

} // namespace

std::size_t ResultWindow(std::size_t jobs) {
    // Enough that a writer woken late on a busy machine, or a slow cart, rarely
    // holds the jobs up; and one more for each job.
    return 1024 + jobs;
}

OutcomeCounts CheckInOrder(const CheckOptions& options, std::ostream& out) {
    CheckRun run(options);
    run.StartJobs();
    return run.WriteInOrder(out);
}

} // namespace cli
