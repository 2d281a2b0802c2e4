// The Download action end to end: NZB documents fetched from the stand-in service through the
// real fetch request, joined into one document in Tmp.
#include "nzb/Download.h"
#include "nzb/NzbDocument.h"
#include "service/CurlEngine.h"

#include "base/Runtime.h"
#include "service/Service.h"

#include "DataStore.h"
#include "Generator.h"
#include "PostModel.h"
#include "nzb/NzbSamples.h"
#include "support/Standin.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

namespace fs = std::filesystem;

class DownloadStandinTest : public ::testing::Test {
protected:
    // Every test of the suite shares the generated data, so it is built once here. The static
    // pointer lets TearDownTestSuite free it.
    static void SetUpTestSuite()
    {
        data_ = new test::TempDir;
        standin::GenerateOptions options;
        options.categories = 1;
        options.bigPosts = 60;
        options.updates = 5;
        // Options not set here, the seed among them, keep their defaults, and Posts relies on
        // that.
        standin::Generate(data_->path(), options);
    }
    static void TearDownTestSuite()
    {
        delete data_;
        data_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(store_.CreateFolders()); }

    // The first `count` posts of the category whose titles make plain file names.
    std::vector<standin::Post> Posts(std::size_t count) const
    {
        std::vector<standin::Post> posts;
        // Posts are rebuilt with the default seed so they match the data Generate wrote. Titles
        // with "/" are skipped because they cannot become file names in Tmp.
        for (std::int64_t k = 1; posts.size() < count && k <= category_.posts; ++k) {
            standin::Post post = standin::MakePost(standin::GenerateOptions {}.seed, category_, k);
            if (post.title.find('/') == std::string::npos)
                posts.push_back(post);
        }
        return posts;
    }

    static test::TempDir* data_;
    // Members start in declaration order. The running service and category_ read data_, which
    // SetUpTestSuite has already filled.
    test::RunningStandin standin_ { data_->path() };
    standin::Category category_ = standin::DataStore(data_->path()).Categories().front();
    Runtime runtime_ = DefaultRuntime();
    test::TempDir dir_;
    LocalStore store_ { dir_.path() };
};
test::TempDir* DownloadStandinTest::data_ = nullptr;

TEST_F(DownloadStandinTest, OneTwoAndTwentyFivePostsBecomeOneValidDocument)
{
    // The fetch wraps FetchNzb, so DownloadSelectedPosts sends its requests to the running
    // service's host.
    const ServiceContext context { runtime_, standin_.Host(), "KEY", store_ };
    const FetchNzbFunction fetch
        = [&context](std::string_view db, std::string_view index, std::string_view rpath, std::string_view fileName,
              std::string_view pdate) { return FetchNzb(context, db, index, rpath, fileName, pdate); };
    RandomSequence random;
    // The draws sequence follows random through all three counts, because every written document
    // keeps drawing from the same sequence.
    RandomSequence draws;
    for (std::size_t count : { 1u, 2u, 25u }) {
        SCOPED_TRACE(count);
        const std::vector<standin::Post> posts = Posts(count);
        ASSERT_EQ(posts.size(), count);
        std::vector<SelectedRow> rows;
        std::vector<std::string> expectedEntries;
        for (std::size_t i = 0; i < posts.size(); ++i) {
            const standin::Post& post = posts[i];
            // Row indexes start at 1. The NzbPost fields are date, post id, remote group name,
            // save path and title.
            rows.push_back({ i + 1,
                NzbPost { std::to_string(post.date), std::to_string(post.postId), category_.RemoteName(), post.savePath,
                    post.title } });
            // The service's own document for the post: its entries run up to the closing comment.
            const std::string served = standin::NzbDocument(post, category_.name);
            const std::size_t first = served.find("<file ");
            for (std::string& entry : test::SplitEntries(served.substr(first, served.find("<!-- Generated ") - first)))
                expectedEntries.push_back(std::move(entry));
        }
        const std::string current = posts.back().title;
        // The document is named after the last post: one post gives "<title>.Nzb", and more give
        // "<title> (M).Nzb".
        const DownloadOutcome outcome = DownloadSelectedPosts(rows, current, fetch, store_, random, {});

        ASSERT_EQ(outcome.result, DownloadResult::Written);
        EXPECT_EQ(fs::path(outcome.path).filename(), current + (count == 1 ? ".Nzb" : " (M).Nzb"));
        EXPECT_EQ(test::ReadBytes(outcome.path), test::ExpectedDocument(expectedEntries, draws, &MarkerMessageId));
        EXPECT_TRUE(test::ValidAgainstDtd(outcome.path));
        EXPECT_EQ(std::distance(fs::directory_iterator(store_.TmpDir()), fs::directory_iterator()), 1)
            << "only the written document is left";
        // Removing the document lets the next count's check of Tmp see only its own output.
        fs::remove(outcome.path);
    }
    // 1 + 2 + 25 = 28 fetch requests, one per row.
    EXPECT_EQ(standin_->LogFor("/vantor/FetchNzb.php").size(), 28u);
}

