#include "index/Formats.h"

#include "base/Numbers.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quillon {
namespace {

constexpr double kKB = 1024.0;
constexpr double kMB = 1048576.0;
constexpr double kGB = 1073741824.0;

std::size_t WriteUnsigned(unsigned __int128 value, char* out)
{
    char digits[48];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    } while (value != 0);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    return n;
}

long long FloorDiv(long long a, long long b)
{
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

std::size_t SizeTextInto(double bytes, char decimalSeparator, char* out)
{
    if (!(bytes > 0))
        bytes = 0; // a negative size, or no number, is no size at all
    const char* unitText;
    double unit;
    if (bytes >= kGB) {
        unit = kGB;
        unitText = " GB";
    } else if (bytes >= kMB) {
        unit = kMB;
        unitText = " MB";
    } else if (bytes >= kKB) {
        unit = kKB;
        unitText = " KB";
    } else {
        const std::size_t n = WriteUnsigned(static_cast<unsigned __int128>(std::trunc(bytes)), out);
        std::memcpy(out + n, " Bytes", 6);
        return n + 6;
    }
    unsigned __int128 hundredths;
    if (bytes < 1e30 && bytes == std::floor(bytes)) {
        // Exact: round(bytes * 100 / unit), halves away from zero.
        const auto b = static_cast<unsigned __int128>(bytes);
        const auto u = static_cast<unsigned __int128>(unit);
        hundredths = (b * 200 + u) / (2 * u);
    } else {
        const long double x = static_cast<long double>(bytes) * 100.0L / static_cast<long double>(unit);
        // Held at 1e36 hundredths: a size no disk holds, and as far as the digits go.
        constexpr unsigned __int128 kMaxHundredths
            = static_cast<unsigned __int128>(1'000'000'000'000'000'000ULL) * 1'000'000'000'000'000'000ULL;
        const long double r = std::floor(x + 0.5L);
        hundredths = r >= 1e36L ? kMaxHundredths : static_cast<unsigned __int128>(r);
    }
    std::size_t n = WriteUnsigned(hundredths / 100, out);
    out[n++] = decimalSeparator;
    const int cents = static_cast<int>(hundredths % 100);
    out[n++] = static_cast<char>('0' + cents / 10);
    out[n++] = static_cast<char>('0' + cents % 10);
    std::memcpy(out + n, unitText, 3);
    return n + 3;
}

std::string SizeText(double bytes, char decimalSeparator)
{
    char text[64];
    return std::string(text, SizeTextInto(bytes, decimalSeparator, text));
}

namespace {

// Eight bytes, first byte lowest: true when every one is a digit.
bool EightDigits(std::uint64_t bytes)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    // High nibble 3, and the low nibble no more than 9 (adding 6 carries out of it otherwise).
    return (bytes & (0xF0 * ones)) == 0x30 * ones && ((bytes + 0x06 * ones) & (0xF0 * ones)) == 0x30 * ones;
}

// The value of eight digits, first byte lowest and most significant.
std::uint64_t EightDigitsValue(std::uint64_t bytes)
{
    std::uint64_t v = bytes - 0x3030303030303030ULL;
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFULL;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFULL;
    return (v * 10000 + (v >> 32)) & 0xFFFFFFFFULL;
}

} // namespace

std::optional<double> FieldNumber(std::string_view field)
{
    if (!field.empty() && field.size() <= 18) {
        // Plain digits, eight at a time where they fill a word.
        std::uint64_t value = 0;
        bool digitsOnly = true;
        std::size_t i = 0;
        for (; i + 8 <= field.size(); i += 8) {
            std::uint64_t bytes;
            std::memcpy(&bytes, field.data() + i, 8);
            if constexpr (std::endian::native == std::endian::big)
                bytes = __builtin_bswap64(bytes);
            if (!EightDigits(bytes)) {
                digitsOnly = false;
                break;
            }
            value = value * 100000000ULL + EightDigitsValue(bytes);
        }
        for (; digitsOnly && i < field.size(); ++i) {
            const char c = field[i];
            if (c < '0' || c > '9')
                digitsOnly = false;
            else
                value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (digitsOnly)
            return static_cast<double>(value);
    }
    // Anything else reads as its leading number, as the rest of the program reads numbers.
    for (char c : field)
        if (c >= '0' && c <= '9')
            return Val(field);
    return std::nullopt;
}

long long PostSecondsOf(double postDate)
{
    if (std::isnan(postDate))
        return 0;
    return static_cast<long long>(std::fmax(-9.0e18, std::fmin(9.0e18, std::floor(postDate))));
}

long long AgeDays(std::optional<long long> postSeconds, long long serverSeconds)
{
    if (!postSeconds)
        return 0;
    const long long hours = FloorDiv(serverSeconds, 3600) - FloorDiv(*postSeconds, 3600);
    if (hours < 25)
        return 0;
    long long days = hours / 24;
    const long long rest = hours % 24;
    if (rest > 12 || (rest == 12 && days % 2 == 1))
        ++days; // halves go to the even number
    return days;
}

std::size_t AgeTextInto(std::optional<long long> postSeconds, long long serverSeconds, char* out)
{
    const long long days = AgeDays(postSeconds, serverSeconds);
    char digits[32];
    const std::size_t n = WriteUnsigned(static_cast<unsigned __int128>(days), digits);
    std::size_t pad = n < 3 ? 3 - n : 0;
    std::memset(out, '0', pad);
    std::memcpy(out + pad, digits, n);
    return pad + n;
}

std::string AgeText(std::optional<long long> postSeconds, long long serverSeconds)
{
    char text[48];
    return std::string(text, AgeTextInto(postSeconds, serverSeconds, text));
}

} // namespace quillon
