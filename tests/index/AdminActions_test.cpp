/*
 * Tests the admin actions on a MainList. DeletePosts removes the chosen rows and queues a Delete
 * for each. DeleteAndBanPoster also queues the poster's ban, and RecreateBaseFile queues a rebuild
 * for a category. Each action returns whether it acted, or how many rows it removed. The last test
 * sends deletes through DatabaseAdminQueue to a real database.
 */
#include "index/AdminActions.h"
#include "index/Fill.h"
#include "service/DatabaseAdminQueue.h"
#include "support/AdminDb.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using namespace std::chrono_literals;

// Builds one index record. The "p<id>" and "/s/<id>" fields and the poster come back in queued
// payloads.
std::string Line(const std::string& id, const std::string& title, const std::string& poster)
{
    return id + ":" + title + ":|1000|x|1700000000|p" + id + "|/s/" + id + "|" + poster + "|\r\n";
}

// Replaces the whole list with count rows, ids 1 to count, all in one category.
void FillList(MainList& list, int count)
{
    std::string data;
    for (int i = 1; i <= count; ++i)
        data += Line(std::to_string(i), "Title " + std::to_string(i), "poster" + std::to_string(i));
    list.Replace(*FillRows(SharedText(data), "alt__binaries__cat", PosterList {}, {}));
}

std::vector<std::string> Titles(const MainList& list)
{
    std::vector<std::string> titles;
    for (std::size_t row = 0; row < list.RowCount(); ++row)
        titles.emplace_back(list.Title(row));
    return titles;
}

// The duplicate index 3 is handled once, so three rows go. They are queued from the highest index
// down (3, 1, 0, which are ids 4, 2, 1), and the remaining rows keep their order. The callback
// runs once per delete, and the chosen category's cached LatestData is cleared.
TEST(AdminActions, DeleteQueuesFromTheLastRowAndKeepsTheOthersInOrder)
{
    MainList list;
    FillList(list, 5);
    clsCats chosen = MakeCategory("alt__binaries__cat", "5", "1");
    chosen.LatestData = SharedText("cached");
    RecordingAdminQueue queue;
    int pumps = 0;
    EXPECT_EQ(DeletePosts(list, { 3, 0, 1, 3 }, &chosen, queue, [&] { ++pumps; }), 3u);
    EXPECT_EQ(queue.Infos(),
        (std::vector<std::string> { "Delete:4|alt__binaries__cat|/s/4|p4", "Delete:2|alt__binaries__cat|/s/2|p2",
            "Delete:1|alt__binaries__cat|/s/1|p1" }));
    EXPECT_EQ(Titles(list), (std::vector<std::string> { "Title 3", "Title 5" }));
    EXPECT_EQ(pumps, 3);
    EXPECT_TRUE(chosen.LatestData.empty());
}

TEST(AdminActions, DeleteStopsWhenTheListIsRefilledWhileEventsRun)
{
    MainList list;
    FillList(list, 4);
    RecordingAdminQueue queue;
    int pumps = 0;
    // The second pump refills the list, which the delete loop detects, so it touches no more rows.
    const auto refillOnSecondPump = [&] {
        if (++pumps == 2)
            FillList(list, 2);
    };
    // Returns 0 here, although one Delete was queued before the refill.
    EXPECT_EQ(DeletePosts(list, { 0, 1, 2 }, nullptr, queue, refillOnSecondPump), 0u);
    EXPECT_EQ(queue.Rows().size(), 1u); // the one sent before the refill
    EXPECT_EQ(list.RowCount(), 2u); // the new fill is untouched
}

TEST(AdminActions, BanAndRecreateNeedTheirRowOrCategory)
{
    MainList list;
    FillList(list, 3);
    RecordingAdminQueue queue;
    // With no row or no category, each action returns false, queues nothing and leaves the list as
    // it is.
    EXPECT_FALSE(DeleteAndBanPoster(list, std::nullopt, nullptr, queue));
    EXPECT_FALSE(RecreateBaseFile(nullptr, queue));
    EXPECT_TRUE(queue.Rows().empty());
    EXPECT_EQ(list.RowCount(), 3u);

    // Queues a Delete for row 1, then an AddBannedPoster with that row's poster field, and removes
    // the row.
    EXPECT_TRUE(DeleteAndBanPoster(list, 1, nullptr, queue));
    clsCats chosen = MakeCategory("alt__binaries__cat", "3", "1");
    chosen.RemoteListName = "alt.binaries.cat";
    // The rebuild payload is the category's RemoteListName.
    EXPECT_TRUE(RecreateBaseFile(&chosen, queue));
    EXPECT_EQ(queue.Infos(),
        (std::vector<std::string> {
            "Delete:2|alt__binaries__cat|/s/2|p2", "AddBannedPoster:poster2", "RecreateBaseFile:alt.binaries.cat" }));
    EXPECT_EQ(Titles(list), (std::vector<std::string> { "Title 1", "Title 3" }));
}

TEST(AdminActions, ThreeDeletesReachTheDatabaseAsWaitingRows)
{
    QUILLON_REQUIRE_ADMIN_DB(connection);
    auto db = test::OpenAdminDb(connection);
    ASSERT_TRUE(db);
    test::ResetAdminTables(*db);

    MainList list;
    FillList(list, 6);
    DatabaseAdminQueue queue({ connection });
    EXPECT_EQ(DeletePosts(list, { 1, 2, 4 }, nullptr, queue, nullptr), 3u);
    // Rows leave the list at once. The queue writes to the database later, and WaitUntilIdle waits
    // up to 20 seconds for those writes.
    EXPECT_EQ(list.RowCount(), 3u); // at once, before the database has seen anything
    EXPECT_EQ(queue.WaitUntilIdle(20s).written, 3u);
    EXPECT_EQ(test::QueueRows(*db),
        (std::vector<std::pair<std::string, std::string>> { { "Delete:5|alt__binaries__cat|/s/5|p5", "Waiting" },
            { "Delete:3|alt__binaries__cat|/s/3|p3", "Waiting" },
            { "Delete:2|alt__binaries__cat|/s/2|p2", "Waiting" } }));
}

} // namespace
} // namespace quillon
