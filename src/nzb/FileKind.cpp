#include "nzb/FileKind.h"

#include <cstring>
#include <optional>

namespace quillon {
namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::string_view LastRarVolumeTail(std::string_view text)
{
    // ".r", at least one digit, then at least one more character; the greedy tail runs to the
    // end of the line. The search goes on after each match.
    std::string_view last;
    std::size_t from = 0;
    while (from + 4 <= text.size()) {
        const std::size_t dot = text.find('.', from);
        if (dot == std::string_view::npos || dot + 4 > text.size())
            break;
        if ((text[dot + 1] == 'r' || text[dot + 1] == 'R') && IsDigit(text[dot + 2])) {
            std::size_t end = text.find('\n', dot + 2);
            if (end == std::string_view::npos)
                end = text.size();
            if (end >= dot + 4) {
                last = text.substr(dot, end - dot);
                from = end;
                continue;
            }
        }
        from = dot + 1;
    }
    return last;
}

namespace {

// The normalisation of one byte: lower case, "_" and "-" as blanks. ("''" is handled apart.)
struct NormalTable {
    char map[256];
    constexpr NormalTable()
        : map()
    {
        for (int c = 0; c < 256; ++c)
            map[c] = static_cast<char>(c);
        for (int c = 'A'; c <= 'Z'; ++c)
            map[c] = static_cast<char>(c + 32);
        map[static_cast<unsigned char>('_')] = ' ';
        map[static_cast<unsigned char>('-')] = ' ';
    }
};
constexpr NormalTable kNormal;

inline char Norm(char c)
{
    return kNormal.map[static_cast<unsigned char>(c)];
}

// Whether the normalised text holds `part` at `at` (`part` is in normalised form).
bool At(std::string_view s, std::size_t at, std::string_view part)
{
    if (at > s.size() || s.size() - at < part.size())
        return false;
    for (std::size_t k = 0; k < part.size(); ++k)
        if (Norm(s[at + k]) != part[k])
            return false;
    return true;
}

bool HoldsNormalised(std::string_view s, std::string_view part)
{
    for (std::size_t at = 0; at + part.size() <= s.size(); ++at)
        if (At(s, at, part))
            return true;
    return false;
}

// What the kind tests look for, found in one walk over the name's dots and a few byte searches.
struct NameMarks {
    bool plus = false, vol = false, par2 = false, zip = false, rarMark = false, check = false;
    bool bmp = false, gif = false, txt = false, jpeg = false, textOther = false, doc = false, pdf = false;
    bool diz = false, nzb = false, diskImage = false, lossless = false, mp3 = false, chm = false, djvu = false;
    bool html = false, video = false, matroska = false;
    std::size_t firstVolume = std::string_view::npos; // the first ".r<digit>" with a character after
    std::size_t lastDotR = std::string_view::npos;
    std::size_t lastDotP = std::string_view::npos;
};

// The extension-like texts after the "." at `dot`.
void MarkAfterDot(std::string_view s, std::size_t dot, NameMarks& m)
{
    const std::size_t i = dot + 1;
    if (i >= s.size())
        return;
    switch (Norm(s[i])) {
    case 'r':
        m.lastDotR = dot;
        if (m.firstVolume == std::string_view::npos && i + 1 < s.size() && IsDigit(s[i + 1]) && s.size() - dot >= 4)
            m.firstVolume = dot;
        m.rarMark = m.rarMark || At(s, i, "rar ") || At(s, i, "rar[");
        m.doc = m.doc || At(s, i, "rtf");
        break;
    case 'p':
        m.lastDotP = dot;
        m.par2 = m.par2 || At(s, i, "par2") || At(s, i, "par ") || At(s, i, "pary");
        m.pdf = m.pdf || At(s, i, "pdf");
        break;
    case 'v':
        m.vol = m.vol || At(s, i, "vol");
        break;
    case 'z':
        m.zip = m.zip || At(s, i, "zip");
        break;
    case '7':
        m.zip = m.zip || At(s, i, "7z");
        break;
    case 's':
        m.check = m.check || At(s, i, "sfv") || At(s, i, "srr");
        m.diskImage = m.diskImage || At(s, i, "sit");
        break;
    case 'b':
        m.bmp = m.bmp || At(s, i, "bmp");
        break;
    case 'g':
        m.gif = m.gif || At(s, i, "gif");
        break;
    case 't':
        m.txt = m.txt || At(s, i, "txt");
        m.matroska = m.matroska || At(s, i, "ts");
        break;
    case 'j':
        m.jpeg = m.jpeg || At(s, i, "jpg") || At(s, i, "jpeg");
        break;
    case 'l':
        m.textOther = m.textOther || At(s, i, "log");
        break;
    case 'm':
        m.textOther = m.textOther || At(s, i, "m3u");
        m.mp3 = m.mp3 || At(s, i, "mp3");
        m.video = m.video || At(s, i, "mpg") || At(s, i, "mov");
        m.matroska = m.matroska || At(s, i, "mkv");
        break;
    case 'c':
        m.textOther = m.textOther || At(s, i, "cue");
        m.chm = m.chm || At(s, i, "chm");
        break;
    case 'n':
        m.textOther = m.textOther || At(s, i, "nfo");
        m.nzb = m.nzb || At(s, i, "nzb");
        break;
    case 'd':
        m.doc = m.doc || At(s, i, "doc");
        m.diz = m.diz || At(s, i, "diz");
        m.diskImage = m.diskImage || At(s, i, "dmg");
        m.djvu = m.djvu || At(s, i, "djvu");
        break;
    case 'i':
        m.diskImage = m.diskImage || At(s, i, "img");
        break;
    case 'a':
        m.lossless = m.lossless || At(s, i, "aac") || At(s, i, "ape");
        m.video = m.video || At(s, i, "avi");
        break;
    case 'f':
        m.lossless = m.lossless || At(s, i, "flac");
        break;
    case 'h':
        m.html = m.html || At(s, i, "html");
        break;
    default:
        break;
    }
}

// Every place in `s` where `byte` stands, in order, found with memchr.
template <typename F> void ForEachByte(std::string_view s, char byte, F&& visit)
{
    const char* begin = s.data();
    const char* end = begin + s.size();
    for (const char* at = begin; at < end && (at = static_cast<const char*>(std::memchr(at, byte, end - at))); ++at)
        visit(static_cast<std::size_t>(at - begin));
}

// The marks of a name, found with a few byte searches (faster on short names than one walk
// with a test per byte). False when it holds "''" or a line feed: such a name is normalised
// first (the "''" goes; the pattern's tail stops at a line feed).
bool ScanName(std::string_view s, NameMarks& m, bool lineFeedsAllowed = false)
{
    bool doubled = false;
    ForEachByte(s, '\'', [&](std::size_t i) { doubled = doubled || (i + 1 < s.size() && s[i + 1] == '\''); });
    if (doubled || (!lineFeedsAllowed && std::memchr(s.data(), '\n', s.size())))
        return false;
    ForEachByte(s, '.', [&](std::size_t i) { MarkAfterDot(s, i, m); });
    m.plus = std::memchr(s.data(), '+', s.size()) != nullptr;
    // "par2[" and "par2 " anywhere: look at each "2".
    ForEachByte(s, '2',
        [&](std::size_t i) { m.par2 = m.par2 || (i >= 3 && (At(s, i - 3, "par2[") || At(s, i - 3, "par2 "))); });
    // "raryenc" anywhere: look at each "y".
    for (const char letter : { 'y', 'Y' })
        ForEachByte(s, letter, [&](std::size_t i) { m.rarMark = m.rarMark || (i >= 3 && At(s, i - 3, "raryenc")); });
    return true;
}

bool DigitAfter(std::string_view s, std::size_t dot)
{
    return dot != std::string_view::npos && dot + 2 < s.size() && IsDigit(s[dot + 2]);
}

// Tests 2 to 26.
int KindAfterVolumeTest(std::string_view s, const NameMarks& m)
{
    // ".par2 ", ".par2[", ".par2y", ".par2-" all hold ".par2"; ".zipyenc " holds ".zip", and
    // ".raryenc " (test 6) holds "raryenc" (test 4), so those needles need no marks of their own.
    // A normalised name holds no "-", so ".rar-" and ".par2-" never match.
    if ((m.plus && m.vol) || m.par2)
        return kKindPar2;
    if (m.zip)
        return kKindZip;
    if (m.rarMark)
        return kKindArchive;
    if (m.check)
        return kKindCheck;
    if (m.bmp)
        return kKindBmp;
    if (m.gif)
        return kKindPicture;
    if (m.txt)
        return kKindText;
    if (m.jpeg)
        return kKindPicture;
    if (m.textOther)
        return kKindText;
    if (m.doc)
        return kKindDocument;
    if (m.pdf)
        return kKindPdf;
    if (m.diz)
        return kKindText;
    if (m.nzb)
        return kKindNzb;
    if (m.diskImage)
        return kKindArchive;
    if (m.lossless)
        return kKindLossless;
    if (DigitAfter(s, m.lastDotR))
        return kKindArchive;
    if (DigitAfter(s, m.lastDotP))
        return kKindPar2;
    if (m.mp3)
        return kKindMp3;
    if (m.chm)
        return kKindChm;
    if (m.djvu)
        return kKindDjvu;
    if (m.html)
        return kKindHtml;
    if (m.video)
        return kKindVideo;
    if (m.matroska)
        return kKindMatroska;
    return kKindArchive;
}

// The kind of a name that holds no "''" and no line feed (its bytes line up with its
// normalised form); nothing for any other name.
std::optional<int> KindOf(std::string_view s)
{
    NameMarks m;
    if (!ScanName(s, m))
        return std::nullopt;
    // Test 1: "\.r\d+.+" runs from the first ".r<digit>" with a character after it to the end of
    // the name, so that match is the last one; it counts unless it holds "par2".
    if (m.firstVolume != std::string_view::npos && !HoldsNormalised(s.substr(m.firstVolume), "par2"))
        return kKindArchive;
    return KindAfterVolumeTest(s, m);
}

} // namespace

std::string NormaliseFileName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\'' && i + 1 < name.size() && name[i + 1] == '\'') {
            ++i; // "''" goes
            continue;
        }
        out.push_back(Norm(name[i]));
    }
    return out;
}

int get_fileview_icon(std::string_view fileName)
{
    if (const std::optional<int> kind = KindOf(fileName))
        return *kind;
    const std::string normal = NormaliseFileName(fileName);
    if (normal.find('\n') == std::string::npos)
        return KindOf(normal).value_or(kKindArchive); // removing "''" pairs leaves no "''"
    // The pattern's tail stops at a line feed; the substring tests read across it.
    const std::string_view tail = LastRarVolumeTail(normal);
    if (!tail.empty() && tail.find("par2") == std::string_view::npos)
        return kKindArchive;
    NameMarks marks;
    ScanName(normal, marks, true);
    return KindAfterVolumeTest(normal, marks);
}

} // namespace quillon
