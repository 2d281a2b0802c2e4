/*
 * Builds yEnc articles the way a news server sends them. YencEncodePart writes the "=ybegin"
 * header, the encoded lines from AppendLines and an "=yend" trailer carrying the CRC-32 of the
 * data; it adds an "=ypart" line when info.part is above 0. NntpDotStuff and NntpBodyReply then
 * wrap that text as an NNTP BODY reply, doubling leading dots and adding the status and closing
 * lines.
 */
#include "peek/YencEncoder.h"

#include "base/Crc32.h"

#include <cstdio>

namespace quillon {
namespace {

std::string Hex8(std::uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

bool NeedsEscape(unsigned char encoded, bool lineEdge)
{
    switch (encoded) {
    case 0x00:
    case '\n':
    case '\r':
    case '=':
        return true;
    case '\t':
    case ' ':
        return lineEdge;
    default:
        return false;
    }
}

void AppendLines(std::string& out, std::string_view data, int lineLength)
{
    // A lineLength of 0 or below falls back to 128 columns.
    const std::size_t width = lineLength > 0 ? static_cast<std::size_t>(lineLength) : 128;
    std::size_t column = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Each byte is shifted by 42 modulo 256. For example 0xD6 becomes 0x00, which then needs
        // an escape.
        const auto encoded = static_cast<unsigned char>(static_cast<unsigned char>(data[i]) + 42);
        // The edge covers the first column, the last column before the line wraps, and the final
        // byte of the data. At width 128, the byte written at column 127 counts as an edge.
        const bool lineEdge = column == 0 || column + 1 >= width || i + 1 == data.size();
        if (NeedsEscape(encoded, lineEdge)) {
            out += '=';
            // An escape adds 64 modulo 256 to the encoded byte, so an encoded '=' (0x3D) is
            // written as '=' followed by 0x7D.
            out += static_cast<char>(encoded + 64);
            // An escape that starts in the last column pushes column to width + 1, which is why
            // the wrap test below uses >= and not ==.
            column += 2;
        } else {
            out += static_cast<char>(encoded);
            ++column;
        }
        if (column >= width) {
            out += "\r\n";
            column = 0;
        }
    }
    // A last line shorter than width still gets its CR LF; empty data writes no encoded line at
    // all.
    if (column > 0)
        out += "\r\n";
}

} // namespace

std::string YencEncodePart(std::string_view data, const YencPartInfo& info)
{
    // A fileSize of 0 makes the header's size= equal to this part's length.
    const std::uint64_t fileSize = info.fileSize ? info.fileSize : data.size();
    const std::string line = " line=" + std::to_string(info.lineLength);
    const std::string size = " size=" + std::to_string(fileSize);
    std::string out;
    out.reserve(data.size() + data.size() / 30 + 256);
    if (info.part > 0) {
        out += "=ybegin part=" + std::to_string(info.part);
        if (info.total > 0)
            out += " total=" + std::to_string(info.total);
        out += line + size + " name=" + info.name + "\r\n";
        // end is the 1-based offset of the part's last byte: begin 1 with 500 bytes of data gives
        // end=500.
        out += "=ypart begin=" + std::to_string(info.begin) + " end=" + std::to_string(info.begin + data.size() - 1)
            + "\r\n";
    } else {
        out += "=ybegin" + line + size + " name=" + info.name + "\r\n";
    }
    AppendLines(out, data, info.lineLength);
    const std::string crc = Hex8(Crc32(data));
    // The trailer's size= is always this part's length, whereas the header carries the file size.
    out += "=yend size=" + std::to_string(data.size());
    if (info.part > 0) {
        out += " part=" + std::to_string(info.part) + " pcrc32=" + crc;
        if (info.fileCrc)
            out += " crc32=" + Hex8(*info.fileCrc);
    } else {
        out += " crc32=" + crc;
    }
    out += "\r\n";
    return out;
}

std::string NntpDotStuff(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 64);
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && c == '.')
            out += '.';
        out += c;
        // Only LF starts a new line, so a dot after either CR LF or a bare LF is doubled.
        lineStart = c == '\n';
    }
    return out;
}

std::string NntpBodyReply(std::string_view messageId, std::string_view text)
{
    std::string reply = "222 0 " + std::string(messageId) + "\r\n";
    reply += NntpDotStuff(text);
    // The closing "." must stand on a line of its own, so text without a final CR LF gets one
    // first.
    if (!reply.ends_with("\r\n"))
        reply += "\r\n";
    reply += ".\r\n";
    return reply;
}

} // namespace quillon
