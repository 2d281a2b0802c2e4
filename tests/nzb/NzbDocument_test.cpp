#include "nzb/NzbDocument.h"

#include "base/LocalStore.h"
#include "nzb/RandomSequence.h"

#include "nzb/NzbSamples.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

std::size_t CountOf(std::string_view text, std::string_view part)
{
    std::size_t count = 0;
    // Overlapping occurrences are counted too, since each search starts one past the last hit.
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(RandomSequence, StartsFromTheSameStateEveryTime)
{
    // The first values of the classic BASIC generator from its fixed starting state.
    const double expected[] = { 0.7055475115776062, 0.5334240198135376, 0.5795186161994934, 0.289562463760376,
        0.30194801092147827, 0.7747400999069214 };
    RandomSequence first;
    for (double value : expected)
        EXPECT_DOUBLE_EQ(first.Next(), value);
    // A new object restarts the sequence, so its first value repeats.
    RandomSequence restarted;
    EXPECT_DOUBLE_EQ(restarted.Next(), expected[0]);
}

TEST(RandomSequence, DrawStaysWithinOneToCount)
{
    RandomSequence random;
    std::set<int> seen;
    for (int i = 0; i < 5000; ++i) {
        // Draw(12) gives whole numbers from 1 to 12, and all twelve are expected to appear within
        // 5000 draws.
        const int drawn = random.Draw(12);
        ASSERT_GE(drawn, 1);
        ASSERT_LE(drawn, 12);
        seen.insert(drawn);
    }
    EXPECT_EQ(seen.size(), 12u);
}

TEST(MarkerMessageIds, HaveTheFormOfSinglePartMessageIds)
{
    std::set<std::string_view> distinct;
    int withAmpersand = 0;
    std::string domain;
    // Ids exist only for 104 to 115, the range 103 + Draw(12) reaches; 103 and 116 give empty ids.
    for (int number = 104; number <= 115; ++number) {
        const std::string_view id = MarkerMessageId(number);
        SCOPED_TRACE(std::string(id));
        ASSERT_EQ(id.substr(0, 9), "part1of1.");
        const std::size_t at = id.find('@');
        ASSERT_NE(at, std::string_view::npos);
        std::string local(id.substr(9, at - 9));
        // An '&' is written as the entity "&#x26;". It is turned back into one character before
        // counting, so every local part is 20 characters long.
        if (local.find("&#x26;") != std::string::npos) {
            ++withAmpersand;
            local.replace(local.find("&#x26;"), 6, "&");
        }
        EXPECT_EQ(local.size(), 20u);
        for (char c : local)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '&') << c;
        // The first id's domain is kept, and all twelve must share it.
        if (domain.empty())
            domain = id.substr(at);
        EXPECT_EQ(id.substr(at), domain);
        distinct.insert(id);
    }
    EXPECT_EQ(distinct.size(), 12u);
    EXPECT_EQ(withAmpersand, 2);
    EXPECT_EQ(MarkerMessageId(103), "");
    EXPECT_EQ(MarkerMessageId(116), "");
}

TEST(NzbEntriesFromText, TakesTheEntriesAndCutsTheClosingComment)
{
    const auto post = test::PostEntries(1);
    // PostEntries(1) holds two entries. The result is exactly those entries, with the closing
    // generated comment and tag cut away.
    EXPECT_EQ(NzbEntriesFromText(test::ServiceDocument(post)), post[0] + post[1]);
    EXPECT_EQ(NzbEntriesFromText(""), "");
}

TEST(NzbEntriesFromText, WithoutTheGeneratedCommentKeepsTheClosingText)
{
    const auto post = test::PostEntries(2);
    // Without the generated comment, "</nzb>" and its CRLF stay after the last entry.
    EXPECT_EQ(NzbEntriesFromText(test::ServiceDocument(post, false)), post[0] + post[1] + "</nzb>\r\n");
}

