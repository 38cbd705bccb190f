#include "CheckCommand.h"

#include "CartError.h"
#include "CartLoad.h"
#include "CartReport.h"
#include "CartWalk.h"
#include "CheckValues.h"
#include "ProgressLine.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace cli {

namespace {

// What a cart counts as in the summary, in its order.
enum class Outcome { Starts, StartsWithWarnings, WillNotStart, Unreadable };

struct Checked {
    Outcome outcome = Outcome::Unreadable;
    std::string text;
};

Outcome OutcomeOf(cart::Verdict verdict) {
    switch (verdict) {
    case cart::Verdict::Starts:
        return Outcome::Starts;
    case cart::Verdict::StartsWithWarnings:
        return Outcome::StartsWithWarnings;
    case cart::Verdict::WillNotStart:
    case cart::Verdict::NoCart:
        break;
    }
    return Outcome::WillNotStart;
}

std::string SeverityText(cart::Severity severity) {
    switch (severity) {
    case cart::Severity::Stops:
        return "stops";
    case cart::Severity::Warning:
        return "warning";
    case cart::Severity::Note:
        break;
    }
    return "note";
}

std::string ReportText(const std::string& path, const cart::CartReport& report, bool verbose) {
    std::string text = path + ": " + cart::VerdictText(report.verdict) + "\n";
    for (const cart::Finding& finding : report.findings) {
        if (verbose || finding.severity != cart::Severity::Note) {
            text += "  " + SeverityText(finding.severity) + ": " + finding.text + "\n";
        }
    }
    return text;
}

nlohmann::json HeaderJson(const cart::CartState& cart) {
    const cart::Image& image = cart.CartImage;
    return {
        {"title", cart::TitleText(image)},
        {"cart_type", image[cart::CartTypeOffset]},
        {"sgb_type", image[cart::SGBTypeOffset]},
        {"mapper", image[cart::MapperOffset]},
        {"rom_size", image[cart::ROMSizeOffset]},
        {"ram_size", image[cart::RAMSizeOffset]},
        {"destination", image[cart::DestinationOffset]},
        {"version", image[cart::VersionOffset]},
        {"complement",
         {{"stored", image[cart::ComplementOffset]}, {"computed", cart::HeaderComplement(image)}}},
        {"checksum",
         {{"stored", cart::StoredCheckSum(image)},
          {"computed", cart::GlobalCheckSum(image, cart.RestSum)}}},
        {"file_length", cart.FileLength},
    };
}

// One line; a name or text that is not UTF-8 gets U+FFFD in place of its bad bytes.
std::string JsonLine(const nlohmann::json& object) {
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string ReportJson(const std::string& path, const cart::CartState& cart,
                       const cart::CartReport& report) {
    nlohmann::json findings = nlohmann::json::array();
    for (const cart::Finding& finding : report.findings) {
        findings.push_back({{"severity", SeverityText(finding.severity)}, {"text", finding.text}});
    }
    return JsonLine({{"path", path},
                     {"verdict", cart::VerdictText(report.verdict)},
                     {"findings", findings},
                     {"header", HeaderJson(cart)}});
}

std::string ErrorText(const std::string& path, const std::string& message, bool json) {
    return json ? JsonLine({{"path", path}, {"error", message}})
                : path + ": Could not be read: " + message + "\n";
}

Checked CheckOne(const std::string& path, const CheckOptions& options) {
    try {
        const cart::CartState cart = cart::ReadCart(path);
        const cart::CartReport report = cart::CheckCart(cart);
        return {OutcomeOf(report.verdict), options.json
                                               ? ReportJson(path, cart, report)
                                               : ReportText(path, report, options.verbose)};
    } catch (const cart::CartError& error) {
        return {Outcome::Unreadable, ErrorText(path, error.what(), options.json)};
    }
}

std::string SummaryText(const std::array<std::size_t, 4>& counts) {
    const std::size_t total = counts[0] + counts[1] + counts[2] + counts[3];
    return std::to_string(total) + (total == 1 ? " cart: " : " carts: ") +
           std::to_string(counts[0]) + " start, " + std::to_string(counts[1]) +
           " start with warnings, " + std::to_string(counts[2]) + " will not start, " +
           std::to_string(counts[3]) + " could not be read\n";
}

// The places of a run in their order, a tree that the jobs grow and the writer
// walks: each path given, and in each folder, once listed, its carts and folders
// by name. Jobs list folders first, so that all of them have work soon, and
// check the carts found in any order; the writer writes each result in its place,
// so the output is the same for any number of jobs.
class CheckRun {
  public:
    explicit CheckRun(const CheckOptions& options) : options_(options) {
        root_.inside.reserve(options.paths.size());
        for (const std::string& path : options.paths) {
            root_.inside.push_back({Place::Kind::Given, path, nullptr});
        }
        for (Place& given : root_.inside) {
            toList_.push_back(&given);
        }
        // Each path given counts as a cart till it is found to be a folder.
        found_ = toList_.size();
    }

    ~CheckRun() { jobs_.clear(); }

    // As many jobs as asked for, but where no folder is given, no more than
    // there are carts: a run over one cart starts one.
    void Start() {
        std::size_t wanted = options_.jobs;
        const std::vector<std::string>& paths = options_.paths;
        if (paths.size() < wanted && std::none_of(paths.begin(), paths.end(), IsFolderToWalk)) {
            wanted = paths.size();
        }
        for (std::size_t j = 0; j < wanted; ++j) {
            jobs_.emplace_back([this] { Work(); });
        }
    }

    // Waits for each place's result in turn, writes it, and counts it.
    std::array<std::size_t, 4> Write(std::ostream& out);

  private:
    // Thousands of these stand listed before they are written: a cart in a
    // folder holds only its name there (short enough not to need the heap).
    struct Place {
        enum class Kind { Given, Folder, Cart };
        Kind kind;
        // The path as given, a folder's whole path, or a cart's name in its folder.
        std::string path;
        const Place* folder;
        // A cart's result once checked, or the message of a folder that can't be read.
        std::optional<Checked> checked{};
        // A folder's carts and folders, once listed; never resized after, so
        // the jobs' pointers to them hold.
        bool listed = false;
        std::vector<Place> inside{};

        std::string WholePath() const {
            return kind == Kind::Cart && folder != nullptr ? EntryPath(folder->path, path) : path;
        }
    };

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            workAdded_.wait(
                lock, [this] { return !toList_.empty() || !toCheck_.empty() || listing_ == 0; });
            if (!toList_.empty()) {
                Place* place = toList_.front();
                toList_.pop_front();
                ++listing_;
                lock.unlock();
                Look(*place, lock);
                --listing_;
            } else if (!toCheck_.empty()) {
                Place* place = toCheck_.front();
                toCheck_.pop_front();
                lock.unlock();
                Checked checked = CheckOne(place->WholePath(), options_);
                lock.lock();
                Finish(*place, std::move(checked));
            } else {
                // Nothing left to take, and no listing can bring more: wake the others to end too.
                workAdded_.notify_all();
                return;
            }
        }
    }

