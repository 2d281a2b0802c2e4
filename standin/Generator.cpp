/*
 * Builds every file of a data folder from GenerateOptions alone. Generate writes the config, then,
 * for each category, derives its size from the seed, renders its base text with BaseText, stores
 * it zipped and plain, and writes its newest posts as update lines; after that it writes the
 * category list, the picture archive, the help text and the software files. BaseText, Bitmap and
 * BinaryFile use no other input than their arguments, so a rerun rewrites identical bytes.
 */
#include "Generator.h"

#include "DataStore.h"
#include "PostModel.h"
#include "ZipWriter.h"

#include <array>
#include <string_view>

namespace standin {
namespace fs = std::filesystem;

namespace {

// Index 0 holds titles filed under "#", and 1 to 26 hold the letters in order.
constexpr int kSections = 27; // "#", then "A".."Z"

// Gives -1 when LetterOf finds no letter, so BaseText files that post among the unsorted lines
// ahead of every section.
int SectionOf(const std::string& title)
{
    const std::string letter = LetterOf(title);
    if (letter.empty())
        return -1;
    // A letter such as "C" maps to 'C' - 'A' + 1 = 3; SectionName turns 3 back into "C".
    return letter == "#" ? 0 : letter[0] - 'A' + 1;
}

std::string SectionName(int section)
{
    return section == 0 ? "#" : std::string(1, static_cast<char>('A' + section - 1));
}

// Bytes of every value, in an order that depends on the name, so a download can be checked byte
// for byte.
// A file that starts as a program of the platform does ("MZ" for the Windows libraries, the ELF
// header for a Linux program) followed by bytes derived from its name.
std::string BinaryFile(const std::string& name, std::size_t size, std::string_view magic = "MZ")
{
    std::string bytes(size, '\0');
    // Hashes the name byte by byte into the seed of the generator below, so each file name gives
    // its own stream of bytes.
    std::uint32_t state = 2166136261u;
    for (const char c : name)
        state = (state ^ static_cast<unsigned char>(c)) * 16777619u;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        // The first 256 bytes count up 0 to 255, and later bytes take bits 16 to 23 of each linear
        // congruential step.
        bytes[i] = static_cast<char>(i < 256 ? i : (state >> 16) & 0xFF);
    }
    // The magic overwrites only the start of the counting run, so the size stays as requested.
    bytes.replace(0, magic.size(), magic);
    return bytes;
}

// A small 24-bit BMP picture in one colour with a stripe.
std::string Bitmap(int width, int height, std::uint32_t colour)
{
    // Rows are padded to a multiple of 4 bytes: a width of 234 gives 702 bytes of pixels, rounded
    // up to 704.
    const int rowBytes = (width * 3 + 3) & ~3;
    const std::uint32_t imageSize = static_cast<std::uint32_t>(rowBytes * height);
    std::string out;
    auto put16 = [&out](unsigned v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    auto put32 = [&put16](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    out += "BM";
    // The total file size is the 14-byte file header plus the 40-byte info header (54) plus the
    // pixel rows.
    put32(54 + imageSize);
    put32(0);
    put32(54);
    put32(40);
    put32(static_cast<std::uint32_t>(width));
    // A positive height stores the rows bottom-up, in the order the loop below writes them.
    put32(static_cast<std::uint32_t>(height));
    put16(1);
    put16(24);
    put32(0);
    put32(imageSize);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            // Blocks of 10 by 10 pixels turn white where the sum of their block column and block
            // row is a multiple of 4, which gives diagonal white bands.
            const bool stripe = (x / 10 + y / 10) % 4 == 0;
            const std::uint32_t c = stripe ? 0xFFFFFF : colour;
            // Pixels are written blue, green, red, so 0x3366CC comes out as the bytes CC 66 33.
            row.push_back(static_cast<char>(c & 0xFF));
            row.push_back(static_cast<char>((c >> 8) & 0xFF));
            row.push_back(static_cast<char>((c >> 16) & 0xFF));
        }
        row.resize(static_cast<std::size_t>(rowBytes), '\0');
        out += row;
    }
    return out;
}

std::string HelpText()
{
    return "Getting Started|Choose a category on the left; its newest posts are listed on the right.\r\n"
           "Letters|The letter buttons show the posts whose titles start with that letter.\r\n"
           "Searching|Type at least three characters and press Go. Group searches the chosen category, Global "
           "searches them all.\r\n"
           "Downloading|Select up to 25 posts and choose Nzb Actions, Download.\r\n"
           "Customising|View Files lists the files of one post; tick the ones you want and press Export.\r\n";
}

} // namespace

