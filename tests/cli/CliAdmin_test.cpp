// quillon-cli's administrators' commands against the stand-in service and the private MariaDB.
#include "cli/CliRunner.h"

#include "DataStore.h"
#include "Generator.h"
#include "NewsArticles.h"
#include "NewsServer.h"
#include "PostModel.h"
#include "support/AdminDb.h"
#include "support/Standin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace quillon {
namespace {

using test::TempDir;
using test::WriteBytes;
using QueueRows = std::vector<std::pair<std::string, std::string>>;

// Splits text at newlines; a trailing newline adds no empty line, since getline stops at end of
// input.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Splits one line at tabs; getline drops an empty last field after a trailing tab.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
    return fields;
}

// Each test gets a freshly started service and news server over data generated once per suite,
// plus its own program folder, folder_, where the CLI's Control.ini goes.
class CliAdminTest : public ::testing::Test {
protected:
    // The data is built once for the whole suite, with two categories and the given post counts,
    // and freed in TearDownTestSuite.
    static void SetUpTestSuite()
    {
        standin::GenerateOptions options;
        options.categories = 2;
        options.bigPosts = 50;
        options.posts = 40;
        options.updates = 12;
        data_ = test::GeneratedData(options);
    }
    static void TearDownTestSuite() { data_.reset(); }
    void SetUp() override
    {
        standin_ = std::make_unique<test::RunningStandin>(data_->path());
        news_ = std::make_unique<standin::NewsServer>(data_->path());
        // A zero from Start means the news server did not start, and the test stops.
        ASSERT_NE(news_->Start(), 0);
    }
    // Points the CLI at this test's service, the given admin connection and the news server's
    // loopback port. It needs standin_ and news_ from SetUp.
    void UseDatabase(const std::string& connection)
    {
        WriteBytes(folder_ / "Control.ini",
            "[APPLICATION]\r\nServiceHost=" + standin_->Host() + "\r\nAdminConnection=" + connection
                + "\r\nNntpServer=127.0.0.1:" + std::to_string(news_->Port()) + "\r\n");
    }
    // The first shown row whose post's archive has the given shape.
    static std::string RemoteIdOfShape(const std::vector<std::vector<std::string>>& rows, standin::ArchiveShape shape)
    {
        // Looks up each row's RemoteId, field 4, in the generated data. Returns the first whose
        // archive has the shape and that holds a .rar file, or empty text if none does.
        standin::DataStore store(data_->path());
        for (const std::vector<std::string>& row : rows) {
            const std::optional<standin::Post> post = store.FindPost(std::stoll(row[4]));
            if (!post || standin::ArchiveShapeOf(post->postId) != shape)
                continue;
            for (const standin::PostFile& file : standin::Files(*post))
                if (file.name.ends_with(".rar"))
                    return row[4];
        }
        return "";
    }
    Result Cli(const std::vector<std::string>& args) { return RunCli(folder_.path(), args); }
    // The list's rows: their fields.
    std::vector<std::vector<std::string>> Shown()
    {
        // Rows of "show a.b.multimedia", as the tests use them: field 0 is the title, 4 the
        // RemoteId, 5 the post id, 6 the group and 7 the poster.
        std::vector<std::vector<std::string>> rows;
        for (const std::string& line : Lines(Cli({ "show", "a.b.multimedia" }).out))
            rows.push_back(Fields(line));
        return rows;
    }

    static std::unique_ptr<TempDir> data_;
    TempDir folder_;
    std::unique_ptr<test::RunningStandin> standin_;
    std::unique_ptr<standin::NewsServer> news_;
};

std::unique_ptr<TempDir> CliAdminTest::data_;

