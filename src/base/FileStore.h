#pragma once
// Files as the programs keep them: bytes in, bytes out, one char per byte.
#include <filesystem>
#include <string>
#include <string_view>

namespace quillon {

// The whole file as bytes. Opens for reading and writing, creating the file when it is missing
// (so a missing file is left behind empty); "" when it cannot be opened or another program
// holds a lock on it.
std::string ReadWholeFile(const std::filesystem::path& path);

// Replaces the file's content with `bytes`: written to a temporary file beside it, flushed and
// renamed into place, so a crash leaves either the old or the new file, never half of one.
// False (and nothing changed, no temporary file left) on any error.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// The entry of `folder` whose name equals `name` without regard to letter case; the exact
// spelling wins when several match. Returns folder / name when there is none.
std::filesystem::path FindNoCase(const std::filesystem::path& folder, std::string_view name);

// True when a file or folder of that name exists (letter case ignored, as on the platform the
// file names come from).
bool ExistsNoCase(const std::filesystem::path& folder, std::string_view name);

// The longest file name made from a title: room is left for the temporary suffix a replacing
// write adds beside it, within the 255 bytes a file name may have.
inline constexpr std::size_t kMaxTitleFileName = 240;

// A name from the service or a list row used as one file name: "/", "\" and NUL (which would
// put the file somewhere else) become "_", and "." and ".." become "_".
std::string FileNamePiece(std::string_view text);
// The file name for a title and an extension: the title as FileNamePiece makes it, cut (between
// characters) where the whole name would pass kMaxTitleFileName.
std::string TitleFileName(std::string_view title, std::string_view extension);

} // namespace quillon
