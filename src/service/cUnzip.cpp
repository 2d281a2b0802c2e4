#include "service/cUnzip.h"

#include "base/FileStore.h"
#include "base/Log.h"
#include "service/InflateToFile.h"
#include "service/ZipDirectory.h"
#include "service/ZipLimits.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>

namespace quillon {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReadBlock = 1 << 20;

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

std::string ToBackslashes(std::string text)
{
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

std::string ToSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string EntryPath(archive_entry* entry)
{
    const char* name = archive_entry_pathname(entry);
    if (!name)
        name = archive_entry_pathname_utf8(entry);
    return name ? std::string(name) : std::string();
}

// The folders and name of an entry path, or nothing when the path would leave the target folder:
// absolute paths, drive letters and ".." are refused; "." and empty pieces are dropped.
std::optional<std::vector<std::string>> SafePieces(const std::string& path)
{
    const std::string slashed = ToSlashes(path);
    if (slashed.empty() || slashed.front() == '/')
        return std::nullopt;
    if (slashed.size() >= 2 && slashed[1] == ':')
        return std::nullopt;
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= slashed.size()) {
        const std::size_t end = std::min(slashed.find('/', start), slashed.size());
        std::string piece = slashed.substr(start, end - start);
        start = end + 1;
        if (piece.empty() || piece == ".")
            continue;
        if (piece == ".." || piece.find(':') != std::string::npos)
            return std::nullopt;
        pieces.push_back(std::move(piece));
    }
    if (pieces.empty())
        return std::nullopt;
    return pieces;
}

// True when a link target, taken relative to the link's own folder, stays inside the target.
bool LinkStaysInside(const std::vector<std::string>& linkFolder, const std::string& target)
{
    const std::string slashed = ToSlashes(target);
    if (slashed.empty() || slashed.front() == '/' || (slashed.size() >= 2 && slashed[1] == ':'))
        return false;
    int depth = static_cast<int>(linkFolder.size());
    std::size_t start = 0;
    while (start <= slashed.size()) {
        const std::size_t end = std::min(slashed.find('/', start), slashed.size());
        const std::string piece = slashed.substr(start, end - start);
        start = end + 1;
        if (piece == "..") {
            if (--depth < 0)
                return false;
        } else if (!piece.empty() && piece != ".") {
            ++depth;
        }
    }
    return true;
}

// Makes each folder below `root`; refuses to pass through a link or a file.
bool MakeFolders(const fs::path& root, const std::vector<std::string>& folders)
{
    fs::path at = root;
    for (const std::string& piece : folders) {
        at /= piece;
        std::error_code error;
        const fs::file_status status = fs::symlink_status(at, error);
        if (fs::is_symlink(status))
            return false;
        if (fs::is_directory(status))
            continue;
        if (fs::exists(status) || !fs::create_directory(at, error))
            return false;
    }
    return true;
}

bool WriteAll(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

DeflatedEntry DeflatedOf(const ZipDirectoryEntry& central)
{
    return DeflatedEntry { central.localOffset, central.packedSize, central.size, central.crc };
}

std::string PartSuffix()
{
    static std::mt19937_64 engine { std::random_device {}() };
    return ".part" + std::to_string(engine() % 1000000000ULL);
}

} // namespace

// One run over the archive: listing or extracting. Holds what the callbacks need.
class UnzipRun {
public:
    explicit UnzipRun(cUnzip& owner);

    int List();
    int Extract(const std::vector<std::string>& include);

private:
    ArchivePtr Open();
    const ZipDirectoryEntry* Central(archive* a) const;
    std::string EntryName(archive* a, archive_entry* entry) const;
    bool Wanted(const std::string& slashedPath, const std::set<std::string>& include) const;
    void ExtractEntry(archive* a, archive_entry* entry, const std::string& path);
    bool MayReplace(const fs::path& target, archive_entry* entry);
    bool FastPathFits(archive* a, archive_entry* entry) const;
    bool CopyData(archive* a, int fd, std::uint64_t limit);
    // The most the current entry may unpack to, or nothing when it may not be unpacked at all.
    std::optional<std::uint64_t> EntryLimit(archive* a, archive_entry* entry, const std::string& path) const;
    // Hands every data block of the current entry to `consume` (bytes, size, offset); false on a
    // read error (a bad CRC included) or when `consume` gives up.
    template <typename Consume> bool ForEachBlock(archive* a, Consume&& consume);

