#pragma once
// The fast way out for the common entry: deflated, not encrypted. Inflates straight from the
// mapped archive into a ring of buffers while a second thread adds each filled buffer to the CRC
// and writes it to the file, so inflating and writing overlap.
#include <cstdint>
#include <filesystem>

namespace quillon {

struct DeflatedEntry {
    std::uint64_t localOffset = 0; // where its local header starts
    std::uint64_t packedSize = 0;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

enum class InflateResult {
    Done, // exactly `size` bytes with the recorded CRC are in the file
    Failed, // damaged data, a wrong CRC or a failed write
    NotPossible, // the archive could not be mapped; nothing was written
};

// Inflates the entry of `archive` into the empty file open as `fd`.
InflateResult InflateToFile(const std::filesystem::path& archive, const DeflatedEntry& entry, int fd);

} // namespace quillon
