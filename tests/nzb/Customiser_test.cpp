/*
 * Checks the post customiser. A file-list reply is split into a record zero of post info and
 * "name%size" file records, which are shown as rows with a kind, totals and check boxes. The
 * checked rows then choose which entries of the service's NZB document go into a custom document.
 * Other tests cover the kind list string and the filter pictures built from it, title cleaning,
 * date text, which names offer a rar peek, and when a list record is fetched by post id.
 * CustomNzbTest supplies the fetch as a lambda that writes the document into Tmp.
 */
#include "nzb/Customiser.h"

#include "base/LocalStore.h"
#include "nzb/NzbDocument.h"

#include "nzb/NzbSamples.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <tuple>

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Record zero has seven bar fields. The fourth is the post date in Unix seconds, and the last is
// the poster, whose surrounding spaces the parser trims.
const std::string kInfo = "10001405|Some Title|5000|1796083200|1010001405|nzb/1/2|  Poster <p@example.invalid> ";

TEST(FileListReply, RecordZeroAndFileRecords)
{
    // Records are separated by "*". A record without "%" is skipped, and a field after the size is
    // ignored.
    const std::string reply = kInfo + "*a.nfo%2000*no percent here*b.par2%40000%extra*";
    const std::optional<FileListReply> parsed = ParseFileListReply(reply);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->hasPostInfo);
    EXPECT_EQ(parsed->poster, "Poster <p@example.invalid>");
    EXPECT_EQ(parsed->postDate, 1796083200);
    ASSERT_EQ(parsed->files.size(), 2u);
    EXPECT_EQ(parsed->files[0].name, "a.nfo");
    EXPECT_EQ(parsed->files[0].size, "2000");
    EXPECT_EQ(parsed->files[1].name, "b.par2");
    EXPECT_EQ(parsed->files[1].size, "40000");

    // Replies with no bar-separated record zero, such as a message or an empty string, parse to
    // nothing.
    EXPECT_FALSE(ParseFileListReply("Error: no such post"));
    EXPECT_FALSE(ParseFileListReply(""));
    // Four fields are too few for post info, yet the file record after "*" is still read.
    const std::optional<FileListReply> shortInfo = ParseFileListReply("1|2|3|4*x.rar%10");
    ASSERT_TRUE(shortInfo);
    EXPECT_FALSE(shortInfo->hasPostInfo);
    EXPECT_EQ(shortInfo->poster, "");
    EXPECT_EQ(shortInfo->files.size(), 1u);
}

TEST(FileListReply, CleanTitleAndDates)
{
    // The test expects each of these entities and each underscore to become one space, while other
    // text stays.
    EXPECT_EQ(clean_title("&#34;My_Movie&#34;.&#x22;nfo&#x34;&#22;"), " My Movie . nfo  ");
    EXPECT_EQ(clean_title("&#X34;"), "&#X34;"); // letter case counts
    EXPECT_EQ(UnixToPCDate(0).Text(), "1970-01-01 00:00:00");
    EXPECT_EQ(UnixToPCDate(1796083200).Text(), "2026-12-01 00:00:00");
    // 3661 seconds is 1:01:01, and the second argument moves the time two hours on, giving
    // 03:01:01.
    EXPECT_EQ(UnixToPCDate(1796083200 + 3661, 2).Text(), "2026-12-01 03:01:01");
    // Negative seconds count back before the epoch.
    EXPECT_EQ(UnixToPCDate(-1).Text(), "1969-12-31 23:59:59");
}

