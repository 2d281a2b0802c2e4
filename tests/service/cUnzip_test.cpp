// Listing and extracting real zip archives.
#include "service/cUnzip.h"

#include "ZipWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillon {
namespace {
namespace fs = std::filesystem;

std::string ZipPath(const char* name)
{
    // QUILLON_TEST_DATA is a compile-time macro naming the test data root. The archives sit under
    // its zip folder.
    return std::string(QUILLON_TEST_DATA) + "/zip/" + name;
}

std::string Read(const fs::path& path) // "" for a missing file
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // On a missing file the ifstream is in a failed state, so nothing is inserted and str() is
    // empty.
    out << in.rdbuf();
    return out.str();
}

// Every file below `root`, relative, "/" between names.
std::vector<std::string> FilesUnder(const fs::path& root)
{
    std::vector<std::string> files;
    // Directory names get a trailing "/" so they differ from files. The iterator does not follow
    // directory symlinks, but is_directory does, so a linked folder is listed with "/" and its
    // contents are skipped.
    for (const auto& item : fs::recursive_directory_iterator(root))
        files.push_back(item.path().lexically_relative(root).generic_string() + (item.is_directory() ? "/" : ""));
    // Sorting makes comparisons independent of the order the filesystem returns entries.
    std::sort(files.begin(), files.end());
    return files;
}

class cUnzipTest : public ::testing::Test {
protected:
    // Each extractor reads a checked-in archive, writes into the fixture's temporary folder, and
    // overwrites. Repeated extractions in one test therefore do not hinge on what earlier ones
    // left.
    cUnzip Extractor(const char* archive)
    {
        cUnzip zip;
        zip.SetZipFile(ZipPath(archive));
        zip.SetOverwriteExisting(true);
        zip.SetUnzipFolder(out_.path().string());
        return zip;
    }
    test::TempDir out_;
};

TEST(cUnzipFlags, NonZeroIsStoredAsOneAndZipFileClearsEntries)
{
    cUnzip zip;
    EXPECT_EQ(zip.ExtractOnlyNewer(), 0);
    // Any nonzero value, negative included, reads back as 1.
    zip.SetExtractOnlyNewer(-1);
    zip.SetUseFolderNames(7);
    zip.SetOverwriteExisting(true);
    EXPECT_EQ(zip.ExtractOnlyNewer(), 1);
    EXPECT_EQ(zip.UseFolderNames(), 1);
    EXPECT_EQ(zip.OverwriteExisting(), 1);
    zip.SetOverwriteExisting(0);
    EXPECT_EQ(zip.OverwriteExisting(), 0);

    zip.SetZipFile(ZipPath("testcomment.zip"));
    // Directory returns 0 on success. Indexes are 1-based, so after a second listing of four
    // entries the first file reappears at index 5.
    EXPECT_EQ(zip.Directory(), 0);
    EXPECT_EQ(zip.FileCount(), 4);
    zip.Directory();
    EXPECT_EQ(zip.FileCount(), 8) << "a second listing appends";
    EXPECT_EQ(zip.FileName(5), "file1");
    zip.SetZipFile(ZipPath("testcomment.zip"));
    EXPECT_EQ(zip.FileCount(), 0) << "setting the archive forgets the entries";
    EXPECT_EQ(zip.FileName(1), "") << "out of range reads as empty";
}

TEST(cUnzipFlags, VersionNamesTheLibrary)
{
    EXPECT_NE(cUnzip::GetVersion().find("libarchive"), std::string::npos);
}

