/*
 * Finds the end record by scanning backwards through the file's last 22 + 65535 bytes. It takes
 * the entry count, directory size and directory offset from that record, or from the Zip64 end
 * record when a locator points to one. It then walks the central directory's 46-byte headers,
 * reading every field little-endian. Fields that hold all ones are replaced from the Zip64 extra
 * block. Reading stops at the first short or unsigned header, and `complete` records whether the
 * count was reached.
 */
#include "service/ZipDirectory.h"

#include <algorithm>
#include <fstream>

namespace quillon {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kMaxCommentSize = 0xFFFF;

// Reads `width` bytes, lowest first: bytes 50 4B 05 06 give 0x06054B50. No bounds check is made,
// so callers keep at + width within `bytes`.
std::uint64_t Le(const std::string& bytes, std::size_t at, int width)
{
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

bool ReadAt(std::ifstream& in, std::uint64_t offset, std::size_t count, std::string& out)
{
    out.assign(count, '\0');
    // Clearing first lets a seek follow an earlier short read, whose eof/fail flags would
    // otherwise make it fail.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(out.data(), static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(in.gcount()) == count;
}

// Zip64 sizes live in the extra field when the 32-bit fields hold all ones.
void ApplyZip64Extra(
    const std::string& extra, ZipDirectoryEntry& entry, bool sizeFull, bool packedFull, bool offsetFull)
{
    std::size_t at = 0;
    // Each extra block has a 2-byte id, a 2-byte length, then its data. A block that runs past the
    // end stops parsing.
    while (at + 4 <= extra.size()) {
        const auto id = static_cast<std::uint16_t>(Le(extra, at, 2));
        const auto length = static_cast<std::size_t>(Le(extra, at + 2, 2));
        if (at + 4 + length > extra.size())
            return;
        // Block 1 holds 8-byte values only for the fields that were full, in the order size,
        // packed size, offset, so each one is taken only when its flag is set.
        if (id == 0x0001) {
            std::size_t field = at + 4;
            if (sizeFull && field + 8 <= at + 4 + length) {
                entry.size = Le(extra, field, 8);
                field += 8;
            }
            if (packedFull && field + 8 <= at + 4 + length) {
                entry.packedSize = Le(extra, field, 8);
                field += 8;
            }
            if (offsetFull && field + 8 <= at + 4 + length)
                entry.localOffset = Le(extra, field, 8);
            return;
        }
        at += 4 + length;
    }
}

} // namespace

ZipDirectory ReadZipDirectory(const std::filesystem::path& archive)
{
    ZipDirectory result;
    std::vector<ZipDirectoryEntry>& entries = result.entries;
    std::ifstream in(archive, std::ios::binary);
    if (!in)
        return result;
    in.seekg(0, std::ios::end);
    const auto fileSize = static_cast<std::uint64_t>(in.tellg());
    if (fileSize < kEndRecordSize)
        return result;
    // The end record is 22 bytes plus a comment of at most 65535, so files smaller than that are
    // read whole.
    const std::size_t tailSize
        = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kEndRecordSize + kMaxCommentSize));
    std::string tail;
    if (!ReadAt(in, fileSize - tailSize, tailSize, tail))
        return result;

    std::size_t end = std::string::npos;
    // This starts at the last place a full record fits and moves down to 0; with tailSize 22 only
    // offset 0 is tried.
    for (std::size_t at = tailSize - kEndRecordSize + 1; at-- > 0;)
        if (Le(tail, at, 4) == kEndSignature) {
            end = at;
            break;
        }
    if (end == std::string::npos)
        return result;
    std::uint64_t count = Le(tail, end + 10, 2);
    std::uint64_t directorySize = Le(tail, end + 12, 4);
    std::uint64_t directoryOffset = Le(tail, end + 16, 4);
    // The 20-byte Zip64 locator sits directly before the end record. Its bytes 8–15, at end - 12,
    // give the offset of the 56-byte Zip64 end record.
    if (end >= 20 && Le(tail, end - 20, 4) == kZip64LocatorSignature) {
        std::string record;
        if (ReadAt(in, Le(tail, end - 12, 8), 56, record) && Le(record, 0, 4) == kZip64EndSignature) {
            count = Le(record, 32, 8);
            directorySize = Le(record, 40, 8);
            directoryOffset = Le(record, 48, 8);
        }
    }
    // Offset and size are checked one at a time against the file: their sum may wrap.
    std::string directory;
    if (directoryOffset > fileSize || directorySize > fileSize - directoryOffset
        || !ReadAt(in, directoryOffset, static_cast<std::size_t>(directorySize), directory))
        return result;

    std::size_t at = 0;
    // If the count is larger than the headers present, the loop breaks early and `complete` stays
    // false.
    for (std::uint64_t i = 0; i < count; ++i) {
        if (at + kCentralHeaderSize > directory.size() || Le(directory, at, 4) != kCentralSignature)
            break;
        ZipDirectoryEntry entry;
        entry.encrypted = (Le(directory, at + 8, 2) & 1) != 0;
        entry.method = static_cast<std::uint16_t>(Le(directory, at + 10, 2));
        entry.crc = static_cast<std::uint32_t>(Le(directory, at + 16, 4));
        entry.packedSize = Le(directory, at + 20, 4);
        entry.localOffset = Le(directory, at + 42, 4);
        entry.size = Le(directory, at + 24, 4);
        const auto nameLength = static_cast<std::size_t>(Le(directory, at + 28, 2));
        const auto extraLength = static_cast<std::size_t>(Le(directory, at + 30, 2));
        const auto commentLength = static_cast<std::size_t>(Le(directory, at + 32, 2));
        // This is where the next header starts: with a 10-byte name and no extra or comment, it is
        // at + 56.
        const std::size_t next = at + kCentralHeaderSize + nameLength + extraLength + commentLength;
        if (next > directory.size())
            break;
        entry.name = directory.substr(at + kCentralHeaderSize, nameLength);
        // The all-ones tests see the 32-bit values before the Zip64 block overwrites them.
        ApplyZip64Extra(directory.substr(at + kCentralHeaderSize + nameLength, extraLength), entry,
            entry.size == 0xFFFFFFFF, entry.packedSize == 0xFFFFFFFF, entry.localOffset == 0xFFFFFFFF);
        entries.push_back(std::move(entry));
        at = next;
    }
    result.complete = entries.size() == count;
    return result;
}

std::string ZipMethodName(std::uint16_t method)
{
    switch (method) {
    case 0:
        return "Stored";
    case 1:
        return "Shrunk";
    case 6:
        return "Imploded";
    case 8:
        return "Deflated";
    case 9:
        return "Deflate64";
    case 12:
        return "BZip2";
    case 14:
        return "LZMA";
    case 93:
        return "Zstd";
    case 95:
        return "XZ";
    case 99:
        return "AES";
    // Method numbers not listed above give "Unknown".
    default:
        return "Unknown";
    }
}

} // namespace quillon