TEST_F(CliAdminTest, UnreachableDatabaseExitsOneWithOneLine)
{
    // The database connection names the port from ClosedLoopbackPort, so connecting fails.
    UseDatabase("DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;PORT=" + std::to_string(test::ClosedLoopbackPort())
        + ";UID=u;PWD=p;DATABASE=igroups;OPTION=981369;NamedPipe=0;");
    const auto rows = Shown();
    ASSERT_FALSE(rows.empty());
    const Result r = Cli({ "admin", "delete", "a.b.multimedia", rows[0][4] });
    // A run-time failure is status 1, with nothing on stdout and exactly one line on stderr.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty());
    ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("cannot connect"), std::string::npos) << r.err;

    // Missing arguments are usage errors with status 2; the unreachable database does not turn
    // them into status 1.
    for (const std::vector<std::string>& usage :
        std::vector<std::vector<std::string>> { { "admin" }, { "admin", "delete", "a.b.multimedia" },
            { "admin", "ban", "a.b.multimedia" }, { "admin", "recreate", "a.b.multimedia", "--letter", "A" },
            { "admin", "zap", "a.b.multimedia" }, { "admin", "file-index", "a.b.multimedia" } })
        EXPECT_EQ(Cli(usage).status, 2) << usage.back();

    // The file index peeks into the post's archive and finds its folder, but the database cannot
    // store it: nothing printed as if done, one line saying why.
    const std::string withFolder = RemoteIdOfShape(rows, standin::ArchiveShape::Rar5Folder);
    ASSERT_FALSE(withFolder.empty());
    const Result index = Cli({ "admin", "file-index", "a.b.multimedia", withFolder });
    EXPECT_EQ(index.status, 1);
    EXPECT_TRUE(index.out.empty()) << index.out;
    ASSERT_EQ(Lines(index.err).size(), 1u) << index.err;
    EXPECT_NE(index.err.find("cannot connect"), std::string::npos) << index.err;
    // The news server's command log holds a BODY request, so the archive was fetched before
    // storing failed.
    const std::vector<std::string> commands = news_->Commands();
    EXPECT_NE(std::find_if(commands.begin(), commands.end(),
                  [](const std::string& command) { return command.starts_with("BODY <"); }),
        commands.end());

    // Files at the archive's root give no folder: nothing to store, so the text is printed.
    const std::string atRoot = RemoteIdOfShape(rows, standin::ArchiveShape::Rar4Root);
    ASSERT_FALSE(atRoot.empty());
    const Result rootIndex = Cli({ "admin", "file-index", "a.b.multimedia", atRoot });
    EXPECT_EQ(rootIndex.status, 0) << rootIndex.err;
    EXPECT_EQ(rootIndex.out.rfind("File List For ", 0), 0u) << rootIndex.out;
}