    // Lists a folder, or finds out what a path given is and checks it if it is
    // a cart; ends under the lock.
    void Look(Place& place, std::unique_lock<std::mutex>& lock) {
        const std::string& path = place.path;
        if (place.kind == Place::Kind::Given && !IsFolderToWalk(path)) {
            Checked checked = CheckOne(path, options_);
            lock.lock();
            place.kind = Place::Kind::Cart;
            Finish(place, std::move(checked));
            return;
        }
        FolderListing listing = ListFolder(path);
        std::vector<Place> inside;
        inside.reserve(listing.entries.size());
        for (WalkEntry& entry : listing.entries) {
            if (entry.folder) {
                inside.push_back({Place::Kind::Folder, EntryPath(path, entry.name), &place});
            } else {
                inside.push_back({Place::Kind::Cart, std::move(entry.name), &place});
            }
        }
        lock.lock();
        if (place.kind == Place::Kind::Given) {
            --found_;
        }
        place.kind = Place::Kind::Folder;
        place.inside = std::move(inside);
        place.listed = true;
        for (Place& child : place.inside) {
            if (child.kind == Place::Kind::Folder) {
                toList_.push_back(&child);
            } else {
                toCheck_.push_back(&child);
                ++found_;
            }
        }
        if (!listing.error.empty()) {
            // Counted as a cart that could not be read.
            ++found_;
            ++done_;
            place.checked = {Outcome::Unreadable, ErrorText(path, listing.error, options_.json)};
        }
        workAdded_.notify_all();
        Wake(place);
    }

    // Under the lock.
    void Finish(Place& place, Checked checked) {
        place.checked = std::move(checked);
        ++done_;
        Wake(place);
    }

    // Under the lock. The writer waits for one place only, and looks again every
    // tenth of a second for the progress line.
    void Wake(const Place& place) {
        if (&place == awaited_) {
            placeReady_.notify_one();
        }
    }

    const CheckOptions& options_;
    Place root_{Place::Kind::Folder, {}, nullptr};
    std::mutex mutex_;
    std::deque<Place*> toList_;
    std::deque<Place*> toCheck_;
    std::size_t listing_ = 0;
    std::size_t found_ = 0;
    std::size_t done_ = 0;
    const Place* awaited_ = nullptr;
    std::condition_variable workAdded_;
    std::condition_variable placeReady_;
    std::vector<std::jthread> jobs_;
};

std::array<std::size_t, 4> CheckRun::Write(std::ostream& out) {
    std::array<std::size_t, 4> counts{};
    ProgressLine progress;
    // The folders being written, each with the index of its next place.
    std::vector<std::pair<Place*, std::size_t>> open{{&root_, 0}};
    while (!open.empty()) {
        Place& folder = *open.back().first;
        const std::size_t next = open.back().second++;
        if (next == folder.inside.size()) {
            // No job holds a place in a folder that is written out.
            folder.inside = {};
            open.pop_back();
            continue;
        }
        Place& place = folder.inside[next];
        std::optional<Checked> checked;
        {
            std::unique_lock lock(mutex_);
            awaited_ = &place;
            const auto ready = [&place] { return place.listed || place.checked; };
            // The wait looks under the lock before it sleeps, so that no result is missed;
            // between waits, the progress line.
            while (progress.Show(done_, found_),
                   !placeReady_.wait_for(lock, std::chrono::milliseconds(100), ready)) {
            }
            checked = std::move(place.checked);
        }
        if (checked) {
            progress.Clear();
            out << checked->text;
            ++counts[static_cast<std::size_t>(checked->outcome)];
        }
        if (place.listed) {
            open.emplace_back(&place, 0);
        }
    }
    return counts;
}

} // namespace

int RunCheck(const CheckOptions& options, std::ostream& out) {
    std::array<std::size_t, 4> counts;
    {
        CheckRun run(options);
        run.Start();
        counts = run.Write(out);
    }
    if (!options.json) {
        out << SummaryText(counts);
    }
    const auto count = [&counts](Outcome outcome) {
        return counts[static_cast<std::size_t>(outcome)];
    };
    const bool failed = count(Outcome::WillNotStart) > 0 || count(Outcome::Unreadable) > 0 ||
                        (options.strict && count(Outcome::StartsWithWarnings) > 0);
    return failed ? 1 : 0;
}

} // namespace cli
