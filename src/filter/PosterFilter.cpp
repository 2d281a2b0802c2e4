/*
 * Implements the poster filter's rules. PosterFilterSource picks the text to filter, and
 * LinesOfPoster keeps the lines whose poster matches. It reads each poster with PosterOfLine and
 * compares it with IsSamePoster. Field cuts one separated field out of the text.
 */
#include "filter/PosterFilter.h"

namespace quillon {
namespace {

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Field `index` of `text` split at `separator`; "" past the last field.
std::string_view Field(std::string_view text, char separator, std::size_t index)
{
    // For example, field 1 of "a:b:c" at ':' is "b", and field 5 of that text is "".
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t at = text.find(separator);
        if (at == std::string_view::npos)
            return {};
        text.remove_prefix(at + 1);
    }
    return text.substr(0, text.find(separator));
}

} // namespace

bool IsSamePoster(std::string_view posterField, std::string_view chosen)
{
    // Compares lengths first, then each byte with A-Z folded, so "Bob" matches "bob" but not
    // "Bobby".
    if (posterField.size() != chosen.size())
        return false;
    for (std::size_t i = 0; i < chosen.size(); ++i)
        if (FoldAscii(posterField[i]) != FoldAscii(chosen[i]))
            return false;
    return true;
}

std::string PosterOfLine(std::string_view line)
{
    // A line that names its group is read with every "::" as ":".
    std::string collapsed;
    if (line.find("::") != std::string_view::npos) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            collapsed += line[i];
            // The byte after a colon is skipped when it is also a colon, so "a::b" becomes "a:b".
            if (line[i] == ':' && i + 1 < line.size() && line[i + 1] == ':')
                ++i;
        }
        line = collapsed;
    }
    // Takes the text between the second and third colons, then its '|' field 6; for
    // "x:y:0|1|2|3|4|5|Alice", that is "Alice".
    return std::string(Field(Field(line, ':', 2), '|', 6));
}

PosterFilterFill PosterFilterSource(bool searchResultsShown, std::string_view searchResults,
    std::string_view latestData, std::string_view baseText, std::string_view remoteName,
    std::string_view localNameProper)
{
    // Search results carry no category names.
    if (searchResultsShown)
        return { std::string(searchResults), "", "" };
    std::string lines;
    lines.reserve(latestData.size() + baseText.size());
    lines += latestData;
    lines += baseText;
    return { std::move(lines), std::string(remoteName), std::string(localNameProper) };
}

std::string LinesOfPoster(std::string_view lines, std::string_view chosen)
{
    std::string kept;
    for (;;) {
        const std::size_t end = lines.find("\r\n");
        const std::string_view line = lines.substr(0, end);
        // Lines without a colon are skipped. A final line without CR LF is still checked and gets
        // one, and empty input yields "".
        if (line.find(':') != std::string_view::npos && IsSamePoster(PosterOfLine(line), chosen)) {
            kept += line;
            kept += "\r\n";
        }
        if (end == std::string_view::npos)
            return kept;
        lines.remove_prefix(end + 2);
    }
}

} // namespace quillon
