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
#include <thread>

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

Checked CheckOne(const FoundCart& found, const CheckOptions& options) {
    if (!found.error.empty()) {
        return {Outcome::Unreadable, ErrorText(found.path, found.error, options.json)};
    }
    try {
        const cart::CartState cart = cart::ReadCart(found.path);
        const cart::CartReport report = cart::CheckCart(cart);
        return {OutcomeOf(report.verdict), options.json
                                               ? ReportJson(found.path, cart, report)
                                               : ReportText(found.path, report, options.verbose)};
    } catch (const cart::CartError& error) {
        return {Outcome::Unreadable, ErrorText(found.path, error.what(), options.json)};
    }
}

std::string SummaryText(const std::array<std::size_t, 4>& counts) {
    const std::size_t total = counts[0] + counts[1] + counts[2] + counts[3];
    return std::to_string(total) + (total == 1 ? " cart: " : " carts: ") +
           std::to_string(counts[0]) + " start, " + std::to_string(counts[1]) +
           " start with warnings, " + std::to_string(counts[2]) + " will not start, " +
           std::to_string(counts[3]) + " could not be read\n";
}

// The carts, as the walk finds them, each with its result once a job has it.
// Checked by the jobs in any order once the walk is done; written in the order found.
class CheckRun {
  public:
    explicit CheckRun(const CheckOptions& options) : options_(options) {}

    ~CheckRun() {
        if (walk_.joinable()) {
            walk_.join();
        }
        // Only the walk starts jobs: once it has ended, the list stands still.
        jobs_.clear();
    }

    void Start() {
        walk_ = std::jthread([this] { Walk(); });
    }

    // Waits for each cart's result in turn, writes it, and counts it.
    std::array<std::size_t, 4> Write(std::ostream& out);

  private:
    // Finds the carts, then starts as many jobs as asked for, but no more than
    // there are carts: a run over one cart starts one. Jobs started while the
    // walk went on had to be woken for the carts it found, which made the code
    // larger and the warm check no faster.
    void Walk() {
        FindCarts(options_.paths, [this](FoundCart cart) {
            const std::lock_guard lock(mutex_);
            slots_.push_back({std::move(cart), {}, false});
        });
        {
            const std::lock_guard lock(mutex_);
            walked_ = true;
        }
        for (std::size_t j = 0; j < std::min(options_.jobs, slots_.size()); ++j) {
            jobs_.emplace_back([this] { Work(); });
        }
        resultAdded_.notify_one();
    }

    void Work() {
        for (;;) {
            std::size_t i;
            FoundCart cart;
            {
                const std::lock_guard lock(mutex_);
                if (next_ == slots_.size()) {
                    return;
                }
                i = next_++;
                cart = slots_[i].cart;
            }
            Checked checked = CheckOne(cart, options_);
            bool awaited;
            {
                const std::lock_guard lock(mutex_);
                slots_[i].checked = std::move(checked);
                slots_[i].ready = true;
                ++done_;
                // The writer waits for one result only, and looks again every
                // tenth of a second for the progress line.
                awaited = i == awaited_;
            }
            if (awaited) {
                resultAdded_.notify_one();
            }
        }
    }

    struct Slot {
        FoundCart cart;
        Checked checked;
        bool ready;
    };
    const CheckOptions& options_;
    std::mutex mutex_;
    // Grows at the end only, which leaves the slots before in place.
    std::deque<Slot> slots_;
    bool walked_ = false;
    std::size_t next_ = 0;
    std::size_t done_ = 0;
    std::size_t awaited_ = 0;
    std::condition_variable resultAdded_;
    std::vector<std::jthread> jobs_;
    std::jthread walk_;
};

std::array<std::size_t, 4> CheckRun::Write(std::ostream& out) {
    std::array<std::size_t, 4> counts{};
    ProgressLine progress;
    for (std::size_t i = 0;; ++i) {
        Checked checked;
        {
            std::unique_lock lock(mutex_);
            awaited_ = i;
            const auto ready = [this, i] {
                return (i < slots_.size() && slots_[i].ready) || (walked_ && i == slots_.size());
            };
            // The wait looks under the lock before it sleeps, so that no result is missed;
            // between waits, the progress line.
            while (progress.Show(done_, slots_.size()),
                   !resultAdded_.wait_for(lock, std::chrono::milliseconds(100), ready)) {
            }
            if (i == slots_.size()) {
                return counts;
            }
            checked = std::move(slots_[i].checked);
            slots_[i].cart = {};
        }
        progress.Clear();
        out << checked.text;
        ++counts[static_cast<std::size_t>(checked.outcome)];
    }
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
