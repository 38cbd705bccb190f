// The lines that tell of one cart's check, as text or JSON, and the summary of a run.

#include "CheckOutput.h"

#include "CartError.h"
#include "CartReport.h"
#include "CheckValues.h"
#include "FailureText.h"
#include "OutputWrite.h"
#include "ShownText.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace cli {

namespace {

// Turns one cart's reading and check into an outcome and a finished text, which the caller holds
// until its turn to be written. CheckCartAt runs the reader it is given and the check, then builds
// either the text report or the JSON line from the same report. A cart that fails to read and a
// folder that fails to list both go through UnreadableResult, and differ in their outcome. The
// functions share no state: each builds its string from its arguments alone. SummaryText works
// from the counts of the outcomes, not from the texts, so it needs the whole run counted first.
Outcome OutcomeOf(cart::Verdict verdict) {
    switch (verdict) {
    case cart::Verdict::Starts:
        return Outcome::Starts;
    case cart::Verdict::StartsWithWarnings:
        return Outcome::StartsWithWarnings;
    // NoCart has no outcome of its own: it counts as WillNotStart, and so makes the exit status 1
    // as well.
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

// The verdict comes first, then each finding indented by two spaces and its mends by four. Without
// verbose, a cart whose findings are all notes gives the verdict line alone.
std::string ReportText(const std::string& path, const cart::CartReport& report, bool verbose) {
    std::string text = ShownText(path) + ": " + cart::VerdictText(report.verdict) + "\n";
    for (const cart::Finding& finding : report.findings) {
        if (verbose || finding.severity != cart::Severity::Note) {
            text += "  " + SeverityText(finding.severity) + ": " + ShownText(finding.text) + "\n";
        }
        // The mends are for the reader who asked for everything.
        if (verbose) {
            for (const cart::Mend& mend : finding.mends) {
                text += "    mend: " + ShownText(mend.text) + "\n";
            }
        }
    }
    return text;
}

nlohmann::json HeaderJson(const cart::CartState& cart) {
    const cart::Image& image = cart.CartImage;
    const std::optional<cart::ManufacturerCodeBytes> code = cart::HeldManufacturerCode(image);
    return {
        {"title", cart::TitleText(image)},
        {"manufacturer_code",
         code ? nlohmann::json(cart::ManufacturerCodeText(*code)) : nlohmann::json(nullptr)},
        {"cart_type", image[cart::CartTypeOffset]},
        {"sgb_type", image[cart::SGBTypeOffset]},
        {"mapper", image[cart::MapperOffset]},
        {"rom_size", image[cart::ROMSizeOffset]},
        {"ram_size", image[cart::RAMSizeOffset]},
        {"destination", image[cart::DestinationOffset]},
        {"new_licensee", cart::FieldLetters(image, cart::HeaderField::NewLicensee)},
        {"old_licensee", image[cart::OldLicenseeOffset]},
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

// The path, and where it is not UTF-8 (and so gets U+FFFD in place of its bad
// bytes), its exact bytes beside it, each a number: any JSON reader makes the
// name from them, with no decoding to know.
nlohmann::json PathJson(const std::string& path, nlohmann::json object) {
    // The JSON library's default object keeps its keys sorted, so adding the path last does not
    // put it last in the line: "error" still comes before "path".
    object["path"] = path;
    if (!IsUtf8(path)) {
        // The copy into unsigned bytes matters: a byte FF is written as 255, where a signed char
        // would give -1.
        object["path_bytes"] = std::vector<std::uint8_t>(path.begin(), path.end());
    }
    return object;
}

// One line. JSON escapes the C0 controls; DEL and C1 too, so that no text makes
// a terminal do anything, though JSON lets them stand as they are.
std::string JsonLine(const nlohmann::json& object) {
    // The -1 keeps the dump on one line, and false leaves characters beyond ASCII as UTF-8. The
    // replace handler puts U+FFFD for bad bytes; the default handler would raise an exception on
    // such a name.
    std::string dumped = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // C2 also leads the harmless U+00A0 to U+00BF, so a line with one of those goes through the
    // loop below and comes out unchanged.
    if (dumped.find('\x7F') == std::string::npos && dumped.find('\xC2') == std::string::npos) {
        dumped.push_back('\n');
        return dumped;
    }
    std::string line;
    line.reserve(dumped.size() + 1);
    for (std::size_t at = 0; at < dumped.size(); ++at) {
        const auto byte = static_cast<unsigned char>(dumped[at]);
        // The last byte has no next; 0 stands in for it, and lies outside 80 to 9F.
        const auto next = at + 1 < dumped.size() ? static_cast<unsigned char>(dumped[at + 1]) : 0;
        // In the UTF-8 that dump gives, C2 before 80 to 9F is always a C1 character.
        if (byte == 0x7F || (byte == 0xC2 && next >= 0x80 && next <= 0x9F)) {
            const unsigned code = byte == 0x7F ? byte : next;
            line += "\\u00";
            line += "0123456789abcdef"[code >> 4];
            line += "0123456789abcdef"[code & 0xF];
            // A C1 character took two bytes, so its second is skipped; otherwise it would be
            // copied after the escape.
            at += byte == 0x7F ? 0 : 1;
        } else {
            line += dumped[at];
        }
    }
    return line + "\n";
}

std::string MendKindText(cart::MendKind kind) {
    switch (kind) {
    case cart::MendKind::WriteLogo:
        return "write_logo";
    case cart::MendKind::StoreCheckValues:
        return "store_check_values";
    case cart::MendKind::StoreFields:
        return "store_fields";
    case cart::MendKind::PadFile:
        break;
    }
    return "pad_file";
}

// A mend as what it does, and the bytes it writes into each field.
nlohmann::json MendJson(const cart::Mend& mend) {
    // Begun as an array, so that a mend that writes no fields gives [] and not null.
    nlohmann::json values = nlohmann::json::array();
    for (const cart::FieldValue& value : mend.values) {
        values.push_back(
            {{"field", std::string(cart::FieldName(value.field))}, {"bytes", value.bytes}});
    }
    nlohmann::json object = {
        {"kind", MendKindText(mend.kind)}, {"text", mend.text}, {"values", values}};
    // Only this kind carries pad_to, so a reader must look at kind first.
    if (mend.kind == cart::MendKind::PadFile) {
        object["pad_to"] = mend.padTo;
    }
    return object;
}

// Takes no verbose flag: the JSON holds the notes and mends whatever the options say.
std::string ReportJson(const std::string& path, const cart::CartState& cart,
                       const cart::CartReport& report) {
    nlohmann::json findings = nlohmann::json::array();
    for (const cart::Finding& finding : report.findings) {
        nlohmann::json mends = nlohmann::json::array();
        for (const cart::Mend& mend : finding.mends) {
            mends.push_back(MendJson(mend));
        }
        findings.push_back(
            {{"severity", SeverityText(finding.severity)},
             {"text", finding.text},
             {"field", finding.field ? nlohmann::json(std::string(cart::FieldName(*finding.field)))
                                     : nlohmann::json(nullptr)},
             {"mends", mends}});
    }
    return JsonLine(PathJson(path, {{"verdict", cart::VerdictText(report.verdict)},
                                    {"findings", findings},
                                    {"header", HeaderJson(cart)}}));
}

// The JSON line has "error" and no "verdict", which is how a reader tells it from a report.
CheckResult UnreadableResult(Outcome outcome, const std::string& path, const std::string& message,
                             const CheckOptions& options) {
    return {outcome, options.json ? JsonLine(PathJson(path, {{"error", message}}))
                                  : ShownText(path) + ": Could not be read: " + message + "\n"};
}

} // namespace

// The read happens inside the try, so a CartError from it becomes this cart's result and the run
// goes on. Other exceptions, such as std::bad_alloc, pass through to the job, which ends the run
// with them.
CheckResult CheckCartAt(const std::string& path, const std::function<cart::CartState()>& read,
                        const CheckOptions& options) {
    try {
        const cart::CartState cart = read();
        const cart::CartReport report = cart::CheckCart(cart);
        return {OutcomeOf(report.verdict), options.json
                                               ? ReportJson(path, cart, report)
                                               : ReportText(path, report, options.verbose)};
    } catch (const cart::CartError& error) {
        return UnreadableResult(Outcome::Unreadable, path, FailureText(error, path), options);
    }
}

// Its own outcome keeps the folder out of the summary's total of carts.
CheckResult UnreadableFolderResult(const std::string& path, const std::string& message,
                                   const CheckOptions& options) {
    return UnreadableResult(Outcome::FolderUnreadable, path, FailureText(message, path), options);
}

void WriteResult(std::ostream& out, const CheckResult& result) {
    WriteOutput(out, result.text);
}

std::string SummaryText(const OutcomeCounts& counts) {
    // Folders are left out of the total. Counts of 2, 1, 0 and 1 with one folder give "4 carts: 2
    // start, 1 start with warnings, 0 will not start, 1 could not be read; 1 folder could not be
    // read". An outcome added for carts must be added to this sum too.
    const std::size_t total = counts[Outcome::Starts] + counts[Outcome::StartsWithWarnings] +
                              counts[Outcome::WillNotStart] + counts[Outcome::Unreadable];
    const std::size_t folders = counts[Outcome::FolderUnreadable];
    return std::to_string(total) + (total == 1 ? " cart: " : " carts: ") +
           std::to_string(counts[Outcome::Starts]) + " start, " +
           std::to_string(counts[Outcome::StartsWithWarnings]) + " start with warnings, " +
           std::to_string(counts[Outcome::WillNotStart]) + " will not start, " +
           std::to_string(counts[Outcome::Unreadable]) + " could not be read" +
           (folders == 0 ? ""
                         : "; " + std::to_string(folders) +
                               (folders == 1 ? " folder" : " folders") + " could not be read") +
           "\n";
}

} // namespace cli
