// Local search and title filters against ripgrep on the same synthetic index, side by side:
//   local search: a base file of 1,000,000 index lines plus 100,000 update lines, vs `rg -ic TERM`
//   title filters: 20 filters over 1,000,000 titles, vs `rg -icFf FILTERS` on a file of the titles
#include "base/LocalStore.h"
#include "filter/LocalSearch.h"
#include "filter/TitleFilters.h"
#include "index/clsCats.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quillon;

// Base ids run from 1 to 1,000,000 and update ids continue from 1,000,001 to 1,100,000, so no id
// repeats between the two files.
constexpr int kBaseLines = 1'000'000;
constexpr int kUpdateLines = 100'000;

// Mixed-case words give the case-insensitive search and filters work to do. "Matrix" and
// "Reloaded" are here so the first search term can hit.
const char* const kWords[] = {
    "Movie",
    "Show",
    "Series",
    "Season",
    "Complete",
    "Collection",
    "HDTV",
    "x264",
    "XviD",
    "DVDRip",
    "BluRay",
    "1080p",
    "720p",
    "German",
    "French",
    "Dubbed",
    "Subs",
    "Sample",
    "Music",
    "Album",
    "FLAC",
    "MP3",
    "Live",
    "Concert",
    "Documentary",
    "Nature",
    "History",
    "Science",
    "Space",
    "Ocean",
    "Mountain",
    "River",
    "City",
    "Night",
    "Day",
    "Red",
    "Blue",
    "Green",
    "Black",
    "White",
    "Golden",
    "Silver",
    "Return",
    "Rise",
    "Fall",
    "Story",
    "Legend",
    "Chronicles",
    "Edition",
    "Remastered",
    "Extended",
    "Directors",
    "Cut",
    "Part",
    "Vol",
    "Matrix",
    "Reloaded",
    "Revolutions",
    "Journey",
    "Voyage",
    "Empire",
    "Kingdom",
    "Shadow",
    "Light",
};

// Built once on the first Get call. main makes that call before any benchmark runs, so generating
// about 1.1 million lines is never timed, and main removes dir at exit.
class Corpus {
public:
    static Corpus& Get()
    {
        static Corpus corpus;
        return corpus;
    }

