// Mapper names as users type them: words split on '+', the table's rows
// compared as sets of words.

#include "MapperNames.h"

#include "CartError.h"
#include "HeaderCodes.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace cart {

namespace {

// A row's name or a typed name as its words: upper case, each blank run one
// space, sorted, so that the order of the parts makes no difference.
std::vector<std::string> Words(std::string_view name) {
    std::vector<std::string> words(1);
    for (const char typed : name) {
        const char c = typed == '_' ? ' ' : typed;
        if (c == '+') {
            words.emplace_back();
        } else if (c == ' ' || c == '\t') {
            if (!words.back().empty() && words.back().back() != ' ') {
                words.back().push_back(' ');
            }
        } else {
            words.back().push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    for (std::string& word : words) {
        if (!word.empty() && word.back() == ' ') {
            word.pop_back();
        }
    }
    std::sort(words.begin(), words.end());
    return words;
}

// A row's words, and the short name that users give the Bandai mapper.
bool Names(const MapperRow& row, const std::vector<std::string>& words) {
    if (Words(row.name) == words) {
        return true;
    }
    return row.name == "BANDAI TAMA5" && words == std::vector<std::string>{"TAMA5"};
}

bool IsPart(const std::string& word) {
    return word == "RAM" || word == "BATTERY" || word == "TIMER" || word == "RUMBLE" ||
           word == "SENSOR";
}

// How near two names are: the mapper's own word counts for more than all the
// parts together, so that "MBC2+RAM" is nearest to the MBC2 rows.
std::size_t Shared(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::size_t shared = 0;
    for (const std::string& word : a) {
        if (std::find(b.begin(), b.end(), word) != b.end()) {
            shared += IsPart(word) ? 1 : 10;
        }
    }
    return shared;
}

} // namespace

std::uint8_t MapperFromName(const std::string& text) {
    const std::vector<std::string> words = Words(text);
    if (std::find(words.begin(), words.end(), "") != words.end()) {
        throw CartError("not a mapper name: an empty part");
    }
    std::size_t best = 0;
    for (const MapperRow& row : MapperRows()) {
        if (Names(row, words)) {
            return row.code;
        }
        best = std::max(best, Shared(Words(row.name), words));
    }
    std::string nearest;
    if (best > 0) {
        for (const MapperRow& row : MapperRows()) {
            if (Shared(Words(row.name), words) == best) {
                nearest += (nearest.empty() ? "" : ", ") + std::string(row.name);
            }
        }
    }
    throw CartError("no mapper has that name" + (nearest.empty()
                                                     ? std::string("; \"help\" lists them")
                                                     : "; nearest: " + nearest));
}

std::string MapperNamesText() {
    std::string text;
    for (const MapperRow& row : MapperRows()) {
        text += MapperText(row.code) + "\n";
    }
    return text;
}

} // namespace cart
