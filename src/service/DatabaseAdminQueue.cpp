/*
 * Writes admin queue rows and post NFOs to the database on one detached worker thread, in the
 * order callers handed them in. Callers append jobs to a pending deque under the shared mutex and
 * signal. The worker moves the whole deque into inFlight, opens a connection if it has none,
 * writes the batch and goes back to waiting. The connection stays open until idleClose passes with
 * no new work, and it is dropped after any database failure. The worker and the queue object share
 * state through a shared_ptr, so the worker can outlive a destructor that stopped waiting for it.
 */
#include "service/DatabaseAdminQueue.h"

#include "base/Log.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace quillon {
namespace {

struct NfoJob {
    std::string table;
    std::string postId;
    std::string text;
};

using Job = std::variant<AdminQueueRow, NfoJob>;

// Used only in log lines about jobs that were not written.
std::string Describe(const Job& job)
{
    if (const auto* row = std::get_if<AdminQueueRow>(&job))
        return "queue row \"" + row->Info + "\"";
    const auto& nfo = std::get<NfoJob>(job);
    return "NFO of post " + nfo.postId + " in " + nfo.table;
}

} // namespace

// Fields are guarded by mutex, except options, which is set before the worker starts. changed
// wakes the worker when work arrives and wakes waiters each time the worker finishes a batch.
struct DatabaseAdminQueue::Shared {
    DatabaseQueueOptions options;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> pending;
    std::vector<Job> inFlight;
    bool stopping = false;
    bool abandoned = false; // the owner has gone: the worker drops what it holds and ends
    DatabaseQueueReport report;

    // Idle means nothing is waiting and nothing is being written. report.idle can lag behind, so
    // readers recompute idle from this.
    bool IdleLocked() const { return pending.empty() && inFlight.empty(); }
    void Run();
    // Logs and counts jobs[from, to) as not written.
    void Lose(const std::vector<Job>& jobs, std::size_t from, std::size_t to, const std::string& reason);
    // Writes the in-flight jobs; returns false when the connection should be dropped.
    bool Write(OdbcConnection& connection);
};

// The log lines are written before the lock is taken, so logging does not block callers that are
// adding jobs.
void DatabaseAdminQueue::Shared::Lose(
    const std::vector<Job>& jobs, std::size_t from, std::size_t to, const std::string& reason)
{
    for (std::size_t i = from; i < to; ++i)
        LogLine("Admin database: not written: " + Describe(jobs[i]) + " (" + reason + ")");
    std::lock_guard lock(mutex);
    report.lost += to - from;
    report.lastError = reason;
}

// Example: inFlight [row, row, nfo, row] goes as one two-row transaction, then the NFO alone, then
// a one-row transaction.
bool DatabaseAdminQueue::Shared::Write(OdbcConnection& connection)
{
    // Neighbouring queue rows go in together, in one transaction; an NFO is stored on its own.
    std::size_t i = 0;
    while (i < inFlight.size()) {
        if (const auto* nfo = std::get_if<NfoJob>(&inFlight[i])) {
            std::string error;
            const NfoStore stored = quillon::StorePostNfo(connection, nfo->table, nfo->postId, nfo->text, &error);
            // A missing post is not counted as lost, but it is not counted as written either.
            if (stored == NfoStore::Stored || stored == NfoStore::NoSuchPost) {
                std::lock_guard lock(mutex);
                report.written += stored == NfoStore::Stored ? 1 : 0;
            } else if (stored == NfoStore::Refused) {
                Lose(inFlight, i, i + 1, error);
            } else {
                // A database failure loses this job and every later job in the batch, and the
                // connection is dropped.
                Lose(inFlight, i, inFlight.size(), error);
                return false;
            }
            ++i;
            continue;
        }
        std::vector<AdminQueueRow> rows;
        const std::size_t first = i;
        for (; i < inFlight.size() && std::holds_alternative<AdminQueueRow>(inFlight[i]); ++i)
            rows.push_back(std::get<AdminQueueRow>(inFlight[i]));
        std::size_t written = 0;
        // A failed batch loses its rows and everything after them in inFlight, including any NFOs
        // still to come.
        if (const OdbcStatus status = InsertQueueRows(connection, rows, written); !status) {
            Lose(inFlight, first, inFlight.size(), status.error);
            return false;
        }
        std::lock_guard lock(mutex);
        report.written += written;
    }
    return true;
}