TEST_F(DownloadStandinTest, APostTheServiceDoesNotKnowIsLeftOut)
{
    const ServiceContext context { runtime_, standin_.Host(), "KEY", store_ };
    const FetchNzbFunction fetch
        = [&context](std::string_view db, std::string_view index, std::string_view rpath, std::string_view fileName,
              std::string_view pdate) { return FetchNzb(context, db, index, rpath, fileName, pdate); };
    const standin::Post post = Posts(1).front();
    // The first row names a post id that the generated data does not hold.
    const std::vector<SelectedRow> rows {
        { 1, NzbPost { "1", "999999", category_.RemoteName(), "nowhere", "Unknown Post" } },
        { 2,
            NzbPost { std::to_string(post.date), std::to_string(post.postId), category_.RemoteName(), post.savePath,
                post.title } },
    };
    std::vector<std::string> messages;
    DownloadHooks hooks;
    hooks.inform = [&messages](const std::string& text) { messages.push_back(text); };
    RandomSequence random;
    const DownloadOutcome outcome
        = DownloadSelectedPosts(rows, std::string("Unknown Post"), fetch, store_, random, hooks);
    ASSERT_EQ(outcome.result, DownloadResult::Written);
    EXPECT_EQ(fs::path(outcome.path).filename(), "Unknown Post (M).Nzb");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(test::ValidAgainstDtd(outcome.path));
}

TEST_F(DownloadStandinTest, AReplyNamingAFileNeverReadsOrDeletesIt)
{
    // A service that answers with the path of a file of ours, inside the program folder or not.
    const fs::path outside = data_->path() / "notes.txt";
    const fs::path inside = store_.TmpDir() / "kept.Nzb";
    for (const fs::path& victim : { outside, inside }) {
        SCOPED_TRACE(victim.string());
        test::WriteBytes(victim, "<file subject=\"mine\">keep me</file>");
        // Every fetch request is answered with the victim's path as the whole body.
        standin_->RouteAny(
            "/vantor/FetchNzb.php", [victim](const standin::Request&) { return standin::Reply { victim.string() }; });
        const ServiceContext context { runtime_, standin_.Host(), "KEY", store_ };
        const FetchNzbFunction fetch
            = [&context](std::string_view db, std::string_view index, std::string_view rpath, std::string_view fileName,
                  std::string_view pdate) { return FetchNzb(context, db, index, rpath, fileName, pdate); };
        const std::vector<SelectedRow> rows { { 1, NzbPost { "1", "7", category_.RemoteName(), "p", "Some Post" } } };
        RandomSequence random;
        const DownloadOutcome outcome
            = DownloadSelectedPosts(rows, std::string("Some Post"), fetch, store_, random, {});
        // The path in the reply is not used as a fetched document: nothing counts as fetched, and
        // the file keeps its bytes.
        EXPECT_EQ(outcome.result, DownloadResult::NothingFetched);
        EXPECT_EQ(test::ReadBytes(victim), "<file subject=\"mine\">keep me</file>");
    }
}

} // namespace
} // namespace quillon
