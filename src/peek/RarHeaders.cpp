/*
 * Finds a RAR signature and walks the archive's block headers one by one, reading no packed data,
 * to fill a RarScan. ScanRarHeaders picks ScanRar4 or ScanRar5 by the signature found; each
 * scanner bounds-checks a header's size, verifies its checksum, records file headers and the size
 * class of the archive comment, then jumps over the header and its data area with Advance. A
 * cut-off, oversized or checksum-failing header ends the walk, keeping what was collected; a
 * missing main header or an encrypted-header mark ends it with a flag set. RAR4 Unicode names are
 * expanded by DecodeRar4UnicodeName into UTF-16 units and turned into UTF-8 by Utf16ToUtf8.
 */
#include "peek/RarHeaders.h"

#include "base/Crc32.h"

#include <optional>

namespace quillon {
namespace {

constexpr std::string_view kSignature4("Rar!\x1a\x07\x00", 7);
constexpr std::string_view kSignature5("Rar!\x1a\x07\x01\x00", 8);
constexpr std::size_t kSignatureSearch = 128 * 1024;
// Comment sizes at or above this value are reported as commentState 20 instead of 1.
constexpr std::uint64_t kCommentBuffer = 16384;

// Little-endian read of `bytes` bytes starting at `at`, with no bounds check: the caller must have
// checked that they lie inside `b`. Example: bytes 0x34 0x12 give 0x1234.
std::uint32_t Le(std::string_view b, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return value;
}

// One code point as one to four UTF-8 bytes; anything at or above 0x10000 takes four bytes.
void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string Utf16ToUtf8(const std::vector<std::uint16_t>& units)
{
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t code = units[i];
        // A high surrogate followed by a low one becomes one code point; example D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00
            && units[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        // A zero unit ends the name; any units after it are dropped.
        if (code == 0)
            break;
        AppendUtf8(out, code);
    }
    return out;
}

std::string SlashesToBackslashes(std::string name)
{
    for (char& c : name)
        if (c == '/')
            c = '\\';
    return name;
}

// Reads RAR5 variable-length integers inside [pos, end).
struct VintReader {
    std::string_view b;
    std::size_t pos;
    std::size_t end;

    // Seven bits per byte, lowest first, while the top bit is set; example 0xAC 0x02 gives 0x2C +
    // (2 << 7) = 300. Empty when `end` comes before a byte with the top bit clear or after ten
    // bytes; `pos` has moved on either way.
    std::optional<std::uint64_t> Next()
    {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64 && pos < end; shift += 7) {
            const auto byte = static_cast<unsigned char>(b[pos++]);
            value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0)
                return value;
        }
        return std::nullopt;
    }
    bool Skip(std::uint64_t count)
    {
        // Comparing with the bytes left keeps pos + count from passing `end` or wrapping.
        if (count > end - pos)
            return false;
        pos += static_cast<std::size_t>(count);
        return true;
    }
};

// Next header start after `from` + `advance`, or npos past the end (or on overflow).
std::size_t Advance(std::size_t from, std::uint64_t advance, std::size_t size)
{
    // The test is ordered so that size - advance cannot wrap and from + advance cannot overflow; a
    // result equal to `size` is allowed and simply fails the scanners' loop tests.
    if (advance > size || from > size - advance)
        return std::string_view::npos;
    return from + static_cast<std::size_t>(advance);
}

void NoteComment(RarScan& scan, std::uint64_t unpackedSize)
{
    // Only the first CMT header before any file header counts; later ones leave the state as it
    // is.
    if (!scan.files.empty() || scan.commentState != 0)
        return; // only the archive comment, which comes before the first file
    scan.commentState = unpackedSize >= kCommentBuffer ? 20 : 1;
}

