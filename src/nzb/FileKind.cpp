#include "nzb/FileKind.h"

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

// What one pass over a normalised name finds: the texts the kind tests look for.
struct NameMarks {
    bool plus = false, vol = false, par2 = false, zip = false, rarMark = false, check = false;
    bool bmp = false, gif = false, txt = false, jpeg = false, textOther = false, doc = false, pdf = false;
    bool diz = false, nzb = false, diskImage = false, lossless = false, mp3 = false, chm = false, djvu = false;
    bool html = false, video = false, matroska = false;
    bool rarVolume = false; // a ".r" followed by a digit somewhere
    std::size_t lastDotR = std::string_view::npos;
    std::size_t lastDotP = std::string_view::npos;
};

bool At(std::string_view name, std::size_t at, std::string_view part)
{
    return name.compare(at, part.size(), part) == 0;
}

// The extension-like texts after the "." at `dot`.
void MarkAfterDot(std::string_view s, std::size_t dot, NameMarks& m)
{
    const std::size_t i = dot + 1;
    if (i >= s.size())
        return;
    switch (s[i]) {
    case 'r':
        m.lastDotR = dot;
        if (i + 1 < s.size() && IsDigit(s[i + 1]))
            m.rarVolume = true;
        m.rarMark = m.rarMark || At(s, i, "rar ") || At(s, i, "rar-") || At(s, i, "rar[");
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

NameMarks ScanName(std::string_view s)
{
    NameMarks m;
    for (std::size_t i = 0; i < s.size(); ++i) {
        switch (s[i]) {
        case '.':
            MarkAfterDot(s, i, m);
            break;
        case '+':
            m.plus = true;
            break;
        case 'p':
            m.par2 = m.par2 || At(s, i, "par2[") || At(s, i, "par2 ");
            break;
        case 'r':
            m.rarMark = m.rarMark || At(s, i, "raryenc");
            break;
        default:
            break;
        }
    }
    return m;
}

bool DigitAfter(std::string_view s, std::size_t dot)
{
    return dot != std::string_view::npos && dot + 2 < s.size() && IsDigit(s[dot + 2]);
}

int KindOfNormalised(std::string_view s)
{
    const NameMarks m = ScanName(s);
    if (m.rarVolume) { // test 1 can hold only where a ".r" is followed by a digit
        const std::string_view tail = LastRarVolumeTail(s);
        if (!tail.empty() && tail.find("par2") == std::string_view::npos)
            return kKindArchive;
    }
    // ".par2 ", ".par2[", ".par2y", ".par2-" all hold ".par2"; ".zipyenc " holds ".zip", and
    // ".raryenc " (test 6) holds "raryenc" (test 4), so those needles need no marks of their own.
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

// Writes the normalised name into `out` (as long as `name`); returns its length.
std::size_t NormaliseInto(std::string_view name, char* out)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '\'' && i + 1 < name.size() && name[i + 1] == '\'') {
            ++i;
            continue;
        }
        out[n++] = (c == '_' || c == '-') ? ' ' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    return n;
}

} // namespace

std::string NormaliseFileName(std::string_view name)
{
    std::string out(name.size(), '\0');
    out.resize(NormaliseInto(name, out.data()));
    return out;
}

int get_fileview_icon(std::string_view fileName)
{
    // The tests look at the normalised name; short names are normalised on the stack.
    constexpr std::size_t kStackName = 512;
    if (fileName.size() <= kStackName) {
        char buffer[kStackName];
        return KindOfNormalised(std::string_view(buffer, NormaliseInto(fileName, buffer)));
    }
    return KindOfNormalised(NormaliseFileName(fileName));
}

} // namespace quillon
