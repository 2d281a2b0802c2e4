/*
 * Decodes one yEnc part held as text. LineAt skips the header line and an optional "=ypart" line,
 * and YencDecodeLines turns the remaining encoded lines into bytes until it reaches a control
 * line. That control line must be the "=yend" trailer. YencHexValue reads the trailer's checksum,
 * which is compared with the CRC-32 of the decoded bytes. Each failure comes back through Failure
 * as a result whose ok stays false and whose error holds the reason.
 */
#include "peek/YencDecoder.h"

#include "base/Crc32.h"
#include "peek/YencKernel.h"

namespace quillon {
namespace {

// The line starting at `from` without its line break, and where the next line starts.
std::string_view LineAt(std::string_view text, std::size_t from, std::size_t& next)
{
    // Without a line feed the line runs to the end of the text and `next` lands on text.size(), so
    // a caller can tell that no further line exists.
    const std::size_t lf = text.find('\n', from);
    std::size_t stop = lf == std::string_view::npos ? text.size() : lf;
    next = lf == std::string_view::npos ? text.size() : lf + 1;
    if (stop > from && text[stop - 1] == '\r')
        --stop;
    return text.substr(from, stop - from);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

YencDecoded Failure(std::string why)
{
    YencDecoded result;
    result.error = std::move(why);
    return result;
}

} // namespace

bool YencHexValue(std::string_view line, std::string_view keyword, unsigned& value)
{
    const std::size_t at = line.find(keyword);
    if (at == std::string_view::npos)
        return false;
    std::size_t pos = at + keyword.size();
    unsigned parsed = 0;
    int digits = 0;
    // At most 8 digits are taken, so a 32-bit value cannot overflow. For " pcrc32=1a2b" the loop
    // builds 0x1, 0x1a, 0x1a2 and 0x1a2b, then stops at the first non-hex character or at the
    // line's end.
    for (; pos < line.size() && digits < 8; ++pos, ++digits) {
        const int d = HexDigit(line[pos]);
        if (d < 0)
            break;
        parsed = parsed << 4 | static_cast<unsigned>(d);
    }
    if (digits == 0)
        return false;
    value = parsed;
    return true;
}

YencDecoded YencDecodePart(std::string_view block)
{
    std::size_t dataStart = 0;
    LineAt(block, 0, dataStart); // the header line
    // A header with no line break, or a header that ends the block, leaves nothing to decode.
    if (dataStart >= block.size())
        return Failure("yEnc block has no data lines");
    bool hasPartLine = false;
    std::size_t afterPart = 0;
    if (LineAt(block, dataStart, afterPart).starts_with("=ypart")) {
        hasPartLine = true;
        dataStart = afterPart;
    }

    const std::string_view encoded = block.substr(dataStart);
    // The vector kernels store whole blocks past the last byte they keep, hence the slack. The
    // resize below trims the string to what was really written.
    std::string decoded(encoded.size() + kYencOutputSlack, '\0');
    const YencRun run = YencDecodeLines(encoded.data(), encoded.size(), decoded.data());
    decoded.resize(run.written);
    if (!run.controlLine)
        return Failure("yEnc block ends without a trailer");

    std::size_t unused = 0;
    // run.consumed points at the '=' of the control line inside `encoded`, so this reads that
    // whole control line.
    const std::string_view trailer = LineAt(encoded, run.consumed, unused);
    if (!trailer.starts_with("=yend"))
        return Failure("unexpected yEnc control line: " + std::string(trailer.substr(0, 40)));

    unsigned expected = 0;
    // crc32 is taken only when there is no "=ypart" line, because only then does it cover exactly
    // this data. In a multi-part block only pcrc32 is checked.
    const bool hasCrc
        = YencHexValue(trailer, " pcrc32=", expected) || (!hasPartLine && YencHexValue(trailer, " crc32=", expected));
    if (hasCrc && Crc32(decoded) != expected)
        return Failure("yEnc checksum mismatch");

    YencDecoded result;
    result.ok = true;
    result.data = std::move(decoded);
    return result;
}

} // namespace quillon
