/*
 * Helpers for tests that share one ODBC database. They read the connection text from the
 * environment, serialise access across processes with an exclusive file lock, open a connection
 * that fails the test on error, reset the group tables to fixed starting rows, and read back queue
 * rows or single values. A test takes the lock before opening its connection, so only one holder
 * changes the tables at a time. ClosedLoopbackPort picks a loopback port that nothing listens on.
 */
#include "support/AdminDb.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace quillon::test {

// An unset variable and an empty one both give nullopt, so both cause the test to skip.
std::optional<std::string> AdminConnection()
{
    const char* text = std::getenv("QUILLON_ADMIN_CONNECTION");
    if (!text || !*text)
        return std::nullopt;
    return std::string(text);
}

AdminDbLock::AdminDbLock()
{
    const char* folder = std::getenv("ODBCSYSINI");
    const std::string path = std::string(folder && *folder ? folder : "/tmp") + "/quillon-admin-tests.lock";
    // If the lock file cannot be opened, fd_ stays negative and the object carries on without
    // locking. Otherwise flock blocks until every other holder has closed its descriptor.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0)
        ::flock(fd_, LOCK_EX);
}

AdminDbLock::~AdminDbLock()
{
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
}

std::unique_ptr<OdbcConnection> OpenAdminDb(const std::string& connectionText)
{
    OdbcStatus status;
    std::unique_ptr<OdbcConnection> db = OdbcConnection::Open(connectionText, 10, status);
    EXPECT_TRUE(db) << status.error;
    return db;
}

// The deletes run before the inserts, leaving exactly the listed rows. One multimedia row has NULL
// nfo and qdetails. ASSERT_TRUE returns from this function at the first failing statement, so
// later statements are not run.
void ResetAdminTables(OdbcConnection& db)
{
    for (const char* sql :
        { "DELETE FROM groupupdates", "DELETE FROM alt__binaries__multimedia", "DELETE FROM alt__binaries__teevee",
            "INSERT INTO alt__binaries__multimedia (postid, nfo, qdetails) VALUES "
            "(1, '', '0|0'), (1010001405, '', '0|0'), (1010001406, NULL, NULL)",
            "INSERT INTO alt__binaries__teevee (postid, nfo, qdetails) VALUES (1, '', '0|0')" }) {
        const OdbcStatus status = db.Execute(sql);
        ASSERT_TRUE(status) << sql << ": " << status.error;
    }
}

std::vector<std::pair<std::string, std::string>> QueueRows(OdbcConnection& db)
{
    std::vector<std::vector<OdbcValue>> rows;
    const OdbcStatus status = db.Query("SELECT Info, Status FROM groupupdates ORDER BY id", {}, rows);
    EXPECT_TRUE(status) << status.error;
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& row : rows)
        out.emplace_back(row[0].value_or(""), row[1].value_or(""));
    return out;
}

std::string QueryValue(OdbcConnection& db, const std::string& sql)
{
    std::vector<std::vector<OdbcValue>> rows;
    const OdbcStatus status = db.Query(sql, {}, rows);
    EXPECT_TRUE(status) << sql << ": " << status.error;
    if (rows.empty() || rows[0].empty())
        return {};
    return rows[0][0].value_or("");
}

// Binding to port 0 lets the system pick a free loopback port, which getsockname reads back.
// Closing the socket then leaves nothing listening on that port.
int ClosedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace quillon::test
