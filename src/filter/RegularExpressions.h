#pragma once
// The program's small text-pattern helpers.
//
// Patterns follow the rules of a scripting regular-expression engine: the whole text is one
// subject ("^" and "$" anchor its start and end only, and "$" does not match before a final line
// break), "." matches anything but a line feed, and the text is bytes (no UTF-8 decoding).
#include <string>
#include <string_view>

namespace quillon {

// Runs `pattern` over `text` with global matching and returns the last non-empty match, or ""
// when nothing matched. Never fails: an invalid pattern or any matching error gives "".
// Each distinct pattern is compiled once (JIT where the platform has it) and kept for reuse.
std::string RegexLastMatch(std::string_view pattern, std::string_view text, bool ignoreCase);

// Every run of n decimal digits becomes "\d{n}"; all other characters stay as they are (nothing
// is escaped, so a "." still matches any character). "S01E02" gives "S\d{2}E\d{2}".
std::string DigitRunsToPattern(std::string_view word);

} // namespace quillon
