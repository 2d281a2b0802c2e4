#pragma once
// The texts of the main list's "Size" and "Age" columns.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// Bytes as "#0.00 GB" / "MB" / "KB" (1 KB = 1024 bytes; two decimals rounded half away from
// zero; `decimalSeparator` is the user's), or the whole-number part and " Bytes" below 1024. A
// negative size or no number shows "0 Bytes"; a size past 1e36 hundredths of a GB is cut there.
std::string SizeText(double bytes, char decimalSeparator = '.');
// The same, written into `out` (at least 40 bytes); returns the length.
std::size_t SizeTextInto(double bytes, char decimalSeparator, char* out);

// The numeric value of a size or post-date field: plain digits quickly, anything else as the
// leading number of the text; nothing when the text holds no number at all.
std::optional<double> FieldNumber(std::string_view field);

// Days between a post and the service clock, from the whole clock hours crossed between them:
// under 25 hours (or a post after the clock) "000", else hours / 24 rounded half to even, padded
// with "0" to three digits. `postSeconds` and `serverSeconds` are seconds since 1970 of wall-
// clock readings (no time zone). A post date that is no number shows "000".
std::string AgeText(std::optional<long long> postSeconds, long long serverSeconds);
// A post date field's number as whole seconds, held within +-9e18 (a date that far out, either
// way, is as far as any clock goes).
long long PostSecondsOf(double postDate);
// The number of days that text shows (0 for "000").
long long AgeDays(std::optional<long long> postSeconds, long long serverSeconds);
std::size_t AgeTextInto(std::optional<long long> postSeconds, long long serverSeconds, char* out);

} // namespace quillon
