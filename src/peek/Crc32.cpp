#include "peek/Crc32.h"

#include <zlib.h>

namespace quillon {

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc)
{
    // zlib's table-sliced CRC is as fast as anything portable; crc32_z takes any length.
    return static_cast<std::uint32_t>(
        ::crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

} // namespace quillon
