// The lines that tell of one cart's check, as text or JSON, and the summary of a run.

#include "CheckOutput.h"

#include "CartError.h"
#include "CartReport.h"
#include "CheckValues.h"

#include <nlohmann/json.hpp>

namespace cli {

namespace {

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
        // As the report computes it: of a file shorter than the image, only its own bytes.
        {"checksum",
         {{"stored", cart::StoredCheckSum(image)},
          {"computed", cart::FileCheckSum(image, cart.FileLength, cart.RestSum)}}},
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

} // namespace

CheckResult CheckCartAt(const std::string& path, const std::function<cart::CartState()>& read,
                        const CheckOptions& options) {
    try {
        const cart::CartState cart = read();
        const cart::CartReport report = cart::CheckCart(cart);
        return {OutcomeOf(report.verdict), options.json
                                               ? ReportJson(path, cart, report)
                                               : ReportText(path, report, options.verbose)};
    } catch (const cart::CartError& error) {
        return UnreadableResult(path, error.what(), options);
    }
}

CheckResult UnreadableResult(const std::string& path, const std::string& message,
                             const CheckOptions& options) {
    return {Outcome::Unreadable, options.json ? JsonLine({{"path", path}, {"error", message}})
                                              : path + ": Could not be read: " + message + "\n"};
}

std::string SummaryText(const OutcomeCounts& counts) {
    const std::size_t total = counts[Outcome::Starts] + counts[Outcome::StartsWithWarnings] +
                              counts[Outcome::WillNotStart] + counts[Outcome::Unreadable];
    return std::to_string(total) + (total == 1 ? " cart: " : " carts: ") +
           std::to_string(counts[Outcome::Starts]) + " start, " +
           std::to_string(counts[Outcome::StartsWithWarnings]) + " start with warnings, " +
           std::to_string(counts[Outcome::WillNotStart]) + " will not start, " +
           std::to_string(counts[Outcome::Unreadable]) + " could not be read\n";
}

} // namespace cli