TEST(Customiser, TotalsKindsAndRows)
{
    PostCustomiser customiser;
    ASSERT_TRUE(customiser.DisplayInCustomiser(kInfo + "*Movie.nfo%2048*Movie.sfv%100*Movie.part01.rar%1048576"
        + "*Movie.part02.rar%1048576*Movie.par2%40000*Movie.vol00+01.par2%60000*weird.bin%4*&#34;Movie&#34;_Sample.mkv%"
          "1024"));
    // There are eight rows: every "*" record that has a "%" is shown, the oddly named weird.bin
    // included.
    ASSERT_EQ(customiser.RowCount(), 8u);
    // Each kind appears once, followed by a bar, in the order the rows first show it. Later rows
    // repeat kinds already listed.
    EXPECT_EQ(customiser.KindList(), "34|18|17|15|42|");
    // Par2Total sums the two par2 rows, 40000 + 60000; every other row counts toward DataTotal.
    EXPECT_EQ(customiser.Par2Total(), 100000);
    EXPECT_EQ(customiser.DataTotal(), 2048 + 100 + 2 * 1048576 + 4 + 1024);
    // 100000 / 1024 is 97.656…, shown with two decimals. The data total, 2100328 / 1048576, is
    // 2.003 and shows as 2.00 MB.
    EXPECT_EQ(customiser.Par2TotalText(), "97.66 KB");
    EXPECT_EQ(customiser.DataTotalText(), "2.00 MB");
    EXPECT_EQ(customiser.PosterText(), "Poster <p@example.invalid>");
    EXPECT_EQ(customiser.UsenetDateText(), "2026-12-01 00:00:00");
    // ShownName cleans the name for display, while Row keeps the raw text from the reply.
    EXPECT_EQ(customiser.ShownName(7), " Movie  Sample.mkv");
    EXPECT_EQ(customiser.Row(7).name, "&#34;Movie&#34;_Sample.mkv");
    EXPECT_EQ(customiser.Row(7).Size, "1024");
    EXPECT_EQ(customiser.Row(7).iconid, 42);
    // Row 2 is Movie.part01.rar, exactly 1048576 bytes.
    EXPECT_EQ(customiser.SizeColumnText(2), "1.00 MB");

    // There is one picture per listed kind, tagged with that kind, and then a sixth picture tagged
    // "clear" that clears the selection.
    const std::vector<FilterPicture> pictures = FillImageFilter(customiser.KindList());
    ASSERT_EQ(pictures.size(), 6u);
    EXPECT_EQ(pictures[0].image, 134);
    EXPECT_EQ(pictures[0].tag, "34");
    EXPECT_EQ(pictures[0].tooltip, "Double Click To Select All");
    EXPECT_EQ(pictures[5].image, 147);
    EXPECT_EQ(pictures[5].tag, "clear");
    EXPECT_EQ(pictures[5].tooltip, "Click To Clear Selections");
}

TEST(Customiser, KindListUsesASubstringTest)
{
    std::string list;
    // Duplicates are found by searching the list for the kind followed by a bar, so 17 and 15 are
    // added once each.
    for (int kind : { 17, 15, 17, 42, 15 })
        AddKindToList(list, kind);
    EXPECT_EQ(list, "17|15|42|");
    AddKindToList(list, 5); // "5|" stands inside "15|"
    EXPECT_EQ(list, "17|15|42|");
}

TEST(Customiser, RecordZeroOnlyAndShortRecordZero)
{
    PostCustomiser customiser;
    // A reply of only record zero and a trailing "*" gives no rows, no kinds, no pictures and a
    // zero data total.
    ASSERT_TRUE(customiser.DisplayInCustomiser(kInfo + "*"));
    EXPECT_EQ(customiser.RowCount(), 0u);
    EXPECT_EQ(customiser.KindList(), "");
    EXPECT_TRUE(FillImageFilter(customiser.KindList()).empty());
    EXPECT_EQ(customiser.DataTotalText(), "0 Bytes");

    // Two fields are too few for post info, so poster and date text stay empty while the file row
    // still shows.
    ASSERT_TRUE(customiser.DisplayInCustomiser("1|2*a.txt%5"));
    EXPECT_EQ(customiser.PosterText(), "");
    EXPECT_EQ(customiser.UsenetDateText(), "");
    EXPECT_EQ(customiser.RowCount(), 1u);

    EXPECT_FALSE(customiser.DisplayInCustomiser("<html>error</html>"));
    EXPECT_EQ(customiser.RowCount(), 1u) << "a failed reply leaves the list as it was";
}

TEST(Customiser, CheckBoxesAndSelectedSize)
{
    PostCustomiser customiser;
    ASSERT_TRUE(customiser.DisplayInCustomiser(kInfo + "*a.rar%1024*b.par2%2048*c.par2%2048*d.nfo%10"));
    // Nothing is checked yet, so export is off and the count text is empty rather than "0".
    EXPECT_FALSE(customiser.refresh_custom_list_selected_size().exportEnabled);
    EXPECT_EQ(customiser.refresh_custom_list_selected_size().countText, "");

    // The rows of kind "15" are the two par2 rows, 1 and 2.
    customiser.CheckOnlyKind("15");
    EXPECT_EQ(customiser.CheckedRows(), (std::vector<std::size_t> { 1, 2 }));
    CustomSelection selection = customiser.refresh_custom_list_selected_size();
    EXPECT_TRUE(selection.exportEnabled);
    EXPECT_EQ(selection.countText, "2");
    // 2048 + 2048 = 4096 bytes, shown as 4.00 KB.
    EXPECT_EQ(selection.sizeText, "4.00 KB");

    // Flip inverts every box, so checked rows 1 and 2 become 0 and 3.
    customiser.Flip();
    EXPECT_EQ(customiser.CheckedRows(), (std::vector<std::size_t> { 0, 3 }));
    customiser.Toggle(0);
    // A row number past the end changes nothing.
    customiser.Toggle(99);
    EXPECT_EQ(customiser.CheckedRows(), (std::vector<std::size_t> { 3 }));
    customiser.CheckAll();
    EXPECT_EQ(customiser.refresh_custom_list_selected_size().countText, "4");
    // The "clear" tag from the filter pictures unchecks every row.
    customiser.CheckOnlyKind("clear");
    EXPECT_TRUE(customiser.CheckedRows().empty());
    customiser.CheckAll();
    customiser.ClearAll();
    // With nothing checked, the size text goes back to empty.
    EXPECT_EQ(customiser.refresh_custom_list_selected_size().sizeText, "");
}

