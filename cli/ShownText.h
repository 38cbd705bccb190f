#pragma once

// Texts from a cart or a file name as romwick-cli's lines show them: control
// characters and bytes that are not UTF-8 quoted the way a shell reads them back.

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Whether the text is UTF-8 throughout (no overlong forms, surrogates or codes
// past U+10FFFF).
bool IsUtf8(std::string_view text);

// The text as it is where it is UTF-8 and holds no control character (C0, DEL,
// C1); else the whole of it quoted as bash, zsh and ksh read it back to the same
// bytes, the way `ls --quoting-style=shell-escape` shows a name: each run of
// other characters in '...' (a quote in it as '\''), each run of the rest as
// $'...' with \t, \n and the like and octal \ooo: 'a'$'\033''[2J'.
std::string ShownText(std::string_view text);

// A text that a message quotes: 'TEXT' where ShownText leaves it as it is, else
// ShownText's form, which stands in quotes already.
std::string QuotedText(std::string_view text);

// A message that may hold the texts given, as 'TEXT' (the core's messages
// quote them so) or bare (the command line parser's do not): each that
// ShownText would quote is shown as QuotedText shows it, or bare as ShownText
// does; a message that still holds a control character or a byte that is not
// UTF-8 is shown whole by ShownText.
std::string ShownMessage(std::string message, const std::vector<std::string>& texts);

} // namespace cli