// Worker loop. Each pass first marks the previous batch finished by clearing inFlight and
// notifying, so WaitUntilIdle and the destructor can wake once pending is also empty.
void DatabaseAdminQueue::Shared::Run()
{
    std::unique_ptr<OdbcConnection> connection;
    for (;;) {
        {
            std::unique_lock lock(mutex);
            inFlight.clear();
            report.idle = pending.empty();
            changed.notify_all();
            const auto ready = [this] { return !pending.empty() || stopping; };
            if (connection) {
                // With a connection open, a time-out with no work closes it, and the loop returns
                // to an untimed wait.
                if (!changed.wait_for(lock, options.idleClose, ready)) {
                    lock.unlock();
                    connection.reset();
                    continue;
                }
            } else {
                changed.wait(lock, ready);
            }
            // abandoned ends the worker at once, dropping whatever it holds. stopping ends it only
            // after pending has been drained.
            if (abandoned || (pending.empty() && stopping))
                return;
            report.idle = false;
            // The whole deque is taken in one move, so jobs added during a write wait for the next
            // pass.
            inFlight.assign(std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.end()));
            pending.clear();
        }
        if (!connection) {
            OdbcStatus status;
            // The connection is opened without the lock held, because opening can block for up to
            // connectTimeoutSeconds.
            connection = OdbcConnection::Open(options.connectionText, options.connectTimeoutSeconds, status);
            {
                std::lock_guard lock(mutex);
                // Checked after the possibly long connect: if the owner gave up meanwhile, the
                // worker ends without writing.
                if (abandoned)
                    return;
                if (connection)
                    ++report.connections;
            }
            if (!connection) {
                // With no connection the whole batch is lost; the next batch tries to connect
                // again.
                Lose(inFlight, 0, inFlight.size(), "cannot connect: " + status.error);
                continue;
            }
        }
        if (!Write(*connection))
            connection.reset();
    }
}

// The thread is detached and never joined; its captured shared_ptr keeps Shared alive until Run
// returns. report.idle starts true because nothing has been handed in yet.
DatabaseAdminQueue::DatabaseAdminQueue(DatabaseQueueOptions options)
    : shared_(std::make_shared<Shared>())
    , shutdownGrace_(options.shutdownGrace)
{
    shared_->options = std::move(options);
    shared_->report.idle = true;
    std::thread([shared = shared_] { shared->Run(); }).detach();
}

// Sets stopping and waits up to shutdownGrace for pending and inFlight to empty. If they do not,
// it marks the state abandoned, logs the jobs still held and returns without joining.
DatabaseAdminQueue::~DatabaseAdminQueue()
{
    std::unique_lock lock(shared_->mutex);
    shared_->stopping = true;
    shared_->changed.notify_all();
    if (shared_->changed.wait_for(lock, shutdownGrace_, [this] { return shared_->IdleLocked(); }))
        return; // the worker ends by itself; it holds its own share of the state
    shared_->abandoned = true;
    // The jobs are logged as inFlight first and then pending, which is the order they were handed
    // in.
    std::vector<Job> unsent(shared_->inFlight.begin(), shared_->inFlight.end());
    unsent.insert(unsent.end(), shared_->pending.begin(), shared_->pending.end());
    shared_->pending.clear();
    lock.unlock();
    for (const Job& job : unsent)
        LogLine("Admin database: not sent before shutdown: " + Describe(job));
}

// Only queues the row; the worker writes it later, so a failure never reaches the caller.
void DatabaseAdminQueue::AdminQueueAction(std::string_view action, std::string_view payload)
{
    std::lock_guard lock(shared_->mutex);
    shared_->pending.emplace_back(AdminQueueRow { QueueInfo(action, payload), std::string(kQueueWaiting) });
    shared_->report.idle = false;
    shared_->changed.notify_all();
}

void DatabaseAdminQueue::StorePostNfo(std::string_view table, std::string_view postId, std::string_view nfo)
{
    std::lock_guard lock(shared_->mutex);
    shared_->pending.emplace_back(NfoJob { std::string(table), std::string(postId), std::string(nfo) });
    shared_->report.idle = false;
    shared_->changed.notify_all();
}

// Running out of time is not an error; the report then has idle false. A limit of 0 returns the
// current counters at once.
DatabaseQueueReport DatabaseAdminQueue::WaitUntilIdle(std::chrono::milliseconds limit)
{
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait_for(lock, limit, [this] { return shared_->IdleLocked(); });
    DatabaseQueueReport report = shared_->report;
    report.idle = shared_->IdleLocked();
    return report;
}

DatabaseQueueReport DatabaseAdminQueue::Report() const
{
    // A snapshot taken under the lock, with idle recomputed from the queues.
    std::lock_guard lock(shared_->mutex);
    DatabaseQueueReport report = shared_->report;
    report.idle = shared_->IdleLocked();
    return report;
}

} // namespace quillon
