#include "index/IndexLine.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(IndexLine, BothShapes)
{
    const std::string plain = "101:My Title:|2048|x|1700000000|555|/p/a|poster1||1";
    auto f = ParseIndexLine(plain);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->remoteId, "101");
    EXPECT_EQ(f->title, "My Title");
    EXPECT_EQ(f->size, "2048");
    EXPECT_EQ(f->postDate, "1700000000");
    EXPECT_EQ(f->postId, "555");
    EXPECT_EQ(f->savePath, "/p/a");
    EXPECT_EQ(f->poster, "poster1");
    EXPECT_FALSE(f->namesGroup);
    EXPECT_TRUE(f->hasNfo);
    const clsNzbListItems item = MakeListItem(plain, *f, "alt__binaries__x");
    EXPECT_EQ(item.RemoteGroupName, "alt__binaries__x");
    EXPECT_EQ(item.Raw, plain);
    EXPECT_EQ(item.RemoteId, "101");

    // Identifier "::" title ":" attributes ":" group: the group is field 4 of the plain split.
    const std::string grouped = "202::Other:|10|x|1700000000|556|/p/b|poster2|:alt.binaries.y";
    f = ParseIndexLine(grouped);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->namesGroup);
    EXPECT_EQ(f->remoteId, "202");
    EXPECT_EQ(f->title, "Other");
    EXPECT_EQ(f->attributes, "|10|x|1700000000|556|/p/b|poster2|");
    EXPECT_EQ(f->group, "alt.binaries.y");
    EXPECT_FALSE(f->hasNfo);
    const clsNzbListItems groupedItem = MakeListItem(grouped, *f, "ignored");
    EXPECT_EQ(groupedItem.RemoteGroupName, "alt.binaries.y");
    EXPECT_EQ(groupedItem.Raw, grouped); // exactly as received, "::" and all
}

TEST(IndexLine, TitleWithColonIsMisSplit)
{
    // The title ends at its first ":" and the attributes start with the rest of the title.
    auto f = ParseIndexLine("7:Star Trek: TNG:|1|x|2|3|4|5");
    EXPECT_FALSE(f); // " TNG" has too few "|"-fields: the line is skipped

    f = ParseIndexLine("7:Odd: a|b|c|d|e|f|g:|1|x|2|3|4|5");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->title, "Odd");
    EXPECT_EQ(f->attributes, " a|b|c|d|e|f|g");
    EXPECT_EQ(f->size, "b");
    EXPECT_EQ(f->poster, "g");
}

TEST(IndexLine, NfoFlagAndUnparseableLines)
{
    struct Case {
        const char* line;
        bool parses;
        bool nfo;
    };
    const Case cases[] = {
        { "1:t:|1|x|2|3|4|5||1", true, true }, { "1:t:|1|x|2|3|4|5|1", true, false },
        { "1:t:|1|x|2|3|4|5||10", true, false }, { "1:t:|1|x|2|3|4|5", true, false }, // exactly seven fields
        { "1:t:|1|x|2|3|4", false, false }, // six
        { "no colon at all", false, false }, { "[A]-", false, false }, { "1:t", false, false }, // two fields
        { "1::t:|1|x|2|3|4|5", false, false }, // names no group
        { "1:::t:|1|x|2|3|4|5:g", false, false }, // ":::" collapses to "::": the title is empty,
                                                  // the attributes are "t"
    };
    for (const Case& c : cases) {
        const auto f = ParseIndexLine(c.line);
        EXPECT_EQ(f.has_value(), c.parses) << c.line;
        if (f) {
            EXPECT_EQ(f->hasNfo, c.nfo) << c.line;
        }
    }
}

TEST(IndexLine, WhatFollowsEachColon)
{
    ColonFollowers followers;
    ParseIndexLine("9:Alpha:|1|x|2|3|4|5:Zed", &followers);
    ParseIndexLine("not an index line: 5", &followers);
    EXPECT_TRUE(followers.letters['A' - 'A' + 1]);
    EXPECT_TRUE(followers.letters['Z' - 'A' + 1]);
    EXPECT_FALSE(followers.letters['B' - 'A' + 1]);
    EXPECT_FALSE(followers.letters[0]); // ": 5" is a blank, not a digit
    ParseIndexLine("9:2 Fast:|1", &followers);
    EXPECT_TRUE(followers.letters[0]);
}

TEST(IndexLine, PostDateConversion)
{
    EXPECT_EQ(PostDateSeconds("1700000000"), 1700000000);
    EXPECT_EQ(PostDateSeconds("1700000000", 2), 1700000000 + 7200);
    EXPECT_EQ(PostDateSeconds("abc"), 0);
}

} // namespace
} // namespace quillon
