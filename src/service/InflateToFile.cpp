#include "service/InflateToFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace quillon {
namespace {

constexpr std::size_t kPiece = 4u << 20;
constexpr std::size_t kPieces = 3; // one being filled, one being written, one spare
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

// Writes filled pieces on its own thread, keeping the running CRC.
class PieceWriter {
public:
    explicit PieceWriter(int fd) : fd_(fd), thread_([this] { Run(); }) {}
    ~PieceWriter() { Finish(); }

    // A free piece to fill (waits until the writer has returned one).
    std::vector<char>* Take()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !free_.empty(); });
        std::vector<char>* piece = free_.front();
        free_.pop_front();
        return piece;
    }
    void Give(std::vector<char>* piece, std::size_t used)
    {
        std::lock_guard lock(mutex_);
        filled_.push_back({piece, used});
        changed_.notify_all();
    }
    // Waits for every piece; true when all were written.
    bool Finish()
    {
        {
            std::lock_guard lock(mutex_);
            if (done_)
                return ok_;
            done_ = true;
            changed_.notify_all();
        }
        thread_.join();
        return ok_;
    }
    std::uint32_t Crc() const { return static_cast<std::uint32_t>(crc_); }

private:
    void Run()
    {
        for (;;) {
            std::pair<std::vector<char>*, std::size_t> next;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return !filled_.empty() || done_; });
                if (filled_.empty())
                    return;
                next = filled_.front();
                filled_.pop_front();
            }
            const char* bytes = next.first->data();
            crc_ = crc32_z(crc_, reinterpret_cast<const Bytef*>(bytes), next.second);
            if (ok_ && !WriteAll(fd_, bytes, next.second))
                ok_ = false;
            std::lock_guard lock(mutex_);
            free_.push_back(next.first);
            changed_.notify_all();
        }
    }

    int fd_;
    std::array<std::vector<char>, kPieces> pieces_{std::vector<char>(kPiece), std::vector<char>(kPiece),
                                                   std::vector<char>(kPiece)};
    std::deque<std::vector<char>*> free_{&pieces_[0], &pieces_[1], &pieces_[2]};
    std::deque<std::pair<std::vector<char>*, std::size_t>> filled_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool ok_ = true;
    uLong crc_ = crc32(0, nullptr, 0);
    std::thread thread_;
};

std::uint32_t Le16(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0] | at[1] << 8);
}

} // namespace

bool InflateToFile(const std::filesystem::path& archive, const DeflatedEntry& entry, int fd)
{
    const Mapping map(archive);
    if (!map.data() || entry.localOffset + kLocalHeaderSize > map.size())
        return false;
    const unsigned char* header = map.data() + entry.localOffset;
    if (header[0] != 'P' || header[1] != 'K' || header[2] != 3 || header[3] != 4)
        return false;
    const std::uint64_t dataOffset = entry.localOffset + kLocalHeaderSize + Le16(header + 26) + Le16(header + 28);
    if (dataOffset > map.size() || entry.packedSize > map.size() - dataOffset)
        return false;

    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    const unsigned char* input = map.data() + dataOffset;
    std::uint64_t inputLeft = entry.packedSize;
    std::uint64_t produced = 0;
    int result = Z_OK;
    PieceWriter writer(fd);
    while (result == Z_OK) {
        std::vector<char>* piece = writer.Take();
        stream.next_out = reinterpret_cast<Bytef*>(piece->data());
        stream.avail_out = static_cast<uInt>(piece->size());
        while (stream.avail_out > 0 && result == Z_OK) {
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
        const std::size_t used = piece->size() - stream.avail_out;
        produced += used;
        writer.Give(piece, used);
    }
    inflateEnd(&stream);
    const bool written = writer.Finish();
    return result == Z_STREAM_END && written && produced == entry.size && writer.Crc() == entry.crc;
}

} // namespace quillon
