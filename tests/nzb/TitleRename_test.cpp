/*
 * Exercises title cleanup and the TitleRename state. clean_resolved_name and TitleBoxText
 * normalise text. FillPictureBox splits a name into word labels placed by WordLabelSlot, and
 * ClickWord marks words that build NewName. FillListView turns a listing into file rows and a
 * proposed title, and Rename sends the final title through an admin queue. Each test builds its
 * own TitleRename, so later calls in a test see only what earlier calls in that test left.
 */
#include "nzb/TitleRename.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(TitleRename, CleanResolvedName)
{
    // Dots, underscores, brackets, parentheses and apostrophes are removed or turned into blanks,
    // while hyphens and ampersands survive unchanged.
    const std::pair<const char*, const char*> cases[] = {
        { "The.Movie-2009 (HD)", "The Movie-2009 HD" },
        { "a  b", "a-b" }, // two blanks in a row come out as a hyphen
        { "Some_Show.S01E02.720p.HDTV.x264-GRP.mkv", "Some Show S01E02 720p HDTV x264-GRP mkv" },
        { "Tom & Jerry's [2001]", "Tom & Jerrys 2001" },
        { "  lead.and.trail  ", "-lead and trail-" },
        { "a . b", "a- b" }, // "___": the first pair is a hyphen
        { "", "" },
    };
    for (const auto& [input, expected] : cases) {
        std::string text = input;
        EXPECT_EQ(clean_resolved_name(text), expected) << input;
        // The argument must be rewritten as well as returned, so callers may use either the return
        // value or the string.
        EXPECT_EQ(text, expected) << "changed in place: " << input;
    }
}

