/*
 * Tests the poster filter helpers: whether a chosen list entry starts the timer, whole-name poster
 * comparison, taking the poster field from both index line shapes, and choosing the source lines
 * and names.
 */
#include "filter/PosterFilter.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(PosterFilter, ChoosingEntryZeroDoesNothing)
{
    // Entry 0 and the no-choice value -1 start nothing; entry 1 does.
    EXPECT_FALSE(PosterChoiceStartsTimer(0));
    EXPECT_FALSE(PosterChoiceStartsTimer(-1)); // nothing chosen
    EXPECT_TRUE(PosterChoiceStartsTimer(1));
}

TEST(PosterFilter, WholeNameEqualityIgnoringCase)
{
    // Names must be equal in full; only A-Z fold, so a trailing blank, a longer name or high bytes
    // in another case break equality.
    const struct {
        const char* field;
        const char* chosen;
        bool same;
    } cases[] = {
        { "Bob@Home", "bob@home", true },
        { "bob", "bob ", false },
        { "bobby", "bob", false },
        { "bob", "bobby", false },
        { "", "", true },
        { "B\xC9", "b\xE9", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSamePoster(c.field, c.chosen), c.same) << c.field << " / " << c.chosen;
}

TEST(PosterFilter, PosterFieldOfBothLineShapes)
{
    // The poster is the sixth field after ":|" in both shapes. A line that is too short, or has no
    // colon, gives "".
    EXPECT_EQ(PosterOfLine("1:Title:|100|x|1300000000|p1|path|Poster One||1"), "Poster One");
    EXPECT_EQ(PosterOfLine("2::Title:|100|x|1300000000|p2|path|Poster Two|:alt.binaries.x"), "Poster Two");
    EXPECT_EQ(PosterOfLine("3:Title:|100|x"), "");
    EXPECT_EQ(PosterOfLine("no colon"), "");
}

TEST(PosterFilter, SourceAndSelection)
{
    const std::string fromUpdate = "1:A:|1|x|5|p1|s|Bob\r\n";
    const std::string fromBase = "2:B:|2|x|5|p2|s|BOB\r\n3:C:|3|x|5|p3|s|Bobby\r\n";
    // With false, the lines are the update text followed by the base text, along with the group
    // and local names. LinesOfPoster keeps the whole lines, CR LF included, of Bob and BOB but not
    // Bobby.
    PosterFilterFill fill = PosterFilterSource(false, "ignored", fromUpdate, fromBase, "alt.x", "a.x");
    EXPECT_EQ(fill.lines, fromUpdate + fromBase);
    EXPECT_EQ(fill.groupName, "alt.x");
    EXPECT_EQ(fill.localName, "a.x");
    EXPECT_EQ(LinesOfPoster(fill.lines, "bob"), "1:A:|1|x|5|p1|s|Bob\r\n2:B:|2|x|5|p2|s|BOB\r\n");

    // With true, the given text alone is used and both names come back empty.
    fill = PosterFilterSource(true, "9:S:|1|x|5|p9|s|Bob", fromUpdate, fromBase, "alt.x", "a.x");
    EXPECT_EQ(fill.lines, "9:S:|1|x|5|p9|s|Bob");
    EXPECT_EQ(fill.groupName, "");
    EXPECT_EQ(fill.localName, "");
}

} // namespace
} // namespace quillon
