#pragma once

// The paths of a check in their order, a tree that the jobs grow and the
// writer walks, and the work still to take from it, a window ahead of the writer.

#include "CartFiles.h"
#include "CartWalk.h"
#include "CheckCommand.h"
#include "CheckOutput.h"

#include <cstddef>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct FolderEntries;

// Each path given, and in each folder, once listed, its carts and folders by
// name. Thousands of these stand listed in a large folder: a cart holds its
// name there, and its result only from its check to its writing.
struct PathNode {
    enum class Kind { Given, Folder, Cart };
    Kind kind;
    // The path as given, or the name in its folder.
    std::string name;
    // The folder that listed it; none for a path given.
    const PathNode* folder = nullptr;
    // A cart's result once checked, or the message of a folder that can't be read.
    std::unique_ptr<CheckResult> result{};
    // A folder's entries once listed.
    std::unique_ptr<FolderEntries> listing{};
};

struct FolderEntries {
    // Never resized, so that the jobs' pointers to them hold.
    std::vector<PathNode> inside;
    // Open while some of inside are still to be opened from it.
    FolderDescriptor descriptor;
    std::size_t toOpen = 0;
};

// Makes root the folder that holds the paths given, in their order.
PathNode& WithPathsGiven(PathNode& root, const std::vector<std::string>& paths);

// The path to print: the path given and the names down to node.
std::string WholePath(const PathNode& node);

// Checks the cart at node, from its folder's descriptor if it has one, and
// tells of it as the cart at path. Raises RunFailure where descriptors run out.
CheckResult CheckEntry(const PathNode& node, const std::string& path, const cart::Progress& told,
                       const CheckOptions& options);
// Lists the folder at node, from its folder's descriptor if it has one.
FolderListing ListEntry(const PathNode& node, const std::string& path);
// The entries of a folder listed, as nodes of the folder at node.
std::unique_ptr<FolderEntries> EntriesOf(FolderListing& listed, PathNode& node);

// The work still to take, in the order written: the jobs take it from the
// front, several at once, so that the output's order is theirs too. Carts (and
// paths given) are taken no more than a window ahead of the writer, while the
// texts of the results kept are no more than a few MB, and folders only while
// few hold their descriptors open; but the writer's next is always taken, so
// that the window can't hold the run up. Not locked: the run calls it under
// its lock.
class WorkOrder {
    // The entries of a listed folder from next on; or a folder being listed
    // (or a path given, till it is found to be a cart), whose entries will
    // stand in its place.
    struct Stretch {
        PathNode* folder;
        std::size_t next = 0;
        bool listing = false;
    };
    using Stretches = std::list<Stretch>;

  public:
    WorkOrder(PathNode& root, std::size_t window);

    struct Work {
        PathNode* node;
        // Where a folder's entries will stand.
        Stretches::iterator place;
    };
    // Nothing left to take, and no listing can bring more.
    bool Done() const { return toTake_.empty(); }
    // The next work in order, where the window lets a job take it now.
    std::optional<Work> TakeNext(const PathNode* awaited);
    // Whether TakeNext would give work.
    bool MayTake(const PathNode* awaited) const;
    // The work is done: a folder's entries, if any, take its place in the work,
    // before what follows it.
    void Finished(const Work& work);
    // Node, an entry of its folder, has been opened from it: after the last one,
    // the folder's descriptor, to be closed.
    FolderDescriptor Opened(const PathNode& node);
    // A result is kept for the writer.
    void Kept(const CheckResult& result) { textKept_ += result.text.size(); }
    // The writer has come to node, and takes its result.
    void Reached(const PathNode& node);

  private:
    bool MayTake(const PathNode& node, const PathNode* awaited) const;

    const std::size_t window_;
    Stretches toTake_;
    // Carts (and paths given) taken that the writer has not come to.
    std::size_t cartsAhead_ = 0;
    // Folders taken, listed or being listed, whose descriptors are open.
    std::size_t foldersOpen_ = 0;
    std::size_t textKept_ = 0;
};

} // namespace cli
