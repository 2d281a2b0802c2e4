#include "filter/RegularExpressions.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

struct RegexCase {
    const char* name;
    std::string pattern;
    std::string text;
    bool ignoreCase;
    std::string expected;
};

TEST(RegexLastMatch, TableOfCases)
{
    const RegexCase cases[] = {
        { "several matches give the last", "\\d+", "a1 b22 c333 d", false, "333" },
        { "no match", "xyz", "abc", false, "" },
        { "invalid pattern", "(abc", "abc", false, "" },
        { "invalid counted repetition", "a{2,1}", "aaa", false, "" },
        { "case sensitive by default", "abc", "ABC", false, "" },
        { "ignoring case keeps the text's spelling", "abc", "xABCx", true, "ABC" },
        { "empty matches are skipped", "x*", "abxxc", false, "xx" },
        { "empty matches between non-empty ones", "a*", "aa-b-aaa-", false, "aaa" },
        { "caret anchors the text start only", "^b", "a\nb", false, "" },
        { "dollar anchors the text end only", "a$", "a\nb", false, "" },
        { "dollar does not match before a final line break", "b$", "ab\n", false, "" },
        { "dollar does not match before a final CR LF", "b$", "ab\r\n", false, "" },
        { "dollar at the very end", "b$", "ab", false, "b" },
        { "dot does not match a line feed", "a.b", "a\nb", false, "" },
        { "dot matches a carriage return", "a.b", "a\rb", false, "a\rb" },
        { "title pattern of adjacent words", "^Movie\\s\\d{4}\\s", "Movie 2010 DVDRip XviD", true, "Movie 2010 " },
        { "title pattern of the last word", "\\sXviD$", "Movie 2010 DVDRip XviD", true, " XviD" },
        { "alternation and classes", "(cd|dvd)[0-9]", "cd1 dvd2 cd3x", false, "cd3" },
        { "bytes above 127 are single characters", "\xE9.", "caf\xE9s", false, "\xE9s" },
        { "empty text", "a*", "", false, "" },
        { "empty pattern", "", "abc", false, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegexLastMatch(c.pattern, c.text, c.ignoreCase), c.expected) << c.name;
}

TEST(RegexLastMatch, CompiledOnceStillHonoursEachCaseFlag)
{
    // The same pattern cached with and without case folding must not share its compiled form.
    EXPECT_EQ(RegexLastMatch("sample", "SAMPLE", true), "SAMPLE");
    EXPECT_EQ(RegexLastMatch("sample", "SAMPLE", false), "");
    EXPECT_EQ(RegexLastMatch("sample", "SAMPLE", true), "SAMPLE");
}

TEST(RegexLastMatch, EngineErrorAfterAMatchGivesEmptyResult)
{
    // "x" matches first; the search that follows backtracks without end over the a's and hits the
    // engine's limit. An error anywhere ends the helper with "", not with the match found before.
    const std::string text = "x" + std::string(40, 'a') + "!";
    EXPECT_EQ(RegexLastMatch("x|(a+)+$", text, false), "");
    EXPECT_EQ(RegexLastMatch("x|a+$", text, false), "x"); // the same without the runaway part
}

TEST(RegexLastMatch, LongTextAndManyPatterns)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    EXPECT_EQ(RegexLastMatch("line \\d+", text, false), "line 19999");
    // More distinct patterns than the cache keeps: older ones are compiled again and still work.
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(RegexLastMatch("line " + std::to_string(i) + "\\b", text, false), "line " + std::to_string(i));
}

TEST(DigitRunsToPattern, TableOfCases)
{
    const std::pair<std::string, std::string> cases[] = {
        { "S01E02", "S\\d{2}E\\d{2}" },
        { "720p", "\\d{3}p" },
        { "2010", "\\d{4}" },
        { "XviD", "XviD" },
        { "", "" },
        { "a.1", "a.\\d{1}" },
        { "x264-GRP", "x\\d{3}-GRP" },
        { "1a22b333", "\\d{1}a\\d{2}b\\d{3}" },
        { "12345678901", "\\d{11}" },
    };
    for (const auto& [word, expected] : cases)
        EXPECT_EQ(DigitRunsToPattern(word), expected) << word;
}

} // namespace
} // namespace quillon
