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
// A listing unpacks at most this many text files; a real post carries one NFO and a few lists,
// an archive with thousands of them only means to fill the folder.
inline constexpr std::size_t kMaxUnpackedTextFiles = 16;

} // namespace quillon