TEST_F(cUnzipTest, ListsNamesFoldersSizesMethodsAndCrc)
{
    struct Expected {
        const char* archive;
        int index;
        const char* name;
        const char* folder;
        int size;
        const char* method;
        std::uint32_t crc;
    };
    const Expected cases[] = {
        { "testdeflated2.zip", 1, "abac-repeat2.txt", "", 60, "Deflated", 0xb0354048 },
        { "test.zip", 2, "test2", "testdir", 5, "Stored", 0x3bb935c6 },
        { "test_compat_zip_6.zip", 1, "New Text Document.txt", "New Folder\\New Folder", 11, "Stored", 0 },
        { "yauzl_unicode.zip", 1, "Rautaketju.mp3", "Turmion Kätilöt\\Hoitovirhe", 0, "Stored", 0 },
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.archive);
        cUnzip zip = Extractor(c.archive);
        EXPECT_EQ(zip.Directory(), 0);
        EXPECT_EQ(zip.FileName(c.index), c.name);
        EXPECT_EQ(zip.FileDirectory(c.index), c.folder);
        EXPECT_EQ(zip.FileSize(c.index), c.size);
        EXPECT_EQ(zip.FileCompressionMethod(c.index), c.method);
        // A crc of 0 marks rows whose CRC is not checked.
        if (c.crc) {
            EXPECT_EQ(static_cast<std::uint32_t>(zip.FileCRC(c.index)), c.crc);
        }
        // Every listed entry starts out selected.
        EXPECT_EQ(zip.FileSelected(c.index), 1);
    }
}

TEST_F(cUnzipTest, FolderEntriesAreNotListedAndPackedSizeFollowsTheFactor)
{
    cUnzip zip = Extractor("test.zip");
    zip.Directory();
    ASSERT_EQ(zip.FileCount(), 2) << "testdir/ itself is not an entry";
    EXPECT_EQ(zip.FileName(1), "test");

    cUnzip deflated = Extractor("testdeflated2.zip");
    deflated.Directory();
    // The ratio is a whole percent: 17 * 100 / 60 = 28. FilePackedSize is computed back from it as
    // 60 * 28 / 100 = 16, not the stored 17.
    EXPECT_EQ(deflated.FileCompressionRatio(1), 28); // 17 of 60 bytes
    EXPECT_EQ(deflated.FilePackedSize(1), 60 * 28 / 100);
}

TEST_F(cUnzipTest, ExtractsEverythingFlatOrWithFolders)
{
    cUnzip flat = Extractor("test_compat_zip_6.zip");
    // Unzip returns false on success. Flat extraction drops the two folder levels, so only the
    // file name lands in the target.
    EXPECT_FALSE(flat.Unzip());
    EXPECT_EQ(FilesUnder(out_.path()), std::vector<std::string> { "New Text Document.txt" });
    EXPECT_EQ(Read(out_ / "New Text Document.txt"), "some text\r\n");

    test::TempDir withFolders;
    cUnzip nested = Extractor("yauzl_directories.zip");
    nested.SetUnzipFolder(withFolders.path().string());
    nested.SetUseFolderNames(true);
    EXPECT_FALSE(nested.Unzip());
    // With folder names, the directory entries a/ and b/ are created even though b/ holds nothing.
    EXPECT_EQ(FilesUnder(withFolders.path()), (std::vector<std::string> { "a/", "a/a.txt", "b/" }));
}

TEST_F(cUnzipTest, StoredAndDeflatedEntriesComeOutExact)
{
    cUnzip zip = Extractor("testdeflated2.zip");
    EXPECT_FALSE(zip.Unzip());
    EXPECT_EQ(Read(out_ / "abac-repeat.txt"), "aaaaaaaaaaaaaa\nbbbbbbbbbbbbbb\naaaaaaaaaaaaaa\ncccccccccccccc\n");
    EXPECT_EQ(Read(out_ / "abac-repeat2.txt"), Read(out_ / "abac-repeat.txt"));
}

