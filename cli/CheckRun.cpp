// The jobs of a check, the tree of paths that they grow, and the writer that
// walks it in order.

#include "CheckRun.h"

#include "CartWalk.h"
#include "ProgressLine.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace cli {

namespace {

// The paths of a run in their order, a tree that the jobs grow and the writer
// walks: each path given, and in each folder, once listed, its carts and folders
// by name. Jobs list folders first, so that all of them have work soon, and
// check the carts found in any order; the writer writes each result in its place,
// so the output is the same for any number of jobs.
class CheckRun {
  public:
    explicit CheckRun(const CheckOptions& options);
    // Where the writer stops early, as when the output fails, the jobs take no more work.
    ~CheckRun() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        workAdded_.notify_all();
        jobs_.clear();
    }

    // As many jobs as asked for, but where no folder is given, no more than
    // there are carts: a run over one cart starts one.
    void StartJobs();

    // Waits for each path's result in turn, writes it, and counts it.
    OutcomeCounts WriteInOrder(std::ostream& out);

  private:
    // Thousands of these stand listed before they are written: a cart in a
    // folder holds only its name there (short enough not to need the heap).
    struct PathNode {
        enum class Kind { Given, Folder, Cart };
        Kind kind;
        // The path as given, a folder's whole path, or a cart's name in its folder.
        std::string path;
        const PathNode* folder;
        // A cart's result once checked, or the message of a folder that can't be read.
        std::optional<CheckResult> result{};
        // A folder's carts and folders, once listed; never resized after, so
        // the jobs' pointers to them hold.
        bool listed = false;
        std::vector<PathNode> inside{};

        std::string WholePath() const {
            return kind == Kind::Cart && folder != nullptr ? EntryPath(folder->path, path) : path;
        }
    };

    // A job: takes folders to list and carts to check till none are left.
    void DoJob();
    // Both end under the lock.
    void CheckCartNode(PathNode& node, std::unique_lock<std::mutex>& lock);
    void ListFolderNode(PathNode& node, std::unique_lock<std::mutex>& lock);
    // Under the lock. The writer waits for one node only, and looks again every
    // tenth of a second for the progress line.
    void WakeWriterFor(const PathNode& node);

    const CheckOptions& options_;
    PathNode root_{PathNode::Kind::Folder, {}, nullptr};
    std::mutex mutex_;
    std::deque<PathNode*> toList_;
    std::deque<PathNode*> toCheck_;
    // Jobs at work on what toList_ gave them: each may bring more to do.
    std::size_t foldersBeingListed_ = 0;
    // The run ends, done or not: a job takes nothing more.
    bool stopped_ = false;
    // For the progress line: the carts found so far, and those with a result.
    std::size_t cartsFound_ = 0;
    std::size_t cartsDone_ = 0;
    const PathNode* awaited_ = nullptr;
    std::condition_variable workAdded_;
    std::condition_variable awaitedReady_;
    std::vector<std::jthread> jobs_;
};

CheckRun::CheckRun(const CheckOptions& options) : options_(options) {
    root_.inside.reserve(options.paths.size());
    for (const std::string& path : options.paths) {
        root_.inside.push_back({PathNode::Kind::Given, path, nullptr});
    }
    for (PathNode& given : root_.inside) {
        toList_.push_back(&given);
    }
    // Each path given counts as a cart till it is found to be a folder.
    cartsFound_ = toList_.size();
}

void CheckRun::StartJobs() {
    std::size_t wanted = options_.jobs;
    const std::vector<std::string>& paths = options_.paths;
    if (paths.size() < wanted && std::none_of(paths.begin(), paths.end(), IsFolderToWalk)) {
        wanted = paths.size();
    }
    for (std::size_t j = 0; j < wanted; ++j) {
        jobs_.emplace_back([this] { DoJob(); });
    }
}

