/*
 * Tests WordBar. It splits a title into word labels at every single blank. Clicks toggle a mark on
 * a label, and Apply is enabled while at least one mark is held. Rebuilding or clearing the bar
 * drops all marks. Hovering recolours the labels.
 */
#include "filter/WordBar.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using Words = std::vector<std::string>;

Words Captions(const WordBar& bar)
{
    Words words;
    for (const auto& label : bar.Labels())
        words.push_back(label.Caption);
    return words;
}

// Each blank splits, so two blanks give an empty word, and a trailing blank gives a trailing empty
// word. Dots and underscores do not split, and an empty title gives no words.
TEST(WordBar, SplitsAtSingleBlanks)
{
    EXPECT_EQ(SplitTitleWords("Movie 2010 DVDRip"), (Words { "Movie", "2010", "DVDRip" }));
    EXPECT_EQ(SplitTitleWords("a  b "), (Words { "a", "", "b", "" }));
    EXPECT_EQ(SplitTitleWords("Some.Dotted_Title"), Words { "Some.Dotted_Title" });
    EXPECT_EQ(SplitTitleWords(""), Words {});
}

// Click toggles a mark, so a second click on word 1 unmarks it. An index with no label is ignored.
TEST(WordBar, ApplyEnabledExactlyWhileAWordIsMarked)
{
    WordBar bar;
    bar.BuildWordBar("Movie 2010 DVDRip XviD");
    EXPECT_EQ(Captions(bar), (Words { "Movie", "2010", "DVDRip", "XviD" }));
    EXPECT_FALSE(bar.ApplyEnabled());
    bar.Click(1);
    bar.Click(3);
    EXPECT_TRUE(bar.ApplyEnabled());
    EXPECT_TRUE(bar.Labels()[1].Marked);
    bar.Click(1);
    EXPECT_TRUE(bar.ApplyEnabled());
    bar.Click(3);
    EXPECT_FALSE(bar.ApplyEnabled());
    bar.Click(9); // no such label
    EXPECT_FALSE(bar.ApplyEnabled());

    // A new post's bar starts unmarked, so Apply goes off with the old marks.
    bar.Click(0);
    bar.BuildWordBar("Other Post");
    EXPECT_FALSE(bar.ApplyEnabled());
    bar.Click(0);
    bar.ClearWordBar();
    EXPECT_EQ(bar.Count(), 0u);
    EXPECT_FALSE(bar.ApplyEnabled());
}

// Hovering a word gives it the button-shadow colour. Every other label is reset to the button-face
// colour, font size 8 and black text, except labels with a red background, which keep their colour
// and size. Hovering the holder resets the hovered label as well.
TEST(WordBar, HoverColours)
{
    WordBar bar;
    bar.BuildWordBar("a b c");
    bar.Label(2).BackColor = kColourRed;
    bar.Label(2).FontSize = 12;
    bar.Label(0).FontSize = 12;
    bar.Label(0).ForeColor = 0xFF0000;
    bar.MouseOverWord(1);
    EXPECT_EQ(bar.Labels()[1].BackColor, kColourButtonShadow);
    EXPECT_EQ(bar.Labels()[0].BackColor, kColourButtonFace);
    EXPECT_EQ(bar.Labels()[0].FontSize, 8);
    EXPECT_EQ(bar.Labels()[0].ForeColor, kColourBlack);
    EXPECT_EQ(bar.Labels()[2].BackColor, kColourRed); // red labels are left alone
    EXPECT_EQ(bar.Labels()[2].FontSize, 12);

    bar.MouseOverHolder();
    EXPECT_EQ(bar.Labels()[1].BackColor, kColourButtonFace);
}

} // namespace
} // namespace quillon
