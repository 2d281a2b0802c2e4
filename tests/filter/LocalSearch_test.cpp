/*
 * Tests the local title search: GetLocalSearchResults over a base text and an update text,
 * ForEachSearchHit, and CaselessFinder. An index line is "id:title:|attributes", and only its head
 * is searched: the bytes up to and including the colon of the first ":|". Matching folds A-Z only
 * and takes every other byte literally. The tests check that base hits come first, then update
 * hits, with each post listed once, and what happens where an update text without a final CR LF
 * runs into the base text. A randomized test compares ForEachSearchHit with that rule applied line
 * by line.
 */
#include "filter/LocalSearch.h"

#include "filter/CaselessFinder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace quillon {
namespace {

// An index line of a post: the attributes identify it.
std::string Line(std::string_view id, std::string_view title, std::string_view postId, std::string_view poster = "bob")
{
    // After ":|" the fields are 1000, x, 1300000000, the post id, path, the poster, an empty field
    // and 1. The poster therefore lies outside the searched head. The dedup tests give two lines
    // with different ids and titles but the same post id, and expect only one of them.
    return std::string(id) + ":" + std::string(title) + ":|1000|x|1300000000|" + std::string(postId) + "|path|"
        + std::string(poster) + "||1";
}

// Every line, the last one included, ends in CR LF; an empty list gives "".
std::string Lines(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

// Searches the base text only, with an empty update, so each expectation is just the matching base
// lines, each kept whole with its CR LF.
TEST(LocalSearch, TableOfCases)
{
    const std::string matrix = Line("1", "The Matrix 1999", "p1");
    const std::string dotted = Line("2", "The.Matrix.1999", "p2");
    // The poster field holds "the matrix fan", so the "matrix fan" case shows that text after ":|"
    // is never searched.
    const std::string other = Line("3", "Other Film", "p3", "the matrix fan");
    const std::string base = Lines({ matrix, dotted, other });
    struct Case {
        const char* name;
        std::string term;
        std::string expected;
    };
    // "film:" hits "Other Film:" because the head keeps the colon of ":|"; "film:|" misses because
    // the bar is outside it.
    const Case cases[] = {
        { "phrase with one blank, any letter case", "the MATRIX", matrix + "\r\n" },
        { "dots do not stand for blanks", "The.Matrix", dotted + "\r\n" },
        { "text after the first :| is never searched", "matrix fan", "" },
        { "the colon of :| belongs to the head", "film:", other + "\r\n" },
        { "but the bar does not", "film:|", "" },
        { "trailing blank is searched as typed", "matrix ", matrix + "\r\n" },
        { "leading blank too", " matrix", matrix + "\r\n" },
        { "identifier is part of the head", "3:oth", other + "\r\n" },
        { "no hit", "zzz", "" },
        { "several hits in file order", "1999", matrix + "\r\n" + dotted + "\r\n" },
        { "no pattern characters", "m.trix", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetLocalSearchResults(base, "", c.term), c.expected) << c.name;
}

// "Matrix without marker" contains the term but has no ":|", so it has no head and is skipped;
// only the indexed line is returned.
TEST(LocalSearch, LinesWithoutHeadNeverMatch)
{
    const std::string base = "[M]-\r\nMatrix without marker\r\n" + Lines({ Line("5", "Matrix", "p5") });
    EXPECT_EQ(GetLocalSearchResults(base, "", "matrix"), Line("5", "Matrix", "p5") + "\r\n");
}

// The update's copy of the shared post and its retitled line both carry post id p10, which the
// base has already listed. Only onlyUpdate is added, after both base hits.
TEST(LocalSearch, UpdateHitsFollowBaseHitsAndPostsAreListedOnce)
{
    const std::string inBoth = Line("10", "Shared Post", "p10");
    const std::string retitled = Line("11", "Shared Post Renamed", "p10"); // same post, new title
    const std::string onlyBase = Line("12", "Shared Base Only", "p12");
    const std::string onlyUpdate = Line("13", "Shared Update Only", "p13");
    const std::string base = Lines({ inBoth, onlyBase });
    const std::string update = Lines({ onlyUpdate, retitled, inBoth });
    EXPECT_EQ(GetLocalSearchResults(base, update, "shared"), Lines({ inBoth, onlyBase, onlyUpdate }));
}

// Because the update lacks a final CR LF, its last piece and the base's first line read as one
// line. That joined line's head runs from "30:" to the first ":|" and its attributes are those of
// post p20.
TEST(LocalSearch, UpdateWithoutFinalCrLfJoinsTheBaseFilesFirstLine)
{
    const std::string first = Line("20", "First Base", "p20");
    const std::string second = Line("21", "Second Base", "p21");
    const std::string base = Lines({ first, second });
    const std::string update = "30:Update Piece"; // no attributes, no CR LF
    // Joined: "30:Update Piece20:First Base:|...": its head holds the update's title.
    EXPECT_EQ(GetLocalSearchResults(base, update, "piece"), update + first + "\r\n");
    // The joined line's head ends at its first ":|", so the base title is part of it ...
    EXPECT_EQ(GetLocalSearchResults(base, update, "piece20:first"), update + first + "\r\n");
    // ... but the joined line is the base line's post again once the base hit is gathered.
    EXPECT_EQ(GetLocalSearchResults(base, update, "first"), first + "\r\n");
    // With a final CR LF nothing joins.
    EXPECT_EQ(GetLocalSearchResults(base, update + "\r\n", "piece"), "");
}

// The base begins with a bare LF, so its first line as split on CR LF starts with "\n". That is
// why the term "\n40:alpha" also matches.
TEST(LocalSearch, UpdateEndingInCrMeetsBaseStartingWithLf)
{
    // Joined, "\r" + "\n" is one more line break: the base file's first line "\n40:Alpha..."
    // becomes "40:Alpha..." in the second pass, the same post, so it is still listed once, as
    // the first pass found it.
    const std::string postA = Line("40", "Alpha", "p40");
    const std::string postB = Line("41", "Beta", "p41");
    // postB is the second base line and is untouched by the join, so the "beta" search returns it
    // alone.
    const std::string base = "\n" + postA + "\r\n" + postB + "\r\n";
    EXPECT_EQ(GetLocalSearchResults(base, "junk\r", "alpha"), "\n" + postA + "\r\n");
    EXPECT_EQ(GetLocalSearchResults(base, "junk\r", "\n40:alpha"), "\n" + postA + "\r\n");
    EXPECT_EQ(GetLocalSearchResults(base, "junk\r", "beta"), postB + "\r\n");
    // A new post in the update whose last line ends in the lone CR is still found.
    const std::string postC = Line("42", "Gamma", "p42");
    // postC's trailing CR meets the base's leading LF, which closes postC's line with a CR LF, so
    // its hit carries "\r\n".
    EXPECT_EQ(GetLocalSearchResults(base, postC + "\r", "gamma"), postC + "\r\n");
}

// A base without a final CR LF still has its last line found, and the hit is returned with a CR LF
// added. Empty inputs give "", and an empty base leaves only the update's hits.
TEST(LocalSearch, BaseWithoutFinalCrLfAndEmptyInputs)
{
    const std::string last = Line("50", "Last Line", "p50");
    EXPECT_EQ(GetLocalSearchResults(last, "", "last"), last + "\r\n");
    EXPECT_EQ(GetLocalSearchResults("", "", "last"), "");
    EXPECT_EQ(GetLocalSearchResults("", Lines({ last }), "last"), last + "\r\n"); // missing base file
}

// A fixed seed makes every round repeatable. ASSERT_EQ stops at the first round that differs and
// reports its number.
TEST(LocalSearch, SameAsLineByLineRuleOnRandomText)
{
    // The whole-text search against the rule read literally, on text full of near-separators.
    std::mt19937 random(11);
    auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    for (int round = 0; round < 2000; ++round) {
        // Texts of 0 to 39 bytes drawn from a, A, colon, bar, CR, LF and b, so ":|" markers, lone
        // CRs and LFs, and CR LF breaks turn up often.
        std::string text(random() % 40, ' ');
        for (char& c : text)
            c = "aA:|\r\nb"[random() % 7];
        std::string term(1 + random() % 3, ' ');
        for (char& c : term)
            c = "aA:|\r\nb"[random() % 7];
        std::vector<std::string> expected;
        // Reference rule: split on CR LF, take lines that contain ":|", and keep those whose
        // lower-cased head (up to and including the colon) contains the lower-cased term.
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = text.find("\r\n", start);
            const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const std::size_t marker = line.find(":|");
            if (marker != std::string::npos && lower(line.substr(0, marker + 1)).find(lower(term)) != std::string::npos)
                expected.push_back(line);
            if (end == std::string::npos)
                break;
            start = end + 2;
        }
        std::vector<std::string> actual;
        // A hit arrives with its CR LF when it has one, and a final line without one arrives bare.
        // Stripping it lets both compare with the reference lines.
        ForEachSearchHit(text, term, [&](std::string_view hit) {
            std::string line(hit);
            if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n")
                line.resize(line.size() - 2);
            actual.push_back(line);
        });
        ASSERT_EQ(actual, expected) << "round " << round;
    }
}

// The base file is written as "Alt.Test.txt" while the category names it "alt.test", and its line
// is still found. LatestData supplies the update text.
TEST(LocalSearch, ReadsTheCategoryFiles)
{
    test::TempDir dir;
    const LocalStore store(dir.path());
    std::filesystem::create_directories(store.BaseDir());
    const std::string basePost = Line("60", "Base Matrix", "p60");
    const std::string updatePost = Line("61", "Update Matrix", "p61");
    test::WriteBytes(store.BaseDir() / "Alt.Test.txt", Lines({ basePost }));
    clsCats category;
    category.LocalNameProper = "alt.test";
    category.LatestData = SharedText(Lines({ updatePost }));
    EXPECT_EQ(GetLocalSearchResults(store, category, "matrix"), Lines({ basePost, updatePost }));
    // With no base file for the category name, only the update's lines are searched.
    category.LocalNameProper = "missing";
    EXPECT_EQ(GetLocalSearchResults(store, category, "matrix"), Lines({ updatePost }));
}

// Offsets in text: "(X)+" starts at 4, "[y]*" at 8, "\\E" at 13, the two high bytes at 16 and
// "end" at 19. Pattern characters and backslashes match themselves.
TEST(CaselessFinder, FindsBytesLiterally)
{
    const std::string text = "a.b (X)+[y]* \\E \xE9\xC9 end";
    EXPECT_EQ(CaselessFinder("(x)+").Find(text), 4u);
    EXPECT_EQ(CaselessFinder("[Y]*").Find(text), 8u);
    EXPECT_EQ(CaselessFinder("\\e").Find(text), 13u);
    EXPECT_EQ(CaselessFinder("\xE9\xC9").Find(text), 16u);
    EXPECT_EQ(CaselessFinder("\xC9\xC9").Find(text), std::string::npos); // only A-Z fold
    EXPECT_EQ(CaselessFinder("END").Find(text, 5), 19u);
    // The only "a" is at offset 0, so a search starting at 1 finds none; an empty needle is found
    // at the start offset itself.
    EXPECT_EQ(CaselessFinder("a").Find(text, 1), std::string::npos);
    EXPECT_EQ(CaselessFinder("").Find(text, 3), 3u);
    EXPECT_EQ(CaselessFinder("x").Find("", 0), std::string::npos);
}

} // namespace
} // namespace quillon
