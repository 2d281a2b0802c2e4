/*
 * Checks DownloadSelectedPosts, which fetches each selected row's NZB document through a supplied
 * fetch function and joins their entries into one document in Tmp, named after the current item.
 * It reports an outcome and drives the list through hooks. FakeService answers fetches from a map
 * keyed by post id and records each call. ListRecorder notes every hook call, so tests can check
 * which rows were shown and deselected, how often busy was turned on and off, and what was opened.
 * Other tests cover the 25-row limit, rows that are gone or unknown, write errors and the
 * bar-separated selection list.
 */
#include "nzb/Download.h"

#include "base/LocalStore.h"
#include "nzb/NzbDocument.h"

#include "nzb/NzbSamples.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

struct FetchCall {
    std::string db, index, rpath, fileName, pdate;
};

// Stands in for the service's NZB fetch: saves the post's document as Tmp/<title>.Nzb and gives
// its full path, or gives the service's message for posts it does not know.
class FakeService {
public:
    explicit FakeService(const LocalStore& store)
        : store_(store)
    {
    }

    // A later Add for the same post id replaces the document.
    void Add(const std::string& postId, std::string document) { documents_[postId] = std::move(document); }

    FetchNzbFunction Fetch()
    {
        // The lambda holds this, so the FakeService must outlive every call of the returned
        // function.
        return [this](std::string_view db, std::string_view index, std::string_view rpath, std::string_view fileName,
                   std::string_view pdate) {
            calls.push_back(
                { std::string(db), std::string(index), std::string(rpath), std::string(fileName), std::string(pdate) });
            // The lookup uses the index argument, which carries the post id, as the combining test
            // checks.
            const auto found = documents_.find(std::string(index));
            if (found == documents_.end())
                return FetchedNzb { {}, "No Nzb Found For This Post" };
            // The document is saved as fileName + ".Nzb" inside Tmp, and the tests expect the
            // action to delete it.
            const fs::path saved = store_.TmpDir() / (std::string(fileName) + ".Nzb");
            WriteBytes(saved, found->second);
            return FetchedNzb { saved.string(), {} };
        };
    }

    std::vector<FetchCall> calls;

private:
    // The store is held by reference, so it must outlive the service; the fixture declares store
    // first.
    const LocalStore& store_;
    std::map<std::string, std::string> documents_;
};

// Records what the action does to the list.
struct ListRecorder {
    std::vector<std::size_t> shown, deselected;
    std::vector<std::string> messages, opened;
    int busyOn = 0, busyOff = 0, pumps = 0;

    DownloadHooks Hooks()
    {
        DownloadHooks hooks;
        hooks.pumpEvents = [this] { ++pumps; };
        // On and off calls are counted apart so tests can check that they balance.
        hooks.setBusy = [this](bool busy) { ++(busy ? busyOn : busyOff); };
        hooks.showRow = [this](std::size_t i) { shown.push_back(i); };
        hooks.deselectRow = [this](std::size_t i) { deselected.push_back(i); };
        hooks.inform = [this](const std::string& text) { messages.push_back(text); };
        hooks.open = [this](const std::string& path) { opened.push_back(path); };
        return hooks;
    }
};

// The post of list row n, from its record as the main list keeps it.
NzbPost PostNumber(int n)
{
    // For n = 3, the post id is "9003", the remote id "19003" and the title "Post 3 Title".
    clsNzbListItems record;
    record.RemotePostId = std::to_string(9000 + n);
    record.PostDate = "17000000" + std::to_string(10 + n);
    record.RemoteGroupName = "alt.binaries.test";
    record.RemoteSavePath = "2026/12/" + record.RemotePostId;
    record.RemoteId = "1" + record.RemotePostId;
    return NzbPostOf(record, "Post " + std::to_string(n) + " Title");
}

struct DownloadFixture : ::testing::Test {
    TempDir dir;
    LocalStore store { dir.path() };
    FakeService service { store };
    ListRecorder list;
    RandomSequence random;

    void SetUp() override { ASSERT_TRUE(store.CreateFolders()); }

