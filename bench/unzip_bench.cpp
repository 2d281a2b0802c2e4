// Extracting a 100 MB single-entry base text from its zip: cUnzip (to a file) against plain zlib
// inflate of the same deflate data (to memory, and to a file) and against `unzip -p` (spawned,
// output read through a pipe), side by side in one run. QUILLON_BENCH_DIR picks the folder.
#include "service/cUnzip.h"

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {
namespace fs = std::filesystem;

// 100 × 1,048,576 = 104,857,600 bytes.
constexpr std::size_t kTextBytes = 100u << 20;

// Index lines as the service writes them, deterministic.
std::string BaseText()
{
    static const char* words[] = { "Amber", "Black", "Broken", "Crimson", "Distant", "Frozen", "Golden", "Hidden",
        "Midnight", "Northern", "Ocean", "Silent", "Storm", "Thunder", "Velvet", "Winter" };
    std::string text = "29000000#\r\n[A]-\r\n";
    std::uint64_t state = 12345;
    std::uint64_t id = 20000000;
    // Whole lines are appended until the text reaches 100 MiB; the resize below then cuts it to
    // exactly kTextBytes, so the last line may end mid-way.
    while (text.size() < kTextBytes) {
        // One generator step per line; different bit ranges of the state pick the fields, e.g.
        // (state >> 33) % 16 chooses a word and 1960 + (state >> 41) % 60 gives a year from 1960
        // to 2019.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        ++id;
        text += std::to_string(id) + ":" + words[(state >> 33) % 16] + " " + words[(state >> 37) % 16] + " "
            + std::to_string(1960 + (state >> 41) % 60) + " 1080p x264-GRP:|"
            + std::to_string((state >> 20) % 4000000000ULL) + "|12|"
            + std::to_string(1790000000 + (state >> 45) % 5000000) + "|" + std::to_string(id + 1000000000) + "|nzb/107/"
            + std::to_string(id % 997) + "|Poster <post@example.invalid>||1\r\n";
    }
    text.resize(kTextBytes);
    return text;
}

struct Fixture {
    fs::path folder;
    fs::path zip;
    std::string deflated; // the entry's raw deflate data
    Fixture()
    {
        const char* where = std::getenv("QUILLON_BENCH_DIR");
        folder = (where ? fs::path(where) : fs::temp_directory_path())
            / ("quillon-unzip-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder / "out");
        zip = folder / "base_alt.binaries.multimedia.zip";
        const std::string text = BaseText();
        // A one-entry zip with deflate at level 6, the file that cUnzip and unzip read.
        archive* a = archive_write_new();
        archive_write_set_format_zip(a);
        archive_write_set_options(a, "zip:compression=deflate,zip:compression-level=6");
        archive_write_open_filename(a, zip.c_str());
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, "alt.binaries.multimedia.txt");
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(text.size()));
        archive_write_header(a, entry);
        archive_write_data(a, text.data(), text.size());
        archive_entry_free(entry);
        archive_write_close(a);
        archive_write_free(a);

        // The same deflate stream, for the zlib baseline.
        z_stream stream {};
        // Negative window bits give raw deflate with no zlib header or trailer, the form a zip
        // entry stores; level 6 matches the zip.
        deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // deflateBound is large enough for one-shot compression, so a single deflate(Z_FINISH)
        // call finishes; the buffer is then cut to total_out.
        deflated.resize(deflateBound(&stream, static_cast<uLong>(text.size())));
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        // avail_in is a uInt; 104,857,600 fits in 32 bits.
        stream.avail_in = static_cast<uInt>(text.size());
        stream.next_out = reinterpret_cast<Bytef*>(deflated.data());
        stream.avail_out = static_cast<uInt>(deflated.size());
        deflate(&stream, Z_FINISH);
        deflated.resize(stream.total_out);
        deflateEnd(&stream);
    }
    ~Fixture()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// CPU time (user + system) of this process and of its waited-for children, in milliseconds: on
// a busy machine the wall times follow the load, the CPU times stay comparable.
double CpuMs()
{
    double total = 0;
    // RUSAGE_CHILDREN counts only children already waited for, so unzip's time is included once
    // pclose has reaped it.
    for (const int who : { RUSAGE_SELF, RUSAGE_CHILDREN }) {
        rusage usage {};
        ::getrusage(who, &usage);
        // Seconds × 1000 plus microseconds / 1000; 1 s and 250,000 µs give 1,250 ms.
        total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
            + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    }
    return total;
}

// Reads CPU time when constructed, before the loop but after Data(), so building the fixture is
// not counted; the destructor writes the per-iteration figure when the benchmark function returns.
class CpuCounter {
public:
    explicit CpuCounter(benchmark::State& state)
        : state_(state)
        , start_(CpuMs())
    {
    }
    ~CpuCounter()
    {
        // The floor of 1 avoids dividing by zero when a run stops before any iteration.
        const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state_.iterations(), 1));
        state_.counters["cpu_ms_all_threads"] = (CpuMs() - start_) / iterations;
    }

