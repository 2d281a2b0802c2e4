/*
 * Tests three start-up helpers. CommandLineText joins the arguments after the program name with
 * single spaces, and IsStartUpCommandLine accepts only the exact text StartUp.
 * CategoryRefreshCounter reports a refresh on its 61st tick unless it is Reset first. The category
 * snapshot file is saved as lines of name, tab and value ending in CRLF, and it reads as empty
 * when absent.
 */
#include "app/SessionFiles.h"
#include "app/StartUp.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quillon {
namespace {

TEST(StartUpArgument, OnlyTheExactWordPasses)
{
    // Any change to the text fails: a different case, a trailing space, an extra argument, or an
    // empty argument ahead of the word.
    const std::pair<std::vector<const char*>, bool> cases[] = {
        { { "Quillon", "StartUp" }, true },
        { { "Quillon" }, false },
        { { "Quillon", "startup" }, false },
        { { "Quillon", "STARTUP" }, false },
        { { "Quillon", "StartUp", "x" }, false },
        { { "Quillon", "StartUp " }, false },
        { { "Quillon", "", "StartUp" }, false },
    };
    for (const auto& [argv, passes] : cases) {
        const std::string line = CommandLineText(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(IsStartUpCommandLine(line), passes) << "[" << line << "]";
    }
    const char* twoArgs[] = { "Quillon", "StartUp", "x" };
    EXPECT_EQ(CommandLineText(3, twoArgs), "StartUp x");
}

TEST(CategoryRefreshCounter, RefreshesOnTheSixtyFirstTick)
{
    CategoryRefreshCounter counter;
    for (int tick = 1; tick <= 60; ++tick)
        ASSERT_FALSE(counter.Tick()) << tick;
    EXPECT_TRUE(counter.Tick());
    // The tick that reports the refresh also sets the count back to zero, so the next cycle again
    // takes 61 ticks.
    EXPECT_EQ(counter.Ticks(), 0);
    // A category chosen every 30 ticks keeps the refresh away.
    for (int round = 0; round < 10; ++round) {
        for (int tick = 0; tick < 30; ++tick)
            ASSERT_FALSE(counter.Tick());
        // Each Reset comes 30 ticks in, before the count can reach 60, so none of these 300 ticks
        // reports a refresh.
        counter.Reset();
    }
}

TEST(SessionFiles, CategorySnapshotIsReadOnce)
{
    test::TempDir dir;
    const LocalStore store(dir.path());
    ASSERT_TRUE(store.CreateFolders());
    EXPECT_EQ(TakeCategorySnapshotFile(store), "");
    ASSERT_TRUE(SaveCategorySnapshotFile(store, { { "a.b.one", "12" }, { "a.b.two", "0" } }));
    // The pairs come back in the order they were saved, and the file at LastIndexFile no longer
    // exists after the take.
    EXPECT_EQ(TakeCategorySnapshotFile(store), "a.b.one\t12\r\na.b.two\t0\r\n");
    EXPECT_FALSE(std::filesystem::exists(store.LastIndexFile()));
}

} // namespace
} // namespace quillon