    cUnzip& owner_;
    ZipDirectory directory_;
    std::map<std::uint64_t, const ZipDirectoryEntry*> byOffset_;
    bool fatal_ = false;
    int failures_ = 0;
    std::uint64_t budget_ = 0; // what the rest of the run may still unpack
    std::set<fs::path> touchedFolders_; // flushed once at the end of the run
};

UnzipRun::UnzipRun(cUnzip& owner)
    : owner_(owner)
    , directory_(ReadZipDirectory(owner.zipFile_))
{
    std::error_code error;
    const std::uintmax_t archiveBytes = fs::file_size(owner.zipFile_, error);
    budget_ = ZipTotalBudget(error ? 0 : archiveBytes);
    for (const ZipDirectoryEntry& entry : directory_.entries)
        byOffset_.emplace(entry.localOffset, &entry);
}

// The central directory's record of the entry just read, matched by where its header starts.
const ZipDirectoryEntry* UnzipRun::Central(archive* a) const
{
    const auto found = byOffset_.find(static_cast<std::uint64_t>(archive_read_header_position(a)));
    return found == byOffset_.end() ? nullptr : found->second;
}

// The name as the central directory stores it (bytes as they are, whatever the locale); the
// reader's name when there is no such record.
std::string UnzipRun::EntryName(archive* a, archive_entry* entry) const
{
    const ZipDirectoryEntry* central = Central(a);
    return central ? central->name : EntryPath(entry);
}

ArchivePtr UnzipRun::Open()
{
    ArchivePtr a(archive_read_new());
    if (!a)
        return nullptr;
    archive_read_support_format_zip(a.get());
    if (archive_read_open_filename(a.get(), owner_.zipFile_.c_str(), kReadBlock) != ARCHIVE_OK)
        return nullptr;
    return a;
}

int UnzipRun::List()
{
    ArchivePtr a = Open();
    if (!a)
        return 1;
    int status = directory_.complete ? 0 : 1;
    for (;;) {
        archive_entry* header = nullptr;
        const int r = archive_read_next_header(a.get(), &header);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN) {
            status = 1;
            if (r == ARCHIVE_FATAL)
                break;
            continue;
        }
        const std::string path = ToBackslashes(EntryName(a.get(), header));
        const std::size_t cut = path.rfind('\\');
        cUnzipEntry entry;
        entry.name = cut == std::string::npos ? path : path.substr(cut + 1);
        entry.folder = cut == std::string::npos ? std::string() : path.substr(0, cut);
        if (entry.name.empty())
            continue; // a folder of its own
        const std::int64_t size = archive_entry_size(header);
        entry.size = static_cast<std::int32_t>(size);
        const std::time_t mtime = archive_entry_mtime(header);
        entry.date = std::chrono::system_clock::from_time_t(mtime - mtime % 60);
        entry.encrypted = archive_entry_is_encrypted(header) ? 1 : 0;
        // Packed sizes, methods and CRCs come from the central directory.
        if (const ZipDirectoryEntry* central = Central(a.get())) {
            const ZipDirectoryEntry& info = *central;
            entry.compressionMethod = ZipMethodName(info.method);
            entry.crc = static_cast<std::int32_t>(info.crc);
            entry.compressionFactor = info.size == 0 ? 0 : static_cast<std::int32_t>(info.packedSize * 100 / info.size);
            entry.encrypted = entry.encrypted || info.encrypted ? 1 : 0;
        }
        owner_.entries_.push_back(std::move(entry));
    }
    return status;
}

bool UnzipRun::Wanted(const std::string& slashedPath, const std::set<std::string>& include) const
{
    if (include.empty())
        return true;
    return include.count(Lower(slashedPath)) > 0;
}

