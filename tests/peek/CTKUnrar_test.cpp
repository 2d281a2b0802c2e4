/*
 * Tests CTKUnrar's listing of RAR archives, and the header scanner beside it, with real fixture
 * files and archives built in memory. Each case writes the bytes to archive.rar under a temporary
 * root and lists them into a string of "name-@-packedsize|" entries. It then checks the listing,
 * the last error text and which small text files landed in the Tmp folder. Some cases point Tmp at
 * a folder that does not exist, so unpacking fails and only listing is exercised. Other cases cut
 * or damage fixtures to check that the lister survives and still gives one of the allowed results.
 */
#include "peek/CTKUnrar.h"
#include "peek/RarHeaders.h"

#include "PeekFiles.h"
#include "RarSamples.h"

#include <gtest/gtest.h>

#include <random>

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

// A program folder's Tmp and a place for archives beside it.
struct Folders {
    // The root is declared before tmp, so it is already built when tmp's initializer joins "Tmp"
    // onto it.
    test::TempDir root;
    fs::path tmp = root / "Tmp";
    // Unpacking writes into Tmp, so it must exist. Tests that reassign tmp to an absent path use
    // that to stop any file from being written.
    Folders() { fs::create_directory(tmp); }

    // Builds a new CTKUnrar for each call, so no error text or state carries over from an earlier
    // listing. An empty string is passed as the second argument of ListRarFiles.
    std::string List(const std::string& archiveBytes, std::string* error = nullptr)
    {
        const fs::path archive = root / "archive.rar";
        fs::remove(archive); // a fresh file: rewriting a truncated one makes the disk wait
        WriteBytes(archive, archiveBytes);
        CTKUnrar lister(tmp);
        std::string listing;
        lister.ListRarFiles(archive, "", listing);
        // The error text is read after listing. Where listing had no error it is empty, as the
        // comment test further down shows.
        if (error)
            *error = lister.strLastErrorMsg();
        return listing;
    }
};

// A sample's fixture may sit in the local data folder or among shared fixtures. An empty path is
// tolerated only for samples that are not meant to be local copies.
TEST(CTKUnrar, EveryArchiveListsItsNamesAndPackedSizes)
{
    for (const test::RarSample& sample : test::RarSamples()) {
        const fs::path path = test::AnyFixture("rar", sample.file);
        if (path.empty()) {
            // A local sample that cannot be found fails the test rather than being skipped.
            ASSERT_FALSE(sample.localCopy) << sample.file << " belongs in tests/data/rar";
            continue; // GPL-licensed first volume, shared fixtures absent
        }
        Folders folders;
        EXPECT_EQ(ListRarFile(path, folders.tmp), sample.listing) << sample.file;
    }
}

TEST(CTKUnrar, FirstVolumesOfSplitArchivesListTheirFirstFile)
{
    // RAR4 with new and old volume names and RAR5; the data runs on into volumes we never read,
    // and nothing is unpacked from them.
    for (const test::RarSample& sample : test::RarSamples()) {
        // Only samples kept outside the local folder are first volumes of split archives.
        if (sample.localCopy)
            continue;
        const fs::path path = test::SharedFixture("rar", sample.file);
        if (!fs::exists(path))
            GTEST_SKIP() << "shared fixtures not available";
        Folders folders;
        EXPECT_EQ(ListRarFile(path, folders.tmp), sample.listing) << sample.file;
        // Listing a first volume must not leave any file in Tmp.
        EXPECT_TRUE(fs::is_empty(folders.tmp)) << sample.file;
    }
}

