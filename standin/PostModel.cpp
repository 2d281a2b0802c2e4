/*
 * Builds every detail of a made-up post deterministically from a seed, a category and a post
 * number. MakePost seeds a Dice stream from those three and draws the title, file count, size,
 * age, poster and flags in a fixed order. MakePost packs the category index and number into the
 * post's identifiers, and LocatePost unpacks them again. Files reseeds from the post id alone, so
 * FileListReply and NzbDocument, which both call it, list the same names and sizes. IndexLine,
 * NfoText and MessageId turn a Post into the text lines the endpoints serve.
 */
#include "PostModel.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace standin {
namespace {

// Scrambles a 64-bit value with an added constant, two xor-shift-multiply rounds and a final
// xor-shift. Unsigned arithmetic wraps, so overflow here is defined. Equal inputs always give
// equal outputs, which is what makes every post repeatable.
std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// A small stream of numbers for one post.
class Dice {
public:
    // The seed is mixed once on entry, so seeds that differ in only a few bits still start far
    // apart.
    explicit Dice(std::uint64_t state)
        : state_(Mix(state))
    {
    }
    // Each call feeds the last output back through Mix, so a value depends only on the seed and on
    // how many draws came before it. Reordering draws in a caller changes every later value.
    std::uint64_t Next() { return state_ = Mix(state_); }
    // The result lies in 0..n-1; n must not be zero.
    std::uint64_t Below(std::uint64_t n) { return Next() % n; }
    // N is the array's compile-time size, so the index is always in range.
    template <class T, std::size_t N> const T& Pick(const std::array<T, N>& items) { return items[Below(N)]; }

private:
    std::uint64_t state_;
};

// Twenty-four characters hold any int64 with its sign (at most 20), so to_chars has room for every
// value.
void AppendNumber(std::string& out, std::int64_t value)
{
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

constexpr std::array<const char*, 64> kWords { "Amber", "Black", "Blue", "Broken", "Cold", "Crimson", "Dark", "Deep",
    "Distant", "Electric", "Empty", "Fallen", "Final", "Frozen", "Golden", "Hidden", "Hollow", "Iron", "Jade", "Kings",
    "Last", "Lost", "Midnight", "Night", "Northern", "Ocean", "Open", "Pale", "Quiet", "Red", "River", "Rising",
    "Savage", "Secret", "Silent", "Silver", "Stone", "Storm", "Summer", "Thunder", "Twisted", "Urban", "Velvet",
    "Violet", "Wild", "Winter", "Wolf", "Yellow", "Zero", "Shadows", "Garden", "Harbor", "Empire", "Mountain", "Signal",
    "Machine", "Dreams", "Voyage", "Legacy", "Horizon", "Echoes", "Frontier", "Island", "Journey" };
constexpr std::array<const char*, 8> kNumbers { "2001", "1984", "24", "300", "7", "12", "101", "42" };
constexpr std::array<const char*, 8> kQualities { "720p", "1080p", "2160p", "DVDRip", "WEB-DL", "BluRay", "HDTV",
    "WEBRip" };
constexpr std::array<const char*, 5> kCodecs { "x264", "x265", "XviD", "H264", "HEVC" };
constexpr std::array<const char*, 10> kReleaseGroups { "GRP", "NTb", "SPARKS", "FLAC", "DIMENSION", "LOL", "KILLERS",
    "AMIABLE", "FGT", "CtrlHD" };
constexpr std::array<const char*, 8> kPosters { "NewsUp <nu@example.invalid>", "yenc@power-post.invalid (poster)",
    "Anonymous <anon@news.invalid>", "Uploader <up@upload.invalid>", "JBinUp.local <jbinup@local.invalid>",
    "Poster <post@example.invalid>", "camelsystem <cs@powerpost.invalid>", "Ghost <ghost@nowhere.invalid>" };
constexpr std::array<const char*, 32> kGroups { "alt.binaries.multimedia", "alt.binaries.teevee", "alt.binaries.e-book",
    "alt.binaries.sounds.mp3", "alt.binaries.hdtv.x264", "alt.binaries.movies.divx", "alt.binaries.boneless",
    "alt.binaries.cores", "alt.binaries.mom", "alt.binaries.pictures.wallpaper", "alt.binaries.games",
    "alt.binaries.console.ps3", "alt.binaries.documentaries", "alt.binaries.anime", "alt.binaries.sounds.flac",
    "alt.binaries.dvd", "alt.binaries.tv", "alt.binaries.linux", "alt.binaries.comics.dcp", "alt.binaries.audiobooks",
    "alt.binaries.e-book.technical", "alt.binaries.ath", "alt.binaries.x264", "alt.binaries.mp3.full_albums",
    "alt.binaries.sounds.lossless", "alt.binaries.movies.x264", "alt.binaries.hdtv", "alt.binaries.misc",
    "alt.binaries.inner-sanctum", "alt.binaries.town", "alt.binaries.etc", "alt.binaries.u-4all" };

// Draws, in order: how the title starts, one to three more words, a year, and then either a music
// tail or a video tail. The draws must keep this order, or every title for a seed changes.
std::string MakeTitle(Dice& dice)
{
    std::string title;
    // Values 0..7 (8 in 100) give a number title that sorts under "#", 8..9 (2 in 100) give the
    // lowercase "the", and the rest give a word.
    const std::uint64_t start = dice.Below(100);
    if (start < 8)
        title = dice.Pick(kNumbers); // a title under "#"
    else if (start < 10)
        title = "the"; // a title that no letter button shows
    else
        title = dice.Pick(kWords);
    const std::uint64_t words = 1 + dice.Below(3);
    for (std::uint64_t i = 0; i < words; ++i) {
        title += ' ';
        title += dice.Pick(kWords);
    }
    title += ' ';
    // Below(67) yields 0..66, so the year runs from 1960 to 2026.
    AppendNumber(title, 1960 + static_cast<std::int64_t>(dice.Below(67)));
    // One title in four ends in "(FLAC)"; Files searches for that text to choose the music layout.
    if (dice.Below(4) == 0) {
        title += " - ";
        title += dice.Pick(kWords);
        title += " (FLAC)";
    } else {
        title += ' ';
        title += dice.Pick(kQualities);
        title += ' ';
        title += dice.Pick(kCodecs);
        title += '-';
        title += dice.Pick(kReleaseGroups);
    }
    return title;
}

// Spaces become dots and parentheses are dropped, e.g. "Red Wolf 1999 - Jade (FLAC)" becomes
// "Red.Wolf.1999.-.Jade.FLAC".
std::string FileBase(const std::string& title)
{
    std::string base;
    for (const char c : title) {
        if (c == ' ')
            base += '.';
        else if (c != '(' && c != ')')
            base += c;
    }
    return base;
}

// Escapes the four characters that may not appear raw in double-quoted XML attributes or text.
// Apostrophes pass through unchanged, which works because NzbDocument quotes every attribute with
// double quotes.
std::string XmlEscape(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

std::string Category::RemoteName() const
{
    // RemoteListName, by contrast, returns the name unencoded.
    return EncodeGroupName(name);
}

// E.g. "alt.binaries.e-book" becomes "alt__binaries__e___book". A hyphen gets three underscores so
// it stays distinct from a dot's two.
std::string EncodeGroupName(const std::string& name)
{
    std::string out;
    for (const char c : name) {
        if (c == '-')
            out += "___";
        else if (c == '.')
            out += "__";
        else
            out += c;
    }
    return out;
}

// Cycles through the 32 names. The first pass is used as is, and later passes get ".2", ".3" and
// so on; e.g. i = 33 gives kGroups[1] + ".2". A count of zero or less gives an empty list.
std::vector<std::string> GroupNames(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string name = kGroups[static_cast<std::size_t>(i) % kGroups.size()];
        if (i >= static_cast<int>(kGroups.size()))
            name += "." + std::to_string(i / static_cast<int>(kGroups.size()) + 1);
        names.push_back(std::move(name));
    }
    return names;
}

Post MakePost(std::uint64_t seed, const Category& category, std::int64_t number)
{
    // The category index is shifted to bit 40 so that it never overlaps the number for any number
    // below kIdStride. Distinct category and number pairs therefore seed distinct streams under
    // one seed.
    Dice dice(seed ^ (static_cast<std::uint64_t>(category.index) << 40) ^ static_cast<std::uint64_t>(number));
    Post post;
    // E.g. category index 2 and number 15 give remoteId 30,000,015 and postId 1,030,000,015;
    // LocatePost reverses both.
    post.remoteId = (category.index + 1) * kIdStride + number;
    post.postId = post.remoteId + kPostIdOffset;
    // The draws after the title follow in a fixed order too; moving one changes every later field
    // of the post.
    post.title = MakeTitle(dice);
    // Files per post: 3..42.
    post.fileCount = 3 + static_cast<int>(dice.Below(40));
    // Each file averages 20 MB to just under 100 MB, multiplied by fileCount.
    post.size
        = static_cast<std::int64_t>(post.fileCount) * (20'000'000 + static_cast<std::int64_t>(dice.Below(80'000'000)));
    // Newer posts have higher numbers: about four minutes apart, with some jitter.
    const std::int64_t age = (category.posts - number) * 240 + static_cast<std::int64_t>(dice.Below(240));
    // The newest post (number == posts) is 0..239 s old, and each step back adds 240 s. E.g. with
    // 1000 posts, number 990 is 2400..2639 s older than kNewestPostDate.
    post.date = kNewestPostDate - age;
    // The last path part is postId % 997, a bucket from 0 to 996.
    post.savePath = "nzb/" + std::to_string(category.id) + "/" + std::to_string(post.postId % 997);
    post.poster = dice.Pick(kPosters);
    // An NFO in four posts of five; the own-group index shape in one post of fifty.
    post.nfo = dice.Below(5) != 0;
    post.ownGroupShape = dice.Below(50) == 0;
    return post;
}

// E.g. 1,030,000,015 minus kPostIdOffset is 30,000,015, giving number 15 and category 30,000,015 /
// kIdStride - 1 = 2. Ids up to kIdStride, and exact multiples of it, give nothing. Only the
// arithmetic shape is checked; whether that category exists or has that many posts is left to the
// caller.
std::optional<std::pair<int, std::int64_t>> LocatePost(std::int64_t id)
{
    if (id > kPostIdOffset)
        id -= kPostIdOffset;
    if (id <= kIdStride)
        return std::nullopt;
    const std::int64_t number = id % kIdStride;
    if (number == 0)
        return std::nullopt;
    return std::make_pair(static_cast<int>(id / kIdStride - 1), number);
}

// E.g. "30000015:Red Wolf 1999 720p x264-GRP:|size|files|date|postid|path|poster||1". With
// ownGroup, the first separator becomes "::" and ":group" is appended. The 160-byte reserve only
// spares reallocations.
std::string IndexLine(const Post& post, const std::string& group, bool ownGroup)
{
    std::string line;
    line.reserve(160);
    AppendNumber(line, post.remoteId);
    line += ownGroup ? "::" : ":";
    line += post.title;
    line += ":|";
    AppendNumber(line, post.size);
    line += '|';
    AppendNumber(line, post.fileCount);
    line += '|';
    AppendNumber(line, post.date);
    line += '|';
    AppendNumber(line, post.postId);
    line += '|';
    line += post.savePath;
    line += '|';
    line += post.poster;
    line += post.nfo ? "||1" : "||0";
    if (ownGroup) {
        line += ':';
        line += group;
    }
    return line;
}

// Only ASCII digits and capitals count, so titles that start with the lowercase "the" from
// MakeTitle fall under no letter.
std::string LetterOf(const std::string& title)
{
    if (title.empty())
        return {};
    const char first = title.front();
    if (first >= '0' && first <= '9')
        return "#";
    if (first >= 'A' && first <= 'Z')
        return std::string(1, first);
    return {};
}

namespace {

// How a post's file names are spelt: as posted, with underscores, in capitals, or quoted with
// the HTML entity some indexers leave in names taken from subjects.
enum class NameStyle { Plain, Underscores, Capitals, Quoted };

// Underscores replaces only the dots before the last one, so the extension survives:
// "Red.Wolf.1999.rar" becomes "Red_Wolf_1999.rar". A name without a dot has rfind return npos, the
// loop never runs, and the name is unchanged. Capitals raises ASCII letters, the extension
// included.
std::string Styled(const std::string& name, NameStyle style)
{
    switch (style) {
    case NameStyle::Underscores: {
        std::string out = name;
        const std::size_t last = out.rfind('.');
        for (std::size_t i = 0; i < last && last != std::string::npos; ++i)
            if (out[i] == '.')
                out[i] = '_';
        return out;
    }
    case NameStyle::Capitals: {
        std::string out = name;
        for (char& c : out)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
        return out;
    }
    case NameStyle::Quoted:
        return "&#34;" + name + "&#34;";
    case NameStyle::Plain:
        break;
    }
    return name;
}

// The format must take exactly one int. The output is cut to 31 characters by the buffer.
std::string Numbered(const char* format, int number)
{
    char text[32];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

// The par2 set: the index file, then recovery volumes of growing size ("vol00+01", "vol01+02",
// "vol03+04", ...).
void AddPar2Set(std::vector<PostFile>& files, const std::string& base, std::int64_t dataSize, int volumes)
{
    // The index file has a fixed size of 40,000 bytes.
    files.push_back({ base + ".par2", 40000 });
    int first = 0;
    // With volumes = 3 the sizes are dataSize / 100 times 1, 2 and 4, each plus 40,000.
    for (int v = 0, blocks = 1; v < volumes; ++v, blocks *= 2) {
        files.push_back(
            { base + Numbered(".vol%02d", first) + Numbered("+%02d.par2", blocks), dataSize / 100 * blocks + 40000 });
        first += blocks;
    }
}

} // namespace

std::vector<PostFile> Files(const Post& post)
{
    // The layout follows from the post id alone, so the file list and the NZB always agree.
    Dice dice(static_cast<std::uint64_t>(post.postId) * 0x9E3779B97F4A7C15ull);
    // Five draws in eight give Plain outright; otherwise a second draw picks any of the four
    // styles, Plain included, so Plain comes out 23 times in 32. Only that branch draws twice,
    // which shifts every later draw.
    const NameStyle style = static_cast<NameStyle>(dice.Below(8) < 5 ? 0 : dice.Below(4));
    const std::string base = FileBase(post.title);
    const bool music = post.title.find("(FLAC)") != std::string::npos;
    // fileCount 3..42 gives 1..40 volumes. E.g. fileCount 10 and size 500,000,000 give 8 volumes
    // of 55,555,555 bytes each, since the size is split over volumes + 1 shares.
    const int volumes = std::max(1, post.fileCount - 2);
    const std::int64_t volumeSize = post.size / (volumes + 1);
    std::vector<PostFile> files;
    // Every name passes through Styled, "folder.jpg" and the par2 names included.
    auto add = [&files, style](std::string name, std::int64_t size) { files.push_back({ Styled(name, style), size }); };

    if (post.nfo)
        add(base + ".nfo", 2000 + post.postId % 3000);
    if (music) {
        add(base + ".sfv", 40 + 30 * volumes);
        for (int t = 1; t <= volumes; ++t)
            add(Numbered("%02d - ", t) + base + ".flac", volumeSize);
        add(base + ".cue", 1500);
        add(base + ".log", 4000);
        add(base + ".m3u", 60 + 40 * volumes);
        add("folder.jpg", 90000 + post.postId % 50000);
    } else if (dice.Below(2) == 0) {
        // New-style volume names.
        add(base + ".sfv", 40 + 30 * volumes);
        // Volume numbers switch to three digits once there are 100 or more.
        const char* format = volumes < 100 ? ".part%02d.rar" : ".part%03d.rar";
        for (int v = 1; v <= volumes; ++v)
            add(base + Numbered(format, v), volumeSize);
        if (dice.Below(3) == 0)
            add(base + "-sample.mkv", volumeSize / 20 + 1000);
    } else {
        // Old-style volume names: .rar, then .r00, .r01, ...
        add(base + ".sfv", 40 + 30 * volumes);
        // v = 0 gives ".rar", v = 1 gives ".r00", and so on.
        for (int v = 0; v < volumes; ++v)
            add(v == 0 ? base + ".rar" : base + Numbered(".r%02d", v - 1), volumeSize);
        if (dice.Below(3) == 0)
            add(base + ".sample.avi", volumeSize / 20 + 1000);
    }
    // The par2 set is built apart and then re-added through add, so its names get the same style
    // as the rest.
    std::vector<PostFile> par2;
    AddPar2Set(par2, base, volumeSize * volumes, 1 + static_cast<int>(dice.Below(4)));
    for (PostFile& file : par2)
        add(file.name, file.size);
    return files;
}

// Takes the names and sizes from Files. The NFO flag and the file count are not part of the header
// fields.
std::string FileListReply(const Post& post)
{
    std::string reply = std::to_string(post.remoteId) + "|" + post.title + "|" + std::to_string(post.size) + "|"
        + std::to_string(post.date) + "|" + std::to_string(post.postId) + "|" + post.savePath + "|" + post.poster;
    for (const PostFile& file : Files(post))
        reply += "*" + file.name + "%" + std::to_string(file.size);
    return reply;
}

// Lines end in CR LF except the last rule. The size is in whole MB, truncated, e.g. 1,234,567,890
// bytes gives 1234 MB.
std::string NfoText(const Post& post)
{
    std::string text = "-------------------------------------------------------------\r\n";
    text += "  " + post.title + "\r\n";
    text += "-------------------------------------------------------------\r\n";
    text += "  Size ......: " + std::to_string(post.size / 1'000'000) + " MB\r\n";
    text += "  Files .....: " + std::to_string(post.fileCount) + "\r\n";
    text += "  Poster ....: " + post.poster + "\r\n";
    text += "  Post id ...: " + std::to_string(post.postId) + "\r\n";
    text += "-------------------------------------------------------------";
    return text;
}

// E.g. postId 1030000015, file 2, segment 3 of 5 gives "qs1030000015.2.3of5@" followed by
// kMessageIdDomain.
std::string MessageId(std::int64_t postId, int file, std::int64_t segment, std::int64_t segments)
{
    return "qs" + std::to_string(postId) + "." + std::to_string(file) + "." + std::to_string(segment) + "of"
        + std::to_string(segments) + "@" + kMessageIdDomain;
}

std::string NzbDocument(const Post& post, const std::string& group)
{
    std::string doc = "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n"
                      "<!DOCTYPE nzb PUBLIC \"-//newzBin//DTD NZB 1.1//EN\" "
                      "\"http://www.newzbin.com/DTD/nzb/nzb-1.1.dtd\">\r\n"
                      "<nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">\r\n";
    const std::vector<PostFile> files = Files(post);
    const auto total = files.size();
    for (std::size_t i = 0; i < total; ++i) {
        const PostFile& file = files[i];
        const std::int64_t segments = file.Segments();
        const std::string subject = post.title + " [" + std::to_string(i + 1) + "/" + std::to_string(total) + "] - \""
            + file.name + "\" yEnc (1/" + std::to_string(segments) + ")";
        doc += "<file poster=\"" + XmlEscape(post.poster) + "\" date=\"" + std::to_string(post.date) + "\" subject=\""
            + XmlEscape(subject) + "\">\r\n";
        doc += "<groups>\r\n<group>" + XmlEscape(group) + "</group>\r\n</groups>\r\n<segments>\r\n";
        for (std::int64_t s = 1; s <= segments; ++s) {
            // Every segment but the last is full. E.g. a 2,000,000-byte file has 3 segments:
            // 768,000, 768,000 and 464,000 bytes.
            const std::int64_t bytes = s < segments ? kSegmentBytes : file.size - (segments - 1) * kSegmentBytes;
            // Article size: yEnc grows the data by about 2 % plus headers.
            doc += "<segment bytes=\"" + std::to_string(bytes + bytes / 50 + 400) + "\" number=\"" + std::to_string(s)
                + "\">" + MessageId(post.postId, static_cast<int>(i + 1), s, segments) + "</segment>\r\n";
        }
        doc += "</segments>\r\n</file>\r\n";
    }
    // The comment sits just before the closing tag.
    doc += "<!-- Generated by the Quillon stand-in service -->\r\n</nzb>\r\n";
    return doc;
}

} // namespace standin
