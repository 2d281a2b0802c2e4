/*
 * Turns a news article into a RAR listing. DecodePeekArticle checks the size and looks for
 * "=ybegin", CutBlock isolates the first yEnc block, and YencFileName with IsRarVolumeName decides
 * whether that block names a RAR volume. DecodeRarSegment then decodes through PrepareAndDecode,
 * which rewrites the block with WithoutTotal and RewriteLastValue before YencDecodePart. It looks
 * for "Rar!" in the first 100 bytes and writes the data into a private folder for ListRarFile.
 * Non-RAR input gives "", and errors, caught exceptions included, give "Failed".
 */
#include "peek/cDecoder.h"

#include "base/FileStore.h"
#include "base/Log.h"
#include "filter/RegularExpressions.h"
#include "peek/CTKUnrar.h"
#include "peek/YencDecoder.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

namespace quillon {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBegin = "=ybegin";
constexpr std::string_view kLine = " line=";

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Drops characters from the end until the text ends with "=", then appends "1".
bool RewriteLastValue(std::string& piece)
{
    // The last '=' marks the value of the piece's last keyword, so "=ybegin part=3" becomes
    // "=ybegin part=1".
    const std::size_t eq = piece.rfind('=');
    if (eq == std::string::npos)
        return false;
    piece.erase(eq + 1);
    piece += '1';
    return true;
}

// The block without " total=" and its value. The usual order (" total=" before " line=") cuts
// from " total=" straight to " line="; otherwise only the keyword and its value go.
std::string WithoutTotal(std::string_view block)
{
    std::string text(block);
    // This search, without the leading blank, returns most blocks unchanged early.
    if (text.find("total=") == std::string::npos)
        return text;
    const std::size_t total = text.find(" total=");
    if (total == std::string::npos)
        return text;
    const std::size_t line = text.find(kLine);
    // Cutting from " total=" up to " line=" also drops anything between them: "=ybegin part=3
    // total=9 line=128" becomes "=ybegin part=3 line=128".
    if (line != std::string::npos && total < line)
        return text.erase(total, line - total);
    // 7 is the length of " total="; the value runs to the next blank or line break.
    std::size_t valueEnd = total + 7;
    while (valueEnd < text.size() && text[valueEnd] != ' ' && text[valueEnd] != '\r' && text[valueEnd] != '\n')
        ++valueEnd;
    return text.erase(total, valueEnd - total);
}

// The block from its first "=ybegin" up to the next one, ending with the "." of the line that
// closes the NNTP reply when that line is there.
std::string CutBlock(std::string_view article)
{
    const std::size_t first = article.find(kBegin);
    std::string_view block = article.substr(first);
    // The search starts past the first keyword so that it does not find the same "=ybegin" again.
    // DecodePeekArticle has already checked that a first one exists.
    const std::size_t second = block.find(kBegin, kBegin.size());
    if (second != std::string_view::npos)
        block = block.substr(0, second);
    const std::size_t closing = block.rfind("\r\n.\r\n");
    if (closing != std::string_view::npos)
        block = block.substr(0, closing + 3);
    return std::string(block);
}

bool WriteTempArchive(const fs::path& path, std::string_view data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.write("\r\n", 2); // two extra bytes follow the archive, as the lister always got them
    out.close();
    // After close, the stream state reports a failed open, write or close alike.
    return static_cast<bool>(out);
}

} // namespace

std::string YencFileName(std::string_view block)
{
    // Without a CR LF, the whole block counts as the first line.
    const std::string_view firstLine = block.substr(0, block.find("\r\n"));
    const std::size_t name = firstLine.find("name=");
    if (name == std::string_view::npos)
        return "";
    // The name runs to the end of that line, blanks included.
    return std::string(firstLine.substr(name + 5));
}

bool IsRarVolumeName(std::string_view name)
{
    // Case is ignored, so "x.part01.RAR" matches.
    if (Lower(name).find(".rar") != std::string::npos)
        return true;
    return !RegexLastMatch("\\.r\\d+", name, true).empty();
}

