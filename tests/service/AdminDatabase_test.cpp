/*
 * Checks the admin-database path: how the connection text is built or read from Control.ini, which
 * table names are accepted, and how DatabaseAdminQueue writes queued actions and NFO marks in
 * order. It also checks that actions are lost and logged when the server cannot be reached,
 * rejects a statement, or never answers. Tests that need a live database begin with
 * QUILLON_REQUIRE_ADMIN_DB(connection), open their own handle and reset the tables, so each test
 * starts from the same rows. LogCapture swaps the global log sink for its lifetime. Each queue
 * lives in an inner block, so its destructor and any shutdown logging run before the captured
 * lines are read.
 */
#include "base/Log.h"
#include "service/AdminDatabase.h"
#include "service/DatabaseAdminQueue.h"
#include "support/AdminDb.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

namespace quillon {
namespace {

using namespace std::chrono_literals;
using Rows = std::vector<std::pair<std::string, std::string>>;

TEST(AdminConnection, BuiltFromTheServiceHostUnlessControlIniReplacesIt)
{
    // The four arguments fill UID, PWD, SERVER and DATABASE; the driver name and OPTION value
    // around them are fixed text.
    EXPECT_EQ(AdminConnectionText("u", "p", "db.example", "igroups"),
        "DRIVER={MySQL ODBC 5.1 Driver};SERVER=db.example;UID=u;PWD=p;DATABASE=igroups;OPTION=981369");
    for (const auto& [host, name] : std::vector<std::pair<std::string, std::string>> {
             { "index.example", "index.example" }, { "127.0.0.1:8470", "127.0.0.1" }, { "[::1]:80", "::1" } })
        EXPECT_EQ(ServiceHostName(host), name) << host;

    test::TempDir dir;
    const auto ini = dir.path() / "Control.ini";
    // There is no Control.ini in the fresh folder yet, so the default text is built around the
    // service host with its ":80" removed.
    EXPECT_EQ(ConfiguredAdminConnection(ini, "svc.example:80"),
        "DRIVER={MySQL ODBC 5.1 Driver};SERVER=svc.example;UID=vostem582;PWD=tellind7;DATABASE=igroups;"
        "OPTION=981369");
    // An AdminConnection key under [APPLICATION] replaces the built text whole, and the value
    // comes back without the trailing \r of the CRLF line end.
    std::ofstream(ini) << "[APPLICATION]\r\nAdminConnection=DSN=other;NamedPipe=0;\r\n";
    EXPECT_EQ(ConfiguredAdminConnection(ini, "svc.example"), "DSN=other;NamedPipe=0;");
}

TEST(AdminConnection, OnlyPlainIdentifiersNameATable)
{
    // Letters, digits and underscores pass, including a lone underscore and a leading capital.
    for (const char* good : { "alt__binaries__teevee", "T1", "_" })
        EXPECT_TRUE(IsPlainIdentifier(good)) << good;
    // Empty text, a space, a semicolon, a backtick, a dot, a hyphen and a byte above 0x7F each
    // make the name fail.
    for (const char* bad : { "", "a b", "x;DROP TABLE groupupdates", "a`b", "a.b", "a-b", "t\xE9" })
        EXPECT_FALSE(IsPlainIdentifier(bad)) << bad;
}

// Keeps the log lines written while it lives.
class LogCapture {
public:
    // The installed sink appends each line under the mutex, because lines can arrive from a thread
    // other than the test's; the sink it replaces is kept for the destructor.
    LogCapture()
    {
        previous_ = SetLogSink([this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    // Capture ends with the object, so a LogCapture must outlive any queue whose shutdown lines it
    // should keep.
    ~LogCapture() { SetLogSink(previous_); }
    // Returns a copy taken under the lock, so the caller can read it while logging goes on.
    std::vector<std::string> Lines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    LogSink previous_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

std::string ConnectionToPort(int port)
{
    return "DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;PORT=" + std::to_string(port)
        + ";UID=vostem582;PWD=tellind7;DATABASE=igroups;OPTION=981369;NamedPipe=0;";
}

TEST(AdminDatabase, QueuedRowsArriveExactlyInOrderOverOneConnection)
{
    QUILLON_REQUIRE_ADMIN_DB(connection);
    auto db = test::OpenAdminDb(connection);
    ASSERT_TRUE(db);
    test::ResetAdminTables(*db);

    // A single connection text; report.connections then shows that all 302 actions went over one
    // connection.
    DatabaseAdminQueue queue({ connection });
    // Quotes, backslashes and SQL text in the payload must be stored byte for byte in the row.
    const std::string quoted = "It's a \"Test\" \\ back\\slash'); DROP TABLE groupupdates; --";
    // Row text is the action name, a colon and the payload; JoinPayload puts '|' between the
    // parts, as the expected first row shows.
    queue.AdminQueueAction("UpdateTitle", JoinPayload({ "7", "alt__binaries__teevee", quoted, "107" }));
    for (int i = 0; i < 300; ++i)
        queue.AdminQueueAction("Delete", JoinPayload({ std::to_string(i), "g", "/p", "9" }));
    queue.AdminQueueAction("UpdateRegex", "\\d{4}\t");
    // Waits up to 20 s for the queue to drain; written is 1 + 300 + 1 = 302.
    const DatabaseQueueReport report = queue.WaitUntilIdle(20s);
    ASSERT_TRUE(report.idle);
    EXPECT_EQ(report.written, 302u);
    EXPECT_EQ(report.lost, 0u) << report.lastError;
    EXPECT_EQ(report.connections, 1u);

    // Each row pairs the action text with its status, which is "Waiting" for fresh rows.
    const Rows rows = test::QueueRows(*db);
    ASSERT_EQ(rows.size(), 302u);
    EXPECT_EQ(rows.front(),
        (std::pair<std::string, std::string> { "UpdateTitle:7|alt__binaries__teevee|" + quoted + "|107", "Waiting" }));
    // Index 1 holds Delete 0 and index 300 holds Delete 299, so none of the 300 swapped places.
    EXPECT_EQ(rows[1].first, "Delete:0|g|/p|9");
    EXPECT_EQ(rows[300].first, "Delete:299|g|/p|9");
    EXPECT_EQ(rows.back().first, "UpdateRegex:\\d{4}\t");
}

TEST(AdminDatabase, StoredNfoMarksThePostAndHostileNamesTouchNothing)
{
    QUILLON_REQUIRE_ADMIN_DB(connection);
    auto db = test::OpenAdminDb(connection);
    ASSERT_TRUE(db);
    test::ResetAdminTables(*db);

    // CRLF line ends, an apostrophe and a backslash must survive storage unchanged.
    const std::string nfo = "File List For It's\r\n\r\nMovie\\CD\r\n";
    EXPECT_EQ(StorePostNfo(*db, "alt__binaries__multimedia", "1010001405", nfo), NfoStore::Stored);
    // Storing appends "|1" to qdetails; the teevee post below shows "0|0" becoming "0|0|1".
    EXPECT_EQ(test::QueryValue(*db, "SELECT qdetails FROM alt__binaries__multimedia WHERE postid=1010001405"), "0|0|1");
    EXPECT_EQ(test::QueryValue(*db, "SELECT nfo FROM alt__binaries__multimedia WHERE postid=1010001405"), nfo);
    // A post without qdetails gets the mark alone.
    EXPECT_EQ(StorePostNfo(*db, "alt__binaries__multimedia", "1010001406", "x"), NfoStore::Stored);
    EXPECT_EQ(test::QueryValue(*db, "SELECT qdetails FROM alt__binaries__multimedia WHERE postid=1010001406"), "|1");
    // A post id the table lacks gives NoSuchPost rather than Stored.
    EXPECT_EQ(StorePostNfo(*db, "alt__binaries__multimedia", "55", "x"), NfoStore::NoSuchPost);

    std::string error;
    // A table name that is not a plain identifier is refused, the optional error text says why,
    // and nothing in the database changes.
    EXPECT_EQ(StorePostNfo(*db, "alt__binaries__teevee where 1=1; DROP TABLE groupupdates; --", "1", "x", &error),
        NfoStore::Refused);
    EXPECT_FALSE(error.empty());
    // Post ids that are not plain numbers are refused too; the count of 'hacked' rows below
    // confirms no row was touched.
    EXPECT_EQ(StorePostNfo(*db, "alt__binaries__multimedia", "1 OR 1=1", "hacked"), NfoStore::Refused);
    EXPECT_EQ(StorePostNfo(*db, "alt__binaries__multimedia", "0 OR postid>0", "hacked"), NfoStore::Refused);
    EXPECT_EQ(test::QueryValue(*db, "SELECT COUNT(*) FROM alt__binaries__multimedia WHERE nfo='hacked'"), "0");
    EXPECT_EQ(test::QueryValue(*db, "SELECT qdetails FROM alt__binaries__teevee WHERE postid=1"), "0|0");
    EXPECT_EQ(test::QueryValue(*db, "SELECT COUNT(*) FROM groupupdates"), "0"); // still there

    // Through the queue: in order with the rows, refusals logged.
    LogCapture log;
    {
        // Queue order is the good NFO, the refused one, then a row: written is 2 (the NFO and the
        // row) and lost is 1 (the refused name).
        DatabaseAdminQueue queue({ connection });
        queue.StorePostNfo("alt__binaries__teevee", "1", "tv");
        queue.StorePostNfo("bad name", "1", "tv");
        queue.AdminQueueAction("Delete", "1|g|/p|1");
        const DatabaseQueueReport report = queue.WaitUntilIdle(20s);
        EXPECT_EQ(report.written, 2u);
        EXPECT_EQ(report.lost, 1u);
    }
    EXPECT_EQ(test::QueryValue(*db, "SELECT qdetails FROM alt__binaries__teevee WHERE postid=1"), "0|0|1");
    // Only the Delete adds a row to the queue table; NFO stores only mark the post.
    EXPECT_EQ(test::QueueRows(*db).size(), 1u);
    const std::vector<std::string> lines = log.Lines();
    // The refusal is the one line logged, and it names the table.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("bad name"), std::string::npos);
}

TEST(AdminDatabase, UnreachableOrRefusingDatabaseLosesTheActionsQuietly)
{
    QUILLON_REQUIRE_ADMIN_DB(connection);
    auto db = test::OpenAdminDb(connection);
    ASSERT_TRUE(db);
    test::ResetAdminTables(*db);
    LogCapture log;

    OdbcStatus status;
    // Opening against a loopback port nothing listens on fails and fills status.error.
    EXPECT_FALSE(OdbcConnection::Open(ConnectionToPort(test::ClosedLoopbackPort()), 5, status));
    EXPECT_FALSE(status.error.empty());
    {
        // Every action sent through a queue that cannot connect counts as lost, with "cannot
        // connect" in lastError.
        DatabaseAdminQueue queue({ ConnectionToPort(test::ClosedLoopbackPort()) });
        queue.AdminQueueAction("Delete", "1|g|/p|1");
        queue.AdminQueueAction("Delete", "2|g|/p|2");
        const DatabaseQueueReport report = queue.WaitUntilIdle(20s);
        EXPECT_EQ(report.lost, 2u);
        EXPECT_EQ(report.written, 0u);
        EXPECT_NE(report.lastError.find("cannot connect"), std::string::npos) << report.lastError;
    }

    // A server that takes the statement but refuses it: the transaction writes nothing.
    ASSERT_TRUE(db->Execute("RENAME TABLE groupupdates TO groupupdates_away"));
    {
        // With the queue table renamed, the connection succeeds but the insert is rejected; the
        // action is lost and lastError names the table.
        DatabaseAdminQueue queue({ connection });
        queue.AdminQueueAction("Delete", "3|g|/p|3");
        const DatabaseQueueReport report = queue.WaitUntilIdle(20s);
        EXPECT_EQ(report.lost, 1u);
        EXPECT_NE(report.lastError.find("groupupdates"), std::string::npos) << report.lastError;
    }
    // Renaming it back restores the table; it must still be empty because the rejected transaction
    // wrote nothing.
    ASSERT_TRUE(db->Execute("RENAME TABLE groupupdates_away TO groupupdates"));
    EXPECT_TRUE(test::QueueRows(*db).empty());
    // At least one line for each of the three lost actions; extra lines are allowed.
    EXPECT_GE(log.Lines().size(), 3u);
}

TEST(AdminDatabase, ShutdownGivesUpOnAServerThatNeverAnswersAndLogsTheRest)
{
    QUILLON_REQUIRE_ADMIN_DB(connection);
    // Accepts connections and never says a word.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // sin_port is zero from the value-initialisation, so the system picks a free port and
    // getsockname reads it back.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Connections complete in the backlog and accept is never called, so the client sees a server
    // that answers nothing.
    ASSERT_EQ(::listen(listener, 4), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    LogCapture log;
    {
        DatabaseQueueOptions options { ConnectionToPort(ntohs(address.sin_port)) };
        // A short connect timeout and a 300 ms shutdown grace bound how long the queue's
        // destructor waits.
        options.connectTimeoutSeconds = 2;
        options.shutdownGrace = 300ms;
        DatabaseAdminQueue queue(std::move(options));
        queue.AdminQueueAction("Delete", "1|g|/p|1");
        queue.AdminQueueAction("RecreateBaseFile", "alt.binaries.teevee");
        // After 100 ms the queue is still busy, so work is still pending when the block ends.
        EXPECT_FALSE(queue.WaitUntilIdle(100ms).idle);
    }
    ::close(listener);
    const std::vector<std::string> lines = log.Lines();
    // Exactly two lines, in this order; the second carries the unsent action as its row text,
    // "name:payload".
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("not sent before shutdown"), std::string::npos);
    EXPECT_NE(lines[1].find("RecreateBaseFile:alt.binaries.teevee"), std::string::npos);
}

} // namespace
} // namespace quillon