// RAR 1.5-4.x: 7-byte base (crc16, type, flags, size), optional 4-byte data size.
void ScanRar4(std::string_view b, std::size_t pos, RarScan& scan)
{
    constexpr unsigned kMain = 0x73, kFile = 0x74, kService = 0x7A, kEnd = 0x7B;
    bool sawMain = false;
    while (pos != std::string_view::npos && b.size() - pos >= 7) {
        const unsigned crc16 = Le(b, pos, 2);
        const unsigned type = static_cast<unsigned char>(b[pos + 2]);
        const unsigned flags = Le(b, pos + 3, 2);
        const std::size_t headSize = Le(b, pos + 5, 2);
        // A size under 7 would not move the walk forward, and one past the buffer means the header
        // is cut off.
        if (headSize < 7 || headSize > b.size() - pos)
            break;
        if (!sawMain) {
            // The first header after the signature must be a main header of at least 13 bytes, or
            // nothing else is trusted.
            if (type != kMain || headSize < 13) {
                scan.mainHeaderBroken = true;
                return;
            }
            sawMain = true;
            if (flags & 0x0080) {
                scan.headersEncrypted = true;
                return;
            }
            // The main header's comment flag alone marks a comment as present, without a size.
            if (flags & 0x0002)
                scan.commentState = 1;
            // The main header is skipped by its own size only; no data area is taken for it.
            pos += headSize;
            continue;
        }
        std::uint64_t dataSize = 0;
        if (type == kFile || type == kService) {
            // The stored 16-bit checksum is checked against the low 16 bits of a CRC32 over the
            // header from its type byte on; 32 bytes is the smallest header that holds the fixed
            // fields read below.
            if (headSize < 32 || (Crc32(b.substr(pos + 2, headSize - 2)) & 0xFFFF) != crc16)
                break;
            std::uint64_t packed = Le(b, pos + 7, 4);
            const std::uint64_t unpacked = Le(b, pos + 11, 4);
            const std::size_t nameSize = Le(b, pos + 26, 2);
            std::size_t nameAt = pos + 32;
            // With flag 0x0100 the high 32 bits of the packed size sit at offset 32 and push the
            // name 8 bytes further, so the header must hold at least 40 bytes.
            if (flags & 0x0100) {
                if (headSize < 40)
                    break;
                packed |= static_cast<std::uint64_t>(Le(b, pos + 32, 4)) << 32;
                nameAt += 8;
            }
            // The name must end inside its header.
            if (nameAt + nameSize > pos + headSize)
                break;
            const std::string_view field = b.substr(nameAt, nameSize);
            // The header's data area, whose length is the packed size, is skipped over by Advance
            // below.
            dataSize = packed;
            if (type == kFile) {
                RarFileHeader file;
                const bool unicode = (flags & 0x0200) != 0;
                file.name = SlashesToBackslashes(
                    unicode ? DecodeRar4UnicodeName(field) : std::string(field.substr(0, field.find('\0'))));
                file.packedSize = packed;
                file.encrypted = (flags & 0x0004) != 0;
                // Directory only when all three bits of 0x00E0 are set.
                file.directory = (flags & 0x00E0) == 0x00E0;
                scan.files.push_back(std::move(file));
            } else if (field == "CMT") {
                NoteComment(scan, unpacked);
            }
        } else if (type == kEnd) {
            scan.reachedEnd = true;
            return;
        } else if (flags & 0x8000) {
            if (headSize < 11)
                break;
            dataSize = Le(b, pos + 7, 4);
        }
        pos = Advance(pos + headSize, dataSize, b.size());
    }
    // Reached when the loop ends before reading any header, for example with fewer than 7 bytes
    // after the signature.
    if (!sawMain)
        scan.mainHeaderBroken = true;
}

struct Rar5Name {
    std::string name;
    bool directory = false;
    std::uint64_t unpackedSize = 0;
    // Offset just past the name, used to check that the extra area does not begin before it.
    std::size_t afterName = 0;
};

// The common start of RAR5 file and service headers, up to and including the name.
std::optional<Rar5Name> ReadRar5Name(VintReader& r)
{
    Rar5Name out;
    const auto fileFlags = r.Next();
    const auto unpacked = r.Next();
    const auto attributes = r.Next();
    if (!fileFlags || !unpacked || !attributes)
        return std::nullopt;
    // Flag bits 0x2 and 0x4 each add a 4-byte field that is skipped here, so the fields after them
    // are read at the right offset.
    if ((*fileFlags & 0x2) && !r.Skip(4))
        return std::nullopt;
    if ((*fileFlags & 0x4) && !r.Skip(4))
        return std::nullopt;
    const auto compression = r.Next();
    const auto hostOs = r.Next();
    const auto nameLength = r.Next();
    // The name may not run past the header, which r.end bounds.
    if (!compression || !hostOs || !nameLength || *nameLength > r.end - r.pos)
        return std::nullopt;
    out.name = std::string(r.b.substr(r.pos, static_cast<std::size_t>(*nameLength)));
    r.pos += static_cast<std::size_t>(*nameLength);
    out.directory = (*fileFlags & 0x1) != 0;
    out.unpackedSize = *unpacked;
    out.afterName = r.pos;
    return out;
}