// A service document without the XML declaration: its head is no entry, and the document written
// from it gets the header lines.
TEST(NzbEntriesFromText, AHeadWithoutTheXmlDeclarationIsNoEntry)
{
    const auto post = test::PostEntries(1);
    const std::string full = test::ServiceDocument(post);
    // The cut removes the declaration but keeps the DOCTYPE and head.
    const std::string withoutDeclaration = full.substr(full.find("<!DOCTYPE"));
    const std::string bare = post[0] + post[1]; // entries only, nothing before them
    for (const std::string& document : { withoutDeclaration, bare }) {
        EXPECT_EQ(NzbEntriesFromText(document), bare);
        TempDir dir;
        LocalStore store(dir.path());
        ASSERT_TRUE(store.CreateFolders());
        std::string entries = NzbEntriesFromText(document);
        RandomSequence random;
        const std::string path = SaveMultiNzb(entries, 1, "Undeclared", store, random);
        ASSERT_FALSE(path.empty());
        // rfind with start 0 looks only at position 0, so this checks that the file begins with
        // the first header line.
        EXPECT_EQ(ReadBytes(path).rfind(std::string(kNzbHeaderLine1) + "\r\n", 0), 0u);
        EXPECT_TRUE(test::ValidAgainstDtd(path));
    }
    // A reply with no entries gives an empty string.
    EXPECT_EQ(NzbEntriesFromText("<html>Service busy</html>"), "");
}

