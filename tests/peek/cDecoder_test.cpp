/*
 * Tests DecodePeekArticle, which takes a whole NNTP body reply and a temporary folder and returns
 * a string. The string is the archive's listing ("name-@-size|…"), or "" when the article is not
 * the start of a RAR volume, or "Failed" when it should be but cannot be decoded or placed.
 * Several tests give each case a fresh ProgramFolder and then check what is left in Tmp, or that
 * nothing was written beside or below it. The helpers it relies on are tested on their own:
 * YencFileName, IsRarVolumeName, PlainTempName and PrepareYencBlock.
 */
#include "peek/YencEncoder.h"
#include "peek/cDecoder.h"

#include "PeekFiles.h"
#include "RarSamples.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;

// `root` is declared before `tmp`, so it exists when `tmp` is computed from it; the constructor
// then creates the Tmp folder.
struct ProgramFolder {
    test::TempDir root;
    fs::path tmp = root / "Tmp";
    ProgramFolder() { fs::create_directory(tmp); }
};

// The article a news server sends for the first segment of a RAR volume posted as part 7 of 30.
std::string FirstSegmentReply(const std::string& data, const std::string& name)
{
    // The header claims part 7 of 30 with a file 30 times the data, but begin=1 marks the data as
    // the start of the volume.
    const std::string block
        = YencEncodePart(data, { .name = name, .part = 7, .total = 30, .fileSize = data.size() * 30, .begin = 1 });
    return NntpBodyReply("<part7of30@example.invalid>", block);
}

// Each sample's whole archive is sent as a first segment; samples found neither locally nor in the
// shared fixtures are skipped. After each peek, no file under the article's name may remain in
// Tmp.
TEST(DecodePeekArticle, EveryRarArchiveAsAFirstSegmentGivesItsListing)
{
    for (const test::RarSample& sample : test::RarSamples()) {
        const fs::path path = test::AnyFixture("rar", sample.file);
        if (path.empty())
            continue; // GPL-licensed first volume, shared fixtures absent
        ProgramFolder folder;
        const std::string article = FirstSegmentReply(ReadBytes(path), "Some.Post.part01.rar");
        EXPECT_EQ(DecodePeekArticle(article, folder.tmp), sample.listing) << sample.file;
        EXPECT_FALSE(fs::exists(folder.tmp / "Some.Post.part01.rar")) << "temporary archive left behind";
    }
}

