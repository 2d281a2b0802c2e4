/*
 * Lists the file headers of one RAR archive as a single "name-@-packed|" text and unpacks the
 * small text files met on the way. ListRarFiles maps the whole file read-only, scans it with
 * ScanRarHeaders and turns open failures into texts in lastErrorMsg_. While listing,
 * ConsiderTextFile gathers unpack candidates in toUnpack_, which is cleared at the start of each
 * call and handed to UnpackRarEntries once the loop ends. ListRarFile runs one lister with an
 * empty password and logs any error text.
 */
#include "peek/CTKUnrar.h"

#include "base/FileStore.h"
#include "base/Log.h"
#include "peek/RarHeaders.h"
#include "peek/RarUnpack.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <new>

namespace quillon {
namespace fs = std::filesystem;

namespace {

// Open results and comment states, numbered as the RAR library interface numbers them.
constexpr int kNoMemory = 11;
constexpr int kBadArchive = 12;
constexpr int kUnknownFormat = 13;
constexpr int kOpenFailed = 15;

// A read-only view of a whole file.
class MappedFile {
public:
    // opened_ ends true only for a regular file that fstat accepted. An empty file counts as
    // opened but has no mapping, and a failed mmap leaves it unopened. The descriptor can be
    // closed at once because a POSIX mapping outlives it.
    explicit MappedFile(const fs::path& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat info { };
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            opened_ = true;
            size_ = static_cast<std::size_t>(info.st_size);
            if (size_ > 0) {
                void* at = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
                if (at == MAP_FAILED) {
                    opened_ = false;
                    size_ = 0;
                } else {
                    data_ = at;
                }
            }
        }
        ::close(fd);
    }
    // Unmaps only when a mapping exists, so empty or unopened files need no cleanup.
    ~MappedFile()
    {
        if (data_)
            ::munmap(data_, size_);
    }
    // Copying is deleted so that two objects never unmap the same region.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool Opened() const { return opened_; }
    // Gives an empty view for an empty or unopened file.
    std::string_view Bytes() const
    {
        return data_ ? std::string_view(static_cast<const char*>(data_), size_) : std::string_view();
    }

private:
    bool opened_ = false;
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// Each byte is cast to unsigned char so that std::tolower stays defined for bytes above 127.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

} // namespace

std::string OpenErrorText(int code)
{
    switch (code) {
    case kNoMemory:
        return "Not enough memory";
    case kBadArchive:
        return "Archive header broken";
    case kUnknownFormat:
        return "File is not RAR archive";
    case kOpenFailed:
        return "Cannot open file";
    default:
        return "Unknown error";
    }
}

std::string CommentErrorText(int code)
{
    switch (code) {
    case 11:
        return "Not enough memory";
    case 12:
        return "Broken comment";
    case 14:
        return "Unknown comment format";
    case 20:
        return "Buffer too small, comments not completely read";
    default:
        return "Unknown error";
    }
}

bool IsSmallTextName(std::string_view name)
{
    const std::string lower = Lower(name);
    // Matches anywhere in the name, so "readme.nfo.rar" counts: lowercased, it contains ".nfo".
    for (const char* extension : { ".nfo", ".txt", ".m3u", ".sfv" })
        if (lower.find(extension) != std::string::npos)
            return true;
    return false;
}

std::string PlainEntryName(std::string_view archivePath)
{
    // Example: "dir\\sub/readme.txt" gives "readme.txt", while "dir/" leaves an empty last part
    // and gives "".
    const std::size_t slash = archivePath.find_last_of("\\/");
    const std::string_view plain = slash == std::string_view::npos ? archivePath : archivePath.substr(slash + 1);
    if (plain.empty() || plain == "." || plain == "..")
        return "";
    return std::string(plain);
}

std::int32_t ListedPackedSize(std::uint64_t packed)
{
    // Keeps the low 32 bits and reads them as signed. For example, 0x100000005 becomes 5 and
    // 0xFFFFFFFF becomes -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(packed & 0xFFFFFFFFu));
}

CTKUnrar::CTKUnrar(fs::path tmpDir)
    : tmpDir_(std::move(tmpDir))
{
}

void CTKUnrar::NoteOpenError(int code)
{
    lastErrorMsg_ = OpenErrorText(code);
}

void CTKUnrar::ConsiderTextFile(const std::string& name, bool& nfoSeen)
{
    // nfoSeen is set before the cap check, so a ".nfo" past the cap still makes later names that
    // already exist in tmpDir_ be skipped for the rest of the listing.
    if (Lower(name).find(".nfo") != std::string::npos)
        nfoSeen = true;
    if (toUnpack_.size() >= kMaxUnpackedTextFiles)
        return;
    const std::string plain = PlainEntryName(name);
    if (plain.empty())
        return;
    if (nfoSeen && ExistsNoCase(tmpDir_, plain))
        return;
    toUnpack_.push_back(name);
}

void CTKUnrar::ListRarFiles(const fs::path& path, std::string_view /*password*/, std::string& listing)
{
    listing.clear();
    toUnpack_.clear();
    try {
        // The mapping lives for the whole try block, which covers UnpackRarEntries' use of the
        // bytes.
        const MappedFile file(path);
        if (!file.Opened()) {
            NoteOpenError(kOpenFailed);
            return;
        }
        const RarScan scan = ScanRarHeaders(file.Bytes());
        if (scan.format == RarFormat::None) {
            NoteOpenError(kUnknownFormat);
            return;
        }
        // Encrypted headers give "PWD" before anything is listed or unpacked.
        if (scan.headersEncrypted) {
            listing = "PWD";
            return;
        }
        if (scan.mainHeaderBroken) {
            NoteOpenError(kBadArchive);
            return;
        }
        // Comment states 0 and 1 are not errors. Any other state stores a text but listing goes
        // on.
        if (scan.commentState != 0 && scan.commentState != 1)
            lastErrorMsg_ = CommentErrorText(scan.commentState);

        bool passwordRequested = false;
        bool nfoSeen = false;
        // Points into scan.files, which outlives the loop. Consecutive headers with one name are
        // listed once, with the first header's packed size.
        const std::string* previous = nullptr;
        for (const RarFileHeader& header : scan.files) {
            if (previous == nullptr || header.name != *previous) {
                listing += header.name + "-@-" + std::to_string(ListedPackedSize(header.packedSize)) + "|";
                previous = &header.name;
            }
            // Testing or unpacking an encrypted file is where a password is asked for.
            if (header.encrypted && !header.directory) {
                passwordRequested = true;
                break;
            }
            if (!header.directory && IsSmallTextName(header.name))
                ConsiderTextFile(header.name, nfoSeen);
        }
        UnpackRarEntries(file.Bytes().substr(FindRarSignature(file.Bytes())), toUnpack_, tmpDir_);
        if (passwordRequested)
            listing = "PWD";
    } catch (const std::bad_alloc&) {
        listing.clear();
        NoteOpenError(kNoMemory);
    }
}

std::string ListRarFile(const fs::path& path, const fs::path& tmpDir)
{
    CTKUnrar lister(tmpDir);
    std::string listing;
    lister.ListRarFiles(path, "", listing);
    // Logs a comment error too, even though the listing is still returned.
    if (!lister.strLastErrorMsg().empty())
        LogLine("rar: " + lister.strLastErrorMsg() + ": " + path.string());
    return listing;
}

} // namespace quillon
