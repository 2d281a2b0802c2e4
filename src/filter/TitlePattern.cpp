/*
 * Turns the words marked in the word bar into a case-insensitive pattern, queues it, and strips
 * the text it matches from every listed title, queueing each changed title. BuildTitleRegex picks
 * the range form or the run form, collapses doubled blank classes and ends the pattern with a tab.
 * StripTitlePattern counts tabs to decide whether the pattern is used, then drops them before
 * matching.
 */
#include "filter/TitlePattern.h"

#include "base/Text.h"
#include "filter/RegularExpressions.h"

#include <algorithm>

namespace quillon {
namespace {

constexpr std::string_view kBlankClass = "\\s";

// Each "\s\s" found left to right becomes one "\s", and the search resumes after the pair, so
// "\s\s\s" gives "\s\s".
std::string ReplaceDoubleBlankClass(std::string_view pattern)
{
    std::string result;
    result.reserve(pattern.size());
    for (;;) {
        const std::size_t at = pattern.find("\\s\\s");
        if (at == std::string_view::npos) {
            result += pattern;
            return result;
        }
        result += pattern.substr(0, at);
        result += kBlankClass;
        pattern.remove_prefix(at + 4);
    }
}

// "Use Range": the first two marked words as they stand.
bool BuildRangePattern(const WordBar& bar, std::string& pattern)
{
    const auto& labels = bar.Labels();
    auto isMarked = [](const WordLabel& label) { return label.Marked; };
    const auto first = std::find_if(labels.begin(), labels.end(), isMarked);
    if (first == labels.end())
        return false;
    const auto second = std::find_if(first + 1, labels.end(), isMarked);
    if (second == labels.end())
        return false;
    // Captions are not escaped: marked "Show" and "720p" give "Show.+720p\s".
    pattern = first->Caption + ".+" + second->Caption + std::string(kBlankClass);
    return true;
}

std::string BuildRunPattern(const WordBar& bar)
{
    const auto& labels = bar.Labels();
    const std::size_t last = labels.size() - 1;
    std::string pattern;
    bool havePrevious = false;
    std::size_t previous = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (!labels[i].Marked)
            continue;
        if (i == 0)
            pattern += '^'; // nothing was added before the first label
        const std::string word = DigitRunsToPattern(labels[i].Caption);
        // A tab marks a gap between marked words: with labels A, B, C and only A and C marked, the
        // pattern is "^A\s\tC$". With the final tab that BuildTitleRegex adds, this makes two
        // tabs, so StripTitlePattern skips it.
        if (!havePrevious || previous + 1 == i) {
            if (i == last) {
                if (pattern.empty())
                    pattern += kBlankClass;
                pattern += word;
            } else {
                pattern += word;
                pattern += kBlankClass;
            }
        } else {
            pattern += '\t';
            pattern += word;
            if (i != last)
                pattern += kBlankClass;
        }
        if (i == last)
            pattern += '$';
        havePrevious = true;
        previous = i;
    }
    return pattern;
}

} // namespace

std::string BuildTitleRegex(const WordBar& bar, bool& useRange)
{
    // One label or none gives an empty pattern, which yields no non-empty match and so changes no
    // title.
    if (bar.Count() <= 1)
        return "";
    std::string pattern;
    // useRange is cleared only when the range form was built; with fewer than two marked words the
    // run form is used and the flag stays set.
    if (useRange && BuildRangePattern(bar, pattern))
        useRange = false;
    else
        pattern = BuildRunPattern(bar);
    pattern = ReplaceDoubleBlankClass(pattern);
    pattern += '\t';
    return pattern;
}

std::string RemoveEveryOccurrence(std::string_view title, std::string_view cut)
{
    // The pieces between non-overlapping occurrences are joined and then blank-trimmed: cutting
    // "ab" from "ab x ab" gives "x".
    if (cut.empty())
        return std::string(TrimBlanks(title));
    std::string result;
    result.reserve(title.size());
    for (;;) {
        const std::size_t at = title.find(cut);
        if (at == std::string_view::npos) {
            result += title;
            return std::string(TrimBlanks(result));
        }
        result += title.substr(0, at);
        title.remove_prefix(at + cut.size());
    }
}

void StripTitlePattern(std::string_view pattern, TitleRows& rows, AdminQueue& queue, const std::function<void()>& pump)
{
    if (std::count(pattern.begin(), pattern.end(), '\t') >= 2)
        return;
    std::string usable(pattern);
    std::erase(usable, '\t');

    // Rows are walked from last to first, and the bound is checked after each pump, because the
    // pump lets events remove rows.
    for (std::size_t row = rows.Count(); row-- > 0;) {
        if (pump)
            pump();
        if (row >= rows.Count())
            continue; // removed while events ran
        const std::string title = rows.Title(row);
        // Matching ignores case, but removal looks for the matched bytes exactly.
        const std::string match = RegexLastMatch(usable, title, true);
        if (match.empty())
            continue;
        const std::string newTitle = RemoveEveryOccurrence(title, match);
        rows.SetTitle(row, newTitle);
        QueueUpdateTitle(queue, rows.RemoteId(row), rows.RemoteGroupName(row), newTitle, rows.RemotePostId(row));
    }
}

std::string ApplyTitlePattern(
    const WordBar& bar, bool& useRange, TitleRows& rows, AdminQueue& queue, const std::function<void()>& pump)
{
    const std::string pattern = BuildTitleRegex(bar, useRange);
    QueueUpdateRegex(queue, pattern);
    StripTitlePattern(pattern, rows, queue, pump);
    return pattern;
}

} // namespace quillon
