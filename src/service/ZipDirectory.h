#pragma once
// What a zip archive's central directory says about each entry that a general archive reader
// does not hand out: packed size, method and CRC. Read straight from the end of the file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillon {

struct ZipDirectoryEntry {
    std::string name; // as stored, "/" or "\" between folders
    std::uint64_t packedSize = 0;
    std::uint64_t size = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    bool encrypted = false;
    std::uint64_t localOffset = 0; // where the entry's local header starts
};

struct ZipDirectory {
    bool complete = false; // the end record was found and every record read
    std::vector<ZipDirectoryEntry> entries;
};

// The entries in directory order; stops at the first damaged record, and gives nothing when the
// end record cannot be found (a cut-off archive).
ZipDirectory ReadZipDirectory(const std::filesystem::path& archive);

// A short text for a method number: "Stored", "Deflated", ...
std::string ZipMethodName(std::uint16_t method);

} // namespace quillon
