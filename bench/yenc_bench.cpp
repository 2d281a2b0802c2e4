// yEnc decoding against a plain memcpy of the same encoded body, and our CRC-32 against zlib's,
// side by side in one run. Bodies are random bytes encoded as a server sends them (line length
// 128, dot-stuffed), 100 MB and one 768 KB article.
#include "base/Crc32.h"
#include "peek/YencDecoder.h"
#include "peek/YencEncoder.h"
#include "peek/YencKernel.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <random>
#include <string>

namespace {

// One cached entry per size: data holds the random input, block the whole encoded part after
// dot-stuffing, and body only the encoded lines between the =ypart line and =yend.
struct Sample {
    std::string data;
    std::string body; // encoded lines only
    std::string block; // header, lines, trailer
};

// Builds each size once and keeps it in a static map. Later emplace calls do not move existing
// std::map nodes, so a returned reference stays valid when another size is added. The fixed seed
// 42 gives every run the same bytes.
const Sample& SampleOf(std::size_t size)
{
    static std::map<std::size_t, Sample> samples;
    auto found = samples.find(size);
    if (found != samples.end())
        return found->second;
    Sample sample;
    std::mt19937_64 random(42);
    sample.data.resize(size);
    // Fills 8 bytes per step. A tail shorter than 8 bytes would keep the zeros from resize, but
    // 100,000,000 and 768,000 both divide by 8, so every byte here is random.
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t value = random();
        std::memcpy(&sample.data[i], &value, 8);
    }
    sample.block = quillon::NntpDotStuff(quillon::YencEncodePart(sample.data, { .name = "b.rar", .part = 1 }));
    // Starts just past the newline that ends the =ypart line, so the header lines stay out of
    // body.
    const std::size_t start = sample.block.find('\n', sample.block.find("=ypart")) + 1;
    const std::size_t end = sample.block.rfind("=yend");
    sample.body = sample.block.substr(start, end - start);
    return samples.emplace(size, std::move(sample)).first->second;
}

// Both sizes are decimal (1000-based), not powers of two.
const std::size_t kBig = 100 * 1000 * 1000;
const std::size_t kArticle = 768 * 1000;

// Baseline that copies the encoded body. Throughput is counted on body.size(), the same figure the
// decode benchmarks use, so the rates compare directly.
void BM_Memcpy(benchmark::State& state)
{
    const Sample& sample = SampleOf(static_cast<std::size_t>(state.range(0)));
    std::string out(sample.body.size(), '\0');
    for (auto _ : state) {
        std::memcpy(out.data(), sample.body.data(), sample.body.size());
        // DoNotOptimize and ClobberMemory keep the compiler from dropping the copy as dead work.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample.body.size()));
}

// Takes the kernel as a template argument, so one loop times both YencDecodeLines and
// YencDecodeLinesScalar.
template <quillon::YencRun (*Kernel)(const char*, std::size_t, char*)> void BM_Decode(benchmark::State& state)
{
    const Sample& sample = SampleOf(static_cast<std::size_t>(state.range(0)));
    // Each decoded byte takes at least one encoded byte, so body.size() bounds the output.
    // kYencOutputSlack is added on top as the extra room the kernels are given.
    std::string out(sample.body.size() + quillon::kYencOutputSlack, '\0');
    for (auto _ : state) {
        const quillon::YencRun run = Kernel(sample.body.data(), sample.body.size(), out.data());
        benchmark::DoNotOptimize(run);
        benchmark::ClobberMemory();
        // For the 768,000-byte sample, written must be exactly 768,000. A mismatch marks the run
        // as failed instead of reporting a speed for a wrong decode.
        if (run.written != sample.data.size())
            state.SkipWithError("decoded size differs");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample.body.size()));
}

// Decodes the full block through YencDecodePart, header and trailer included. Bytes are still
// counted on the body so the rate lines up with the kernel-only runs.
void BM_DecodePartWithCrc(benchmark::State& state)
{
    const Sample& sample = SampleOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const quillon::YencDecoded decoded = quillon::YencDecodePart(sample.block);
        if (!decoded.ok)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(decoded.data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample.body.size()));
}

// Checksums the raw data, not the encoded text, so the rate is counted on data.size().
void BM_Crc32(benchmark::State& state)
{
    const Sample& sample = SampleOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(quillon::Crc32(sample.data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample.data.size()));
}

// Same input and accounting as BM_Crc32, but through Crc32Table alone.
void BM_Crc32TableOnly(benchmark::State& state)
{
    const Sample& sample = SampleOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(quillon::Crc32Table(sample.data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample.data.size()));
}

// zlib's crc32 takes a uInt length, so the data is fed in chunks of at most 1<<30 (1,073,741,824)
// bytes. Both samples fit in one chunk. crc32(0, nullptr, 0) yields the starting value.
void BM_ZlibCrc32(benchmark::State& state)
{
    const Sample& sample = SampleOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        uLong crc = ::crc32(0, nullptr, 0);
        std::size_t done = 0;
        while (done < sample.data.size()) {
            const std::size_t chunk = std::min<std::size_t>(sample.data.size() - done, 1u << 30);
            crc = ::crc32(crc, reinterpret_cast<const Bytef*>(sample.data.data() + done), static_cast<uInt>(chunk));
            done += chunk;
        }
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample.data.size()));
}

} // namespace

// Every benchmark runs at both sizes, and results are shown in milliseconds.
BENCHMARK(BM_Memcpy)->Arg(kBig)->Arg(kArticle)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Decode, quillon::YencDecodeLines)->Arg(kBig)->Arg(kArticle)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Decode, quillon::YencDecodeLinesScalar)->Arg(kBig)->Arg(kArticle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePartWithCrc)->Arg(kBig)->Arg(kArticle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32)->Arg(kBig)->Arg(kArticle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32TableOnly)->Arg(kBig)->Arg(kArticle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32)->Arg(kBig)->Arg(kArticle)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