class CustomNzbTest : public ::testing::Test {
protected:
    // Creating the store folders first gives the fetch a Tmp folder to write into.
    void SetUp() override { ASSERT_TRUE(store.CreateFolders()); }

    // The service's fetch: the document saved as Tmp/<title>.Nzb, or its message.
    FetchNzbFunction Fetch(std::string document)
    {
        // The lambda records each index it is asked for. An empty document makes it answer with
        // the service's message and no path.
        return [this, document](
                   std::string_view, std::string_view index, std::string_view, std::string_view, std::string_view) {
            fetchedIndexes.emplace_back(index);
            if (document.empty())
                return FetchedNzb { {}, "Nzb File Not Found On Server." };
            // Every call writes the same name, which the tests expect to be deleted after use.
            const fs::path saved = store.TmpDir() / "fetched.Nzb";
            WriteBytes(saved, document);
            return FetchedNzb { saved.string(), {} };
        };
    }

    std::vector<std::string> Entries() const
    {
        // These are three entries in the document's order. The second holds two segments, so the
        // entries differ in length.
        return { test::ServiceEntry("Post - &quot;Post.vol00+01.par2&quot; yEnc (1/1)", "p", { "a1@news.example" }),
            test::ServiceEntry(
                "Post - &quot;Post.part01.rar&quot; yEnc (1/2)", "p", { "b1@news.example", "b2@news.example" }),
            test::ServiceEntry("Post - &quot;Post.part02.rar&quot; yEnc (1/1)", "p", { "c1@news.example" }) };
    }

    PostCustomiser Shown()
    {
        PostCustomiser customiser;
        // The three rows name the files of Entries in the same order, so row n matches entry n.
        EXPECT_TRUE(
            customiser.DisplayInCustomiser(kInfo + "*Post.vol00+01.par2%1*Post.part01.rar%2*Post.part02.rar%3"));
        return customiser;
    }

    TempDir dir;
    LocalStore store { dir.path() };
    // The fields are, in order, post date, post id, group, save path and title; the title names
    // the written document.
    NzbPost post { "1796083200", "1010001405", "alt__binaries__test", "nzb/1/2", "Post Title" };
    std::vector<std::string> fetchedIndexes;
};

TEST_F(CustomNzbTest, WritesTheFirstEntryAndTheCheckedRowsOnce)
{
    const std::vector<std::string> entries = Entries();
    struct Case {
        const char* what;
        std::vector<std::size_t> checked;
        std::vector<std::size_t> written; // entry numbers, from 0
    };
    // Entry 0 is written whatever is checked, then each checked row's entry, and entry 0 is never
    // written twice.
    const Case cases[] = {
        { "third row", { 2 }, { 0, 2 } },
        { "first row as well", { 0, 2 }, { 0, 2 } },
        { "every row", { 0, 1, 2 }, { 0, 1, 2 } },
        { "only the first row", { 0 }, { 0 } },
    };
    for (const Case& c : cases) {
        PostCustomiser customiser = Shown();
        for (std::size_t row : c.checked)
            customiser.SetChecked(row, true);
        // A fresh RandomSequence per case, matched by a fresh expected one, makes each case draw
        // the same values.
        RandomSequence random;
        const std::string path
            = HandleCreateCutomNzb(customiser, post, Fetch(test::ServiceDocument(entries)), store, random);
        // The document is written to Tmp and named after the post title followed by " (C)".
        ASSERT_EQ(path, (store.TmpDir() / "Post Title (C).Nzb").string()) << c.what;
        std::vector<std::string> chosen;
        for (std::size_t n : c.written)
            chosen.push_back(entries[n]);
        RandomSequence expected;
        EXPECT_EQ(ReadBytes(path), test::ExpectedDocument(chosen, expected, MarkerMessageId)) << c.what;
        // Writing the document unchecks every row.
        EXPECT_TRUE(customiser.CheckedRows().empty()) << c.what;
        EXPECT_FALSE(fs::exists(store.TmpDir() / "fetched.Nzb")) << "the fetched document is deleted";
        // The DTD check runs only where xmllint can be started.
        if (std::system("xmllint --version >/dev/null 2>&1") == 0) {
            EXPECT_TRUE(test::ValidAgainstDtd(path)) << c.what;
        }
    }
    // The fetch is asked for the post id, the second field of post.
    EXPECT_EQ(fetchedIndexes.front(), "1010001405");
}

