#pragma once
// Reading numbers out of text the way the service's replies and the settings expect.
#include <string_view>

namespace quillon {

// The leading number of a text, as a BASIC Val reads it: blanks skipped, an optional sign,
// digits with an optional fraction and exponent; whatever follows is ignored; 0 when no digit
// leads. "2" -> 2, "-1" -> -1, "abc" -> 0, "1024.0" -> 1024, " 12kb" -> 12.
// Read the same way in every locale; a number too large to hold is infinite, one too small 0.
double Val(std::string_view text);

// The largest count the programs show as a whole number.
inline constexpr double kLargestCount = 999'999'999'999'999.0;
// A count (a category's total, say) as Val reads it, kept within +-kLargestCount, so that adding
// counts up never gives infinity or "no number".
double CountValue(std::string_view text);

// How much of a download has arrived, as a whole percentage: 0 to 100, never more, however many
// bytes arrive past the size announced (a service may announce too few); 0 when none was.
int ProgressPercent(unsigned long long received, unsigned long long expected);

// True when the whole text (blanks around it allowed) is one decimal number: "1024", "1024.0",
// " -3 ", "1e3". "" and "abc" and "12kb" are not.
bool IsNumeric(std::string_view text);

} // namespace quillon
