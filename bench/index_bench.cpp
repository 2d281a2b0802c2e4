// The main list at a million rows: choosing a category from an update text in memory, sorting by
// each column, and a letter view over a large base file, each next to a command-line or
// standard-library peer on the same data.
#include "base/LocalStore.h"
#include "filter/TitleFilters.h"
#include "index/BaseIndex.h"
#include "index/CategoryLoader.h"
#include "index/Fill.h"
#include "index/Formats.h"
#include "index/MainList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <strings.h>
#include <sys/resource.h>

namespace {
using namespace quillon;

// The fixed "now" for the data. Post times fall within 400 days before it, and the sort benchmarks
// give it to the list, so the age texts are the same on every run.
constexpr long long kServerSeconds = 1'765'000'000;

// Synthetic index lines of the service's shape: titles of about 70 bytes starting with a
// capital, a digit or now and then a small letter; attributes of about 130 bytes.
class LineGenerator {
public:
    explicit LineGenerator(unsigned seed)
        : random_(seed)
    {
    }

    std::string Title()
    {
        static const char* words[] = { "Show", "Movie", "Album", "Collection", "Edition", "Remastered", "Complete",
            "Season", "Live", "Documentary", "Archive", "Special", "Extended", "Director", "Anthology", "Concert",
            "Series", "Volume", "Original", "Classic" };
        static const char* tails[] = { "720p.HDTV.x264-GRP", "1080p.BluRay.x264-ABC", "FLAC-2023", "MP3-320",
            "DVDRip.XviD-OLD", "WEB-DL.AAC2.0.H.264", "PROPER.REPACK", "EPUB" };
        std::string title;
        // start is 0 to 99: values 0 to 7 (8%) give a number prefix, 8 to 10 (3%) give "the.", and
        // the rest give one capital letter.
        const unsigned start = random_() % 100;
        if (start < 8)
            title += std::to_string(random_() % 100) + ".";
        else if (start < 11)
            title += "the.";
        else
            title += static_cast<char>('A' + random_() % 26);
        // Words are appended until at least 48 characters, then an episode tag from S10 to S29 and
        // E10 to E89, then one tail.
        while (title.size() < 48) {
            title += words[random_() % std::size(words)];
            title += '.';
        }
        title += "S" + std::to_string(10 + random_() % 20) + "E" + std::to_string(10 + random_() % 80) + ".";
        title += tails[random_() % std::size(tails)];
        return title;
    }

    std::string Line(long long id)
    {
        std::string line = std::to_string(id) + ":" + Title() + ":|";
        // The size ranges from 1000 to 8,000,000,999.
        line += std::to_string(1000 + random_() % 8'000'000'000ULL) + "|0|";
        line += std::to_string(kServerSeconds - static_cast<long long>(random_() % (400LL * 86400))) + "|";
        // The third number is 5,000,000 + id, e.g. 5,000,007 for id 7.
        line += std::to_string(5'000'000 + id) + "|";
        line += "/storage/volume" + std::to_string(random_() % 16) + "/posts/" + std::to_string(random_() % 100000)
            + "/segments/" + std::to_string(random_()) + "|";
        line += "poster" + std::to_string(random_() % 5000) + "@news.example.invalid|";
        // About a quarter of lines end with an extra "|1" field.
        line += (random_() % 4 == 0) ? "|1" : "";
        return line;
    }

private:
    std::mt19937_64 random_;
};

std::string UpdateText(std::size_t lines, unsigned seed, long long firstId)
{
    LineGenerator generator(seed);
    std::string text;
    // 215 bytes are reserved per line so the appends below rarely reallocate.
    text.reserve(lines * 215);
    for (std::size_t i = 0; i < lines; ++i) {
        text += generator.Line(firstId + static_cast<long long>(i));
        text += "\r\n";
    }
    return text;
}

// A base text: latest identifier, then one section per letter enclosed by its marker lines.
std::string BaseText(std::size_t lines, unsigned seed)
{
    LineGenerator generator(seed);
    std::vector<std::string> sections(27);
    for (std::size_t i = 0; i < lines; ++i) {
        std::string line = generator.Line(static_cast<long long>(i));
        const std::size_t colon = line.find(':');
        const char first = line[colon + 1];
        const std::size_t section = (first >= '0' && first <= '9') ? 0
            : (first >= 'A' && first <= 'Z')                       ? first - 'A' + 1
                                                                   : 0;
        sections[section] += line + "\r\n";
    }
    // The first line is the line count followed by "#". Each of the 27 sections then sits between
    // two identical marker lines made from LetterCaption(i).
    std::string text = std::to_string(lines) + "#\r\n";
    for (int i = 0; i < 27; ++i) {
        const std::string marker = std::string("[") + LetterCaption(i) + "]-\r\n";
        text += marker + sections[static_cast<std::size_t>(i)] + marker;
    }
    return text;
}

// Built once through Shared(). The texts stay in memory for the in-process benchmarks and are
// written under folder for the commands. Different seeds and first ids keep the three texts apart.
struct Data {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "quillon-index-bench";
    std::string update; // 1,000,000 lines
    std::string baseText; // 1,000,000 lines in sections
    std::string smallUpdate; // 100,000 lines
    std::string titleFilters;