TEST_F(cUnzipTest, DeselectedEntriesStayInTheArchive)
{
    cUnzip zip = Extractor("testcomment.zip");
    zip.Directory();
    ASSERT_EQ(zip.FileCount(), 4);
    // false and 0 both deselect, so only entries 1 and 3 are written.
    zip.SetFileSelected(2, false);
    zip.SetFileSelected(4, 0);
    EXPECT_FALSE(zip.Unzip());
    EXPECT_EQ(FilesUnder(out_.path()), (std::vector<std::string> { "file1", "file3" }));
    EXPECT_EQ(Read(out_ / "file1"), "Contents of first file.\n");

    test::TempDir nested;
    cUnzip folders = Extractor("test.zip");
    folders.SetUnzipFolder(nested.path().string());
    folders.SetUseFolderNames(true);
    folders.Directory();
    folders.SetFileSelected(1, false); // leaves testdir\test2, passed as testdir/test2
    EXPECT_FALSE(folders.Unzip());
    EXPECT_EQ(FilesUnder(nested.path()), (std::vector<std::string> { "testdir/", "testdir/test2" }));
}

TEST_F(cUnzipTest, EmptyArchiveAndEmptyZipFile)
{
    cUnzip empty = Extractor("testempty.zip");
    EXPECT_EQ(empty.Directory(), 0);
    EXPECT_EQ(empty.FileCount(), 0);
    // An empty archive lists nothing and still extracts without failure.
    EXPECT_FALSE(empty.Unzip());

    cUnzip none;
    none.SetUnzipFolder(out_.path().string());
    EXPECT_FALSE(none.Unzip()) << "no archive: false, and nothing is touched";
    EXPECT_TRUE(FilesUnder(out_.path()).empty());
}

TEST_F(cUnzipTest, BrokenArchivesReportFailureWithoutCrashing)
{
    // missing.zip does not exist at all. All three must list at most one entry and report failure
    // through both Unzip's return and Status.
    for (const char* archive : { "testfile-truncated.zip", "yauzl_invalid_cd_signature.zip", "missing.zip" }) {
        SCOPED_TRACE(archive);
        cUnzip zip = Extractor(archive);
        zip.Directory();
        // Listing may stop partway through a damaged directory.
        EXPECT_LE(zip.FileCount(), 1);
        // A second extractor runs Unzip with no prior listing.
        cUnzip again = Extractor(archive);
        EXPECT_TRUE(again.Unzip());
        EXPECT_NE(again.Status(), 0);
    }
    // No half-written file is left behind.
    for (const std::string& file : FilesUnder(out_.path()))
        EXPECT_EQ(file.find(".part"), std::string::npos) << file;
}

TEST_F(cUnzipTest, ZipSlipEntryIsNeverWrittenOutsideAndTheRestExtracts)
{
    // Extraction goes into a subfolder, so anything escaping it would show up in out_ where the
    // checks below look.
    const fs::path target = out_ / "inside";
    fs::create_directory(target);
    for (const bool folders : { false, true }) {
        SCOPED_TRACE(folders);
        cUnzip zip = Extractor("yauzl_zip_slip_relative.zip");
        zip.SetUnzipFolder(target.string());
        zip.SetUseFolderNames(folders);
        // Unzip returns true because one entry was refused, yet b.txt is still extracted, in both
        // flat and folder modes.
        EXPECT_TRUE(zip.Unzip()) << "the refused entry shows in the status";
        EXPECT_FALSE(fs::exists(out_ / "xt"));
        EXPECT_EQ(Read(target / "b.txt"), "bsdf\n");
    }
    EXPECT_EQ(FilesUnder(out_.path()), (std::vector<std::string> { "inside/", "inside/b.txt" }));
}