TEST_F(CliAdminTest, DeleteBanRecreateRetitleAndStripWriteTheirRows)
{
    QUILLON_REQUIRE_ADMIN_DB(connection);
    auto db = test::OpenAdminDb(connection);
    ASSERT_TRUE(db);
    test::ResetAdminTables(*db);
    UseDatabase(connection);
    const auto rows = Shown();
    ASSERT_GE(rows.size(), 4u);
    const auto payload = [](const std::vector<std::string>& row) { // RemoteId|group|save path|post id
        return row[4] + "|" + row[6] + "|";
    };

    // Each delete prints one queue line, "Delete:" then RemoteId and group, which the checks match
    // as a prefix with rfind(..., 0).
    const Result deleted = Cli({ "admin", "delete", "a.b.multimedia", rows[0][4], rows[2][4] });
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    const std::vector<std::string> printed = Lines(deleted.out);
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].rfind("Delete:" + payload(rows[2]), 0), 0u) << printed[0]; // the last row first
    EXPECT_EQ(printed[1].rfind("Delete:" + payload(rows[0]), 0), 0u) << printed[1];

    const Result banned = Cli({ "admin", "ban", "a.b.multimedia", rows[1][4] });
    ASSERT_EQ(banned.status, 0) << banned.err;
    // The ban's last printed line names the row's poster, field 7.
    EXPECT_EQ(Lines(banned.out).back(), "AddBannedPoster:" + rows[1][7]);

    const Result recreated = Cli({ "admin", "recreate", "a.b.multimedia" });
    ASSERT_EQ(recreated.status, 0) << recreated.err;
    // Recreate takes the short group name and prints the full one.
    EXPECT_EQ(recreated.out, "RecreateBaseFile:alt.binaries.multimedia\n");

    const Result retitled = Cli({ "admin", "retitle", "a.b.multimedia", rows[3][4], "my.movie_(2009)" });
    ASSERT_EQ(retitled.status, 0) << retitled.err;
    // Retitle prints the cleaned title: dots, underscores and brackets give way to single spaces,
    // and each word starts upper case.
    EXPECT_EQ(retitled.out, "My Movie 2009\n");

    // Two tabs: nothing changes. One tab is dropped and the pattern applies.
    const Result untouched = Cli({ "admin", "strip", "a.b.multimedia", "\\d{4}\t\t" });
    ASSERT_EQ(untouched.status, 0) << untouched.err;
    EXPECT_TRUE(untouched.out.empty());
    // The first word of row 3's title. Stripping it as a leading pattern must leave no printed
    // title that starts with it.
    const std::string word = rows[3][0].substr(0, rows[3][0].find(' '));
    const Result stripped = Cli({ "admin", "strip", "a.b.multimedia", "^" + word + "\t" });
    ASSERT_EQ(stripped.status, 0) << stripped.err;
    ASSERT_FALSE(stripped.out.empty());
    for (const std::string& title : Lines(stripped.out))
        EXPECT_NE(title.rfind(word, 0), 0u) << title;

    // Six rows come before the strip: two deletes, two from the ban, the recreate and the retitle
    // at index 5. Then there is one row per stripped title, each starting as Waiting. The strip
    // with two tabs wrote nothing.
    const QueueRows written = test::QueueRows(*db);
    ASSERT_EQ(written.size(), 6u + Lines(stripped.out).size());
    for (const auto& [info, status] : written)
        EXPECT_EQ(status, "Waiting");
    EXPECT_EQ(written[0].first, printed[0]);
    EXPECT_EQ(written[1].first, printed[1]);
    // UpdateTitle joins RemoteId, group, new title and post id with |.
    EXPECT_EQ(written[5].first, "UpdateTitle:" + rows[3][4] + "|" + rows[3][6] + "|My Movie 2009|" + rows[3][5]);
}

TEST_F(CliAdminTest, FileIndexStoresTheArchivesFolderAsThePostsNfo)
{
    QUILLON_REQUIRE_ADMIN_DB(connection);
    auto db = test::OpenAdminDb(connection);
    ASSERT_TRUE(db);
    test::ResetAdminTables(*db);
    UseDatabase(connection);
    const auto rows = Shown();
    const std::string remoteId = RemoteIdOfShape(rows, standin::ArchiveShape::Rar4Discs);
    ASSERT_FALSE(remoteId.empty());
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& each) { return each[4] == remoteId; });
    const std::string& group = (*row)[6];
    const std::string& postId = (*row)[5];
    // The post's row must already exist in the group's table for file-index to fill its nfo and
    // qdetails.
    ASSERT_TRUE(db->Execute("INSERT INTO " + group + " (postid, nfo, qdetails) VALUES (?, '', '0|0')", { postId }));

    // The discs' folders fold into the one folder that holds them.
    const std::optional<standin::Post> post = standin::DataStore(data_->path()).FindPost(std::stoll(remoteId));
    ASSERT_TRUE(post);
    const std::string inside = standin::ArchiveEntries(*post).front().name;
    // Entries are backslash-separated; the first step of the first entry is the folder the list
    // should name.
    const std::string folder = inside.substr(0, inside.find('\\'));
    const Result index = Cli({ "admin", "file-index", "a.b.multimedia", remoteId });
    ASSERT_EQ(index.status, 0) << index.err;
    // The printed list uses CRLF line ends, and the same text is what lands in the nfo column.
    EXPECT_EQ(index.out,
        "File List For " + (*row)[0] + "\r\n\r\nThis File List is auto generated, it may be incompete.\r\n\r\n" + folder
            + "\r\n\r\n");
    const std::string where = " FROM " + group + " WHERE postid=" + postId;
    EXPECT_EQ(test::QueryValue(*db, "SELECT nfo" + where), index.out);
    // qdetails "0|0" gains a third field, 1, once the file index is stored.
    EXPECT_EQ(test::QueryValue(*db, "SELECT qdetails" + where), "0|0|1");
}

} // namespace
} // namespace quillon