TEST(CTKUnrar, CutOffArchivesListWhatPrecedesTheCut)
{
    // Every prefix of every readable archive: no crash, and the listing is the start of the
    // whole archive's listing (whole entries only).
    for (const test::RarSample& sample : test::RarSamples()) {
        // Shared fixtures are skipped, and so are samples whose whole result is "PWD", since that
        // result is not a sequence of entries a prefix could be checked against.
        if (!sample.localCopy || std::string_view(sample.listing) == "PWD")
            continue;
        const std::string bytes = ReadBytes(test::LocalData("rar", sample.file));
        Folders folders;
        folders.tmp = folders.root / "absent"; // unpacking fails quietly; the listing stays
        // Every cut through the headers near the start, every third one further on.
        for (std::size_t cut = 0; cut <= bytes.size(); cut += cut < 400 ? 1 : 3) {
            const std::string listing = folders.List(bytes.substr(0, cut));
            // An empty listing always passes, since every string starts with the empty string.
            ASSERT_TRUE(std::string_view(sample.listing).starts_with(listing))
                << sample.file << " cut at " << cut << ": " << listing;
        }
    }
}

TEST(CTKUnrar, DamagedBytesNeverCrashTheLister)
{
    // A fixed seed makes the damage the same on every run, so a failure can be repeated.
    std::mt19937 random(11);
    Folders folders;
    // Tmp is absent for all samples, so no damaged entry can write a file.
    folders.tmp = folders.root / "absent";
    for (const test::RarSample& sample : test::RarSamples()) {
        if (!sample.localCopy)
            continue;
        const std::string bytes = ReadBytes(test::LocalData("rar", sample.file));
        for (int round = 0; round < 60; ++round) {
            std::string damaged = bytes;
            // Each round overwrites 1 to 4 random positions with random bytes. Positions may
            // repeat, and a byte may be rewritten with its old value.
            for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips)
                damaged[random() % damaged.size()] = static_cast<char>(random() & 0xFF);
            const std::string listing = folders.List(damaged);
            // These are the only accepted outcomes: nothing at all, the password marker, or a
            // listing that ends on an entry separator.
            EXPECT_TRUE(listing.empty() || listing == "PWD" || listing.ends_with("|")) << listing;
        }
    }
}

TEST(CTKUnrar, OpenErrorsGiveAnEmptyListingAndTheirMessage)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // Covers a text file, an empty file, a RAR4 signature followed by a header that is not a main
    // header, and a RAR5 signature whose first header is an end header.
    const Case cases[] = {
        { "not an archive", "hello, this is text\r\n", "File is not RAR archive" },
        { "empty file", "", "File is not RAR archive" },
        { "RAR4 signature without main header", std::string("Rar!\x1a\x07\x00\x01\x02\x7b\x00\x00\x07\x00", 14),
            "Archive header broken" },
        { "RAR5 signature, end header first",
            std::string("Rar!\x1a\x07\x01\x00", 8)
                + test::Rar5Header(test::Rar5Vint(5) + test::Rar5Vint(0) + test::Rar5Vint(0)),
            "Archive header broken" },
    };
    for (const Case& c : cases) {
        Folders folders;
        std::string error;
        EXPECT_EQ(folders.List(c.bytes, &error), "") << c.what;
        EXPECT_EQ(error, c.message) << c.what;
    }
    Folders folders;
    CTKUnrar lister(folders.tmp);
    // The listing starts out non-empty to show that a failed open clears the output string rather
    // than leaving it as it was.
    std::string listing = "stale";
    lister.ListRarFiles(folders.root / "missing.rar", "", listing);
    EXPECT_EQ(listing, "");
    EXPECT_EQ(lister.strLastErrorMsg(), "Cannot open file");
}

TEST(CTKUnrar, ErrorTablesKeepTheLibraryTexts)
{
    // Open error codes map to fixed texts. Code 14 and unknown codes such as 0 both give "Unknown
    // error".
    const std::pair<int, const char*> open[]
        = { { 11, "Not enough memory" }, { 12, "Archive header broken" }, { 13, "File is not RAR archive" },
              { 15, "Cannot open file" }, { 14, "Unknown error" }, { 0, "Unknown error" } };
    for (const auto& [code, text] : open)
        EXPECT_EQ(OpenErrorText(code), text) << code;
    // The comment table differs from the open table: 12 gives "Broken comment" here, and 13, which
    // is known to the open table, falls back to "Unknown error".
    const std::pair<int, const char*> comment[]
        = { { 11, "Not enough memory" }, { 12, "Broken comment" }, { 14, "Unknown comment format" },
              { 20, "Buffer too small, comments not completely read" }, { 13, "Unknown error" } };
    for (const auto& [code, text] : comment)
        EXPECT_EQ(CommentErrorText(code), text) << code;
}

