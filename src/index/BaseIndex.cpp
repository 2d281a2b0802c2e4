/*
 * Reads a category's base index text and builds the data a letter button shows. Searches are
 * bounded byte searches over views of the mapped text. Sections are found by their "[X]-" marker
 * lines, and lines outside every section come from UnsortedLines. BuildLetterData joins a section
 * with the qualifying extra lines, walked from last to first, and skips lines the section already
 * holds by using a suffix index of the section's CR LF-terminated lines.
 */
#include "index/BaseIndex.h"

#include "base/Text.h"
#include "index/MappedFile.h"
#include "index/SuffixIndex.h"
#include "index/cSpeedString.h"

#include <cstring>
#include <vector>

namespace quillon {
namespace {

std::size_t Find(std::string_view text, std::string_view part, std::size_t from = 0)
{
    // This guard keeps the start pointer inside the text and rejects a part longer than what
    // remains.
    if (from > text.size() || part.size() > text.size() - from)
        return std::string_view::npos;
    // memmem searches raw bytes, so embedded NUL bytes are compared like any other byte.
    const void* hit = ::memmem(text.data() + from, text.size() - from, part.data(), part.size());
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : std::string_view::npos;
}

// Section S's lines that end in CR LF: exactly the places where "L + CR LF" can occur in S.
SuffixIndex IndexSectionLines(std::string_view section)
{
    SuffixIndex index(':');
    std::size_t start = 0;
    // Only text up to each CR LF is added, so a last line without CR LF is never indexed.
    for (;;) {
        const std::size_t end = Find(section, "\r\n", start);
        if (end == std::string_view::npos)
            break;
        index.Add(section, start, end);
        start = end + 2;
    }
    return index;
}

} // namespace

std::string LatestIdOf(std::string_view baseText)
{
    // A base text needs at least one CR LF before its identifier is read.
    if (Find(baseText, "\r\n") == std::string_view::npos)
        return {};
    const std::size_t hash = baseText.find('#');
    // For example, "12345#..." gives "12345".
    return hash == std::string_view::npos ? std::string() : std::string(baseText.substr(0, hash));
}

std::string GetLatestId(const std::filesystem::path& baseTextFile)
{
    const MappedFile file(baseTextFile);
    return LatestIdOf(file.Bytes());
}

LetterSet BaseLetters(std::string_view baseText)
{
    LetterSet letters {};
    const char* p = baseText.data();
    const char* end = p + baseText.size();
    while (p + 2 < end) {
        // The search length stops two bytes short of the end, so open[2] is always inside the
        // text. "[A]" has one byte searched, finds '[', sees ']' and sets letters[1].
        const void* hit = std::memchr(p, '[', static_cast<std::size_t>(end - p - 2));
        if (!hit)
            break;
        const char* open = static_cast<const char*>(hit);
        if (open[2] == ']') {
            if (open[1] == '#')
                letters[0] = true;
            else if (open[1] >= 'A' && open[1] <= 'Z')
                letters[static_cast<std::size_t>(open[1] - 'A' + 1)] = true;
        }
        // The search moves on by one byte, so in "[[A]" the second '[' is still found.
        p = open + 1;
    }
    // Titles outside every section (those starting with a small letter, say) offer their letter.
    ForEachCrLfPiece(UnsortedLines(baseText), [&](std::string_view line) {
        // The first character is lowercased, so titles starting with a capital letter outside the
        // sections also count.
        const char first = LowerAscii(TitleFirstChar(line));
        if (first >= 'a' && first <= 'z')
            letters[static_cast<std::size_t>(first - 'a' + 1)] = true;
    });
    return letters;
}

char LetterCaption(int index)
{
    // Index 3 gives 'C'.
    return index == 0 ? '#' : static_cast<char>('A' + index - 1);
}

std::string_view LetterSection(std::string_view baseText, char letter)
{
    // For 'B' the marker is "[B]-" CR LF. The section runs to the next copy of that same marker,
    // not to another letter's marker.
    const std::string marker = std::string("[") + letter + "]-\r\n";
    const std::size_t first = Find(baseText, marker);
    if (first == std::string_view::npos)
        return {};
    const std::size_t start = first + marker.size();
    const std::size_t next = Find(baseText, marker, start);
    return baseText.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
}

char TitleFirstChar(std::string_view line)
{
    std::size_t at = line.find(':');
    if (at == std::string_view::npos)
        return '\0';
    ++at;
    // In "id::title", the second colon is skipped so the title's first character is returned.
    if (at < line.size() && line[at] == ':')
        ++at; // a line naming its group: "id::title:..."
    return at < line.size() ? line[at] : '\0';
}

bool LineQualifies(std::string_view line, char letter)
{
    if (letter == '#') {
        // The character after the first ":"; a line without ":" offers its first character.
        const std::size_t colon = line.find(':');
        // "id:7 Days" qualifies for '#' because '7' follows the first colon.
        const std::size_t at = colon == std::string_view::npos ? 0 : colon + 1;
        return at < line.size() && line[at] >= '0' && line[at] <= '9';
    }
    // Any colon followed by the capital letter qualifies, and the comparison is case-sensitive.
    for (std::size_t colon = line.find(':'); colon != std::string_view::npos; colon = line.find(':', colon + 1))
        if (colon + 1 < line.size() && line[colon + 1] == letter)
            return true;
    // A title that starts with the small letter belongs to it as well.
    return letter >= 'A' && letter <= 'Z' && TitleFirstChar(line) == LowerAscii(letter);
}

std::string_view UnsortedLines(std::string_view baseText)
{
    const std::size_t firstBreak = Find(baseText, "\r\n");
    if (firstBreak == std::string_view::npos)
        return {};
    const std::size_t start = firstBreak + 2;
    // The first marker line: "[" X "]-" CR LF at the start of a line.
    for (std::size_t at = Find(baseText, "]-\r\n", start); at != std::string_view::npos;
         at = Find(baseText, "]-\r\n", at + 1)) {
        // A marker counts only as "[X]-" with X being '#' or 'A'..'Z', at the start of a line. at
        // - 2 == start covers a marker right after the first line.
        if (at < start + 2 || baseText[at - 2] != '[')
            continue;
        const char x = baseText[at - 1];
        if ((x == '#' || (x >= 'A' && x <= 'Z')) && (at - 2 == start || baseText[at - 3] == '\n'))
            return baseText.substr(start, at - 2 - start);
    }
    // Without a marker line, everything after the first line is unsorted.
    return baseText.substr(start);
}

std::string QualifyingLines(std::string_view lines, char letter)
{
    std::string kept;
    ForEachCrLfPiece(lines, [&](std::string_view line) {
        // Empty pieces, such as the one between two CR LFs, are never kept.
        if (!line.empty() && LineQualifies(line, letter)) {
            kept.append(line);
            kept.append("\r\n");
        }
    });
    return kept;
}

std::optional<std::string> BuildLetterData(std::string_view section, std::string_view latestData,
    std::string_view localList, char letter, const std::function<bool()>& pump, std::size_t pumpEvery)
{
    // The pieces of latestData + localList split at CR LF; the piece where they meet is joined.
    std::vector<std::string_view> pieces;
    ForEachCrLfPiece(latestData, [&](std::string_view piece) { pieces.push_back(piece); });
    // The last piece of latestData is joined with the first piece of localList. "a\r\nb" and
    // "c\r\nd" give "a", "bc", "d". junction is not changed after it is pushed, so the view stored
    // in pieces stays valid.
    std::string junction(pieces.back());
    pieces.pop_back();
    bool first = true;
    ForEachCrLfPiece(localList, [&](std::string_view piece) {
        if (first) {
            junction.append(piece);
            pieces.push_back(junction);
            first = false;
        } else {
            pieces.push_back(piece);
        }
    });

    const SuffixIndex sectionLines = IndexSectionLines(section);
    cSpeedString gathered;
    std::string withBreak;
    std::size_t walked = 0;
    for (std::size_t i = pieces.size(); i-- > 0;) {
        // The pump runs once every pumpEvery pieces, counting skipped pieces too. When it returns
        // false, the whole build is abandoned with nullopt.
        if (pump && ++walked % pumpEvery == 0 && !pump())
            return std::nullopt;
        const std::string_view line = pieces[i];
        if (!LineQualifies(line, letter))
            continue;
        // A line that already ends one of the section's CR LF lines is left out, since the section
        // shows it.
        if (sectionLines.IsSuffixOfAPiece(section, line))
            continue; // shown once, from the section
        withBreak.assign(line);
        withBreak.append("\r\n");
        gathered.Append(withBreak);
    }
    std::string data;
    // The result is the section followed by the gathered lines, in walk order.
    data.reserve(section.size() + gathered.Length());
    data.append(section);
    data.append(gathered.Data());
    return data;
}

std::optional<std::string> BuildLetterData(std::string_view section, std::string_view lines, char letter,
    const std::function<bool()>& pump, std::size_t pumpEvery)
{
    return BuildLetterData(section, lines, std::string_view(), letter, pump, pumpEvery);
}

} // namespace quillon