int UnzipRun::Extract(const std::vector<std::string>& includeList)
{
    std::set<std::string> include;
    for (const std::string& name : includeList)
        include.insert(Lower(name));

    ArchivePtr a = Open();
    if (!a)
        return 1;
    if (!directory_.complete)
        ++failures_; // cut off or damaged: what can be read still comes out
    for (;;) {
        archive_entry* header = nullptr;
        const int r = archive_read_next_header(a.get(), &header);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN) {
            ++failures_;
            if (r == ARCHIVE_FATAL)
                break;
            continue;
        }
        const std::string path = ToSlashes(EntryName(a.get(), header));
        // A local header that names another place than the directory does is not trusted either.
        const std::string localName = EntryPath(header);
        if (!localName.empty() && !SafePieces(localName)) {
            ++failures_;
            if (owner_.Refused)
                owner_.Refused(ToBackslashes(localName));
            continue;
        }
        std::string wanted = path;
        while (!wanted.empty() && wanted.back() == '/')
            wanted.pop_back();
        if (!Wanted(wanted, include))
            continue;
        ExtractEntry(a.get(), header, path);
        if (fatal_)
            break;
    }
    for (const fs::path& folder : touchedFolders_)
        SyncFolder(folder);
    return failures_ > 0 ? 1 : 0;
}

void UnzipRun::ExtractEntry(archive* a, archive_entry* entry, const std::string& path)
{
    std::optional<std::vector<std::string>> pieces = SafePieces(path);
    if (!pieces) {
        ++failures_; // would land outside the target folder
        if (owner_.Refused)
            owner_.Refused(ToBackslashes(path));
        return;
    }
    const fs::path root = owner_.unzipFolder_.empty() ? fs::path(".") : fs::path(owner_.unzipFolder_);
    const bool useFolders = owner_.useFolderNames_ != 0;
    const mode_t type = archive_entry_filetype(entry);

    if (type == AE_IFDIR) {
        if (useFolders && !MakeFolders(root, *pieces))
            ++failures_;
        return;
    }
    if (type == AE_IFLNK) {
        // Links are never made; one that points out of the target folder counts as a failure.
        const char* target = archive_entry_symlink(entry);
        const std::vector<std::string> folder(pieces->begin(), pieces->end() - 1);
        if (!target || !LinkStaysInside(useFolders ? folder : std::vector<std::string> {}, target)) {
            ++failures_;
            if (owner_.Refused)
                owner_.Refused(ToBackslashes(path));
        }
        return;
    }
    if (type != AE_IFREG && type != 0) {
        ++failures_;
        return;
    }
    std::vector<std::string> folders;
    if (useFolders)
        folders.assign(pieces->begin(), pieces->end() - 1);
    if (!MakeFolders(root, folders)) {
        ++failures_;
        return;
    }
    fs::path target = root;
    for (const std::string& folder : folders)
        target /= folder;
    target /= pieces->back();
    if (!MayReplace(target, entry))
        return;
    const std::optional<std::uint64_t> limit = EntryLimit(a, entry, path);
    if (!limit) {
        ++failures_;
        return;
    }
    if (owner_.Progress)
        owner_.Progress(ToBackslashes(path), 1);

    const fs::path part = target.string() + PartSuffix();
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        ++failures_;
        return;
    }
    InflateResult fast = InflateResult::NotPossible;
    if (FastPathFits(a, entry)) {
        fast = InflateToFile(owner_.zipFile_, DeflatedOf(*Central(a)), fd);
        if (fast == InflateResult::NotPossible && ::ftruncate(fd, 0) != 0)
            fast = InflateResult::Failed;
    }
    bool ok = fast == InflateResult::NotPossible ? CopyData(a, fd, *limit) : fast == InflateResult::Done;
    if (ok && archive_entry_mtime_is_set(entry)) {
        const timespec times[2] = { { archive_entry_mtime(entry), 0 }, { archive_entry_mtime(entry), 0 } };
        ::futimens(fd, times);
    }
    // Flushed before it replaces the older file, so a power cut leaves one or the other whole.
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    std::error_code error;
    if (ok) {
        struct stat written { };
        if (::stat(part.c_str(), &written) == 0)
            budget_ -= std::min<std::uint64_t>(budget_, static_cast<std::uint64_t>(written.st_size));
        fs::rename(part, target, error);
        if (!error)
            touchedFolders_.insert(target.parent_path());
    }
    if (!ok || error) {
        fs::remove(part, error);
        ++failures_;
    }
}

// Whether an existing file may be replaced, as the options say.
bool UnzipRun::MayReplace(const fs::path& target, archive_entry* entry)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(target, error);
    if (!fs::exists(status))
        return true;
    if (fs::is_directory(status)) {
        ++failures_;
        return false;
    }
    if (owner_.extractOnlyNewer_) {
        struct stat existing { };
        if (::lstat(target.c_str(), &existing) == 0 && existing.st_mtime >= archive_entry_mtime(entry))
            return false;
    }
    return owner_.overwriteExisting_ != 0;
}

