/*
 * Tests title filtering and the filter file. TitleFilterSet hides a title that contains any filter
 * line, folding A-Z only and treating every other byte literally, dots and blanks included. Only
 * non-empty lines that end in CR LF or LF take part in matching. The window list instead drops
 * lines of 0 to 2 characters and keeps an unterminated last line, and saving writes that list back
 * with CR LF endings. Randomized, many-pair and page-edge tests check the matcher against plain
 * containment and check that it never reads past a title's end.
 */
#include "filter/TitleFilters.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sys/mman.h>
#include <unistd.h>

namespace quillon {
namespace {

using Lines = std::vector<std::string>;

TEST(TitleFilterSet, TableOfCases)
{
    struct Case {
        const char* name;
        std::string filterText;
        std::string title;
        bool hidden;
    };
    // A lone CR is not a line end, so "ab\rcd" is a single filter and cannot match "ab cd".
    const Case cases[] = {
        { "contained ignoring case", "sample\r\n", "Some.Movie.SAMPLE.avi", true },
        { "plain substring, no word boundary", "sample\r\n", "Resampled Collection", true },
        { "a near miss is no hit", "sample\r\n", "Examples Collection", false },
        { "upper-case filter", "SUBS\r\n", "Show.Subs.Pack", true },
        { "not contained", "sample\r\n", "Some.Movie.avi", false },
        { "second of several filters", "german\r\nsubs\r\nfrench\r\n", "Film.SUBS", true },
        { "last line without CR LF is not used", "german\r\nsubs", "Film.subs", false },
        { "lines before it still are", "german\r\nsubs", "Film.German", true },
        { "an empty middle line is no filter", "abc\r\n\r\nxyz\r\n", "Anything At All", false },
        { "the lines around it still are", "abc\r\n\r\nxyz\r\n", "The XYZ", true },
        { "a lone CR LF hides nothing", "\r\n", "title", false },
        { "nor an empty title", "\r\n", "", false },
        { "a line of blanks is a filter", "abc\r\n  \r\n", "Any  Title", true },
        { "LF line ends", "german\nsubs\n", "Film.SUBS", true },
        { "LF and CR LF mixed", "german\nsubs\r\nfrench\n", "Film.French", true },
        { "last line without LF is not used", "german\nsubs", "Film.subs", false },
        { "empty LF line", "abc\n\nxyz\n", "Anything At All", false },
        { "empty file hides nothing", "", "title", false },
        { "2-character line still filters", "xx\r\n", "A.XX.Title", true },
        { "1-character filter inside", "q\r\n", "aQb", true },
        { "1-character filter as last byte", "q\r\n", "abQ", true },
        { "1-character filter as whole title", "q\r\n", "Q", true },
        { "filter longer than title", "samples\r\n", "sample", false },
        { "filter at the very end", "avi\r\n", "movie.avi", true },
        { "filter equal to the title", "movie.avi\r\n", "MOVIE.AVI", true },
        { "no wildcards", "m.vie\r\n", "movie", false },
        { "dot matches a dot", "m.vie\r\n", "M.VIE here", true },
        { "only A-Z fold", "\xC9t\xE9\r\n", "\xE9t\xE9", false },
        { "other bytes compare exactly", "\xC9t\xE9\r\n", "x\xC9T\xE9", true },
        { "blank inside a filter", "the end\r\n", "This Is The End", true },
        { "shared first pair", "saxx\r\nsamp\r\n", "a SAMPLE", true },
        { "a lone CR stays in the filter", "ab\rcd\r\n", "ab cd", false },
    };
    // A set is built anew from the filter text for each case.
    for (const Case& c : cases)
        EXPECT_EQ(TitleFilterSet(c.filterText).IsTitleFiltered(c.title), c.hidden) << c.name;
}

TEST(TitleFilterSet, AgreesWithPlainContainmentOnRandomTitles)
{
    // The one-pass matcher against the rule it stands for: lower-cased title contains a
    // lower-cased filter. Small alphabet, so overlaps and shared prefixes are frequent.
    std::mt19937 random(7);
    auto randomText = [&](std::size_t maxLength) {
        std::string text(random() % (maxLength + 1), ' ');
        for (char& c : text)
            c = "abAB. c"[random() % 7];
        return text;
    };
    auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    for (int round = 0; round < 400; ++round) {
        Lines filters;
        std::string filterText;
        // Up to 5 filters of up to 4 bytes, or (every fourth round) up to 30 of up to 7 bytes,
        // more anchors than the vector prefilter has buckets.
        const bool many = round % 4 == 3;
        // n is 1 to 5 filters, or 1 to 30 in every fourth round.
        for (int f = 0, n = 1 + static_cast<int>(random() % (many ? 30 : 5)); f < n; ++f) {
            std::string filter = randomText(many ? 7 : 4);
            // An empty line is never a filter, while an empty string would contain-match every
            // title in the reference, so it is replaced by "a".
            if (filter.empty())
                filter = "a";
            // The reference keeps lower-cased filters, but the file text keeps the original case,
            // so the folding of both sides is exercised.
            filters.push_back(lower(filter));
            filterText += filter + "\r\n";
        }
        const TitleFilterSet set(filterText);
        for (int t = 0; t < 50; ++t) {
            // Even rounds use titles of up to 12 bytes and odd rounds up to 70.
            const std::string title = randomText(t % 2 == 0 ? 12 : 70); // short ones and long ones
            bool expected = false;
            for (const std::string& filter : filters)
                expected = expected || lower(title).find(filter) != std::string::npos;
            ASSERT_EQ(set.IsTitleFiltered(title), expected) << "title '" << title << "' filters '" << filterText << "'";
        }
    }
}

// Filter i is the letter 'a' + i % 26, then 'a' + i / 26, then "jq": for example, i = 27 gives
// "bbjq". All 300 leading pairs differ.
TEST(TitleFilterSet, MoreAnchorPairsThanGroupsStillMatchEach)
{
    // 300 filters with 300 different leading pairs: past the 254th they share one group.
    std::string filterText;
    std::vector<std::string> filters;
    for (int i = 0; i < 300; ++i) {
        filters.push_back({ static_cast<char>('a' + i % 26), static_cast<char>('a' + i / 26), 'j', 'q' });
        filterText += filters.back() + "\r\n";
    }
    const TitleFilterSet set(filterText);
    for (const std::string& filter : filters) {
        std::string upper = filter;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Upper-casing each filter checks folding. The 3-byte prefix misses because every filter
        // ends in "jq".
        EXPECT_TRUE(set.IsTitleFiltered("Some.Title." + upper + ".2024")) << filter;
        EXPECT_FALSE(set.IsTitleFiltered("Some.Title." + filter.substr(0, 3) + ".2024")) << filter;
    }
}

// Two pages are mapped and the second is made unreadable. Each title is copied to end exactly at
// the first page's last byte, so any read past it faults.
TEST(TitleFilterSet, TitlesEndingAtAnUnreadablePageAreMatchedWithoutReadingPastThem)
{
    // Each title is placed so that its last byte is the last readable one: a read past the
    // title faults. Every length from 0 to 80 crosses each block boundary of the scan.
    const long page = ::sysconf(_SC_PAGESIZE);
    void* mapped = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* bytes = static_cast<char*>(mapped);
    ASSERT_EQ(::mprotect(bytes + page, page, PROT_NONE), 0);
    // Only "xyz" can match the a-only titles, so a hit is expected exactly when "XyZ" ends a title
    // of at least 3 bytes.
    const TitleFilterSet set("xyz\r\nr5\r\nrelease\r\n");
    for (std::size_t length = 0; length <= 80; ++length) {
        for (const bool ending : { false, true }) {
            std::string title(length, 'a');
            if (ending && length >= 3)
                title.replace(length - 3, 3, "XyZ");
            // Start address = page end minus length; length 0 points at the page end itself with
            // nothing to read.
            char* start = bytes + page - length;
            std::memcpy(start, title.data(), length);
            EXPECT_EQ(set.IsTitleFiltered(std::string_view(start, length)), ending && length >= 3)
                << "length " << length;
        }
    }
    ::munmap(mapped, 2 * page);
}

// For matching, an unterminated last line and empty lines are dropped. The window drops lines of 0
// to 2 characters but keeps "fghi" without a line end. FiltersFileText ends every line in CR LF
// and keeps blanks.
TEST(TitleFilterFile, SplitRules)
{
    EXPECT_EQ(FiltersForMatching("abc\r\nde\r\nfghi"), (Lines { "abc", "de" }));
    EXPECT_EQ(FiltersForMatching("abc\r\n\r\n"), (Lines { "abc" }));
    EXPECT_EQ(FiltersForMatching("abc\n\nde\r\nfg"), (Lines { "abc", "de" }));
    EXPECT_EQ(FiltersForMatching(""), Lines {});
    // The window skips lines of 0 to 2 characters but shows a final line without CR LF.
    EXPECT_EQ(FiltersForWindow("abc\r\nde\r\n\r\nx\r\nfghi"), (Lines { "abc", "fghi" }));
    EXPECT_EQ(FiltersForWindow("abc\n\nx\nfghi\n"), (Lines { "abc", "fghi" }));
    EXPECT_EQ(FiltersFileText({ "abc", " spaced " }), "abc\r\n spaced \r\n");
    EXPECT_EQ(FiltersFileText({}), "");
}

// Loading with no file gives an empty list and does not create the file.
TEST(TitleFilterFile, WindowLoadAndSaveRoundTrip)
{
    test::TempDir dir;
    const LocalStore store(dir.path());
    EXPECT_EQ(LoadWindowFilters(store), Lines {}); // missing file: empty list
    EXPECT_FALSE(std::filesystem::exists(dir / "tFilters.txt"));

    // A hand-edited file: a 2-character line filters until the next save, an empty line never,
    // the last line without CR LF does not filter until then.
    test::WriteBytes(dir / "tFilters.txt", "sample\r\nxx\r\n\r\nsubs");
    ProgramState state;
    RefreshTitleFilterText(state, store);
    EXPECT_FALSE(TitleFilterSet(state.TitleFilterText).IsTitleFiltered("Anything"));
    EXPECT_TRUE(TitleFilterSet(state.TitleFilterText).IsTitleFiltered("A.XX.Title"));
    EXPECT_EQ(LoadWindowFilters(store), (Lines { "sample", "subs" }));

    // Saving the window list rewrites the file, so "xx" stops filtering and "subs", now ending in
    // CR LF, starts.
    ASSERT_TRUE(SaveFilters(store, LoadWindowFilters(store)));
    EXPECT_EQ(test::ReadBytes(dir / "tFilters.txt"), "sample\r\nsubs\r\n");
    RefreshTitleFilterText(state, store);
    const TitleFilterSet saved(state.TitleFilterText);
    EXPECT_FALSE(saved.IsTitleFiltered("Anything"));
    EXPECT_FALSE(saved.IsTitleFiltered("A.XX.Title"));
    EXPECT_TRUE(saved.IsTitleFiltered("Show.Subs.Pack"));
}

// An upper-case file name is found for loading, and saving rewrites that same file rather than
// creating tFilters.txt.
TEST(TitleFilterFile, NameMatchedWithoutRegardToCase)
{
    test::TempDir dir;
    const LocalStore store(dir.path());
    test::WriteBytes(dir / "TFILTERS.TXT", "german\r\n");
    EXPECT_EQ(LoadWindowFilters(store), Lines { "german" });
    ASSERT_TRUE(SaveFilters(store, { "german", "french" }));
    EXPECT_EQ(test::ReadBytes(dir / "TFILTERS.TXT"), "german\r\nfrench\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "tFilters.txt"));
}

// A new filter needs at least 3 characters.
TEST(TitleFilterFile, AddNeedsThreeCharacters)
{
    EXPECT_FALSE(CanAddFilter(2));
    EXPECT_TRUE(CanAddFilter(3));
}

} // namespace
} // namespace quillon
