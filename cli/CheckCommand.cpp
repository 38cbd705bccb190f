#include "CheckCommand.h"

#include "CartError.h"
#include "CartFiles.h"
#include "CartReport.h"
#include "CartWalk.h"
#include "CheckValues.h"
#include "MemoryFields.h"
#include "ProgressLine.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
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
    case cart::Verdict::NoCart: // an empty file: nothing that could start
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
        cart::CartState cart;
        MemoryFields fields;
        cart::LoadValues(cart, fields, found.path);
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

// Carts are checked by the jobs in any order and written in the order found.
class CheckRun {
  public:
    CheckRun(std::vector<FoundCart> carts, const CheckOptions& options)
        : carts_(std::move(carts)), options_(options), results_(carts_.size()),
          ready_(carts_.size(), false) {}

    std::size_t Count() const { return carts_.size(); }

    void Work() {
        for (std::size_t i; (i = next_++) < carts_.size();) {
            Checked checked = CheckOne(carts_[i], options_);
            {
                const std::lock_guard lock(mutex_);
                results_[i] = std::move(checked);
                ready_[i] = true;
                ++done_;
            }
            changed_.notify_all();
        }
    }

    // Waits for each cart's result in turn, writes it, and counts it.
    std::array<std::size_t, 4> Write(std::ostream& out) {
        std::array<std::size_t, 4> counts{};
        ProgressLine progress(carts_.size());
        for (std::size_t i = 0; i < carts_.size(); ++i) {
            Checked checked;
            {
                std::unique_lock lock(mutex_);
                while (!ready_[i]) {
                    const std::size_t done = done_;
                    lock.unlock();
                    progress.Show(done);
                    lock.lock();
                    changed_.wait_for(lock, std::chrono::milliseconds(100));
                }
                checked = std::move(results_[i]);
            }
            progress.Clear();
            out << checked.text;
            ++counts[static_cast<std::size_t>(checked.outcome)];
        }
        return counts;
    }

  private:
    std::vector<FoundCart> carts_;
    const CheckOptions& options_;
    std::vector<Checked> results_;
    std::vector<bool> ready_;
    std::size_t done_ = 0;
    std::atomic<std::size_t> next_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
};

} // namespace

int RunCheck(const CheckOptions& options, std::ostream& out) {
    CheckRun run(FindCarts(options.paths), options);
    std::vector<std::jthread> jobs;
    for (std::size_t i = 0; i < std::min(options.jobs, run.Count()); ++i) {
        jobs.emplace_back([&run] { run.Work(); });
    }
    const std::array<std::size_t, 4> counts = run.Write(out);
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