TEST(CTKUnrar, LongArchiveCommentIsReportedAndTheListingGoesOn)
{
    Folders folders;
    std::string error;
    // The CMT service header carries one byte but declares 20000 unpacked bytes.
    const std::string archive
        = test::BuildRar5({ { .name = "CMT", .data = "c", .service = true, .declaredUnpacked = 20000 },
            { .name = "a.avi", .data = "0123" } });
    // The comment error is recorded, yet listing goes on. The service header itself never appears
    // in the listing.
    EXPECT_EQ(folders.List(archive, &error), "a.avi-@-4|");
    EXPECT_EQ(error, "Buffer too small, comments not completely read");
    // The same layout without the oversized declaration gives no error. The empty text also shows
    // that each List call starts with a fresh error.
    EXPECT_EQ(folders.List(test::BuildRar5(
                               { { .name = "CMT", .data = "c", .service = true }, { .name = "a.avi", .data = "0" } }),
                  &error),
        "a.avi-@-1|");
    EXPECT_EQ(error, "");
}

TEST(CTKUnrar, PackedSizesShowAsSigned32BitNumbers)
{
    // Worked values: 0x80000000 shows as -2147483648, 0xFFFFFFFF as -1, and 0x140000000 keeps only
    // its low 32 bits, 0x40000000, which is 1073741824.
    const std::pair<std::uint64_t, const char*> cases[] = {
        { 0x7FFFFFFFu, "2147483647" }, { 0x80000000u, "-2147483648" }, { 0xFFFFFFFFu, "-1" },
        { 0x140000000ull, "1073741824" }, // over 4 GB: the low 32 bits
    };
    for (const auto& [packed, shown] : cases) {
        // Only the start of the volume is here, as in a peek: the data runs past the end.
        Folders folders;
        const std::string archive
            = test::BuildRar5({ { .name = "big.mkv", .data = "xyz", .declaredPacked = packed } }, false);
        EXPECT_EQ(folders.List(archive), std::string("big.mkv-@-") + shown + "|");
    }
}

TEST(CTKUnrar, ConsecutiveHeadersOfOneNameAreListedOnce)
{
    Folders folders;
    const std::string archive = test::BuildRar5({ { .name = "a.avi", .data = "12" }, { .name = "a.avi", .data = "345" },
        { .name = "b.avi", .data = "6" }, { .name = "a.avi", .data = "7" } });
    // Only neighbouring headers of one name merge, and the first one's packed size is kept: the
    // two a.avi entries show 2, not 2+3=5. The later a.avi, after b.avi, is listed again.
    EXPECT_EQ(folders.List(archive), "a.avi-@-2|b.avi-@-1|a.avi-@-1|");
}

TEST(CTKUnrar, EncryptedFileReachedGivesPwdAfterWhatWasUnpacked)
{
    Folders folders;
    const std::string archive = test::BuildRar5(
        { { .name = "readme.txt", .data = "plain" }, { .name = "secret", .directory = true, .encrypted = true },
            { .name = "movie.avi", .data = "0123", .encrypted = true }, { .name = "late.nfo", .data = "never" } });
    // Reaching the encrypted entries replaces the whole listing with "PWD". The file unpacked
    // before them stays in Tmp, and entries after them are never reached.
    EXPECT_EQ(folders.List(archive), "PWD");
    EXPECT_EQ(ReadBytes(folders.tmp / "readme.txt"), "plain");
    EXPECT_FALSE(fs::exists(folders.tmp / "late.nfo"));
}

