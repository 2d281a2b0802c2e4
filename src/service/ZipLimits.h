#pragma once
// How far an archive's entries may grow when unpacked. No base index, NZB or advert archive of
// the service comes near these ratios; archives that do are made to fill the disk.
#include <algorithm>
#include <cstdint>

namespace quillon {

// Unpacked size at most this many times the packed size...
inline constexpr std::uint64_t kMaxZipRatio = 100;
// ...except for entries this small, which may pack as well as they like.
inline constexpr std::uint64_t kSmallZipEntry = 1u << 20;
// What one archive may unpack to in all, whatever its size.
inline constexpr std::uint64_t kMaxZipTotal = std::uint64_t { 16 } << 30;

// Whether an entry that packs into `packed` bytes may honestly unpack to `size` bytes.
inline bool PlausibleZipEntry(std::uint64_t packed, std::uint64_t size)
{
    return size <= kSmallZipEntry || size / kMaxZipRatio <= packed;
}

// The most one archive of `archiveBytes` may unpack to.
inline std::uint64_t ZipTotalBudget(std::uint64_t archiveBytes)
{
    const std::uint64_t byRatio
        = archiveBytes > kMaxZipTotal / kMaxZipRatio ? kMaxZipTotal : archiveBytes * kMaxZipRatio;
    return std::min(kMaxZipTotal, std::max(kSmallZipEntry, byRatio));
}

} // namespace quillon