// Plain deflated entries, as every archive of the service holds, are inflated by our own loop;
// the reader handles everything else (stored, encrypted, other methods).
bool UnzipRun::FastPathFits(archive* a, archive_entry* entry) const
{
    const ZipDirectoryEntry* central = Central(a);
    return central && central->method == 8 && !central->encrypted && !archive_entry_is_encrypted(entry)
        && central->size > 0;
}

template <typename Consume> bool UnzipRun::ForEachBlock(archive* a, Consume&& consume)
{
    for (;;) {
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(a, &block, &size, &offset);
        if (r == ARCHIVE_EOF)
            return true;
        if (r != ARCHIVE_OK) { // a bad CRC comes as a warning
            fatal_ = r == ARCHIVE_FATAL;
            return false;
        }
        if (!consume(static_cast<const char*>(block), size, offset))
            return false;
    }
}

// The entry stops as soon as it passes `limit`: its declared size, or what the run has left.
bool UnzipRun::CopyData(archive* a, int fd, std::uint64_t limit)
{
    return ForEachBlock(a, [&](const char* bytes, std::size_t size, la_int64_t offset) {
        if (offset < 0 || static_cast<std::uint64_t>(offset) > limit
            || size > limit - static_cast<std::uint64_t>(offset))
            return false;
        return ::lseek(fd, offset, SEEK_SET) >= 0 && WriteAll(fd, bytes, size);
    });
}

std::optional<std::uint64_t> UnzipRun::EntryLimit(archive* a, archive_entry* entry, const std::string& path) const
{
    std::optional<std::uint64_t> declared;
    std::uint64_t packed = 0;
    if (const ZipDirectoryEntry* central = Central(a)) {
        declared = central->size;
        packed = central->packedSize;
    } else if (archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0) {
        declared = static_cast<std::uint64_t>(archive_entry_size(entry));
        packed = declared.value(); // nothing to compare with: the run's budget still holds
    }
    const std::uint64_t size = declared.value_or(budget_);
    if ((declared && !PlausibleZipEntry(packed, size)) || size > budget_) {
        LogLine("unzip: refused " + ToBackslashes(path) + ": it claims " + std::to_string(size) + " bytes from "
            + std::to_string(packed));
        return std::nullopt;
    }
    return size;
}

void cUnzip::SetZipFile(std::string path)
{
    zipFile_ = std::move(path);
    entries_.clear();
}

const cUnzipEntry& cUnzip::Entry(int index) const
{
    static const cUnzipEntry kNone {};
    if (index < 1 || index > FileCount())
        return kNone;
    return entries_[static_cast<std::size_t>(index - 1)];
}

std::int32_t cUnzip::FilePackedSize(int index) const
{
    const cUnzipEntry& entry = Entry(index);
    return static_cast<std::int32_t>(static_cast<std::int64_t>(entry.size) * entry.compressionFactor / 100);
}

void cUnzip::SetFileSelected(int index, long value)
{
    if (index >= 1 && index <= FileCount())
        entries_[static_cast<std::size_t>(index - 1)].selected = Flag(value);
}

std::vector<std::string> cUnzip::IncludeList() const
{
    const bool allSelected
        = std::all_of(entries_.begin(), entries_.end(), [](const cUnzipEntry& e) { return e.selected != 0; });
    std::vector<std::string> include;
    if (allSelected)
        return include;
    for (const cUnzipEntry& entry : entries_)
        if (entry.selected)
            include.push_back(ToSlashes(entry.folder.empty() ? entry.name : entry.folder + "/" + entry.name));
    return include;
}

// A damaged archive is a failure like any other, whatever it makes the readers run into.
int cUnzip::Directory()
{
    try {
        status_ = UnzipRun(*this).List();
    } catch (const std::exception&) {
        status_ = 1;
    }
    return status_;
}

bool cUnzip::Unzip()
{
    if (zipFile_.empty())
        return false;
    try {
        status_ = UnzipRun(*this).Extract(IncludeList());
    } catch (const std::exception&) {
        status_ = 1;
    }
    return status_ != 0;
}

std::string cUnzip::GetVersion()
{
    return archive_version_string();
}

} // namespace quillon
