// The administrators' queue against the private MariaDB (QUILLON_ADMIN_CONNECTION, see
// scripts/mariadb-private.sh), side by side in one run:
//   direct: 10,000 bound INSERTs into groupupdates through unixODBC in one transaction
//   queue:  Delete of 10,000 list rows through the worker queue until the database has them all;
//           max_pause_ms is the longest stretch the caller went without letting events run
#include "index/AdminActions.h"
#include "index/Fill.h"
#include "service/DatabaseAdminQueue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using namespace quillon;
using Clock = std::chrono::steady_clock;

// Rows written per iteration in both benchmarks. BM_QueuedDeletes also requires the queue report
// to show exactly this many written, and both multiply it by the iteration count for items
// processed.
constexpr int kRows = 10'000;

// Returns null both when the variable is unset and when it is empty. Each benchmark checks this
// first and skips with a message instead of opening a connection.
const char* Connection()
{
    const char* text = std::getenv("QUILLON_ADMIN_CONNECTION");
    return text && *text ? text : nullptr;
}

// Runs with timing paused, so each iteration starts from an empty groupupdates table. If the open
// or the DELETE fails, it marks the benchmark skipped with the error text and returns false, and
// the caller returns at once.
bool EmptyQueueTable(benchmark::State& state)
{
    OdbcStatus status;
    auto db = OdbcConnection::Open(Connection(), 10, status);
    // The DELETE is tried only when the open succeeded; otherwise status still holds the open's
    // error for the skip message.
    if (db)
        status = db->Execute("DELETE FROM groupupdates");
    if (!status)
        state.SkipWithError(status.error.c_str());
    return status.Ok();
}

// Baseline for the queue: it times opening a connection, preparing one INSERT and executing it
// kRows times inside one transaction, commit included.
void BM_DirectBoundInserts(benchmark::State& state)
{
    if (!Connection()) {
        state.SkipWithError("QUILLON_ADMIN_CONNECTION is not set");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (!EmptyQueueTable(state))
            return;
        state.ResumeTiming();
        OdbcStatus status;
        auto db = OdbcConnection::Open(Connection(), 30, status);
        // When the open fails, db is null and insert stays null, so the single check below covers
        // both a failed open and a failed prepare.
        std::unique_ptr<OdbcStatement> insert
            = db ? db->Prepare("INSERT INTO groupupdates (Info, Status) VALUES (?, ?)", status) : nullptr;
        if (!insert || !db->Begin()) {
            state.SkipWithError(status.error.c_str());
            return;
        }
        // One parameter vector is reused for every row, in placeholder order: Info, then Status.
        std::vector<OdbcValue> params(2);
        for (int i = 0; i < kRows; ++i) {
            // For i = 7 the Info text is "Delete:7|alt__binaries__cat|/s/7|p".
            params[0] = "Delete:" + std::to_string(i) + "|alt__binaries__cat|/s/" + std::to_string(i) + "|p";
            params[1] = std::string("Waiting");
            insert->Execute(params);
        }
        db->Commit();
    }
    // With the fixed 5 iterations this reports 50,000 items.
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DirectBoundInserts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_QueuedDeletes(benchmark::State& state)
{
    if (!Connection()) {
        state.SkipWithError("QUILLON_ADMIN_CONNECTION is not set");
        return;
    }
    // Built once and left untimed: kRows list lines, e.g. for i = 3 "3:Title
    // 3:|1000|x|1700000000|p3|/s/3|poster|\r\n".
    std::string data;
    for (int i = 0; i < kRows; ++i)
        data += std::to_string(i) + ":Title " + std::to_string(i) + ":|1000|x|1700000000|p" + std::to_string(i) + "|/s/"
            + std::to_string(i) + "|poster|\r\n";
    // Positions 0 to kRows-1, so every row of the list is passed to DeletePosts.
    std::vector<std::size_t> rows(kRows);
    for (int i = 0; i < kRows; ++i)
        rows[static_cast<std::size_t>(i)] = static_cast<std::size_t>(i);
    double maxPauseMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!EmptyQueueTable(state))
            return;
        // A fresh list is filled from the same text each iteration, so every run starts from the
        // same kRows rows.
        MainList list;
        list.Replace(*FillRows(SharedText(data), "alt__binaries__cat", PosterList {}, {}));
        state.ResumeTiming();

        // The queue is built inside the timed region, so its start-up counts.
        DatabaseAdminQueue queue({ Connection() });
        Clock::time_point last = Clock::now();
        // Each call records the gap since the previous call, or since the line above for the first
        // call, and keeps the largest gap in maxPauseMs across all iterations. For example, calls
        // at 12 ms and 40 ms leave 28.
        const auto pump = [&] {
            const Clock::time_point now = Clock::now();
            maxPauseMs = std::max(maxPauseMs, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        };
        DeletePosts(list, rows, nullptr, queue, pump);
        pump(); // the list change at the end counts as a stretch too
        // The run counts only if all kRows rows were written within 120 seconds. Otherwise it is
        // skipped with the written count and the last error.
        const DatabaseQueueReport report = queue.WaitUntilIdle(std::chrono::seconds(120));
        if (report.written != static_cast<std::size_t>(kRows)) {
            state.SkipWithError(("written " + std::to_string(report.written) + ": " + report.lastError).c_str());
            return;
        }
        // Overwritten each iteration, so the last run's connection count is reported.
        state.counters["connections"] = static_cast<double>(report.connections);
    }
    state.counters["max_pause_ms"] = maxPauseMs;
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_QueuedDeletes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