TEST(DecodePeekArticle, OutcomesByArticle)
{
    const std::string rar = ReadBytes(test::LocalData("rar", "seektest.rar"));
    const char* listing = "stest1.txt-@-90|stest2.txt-@-2048|";
    std::string badCrc = FirstSegmentReply(rar, "x.rar");
    // Replaces the first two hex digits after " pcrc32=" (8 characters long): "00" becomes "11"
    // and anything else "00", so the checksum always changes.
    badCrc.replace(badCrc.find(" pcrc32=") + 8, 2, badCrc.substr(badCrc.find(" pcrc32=") + 8, 2) == "00" ? "11" : "00");
    // The data starts at byte 21 of the volume (begin=21), so the signature at the start of the
    // archive is missing.
    const std::string later = YencEncodePart(rar.substr(20), { .name = "x.part01.rar", .part = 2, .begin = 21 });
    struct Case {
        const char* what;
        std::string article;
        const char* result;
    };
    // The name decides, not the data: the RAR bytes under "post.zip" give "". Names with folder
    // parts give "Failed", and "..rar" counts as a plain name. Appending kMaxArticleBytes spaces
    // pushes the reply past that limit.
    const Case cases[] = {
        { "old-style first volume name", FirstSegmentReply(rar, "post.r00"), listing },
        { "upper-case volume name", FirstSegmentReply(rar, "POST.R01"), listing },
        { "plain .rar", FirstSegmentReply(rar, "post.rar"), listing },
        { "zip name", FirstSegmentReply(rar, "post.zip"), "" },
        { "no yEnc at all", "222 0 <a@b>\r\njust text\r\n.\r\n", "" },
        { "later segment, no signature", NntpBodyReply("<a@b>", later), "" },
        { "not a RAR archive", FirstSegmentReply("plain data that is not an archive", "x.rar"), "" },
        { "checksum mismatch", badCrc, "Failed" },
        { "cut body", FirstSegmentReply(rar, "x.rar").substr(0, 900) + "\r\n.\r\n", "Failed" },
        { "bare =ybegin", "222 0 <a@b>\r\n=ybegin name=x.rar\r\nsome random data\r\n=yend\r\n.\r\n", "Failed" },
        { "folders in the name", FirstSegmentReply(rar, "../../x.rar"), "Failed" },
        { "Windows folders in the name", FirstSegmentReply(rar, "..\\x.rar"), "Failed" },
        { "dots for a name", FirstSegmentReply(rar, "..rar"), listing },
        { "larger than any first segment", FirstSegmentReply(rar, "x.rar") + std::string(kMaxArticleBytes, ' '),
            "Failed" },
    };
    // Walks the whole root: only Tmp itself and files directly in Tmp may exist, so nothing lands
    // beside Tmp or in a subfolder.
    for (const Case& c : cases) {
        ProgramFolder folder;
        EXPECT_EQ(DecodePeekArticle(c.article, folder.tmp), c.result) << c.what;
        for (const auto& entry : fs::recursive_directory_iterator(folder.root.path()))
            EXPECT_TRUE(entry.path() == folder.tmp || entry.path().parent_path() == folder.tmp)
                << c.what << ": " << entry.path();
    }
}

// Both blocks carry RAR names, but the listing is the first block's (seektest.rar).
TEST(DecodePeekArticle, SecondYencBlockIsIgnored)
{
    const std::string first = ReadBytes(test::LocalData("rar", "seektest.rar"));
    const std::string second = ReadBytes(test::LocalData("rar", "rar3-solid.rar"));
    const std::string article = NntpBodyReply("<two@blocks>",
        YencEncodePart(first, { .name = "one.rar", .part = 1 })
            + YencEncodePart(second, { .name = "two.rar", .part = 1 }));
    ProgramFolder folder;
    EXPECT_EQ(DecodePeekArticle(article, folder.tmp), "stest1.txt-@-90|stest2.txt-@-2048|");
}

