/*
 * Builds small RAR4 and RAR5 archives as byte strings, each entry a header followed directly by
 * its stored data. Le writes fixed-width little-endian fields and Vint the variable-length
 * integers of RAR5. Rar4Header and Rar5Header add the length and CRC each header needs. When any
 * entry sets declaredSize, the end-of-archive header is left off.
 */
#include "RarWriter.h"

#include "base/Crc32.h"

#include <algorithm>

namespace standin {
namespace {

// The lowest byte is written first.
std::string Le(std::uint64_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

std::uint64_t DeclaredSize(const RarEntry& entry)
{
    return entry.declaredSize != 0 ? entry.declaredSize : entry.data.size();
}

// RAR4 header: CRC16 (low half of the CRC-32 of the rest), then type, flags, size, fields.
std::string Rar4Header(unsigned type, unsigned flags, const std::string& fields)
{
    const std::string rest = Le(type, 1) + Le(flags, 2) + Le(7 + fields.size(), 2) + fields;
    return Le(quillon::Crc32(rest) & 0xFFFF, 2) + rest;
}

// Seven bits per byte, lowest first, with the high bit marking that more bytes follow. E.g. 300
// becomes 0xAC 0x02, and 0 becomes a single 0x00.
std::string Vint(std::uint64_t value)
{
    std::string out;
    do {
        unsigned char byte = value & 0x7F;
        value >>= 7;
        if (value)
            byte |= 0x80;
        out += static_cast<char>(byte);
    } while (value);
    return out;
}

// The CRC-32 covers the size vint as well as the body.
std::string Rar5Header(const std::string& body)
{
    const std::string sized = Vint(body.size()) + body;
    return Le(quillon::Crc32(sized), 4) + sized;
}

} // namespace

std::string BuildRar4(const std::vector<RarEntry>& entries)
{
    std::string archive("Rar!\x1a\x07\x00", 7);
    archive += Rar4Header(0x73, 0, std::string(6, '\0'));
    for (const RarEntry& entry : entries) {
        unsigned flags = 0x8000;
        if (entry.encrypted)
            flags |= 0x0004;
        if (entry.directory)
            flags |= 0x00E0;
        std::string fields = Le(DeclaredSize(entry), 4) + Le(DeclaredSize(entry), 4) + Le(2, 1)
            + Le(quillon::Crc32(entry.data), 4) + Le(0x5A210000, 4) + Le(29, 1) + Le(0x30, 1) + Le(entry.name.size(), 2)
            + Le(entry.directory ? 0x10 : 0x20, 4) + entry.name;
        archive += Rar4Header(0x74, flags, fields) + entry.data;
    }
    // The end header is written only when no entry sets declaredSize, so setting one leaves the
    // archive without an end.
    if (std::all_of(entries.begin(), entries.end(), [](const RarEntry& e) { return e.declaredSize == 0; }))
        archive += Rar4Header(0x7B, 0x4000, "");
    return archive;
}

std::string BuildRar5(const std::vector<RarEntry>& entries)
{
    std::string archive("Rar!\x1a\x07\x01\x00", 8);
    archive += Rar5Header(Vint(1) + Vint(0) + Vint(0));
    for (const RarEntry& entry : entries) {
        std::string name = entry.name;
        // RAR5 names use "/" where entries use "\".
        std::replace(name.begin(), name.end(), '\\', '/');
        std::string extra;
        if (entry.encrypted) {
            // Encryption record: version 0, flags 0, KDF count, salt and IV.
            const std::string record
                = Vint(1) + Vint(0) + Vint(0) + std::string(1, '\x0f') + std::string(16, 'S') + std::string(16, 'I');
            extra = Vint(record.size()) + record;
        }
        std::string fields = Vint((entry.directory ? 0x1 : 0) | 0x4) + Vint(DeclaredSize(entry))
            + Vint(entry.directory ? 0x10 : 0x20) + Le(quillon::Crc32(entry.data), 4) + Vint(0) + Vint(0)
            + Vint(name.size()) + name;
        std::string body = Vint(2) + Vint(0x2 | (extra.empty() ? 0 : 0x1));
        if (!extra.empty())
            body += Vint(extra.size());
        body += Vint(DeclaredSize(entry)) + fields + extra;
        archive += Rar5Header(body) + entry.data;
    }
    if (std::all_of(entries.begin(), entries.end(), [](const RarEntry& e) { return e.declaredSize == 0; }))
        archive += Rar5Header(Vint(5) + Vint(0) + Vint(0));
    return archive;
}

} // namespace standin
