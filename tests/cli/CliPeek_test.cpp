// quillon-cli peek and peek-id against the stand-in news server (and, for peek, the stand-in
// service with generated data).
#include "cli/CliRunner.h"

#include "DataStore.h"
#include "Generator.h"
#include "NewsArticles.h"
#include "NewsServer.h"
#include "PostModel.h"
#include "peek/YencEncoder.h"
#include "support/Standin.h"

#include <gtest/gtest.h>

#include <set>

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Tests quillon-cli peek-id and peek against a standin::NewsServer started in the test process,
// and, for peek, also against a running service that holds generated posts. CliPeekTest stores
// seektest.rar, yEnc-encoded as the first of five volume parts, under two Message-IDs and writes a
// Control.ini naming the server. Each test then runs the CLI as a child process and checks its
// exit status, standard output and standard error. The server's command log and its injected
// faults show what the client sends and how it reports failures. kSeektestListing is the archive's
// listing: each entry as name-@-size, ended by '|'.
constexpr const char* kSeektestListing = "stest1.txt-@-90|stest2.txt-@-2048|";

std::string SeektestBody(const std::string& name = "Some.Post.part01.rar")
{
    // QUILLON_TEST_DATA is a path fixed at build time, so the fixture is found whatever the
    // working directory.
    const std::string rar = ReadBytes(fs::path(QUILLON_TEST_DATA) / "rar" / "seektest.rar");
    // A total of 5 and a fileSize five times the archive size make the body the first of five
    // parts, starting at byte 1.
    return YencEncodePart(rar, { .name = name, .part = 1, .total = 5, .fileSize = rar.size() * 5, .begin = 1 });
}

class CliPeekTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A zero from Start means the server did not come up, and the tests cannot run.
        ASSERT_NE(news_.Start(), 0);
        news_.AddArticle("<rar@x>", SeektestBody());
        // An id holding '&' checks that the id reaches the server as given.
        news_.AddArticle("<a&b@x>", SeektestBody());
        WriteIni("");
    }
    // Rewrites Control.ini on each call. `more` adds keys such as NntpPassword after the server
    // line, so a test can change the logon while keeping the same server.
    void WriteIni(const std::string& more)
    {
        WriteBytes(folder_ / "Control.ini",
            "[APPLICATION]\r\nNntpServer=127.0.0.1:" + std::to_string(news_.Port()) + "\r\n" + more);
    }
    Result Cli(const std::vector<std::string>& args) { return RunCli(folder_.path(), args); }

    TempDir folder_;
    standin::NewsServer news_;
};

TEST_F(CliPeekTest, PeekIdPrintsTheListingWithOrWithoutBrackets)
{
    // The bare "rar@x" must find the same article as "<rar@x>".
    for (const char* id : { "<rar@x>", "rar@x", "<a&b@x>" }) {
        const Result result = Cli({ "peek-id", id });
        EXPECT_EQ(result.status, 0) << id << result.err;
        EXPECT_EQ(result.out, std::string(kSeektestListing) + "\n") << id;
    }
    // The log builds up over all three runs, so its first four entries belong to the first peek.
    // That peek logs on with user and password, asks BODY for the bracketed id, and ends with
    // QUIT.
    const std::vector<std::string> commands = news_.Commands();
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(commands[0], "AUTHINFO user derlan417");
    EXPECT_EQ(commands[1], "AUTHINFO pass tellind7");
    EXPECT_EQ(commands[2], "BODY <rar@x>");
    EXPECT_EQ(commands[3], "QUIT");
}