// True when the extra area [from, end) holds a file encryption record (type 1).
bool HasEncryptionRecord(std::string_view b, std::size_t from, std::size_t end)
{
    VintReader r { b, from, end };
    while (r.pos < end) {
        const auto size = r.Next();
        // Each record is a size vint followed by that many bytes starting with a type vint; a zero
        // size or one running past `end` stops the search with false.
        if (!size || *size == 0 || *size > end - r.pos)
            return false;
        const std::size_t recordEnd = r.pos + static_cast<std::size_t>(*size);
        VintReader record { b, r.pos, recordEnd };
        const auto type = record.Next();
        if (type && *type == 1)
            return true;
        r.pos = recordEnd;
    }
    return false;
}

// RAR5: crc32, vint header size, then type, flags, [extra size], [data size] and the fields.
void ScanRar5(std::string_view b, std::size_t pos, RarScan& scan)
{
    constexpr std::uint64_t kMain = 1, kFile = 2, kService = 3, kCrypt = 4, kEnd = 5;
    constexpr std::uint64_t kMaxHeader = 2 * 1024 * 1024;
    bool sawMain = false;
    // Five bytes is the least that holds the 4-byte CRC32 and a one-byte size vint.
    while (pos != std::string_view::npos && b.size() - pos >= 5) {
        VintReader r { b, pos + 4, b.size() };
        const auto headSize = r.Next();
        // The size counts the bytes after the size vint; it is capped at 2 MB and must fit in the
        // buffer.
        if (!headSize || *headSize == 0 || *headSize > kMaxHeader || *headSize > b.size() - r.pos)
            break;
        const std::size_t headEnd = r.pos + static_cast<std::size_t>(*headSize);
        // The CRC32 covers everything from the size vint to the header's end.
        if (Crc32(b.substr(pos + 4, headEnd - pos - 4)) != Le(b, pos, 4))
            break;
        // From here every read stays inside this header.
        r.end = headEnd;
        const auto type = r.Next();
        const auto flags = r.Next();
        if (!type || !flags)
            break;
        std::uint64_t extraSize = 0, dataSize = 0;
        if (*flags & 0x1) {
            const auto v = r.Next();
            // The extra area sits at the header's end and must fit in what is left of it.
            if (!v || *v > headEnd - r.pos)
                break;
            extraSize = *v;
        }
        if (*flags & 0x2) {
            const auto v = r.Next();
            if (!v)
                break;
            dataSize = *v;
        }
        // Any encryption header stops the scan, since the headers after it cannot be read.
        if (*type == kCrypt) {
            scan.headersEncrypted = true;
            return;
        }
        if (!sawMain && *type != kMain) {
            scan.mainHeaderBroken = true;
            return;
        }
        sawMain = true;
        if (*type == kFile || *type == kService) {
            const std::optional<Rar5Name> named = ReadRar5Name(r);
            if (!named)
                break;
            // The extra area is the last extraSize bytes of the header.
            const std::size_t extraStart = headEnd - static_cast<std::size_t>(extraSize);
            if (*type == kFile) {
                RarFileHeader file;
                file.name = SlashesToBackslashes(named->name);
                file.packedSize = dataSize;
                file.directory = named->directory;
                // An extra area that would start before the name's end is treated as holding no
                // encryption record.
                file.encrypted = extraStart >= named->afterName && HasEncryptionRecord(b, extraStart, headEnd);
                scan.files.push_back(std::move(file));
            } else if (named->name == "CMT") {
                NoteComment(scan, named->unpackedSize);
            }
        } else if (*type == kEnd) {
            scan.reachedEnd = true;
            return;
        }
        pos = Advance(headEnd, dataSize, b.size());
    }
    if (!sawMain)
        scan.mainHeaderBroken = true;
}

} // namespace

