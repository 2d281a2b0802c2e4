/*
 * Checks get_fileview_icon, which maps a file name to a kind number. It is checked against a table
 * of names, and against ReferenceKind, a literal reading of the rule run over every name made of
 * three fragments from a list. NormaliseFileName and LastRarVolumeTail, two steps the rule relies
 * on, are checked on their own.
 */
#include "nzb/FileKind.h"

#include "filter/RegularExpressions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

struct KindCase {
    const char* name;
    int kind;
};

TEST(FileKind, NamesOfEveryKind)
{
    const KindCase cases[] = {
        { "movie.part01.rar", 17 }, // a bare ".rar" ending matches no test: the default
        { "file.vol03+04.par2", 15 }, { "notes.txt", 34 }, { "image.jpeg", 29 }, { "clip.ts", 42 },
        { "x.r07", 17 }, // test 18: test 1 needs a character after the digits
        { "x.r07.par2", 15 }, // the ".r07" match holds "par2"
        { "x.r07 yenc", 17 }, // test 1
        { "movie.r00.sample.mkv", 17 }, // test 1 beats everything after it
        { "movie.rar [1/9]", 17 }, { "movie.rar-", 17 }, { "MOVIE.PAR2", 15 }, { "movie.par2 (1/1)", 15 },
        { "movie.zip.par2", 15 }, // ".par2" before the archive tests
        { "movie.7z", 16 }, { "movie.zipyenc ", 16 }, { "movie.sfv", 18 }, { "movie.srr", 18 }, { "cover.bmp", 28 },
        { "cover.gif", 29 }, { "cover.jpg", 29 }, { "readme.txt.jpg", 34 }, // ".txt" is tested before ".jpg"
        { "album.log", 34 }, { "album.m3u", 34 }, { "album.cue", 34 }, { "Movie.NFO", 34 }, { "letter.doc", 35 },
        { "letter.rtf", 35 }, { "book.pdf", 37 }, { "file_id.diz", 34 }, { "post.nzb", 33 }, { "app.dmg", 17 },
        { "app.sit", 17 }, { "disk.img", 17 }, { "song.aac", 31 }, { "song.ape", 31 }, { "song.flac", 31 },
        { "set.p01", 15 }, // test 19
        { "song.mp3", 36 }, { "help.chm", 38 }, { "scan.djvu", 39 }, { "page.html", 40 }, { "clip.mpg", 41 },
        { "clip.avi", 41 }, { "clip.mov", 41 }, { "clip.mkv", 42 }, { "unknown.bin", 17 }, { "", 17 },
        { "Movie_Sample.MKV", 42 }, // upper case and underscores
        { "my-movie.vol+1", 15 }, // "+" and ".vol"
        { "it''s.r''01 x", 17 }, // "''" goes before the tests run
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(get_fileview_icon(c.name), c.kind) << c.name;
}

TEST(FileKind, NormalisedName)
{
    // Removes "''", turns '_' and '-' into blanks and lowercases: "It''s_A-Test.RAR" gives "its a
    // test.rar".
    EXPECT_EQ(NormaliseFileName("It''s_A-Test.RAR"), "its a test.rar");
}

TEST(FileKind, RarVolumeTailIsTheLastMatchOfThePattern)
{
    // Each text is compared with the last match of "\.r\d+.+" from the regex helper. The cases
    // include newlines, several matches in one text, and strings too short to match.
    const char* texts[] = { "a.r01x", "a.r01", "a.r1", "a.r12", ".r1.r2x", "a.R05.part", "x.r1\nb.r22 c", "a.r\nb.r0\n",
        "a.rx1.r9zz", "", ".r", "..r11" };
    for (const char* text : texts)
        EXPECT_EQ(std::string(LastRarVolumeTail(text)), RegexLastMatch("\\.r\\d+.+", text, true)) << text;
}

// The rule read literally, test by test, as a check on the one-pass version.
int ReferenceKind(std::string_view fileName)
{
    // Every check below looks at the normalised name.
    const std::string n = NormaliseFileName(fileName);
    auto any = [&n](const std::vector<const char*>& parts) {
        for (const char* part : parts)
            if (n.find(part) != std::string::npos)
                return true;
        return false;
    };
    // True when a digit follows the two characters of the last occurrence of mark. Only the last
    // occurrence counts, so ".r1.rx" gives false.
    auto digitAfterLast = [&n](const char* mark) {
        const std::size_t at = n.rfind(mark);
        return at != std::string::npos && at + 2 < n.size() && n[at + 2] >= '0' && n[at + 2] <= '9';
    };
    const std::string match = RegexLastMatch("\\.r\\d+.+", n, true);
    // The first rule: a ".r<digits><more>" tail that holds no "par2". "x.r07 yenc" passes,
    // "x.r07.par2" fails, and "x.r07" has nothing after the digits.
    if (!match.empty() && match.find("par2") == std::string::npos)
        return 17;
    // "+" together with ".vol" anywhere, or any par2 form, gives 15.
    if ((any({ "+" }) && any({ ".vol" }))
        || any({ "par2[", ".par ", "par2 ", ".pary", ".par2 ", ".par2", ".par2[", ".par2y", ".par2-" }))
        return 15;
    // Tried in list order and the first hit wins, so ".txt" coming before ".jpg" gives
    // "readme.txt.jpg" the kind 34.
    const std::vector<std::pair<std::vector<const char*>, int>> middle = {
        { { ".zip", ".7z", ".zipyenc " }, 16 },
        { { ".rar ", "raryenc", ".rar-", ".rar[" }, 17 },
        { { ".sfv", ".srr" }, 18 },
        { { ".raryenc " }, 17 },
        { { ".bmp" }, 28 },
        { { ".gif" }, 29 },
        { { ".txt" }, 34 },
        { { ".jpg", ".jpeg" }, 29 },
        { { ".log", ".m3u", ".cue", ".nfo" }, 34 },
        { { ".doc", ".rtf" }, 35 },
        { { ".pdf" }, 37 },
        { { ".diz" }, 34 },
        { { ".nzb" }, 33 },
        { { ".dmg", ".sit", ".img" }, 17 },
        { { ".aac", ".ape", ".flac" }, 31 },
    };
    for (const auto& [parts, kind] : middle)
        if (any(parts))
            return kind;
    // The digit checks run only after the whole middle list. So "set.p01" is 15, and so is
    // "set.p01.mp3", rather than 36.
    if (digitAfterLast(".r"))
        return 17;
    if (digitAfterLast(".p"))
        return 15;
    const std::vector<std::pair<std::vector<const char*>, int>> last = {
        { { ".mp3" }, 36 },
        { { ".chm" }, 38 },
        { { ".djvu" }, 39 },
        { { ".html" }, 40 },
        { { ".mpg", ".avi", ".mov" }, 41 },
        { { ".mkv", ".ts" }, 42 },
    };
    for (const auto& [parts, kind] : last)
        if (any(parts))
            return kind;
    // Nothing matched: 17, which the empty name and "unknown.bin" also get.
    return 17;
}

TEST(FileKind, AgreesWithTheRuleReadLiterallyOverCombinedNames)
{
    // The fragments include upper case, separators and "''" that normalising changes, plus a
    // newline. Their combinations probe both the rule order and the regex tail.
    const std::vector<std::string> parts = { "Movie", ".r0", ".r12", ".R3x", ".par2", ".PAR2", "par2[", ".vol", "+",
        ".rar", ".rar ", "-", "_", "''", "raryenc", ".zip", ".7z", ".sfv", ".txt", ".jpg", ".nfo", ".p0", ".p", ".mp3",
        ".mkv", ".ts", ".flac", ".img", " ", "[1/2]", ".html", ".avi", ".nzb", ".diz", ".djvu", ".chm", ".pdf", "y",
        "\n", "RarYEnc", ".RAR[" };
    // 41 fragments taken three at a time, in order: 68921 names.
    for (const std::string& a : parts)
        for (const std::string& b : parts)
            for (const std::string& c : parts) {
                const std::string name = a + b + c;
                // ASSERT stops at the first disagreement, so one broken rule does not print tens
                // of thousands of failures.
                ASSERT_EQ(get_fileview_icon(name), ReferenceKind(name)) << name;
            }
}

} // namespace
} // namespace quillon