TEST(TitleRename, TitleBoxRule)
{
    // Besides cleanup, each word is capitalised and the rest lowered. A hyphen becomes a blank,
    // and the letter after a leading digit is upper-cased, as "2nd" becomes "2Nd".
    const std::pair<const char*, const char*> cases[] = {
        { "my.movie_name", "My Movie Name" },
        { "THE-2nd  PART", "The 2Nd Part" },
        { "a....b", "A  B" }, // one pass: four blanks become two
        { "", "" },
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(TitleBoxText(input), expected) << input;

    TitleRename rename;
    // SetNewName applies the rule on every call, and each keystroke is appended to the already
    // formatted text. The result must therefore equal formatting the whole string once.
    for (const char typed : std::string_view("my.movie_name"))
        rename.SetNewName(rename.NewName() + typed);
    EXPECT_EQ(rename.NewName(), "My Movie Name");
}

TEST(TitleRename, WordLabelsInRowsOfSix)
{
    TitleRename rename;
    // Ten words with six per row put index 6 at row 1, column 0 and index 9 at row 1, column 3.
    rename.FillPictureBox("one.two.three.four.five.six.seven.eight.nine.ten");
    ASSERT_EQ(rename.Labels().size(), 10u);
    EXPECT_EQ(rename.Labels()[6].Caption, "seven");
    std::size_t firstRow = 0;
    for (std::size_t i = 0; i < rename.Labels().size(); ++i)
        firstRow += WordLabelSlot(i).row == 0 ? 1 : 0;
    EXPECT_EQ(firstRow, 6u);
    EXPECT_EQ(WordLabelSlot(9).row, 1u);
    EXPECT_EQ(WordLabelSlot(9).column, 3u);
    EXPECT_EQ(WordLabelSlot(6).column, 0u);

    // An empty name clears the ten labels left from the previous fill.
    rename.FillPictureBox("");
    EXPECT_TRUE(rename.Labels().empty());
}

TEST(TitleRename, MarkedWordsBuildTheTitleInLabelOrder)
{
    TitleRename rename;
    // Blanks, dots and underscores split words but hyphens do not, so "delta-2009" stays one
    // label.
    rename.FillPictureBox("alpha beta.gamma_delta-2009");
    ASSERT_EQ(rename.Labels().size(), 4u); // "alpha", "beta", "gamma", "delta-2009"
    // Clicks arrive as 2, 0, 3, yet the title follows label order 0, 2, 3. The hyphen in the last
    // word turns into a blank.
    rename.ClickWord(2);
    rename.ClickWord(0);
    rename.ClickWord(3);
    EXPECT_EQ(rename.NewName(), "Alpha Gamma Delta 2009");
    EXPECT_TRUE(rename.NewNameEnabled());
    EXPECT_TRUE(rename.Labels()[2].Marked);

    // A second click unmarks a word. When the last marked word is cleared, the title empties and
    // the name field is disabled.
    rename.ClickWord(0);
    rename.ClickWord(2);
    EXPECT_EQ(rename.NewName(), "Delta 2009");
    rename.ClickWord(3);
    EXPECT_EQ(rename.NewName(), "");
    EXPECT_FALSE(rename.NewNameEnabled());
}

TEST(TitleRename, PeekListingFillsTheFilesAndProposesTheTopFolder)
{
    TitleRename rename;
    rename.Load("Old.Row.Text");
    EXPECT_EQ(rename.NewName(), "Old Row Text");
    rename.SetCaption("View : The.Movie.2009.part01.rar");
    // Records split on "|", then on "-@-" into name and byte size. The trailing "ignored" has no
    // "-@-" and makes no row, and the upper-case repeat of the first name is dropped, so the
    // duplicate check ignores case.
    rename.FillListView("the.movie-2009 (hd)\\movie.mkv-@-1048576|sample.MKV-@-10|THE.MOVIE-2009 (HD)\\MOVIE.MKV-@-1|"
                        "movie.rar-@-5|ignored");
    ASSERT_EQ(rename.Rows().size(), 3u) << "a repeated name gives one row";
    EXPECT_EQ(rename.Rows()[0].name, "the.movie-2009 (hd)\\movie.mkv");
    // 1048576 bytes is 1024 × 1024, shown with two decimals as "1.00 MB".
    EXPECT_EQ(rename.Rows()[0].sizeText, "1.00 MB");
    EXPECT_EQ(rename.Rows()[0].kind, 41) << "\"the.movie\" holds \".mov\", tested before \".mkv\"";
    EXPECT_EQ(rename.Rows()[1].kind, 42);
    EXPECT_EQ(rename.Rows()[2].kind, 17) << "the record's \"-@-\" follows the \".rar\"";
    // The title is proposed from the folder before the first row's backslash, cleaned and
    // title-cased. It replaces the text set by Load.
    EXPECT_EQ(rename.NewName(), "The Movie 2009 Hd");
    EXPECT_TRUE(rename.RenameEnabled());
    ASSERT_EQ(rename.Labels().size(), 5u);
    EXPECT_EQ(rename.Labels()[4].Caption, "rar");

    // A new listing replaces the rows. With no backslash in any name there is no folder, and
    // NewName is cleared rather than kept.
    rename.FillListView("a.mkv-@-1|b.nfo-@-2|");
    EXPECT_EQ(rename.NewName(), "") << "files without folders propose nothing";
    rename.ClickFileRow(1);
    EXPECT_EQ(rename.NewName(), "B Nfo");
}

TEST(TitleRename, RenameQueuesUpdateTitleForTheSelectedPost)
{
    // The callbacks record what Rename reads and reports: the selected post, the titles shown, and
    // how often events are pumped.
    RecordingAdminQueue queue;
    std::vector<std::string> shown;
    int pumps = 0;
    std::optional<clsNzbListItems> selected;
    RenameTarget target;
    target.selectedPost = [&selected] { return selected; };
    target.showNewTitle = [&shown](const std::string& title) { shown.push_back(title); };
    target.pumpEvents = [&pumps] { ++pumps; };

    TitleRename rename;
    // A title of blanks only fails before any callback runs, so the pump count stays zero.
    rename.SetNewName("   ");
    EXPECT_FALSE(rename.Rename(queue, target));
    EXPECT_EQ(pumps, 0) << "an empty title is ignored";

    rename.SetNewName("the.movie (2009) [x]");
    EXPECT_FALSE(rename.Rename(queue, target)) << "no post selected";
    EXPECT_TRUE(queue.Rows().empty());

    // With a post selected, the UpdateTitle info joins RemoteId, group, cleaned title and
    // RemotePostId with "|". The title is shown once, and both the name field and rename button
    // are reset.
    selected = clsNzbListItems {};
    selected->RemoteId = "10001405";
    selected->RemoteGroupName = "alt__binaries__test";
    selected->RemotePostId = "1010001405";
    rename.SetNewName("the.movie (2009) [x]");
    EXPECT_EQ(rename.Rename(queue, target), "The Movie 2009 X");
    EXPECT_EQ(queue.Infos(),
        std::vector<std::string> { "UpdateTitle:10001405|alt__binaries__test|The Movie 2009 X|1010001405" });
    EXPECT_EQ(shown, std::vector<std::string> { "The Movie 2009 X" });
    EXPECT_EQ(rename.NewName(), "");
    EXPECT_FALSE(rename.RenameEnabled());
}

} // namespace
} // namespace quillon
