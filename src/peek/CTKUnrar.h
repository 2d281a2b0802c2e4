#pragma once
// Lists the files of a RAR archive (RAR4 and RAR5) as one text and unpacks the small text files
// it holds (.nfo, .txt, .m3u, .sfv) into the temporary folder on the way. Volume changes are
// never followed: only the given file is read.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class CTKUnrar {
public:
    explicit CTKUnrar(std::filesystem::path tmpDir);

    // The listing: for every file header in archive order, "name-@-packed|" with the packed size
    // in this volume as a signed 32-bit number; a name equal to the one just before is listed
    // once. "PWD" when a password would be needed (encrypted headers, or an encrypted file
    // reached while listing); "" when the archive cannot be opened (see strLastErrorMsg). A
    // damaged or cut-off archive gives the files read up to the damage. We cannot decrypt, so a
    // password changes nothing.
    void ListRarFiles(const std::filesystem::path& path, std::string_view password, std::string& listing);

    // Text of the last open or comment error; empty when there was none.
    const std::string& strLastErrorMsg() const { return lastErrorMsg_; }

    std::int16_t intProgressSteps = 4;

private:
    void NoteOpenError(int code);
    // Queues `name` for unpacking unless a ".nfo" was seen and the file is already in place.
    void ConsiderTextFile(const std::string& name, bool& nfoSeen);

    std::filesystem::path tmpDir_;
    std::string lastErrorMsg_;
    std::vector<std::string> toUnpack_;
};

// Creates a CTKUnrar, lists `path` with an empty password and returns the listing.
std::string ListRarFile(const std::filesystem::path& path, const std::filesystem::path& tmpDir);

// The library's open results and comment states as texts.
std::string OpenErrorText(int code);
std::string CommentErrorText(int code);

// True for the names unpacked on the way: ".nfo", ".txt", ".m3u" or ".sfv" anywhere in the
// name, letter case ignored.
bool IsSmallTextName(std::string_view name);

// The last part of an archive path ("\" or "/" between folders); "" when that is empty, "." or
// "..". The only name an unpacked file gets, so nothing is written outside the folder.
std::string PlainEntryName(std::string_view archivePath);

// Signed 32-bit view of a packed size, as the listing shows it.
std::int32_t ListedPackedSize(std::uint64_t packed);

} // namespace quillon
