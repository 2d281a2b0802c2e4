#pragma once
// What every target shares: the input as bytes, and a private folder for targets that write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillon::fuzz {

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size)
{
    return { reinterpret_cast<const char*>(data), size };
}

// A folder of this run's own under the system's temporary folder, made once.
inline const std::filesystem::path& WorkFolder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillon-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Stops the run with a finding libFuzzer records.
inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace quillon::fuzz
