#pragma once
// CRC-32 (the one yEnc trailers and RAR headers carry), continued from `crc` when given.
#include <cstdint>
#include <string_view>

namespace quillon {

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

} // namespace quillon