TEST_F(cUnzipTest, HostileNamesAndLinksNeverReachOutside)
{
    const fs::path target = out_ / "inside";
    const fs::path outside = out_ / "outside";
    fs::create_directories(target);
    fs::create_directories(outside);
    // door is a directory symlink inside the target that points at outside. An entry written
    // through it would land outside.
    fs::create_directory_symlink(outside, target / "door"); // a link already in the target folder

    struct Case {
        const char* name;
        std::function<void(standin::ZipWriter&)> add;
    };
    // Each case adds one entry whose path or link would leave the target: an absolute path,
    // drive-letter forms, .. segments with either slash, links pointing out, or a path through the
    // existing link.
    const Case cases[] = {
        { "absolute", [](auto& z) { z.Add("/tmp/abs.txt", "x"); } },
        { "drive letter", [](auto& z) { z.Add("C:/drive.txt", "x"); } },
        { "drive-relative", [](auto& z) { z.Add("C:drive.txt", "x"); } },
        { "dot dot", [](auto& z) { z.Add("a/../../up.txt", "x"); } },
        { "backslash dot dot", [](auto& z) { z.Add("..\\win.txt", "x"); } },
        { "link pointing out", [](auto& z) { z.AddSymlink("link", "../../outside"); } },
        { "absolute link", [](auto& z) { z.AddSymlink("link", "/etc"); } },
        { "through a link on disk", [](auto& z) { z.Add("door/x.txt", "x"); } },
    };
    for (const bool folders : { false, true }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (folders ? " with folders" : " flat"));
            if (!folders && std::string(c.name) == "through a link on disk")
                continue; // flat extraction never looks at folders
            standin::ZipWriter writer;
            c.add(writer);
            // good.txt comes after the refused entry, which shows extraction goes on past a
            // refusal.
            writer.Add("good.txt", "fine");
            test::WriteBytes(out_ / "hostile.zip", writer.Finish());
            // The unused archive is never opened, because SetZipFile replaces it before Unzip.
            cUnzip zip = Extractor("unused");
            zip.SetZipFile((out_ / "hostile.zip").string());
            zip.SetUnzipFolder(target.string());
            zip.SetUseFolderNames(folders);
            EXPECT_TRUE(zip.Unzip()) << "the refused entry shows in the status";
            EXPECT_EQ(Read(target / "good.txt"), "fine") << "the rest still extracts";
            EXPECT_TRUE(fs::is_empty(outside));
            EXPECT_FALSE(fs::exists(target / "link"));
            // Removing good.txt makes the next case's check see only its own output.
            fs::remove(target / "good.txt");
        }
    }
    // door is listed as a folder with nothing below it, since the iterator does not follow the
    // link and outside stays empty.
    EXPECT_EQ(
        FilesUnder(out_.path()), (std::vector<std::string> { "hostile.zip", "inside/", "inside/door/", "outside/" }));
}

TEST_F(cUnzipTest, EncryptedEntryFailsAlone)
{
    cUnzip listing = Extractor("encrypt.zip");
    listing.Directory();
    ASSERT_EQ(listing.FileCount(), 2);
    // Only the first entry is flagged as encrypted.
    EXPECT_EQ(listing.FileEncrypted(1), 1);
    EXPECT_EQ(listing.FileEncrypted(2), 0);

    cUnzip refused = Extractor("encrypt.zip");
    // The encrypted entry makes Unzip report failure, while the plain entry is still written.
    EXPECT_TRUE(refused.Unzip());
    EXPECT_EQ(FilesUnder(out_.path()), std::vector<std::string> { "plain" });
    EXPECT_EQ(Read(out_ / "plain"), "foo\n");
}

TEST_F(cUnzipTest, ExistingFilesAreKeptUnlessOverwriteSaysSo)
{
    test::WriteBytes(out_ / "file1", "old");
    cUnzip keep = Extractor("testcomment.zip");
    // With overwrite off, the existing file1 is kept, and Unzip does not count that as a failure.
    keep.SetOverwriteExisting(false);
    EXPECT_FALSE(keep.Unzip());
    EXPECT_EQ(Read(out_ / "file1"), "old");

    cUnzip overwrite = Extractor("testcomment.zip");
    // file2 is written before Unzip runs, and the overwrite set by Extractor replaces it.
    test::WriteBytes(out_ / "file2", "old");
    EXPECT_FALSE(overwrite.Unzip());
    EXPECT_EQ(Read(out_ / "file2"), "Contents of second file.\n");
}