std::size_t FindRarSignature(std::string_view bytes)
{
    // The window is 128 KB plus the longer signature's length, so a signature starting at the last
    // searched offset is still complete.
    const std::string_view head = bytes.substr(0, kSignatureSearch + kSignature5.size());
    // The prefix both signatures share is searched, then each match is checked against the full
    // RAR4 and RAR5 forms; the search resumes one byte past a failed match.
    for (std::size_t at = head.find("Rar!\x1a\x07"); at != std::string_view::npos;
         at = head.find("Rar!\x1a\x07", at + 1)) {
        const std::string_view rest = head.substr(at);
        if (rest.starts_with(kSignature4) || rest.starts_with(kSignature5))
            return at;
    }
    return std::string_view::npos;
}

RarScan ScanRarHeaders(std::string_view bytes)
{
    RarScan scan;
    const std::size_t at = FindRarSignature(bytes);
    if (at == std::string_view::npos)
        return scan;
    // Only the RAR5 form is tested here; any other match FindRarSignature accepted is the RAR4
    // one.
    if (bytes.substr(at).starts_with(kSignature5)) {
        scan.format = RarFormat::Rar5;
        ScanRar5(bytes, at + kSignature5.size(), scan);
    } else {
        scan.format = RarFormat::Rar4;
        ScanRar4(bytes, at + kSignature4.size(), scan);
    }
    return scan;
}

std::string DecodeRar4UnicodeName(std::string_view field)
{
    const std::size_t nul = field.find('\0');
    // With no NUL the whole field is returned as it is.
    if (nul == std::string_view::npos)
        return std::string(field); // no compact form: the bytes are UTF-8 already
    const std::string_view ansi = field.substr(0, nul);
    const std::string_view packed = field.substr(nul + 1);
    if (packed.empty())
        return std::string(ansi);

    auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(packed[i]); };
    // The first packed byte is the high byte used by modes 1 and 3.
    const std::uint16_t high = static_cast<std::uint16_t>(byteAt(0) << 8);
    std::vector<std::uint16_t> units;
    std::size_t i = 1;
    unsigned flags = 0;
    int flagBits = 0;
    while (i < packed.size()) {
        if (flagBits == 0) {
            // Each flag byte holds four 2-bit modes, taken from the top pair down; a flag byte
            // with nothing after it ends the name.
            flags = byteAt(i++);
            flagBits = 8;
            if (i >= packed.size())
                break;
        }
        const unsigned mode = flags >> 6 & 0x3;
        flags = (flags << 2) & 0xFF;
        flagBits -= 2;
        // Mode 0 is one byte with high byte 0, mode 1 one byte under the shared high byte, mode 2
        // a whole little-endian unit from two bytes.
        if (mode == 0) {
            units.push_back(byteAt(i++));
        } else if (mode == 1) {
            units.push_back(static_cast<std::uint16_t>(high | byteAt(i++)));
        } else if (mode == 2) {
            if (i + 1 >= packed.size())
                break;
            units.push_back(static_cast<std::uint16_t>(byteAt(i) | byteAt(i + 1) << 8));
            i += 2;
        } else {
            // A run taken from the ANSI name, optionally shifted into the high byte's page.
            const unsigned length = byteAt(i++);
            unsigned correction = 0;
            const bool shifted = (length & 0x80) != 0;
            if (shifted) {
                if (i >= packed.size())
                    break;
                correction = byteAt(i++);
            }
            // A run copies (length & 0x7F) + 2 ANSI bytes, taken from the position equal to the
            // number of units so far and stopping at the ANSI name's end; example length byte 0x03
            // copies up to 5. Shifted runs add `correction` modulo 256 and take the shared high
            // byte.
            for (unsigned n = (length & 0x7F) + 2; n > 0 && units.size() < ansi.size(); --n) {
                const unsigned ansiByte = static_cast<unsigned char>(ansi[units.size()]);
                units.push_back(shifted ? static_cast<std::uint16_t>(high | ((ansiByte + correction) & 0xFF))
                                        : static_cast<std::uint16_t>(ansiByte));
            }
        }
    }
    // Utf16ToUtf8 stops at the first zero unit.
    return Utf16ToUtf8(units);
}

} // namespace quillon