void CheckRun::DoJob() {
    std::unique_lock lock(mutex_);
    for (;;) {
        workAdded_.wait(lock, [this] {
            return stopped_ || !toList_.empty() || !toCheck_.empty() || foldersBeingListed_ == 0;
        });
        if (stopped_) {
            return;
        }
        if (!toList_.empty()) {
            PathNode* node = toList_.front();
            toList_.pop_front();
            ++foldersBeingListed_;
            lock.unlock();
            // A path given may be a cart, found out only here.
            if (node->kind == PathNode::Kind::Given && !IsFolderToWalk(node->path)) {
                CheckCartNode(*node, lock);
            } else {
                ListFolderNode(*node, lock);
            }
            --foldersBeingListed_;
        } else if (!toCheck_.empty()) {
            PathNode* node = toCheck_.front();
            toCheck_.pop_front();
            lock.unlock();
            CheckCartNode(*node, lock);
        } else {
            // Nothing left to take, and no listing can bring more: wake the others to end too.
            workAdded_.notify_all();
            return;
        }
    }
}

void CheckRun::CheckCartNode(PathNode& node, std::unique_lock<std::mutex>& lock) {
    CheckResult result = CheckCartAt(node.WholePath(), options_);
    lock.lock();
    node.kind = PathNode::Kind::Cart;
    node.result = std::move(result);
    ++cartsDone_;
    WakeWriterFor(node);
}

void CheckRun::ListFolderNode(PathNode& node, std::unique_lock<std::mutex>& lock) {
    const std::string& path = node.path;
    FolderListing listing = ListFolder(path);
    std::vector<PathNode> inside;
    inside.reserve(listing.entries.size());
    for (WalkEntry& entry : listing.entries) {
        if (entry.folder) {
            inside.push_back({PathNode::Kind::Folder, EntryPath(path, entry.name), &node});
        } else {
            inside.push_back({PathNode::Kind::Cart, std::move(entry.name), &node});
        }
    }
    lock.lock();
    if (node.kind == PathNode::Kind::Given) {
        --cartsFound_;
    }
    node.kind = PathNode::Kind::Folder;
    node.inside = std::move(inside);
    node.listed = true;
    for (PathNode& child : node.inside) {
        if (child.kind == PathNode::Kind::Folder) {
            toList_.push_back(&child);
        } else {
            toCheck_.push_back(&child);
            ++cartsFound_;
        }
    }
    if (!listing.error.empty()) {
        // On the progress line, as a cart that could not be read.
        ++cartsFound_;
        ++cartsDone_;
        node.result = UnreadableFolderResult(path, listing.error, options_);
    }
    workAdded_.notify_all();
    WakeWriterFor(node);
}

void CheckRun::WakeWriterFor(const PathNode& node) {
    if (&node == awaited_) {
        awaitedReady_.notify_one();
    }
}

OutcomeCounts CheckRun::WriteInOrder(std::ostream& out) {
    OutcomeCounts counts;
    ProgressLine progress;
    // The folders being written, each with the index of its next node.
    std::vector<std::pair<PathNode*, std::size_t>> open{{&root_, 0}};
    while (!open.empty()) {
        PathNode& folder = *open.back().first;
        const std::size_t next = open.back().second++;
        if (next == folder.inside.size()) {
            // No job holds a node in a folder that is written out.
            folder.inside = {};
            open.pop_back();
            continue;
        }
        PathNode& node = folder.inside[next];
        std::optional<CheckResult> result;
        {
            std::unique_lock lock(mutex_);
            awaited_ = &node;
            const auto ready = [&node] { return node.listed || node.result; };
            // The wait looks under the lock before it sleeps, so that no result is missed;
            // between waits, the progress line.
            while (progress.Show(cartsDone_, cartsFound_),
                   !awaitedReady_.wait_for(lock, std::chrono::milliseconds(100), ready)) {
            }
            result = std::move(node.result);
        }
        if (result) {
            progress.Clear();
            WriteResult(out, *result);
            counts.Count(result->outcome);
        }
        if (node.listed) {
            open.emplace_back(&node, 0);
        }
    }
    return counts;
}

} // namespace

OutcomeCounts CheckInOrder(const CheckOptions& options, std::ostream& out) {
    CheckRun run(options);
    run.StartJobs();
    return run.WriteInOrder(out);
}

} // namespace cli
