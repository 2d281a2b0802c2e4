#pragma once
// Files as the programs keep them: bytes in, bytes out, one char per byte.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

inline constexpr std::uint64_t kNoSizeLimit = std::numeric_limits<std::uint64_t>::max();

// The whole file as bytes, read with read-only access and no lock, so another reader never
// gets in the way. A missing file reads as "" (and is not created); a file that is there but
// cannot be read, or holds more than `maxBytes`, gives nothing.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, std::uint64_t maxBytes = kNoSizeLimit);

// ReadFileBytes for callers to whom an unreadable file is as good as an empty one; the failure
// goes to the log.
std::string ReadWholeFile(const std::filesystem::path& path);

// Replaces the file's content with `bytes`: written to a temporary file beside it, flushed and
// renamed into place, so a crash leaves either the old or the new file, never half of one.
// False (and nothing changed, no temporary file left) on any error, an empty path included.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// True for a name that stays one entry of its folder: not empty, not "." or "..", without "/",
// "\" or NUL. Names from the service (categories, titles) pass this before they become paths.
bool IsPlainName(std::string_view name);

// Flushes a folder's entries (a file renamed into it) to the disk; false on an error.
bool SyncFolder(const std::filesystem::path& folder);

// The entry of `folder` whose name equals `name` without regard to letter case; the exact
// spelling wins when several match. Returns folder / name when there is none, and an empty path
// (which names no file) when `name` is not a plain name.
std::filesystem::path FindNoCase(const std::filesystem::path& folder, std::string_view name);

// A folder of our own made inside `parent` with a fresh name, removed with all it holds when the
// object goes. Work files go there, so they never meet a file of that name someone else left.
class PrivateFolder {
public:
    explicit PrivateFolder(const std::filesystem::path& parent);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Empty when the folder could not be made.
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// True when a file or folder of that name exists (letter case ignored, as on the platform the
// file names come from).
bool ExistsNoCase(const std::filesystem::path& folder, std::string_view name);

} // namespace quillon
