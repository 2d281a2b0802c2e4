#pragma once
// CRC-32 (the one yEnc trailers and RAR headers carry), continued from `crc` when given.
#include <cstdint>
#include <string_view>

namespace quillon {

// Folds 64 bytes per step with carry-less multiplication where the processor has it; the rest
// and other processors go through zlib's tables.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

// zlib's table-driven CRC alone, for comparison.
std::uint32_t Crc32Table(std::string_view bytes, std::uint32_t crc = 0);

} // namespace quillon