TEST_F(CustomNzbTest, SharesTheRandomSequenceWithOtherDocuments)
{
    RandomSequence random;
    PostCustomiser customiser = Shown();
    // Writing the first document cleared the checks, so row 1 is checked again.
    customiser.SetChecked(1, true);
    const std::string first
        = ReadBytes(HandleCreateCutomNzb(customiser, post, Fetch(test::ServiceDocument(Entries())), store, random));
    customiser.SetChecked(1, true);
    const std::string second
        = ReadBytes(HandleCreateCutomNzb(customiser, post, Fetch(test::ServiceDocument(Entries())), store, random));
    // One expected sequence covers both documents, so the second must use the draws that follow
    // the first, not repeat them.
    RandomSequence expected;
    // Entry 0 is written regardless, and row 1 adds entry 1.
    const std::vector<std::string> chosen = { Entries()[0], Entries()[1] };
    EXPECT_EQ(first, test::ExpectedDocument(chosen, expected, MarkerMessageId));
    EXPECT_EQ(second, test::ExpectedDocument(chosen, expected, MarkerMessageId));
}

TEST_F(CustomNzbTest, FailuresWriteNothing)
{
    std::vector<std::string> critical;
    int busy = 0;
    CustomNzbHooks hooks;
    hooks.critical = [&critical](const std::string& text) { critical.push_back(text); };
    // Each setBusy(true) adds one and each setBusy(false) takes one away, so zero means every busy
    // spell was ended.
    hooks.setBusy = [&busy](bool on) { busy += on ? 1 : -1; };
    RandomSequence random;

    PostCustomiser customiser = Shown();
    customiser.SetChecked(1, true);
    // A fetch with no document gives an empty path and one critical message.
    EXPECT_EQ(HandleCreateCutomNzb(customiser, post, Fetch(""), store, random, hooks), "");
    EXPECT_EQ(critical, std::vector<std::string> { "Unable To Creat Custom Nzb File." });
    EXPECT_EQ(busy, 0);

    // The list names more files than the document holds.
    PostCustomiser longer;
    ASSERT_TRUE(longer.DisplayInCustomiser(kInfo + "*a%1*b%1*c%1*d%1"));
    // Row 3 names a fourth file, but the document holds only three entries, so nothing is written.
    longer.SetChecked(3, true);
    EXPECT_EQ(HandleCreateCutomNzb(longer, post, Fetch(test::ServiceDocument(Entries())), store, random, hooks), "");

    NzbPost badTitle = post;
    // A title holding "/" cannot name a file in Tmp, so the write fails.
    badTitle.title = "a/b";
    EXPECT_EQ(
        HandleCreateCutomNzb(customiser, badTitle, Fetch(test::ServiceDocument(Entries())), store, random, hooks), "");
    EXPECT_EQ(busy, 0);
    // Only the failed fetch raised a critical message; the other two failures give none.
    EXPECT_EQ(critical.size(), 1u);
    // Tmp must be empty afterwards: neither a fetched document nor partial output is left.
    for (const auto& entry : fs::directory_iterator(store.TmpDir()))
        ADD_FAILURE() << "left behind: " << entry.path();
}

TEST(Customiser, RarPeekIsOfferedForRarVolumesAndArchives)
{
    const std::tuple<const char*, int, bool> cases[] = {
        { "movie.part01.rar", 17, true },
        { "movie.R07", 17, true },
        { "movie.r07", 15, true }, // the name decides before the kind
        { "movie.rar.par2", 15, false }, // only the text after the last "."
        { "movie.nfo", 34, false },
        { "movie.bin", 17, true }, // an archive by kind
        { "no dot", 34, false },
        { "no dot", 17, true },
    };
    // Each case gives a file name, a kind and whether the rar peek should be offered for them.
    for (const auto& [text, kind, enabled] : cases)
        EXPECT_EQ(RarPeekEnabled(text, kind), enabled) << text;
}

TEST(CustomiserPost, ByPostIdWhenTheRawLineCarriesItsGroup)
{
    clsNzbListItems record;
    record.RemoteId = "7";
    record.RemoteGroupName = "alt__binaries__x";
    // This raw line ends with its own group, so the record is fetched by post id.
    record.Raw = "7::Title:|1|2|3|4|p|q||1:alt__binaries__x";
    EXPECT_TRUE(CustomiserPostOf(record, "Title").byPostId);
    // Without a group at its end, the record is not fetched by post id, and the title passed in
    // names the document.
    record.Raw = "7:Title:|1|2|3|4|p|q||1";
    const CustomiserPost post = CustomiserPostOf(record, "Title");
    EXPECT_FALSE(post.byPostId);
    EXPECT_EQ(post.nzb.title, "Title");
}

} // namespace
} // namespace quillon
