/*
 * Reads and writes whole files through POSIX descriptors, each held by an Fd so it is closed on
 * every return path. A write goes to a randomly suffixed file beside the target, which is flushed,
 * closed and renamed over it, and the folder is flushed after that. A read checks the size both
 * before and during reading. The case-insensitive lookups run IsPlainName first, so a name from
 * the service never becomes a path that contains a separator.
 */
#include "base/FileStore.h"

#include "base/Log.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <system_error>

namespace quillon {
namespace fs = std::filesystem;

namespace {

// Closes a descriptor on every way out.
class Fd {
public:
    explicit Fd(int fd)
        : fd_(fd)
    {
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Hands the descriptor over so the destructor no longer closes it; WriteFileAtomic uses this
    // to close by hand and check what close returns.
    int release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Loops because write may accept only part of the bytes; an interrupted call is retried, and any
// other error gives false.
bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string TempSuffix()
{
    // Seeded once per process; the suffix is a number below one billion, such as ".tmp48213",
    // added to the end of the full file name.
    static std::mt19937_64 engine { std::random_device {}() };
    return ".tmp" + std::to_string(engine() % 1000000000ULL);
}

} // namespace

std::optional<std::string> ReadFileBytes(const fs::path& path, std::uint64_t maxBytes)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // Only a missing file counts as empty; any other failure to open, such as a permission error,
    // gives nothing.
    if (fd.get() < 0)
        return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
    struct stat info { };
    // Folders, devices and other non-regular files are refused.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes)
        return std::nullopt;
    std::string data;
    data.reserve(static_cast<std::size_t>(info.st_size));
    std::array<char, 65536> buffer {};
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        // data.size() never exceeds maxBytes at this point, so the subtraction cannot wrap.
        if (static_cast<std::uint64_t>(n) > maxBytes - data.size())
            return std::nullopt; // it grew while we read
        data.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return data;
}

std::string ReadWholeFile(const fs::path& path)
{
    std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes) {
        LogLine("cannot read " + path.string());
        return {};
    }
    return std::move(*bytes);
}

bool WriteFileAtomic(const fs::path& path, std::string_view bytes)
{
    if (path.empty() || !path.has_filename())
        return false;
    // With O_EXCL the open fails rather than reuse a temporary name that already exists, and the
    // call then gives false.
    const fs::path temp = fs::path(path).concat(TempSuffix());
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        return false;
    const bool written = WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    // Closed here rather than by the destructor so that a failing close also counts as a failed
    // write.
    const bool closed = ::close(fd.release()) == 0;
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // The new name itself must reach the disk too, or a power cut can bring the old file back.
    SyncFolder(path.parent_path().empty() ? fs::path(".") : path.parent_path());
    return true;
}

bool SyncFolder(const fs::path& folder)
{
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

PrivateFolder::PrivateFolder(const fs::path& parent)
{
    std::string pattern = (parent / ".work-XXXXXX").string();
    // mkdtemp replaces the six X characters in place and creates the folder with owner-only
    // access; on failure path_ stays empty.
    if (::mkdtemp(pattern.data()))
        path_ = pattern;
}

PrivateFolder::~PrivateFolder()
{
    std::error_code ignored;
    // Errors while removing are ignored, and the error_code overload keeps the destructor from
    // throwing.
    if (!path_.empty())
        fs::remove_all(path_, ignored);
}

bool IsPlainName(std::string_view name)
{
    // The character set is built with an explicit length of 3 so that NUL is one of the characters
    // searched for.
    return !name.empty() && name != "." && name != ".."
        && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

fs::path FindNoCase(const fs::path& folder, std::string_view name)
{
    if (!IsPlainName(name))
        return {};
    const fs::path exact = folder / std::string(name);
    std::error_code ec;
    // The exact spelling is tried first, so the usual case needs no folder listing.
    if (fs::exists(exact, ec))
        return exact;
    const std::string wanted(name);
    // An unreadable folder sets ec and yields no entries; otherwise the first entry in listing
    // order that matches wins, and that order is unspecified.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string candidate = entry.path().filename().string();
        if (::strcasecmp(candidate.c_str(), wanted.c_str()) == 0)
            return entry.path();
    }
    return exact;
}

bool ExistsNoCase(const fs::path& folder, std::string_view name)
{
    std::error_code ec;
    // A rejected name gives an empty path, which exists reports as absent.
    return fs::exists(FindNoCase(folder, name), ec);
}

} // namespace quillon
