// Inflating a deflated zip entry into an open file: the file must hold exactly the recorded size
// with the recorded CRC, and anything else must come back as a failure.
#include "service/InflateToFile.h"
#include "service/ZipDirectory.h"

#include "ZipWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace quillon {
namespace {
namespace fs = std::filesystem;

// Several of the writer's buffers long, and not a whole number of them.
std::string Text()
{
    // A fixed seed and a 32-bit linear congruential step make the text identical on every run; the
    // loop stops once the size reaches 5u << 20 plus 12345, that is 5242880 + 12345 = 5255225
    // bytes.
    std::string text;
    std::uint32_t state = 11;
    while (text.size() < (5u << 20) + 12345) {
        // Unsigned arithmetic wraps modulo 2^32, which this step relies on.
        state = state * 1103515245u + 12345u;
        text += std::to_string(state) + ":Poster " + std::to_string(state % 613) + "|\r\n";
    }
    return text;
}

// Reads the whole file in binary mode, so CRLF line ends compare unchanged.
std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(InflateToFile, GivesExactlyTheRecordedBytesOrFails)
{
    const test::TempDir dir;
    const std::string text = Text();
    const fs::path archive = dir / "a.zip";
    standin::ZipWriter writer;
    writer.Add("a.txt", text, 6);
    test::WriteBytes(archive, writer.Finish());
    // The entry is built from the central directory's offset, packed size, size and CRC, so each
    // case below can spoil exactly one field.
    const ZipDirectory directory = ReadZipDirectory(archive);
    ASSERT_EQ(directory.entries.size(), 1u);
    const ZipDirectoryEntry& central = directory.entries.front();
    const DeflatedEntry recorded { central.localOffset, central.packedSize, central.size, central.crc };

    struct Case {
        const char* name;
        std::function<void(DeflatedEntry&)> change;
        InflateResult expected;
    };
    // Each case changes one field of a copy. Inconsistent values give Failed, while an offset of
    // 1u << 30 (1 GiB), far past the end of the archive, gives NotPossible.
    const Case cases[] = {
        { "as recorded", [](DeflatedEntry&) {}, InflateResult::Done },
        { "wrong CRC", [](DeflatedEntry& e) { e.crc ^= 1; }, InflateResult::Failed },
        { "size one byte short", [](DeflatedEntry& e) { e.size -= 1; }, InflateResult::Failed },
        { "size one byte over", [](DeflatedEntry& e) { e.size += 1; }, InflateResult::Failed },
        { "packed data cut short", [](DeflatedEntry& e) { e.packedSize /= 2; }, InflateResult::Failed },
        { "offset not at a local header", [](DeflatedEntry& e) { e.localOffset += 1; }, InflateResult::Failed },
        { "offset past the end", [](DeflatedEntry& e) { e.localOffset = 1u << 30; }, InflateResult::NotPossible },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeflatedEntry entry = recorded;
        c.change(entry);
        const fs::path out = dir / "out.txt";
        // O_EXCL needs the previous case's output gone, so it is removed first and each case
        // starts from an empty file.
        fs::remove(out);
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(InflateToFile(archive, entry, fd), c.expected);
        ::close(fd);
        if (c.expected == InflateResult::Done) {
            // EXPECT_TRUE rather than EXPECT_EQ keeps a failure from printing both multi-megabyte
            // strings.
            EXPECT_TRUE(Read(out) == text);
        }
    }
}

TEST(InflateToFile, MissingArchiveOrUnwritableFile)
{
    const test::TempDir dir;
    const fs::path archive = dir / "a.zip";
    standin::ZipWriter writer;
    writer.Add("a.txt", Text(), 6);
    test::WriteBytes(archive, writer.Finish());
    // at(0) throws on an empty directory instead of reading past it.
    const ZipDirectoryEntry central = ReadZipDirectory(archive).entries.at(0);
    const DeflatedEntry entry { central.localOffset, central.packedSize, central.size, central.crc };

    const fs::path out = dir / "out.txt";
    const int writable = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    // A missing archive is NotPossible and leaves the output file at zero bytes.
    EXPECT_EQ(InflateToFile(dir / "none.zip", entry, writable), InflateResult::NotPossible);
    EXPECT_EQ(fs::file_size(out), 0u) << "nothing written when the archive cannot be read";
    ::close(writable);

    const int readOnly = ::open(out.c_str(), O_RDONLY);
    // A read-only descriptor makes the write fail, which counts as Failed rather than NotPossible.
    EXPECT_EQ(InflateToFile(archive, entry, readOnly), InflateResult::Failed);
    ::close(readOnly);
}

} // namespace
} // namespace quillon
