// The reason after a failure's message: the system's words, or the folder on the way that is not
// there.

#include "FailureText.h"

#include "IoErrorText.h"
#include "ShownText.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <optional>

namespace cli {

namespace {

namespace fs = std::filesystem;

// The first folder on the way to path's file that is missing or is not a
// folder, said so, as the user wrote it; none where every one is a folder.
std::optional<std::string> FolderTrouble(const std::string& path) {
    fs::path folder;
    for (const fs::path& part : fs::path(path).parent_path()) {
        folder /= part;
        std::error_code error;
        const fs::file_status status = fs::status(folder, error);
        if (status.type() == fs::file_type::not_found) {
            return "no folder " + QuotedText(folder.native());
        }
        if (!error && status.type() != fs::file_type::directory) {
            return QuotedText(folder.native()) + " is not a folder";
        }
    }
    return std::nullopt;
}

// What the message itself does not say, where the OS's code tells more.
std::optional<std::string> Reason(int code, const std::string& message, const std::string& path) {
    if (code != 0 && message == cart::CodeOnlyText(code)) {
        return cart::ErrorCodeWords(code);
    }
    switch (code) {
    case ENOENT:
        // Where the folder is there, the message says "File not found", all there is to say.
        return FolderTrouble(path);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: {
        const std::optional<std::string> trouble = FolderTrouble(path);
        return trouble ? trouble : cart::ErrorCodeWords(code);
    }
    default:
        return std::nullopt;
    }
}

std::string WithReason(const std::string& message, int code, const std::string& path) {
    std::string text = ShownMessage(message, {path});
    if (const std::optional<std::string> reason = Reason(code, message, path)) {
        text += ": " + *reason;
    }
    return text;
}

} // namespace

std::string FailureText(const cart::CartError& error, const std::string& path) {
    const auto* ioError = dynamic_cast<const cart::CartIoError*>(&error);
    return WithReason(error.what(), ioError ? ioError->Code() : 0, path);
}

std::string FailureText(const std::string& message, const std::string& path) {
    // The code that a message of CodeOnlyText gives, and only such a message.
    const std::string prefix = cart::CodeOnlyText(0).substr(0, cart::CodeOnlyText(0).size() - 1);
    int code = 0;
    if (message.starts_with(prefix)) {
        const char* digits = message.data() + prefix.size();
        std::from_chars(digits, message.data() + message.size(), code);
    }
    return WithReason(message, message == cart::CodeOnlyText(code) ? code : 0, path);
}

} // namespace cli
