#pragma once
// The poster filter: choosing a poster in cboPoster refills the main list with that poster's
// posts only, after a one-shot delay of tmrPosterFilter.
#include <string>
#include <string_view>

namespace quillon {

inline constexpr int kPosterFilterDelayMs = 100;

// Entry 0 (" Filter By Poster") does nothing; any other entry starts the one-shot timer.
inline bool PosterChoiceStartsTimer(int chosenIndex)
{
    return chosenIndex > 0;
}

// A post belongs to the chosen poster when its poster field equals the combo's text, letter
// case aside (whole names only, no substring).
bool IsSamePoster(std::string_view posterField, std::string_view chosen);

// The poster field (attribute 6) of an index line, "" when the line has none.
std::string PosterOfLine(std::string_view line);

// What a poster filter run fills the list from, and with which names.
struct PosterFilterFill {
    std::string lines; // index lines separated by CR LF
    std::string groupName; // the category's RemoteName, "" after a search
    std::string localName; // the category's LocalNameProper, "" after a search
};

// The last search's results while they are shown; else the category's update text followed
// directly by its base file's text.
PosterFilterFill PosterFilterSource(bool searchResultsShown, std::string_view searchResults,
    std::string_view latestData, std::string_view baseText, std::string_view remoteName,
    std::string_view localNameProper);

// The lines of `lines` (split at CR LF) whose poster is `chosen`, each followed by CR LF, in
// order. The list filler applies the same rule while it fills; this is the rule on its own.
std::string LinesOfPoster(std::string_view lines, std::string_view chosen);

} // namespace quillon
