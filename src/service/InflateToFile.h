#pragma once
// The fast way out for the common entry: deflated, not encrypted. Inflates straight from the
// mapped archive and hands each filled piece to a second thread that checks the CRC and writes
// it, so inflating never waits for the disk.
#include <cstdint>
#include <filesystem>
#include <functional>

namespace quillon {

struct DeflatedEntry {
    std::uint64_t localOffset = 0; // where its local header starts
    std::uint64_t packedSize = 0;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// Inflates the entry of `archive` into the open descriptor `fd`. True when the data inflated to
// exactly `size` bytes with the recorded CRC and everything was written.
bool InflateToFile(const std::filesystem::path& archive, const DeflatedEntry& entry, int fd);

} // namespace quillon
