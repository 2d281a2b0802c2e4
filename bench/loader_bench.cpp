// Downloading and installing a 20 MB program update from the stand-in (the loader's whole update
// check: version request, backup, download, checks, write beside, rename, cVersion) against
// `curl -s -o FILE` of the same URL from the same stand-in, side by side in one run.
// QUILLON_BENCH_DIR picks the folder.
#include "base/Clock.h"
#include "base/IniFiles.h"
#include "loader/LoaderUpdate.h"
#include "service/CurlEngine.h"
#include "service/Endpoints.h"
#include "service/iNetComms.h"

#include "Server.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Passed to posix_spawnp below, so curl gets this process's environment, including the PATH it is
// looked up in.
extern char** environ;

namespace {
namespace fs = std::filesystem;
using namespace quillon;

// 20 << 20 is 20 × 1,048,576 = 20,971,520 bytes; both benchmarks compare the written file against
// this and report it as bytes per iteration.
constexpr std::size_t kProgramBytes = 20u << 20;

// The loader's fixed waits would only measure themselves: this clock passes them at once.
class InstantClock final : public Clock {
public:
    // Time moves only through SleepMs, so code that sleeps and then reads TickMs sees the wait as
    // over without any real delay.
    std::int64_t TickMs() override { return tick_; }
    int SecondsSinceLocalMidnight() override { return 0; }
    std::chrono::system_clock::time_point Now() override { return {}; }
    // A SleepMs(500) returns at once but adds 500 to what the next TickMs returns.
    void SleepMs(int ms) override { tick_ += ms; }

private:
    std::int64_t tick_ = 0;
};

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // Makes the nested data folders on first write; folders that already exist are left as they
    // are.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Fixture {
    fs::path folder;
    std::unique_ptr<standin::Server> server;
    std::string url;
    InstantClock clock;

    Fixture()
    {
        // The process id in the folder name keeps two runs at once apart; without
        // QUILLON_BENCH_DIR the system temp folder is used.
        const char* where = std::getenv("QUILLON_BENCH_DIR");
        folder = (where ? fs::path(where) : fs::temp_directory_path())
            / ("quillon-loader-bench-" + std::to_string(::getpid()));
        // A program file of 20 MB: an ELF header and bytes that do not compress.
        std::string program(kProgramBytes, '\0');
        std::uint64_t state = 88172645463325252ULL;
        // Xorshift steps, each byte taking the low 8 bits of the state, so the 20 MB are the same
        // on every run.
        for (char& byte : program) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            byte = static_cast<char>(state);
        }
        // Overwrites the first four bytes with the ELF magic; the length stays kProgramBytes.
        program.replace(0, 4,
            "\x7f"
            "ELF");
        WriteFile(folder / "data/software/Quillon.exe", program);
        // The server offers version 2 while each timed iteration starts from cVersion 1, so every
        // check finds a newer program.
        WriteFile(folder / "data/software/Version.txt", "2");
        server = std::make_unique<standin::Server>(folder / "data");
        // A zero return is treated as failure; port 0 leaves the choice of port to Start, and
        // HostAndPort reports it afterwards.
        if (server->Start("127.0.0.1", 0) == 0)
            throw std::runtime_error("stand-in could not bind");
        // The URL of the same update endpoint, used only by BM_CurlO.
        url = EndpointUrl(EndpointFor(Row::GetUpdatedClient), server->HostAndPort(), {}, RandomString(clock));
        fs::create_directories(folder / "program");
        fs::create_directories(folder / "curl");
    }
    ~Fixture()
    {
        // Runs at static destruction after all benchmarks, removing both outputs along with the
        // served files.
        server->Stop();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

Fixture& Data()
{
    // Built on first use: the 20 MB file and the server exist once and are shared by both
    // benchmarks, outside their timed loops.
    static Fixture fixture;
    return fixture;
}

void BM_LoaderUpdate(benchmark::State& state)
{
    Fixture& data = Data();
    LoaderContext context;
    context.folder = data.folder / "program";
    context.serviceHost = data.server->HostAndPort();
    context.runtime = DefaultRuntime();
    context.runtime.clock = &data.clock;
    for (auto _ : state) {
        // Untimed reset to an old small program and cVersion 1, so each timed check does the full
        // update rather than finding the program current.
        state.PauseTiming();
        WriteFile(context.Program(),
            "\x7f"
            "ELF old");
        EstablishSettingsFile(context.ControlIni(), "cVersion", "1");
        WriteCVersion(context.ControlIni(), "1");
        state.ResumeTiming();
        // Success needs Updated and the full size at the program path, confirming the new file
        // ended up in place.
        if (CheckForUpdate(context) != UpdateResult::Updated || fs::file_size(context.Program()) != kProgramBytes) {
            state.SkipWithError("update failed");
            break;
        }
    }
    // For 20 iterations: 20 × 20,971,520 = 419,430,400 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kProgramBytes));
}

void BM_CurlO(benchmark::State& state)
{
    Fixture& data = Data();
    const fs::path target = data.folder / "curl" / "Quillon";
    std::string program = "curl";
    std::string silent = "-s";
    std::string output = "-o";
    std::string file = target.string();
    std::string url = data.url;
    // posix_spawnp takes non-const char*, so the arguments live in local strings that outlast the
    // loop.
    char* argv[] = { program.data(), silent.data(), output.data(), file.data(), url.data(), nullptr };
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        // Any of a failed spawn, a failed wait, a nonzero exit status or a wrong file size stops
        // the run.
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) != 0 || ::waitpid(pid, &status, 0) != pid
            || status != 0 || fs::file_size(target) != kProgramBytes) {
            state.SkipWithError("curl failed (is curl installed?)");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kProgramBytes));
}

BENCHMARK(BM_CurlO)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LoaderUpdate)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