private:
    benchmark::State& state_;
    double start_;
};

Fixture& Data()
{
    // Built once on first use; the 100 MB text, the zip and the raw stream are shared by all four
    // benchmarks.
    static Fixture fixture;
    return fixture;
}

void BM_cUnzip(benchmark::State& state)
{
    Fixture& data = Data();
    const CpuCounter cpu(state);
    for (auto _ : state) {
        quillon::cUnzip zip;
        zip.SetZipFile(data.zip.string());
        zip.SetOverwriteExisting(true);
        zip.SetUnzipFolder((data.folder / "out").string());
        // A nonzero result is treated as failure.
        if (zip.Unzip())
            state.SkipWithError("cUnzip failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextBytes));
}

void BM_ZlibInflate(benchmark::State& state)
{
    Fixture& data = Data();
    const CpuCounter cpu(state);
    // Allocated once outside the loop, so the timing excludes the 100 MB allocation.
    std::string out(kTextBytes, '\0');
    for (auto _ : state) {
        z_stream stream {};
        // A fresh raw-deflate stream for every iteration.
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = reinterpret_cast<Bytef*>(data.deflated.data());
        stream.avail_in = static_cast<uInt>(data.deflated.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        // One Z_FINISH call, since the output buffer holds the whole text; success needs both
        // Z_STREAM_END and exactly kTextBytes out.
        const int result = inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
        if (result != Z_STREAM_END || stream.total_out != kTextBytes)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextBytes));
}

// The same inflate, its output written to a file piece by piece: what any extractor has to pay
// for putting 100 MB on disk, without CRC or rename.
void BM_ZlibInflateToFile(benchmark::State& state)
{
    Fixture& data = Data();
    const CpuCounter cpu(state);
    std::string piece(1u << 20, '\0');
    const fs::path target = data.folder / "out" / "zlib.txt";
    for (auto _ : state) {
        // "wb" truncates the file, so each iteration writes it from empty.
        std::FILE* out = std::fopen(target.c_str(), "wb");
        z_stream stream {};
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = reinterpret_cast<Bytef*>(data.deflated.data());
        stream.avail_in = static_cast<uInt>(data.deflated.size());
        int result = Z_OK;
        // The loop continues while inflate returns Z_OK; the write follows each call, so the last
        // piece is written before Z_STREAM_END or an error ends the loop.
        while (result == Z_OK) {
            stream.next_out = reinterpret_cast<Bytef*>(piece.data());
            stream.avail_out = static_cast<uInt>(piece.size());
            result = inflate(&stream, Z_NO_FLUSH);
            std::fwrite(piece.data(), 1, piece.size() - stream.avail_out, out);
        }
        inflateEnd(&stream);
        std::fclose(out);
        if (result != Z_STREAM_END)
            state.SkipWithError("inflate failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextBytes));
}

void BM_UnzipPipe(benchmark::State& state)
{
    Fixture& data = Data();
    const CpuCounter cpu(state);
    // Single quotes keep the path as one shell word; -p sends the entry to stdout.
    const std::string command = "unzip -p '" + data.zip.string() + "'";
    std::string buffer(1 << 20, '\0');
    for (auto _ : state) {
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) {
            state.SkipWithError("cannot start unzip");
            break;
        }
        std::size_t total = 0;
        // Reads in 1 MiB chunks, only counting the bytes.
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
            total += n;
        // pclose waits for the child and returns its status; a nonzero status or a short count is
        // a failure.
        if (::pclose(pipe) != 0 || total != kTextBytes)
            state.SkipWithError("unzip -p failed (is unzip installed?)");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextBytes));
}

// Eight fixed iterations each, so all four rows cover the same amount of work.
BENCHMARK(BM_cUnzip)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ZlibInflateToFile)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_UnzipPipe)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

BENCHMARK_MAIN();