// Several megabytes of text, deflated: the way base archives come.
std::string LargeText()
{
    std::string text;
    std::uint32_t state = 7;
    // The loop runs until the text reaches 10 << 20 = 10485760 bytes. state wraps in 32 bits, so
    // every run builds the same text.
    while (text.size() < (10u << 20)) {
        state = state * 1103515245u + 12345u;
        text += std::to_string(state) + ":Title " + std::to_string(state % 977) + ":|" + std::to_string(state >> 7)
            + "\r\n";
    }
    return text;
}

TEST_F(cUnzipTest, LargeEntriesComeOutWholeAndDamageIsCaught)
{
    const std::string text = LargeText();
    const fs::path archive = out_ / "big.zip";
    const fs::path target = out_ / "x";
    fs::create_directory(target);

    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        bool ok;
    };
    // Damage goes either into the middle of the data, or flips the CRC in both the local header
    // and the central directory entry so the headers agree and only checking the data can catch
    // it.
    const Case cases[] = {
        { "intact", [](std::string&) {}, true },
        { "byte changed in the data", [](std::string& z) { z[z.size() / 2] ^= 0x55; }, false },
        { "recorded CRC wrong",
            [](std::string& z) {
                // The first local header starts the file and holds its CRC at offset 14. The
                // central copy sits 16 bytes past PK\x01\x02.
                z[14] ^= 1;
                z[z.find("PK\x01\x02") + 16] ^= 1;
            },
            false },
    };
    // Level 6 gives a deflated entry and level 0 a stored one.
    for (const int level : { 6, 0 }) { // deflated and stored entries take different roads
        standin::ZipWriter writer;
        writer.Add("big.txt", text, level);
        const std::string good = writer.Finish();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (level ? " (deflated)" : " (stored)"));
            // Each case damages a fresh copy of the intact archive.
            std::string bytes = good;
            c.damage(bytes);
            test::WriteBytes(archive, bytes);
            // Clearing the output first stops a file from an earlier case passing this case's
            // checks.
            fs::remove(target / "big.txt");
            cUnzip zip = Extractor("unused");
            zip.SetZipFile(archive.string());
            zip.SetUnzipFolder(target.string());
            // Unzip returns true on failure, so its result must equal !ok.
            EXPECT_EQ(zip.Unzip(), !c.ok);
            if (c.ok) {
                // Comparing with == inside EXPECT_TRUE keeps a failure from printing both 10 MiB
                // strings.
                EXPECT_TRUE(Read(target / "big.txt") == text);
            } else {
                EXPECT_FALSE(fs::exists(target / "big.txt")) << "a damaged entry leaves no file";
            }
            EXPECT_EQ(FilesUnder(target).size(), c.ok ? 1u : 0u) << "and no piece of one";
        }
    }
}

