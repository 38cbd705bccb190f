// The tree of a check's paths: their whole paths, their folders' descriptors,
// and the order in which the jobs take them.

#include "CheckTree.h"

#include "CartError.h"
#include "CartLoad.h"
#include "RunFailure.h"

#include <algorithm>

namespace cli {

namespace {

// Folders listed (or being listed) that hold their descriptors while their
// entries are to be opened: few, so that a wide tree needs few descriptors.
constexpr std::size_t FolderWindow = 64;
// The texts of the results kept, which the paths of a deep tree make long.
constexpr std::size_t TextWindow = std::size_t{4} << 20;

// The first stretch to take from, if any, in toTake as const or not.
template <typename Stretches> auto Front(Stretches& toTake) {
    // Folders being listed stand before what follows them, and are passed by.
    return std::find_if(toTake.begin(), toTake.end(),
                        [](const auto& stretch) { return !stretch.listing; });
}

} // namespace

PathNode& WithPathsGiven(PathNode& root, const std::vector<std::string>& paths) {
    root.listing = std::make_unique<FolderEntries>();
    root.listing->inside.reserve(paths.size());
    for (const std::string& path : paths) {
        root.listing->inside.push_back({PathNode::Kind::Given, path});
    }
    return root;
}

std::string WholePath(const PathNode& node) {
    std::vector<const PathNode*> chain;
    for (const PathNode* at = &node; at != nullptr; at = at->folder) {
        chain.push_back(at);
    }
    // A slash before each name, but after a path given that ends in one, as
    // std::filesystem joins them; in one string, for trees of any depth.
    std::string path = chain.back()->name;
    for (auto at = chain.rbegin() + 1; at != chain.rend(); ++at) {
        if (!path.empty() && path.back() != '/') {
            path += '/';
        }
        path += (*at)->name;
    }
    return path;
}

CheckResult CheckEntry(const PathNode& node, const std::string& path, const cart::Progress& told,
                       const CheckOptions& options) {
    const auto read = [&] {
        try {
            return node.folder != nullptr
                       ? cart::ReadCartAt(node.folder->listing->descriptor.Get(), node.name, told)
                       : cart::ReadCart(path, told);
        } catch (const cart::CartIoError& error) {
            // Not the cart's fault: the run can't go on.
            if (RanOut(error.Code())) {
                RaiseRanOut(error.Code(), path);
            }
            throw;
        }
    };
    return CheckCartAt(path, read, options);
}

FolderListing ListEntry(const PathNode& node, const std::string& path) {
    return node.folder != nullptr
               ? ListFolderAt(node.folder->listing->descriptor.Get(), node.name, path)
               : ListGivenFolder(path);
}

std::unique_ptr<FolderEntries> EntriesOf(FolderListing& listed, PathNode& node) {
    auto entries = std::make_unique<FolderEntries>();
    entries->inside.reserve(listed.entries.size());
    for (WalkEntry& entry : listed.entries) {
        entries->inside.push_back({entry.folder ? PathNode::Kind::Folder : PathNode::Kind::Cart,
                                   std::move(entry.name), &node});
    }
    entries->toOpen = entries->inside.size();
    if (entries->toOpen > 0) {
        entries->descriptor = std::move(listed.folder);
    }
    return entries;
}

WorkOrder::WorkOrder(PathNode& root, std::size_t window) : window_(window) {
    if (!root.listing->inside.empty()) {
        toTake_.push_back({&root});
    }
}

bool WorkOrder::MayTake(const PathNode& node, const PathNode* awaited) const {
    const bool full = node.kind == PathNode::Kind::Folder
                          ? foldersOpen_ >= FolderWindow
                          : cartsAhead_ >= window_ || textKept_ >= TextWindow;
    return !full || &node == awaited;
}

bool WorkOrder::MayTake(const PathNode* awaited) const {
    const auto stretch = Front(toTake_);
    return stretch != toTake_.end() &&
           MayTake(stretch->folder->listing->inside[stretch->next], awaited);
}

std::optional<WorkOrder::Work> WorkOrder::TakeNext(const PathNode* awaited) {
    if (!MayTake(awaited)) {
        return std::nullopt;
    }
    const auto stretch = Front(toTake_);
    std::vector<PathNode>& inside = stretch->folder->listing->inside;
    PathNode& node = inside[stretch->next];
    Work work{&node, toTake_.end()};
    if (node.kind == PathNode::Kind::Folder) {
        ++foldersOpen_;
    } else {
        ++cartsAhead_;
    }
    if (node.kind != PathNode::Kind::Cart) {
        work.place = toTake_.insert(stretch, {&node, 0, true});
    }
    // A stretch leaves once taken, so that none outlives its folder's entries.
    if (++stretch->next == inside.size()) {
        toTake_.erase(stretch);
    }
    return work;
}

void WorkOrder::Finished(const Work& work) {
    const PathNode& node = *work.node;
    const bool hasEntries = node.listing && !node.listing->inside.empty();
    // A folder without entries to open is closed as soon as listed.
    if (node.kind == PathNode::Kind::Folder && !hasEntries) {
        --foldersOpen_;
    }
    if (work.place == toTake_.end()) {
        return;
    }
    if (hasEntries) {
        work.place->listing = false;
    } else {
        toTake_.erase(work.place);
    }
}

FolderDescriptor WorkOrder::Opened(const PathNode& node) {
    const PathNode* const folder = node.folder;
    if (folder == nullptr || --folder->listing->toOpen > 0) {
        return {};
    }
    if (folder->kind == PathNode::Kind::Folder) {
        --foldersOpen_;
    }
    return std::move(folder->listing->descriptor);
}

void WorkOrder::Reached(const PathNode& node) {
    if (node.kind != PathNode::Kind::Folder) {
        --cartsAhead_;
    }
    if (node.result) {
        textKept_ -= node.result->text.size();
    }
}

} // namespace cli