TEST(CTKUnrar, SmallTextFilesAreUnpackedByPlainNameOnly)
{
    Folders folders;
    const std::string archive = test::BuildRar5({
        { .name = "../../evil.nfo", .data = "escape attempt" },
        { .name = "/etc/abs.txt", .data = "absolute" },
        { .name = "Movie.NFO", .data = "upper case" },
        { .name = "movie.nfo.bak", .data = "contained" },
        { .name = "CD1/list.M3U", .data = "playlist" },
        { .name = "check.sfv", .data = "sums" },
        { .name = "movie.avi", .data = "video" },
        { .name = "notes.txt", .directory = true },
        { .name = "sub/..", .data = "dots" },
    });
    // The first two entries show that '/' in stored names is listed as '\', and that the names are
    // listed unchanged, dots and all.
    EXPECT_TRUE(folders.List(archive).starts_with("..\\..\\evil.nfo-@-14|\\etc\\abs.txt-@-8|"));
    // Each text file lands directly in Tmp under its last name component. movie.avi is not a text
    // name, notes.txt is a directory and "sub/.." has no plain name, so none of these three is
    // unpacked.
    const std::pair<const char*, const char*> unpacked[]
        = { { "evil.nfo", "escape attempt" }, { "abs.txt", "absolute" }, { "Movie.NFO", "upper case" },
              { "movie.nfo.bak", "contained" }, { "list.M3U", "playlist" }, { "check.sfv", "sums" } };
    for (const auto& [name, content] : unpacked)
        EXPECT_EQ(ReadBytes(folders.tmp / name), content) << name;
    std::size_t count = 0;
    // Walks the whole root to prove that no file was written outside Tmp.
    for (const auto& entry : fs::recursive_directory_iterator(folders.root.path())) {
        EXPECT_TRUE(entry.path().parent_path() == folders.tmp || entry.path() == folders.tmp
            || entry.path() == folders.root / "archive.rar")
            << entry.path();
        ++count;
    }
    // 2 counts Tmp itself and archive.rar, plus 6 unpacked files: 8 entries in all.
    EXPECT_EQ(count, 2u + std::size(unpacked));
}

TEST(CTKUnrar, NfoAlreadyThereIsNotUnpackedAgain)
{
    Folders folders;
    WriteBytes(folders.tmp / "movie.nfo", "kept");
    WriteBytes(folders.tmp / "early.txt", "replaced");
    WriteBytes(folders.tmp / "late.txt", "kept too");
    const std::string archive
        = test::BuildRar5({ { .name = "early.txt", .data = "new early" }, { .name = "movie.nfo", .data = "new nfo" },
            { .name = "late.txt", .data = "new late" }, { .name = "fresh.txt", .data = "new fresh" } });
    // What already sits in Tmp does not change the listing.
    EXPECT_EQ(folders.List(archive), "early.txt-@-9|movie.nfo-@-7|late.txt-@-8|fresh.txt-@-9|");
    // Before any ".nfo" was seen a file in place is replaced; after, it is left alone.
    EXPECT_EQ(ReadBytes(folders.tmp / "early.txt"), "new early");
    EXPECT_EQ(ReadBytes(folders.tmp / "movie.nfo"), "kept");
    EXPECT_EQ(ReadBytes(folders.tmp / "late.txt"), "kept too");
    EXPECT_EQ(ReadBytes(folders.tmp / "fresh.txt"), "new fresh");
}

TEST(CTKUnrar, OnlyTheFirstFewTextFilesAreUnpacked)
{
    Folders folders;
    std::vector<test::Rar5Entry> entries;
    std::string expected;
    // 4000 entries named n0000.nfo to n3999.nfo, each holding one byte.
    for (int i = 0; i < 4000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "n%04d.nfo", i);
        entries.push_back({ .name = name, .data = "x" });
        expected += std::string(name) + "-@-1|";
    }
    EXPECT_EQ(folders.List(test::BuildRar5(entries)), expected) << "every entry is still listed";
    std::vector<std::string> unpacked;
    for (const auto& entry : fs::directory_iterator(folders.tmp))
        unpacked.push_back(entry.path().filename().string());
    std::sort(unpacked.begin(), unpacked.end());
    // Only the first 16 text entries in archive order are unpacked, so the sorted names run from
    // n0000.nfo to n0015.nfo.
    ASSERT_EQ(unpacked.size(), 16u) << "a real post carries a few text files, not thousands";
    EXPECT_EQ(unpacked.front(), "n0000.nfo");
    EXPECT_EQ(unpacked.back(), "n0015.nfo");
}