TEST_F(CliPeekTest, FaultsOfTheServer)
{
    // Each case pairs a server fault with the exact exit status, standard output and standard
    // error expected from one peek-id.
    struct Case {
        const char* what;
        std::string id;
        std::string messageId; // "" for every connection
        standin::NewsFault fault;
        int status;
        const char* out;
        const char* err;
    };
    using K = standin::NewsFaultKind;
    // Faults that only split or slow the reply must still give the full listing with status 0.
    // Faults that lose the article, refuse the logon or reset the connection give status 1. The
    // error text is then the server's reply line, or the CLI's own message when no reply came.
    const Case cases[] = {
        { "byte at a time", "<rar@x>", "", { K::ByteAtATime }, 0, "stest1.txt-@-90|stest2.txt-@-2048|\n", "" },
        { "greeting with a second line", "<rar@x>", "", { K::GreetingWithSecondLine }, 0,
            "stest1.txt-@-90|stest2.txt-@-2048|\n", "" },
        { "slow trickle", "<rar@x>", "<rar@x>", { K::SlowTrickle, 1 }, 0, "stest1.txt-@-90|stest2.txt-@-2048|\n", "" },
        { "delay", "<rar@x>", "<rar@x>", { K::Delay, 300 }, 0, "stest1.txt-@-90|stest2.txt-@-2048|\n", "" },
        { "no such article", "<rar@x>", "<rar@x>", { K::NoSuchArticle }, 1, "", "430 No Such Article\n" },
        { "unknown article", "<gone@x>", "", {}, 1, "", "430 No Such Article\n" },
        { "logon refused", "<rar@x>", "", { K::RefuseLogon }, 1, "", "502 Authentication refused\n" },
        { "reset", "<rar@x>", "<rar@x>", { K::ResetConnection }, 1, "", "No Responce From The Nntp Server !\n" },
    };
    for (const Case& c : cases) {
        // Clearing first keeps one case's fault from carrying over into the next.
        news_.ClearFaults();
        // A Delay of 0 ms would change nothing, so it is not injected; the 300 ms Delay case is
        // injected.
        if (c.fault.kind != K::Delay || c.fault.delayMs != 0)
            news_.InjectFault(c.messageId, c.fault);
        const Result result = Cli({ "peek-id", c.id });
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.out, c.out) << c.what;
        EXPECT_EQ(result.err, c.err) << c.what;
    }
}

TEST_F(CliPeekTest, WrongPasswordAndNoServer)
{
    // Only the password changes, so the 481 error comes from the logon and not from the server
    // address.
    WriteIni("NntpPassword=wrong\r\n");
    Result result = Cli({ "peek-id", "<rar@x>" });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "481 Authentication failed\n");

    // With the server stopped, the connection fails and the CLI reports its no-response message
    // with status 1.
    news_.Stop();
    result = Cli({ "peek-id", "<rar@x>" });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "No Responce From The Nntp Server !\n");
}

TEST_F(CliPeekTest, Usage)
{
    // Wrong usage exits 2: peek-id without an id, peek without a post number, and a --file of 0,
    // since files are counted from 1 as rarFile shows below.
    EXPECT_EQ(Cli({ "peek-id" }).status, 2);
    EXPECT_EQ(Cli({ "peek", "onlycategory" }).status, 2);
    EXPECT_EQ(Cli({ "peek", "cat", "1", "--file", "0" }).status, 2);
}

// The generated posts through the stand-in service and news server, as in the demo.
class CliPeekPostTest : public ::testing::Test {
protected:
    // Generates the data once for the whole suite into a static TempDir. Each test then starts its
    // own service and news server over it.
    static void SetUpTestSuite()
    {
        data_ = std::make_unique<TempDir>();
        standin::GenerateOptions options;
        options.categories = 2;
        options.bigPosts = 50;
        options.posts = 50;
        options.updates = 30; // enough RAR posts among the newest for every archive shape
        standin::Generate(data_->path(), options);
    }
    // Resetting the pointer deletes the generated folder after the last test of the suite.
    static void TearDownTestSuite() { data_.reset(); }
    void SetUp() override
    {
        // Control.ini names both hosts: peek finds the post through the service and fetches its
        // article from the news server.
        web_ = std::make_unique<test::RunningStandin>(data_->path());
        news_ = std::make_unique<standin::NewsServer>(data_->path());
        ASSERT_NE(news_->Start(), 0);
        WriteBytes(folder_ / "Control.ini",
            "[APPLICATION]\r\nServiceHost=" + web_->Host() + "\r\nNntpServer=127.0.0.1:" + std::to_string(news_->Port())
                + "\r\n");
    }

