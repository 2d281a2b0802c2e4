#pragma once
// The administrators' queue against the service database. Callers hand in actions and return at
// once; one worker thread writes them in the order given, keeping a connection open while work
// keeps arriving (a delete of many rows is one connection, not one per row). A database that
// cannot be reached, or refuses a statement, loses those actions: they are logged, nothing is
// shown. At destruction the worker gets a few seconds to finish; what it could not send is logged.
#include "service/AdminDatabase.h"
#include "service/AdminQueue.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace quillon {

struct DatabaseQueueOptions {
    std::string connectionText;
    int connectTimeoutSeconds = kAdminConnectTimeoutSeconds;
    // How long an idle connection stays open for more work.
    std::chrono::milliseconds idleClose { 250 };
    // How long destruction waits for the worker.
    std::chrono::milliseconds shutdownGrace { 5000 };
};

// What the worker did since the queue was made.
struct DatabaseQueueReport {
    std::size_t written = 0; // queue rows inserted and NFOs stored
    std::size_t lost = 0; // actions not written (no connection, refused, or refused here)
    std::size_t connections = 0; // connections opened
    std::string lastError; // the last reason an action was lost
    bool idle = false; // everything handed in has been tried
};

class DatabaseAdminQueue final : public AdminQueue {
public:
    explicit DatabaseAdminQueue(DatabaseQueueOptions options);
    ~DatabaseAdminQueue() override;
    DatabaseAdminQueue(const DatabaseAdminQueue&) = delete;
    DatabaseAdminQueue& operator=(const DatabaseAdminQueue&) = delete;

    void AdminQueueAction(std::string_view action, std::string_view payload) override;
    void StorePostNfo(std::string_view table, std::string_view postId, std::string_view nfo) override;

    // Waits at most `limit` until everything handed in so far has been tried.
    DatabaseQueueReport WaitUntilIdle(std::chrono::milliseconds limit);
    DatabaseQueueReport Report() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::chrono::milliseconds shutdownGrace_;
};

} // namespace quillon