TEST(DecodePeekArticle, OnlyTheFirstOfTwoHeadersCounts)
{
    // Two "=ybegin" lines in a row: the block ends where the second begins, so it is a header
    // without data. Only the first name decides whether it is a RAR volume.
    PEEK_FIXTURE_OR_SKIP(reply, "yenc", "test_double_ybegin.yenc");
    // Replaces only the first occurrence of `from`; "name=test.bin" is not part of
    // "name=test2.bin", so each rename hits one header.
    auto renamed = [&](const std::string& from, const std::string& to) {
        std::string text = reply;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    ProgramFolder folder;
    EXPECT_EQ(DecodePeekArticle(reply, folder.tmp), "");
    // A RAR name on the first header leaves a RAR header with no data, hence "Failed"; the same
    // rename on the second header changes nothing.
    EXPECT_EQ(DecodePeekArticle(renamed("name=test.bin", "name=test.rar"), folder.tmp), "Failed");
    EXPECT_EQ(DecodePeekArticle(renamed("name=test2.bin", "name=test2.rar"), folder.tmp), "");
}

TEST(DecodePeekArticle, KeywordTextInsideTheDataIsLeftAlone)
{
    // Bytes that encode to " line=}" and " pcrc32=}" inside the data lines.
    std::string data = ReadBytes(test::LocalData("rar", "seektest.rar"));
    // Subtracting 42 undoes the encoder's offset, so these bytes encode back to the text; both
    // inserts go to offset 300, the second in front of the first.
    for (const std::string_view text : { " line", " pcrc32" }) {
        std::string bytes;
        for (const char c : text)
            bytes += static_cast<char>(c - 42);
        bytes += static_cast<char>(0x13); // encodes to "=}"
        data.insert(300, bytes);
    }
    const std::string block = YencEncodePart(data, { .name = "x.rar", .part = 4, .total = 9 });
    ASSERT_NE(block.find(" line=}"), std::string::npos);
    ASSERT_NE(block.find(" pcrc32=}"), std::string::npos);
    // The keyword rewrite must leave these look-alikes in the data lines alone, or the decoded
    // data would differ.
    EXPECT_EQ(PrepareAndDecode(block).value_or("(failed)"), data);
}

// Tmp already holds a link x.rar pointing outside Tmp and a regular file y.rar. Peeks under both
// names must still give the listing and must leave the link, its target and the file as they were.
TEST(DecodePeekArticle, FileOrLinkInTmpUnderTheArticlesNameIsLeftAlone)
{
    ProgramFolder folder;
    const fs::path outside = folder.root / "outside.dat";
    test::WriteBytes(outside, "keep me");
    fs::create_symlink(outside, folder.tmp / "x.rar");
    test::WriteBytes(folder.tmp / "y.rar", "the user's own file");
    const std::string volume = ReadBytes(test::LocalData("rar", "seektest.rar"));
    for (const char* name : { "x.rar", "y.rar" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(DecodePeekArticle(FirstSegmentReply(volume, name), folder.tmp), "stest1.txt-@-90|stest2.txt-@-2048|");
    }
    EXPECT_EQ(ReadBytes(outside), "keep me");
    EXPECT_TRUE(fs::is_symlink(folder.tmp / "x.rar"));
    EXPECT_EQ(ReadBytes(folder.tmp / "y.rar"), "the user's own file");
}

TEST(DecodePeekArticle, MissingTemporaryFolderFails)
{
    const std::string article = FirstSegmentReply(ReadBytes(test::LocalData("rar", "seektest.rar")), "x.rar");
    test::TempDir root;
    // The Tmp folder under `root` is never created.
    EXPECT_EQ(DecodePeekArticle(article, root / "Tmp"), "Failed");
}

TEST(DecodePeekArticle, RealRepliesWithoutAFirstSegment)
{
    // A later segment of a real .part06.rar, two headers in a row, only dot lines.
    const std::pair<const char*, const char*> cases[]
        = { { "test_regular.yenc", "" }, { "test_double_ybegin.yenc", "" }, { "test_only_dots.yenc", "" },
              { "test_malformed_ybegin.yenc", "" }, { "test_special_utf8_chars.yenc", "" } };
    // GTEST_SKIP in the macro returns from the test, so the first missing fixture also skips every
    // later case.
    for (const auto& [file, result] : cases) {
        PEEK_FIXTURE_OR_SKIP(reply, "yenc", file);
        ProgramFolder folder;
        EXPECT_EQ(DecodePeekArticle(reply, folder.tmp), result) << file;
        EXPECT_TRUE(fs::is_empty(folder.tmp)) << file;
    }
}

// The value runs from the first line's "name=" to the line end, keeping trailing blanks and any
// later "name=" on that line; a "name=" on a later line is not used.
TEST(YencFileName, TakesTheFirstLinesNameValue)
{
    const std::pair<const char*, const char*> cases[] = {
        { "=ybegin part=1 line=128 size=9 name=a b.part01.rar\r\nname=other", "a b.part01.rar" },
        { "=ybegin line=128 size=584 name=testfile.txt \r\n", "testfile.txt " },
        { "=ybegin line=128 size=9\r\nname=late.rar\r\n", "" },
        { "=ybegin name=x name=y.rar", "x name=y.rar" },
        { "", "" },
    };
    for (const auto& [block, name] : cases)
        EXPECT_EQ(YencFileName(block), name) << block;
}

// Matching ignores case; ".rar" need not end the name ("movie.rar.par2"), and a numbered volume
// needs ".r" plus two digits.
TEST(IsRarVolumeName, RarAndNumberedVolumesOnly)
{
    const std::pair<const char*, bool> cases[] = { { "movie.part01.rar", true }, { "movie.rar", true },
        { "movie.r00", true }, { "movie.R01", true }, { "MOVIE.RAR", true }, { "movie.rar.par2", true },
        { "movie.zip", false }, { "movie.r", false }, { "movie.rx1", false }, { "movie.nfo", false }, { "", false } };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(IsRarVolumeName(name), expected) << name;
}

// Up to 255 characters pass and 256 do not; either slash, ".", "..", CR, NUL and the empty name
// are refused, while blanks and "..rar" are kept.
TEST(PlainTempName, RefusesNamesThatLeaveTheFolder)
{
    const std::pair<std::string, std::string> cases[]
        = { { "a.rar", "a.rar" }, { "name with blanks.rar ", "name with blanks.rar " }, { "..rar", "..rar" },
              { "../a.rar", "" }, { "..\\a.rar", "" }, { "/etc/a.rar", "" }, { "dir/a.rar", "" }, { "..", "" },
              { ".", "" }, { "", "" }, { "a\r.rar", "" }, { std::string("a\0.rar", 6), "" },
              { std::string(256, 'a'), "" }, { std::string(255, 'a'), std::string(255, 'a') } };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(PlainTempName(name), expected) << name;
}

// The header's part becomes 1 and any total= goes, even when it follows line=. In these cases the
// trailer's part changes only when a checksum follows it. A header without part= comes out as "=1
// …", and its trailer's size becomes 1.
TEST(PrepareYencBlock, RewritesTheBlockAsPartOne)
{
    struct Case {
        const char* what;
        const char* block;
        const char* prepared; // nullptr: the rewrite fails
    };
    const Case cases[] = {
        { "multi-part with total",
            "=ybegin part=7 total=30 line=128 size=9 name=a.rar\r\n=ypart begin=1 end=3\r\nxyz\r\n=yend size=3 part=7 "
            "pcrc32=abcd\r\n.",
            "=ybegin part=1 line=128 size=9 name=a.rar\r\n=ypart begin=1 end=3\r\nxyz\r\n=yend size=3 part=1 "
            "pcrc32=abcd\r\n." },
        { "no total", "=ybegin part=7 line=128 size=9 name=a\r\nx\r\n=yend size=1 part=7 pcrc32=ab crc32=cd",
            "=ybegin part=1 line=128 size=9 name=a\r\nx\r\n=yend size=1 part=1 pcrc32=ab crc32=cd" },
        { "total after line", "=ybegin part=2 line=128 total=5 size=3 name=a\r\nx\r\n=yend part=2",
            "=ybegin part=1 line=128 size=3 name=a\r\nx\r\n=yend part=2" },
        { "crc32 only", "=ybegin part=7 line=128 name=a\r\nx\r\n=yend size=1 part=7 crc32=ab",
            "=ybegin part=1 line=128 name=a\r\nx\r\n=yend size=1 part=1 crc32=ab" },
        { "single part spoils header and size", "=ybegin line=128 size=3 name=a\r\nxyz\r\n=yend size=3 crc32=ab",
            "=1 line=128 size=3 name=a\r\nxyz\r\n=yend size=1 crc32=ab" },
        { "no line keyword", "=ybegin\r\nsome random data\r\n=yend\r\n.", nullptr },
        { "no = before the checksum", "=ybegin part=3 line=128\r\nabc pcrc32=12", nullptr },
    };
    // A null `prepared` means the rewrite must give no value at all.
    for (const Case& c : cases) {
        const auto prepared = PrepareYencBlock(c.block);
        if (c.prepared == nullptr)
            EXPECT_FALSE(prepared.has_value()) << c.what;
        else
            EXPECT_EQ(prepared.value_or("(failed)"), c.prepared) << c.what;
    }
}

} // namespace
} // namespace quillon