std::string BaseText(std::uint64_t seed, const Category& category)
{
    std::array<std::string, kSections> sections;
    std::string unsorted;
    // Only the older posts, 1 through posts - updates, go into the base; Generate writes the rest
    // to updates.txt.
    const std::int64_t inBase = category.posts - category.updates;
    const std::string group = category.RemoteName();
    for (std::int64_t k = 1; k <= inBase; ++k) {
        const Post post = MakePost(seed, category, k);
        const int section = SectionOf(post.title);
        std::string& into = section < 0 ? unsorted : sections[static_cast<std::size_t>(section)];
        into += IndexLine(post, group, post.ownGroupShape);
        into += "\r\n";
    }
    // The header line holds the latest id in the base followed by "#"; after it come the unsorted
    // lines, which belong to no marker.
    std::string text = std::to_string(category.BaseLatestId()) + "#\r\n";
    text += unsorted;
    for (int s = 0; s < kSections; ++s) {
        const std::string& lines = sections[static_cast<std::size_t>(s)];
        if (lines.empty())
            continue;
        const std::string marker = "[" + SectionName(s) + "]-\r\n";
        text += marker;
        text += lines;
        text += marker; // a section runs up to the next copy of its own marker
    }
    return text;
}

void Generate(const fs::path& folder, const GenerateOptions& options)
{
    fs::create_directories(folder);
    // The keys written here are the ones StoreConfig holds.
    WriteWholeFile(folder / "standin.conf",
        "seed=" + std::to_string(options.seed) + "\nadmin_key=" + options.adminKey + "\nversion=" + options.version
            + "\n");
    std::string list;
    const std::vector<std::string> names = GroupNames(options.categories);
    for (int i = 0; i < options.categories; ++i) {
        Category category;
        category.index = i;
        category.name = names[static_cast<std::size_t>(i)];
        category.id = 100 + i * 7;
        if (i == 0) {
            category.posts = options.bigPosts;
        } else {
            // A quarter to twice the typical size, the same for the same seed.
            const std::uint64_t spread = (options.seed * 2654435761u + static_cast<std::uint64_t>(i) * 40503u) % 1000;
            // With posts 5000 this is 1250 + 8750 * spread / 1000, so it runs from 1250 (spread 0)
            // to 9991 (spread 999); spread 500 gives 5625. The result is never below 1.
            category.posts = std::max<std::int64_t>(
                1, options.posts / 4 + options.posts * 7 / 4 * static_cast<std::int64_t>(spread) / 1000);
        }
        // A category smaller than the update count keeps no posts in its base.
        category.updates = std::min(options.updates, category.posts);
        list += std::to_string(i) + "|" + category.name + "|" + std::to_string(category.posts) + "|"
            + std::to_string(category.updates) + "|" + std::to_string(category.id) + "\n";

        const fs::path catFolder = folder / "cats" / category.name;
        const std::string text = BaseText(options.seed, category);
        ZipWriter zip;
        // Base text over 16 MiB, such as the first category's, is compressed at level 1 to keep
        // generation quick; smaller text uses level 6.
        zip.Add(category.name + ".txt", text, text.size() > (16u << 20) ? 1 : 6);
        WriteWholeFile(catFolder / "base.zip", zip.Finish());
        WriteWholeFile(catFolder / "base.txt", text);

        std::string updates;
        const std::string group = category.RemoteName();
        for (std::int64_t k = category.posts - category.updates + 1; k <= category.posts; ++k)
            updates += IndexLine(MakePost(options.seed, category, k), group, false) + "\r\n";
        WriteWholeFile(catFolder / "updates.txt", updates);
    }
    WriteWholeFile(folder / "categories.txt", list);

    ZipWriter adds;
    const std::array<std::uint32_t, 4> colours { 0x3366CC, 0xCC6633, 0x33AA55, 0x9933CC };
    for (std::size_t i = 0; i < colours.size(); ++i)
        adds.Add("add" + std::to_string(i + 1) + ".bmp", Bitmap(234, 60, colours[i]), 6);
    WriteWholeFile(folder / "adds" / "Adds.zip", adds.Finish());
    WriteWholeFile(folder / "help.txt", HelpText());

    const fs::path software = folder / "software";
    WriteWholeFile(software / "Version.txt", options.version);
#if defined(_WIN32)
    WriteWholeFile(software / "Quillon.exe", BinaryFile("Quillon.exe", 300000));
#else
    // The escape and "ELF" are separate literals because "\x7fELF" would read the E as part of the
    // hex escape; the length of 4 keeps the 0x7F byte and the three letters.
    WriteWholeFile(software / "Quillon.exe",
        BinaryFile("Quillon.exe", 300000,
            std::string_view("\x7f"
                             "ELF",
                4)));
#endif
    WriteWholeFile(software / "unrar.dll", BinaryFile("unrar.dll", 180000));
    WriteWholeFile(software / "vbuzip10.dll", BinaryFile("vbuzip10.dll", 140000));
    WriteWholeFile(software / "Helper.dll", BinaryFile("Helper.dll", 40000));
}

} // namespace standin
