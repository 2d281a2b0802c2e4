#include "service/InflateToFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quillon {
namespace {

constexpr std::size_t kPiece = 4u << 20;
constexpr std::size_t kLocalHeaderSize = 30;

class Mapping {
public:
    explicit Mapping(const std::filesystem::path& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat info {};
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

// Keeps the CRC of what the inflater has written so far, on its own thread.
class CrcFollower {
public:
    explicit CrcFollower(const unsigned char* data) : data_(data), thread_([this] { Run(); }) {}
    ~CrcFollower() { Finish(); }
    void Advance(std::size_t ready)
    {
        std::lock_guard lock(mutex_);
        ready_ = ready;
        changed_.notify_all();
    }
    std::uint32_t Finish()
    {
        {
            std::lock_guard lock(mutex_);
            if (!done_) {
                done_ = true;
                changed_.notify_all();
            }
        }
        if (thread_.joinable())
            thread_.join();
        return static_cast<std::uint32_t>(crc_);
    }

private:
    void Run()
    {
        std::size_t checked = 0;
        for (;;) {
            std::size_t ready = 0;
            bool done = false;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return ready_ > checked || done_; });
                ready = ready_;
                done = done_;
            }
            if (ready > checked) {
                crc_ = crc32_z(crc_, data_ + checked, ready - checked);
                checked = ready;
            } else if (done) {
                return;
            }
        }
    }

    const unsigned char* data_;
    std::size_t ready_ = 0;
    bool done_ = false;
    uLong crc_ = crc32(0, nullptr, 0);
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

// The output file mapped for writing, its blocks reserved first so that writing into the
// mapping cannot fail for want of space.
class OutputMapping {
public:
    OutputMapping(int fd, std::size_t size) : size_(size)
    {
        if (size == 0 || ::posix_fallocate(fd, 0, static_cast<off_t>(size)) != 0)
            return;
        void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
        if (at != MAP_FAILED)
            data_ = static_cast<unsigned char*>(at);
    }
    ~OutputMapping()
    {
        if (data_)
            ::munmap(data_, size_);
    }
    OutputMapping(const OutputMapping&) = delete;
    OutputMapping& operator=(const OutputMapping&) = delete;
    unsigned char* data() const { return data_; }

private:
    unsigned char* data_ = nullptr;
    std::size_t size_;
};

// Inflates straight into the mapped file; the CRC thread follows a piece behind.
bool InflateIntoMapping(z_stream& stream, const unsigned char* input, std::uint64_t inputSize, unsigned char* out,
                        const DeflatedEntry& entry)
{
    CrcFollower crc(out);
    std::uint64_t inputLeft = inputSize;
    std::size_t produced = 0;
    const auto size = static_cast<std::size_t>(entry.size);
    int result = Z_OK;
    while (result == Z_OK && produced < size) {
        if (stream.avail_in == 0 && inputLeft > 0) {
            const auto step = static_cast<uInt>(std::min<std::uint64_t>(inputLeft, 1u << 30));
            stream.next_in = const_cast<Bytef*>(input);
            stream.avail_in = step;
            input += step;
            inputLeft -= step;
        }
        stream.next_out = out + produced;
        stream.avail_out = static_cast<uInt>(std::min(kPiece, size - produced));
        const uInt offered = stream.avail_out;
        result = inflate(&stream, Z_NO_FLUSH);
        produced += offered - stream.avail_out;
        if (result == Z_BUF_ERROR && stream.avail_in == 0 && inputLeft == 0)
            result = Z_DATA_ERROR; // the data ends before the stream does
        crc.Advance(produced);
    }
    if (result == Z_OK && produced == size) {
        // The stream must end here: one more byte of output would be too many.
        unsigned char extra = 0;
        stream.next_out = &extra;
        stream.avail_out = 1;
        result = inflate(&stream, Z_NO_FLUSH);
        if (stream.avail_out == 0)
            result = Z_DATA_ERROR;
    }
    const std::uint32_t sum = crc.Finish();
    return result == Z_STREAM_END && produced == size && sum == entry.crc;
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

    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return InflateResult::NotPossible;
    const unsigned char* input = map.data() + dataOffset;
    if (entry.size <= SIZE_MAX) {
        const OutputMapping out(fd, static_cast<std::size_t>(entry.size));
        if (out.data()) {
            const bool ok = InflateIntoMapping(stream, input, entry.packedSize, out.data(), entry);
            inflateEnd(&stream);
            return ok ? InflateResult::Done : InflateResult::Failed;
        }
    }
    inflateEnd(&stream);
    return InflateResult::NotPossible;
}

} // namespace quillon
