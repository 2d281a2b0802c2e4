#include "service/InflateToFile.h"

#include "service/ZipLimits.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "base/Crc32.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace quillon {
namespace {

constexpr std::size_t kPiece = 1u << 20; // small enough to be read back from the cache
constexpr std::size_t kLocalHeaderSize = 30;

class Mapping {
public:
    explicit Mapping(const std::filesystem::path& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat info { };
        if (::fstat(fd, &info) == 0 && info.st_size > 0) {
            void* at = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (at != MAP_FAILED) {
                data_ = static_cast<const unsigned char*>(at);
                size_ = static_cast<std::size_t>(info.st_size);
                ::madvise(at, size_, MADV_SEQUENTIAL);
            }
        }
        ::close(fd);
    }
    ~Mapping()
    {
        if (data_)
            ::munmap(const_cast<unsigned char*>(data_), size_);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Hands filled buffers to a second thread that adds them to the CRC and writes them to the file,
// while the inflater fills the next ones: inflating and writing run side by side.
class BufferWriter {
public:
    explicit BufferWriter(int fd)
        : fd_(fd)
    {
        for (auto& slot : slots_)
            slot.bytes = std::make_unique_for_overwrite<unsigned char[]>(kPiece);
        thread_ = std::thread([this] { Run(); });
    }
    ~BufferWriter() { Finish(); }
    BufferWriter(const BufferWriter&) = delete;
    BufferWriter& operator=(const BufferWriter&) = delete;

    // The next empty buffer (kPiece bytes), once the writer has given one back; null after a
    // failed write.
    unsigned char* NextBuffer()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return filled_ - written_ < kSlots || failed_; });
        return failed_ ? nullptr : slots_[filled_ % kSlots].bytes.get();
    }
    // Hands the buffer NextBuffer gave over to the writer, holding `count` bytes.
    void Hand(std::size_t count)
    {
        std::lock_guard lock(mutex_);
        slots_[filled_ % kSlots].count = count;
        ++filled_;
        changed_.notify_all();
    }
    // Waits for everything handed over; false when a write failed.
    bool Finish()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable())
            thread_.join();
        return !failed_;
    }
    std::uint32_t Crc() const { return crc_; }

private:
    static constexpr std::size_t kSlots = 4;
    struct Slot {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t count = 0;
    };

    void Run()
    {
        for (;;) {
            Slot* slot = nullptr;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return written_ < filled_ || done_; });
                if (written_ == filled_)
                    return;
                slot = &slots_[written_ % kSlots];
            }
            const auto* bytes = reinterpret_cast<const char*>(slot->bytes.get());
            crc_ = Crc32(std::string_view(bytes, slot->count), crc_);
            const bool ok = WriteAll(bytes, slot->count);
            std::lock_guard lock(mutex_);
            ++written_;
            if (!ok) {
                failed_ = true;
                changed_.notify_all();
                return;
            }
            changed_.notify_all();
        }
    }

    bool WriteAll(const char* bytes, std::size_t count) const
    {
        while (count > 0) {
            const ssize_t n = ::write(fd_, bytes, count);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes += n;
            count -= static_cast<std::size_t>(n);
        }
        return true;
    }

    const int fd_;
    std::array<Slot, kSlots> slots_;
    std::uint64_t filled_ = 0;
    std::uint64_t written_ = 0;
    bool done_ = false;
    bool failed_ = false;
    std::uint32_t crc_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

// Inflates piece by piece into the writer's buffers; the stream must give exactly `entry.size`
// bytes and then end.
bool InflateThroughWriter(
    z_stream& stream, const unsigned char* input, std::uint64_t inputSize, const DeflatedEntry& entry, int fd)
{
    // Reserving the blocks first means a full disk fails here rather than midway, and nothing is
    // left for the file system to allocate when the finished file replaces the old one. Only a
    // size the packed data can honestly give is reserved: a header may claim anything.
    if (!PlausibleZipEntry(entry.packedSize, entry.size))
        return false;
    if (::posix_fallocate(fd, 0, static_cast<off_t>(entry.size)) != 0)
        return false;
    BufferWriter writer(fd);
    std::uint64_t inputLeft = inputSize;
    std::uint64_t produced = 0;
    int result = Z_OK;
    while (result == Z_OK && produced < entry.size) {
        unsigned char* buffer = writer.NextBuffer();
        if (!buffer)
            break;
        const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, entry.size - produced));
        stream.next_out = buffer;
        stream.avail_out = static_cast<uInt>(room);
        while (result == Z_OK && stream.avail_out > 0) {
            if (stream.avail_in == 0 && inputLeft > 0) {
                const auto step = static_cast<uInt>(std::min<std::uint64_t>(inputLeft, 1u << 30));
                stream.next_in = const_cast<Bytef*>(input);
                stream.avail_in = step;
                input += step;
                inputLeft -= step;
            }
            result = inflate(&stream, Z_NO_FLUSH);
            if (result == Z_BUF_ERROR && stream.avail_in == 0 && inputLeft == 0)
                result = Z_DATA_ERROR; // the data ends before the stream does
        }
        const std::size_t got = room - stream.avail_out;
        produced += got;
        writer.Hand(got);
    }
    if (result == Z_OK && produced == entry.size) {
        // The stream must end here: one more byte of output would be too many.
        unsigned char extra = 0;
        stream.next_out = &extra;
        stream.avail_out = 1;
        result = inflate(&stream, Z_NO_FLUSH);
        if (stream.avail_out == 0)
            result = Z_DATA_ERROR;
    }
    const bool written = writer.Finish();
    return written && result == Z_STREAM_END && produced == entry.size && writer.Crc() == entry.crc;
}

std::uint32_t Le16(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0] | at[1] << 8);
}

} // namespace

InflateResult InflateToFile(const std::filesystem::path& archive, const DeflatedEntry& entry, int fd)
{
    const Mapping map(archive);
    if (!map.data() || entry.localOffset + kLocalHeaderSize > map.size())
        return InflateResult::NotPossible;
    const unsigned char* header = map.data() + entry.localOffset;
    if (header[0] != 'P' || header[1] != 'K' || header[2] != 3 || header[3] != 4)
        return InflateResult::Failed;
    const std::uint64_t dataOffset = entry.localOffset + kLocalHeaderSize + Le16(header + 26) + Le16(header + 28);
    if (dataOffset > map.size() || entry.packedSize > map.size() - dataOffset)
        return InflateResult::Failed;

    z_stream stream {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return InflateResult::NotPossible;
    const bool ok = InflateThroughWriter(stream, map.data() + dataOffset, entry.packedSize, entry, fd);
    inflateEnd(&stream);
    return ok ? InflateResult::Done : InflateResult::Failed;
}

} // namespace quillon