TEST(GetNzbData, ReadsRealNzbFiles)
{
    const fs::path data = fs::path(QUILLON_TEST_DATA) / "nzb";
    struct Case {
        const char* file;
        std::size_t entries;
        const char* firstSubject;
    };
    const Case cases[] = {
        { "big_buck_bunny.nzb", 5, "Big Buck Bunny - S01E01.mkv.par2" },
        { "newzbin_example.nzb", 1, "abc-mr2a.r01" },
        { "malformed_segments.nzb", 2, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string entries = GetNzbData(data / c.file);
        EXPECT_EQ(entries.substr(0, 6), "<file ");
        EXPECT_EQ(CountOf(entries, "<file "), c.entries);
        EXPECT_EQ(entries.find("xml version"), std::string::npos);
        EXPECT_EQ(entries.find("<head>"), std::string::npos);
        // An empty subject is found at 0 in any text, so for the malformed file only the counts
        // really check anything.
        EXPECT_NE(entries.find(c.firstSubject), std::string::npos);
        // These files carry no "Generated" comment: the last entry keeps the closing tag.
        EXPECT_NE(entries.rfind("</nzb>"), std::string::npos);
    }
    // A missing file gives an empty string.
    EXPECT_EQ(GetNzbData(data / "no such file.nzb"), "");
}

TEST(GetNzbData, ReadsTheSharedGplNzbFiles)
{
    const fs::path shared = fs::path(QUILLON_FIXTURES) / "nzb";
    if (!fs::exists(shared / "plain.nzb"))
        GTEST_SKIP() << "shared fixtures not present";
    EXPECT_EQ(CountOf(GetNzbData(shared / "plain.nzb"), "<file "), 3u);
    EXPECT_EQ(CountOf(GetNzbData(shared / "dotless.nzb"), "<file "), 2u);
    const std::string crlf = GetNzbData(shared / "sabnzbd_some_nzb_file.nzb");
    EXPECT_EQ(CountOf(crlf, "<file "), 10u);
    EXPECT_EQ(crlf.substr(0, 6), "<file ");
}

TEST(InsertMarkerEntry, BuildsTheMarkerFromTheFirstEntryHead)
{
    struct Case {
        int post;
        bool par2Head;
    };
    // For post 1 the marker's head is expected to lose ".par2" and carry ".vol00+01.nfo". For post
    // 2 the marker's head up to "<segments>" must equal the first entry's head.
    for (const Case c : { Case { 1, true }, Case { 2, false } }) {
        SCOPED_TRACE(c.post);
        const auto entries = test::PostEntries(c.post);
        const std::string text = entries[0] + entries[1];
        RandomSequence random;
        // Starts from the same state as random, so it replays InsertMarkerEntry's draws: first the
        // place among two entries, then the id.
        RandomSequence draws;
        const int position = draws.Draw(2);
        const std::string_view id = MarkerMessageId(103 + draws.Draw(12));
        const auto block = InsertMarkerEntry(text, "ignored title", random);
        ASSERT_TRUE(block);
        const std::string marker = test::ExpectedMarker(entries[0], id);
        // Place 1 puts the marker before the first entry; place 2 puts it between the two.
        EXPECT_EQ(*block, position == 1 ? marker + entries[0] + entries[1] : entries[0] + marker + entries[1]);
        EXPECT_EQ(
            marker.find(".par2") == std::string::npos && marker.find(".vol00+01.nfo") != std::string::npos, c.par2Head);
        if (!c.par2Head) {
            EXPECT_EQ(marker.substr(0, marker.find("<segments>")), entries[0].substr(0, entries[0].find("<segments>")));
        }
    }
}

TEST(InsertMarkerEntry, OneEntryAlwaysGetsTheMarkerFirst)
{
    const std::string entry = test::PostEntries(2)[1];
    RandomSequence random;
    RandomSequence draws;
    for (int i = 0; i < 40; ++i) {
        // With one entry Draw(1) is always 1, so the marker goes first. Each pass still advances
        // both sequences, so every pass checks a new id.
        EXPECT_EQ(draws.Draw(1), 1);
        const std::string_view id = MarkerMessageId(103 + draws.Draw(12));
        const auto block = InsertMarkerEntry(entry, "", random);
        ASSERT_TRUE(block);
        EXPECT_EQ(*block, test::ExpectedMarker(entry, id) + entry);
    }
}

TEST(InsertMarkerEntry, MarkerIsNeverAfterTheLastEntry)
{
    std::string text;
    for (int post = 1; post <= 3; ++post)
        for (const std::string& entry : test::PostEntries(post))
            text += entry;
    const std::string lastEntry = test::PostEntries(3)[1];
    RandomSequence random;
    std::set<std::size_t> markerPlaces;
    for (int i = 0; i < 200; ++i) {
        const auto block = InsertMarkerEntry(text, "", random);
        ASSERT_TRUE(block);
        // The last entry always ends the block, and the block holds six entries plus the marker.
        EXPECT_EQ(block->substr(block->size() - lastEntry.size()), lastEntry);
        EXPECT_EQ(CountOf(*block, "<file"), 7u);
        // Only the marker's segment has bytes="332", so its offset shows where the marker went.
        markerPlaces.insert(block->find("bytes=\"332\""));
    }
    EXPECT_EQ(markerPlaces.size(), 6u); // before each of the six entries, never after the last
}

TEST(InsertMarkerEntry, FailsWithoutASegmentsLineToCopy)
{
    const fs::path data = fs::path(QUILLON_TEST_DATA) / "nzb";
    RandomSequence random;
    // LF line ends: no "<segments>" followed by CR LF.
    EXPECT_FALSE(InsertMarkerEntry(GetNzbData(data / "big_buck_bunny.nzb"), "", random));
    // An entry whose segment list is empty also gives no marker, as does text with no entries.
    EXPECT_FALSE(InsertMarkerEntry("<file subject=\"x\">\r\n<segments>\r\n</segments>\r\n</file>\r\n", "", random));
    EXPECT_FALSE(InsertMarkerEntry("no entries here", "", random));
}

TEST(MakeNzbDocumentInPlace, GivesTheSameDocumentAsJoiningThePieces)
{
    std::string entries;
    for (int post = 1; post <= 3; ++post)
        for (const std::string& entry : test::PostEntries(post))
            entries += entry;
    const std::string header = std::string(kNzbHeaderLine1) + "\r\n" + std::string(kNzbHeaderLine2) + "\r\n"
        + std::string(kNzbHeaderLine3) + "\r\n";
    const std::string trailer = "\r\n" + std::string(kGeneratedComment) + "\r\n</nzb>\r\n";
    struct Case {
        const char* what;
        std::string text;
        bool withHeader;
    };
    const Case cases[] = {
        { "entries only", entries, true },
        { "short text before the first entry", "junk\r\n" + entries, true },
        { "long text before the first entry", std::string(5000, 'j') + entries, true },
        { "an xml declaration before the entries", "<?xml version=\"1.0\" ?>\r\n" + entries, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RandomSequence inPlace;
        RandomSequence joined;
        // Twelve rounds move both sequences forward together, so different places and ids are
        // compared.
        for (int i = 0; i < 12; ++i) {
            std::string text = c.text;
            const auto layout = MakeNzbDocumentInPlace(text, inPlace);
            const auto block = InsertMarkerEntry(c.text, "", joined);
            ASSERT_TRUE(layout && block);
            // Header lines are expected unless the text begins with an XML declaration. The
            // trailer is always the generated comment and "</nzb>".
            ASSERT_EQ(text, (c.withHeader ? header : "") + *block + trailer);
            // blockBegin and blockEnd mark where the block sits inside the finished text.
            EXPECT_EQ(text.substr(layout->blockBegin, layout->blockEnd - layout->blockBegin), *block);
        }
    }
}

TEST(SaveMultiNzb, WritesAValidDocumentNamedAfterTheTitle)
{
    TempDir dir;
    LocalStore store(dir.path());
    ASSERT_TRUE(store.CreateFolders());
    struct Case {
        std::size_t rows;
        const char* title;
        const char* fileName;
    };
    // One row gives the title plus ".Nzb", and zero rows is named the same way. Two or more add "
    // (M)". Non-ASCII bytes, quotes and '&' stay in the name.
    const Case cases[] = {
        { 1, "Some Title [1 of 2]", "Some Title [1 of 2].Nzb" },
        { 0, "Zero Rows", "Zero Rows.Nzb" },
        { 2, "Some Title [1 of 2]", "Some Title [1 of 2] (M).Nzb" },
        { 25, "caf\xe9 \"quoted\" & more", "caf\xe9 \"quoted\" & more (M).Nzb" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const auto post = test::PostEntries(1);
        std::string entries = post[0] + post[1];
        RandomSequence random;
        const std::string path = SaveMultiNzb(entries, c.rows, c.title, store, random);
        ASSERT_EQ(path, (store.TmpDir() / c.fileName).string());
        const std::string written = ReadBytes(path);
        // The entry text passed in is replaced by the block with the marker.
        EXPECT_EQ(CountOf(entries, "<file"), 3u);
        EXPECT_NE(written.find(entries), std::string::npos);
        EXPECT_TRUE(test::ValidAgainstDtd(path));
    }
}

TEST(SaveMultiNzb, GivesAnEmptyPathAndWritesNothingOnError)
{
    TempDir dir;
    LocalStore store(dir.path());
    ASSERT_TRUE(store.CreateFolders());
    const auto post = test::PostEntries(1);
    const std::string good = post[0] + post[1];
    struct Case {
        const char* what;
        std::string entries;
        std::string title;
    };
    const Case cases[] = {
        { "no entries", "nothing here", "Title" },
        { "LF line ends", GetNzbData(fs::path(QUILLON_TEST_DATA) / "nzb" / "big_buck_bunny.nzb"), "Bunny" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string entries = c.entries;
        RandomSequence random;
        // Each failing case returns an empty path.
        EXPECT_EQ(SaveMultiNzb(entries, 1, c.title, store, random), "");
    }
    // No file of either failing case is left in Tmp.
    EXPECT_TRUE(fs::is_empty(store.TmpDir()));
}

// Titles that are no file names are made into one, as an NFO's name is: inside Tmp, always.
TEST(SaveMultiNzb, TitlesThatAreNoFileNamesAreMadeSafe)
{
    const std::string accents = "x" + [] {
        std::string text;
        for (int i = 0; i < 150; ++i)
            text += "\xC3\xA9"; // é in UTF-8
        return text;
    }();
    const struct {
        std::string title;
        std::size_t rows;
        std::string fileName;
    } cases[] = {
        { "AC/DC Live", 1, "AC_DC Live.Nzb" }, { "Back\\Slash", 2, "Back_Slash (M).Nzb" },
        { "../../escaped", 1, ".._.._escaped.Nzb" }, { "..", 1, "_.Nzb" },
        { std::string("nul\0byte", 8), 1, "nul_byte.Nzb" },
        { std::string(300, 'x'), 1, std::string(236, 'x') + ".Nzb" },
        { accents, 1, accents.substr(0, 235) + ".Nzb" }, // not inside a character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        // The name is checked on its own, then through a real save that must land as a regular
        // file in Tmp.
        EXPECT_EQ(NzbFileName(c.title, c.rows), c.fileName);
        TempDir dir;
        LocalStore store(dir.path());
        ASSERT_TRUE(store.CreateFolders());
        const auto post = test::PostEntries(1);
        std::string entries = post[0] + post[1];
        RandomSequence random;
        EXPECT_EQ(SaveMultiNzb(entries, c.rows, c.title, store, random), (store.TmpDir() / c.fileName).string());
        EXPECT_TRUE(fs::is_regular_file(store.TmpDir() / c.fileName));
    }
}

TEST(SaveMultiNzb, KeepsTheClosingTextOfADocumentWithoutTheGeneratedComment)
{
    TempDir dir;
    LocalStore store(dir.path());
    ASSERT_TRUE(store.CreateFolders());
    const auto post = test::PostEntries(2);
    std::string entries = NzbEntriesFromText(test::ServiceDocument(post, false));
    RandomSequence random;
    const std::string path = SaveMultiNzb(entries, 1, "Unclosed", store, random);
    ASSERT_FALSE(path.empty());
    const std::string written = ReadBytes(path);
    // The service's own "</nzb>" stays inside the block, before our comment and closing tag.
    EXPECT_EQ(CountOf(written, "</nzb>\r\n"), 2u);
    const std::string tail = "</file>\r\n</nzb>\r\n\r\n" + std::string(kGeneratedComment) + "\r\n</nzb>\r\n";
    EXPECT_EQ(written.substr(written.size() - tail.size()), tail);
    EXPECT_FALSE(test::ValidAgainstDtd(path)); // two closing tags: not well formed
}

TEST(SaveMultiNzb, TwoDocumentsDifferInDrawsAndARestartRepeatsThem)
{
    TempDir dir;
    LocalStore store(dir.path());
    ASSERT_TRUE(store.CreateFolders());
    std::string text;
    for (int post = 1; post <= 3; ++post)
        for (const std::string& entry : test::PostEntries(post))
            text += entry;
    // Each call makes a new sequence and saves two documents with it.
    auto runTwice = [&](std::string_view run) {
        RandomSequence random; // a fresh start of the program
        std::vector<std::string> documents;
        for (const char* title : { "first", "second" }) {
            std::string entries = text;
            documents.push_back(ReadBytes(SaveMultiNzb(entries, 2, std::string(run) + title, store, random)));
        }
        return documents;
    };
    const auto firstRun = runTwice("a ");
    const auto secondRun = runTwice("b ");
    ASSERT_FALSE(firstRun[0].empty());
    // The second document uses later draws than the first, so the two differ. A new run from the
    // same start repeats both, even though the titles differ.
    EXPECT_NE(firstRun[0], firstRun[1]);
    EXPECT_EQ(firstRun, secondRun);
}

TEST(SaveMultiNzb, WritesARealCrLfNzbWithAnNfoMarker)
{
    const fs::path shared = fs::path(QUILLON_FIXTURES) / "nzb" / "sabnzbd_some_nzb_file.nzb";
    if (!fs::exists(shared))
        GTEST_SKIP() << "shared fixtures not present";
    TempDir dir;
    LocalStore store(dir.path());
    ASSERT_TRUE(store.CreateFolders());
    std::string entries = GetNzbData(shared);
    RandomSequence random;
    const std::string path = SaveMultiNzb(entries, 1, "inthemix", store, random);
    ASSERT_FALSE(path.empty());
    const std::string written = ReadBytes(path);
    // Ten entries from the file plus the marker.
    EXPECT_EQ(CountOf(written, "<file "), 11u);
    const std::size_t marker = written.rfind("<file ", written.find("bytes=\"332\" number=\"1\""));
    const std::string markerHead = written.substr(marker, written.find("<groups>", marker) - marker);
    EXPECT_NE(markerHead.find("inthemix.nfo"), std::string::npos) << markerHead;
    EXPECT_EQ(markerHead.find(".par2"), std::string::npos);
}

} // namespace
} // namespace quillon
