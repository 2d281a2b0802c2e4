/*
 * Parses and edits INI text as a list of lines that keep their own endings, so a rewrite
 * reproduces every untouched line byte for byte. A lookup finds the first section whose name
 * matches and takes its span up to the next section line. Within that span it uses the first key
 * line that matches, and both comparisons ignore letter case. The file-level calls read through
 * ReadFileBytes with a size cap and write through WriteFileAtomic, and each per-key wrapper goes
 * through them on the APPLICATION section.
 */
#include "base/IniFiles.h"

#include "base/FileStore.h"
#include "base/Log.h"
#include "base/Numbers.h"

#include <strings.h>

#include <optional>
#include <vector>

namespace quillon {
namespace fs = std::filesystem;

namespace {

std::string_view Trim(std::string_view text)
{
    // A carriage return counts as blank, so a stray one left at either edge of a line is dropped.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b)
{
    // Comparing the sizes first lets strncasecmp compare the two views, which need not end in NUL,
    // over exactly their length.
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// One line of the file, without its line break; `ending` keeps "\r\n", "\n" or "" as found.
struct Line {
    std::string_view text;
    std::string_view ending;
};

// Example: "a\r\nb\n" gives ("a", "\r\n") and ("b", "\n"); a last line without a break gets an
// empty ending, and empty text gives no lines at all.
std::vector<Line> SplitLines(std::string_view text)
{
    std::vector<Line> lines;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = nl == std::string_view::npos ? text : text.substr(0, nl);
        std::string_view ending;
        if (nl != std::string_view::npos) {
            const bool cr = !line.empty() && line.back() == '\r';
            // nl points at the \n, so the ending starts one byte earlier when a \r comes before
            // it.
            ending = text.substr(nl - (cr ? 1 : 0), cr ? 2 : 1);
            if (cr)
                line.remove_suffix(1);
        }
        lines.push_back({ line, ending });
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    }
    return lines;
}

// The name of a "[section]" line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const std::size_t close = line.find(']');
    // A header without its closing bracket still counts: "[ Foo" names section Foo.
    if (close == std::string_view::npos)
        return Trim(line.substr(1));
    // Text after the first ] is ignored, so "[Foo] ; note" names Foo.
    return Trim(line.substr(1, close - 1));
}

// The key of a "key=value" line, or nothing.
std::optional<std::string_view> KeyName(std::string_view line)
{
    // The key is everything before the first =, so a value may itself contain =; a line without =
    // is never a key line.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return Trim(line.substr(0, eq));
}

std::string_view Unquote(std::string_view value)
{
    // Only a matching pair of the same quote mark is removed: "a b" in double quotes gives a b,
    // while a value opening with " and closing with ' stays as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Where a section starts and ends in the line list: [first, last) holds its key lines.
struct SectionSpan {
    // Index of the section's own [name] line.
    std::size_t header;
    // Index of the next section line, or the line count when the section runs to the end of the
    // text.
    std::size_t end;
};

// Only the first section of that name counts; a later section with the same name is never read or
// written.
std::optional<SectionSpan> FindSection(const std::vector<Line>& lines, std::string_view section)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = SectionName(lines[i].text);
        if (!name || !SameName(*name, section))
            continue;
        std::size_t end = i + 1;
        // A section ends at the next line that SectionName accepts, so any line whose first
        // non-blank character is [ closes it.
        while (end < lines.size() && !SectionName(lines[end].text))
            ++end;
        return SectionSpan { i, end };
    }
    return std::nullopt;
}

} // namespace

std::string ReadSettingFromText(std::string_view text, std::string_view section, std::string_view key)
{
    const std::vector<Line> lines = SplitLines(text);
    const auto span = FindSection(lines, section);
    if (!span)
        return {};
    // The first matching key wins. Example: the line ' Key = "x y" ' gives x y, cut to 254
    // characters.
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        const auto name = KeyName(lines[i].text);
        if (!name || !SameName(*name, Trim(key)))
            continue;
        const std::string_view line = lines[i].text;
        // The value is taken after the first =, trimmed and then unquoted, so spaces inside the
        // quotes survive.
        std::string_view value = Unquote(Trim(line.substr(line.find('=') + 1)));
        return std::string(value.substr(0, kMaxSettingLength));
    }
    return {};
}

