/*
 * Builds a zip archive in memory. Each added entry appends its local header, name and stored or
 * raw-deflated bytes to body_, and a matching central record to directory_. Finish joins the two
 * and appends the end record, whose directory offset is the body length because the directory
 * follows the body directly. All multibyte fields are written little-endian.
 */
#include "ZipWriter.h"

#include <zlib.h>

#include <stdexcept>

namespace standin {
namespace {

// Little-endian, as zip fields require: Put16(out, 0x1234) appends 0x34 then 0x12.
void Put16(std::string& out, unsigned value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

} // namespace

std::string Deflate(std::string_view data, int level)
{
    z_stream stream {};
    // Negative window bits make zlib write raw deflate, with no zlib header or checksum, which is
    // what method 8 entries hold.
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound sizes the buffer so that one Z_FINISH call can finish the stream; any result
    // other than Z_STREAM_END throws below.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    return out;
}

void ZipWriter::Add(std::string_view name, std::string_view data, int level, std::uint32_t dosDateTime)
{
    AddEntry(name, data, level, dosDateTime, 20, 0);
}

void ZipWriter::AddSymlink(std::string_view name, std::string_view target)
{
    constexpr std::uint32_t kLinkMode = 0120777;
    // High byte 3 marks the entry as made on Unix, so readers take the file mode from the upper 16
    // bits of the external attributes.
    AddEntry(name, target, 0, kDefaultDate, 3 << 8 | 20, kLinkMode << 16);
}

void ZipWriter::AddEntry(std::string_view name, std::string_view data, int level, std::uint32_t dosDateTime,
    std::uint16_t madeBy, std::uint32_t externalAttributes)
{
    const std::uint32_t crc
        = static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
    const std::string packed = level > 0 ? Deflate(data, level) : std::string(data);
    const unsigned method = level > 0 ? 8 : 0;
    // Taken before this entry is appended, so it points at the entry's own local header.
    const auto offset = static_cast<std::uint32_t>(body_.size());

    std::string header;
    Put32(header, 0x04034b50);
    Put16(header, 20); // version needed: 2.0
    Put16(header, 0); // flags
    Put16(header, method);
    Put32(header, dosDateTime);
    Put32(header, crc);
    Put32(header, static_cast<std::uint32_t>(packed.size()));
    Put32(header, static_cast<std::uint32_t>(data.size()));
    Put16(header, static_cast<unsigned>(name.size()));
    Put16(header, 0);
    body_ += header;
    body_ += name;
    body_ += packed;

    Put32(directory_, 0x02014b50);
    Put16(directory_, madeBy); // 2.0, MS-DOS unless told otherwise
    // Bytes 4 to 29 of the 30-byte local header, everything after its signature, are the same
    // fields in the same order in a central record.
    directory_ += header.substr(4, 26);
    Put16(directory_, 0); // comment length
    Put16(directory_, 0); // disk
    Put16(directory_, 0); // internal attributes
    Put32(directory_, externalAttributes);
    Put32(directory_, offset);
    directory_ += name;
    ++count_;
}

std::string ZipWriter::Finish() const
{
    std::string out = body_ + directory_;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, count_);
    Put16(out, count_);
    Put32(out, static_cast<std::uint32_t>(directory_.size()));
    Put32(out, static_cast<std::uint32_t>(body_.size()));
    Put16(out, 0);
    return out;
}

} // namespace standin
