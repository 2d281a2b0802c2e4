// The post customiser on a 10,000-file post: the reply parsed, every name classified, the totals
// and kind list made and a screenful of rows given their texts, against splitting the same reply
// into its records and fields with std::string_view. Also the file-kind rule per name.
#include "nzb/Customiser.h"
#include "nzb/FileKind.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quillon;

constexpr int kFiles = 10'000;
constexpr std::size_t kVisibleRows = 30;

// Names as posts hold them: RAR volumes both ways, par2 sets, NFO, SFV, samples, names with
// underscores, capitals and entities.
std::string FileName(int i)
{
    const std::string base
        = (i % 7 == 0) ? "Some_Long_Release_Name_2024_1080p_WEB_DL" : "Some.Long.Release.Name.2024.1080p.WEB-DL";
    char number[16];
    std::snprintf(number, sizeof number, "%03d", i % 1000);
    switch (i % 10) {
    case 0:
        return base + ".part" + number + ".rar";
    case 1:
        return base + ".r" + std::string(number).substr(1);
    case 2:
        return base + ".vol" + number + "+" + number + ".PAR2";
    case 3:
        return "&#34;" + base + ".nfo&#34;";
    case 4:
        return base + "-sample.mkv";
    case 5:
        return base + ".sfv";
    case 6:
        return base + ".rar";
    case 7:
        return base + " [" + number + "/999] - \"" + base + ".7z\" yEnc";
    case 8:
        return "folder.jpg";
    default:
        return base + ".part" + number + ".rar.par2";
    }
}

const std::string& Reply()
{
    static const std::string reply = [] {
        std::string text
            = "10001405|Some Long Release Name|7500000000|1796083200|1010001405|nzb/1/2|Poster <p@x.invalid>";
        for (int i = 0; i < kFiles; ++i)
            text += "*" + FileName(i) + "%" + std::to_string(750'000 + i * 37);
        return text;
    }();
    return reply;
}

void SplitIntoFields(benchmark::State& state)
{
    const std::string_view reply = Reply();
    for (auto _ : state) {
        std::size_t fields = 0;
        std::size_t bytes = 0;
        std::size_t start = 0;
        for (;;) {
            const std::size_t star = reply.find('*', start);
            const std::string_view record = reply.substr(start, star == std::string_view::npos ? star : star - start);
            const std::size_t percent = record.find('%');
            if (percent != std::string_view::npos) {
                const std::string_view name = record.substr(0, percent);
                const std::string_view size = record.substr(percent + 1);
                bytes += name.size() + size.size();
                fields += 2;
            }
            if (star == std::string_view::npos)
                break;
            start = star + 1;
        }
        benchmark::DoNotOptimize(fields);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(SplitIntoFields)->Unit(benchmark::kMicrosecond);

void ShowInCustomiser(benchmark::State& state)
{
    for (auto _ : state) {
        // The fetched reply is moved in, as the window does; its copy is not timed.
        state.PauseTiming();
        std::string reply = Reply();
        state.ResumeTiming();
        PostCustomiser customiser;
        customiser.DisplayInCustomiser(std::move(reply));
        // What the list paints: the visible rows' texts.
        std::size_t shown = 0;
        for (std::size_t row = 0; row < kVisibleRows && row < customiser.RowCount(); ++row)
            shown += customiser.ShownName(row).size() + customiser.SizeColumnText(row).size();
        benchmark::DoNotOptimize(shown);
        benchmark::DoNotOptimize(customiser.KindList().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Reply().size()));
}
BENCHMARK(ShowInCustomiser)->Unit(benchmark::kMicrosecond);

void FileKindPerName(benchmark::State& state)
{
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i)
        names.push_back(FileName(i));
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(get_fileview_icon(names[next]));
        next = next + 1 == names.size() ? 0 : next + 1;
    }
}
BENCHMARK(FileKindPerName)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