std::string PlainTempName(std::string_view name)
{
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return "";
    const bool unsafe = std::any_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Either kind of slash, any control character and DEL make the name unusable as a plain
        // file name in the work folder.
        return c == '/' || c == '\\' || u < 0x20 || u == 0x7f;
    });
    return unsafe ? "" : std::string(name);
}

std::optional<std::string> PrepareYencBlock(std::string_view block)
{
    const std::string text = WithoutTotal(block);
    const std::size_t line = text.find(kLine);
    if (line == std::string::npos)
        return std::nullopt;
    // header is what precedes " line=" and rest is what follows it; the keyword goes back between
    // them when the text is put together again.
    std::string header = text.substr(0, line);
    std::string rest = text.substr(line + kLine.size());
    if (!RewriteLastValue(header))
        return std::nullopt;

    // pcrc32 is preferred over crc32. The value rewritten is the last one before the checksum, so
    // " part=3" in "=yend size=500 part=3 pcrc32=..." becomes " part=1".
    std::size_t checksum = rest.rfind(" pcrc32=");
    if (checksum == std::string::npos)
        checksum = rest.rfind(" crc32=");
    if (checksum != std::string::npos) {
        std::string beforeChecksum = rest.substr(0, checksum);
        if (!RewriteLastValue(beforeChecksum))
            return std::nullopt;
        rest = beforeChecksum + rest.substr(checksum);
    }
    return header + std::string(kLine) + rest;
}

std::optional<std::string> PrepareAndDecode(std::string_view block)
{
    const std::optional<std::string> prepared = PrepareYencBlock(block);
    if (!prepared)
        return std::nullopt;
    YencDecoded decoded = YencDecodePart(*prepared);
    if (!decoded.ok) {
        LogLine("yEnc: " + decoded.error);
        return std::nullopt;
    }
    return std::move(decoded.data);
}

std::string DecodeRarSegment(std::string_view name, std::string_view block, const fs::path& tmpDir)
{
    const std::optional<std::string> data = PrepareAndDecode(block);
    if (!data)
        return "Failed";
    // Only the first 100 decoded bytes are searched. Data without the signature gives "" rather
    // than "Failed".
    if (std::string_view(*data).substr(0, 100).find("Rar!") == std::string_view::npos)
        return "";
    const std::string plainName = PlainTempName(name);
    if (plainName.empty()) {
        LogLine("peek: refused the article's file name " + std::string(name));
        return "Failed";
    }
    // The volume is written under its own name into a folder of ours inside Tmp/, so a file of
    // that name already in Tmp/ (or a link) is neither followed nor removed.
    const PrivateFolder work(tmpDir);
    if (work.path().empty()) {
        LogLine("peek: cannot make a work folder in " + tmpDir.string());
        return "Failed";
    }
    // plainName has passed PlainTempName, so this path stays inside the work folder.
    const fs::path tempFile = work.path() / plainName;
    if (!WriteTempArchive(tempFile, *data)) {
        LogLine("peek: cannot write " + tempFile.string());
        return "Failed";
    }
    // The listing is made from the file in the work folder, with tmpDir passed on.
    return ListRarFile(tempFile, tmpDir);
}

std::string DecodePeekArticle(std::string_view article, const fs::path& tmpDir)
{
    try {
        // The size limit is checked before any copy of the article is made.
        if (article.size() > kMaxArticleBytes) {
            LogLine("peek: the article is larger than " + std::to_string(kMaxArticleBytes) + " bytes");
            return "Failed";
        }
        if (article.find(kBegin) == std::string_view::npos)
            return "";
        const std::string block = CutBlock(article);
        const std::string name = YencFileName(block);
        if (!IsRarVolumeName(name))
            return "";
        return DecodeRarSegment(name, block, tmpDir);
    } catch (const std::exception& error) {
        LogLine(std::string("peek: ") + error.what());
        return "Failed";
    }
}

} // namespace quillon
