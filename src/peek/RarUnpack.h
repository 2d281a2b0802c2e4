#pragma once
// Unpacks chosen files of a RAR archive held in memory, through libarchive.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Unpacks every entry whose name ("\" between folders) is in `names` to `folder` / the entry's
// plain file name. Entries that cannot be read are left out; a file larger than
// kMaxUnpackedText is not written (the names are small text files). Returns how many were written.
int UnpackRarEntries(
    std::string_view archive, const std::vector<std::string>& names, const std::filesystem::path& folder);

inline constexpr std::size_t kMaxUnpackedText = 16 * 1024 * 1024;

} // namespace quillon