    static std::unique_ptr<TempDir> data_;
    TempDir folder_;
    std::unique_ptr<test::RunningStandin> web_;
    std::unique_ptr<standin::NewsServer> news_;
};
std::unique_ptr<TempDir> CliPeekPostTest::data_;

// The listing the peek must give for the entries of a generated archive.
std::string ExpectedListing(const standin::Post& post)
{
    // Builds the expected text in the same name-@-size| form as kSeektestListing. Any encrypted
    // entry makes the result "PWD", whatever entries came before it.
    std::string listing;
    for (const standin::RarEntry& entry : standin::ArchiveEntries(post)) {
        if (entry.encrypted)
            return "PWD";
        // A nonzero declaredSize takes precedence over the bytes actually held. The size is then
        // cut to a signed 32-bit value before printing; for example 3221225472 prints as
        // -1073741824.
        const std::uint64_t size = entry.declaredSize != 0 ? entry.declaredSize : entry.data.size();
        listing += entry.name + "-@-" + std::to_string(static_cast<std::int32_t>(size)) + "|";
    }
    return listing;
}

TEST_F(CliPeekPostTest, EveryArchiveShapeOfTheGeneratedPosts)
{
    standin::DataStore store(data_->path());
    // at(1) picks the second of the two generated categories and throws if it is missing.
    const standin::Category& category = store.Categories().at(1);
    std::set<standin::ArchiveShape> shapesSeen;
    // The newest posts with a RAR set (the category's list shows them without a letter), until
    // every archive shape has been peeked. Posts of other files (music sets) are passed over.
    for (std::int64_t number = category.posts; number > category.posts - 30 && shapesSeen.size() < 5; --number) {
        // A category's posts have consecutive remote ids starting at FirstRemoteId. Post number n
        // is FirstRemoteId + n - 1; with a first id of 1000 and 120 posts, the newest is 1119.
        const std::int64_t remoteId = category.FirstRemoteId() + number - 1;
        const std::optional<standin::Post> post = store.FindPost(remoteId);
        ASSERT_TRUE(post.has_value());
        const std::vector<standin::PostFile> files = standin::Files(*post);
        // rarFile ends as the 1-based index of the last file ending in ".rar", or 0 when the post
        // has none.
        int rarFile = 0;
        for (std::size_t i = 0; i < files.size(); ++i)
            if (files[i].name.ends_with(".rar"))
                rarFile = static_cast<int>(i) + 1;
        if (rarFile == 0)
            continue;
        shapesSeen.insert(standin::ArchiveShapeOf(post->postId));
        // --file picks the RAR file by its 1-based index in the post's file list.
        const Result result = RunCli(folder_.path(),
            { "peek", category.RemoteName(), std::to_string(remoteId), "--file", std::to_string(rarFile) });
        const std::string expected = ExpectedListing(*post);
        if (expected == "PWD") {
            EXPECT_EQ(result.status, 1) << remoteId;
            EXPECT_EQ(result.err, "PWD\n") << remoteId;
        } else {
            EXPECT_EQ(result.status, 0) << remoteId << result.err;
            EXPECT_EQ(result.out, expected + "\n") << remoteId;
        }
        // A file that is not a RAR volume (the post's first, an NFO or SFV) fails.
        const Result first = RunCli(folder_.path(), { "peek", category.RemoteName(), std::to_string(remoteId) });
        EXPECT_EQ(first.status, 1) << remoteId;
        EXPECT_EQ(first.err, "Failed\n") << remoteId;
    }
    // All five shapes must turn up among the 30 newest posts; the loop stops early once they have.
    EXPECT_EQ(shapesSeen.size(), 5u);
}

} // namespace
} // namespace quillon
