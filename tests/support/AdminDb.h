#pragma once
// The private MariaDB of the tests (scripts/mariadb-private.sh): its connection text comes from
// QUILLON_ADMIN_CONNECTION, its driver from ODBCSYSINI / ODBCINSTINI. Tests that need it skip
// with a clear message when it is not set.
#include "service/Odbc.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon::test {

inline constexpr const char* kNoAdminDatabase
    = "QUILLON_ADMIN_CONNECTION is not set: start the private MariaDB with scripts/mariadb-private.sh";

std::optional<std::string> AdminConnection();

// Tests of several programs share the one database: each holds this lock (a file lock beside the
// database's odbcinst.ini) while it uses it.
class AdminDbLock {
public:
    AdminDbLock();
    ~AdminDbLock();
    AdminDbLock(const AdminDbLock&) = delete;
    AdminDbLock& operator=(const AdminDbLock&) = delete;

private:
    int fd_ = -1;
};

// A connection for checking; fails the test when it cannot be opened.
std::unique_ptr<OdbcConnection> OpenAdminDb(const std::string& connectionText);

// Empties groupupdates and sets the group tables' posts to their starting rows.
void ResetAdminTables(OdbcConnection& db);

// groupupdates' rows in insertion order: Info, Status.
std::vector<std::pair<std::string, std::string>> QueueRows(OdbcConnection& db);

// One text value from a query with no parameters ("" when there is none or it is NULL).
std::string QueryValue(OdbcConnection& db, const std::string& sql);

// A loopback port with nothing listening on it.
int ClosedLoopbackPort();

} // namespace quillon::test

#define QUILLON_REQUIRE_ADMIN_DB(connection)                                                                           \
    const std::optional<std::string> connection##Env = ::quillon::test::AdminConnection();                             \
    if (!connection##Env)                                                                                              \
        GTEST_SKIP() << ::quillon::test::kNoAdminDatabase;                                                             \
    const ::quillon::test::AdminDbLock connection##Lock;                                                               \
    const std::string connection = *connection##Env