    Data()
    {
        std::filesystem::create_directories(folder / "Cats" / "Base");
        std::filesystem::create_directories(folder / "Tmp");
        update = UpdateText(1'000'000, 1, 10'000'000);
        baseText = BaseText(1'000'000, 2);
        smallUpdate = UpdateText(100'000, 3, 20'000'000);
        // No generated title contains "NoSuchWord", so with filters on every title is checked but
        // none is hidden.
        for (int i = 0; i < 20; ++i)
            titleFilters += "NoSuchWord" + std::to_string(i) + "\r\n";
        Write(folder / "update.txt", update);
        Write(folder / "Cats" / "Base" / "alt.binaries.bench.txt", baseText);
        Write(folder / "small-update.txt", smallUpdate);
    }
    static void Write(const std::filesystem::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
};

Data& Shared()
{
    static Data data;
    return data;
}

double ChildCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// A command's run; "child_cpu_ms" is the command's own processor time per run, to set beside
// the CPU column of the in-process benchmarks when the machine is busy.
void RunCommand(benchmark::State& state, const std::string& command)
{
    const double before = ChildCpuMs();
    // A non-zero exit marks the benchmark skipped, but the loop continues.
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("command failed");
    state.counters["child_cpu_ms"] = (ChildCpuMs() - before) / static_cast<double>(state.iterations());
}

// The longest stretch without letting window events run, from the start of some work to its
// end: what a user sees as the window not repainting.
class PauseMeter {
public:
    // Start begins a stretch. Each Pump closes the current stretch and begins the next. longest_
    // is never reset, so it keeps the maximum over all iterations. For example, Start at 0 and
    // Pumps at 5 ms and 30 ms give stretches of 5 and 25, leaving 25.
    void Start() { last_ = std::chrono::steady_clock::now(); }
    void Pump()
    {
        const auto now = std::chrono::steady_clock::now();
        longest_ = std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
    }
    double LongestMs() const { return longest_; }

private:
    std::chrono::steady_clock::time_point last_;
    double longest_ = 0;
};

// --- choosing a category ------------------------------------------------------------------

void BM_ChooseFromMemory(benchmark::State& state, bool filtersOn, std::size_t stretches = 0)
{
    Data& data = Shared();
    // Wrapped once outside the loop, so every iteration fills from the same shared text.
    const SharedText latest(data.update);
    const TitleFilterSet filters(data.titleFilters);
    PauseMeter pauses;
    for (auto _ : state) {
        pauses.Start();
        MainList list;
        PosterList posters;
        FillOptions options;
        options.stretches = stretches;
        // With filters off, titleFilter stays empty.
        if (filtersOn)
            options.titleFilter = [&filters](std::string_view title) { return filters.IsTitleFiltered(title); };
        options.pump = [&pauses] {
            pauses.Pump();
            return true;
        };
        std::optional<FilledRows> rows = FillRows(latest, "alt__binaries__bench", posters, options);
        // The names are copied out because *rows is moved into the list on the next line.
        const std::vector<std::string> names = rows->newPosters;
        list.Replace(std::move(*rows));
        posters.ApplyFill(names, false);
        // What the first paint of the list formats: one screen of rows.
        for (std::size_t row = 0; row < 40; ++row)
            for (int column = 0; column < kFilesColumns; ++column)
                benchmark::DoNotOptimize(list.CellText(row, static_cast<FilesColumn>(column)));
        benchmark::DoNotOptimize(list.RowCount());
        pauses.Pump();
    }
    // Set to the generated line count, not read from the list.
    state.counters["rows"] = 1'000'000;
    state.counters["longest_pause_ms"] = pauses.LongestMs();
}
BENCHMARK_CAPTURE(BM_ChooseFromMemory, filters_off, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChooseFromMemory, filters_20, true)->Unit(benchmark::kMillisecond);
// The same in two stretches side by side, whatever the machine's default.
BENCHMARK_CAPTURE(BM_ChooseFromMemory, filters_off_two_stretches, false, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChooseFromMemory, filters_20_two_stretches, true, 2)->Unit(benchmark::kMillisecond);

void BM_WcL(benchmark::State& state)
{
    RunCommand(state, "wc -l " + (Shared().folder / "update.txt").string() + " > /dev/null");
}
BENCHMARK(BM_WcL)->Unit(benchmark::kMillisecond);

// Every view callback does nothing, so the loader benchmarks time no drawing.
class NoView : public IndexView {
public:
    void BeginCategoryLoad() override { }
    void BeginLetterLoad(int) override { }
    void ShowStatus(IndexStatus, char) override { }
    void HideFiles() override { }
    void FillApplied() override { }
    void EnableLetters(const LetterSet&) override { }
    void EndLoad() override { }
    void SelectGroupOption() override { }
};

// Reports no base-file update and no new posts. The update count is whatever the benchmark stores
// in count.
class CachedService : public IndexService {
public:
    std::string count;
    bool UpdateBaseZipFile(std::string_view, std::string_view) override { return false; }
    std::string GetUpdateCount(std::string_view, std::string_view) override { return count; }
    std::string GetLatestNzbs(std::string_view, std::string_view) override { return {}; }
};

// Members are built in declaration order, so every part that loader takes through IndexParts
// exists before loader is built.
struct Window {
    LocalStore store { Shared().folder };
    Runtime runtime;
    CachedService service;
    ProgramState state;
    CategoryList categories;
    MainList files;
    PosterList posters;
    NoView view;
    CategoryLoader loader { IndexParts { runtime, service, store, state, categories, files, posters, view } };
    Window()
    {
        // One category with a count of 1000000. It is then selected, and ChooseCategory and
        // ShowLetter work on it.
        categories.Parse("alt__binaries__bench|1000000|x|x|x|1\r\n", false);
        categories.Select(0);
    }
};

// The whole choice of a category whose update text is cached and current: count test, fill,
// letters from the data and the (cached) base file.
void BM_ChooseCategoryCached(benchmark::State& state)
{
    Window window;
    window.categories.record(0).LatestData = SharedText(Shared().update);
    // Matches the category's count from Parse and the update's 1,000,000 lines.
    window.service.count = "1000000";
    window.loader.ChooseCategory(); // the base file's letters are worked out once
    for (auto _ : state)
        window.loader.ChooseCategory();
    state.counters["rows"] = static_cast<double>(window.files.RowCount());
}
BENCHMARK(BM_ChooseCategoryCached)->Unit(benchmark::kMillisecond);

// --- sorting ------------------------------------------------------------------------------

FilledRows& FilledUpdate()
{
    // Filled once on first use, with category name "c" and default options, and shared by all sort
    // benchmarks and their peers.
    static FilledRows rows = *FillRows(SharedText(Shared().update), "c", PosterList {}, FillOptions {});
    return rows;
}

void BM_SortColumn(benchmark::State& state, FilesColumn column)
{
    PauseMeter pauses;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh list each iteration, so a sort order left by the previous click does not carry
        // over.
        MainList list;
        list.SetServerSeconds(kServerSeconds);
        list.Replace(FilledUpdate());
        if (column == FilesColumn::Name)
            list.ColumnClick(FilesColumn::Size); // so the name click below sorts ascending
        // Set only after the preparatory clicks, so the meter measures only the timed click.
        list.pumpEvents = [&pauses] { pauses.Pump(); };
        pauses.Start();
        state.ResumeTiming();
        list.ColumnClick(column);
        pauses.Pump();
        benchmark::DoNotOptimize(list.Title(0));
    }
    state.counters["longest_pause_ms"] = pauses.LongestMs();
}
BENCHMARK_CAPTURE(BM_SortColumn, size, FilesColumn::Size)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortColumn, age, FilesColumn::Age)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortColumn, nfo, FilesColumn::Nfo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortColumn, name, FilesColumn::Name)->Unit(benchmark::kMillisecond);

// Packs the first sizeof(Key) characters, lowered, with the first character in the highest byte
// and zero bytes padding shorter text. Integer order then follows text order, e.g. "ab" in 8 bytes
// gives 0x6162000000000000.
template <typename Key> Key PackText(const char* text, std::size_t length)
{
    Key key = 0;
    for (std::size_t i = 0; i < sizeof(Key); ++i)
        key = static_cast<Key>((key << 8) | (i < length ? static_cast<unsigned char>(LowerAscii(text[i])) : 0));
    return key;
}

// Peer for the size and age sorts: std::sort over precomputed key-index pairs built from the same
// texts. Building the keys and copying them each iteration are untimed, because std::sort works in
// place.
template <typename Key> void BM_StdSortPairs(benchmark::State& state, FilesColumn column)
{
    const FilledRows& rows = FilledUpdate();
    std::vector<std::pair<Key, std::uint32_t>> keys(rows.records.size());
    char text[64];
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const IndexRecord& r = rows.records[i];
        const std::size_t length = column == FilesColumn::Size ? SizeTextInto(r.size, '.', text)
                                                               : AgeTextInto(r.postSeconds, kServerSeconds, text);
        keys[i] = { PackText<Key>(text, length), static_cast<std::uint32_t>(i) };
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = keys;
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
void BM_StdSortSizeKeys(benchmark::State& state)
{
    // Size uses 16-byte keys and age uses 8-byte keys, so more characters of the size text take
    // part in the order.
    BM_StdSortPairs<unsigned __int128>(state, FilesColumn::Size);
}
void BM_StdSortAgeKeys(benchmark::State& state)
{
    BM_StdSortPairs<std::uint64_t>(state, FilesColumn::Age);
}
BENCHMARK(BM_StdSortSizeKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortAgeKeys)->Unit(benchmark::kMillisecond);

void BM_StrncasecmpSort(benchmark::State& state)
{
    const FilledRows& rows = FilledUpdate();
    const std::string_view text = rows.text.view();
    std::vector<std::string_view> titles;
    for (const IndexRecord& r : rows.records)
        titles.push_back(text.substr(r.lineStart + r.titleOffset, r.titleLength));
    std::vector<std::uint32_t> order(titles.size());
    for (auto _ : state) {
        // Reset every iteration so each sort starts from the same unsorted order.
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<std::uint32_t>(i);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const std::string_view x = titles[a];
            const std::string_view y = titles[b];
            const int c = strncasecmp(x.data(), y.data(), std::min(x.size(), y.size()));
            // Case-insensitive order over the common prefix; when one title is a prefix of the
            // other, the shorter comes first.
            return c != 0 ? c < 0 : x.size() < y.size();
        });
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_StrncasecmpSort)->Unit(benchmark::kMillisecond);

// --- a letter view ------------------------------------------------------------------------

void BM_LetterView(benchmark::State& state)
{
    Window window;
    window.categories.record(0).LatestData = SharedText(Shared().smallUpdate);
    window.state.FirstSortDone = true; // the age sort of the first view is measured above
    // Section 19 is 'S', since 'S' - 'A' + 1 = 19. This untimed first call leaves only the
    // repeated view in the loop.
    window.loader.ShowLetter(19); // the base file's letters are worked out once
    for (auto _ : state)
        window.loader.ShowLetter(19); // "S"
    state.counters["rows"] = static_cast<double>(window.files.RowCount());
}
BENCHMARK(BM_LetterView)->Unit(benchmark::kMillisecond);

void BM_GrepLetter(benchmark::State& state)
{
    const Data& data = Shared();
    // Counts lines containing ":S" in the base file and the small update, using byte comparison
    // under the C locale.
    RunCommand(state,
        "LC_ALL=C grep -c ':S' " + (data.folder / "Cats" / "Base" / "alt.binaries.bench.txt").string() + " "
            + (data.folder / "small-update.txt").string() + " > " + (data.folder / "grep.out").string());
}
BENCHMARK(BM_GrepLetter)->Unit(benchmark::kMillisecond);

// The base file's letter scan, done once per version of the file.
void BM_BaseLetterScan(benchmark::State& state)
{
    // Runs on the in-memory base text, so no file reading is timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(BaseLetters(Shared().baseText));
}
BENCHMARK(BM_BaseLetterScan)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