std::string WriteSettingToText(
    std::string_view text, std::string_view section, std::string_view key, std::string_view value)
{
    // The key and value are written exactly as given, neither trimmed nor quoted.
    const std::string newLine = std::string(key) + "=" + std::string(value);
    std::vector<Line> lines = SplitLines(text);
    const auto span = FindSection(lines, section);

    std::string out;
    out.reserve(text.size() + newLine.size() + section.size() + 8);
    auto emit = [&out](const Line& line) {
        out.append(line.text);
        out.append(line.ending);
    };

    // With no such section, a new one is added at the end, after a CRLF when the text did not end
    // with a line break; empty text becomes "[S]\r\nkey=value\r\n".
    if (!span) {
        out.append(text);
        if (!out.empty() && out.back() != '\n')
            out.append("\r\n");
        out.append("[").append(section).append("]\r\n").append(newLine).append("\r\n");
        return out;
    }

    // Replace the key where it stands, or add it after the section's last non-blank line.
    std::optional<std::size_t> replaceAt;
    // Starting at the header means a section that holds only blank lines gets the key directly
    // below its header.
    std::size_t insertAfter = span->header;
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        // Blank lines are passed over so the new key goes before the blank lines that separate
        // this section from the next: for "[A]", "x=1", "", "[B]" the key goes right after "x=1".
        if (!Trim(lines[i].text).empty())
            insertAfter = i;
        const auto name = KeyName(lines[i].text);
        // Only the first matching line is replaced; any later duplicate of the key is kept
        // unchanged.
        if (!replaceAt && name && SameName(*name, Trim(key)))
            replaceAt = i;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (replaceAt && i == *replaceAt) {
            out.append(newLine);
            // The replaced line keeps its original ending; only a last line without one gets a
            // CRLF.
            out.append(lines[i].ending.empty() ? std::string_view("\r\n") : lines[i].ending);
            continue;
        }
        emit(lines[i]);
        if (!replaceAt && i == insertAfter) {
            // When the line the key follows was the last one and had no break, a break is added
            // first so the key starts a line of its own.
            if (lines[i].ending.empty())
                out.append("\r\n");
            out.append(newLine).append("\r\n");
        }
    }
    return out;
}

std::string ReadSetting(std::string_view section, std::string_view key, const fs::path& file)
{
    // A missing file reads as "" and so yields "" with no log line; only an unreadable or
    // oversized file is logged.
    const std::optional<std::string> text = ReadFileBytes(file, kMaxSettingsBytes);
    if (!text) {
        LogLine("settings: cannot read " + file.string());
        return {};
    }
    return ReadSettingFromText(*text, section, key);
}

bool WriteSetting(std::string_view section, std::string_view key, std::string_view value, const fs::path& file)
{
    // A file that is there but cannot be read is left as it is rather than replaced by one key.
    const std::optional<std::string> text = ReadFileBytes(file, kMaxSettingsBytes);
    if (!text) {
        LogLine("settings: cannot read " + file.string() + ", nothing written");
        return false;
    }
    // A missing file reads as "", so this creates it holding just the section header and the key.
    return WriteFileAtomic(file, WriteSettingToText(*text, section, key, value));
}

std::string ReadTFilterState(const fs::path& controlIni)
{
    return ReadSetting(kApplicationSection, "TFilterState", controlIni);
}

// Returns nothing, so the caller never learns whether the write succeeded; the other Write
// wrappers below behave the same way.
void WriteTFilterState(const fs::path& controlIni, int state)
{
    WriteSetting(kApplicationSection, "TFilterState", std::to_string(state), controlIni);
}

bool TFilterStateChecked(const fs::path& controlIni)
{
    return Val(ReadTFilterState(controlIni)) > 0;
}

bool ReadEnableAdds(const fs::path& controlIni)
{
    return Val(ReadSetting(kApplicationSection, "EnableAdds", controlIni)) != 0;
}

void WriteEnableAdds(const fs::path& controlIni, bool on)
{
    WriteSetting(kApplicationSection, "EnableAdds", on ? "1" : "0", controlIni);
}

std::string ReadNzbExternal(const fs::path& controlIni)
{
    return ReadSetting(kApplicationSection, "NzbExternal", controlIni);
}

void WriteNzbExternal(const fs::path& controlIni, std::string_view program)
{
    WriteSetting(kApplicationSection, "NzbExternal", program, controlIni);
}

std::string ReadCVersion(const fs::path& controlIni)
{
    return ReadSetting(kApplicationSection, "cVersion", controlIni);
}

void WriteCVersion(const fs::path& controlIni, std::string_view version)
{
    WriteSetting(kApplicationSection, "cVersion", version, controlIni);
}

std::string ReadAddsSize(const fs::path& controlIni)
{
    return ReadSetting(kApplicationSection, "Adds", controlIni);
}

void WriteAddsSize(const fs::path& controlIni, std::string_view size)
{
    WriteSetting(kApplicationSection, "Adds", size, controlIni);
}

void EstablishSettingsFile(const fs::path& controlIni, std::string_view firstKey, std::string_view firstValue)
{
    std::error_code ec;
    // An existing file is never touched, whatever it holds.
    if (fs::exists(controlIni, ec))
        return;
    if (!WriteFileAtomic(controlIni, "[APPLICATION]\r\n"))
        return;
    // The section now exists, so the key lands directly under its header, giving
    // "[APPLICATION]\r\nkey=value\r\n".
    WriteSetting(kApplicationSection, firstKey, firstValue, controlIni);
}

} // namespace quillon