    // Rows 2, 4, 6, ... of the list hold posts 1..count, each known to the service.
    std::vector<SelectedRow> Select(int count)
    {
        std::vector<SelectedRow> rows;
        for (int n = 1; n <= count; ++n) {
            const auto entries = test::PostEntries(n);
            // Each post is registered before its row is built, so every selected row has a
            // document to fetch.
            service.Add(PostNumber(n).RemotePostId, test::ServiceDocument(entries));
            // Rows are numbered 2n, so row numbers and post numbers differ in the checks.
            rows.push_back({ static_cast<std::size_t>(2 * n), PostNumber(n) });
        }
        return rows;
    }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(store.TmpDir()))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

// The document the action must write for posts 1..count, with the draws of a fresh start.
std::string ExpectedDocument(int count, RandomSequence& draws)
{
    // The entries of posts 1..count are joined in post order, the order in which the rows are
    // fetched.
    std::vector<std::string> entries;
    for (int n = 1; n <= count; ++n)
        for (const std::string& entry : test::PostEntries(n))
            entries.push_back(entry);
    return test::ExpectedDocument(entries, draws, &MarkerMessageId);
}

TEST_F(DownloadFixture, CombinesOneTwoAndTwentyFivePostsIntoOneDocument)
{
    // The draws sequence lives across counts like the fixture's random, so each expected document
    // uses the same draws as the written one.
    RandomSequence draws;
    for (int count : { 1, 2, 25 }) {
        SCOPED_TRACE(count);
        service.calls.clear();
        // The recorder is reset per count so the busy and hook checks see only this download.
        list = ListRecorder();
        const auto rows = Select(count);
        // The document is named after the current item, which need not be the first selected row.
        const std::string current = PostNumber(count).title;
        const DownloadOutcome outcome
            = DownloadSelectedPosts(rows, current, service.Fetch(), store, random, list.Hooks());

        ASSERT_EQ(outcome.result, DownloadResult::Written);
        // One row gives "<title>.Nzb"; more rows add " (M)".
        const std::string fileName = current + (count == 1 ? ".Nzb" : " (M).Nzb");
        EXPECT_EQ(outcome.path, (store.TmpDir() / fileName).string());
        EXPECT_EQ(ReadBytes(outcome.path), ExpectedDocument(count, draws));
        EXPECT_TRUE(test::ValidAgainstDtd(outcome.path));
        // Each fetched document is gone once its entries are taken.
        EXPECT_EQ(Files(), std::vector<std::string> { fileName });

        std::vector<std::size_t> order;
        for (const SelectedRow& row : rows)
            order.push_back(row.index);
        // Rows are shown and then deselected one by one, in selection order.
        EXPECT_EQ(list.shown, order);
        EXPECT_EQ(list.deselected, order);
        ASSERT_EQ(service.calls.size(), rows.size());
        // Each fetch call carries the post's group, post id, save path, title and date, in the
        // order the function takes them.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const NzbPost& post = *rows[i].post;
            const FetchCall& call = service.calls[i];
            EXPECT_EQ(call.db, post.RemoteGroupName);
            EXPECT_EQ(call.index, post.RemotePostId);
            EXPECT_EQ(call.rpath, post.RemoteSavePath);
            EXPECT_EQ(call.fileName, post.title);
            EXPECT_EQ(call.pdate, post.PostDate);
        }
        EXPECT_EQ(list.opened, std::vector<std::string> { outcome.path });
        EXPECT_TRUE(list.messages.empty());
        EXPECT_EQ(list.busyOn, 1);
        EXPECT_EQ(list.busyOff, 1);
        // Removing the document keeps the next count's Files check down to its own output.
        fs::remove(outcome.path);
    }
}

TEST_F(DownloadFixture, TwentySixRowsGiveTheLimitMessageAndFetchNothing)
{
    // 26 rows exceed the limit of 25, so the action stops before any fetch.
    const auto rows = Select(26);
    const DownloadOutcome outcome
        = DownloadSelectedPosts(rows, PostNumber(1).title, service.Fetch(), store, random, list.Hooks());
    EXPECT_EQ(outcome.result, DownloadResult::TooManyItems);
    EXPECT_EQ(list.messages, std::vector<std::string> { "Max Combined Items is 25, you have 26 items Selected." });
    EXPECT_TRUE(service.calls.empty());
    EXPECT_TRUE(list.deselected.empty());
    EXPECT_TRUE(list.opened.empty());
    EXPECT_TRUE(Files().empty());
    // Busy must balance whether or not it was turned on.
    EXPECT_EQ(list.busyOn, list.busyOff);
}

