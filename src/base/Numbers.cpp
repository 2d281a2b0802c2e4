/*
 * Reads numbers out of text the same way in every locale. NumberLength finds how many leading
 * characters form a number, and both Val and IsNumeric build on it. Val then converts that prefix
 * with from_chars and uses TooLarge only when the value cannot be held. CountValue and
 * ProgressPercent clamp the results into ranges that are safe to show and to add up.
 */
#include "base/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace quillon {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the number that starts at text[0], 0 when there is none.
std::size_t NumberLength(std::string_view text)
{
    // The sign counts towards the length only when digits follow, because the digit check below
    // returns 0 for "+" or "-." alone.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    // The exponent is taken only when at least one digit follows it, so "12e" and "12e+" have
    // length 2 and "1e3" has length 3.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

namespace {

// Whether a number (digits, fraction, exponent; no sign) too far from 1 to be held is too large
// rather than too small.
bool TooLarge(std::string_view number)
{
    // Counts the integer digits from the first nonzero one, or subtracts one for each zero that
    // leads the fraction, then adds the exponent. For example, "0.001e310" gives -2 + 310 = 308,
    // which is positive and so too large, while "1e-400" gives 1 - 400 and so too small.
    std::size_t i = 0;
    long long magnitude = 0; // the power of ten of its first significant digit, roughly
    bool significant = false;
    for (; i < number.size() && IsDigit(number[i]); ++i)
        if (significant || number[i] != '0') {
            significant = true;
            ++magnitude;
        }
    if (i < number.size() && number[i] == '.')
        for (++i; i < number.size() && IsDigit(number[i]); ++i) {
            if (significant)
                continue;
            if (number[i] != '0')
                significant = true;
            else
                --magnitude;
        }
    if (!significant)
        return false;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        const bool negative = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '+' || number[i] == '-'))
            ++i;
        long long exponent = 0;
        for (; i < number.size() && IsDigit(number[i]); ++i)
            exponent = std::min<long long>(exponent * 10 + (number[i] - '0'), 1'000'000'000);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0;
}

} // namespace

double Val(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    std::string_view number = text.substr(0, NumberLength(text));
    if (number.empty())
        return 0.0;
    // Read without the C library's locale, which would take "20.5" for 20 where the decimal
    // separator is a comma.
    const bool negative = number.front() == '-';
    // The sign is stripped and put back afterwards because from_chars does not accept a leading
    // '+'.
    if (number.front() == '+' || number.front() == '-')
        number.remove_prefix(1);
    double value = 0.0;
    const std::from_chars_result read
        = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
    // On out-of-range input from_chars leaves value unchanged, so TooLarge chooses between
    // infinity and zero.
    if (read.ec == std::errc::result_out_of_range)
        value = TooLarge(number) ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

double CountValue(std::string_view text)
{
    const double value = Val(text);
    if (std::isnan(value))
        return 0.0;
    // Clamping also turns infinity into plus or minus kLargestCount.
    return std::clamp(value, -kLargestCount, kLargestCount);
}

int ProgressPercent(unsigned long long received, unsigned long long expected)
{
    if (expected == 0)
        return 0;
    if (received >= expected)
        return 100;
    // The product is computed in 128 bits so that received * 100 cannot wrap near the 64-bit
    // limit. For example, 1 of 3 bytes gives 33.
    return static_cast<int>(static_cast<unsigned __int128>(received) * 100 / expected);
}

bool IsNumeric(std::string_view text)
{
    text = TrimBlanks(text);
    return !text.empty() && NumberLength(text) == text.size();
}

} // namespace quillon