    fs::path dir;
    std::string baseText;
    std::string updateText;
    std::string titlesText;
    // Views into titlesText. They stay valid because titlesText is not changed after the
    // constructor fills it.
    std::vector<std::string_view> titles;
    std::string filterText;
    // Names the base file's category and holds the update text in memory; passed to
    // GetLocalSearchResults.
    clsCats category;

private:
    Corpus()
    {
        // The process id keeps concurrent runs from sharing or deleting each other's files.
        dir = fs::temp_directory_path() / ("quillon_filter_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir / "Cats" / "Base");
        // The fixed seed gives every run the same corpus, so hit counts and timings are comparable
        // between runs.
        std::mt19937 random(2024);
        auto title = [&] {
            std::string text;
            // Words are appended until the title reaches at least 60 characters. The separator is
            // "." when random() % 3 == 0, otherwise a space. A year from 1950 to 2024 is then
            // added.
            while (text.size() < 60) {
                if (!text.empty())
                    text += (random() % 3 == 0) ? "." : " ";
                text += kWords[random() % std::size(kWords)];
            }
            text += " " + std::to_string(1950 + random() % 75);
            return text;
        };
        // Returns the whole index line and hands its title back through titleOut, so titles.txt
        // holds exactly the base file's titles.
        auto line = [&](int id, std::string& titleOut) {
            titleOut = title();
            return std::to_string(id) + ":" + titleOut + ":|" + std::to_string(100000 + random() % 900000000) + "|0|"
                + std::to_string(1300000000 + random() % 100000000) + "|" + std::to_string(id * 7 + 3) + "|/storage/"
                + std::to_string(2000 + random() % 24) + "/alt.binaries.bench/" + std::to_string(random())
                + std::to_string(random()) + ".nzb.gz|poster" + std::to_string(random() % 5000)
                + "@example.invalid (Poster Name)|x|y||1";
        };
        std::string t;
        for (int i = 0; i < kBaseLines; ++i) {
            baseText += line(i + 1, t);
            baseText += "\r\n";
            titlesText += t;
            titlesText += "\n";
        }
        for (int i = 0; i < kUpdateLines; ++i) {
            updateText += line(kBaseLines + i + 1, t);
            updateText += "\r\n";
        }
        // Every title was followed by "\n" above, so find never returns npos here, and each view
        // excludes that newline.
        for (std::size_t start = 0; start < titlesText.size();) {
            const std::size_t end = titlesText.find('\n', start);
            titles.emplace_back(titlesText.data() + start, end - start);
            start = end + 1;
        }
        const char* const filters[] = { "sample", "german", "french", "dubbed", "subs", "xxx", "cam", "telesync",
            "korean", "spanish", "italian", "r5", "workprint", "screener", "hdcam", "trailer", "repack", "proper",
            "nordic", "retail" };
        for (const char* filter : filters)
            filterText += std::string(filter) + "\r\n";
        // The file name matches LocalNameProper set below.
        Write(dir / "Cats" / "Base" / "alt.bench.txt", baseText);
        Write(dir / "update.txt", updateText);
        Write(dir / "titles.txt", titlesText);
        std::string rgFilters;
        for (const char* filter : filters)
            rgFilters += std::string(filter) + "\n";
        Write(dir / "filters.txt", rgFilters);
        category.LocalNameProper = "alt.bench";
        category.RemoteName = "alt.binaries.bench";
        // LocalSearch gets the update lines from memory, while ripgrep reads the same bytes from
        // update.txt.
        category.LatestData = SharedText(updateText);
    }

    static void Write(const fs::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
};

// CPU time of waited-for children in milliseconds: seconds × 1000 plus microseconds / 1000. For
// example, 1 s 500,000 µs user time and 250,000 µs system time give 1,750 ms.
double ChildrenCpuMs()
{
    rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Runs a command, its output to a file (so a tool cannot stop early because nobody reads it).
// The machine is shared, so the tool's own CPU time is reported beside the wall time.
void RunCommand(benchmark::State& state, const std::string& command)
{
    // Output goes to rg.out in the corpus folder and stderr is discarded.
    const std::string full = command + " > " + (Corpus::Get().dir / "rg.out").string() + " 2>/dev/null";
    const double cpuBefore = ChildrenCpuMs();
    for (auto _ : state) {
        // Only -1 (the command could not be run) skips. rg -c exits with 1 when nothing matches,
        // which the third term produces, so other exit codes are accepted.
        const int rc = std::system(full.c_str());
        if (rc == -1) {
            state.SkipWithError("command did not run");
            return;
        }
    }
    // The difference spans all iterations, so it is divided by the iteration count to give CPU
    // time per run.
    state.counters["tool_cpu_ms"] = (ChildrenCpuMs() - cpuBefore) / static_cast<double>(state.iterations());
}

// Selected by state.range(0), from 0 to 2: a two-word phrase, a common tag, and text no title
// holds.
const char* const kTerms[] = { "matrix reloaded", "720p", "no such title text" };

void BM_LocalSearch(benchmark::State& state)
{
    Corpus& corpus = Corpus::Get();
    const LocalStore store(corpus.dir);
    const std::string term = kTerms[state.range(0)];
    std::string results;
    for (auto _ : state) {
        results = GetLocalSearchResults(store, corpus.category, term);
        benchmark::DoNotOptimize(results.data());
    }
    // The hit count is taken from the last iteration's results as the number of newlines.
    const auto hits = static_cast<std::size_t>(std::count(results.begin(), results.end(), '\n'));
    state.SetLabel("\"" + term + "\" hits " + std::to_string(hits));
}

void BM_RipgrepLocal(benchmark::State& state)
{
    Corpus& corpus = Corpus::Get();
    const std::string term = kTerms[state.range(0)];
    // The term is single-quoted for the shell, so a phrase with a space stays one pattern. -i
    // ignores case and -c prints a count per file.
    RunCommand(state,
        "rg -ic '" + term + "' " + (corpus.dir / "Cats" / "Base" / "alt.bench.txt").string() + " "
            + (corpus.dir / "update.txt").string());
    state.SetLabel("\"" + term + "\"");
}

void BM_TitleFilters(benchmark::State& state)
{
    Corpus& corpus = Corpus::Get();
    std::size_t hidden = 0;
    for (auto _ : state) {
        // Built inside the loop, so parsing the filter text is timed together with the pass over
        // the titles.
        const TitleFilterSet filters(corpus.filterText);
        hidden = 0;
        for (std::string_view title : corpus.titles)
            hidden += filters.IsTitleFiltered(title) ? 1 : 0;
        benchmark::DoNotOptimize(hidden);
    }
    state.SetLabel("20 filters, hidden " + std::to_string(hidden));
}

void BM_RipgrepFilters(benchmark::State& state)
{
    Corpus& corpus = Corpus::Get();
    // -F takes the patterns as fixed strings, -f reads them one per line from filters.txt, and -i
    // and -c match BM_RipgrepLocal.
    RunCommand(state, "rg -icFf " + (corpus.dir / "filters.txt").string() + " " + (corpus.dir / "titles.txt").string());
}

// DenseRange(0, 2) registers three runs, one per entry of kTerms.
BENCHMARK(BM_LocalSearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RipgrepLocal)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
// The pass alone: one filter that no title holds, so every title is read to its end.
void BM_TitleFiltersNoHit(benchmark::State& state)
{
    Corpus& corpus = Corpus::Get();
    std::size_t hidden = 0;
    for (auto _ : state) {
        // No word in kWords contains "qqqz", and the titles add only separators and digits, so
        // nothing is hidden.
        const TitleFilterSet filters("qqqz\r\n");
        hidden = 0;
        for (std::string_view title : corpus.titles)
            hidden += filters.IsTitleFiltered(title) ? 1 : 0;
        benchmark::DoNotOptimize(hidden);
    }
}
BENCHMARK(BM_TitleFiltersNoHit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TitleFilters)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RipgrepFilters)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Corpus::Get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing at exit.
    fs::remove_all(Corpus::Get().dir, ignored);
    return 0;
}