TEST_F(DownloadFixture, FailedFetchesAreLeftOutSilently)
{
    auto rows = Select(3);
    // Post 2's id no longer matches the map, so its fetch answers with a message instead of a
    // path.
    rows[1].post->RemotePostId = "unknown"; // the service answers with a message
    // The inserted row has no post; it is neither fetched nor deselected.
    rows.insert(rows.begin() + 1, SelectedRow { 5, std::nullopt }); // a row that is gone
    const DownloadOutcome outcome
        = DownloadSelectedPosts(rows, PostNumber(1).title, service.Fetch(), store, random, list.Hooks());
    ASSERT_EQ(outcome.result, DownloadResult::Written);
    // Four selected rows name the file " (M)" whatever the fetches gave.
    EXPECT_EQ(fs::path(outcome.path).filename(), "Post 1 Title (M).Nzb");
    const std::string written = ReadBytes(outcome.path);
    EXPECT_NE(written.find("Post 1.part01.rar"), std::string::npos);
    EXPECT_EQ(written.find("Post 2"), std::string::npos);
    EXPECT_NE(written.find("Post 3.part01.rar"), std::string::npos);
    EXPECT_TRUE(list.messages.empty());
    EXPECT_EQ(service.calls.size(), 3u);
    // Only the three rows with posts are deselected, so row 5 is missing.
    EXPECT_EQ(list.deselected, (std::vector<std::size_t> { 2, 4, 6 }));
}

TEST_F(DownloadFixture, NothingIsWrittenOrOpenedWhenNoDocumentComesBack)
{
    auto rows = Select(2);
    // With every fetch failing, there are no entries to join.
    for (SelectedRow& row : rows)
        row.post->RemotePostId = "unknown";
    const DownloadOutcome outcome
        = DownloadSelectedPosts(rows, PostNumber(1).title, service.Fetch(), store, random, list.Hooks());
    EXPECT_EQ(outcome.result, DownloadResult::NothingFetched);
    EXPECT_EQ(outcome.path, "");
    EXPECT_TRUE(list.opened.empty());
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(list.busyOn, 1);
    EXPECT_EQ(list.busyOff, 1);
}

TEST_F(DownloadFixture, AWriteErrorOpensNothing)
{
    const auto rows = Select(1);
    // The name "AC/DC Live" holds a "/", so the joined document cannot be written in Tmp. The
    // fetched document is still deleted.
    const DownloadOutcome outcome
        = DownloadSelectedPosts(rows, std::string("AC/DC Live"), service.Fetch(), store, random, list.Hooks());
    EXPECT_EQ(outcome.result, DownloadResult::WriteFailed);
    EXPECT_EQ(outcome.path, "");
    EXPECT_TRUE(list.opened.empty());
    EXPECT_TRUE(Files().empty());
}

TEST_F(DownloadFixture, WithoutACurrentItemNothingHappens)
{
    const auto rows = Select(2);
    const DownloadOutcome outcome
        = DownloadSelectedPosts(rows, std::nullopt, service.Fetch(), store, random, list.Hooks());
    EXPECT_EQ(outcome.result, DownloadResult::NoCurrentItem);
    EXPECT_TRUE(service.calls.empty());
    EXPECT_EQ(list.pumps, 0);
    EXPECT_EQ(list.busyOn, 0);
}

TEST(SelectionList, ListsTheSelectedRowsEachFollowedByABar)
{
    const std::vector<std::size_t> rows { 1, 4, 12 };
    // Each selected row is followed by a bar. MultiTotal gives the count as text, and
    // SelectionListIndexes reads the list back.
    EXPECT_EQ(IsMulti(rows), "1|4|12|");
    EXPECT_EQ(MultiTotal(rows), "3");
    EXPECT_EQ(IsMulti({}), "");
    EXPECT_EQ(MultiTotal({}), "0");
    EXPECT_EQ(SelectionListIndexes("1|4|12|"), rows);
    EXPECT_EQ(SelectionListIndexes(""), std::vector<std::size_t> {});
    EXPECT_EQ(TooManyItemsMessage(40), "Max Combined Items is 25, you have 40 items Selected.");
}

} // namespace
} // namespace quillon
