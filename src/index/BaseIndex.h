#pragma once
// Reading a category's base index text and building what a letter button shows.
//
// The base text starts with the latest identifier followed by "#"; each letter section is
// enclosed by marker lines "[X]-" (X is "#" for titles starting with a digit, or "A".."Z").
#include "index/IndexLine.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// The text before the first "#" of a base text; "" when it holds no CR LF or no "#".
std::string LatestIdOf(std::string_view baseText);
std::string GetLatestId(const std::filesystem::path& baseTextFile);

// The letters whose "[X]" occurs anywhere in the base text (index 0 for "[#]"), and those that
// begin a title outside every section, in either case.
LetterSet BaseLetters(std::string_view baseText);

// The letter's caption: "#" for index 0, "A".."Z" for 1..26.
char LetterCaption(int index);

// Letter section X: the text after the first marker line "[X]-" CR LF up to its next occurrence
// or the end; "" when there is no marker line.
std::string_view LetterSection(std::string_view baseText, char letter);

// Whether line L is shown under letter X: for "#" the character after L's first ":" is a digit,
// otherwise L holds ":" + X or its title starts with the small letter of X.
bool LineQualifies(std::string_view line, char letter);
// The first character of an index line's title ('\0' when there is none).
char TitleFirstChar(std::string_view line);

// The lines of a base text that lie in no letter section: those after its first line and before
// its first marker line (the service puts titles it files under no letter there).
std::string_view UnsortedLines(std::string_view baseText);
// The lines of `lines` (split at CR LF) that qualify for the letter, each followed by CR LF.
std::string QualifyingLines(std::string_view lines, char letter);

// The data a letter shows: section S, then the qualifying lines of `lines` (split at CR LF),
// taken from the last to the first, each once, leaving out lines that S already holds. `pump`
// runs before every few lines; false stops the build (a newer load took over).
std::optional<std::string> BuildLetterData(std::string_view section, std::string_view lines, char letter,
    const std::function<bool()>& pump = {}, std::size_t pumpEvery = 256);
// The same with the update text followed directly by the local list, without joining them.
std::optional<std::string> BuildLetterData(std::string_view section, std::string_view latestData,
    std::string_view localList, char letter, const std::function<bool()>& pump = {}, std::size_t pumpEvery = 256);

} // namespace quillon