TEST(CTKUnrar, FixtureTextFilesLandInTmpWithoutTheirFolders)
{
    Folders folders;
    // Files from nested folders in the fixture are written flat into Tmp, and no "sub" folder is
    // created.
    EXPECT_FALSE(ListRarFile(test::LocalData("rar", "rar5-subdirs.rar"), folders.tmp).empty());
    const std::pair<const char*, std::size_t> files[]
        = { { "file2.txt", 6 }, { "long fn.txt", 8 }, { "file.txt", 5 }, { "file1.txt", 6 } };
    for (const auto& [name, size] : files)
        EXPECT_EQ(ReadBytes(folders.tmp / name).size(), size) << name;
    EXPECT_FALSE(fs::exists(folders.tmp / "sub"));
    Folders rar4;
    ListRarFile(test::LocalData("rar", "test_read_format_rar.rar"), rar4.tmp);
    EXPECT_EQ(ReadBytes(rar4.tmp / "test.txt"), "test text document\r\n");
}

TEST(CTKUnrar, NameHelpers)
{
    // Pins which names count as small text: extension case does not matter, "x.nfo.bak" and
    // "a.txtx" count, and a bare "nfo" does not.
    const std::pair<const char*, bool> text[]
        = { { "a.nfo", true }, { "A.NFO", true }, { "x.nfo.bak", true }, { "list.m3u", true }, { "c.SFV", true },
              { "readme.txt", true }, { "movie.avi", false }, { "nfo", false }, { "a.txtx", true } };
    for (const auto& [name, expected] : text)
        EXPECT_EQ(IsSmallTextName(name), expected) << name;
    // The part after the last '\' or '/' is kept. A trailing separator, "..", a name ending in
    // "\.." and the empty name all give an empty name.
    const std::pair<const char*, const char*> plain[]
        = { { "a.nfo", "a.nfo" }, { "dir\\a.nfo", "a.nfo" }, { "..\\..\\a.nfo", "a.nfo" }, { "/etc/a.txt", "a.txt" },
              { "dir\\", "" }, { "..", "" }, { "a\\..", "" }, { "", "" } };
    for (const auto& [name, expected] : plain)
        EXPECT_EQ(PlainEntryName(name), expected) << name;
}

TEST(RarHeaders, SignatureMayFollowAShortPrefix)
{
    const std::string archive = test::BuildRar5({ { .name = "a.avi", .data = "1" } });
    // The signature is found after a short prefix, and trailing bytes after the end header still
    // let the scan report that it reached the end.
    const RarScan scan = ScanRarHeaders("prefix bytes " + archive + "\r\n");
    EXPECT_EQ(scan.format, RarFormat::Rar5);
    ASSERT_EQ(scan.files.size(), 1u);
    EXPECT_TRUE(scan.reachedEnd);
    // A signature with a different last byte is reported as no RAR format.
    EXPECT_EQ(ScanRarHeaders("Rar!\x1a\x07\x02").format, RarFormat::None);
}

TEST(RarHeaders, Rar4UnicodeNameForms)
{
    // ANSI only after the NUL's absence: UTF-8 bytes kept; an empty compact part: the ANSI name.
    EXPECT_EQ(DecodeRar4UnicodeName("plain.txt"), "plain.txt");
    // A NUL with nothing after it gives just the part before the NUL.
    EXPECT_EQ(DecodeRar4UnicodeName(std::string("ab\0", 3)), "ab");
    // High byte 0x30, flags 01 01 00 00: two characters from the 0x30 page, then "a" as is.
    EXPECT_EQ(DecodeRar4UnicodeName(std::string("xx\0\x30\x50\x42\x44\x61", 8)),
        "\xe3\x81\x82\xe3\x81\x84"
        "a");
    // Cut compact forms end quietly.
    for (std::size_t cut = 0; cut < 8; ++cut)
        DecodeRar4UnicodeName(std::string("xx\0\x30\x50\x42\x44\x61", 8).substr(0, cut));
}

} // namespace
} // namespace quillon