// Writes value as width little-endian bytes into an existing buffer. at + width must already lie
// within bytes.
void PutLe(std::string& bytes, std::size_t at, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A small archive whose zip64 end record gives the central directory's offset and size so that
// their sum wraps past 2^64 and lands inside the file.
std::string WrappingZip64(std::uint64_t directorySize)
{
    standin::ZipWriter writer;
    writer.Add("a.txt", "hello");
    std::string zip = writer.Finish();
    // The 22-byte classic end record is cut off and appended again after the new zip64 record and
    // locator, so it stays last in the file.
    const std::string end = zip.substr(zip.size() - 22);
    zip.resize(zip.size() - 22);
    const std::uint64_t recordAt = zip.size();
    // This is a 56-byte zip64 end record: signature, remaining size 44 (56 minus the 12 bytes of
    // signature and size field), one entry on this disk and in total, then directory size at 40
    // and offset at 48.
    std::string record(56, '\0');
    PutLe(record, 0, 0x06064b50, 4);
    PutLe(record, 4, 44, 8);
    PutLe(record, 24, 1, 8);
    PutLe(record, 32, 1, 8);
    PutLe(record, 40, directorySize, 8);
    // In unsigned arithmetic the offset is 2^64 - size + 16. For size 0xF000000000000000 that is
    // 0x1000000000000010, and offset + size wraps to 16.
    PutLe(record, 48, 0 - directorySize + 16, 8); // offset + size == 16
    // The 20-byte locator gives the zip64 record's file offset and one disk in total.
    std::string locator(20, '\0');
    PutLe(locator, 0, 0x07064b50, 4);
    PutLe(locator, 8, recordAt, 8);
    PutLe(locator, 16, 1, 4);
    return zip + record + locator + end;
}

TEST_F(cUnzipTest, DirectoryOffsetAndSizeThatWrapAreADamagedArchive)
{
    for (const std::uint64_t size : { std::uint64_t { 0xF000000000000000 }, std::uint64_t { 3500000000 } }) {
        SCOPED_TRACE(size);
        test::WriteBytes(out_ / "wrap.zip", WrappingZip64(size));
        const fs::path target = out_ / "x";
        fs::create_directories(target);
        cUnzip zip = Extractor("unused");
        zip.SetZipFile((out_ / "wrap.zip").string());
        zip.SetUnzipFolder(target.string());
        // Listing must fail, and Unzip reports failure through both its return value and Status.
        EXPECT_NE(zip.Directory(), 0);
        EXPECT_TRUE(zip.Unzip());
        EXPECT_NE(zip.Status(), 0);
    }
}

// Writes `claimed` as the uncompressed size in both headers of a one-entry archive.
std::string ClaimingSize(std::string zip, std::uint32_t claimed)
{
    // Offset 22 of the local header and 24 past the central signature hold the uncompressed size.
    // find hits the first central entry, which belongs to the first entry added.
    PutLe(zip, 22, claimed, 4);
    PutLe(zip, zip.find("PK\x01\x02") + 24, claimed, 4);
    return zip;
}

TEST_F(cUnzipTest, BombsStopAtTheirDeclaredSizeOrAreRefused)
{
    // 8 << 20 = 8388608 zero bytes.
    const std::string zeros(8u << 20, '\0'); // packs a thousand to one
    const auto archive = [](const std::string& data, int level) {
        standin::ZipWriter writer;
        writer.Add("bomb.txt", data, level);
        writer.Add("fine.txt", "a small entry still comes out");
        return writer.Finish();
    };
    struct Case {
        const char* name;
        std::string zip;
    };
    // The cases are truthful headers, a claim of 0, a 5-byte entry claiming 0xFFFFFFF0, and 3 MiB
    // of stored data claiming 1 MiB. Each must fail and leave only fine.txt.
    const Case cases[] = {
        { "honest bomb", archive(zeros, 9) },
        { "claims size 0", ClaimingSize(archive(zeros, 9), 0) },
        { "claims 4 GB", ClaimingSize(archive("hello", 9), 0xFFFFFFF0u) },
        { "stored, claims less", ClaimingSize(archive(std::string(3u << 20, 'x'), 0), 1u << 20) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh target per case keeps leftovers from one case out of another's listing check.
        test::TempDir target;
        test::WriteBytes(out_ / "bomb.zip", c.zip);
        cUnzip zip = Extractor("unused");
        zip.SetZipFile((out_ / "bomb.zip").string());
        zip.SetUnzipFolder(target.path().string());
        EXPECT_TRUE(zip.Unzip());
        // Even the bomb with truthful headers is refused, and no partial bomb.txt remains.
        EXPECT_EQ(FilesUnder(target.path()), std::vector<std::string> { "fine.txt" }) << "nothing of the bomb stays";
    }
}

} // namespace
} // namespace quillon
