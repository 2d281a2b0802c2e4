// The main window's session against the stand-in service: the operations the window and
// quillon-cli both drive, checked once here without either front.
#include "app/MainSession.h"

#include "Generator.h"
#include "base/FileStore.h"
#include "service/CurlEngine.h"
#include "support/Standin.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace quillon {
namespace {

using test::TempDir;

// A front that draws nothing and counts the category loads it was told of.
class QuietView final : public IndexView {
public:
    void BeginCategoryLoad() override { ++categoryLoads; }
    void BeginLetterLoad(int) override { }
    void ShowStatus(IndexStatus, char) override { }
    void HideFiles() override { }
    void FillApplied() override { }
    void EnableLetters(const LetterSet&) override { }
    void EndLoad() override { }
    void SelectGroupOption() override { }
    int categoryLoads = 0;
};

class MainSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        standin::GenerateOptions options;
        options.categories = 2;
        options.bigPosts = 300;
        options.posts = 80;
        options.updates = 20;
        data_ = test::GeneratedData(options);
    }
    static void TearDownTestSuite() { data_.reset(); }
    void SetUp() override
    {
        standin_ = std::make_unique<test::RunningStandin>(data_->path());
        store_.CreateFolders();
        // The session is made before start-up has read the service's settings, as in the window.
        session_ = std::make_unique<MainSession>(MainSessionParts { runtime_, store_, state_, view_ });
        session_->titleFiltersOn = [this] { return filtersOn_; };
        state_.ServiceHost = standin_->Host();
    }
    MainSession& S() { return *session_; }
    void ChooseFirstCategory()
    {
        ASSERT_TRUE(S().LoadCategoryList(false, false));
        S().Categories().Select(0);
        ASSERT_TRUE(S().ChooseCategory());
    }
    std::set<std::string> Titles()
    {
        std::set<std::string> titles;
        for (std::size_t row = 0; row < S().Files().RowCount(); ++row)
            titles.emplace(S().Files().Title(row));
        return titles;
    }

    static std::unique_ptr<TempDir> data_;
    TempDir folder_;
    std::unique_ptr<test::RunningStandin> standin_;
    LocalStore store_ { folder_.path() };
    ProgramState state_;
    Runtime runtime_ = DefaultRuntime();
    QuietView view_;
    bool filtersOn_ = false;
    std::unique_ptr<MainSession> session_;
};

std::unique_ptr<TempDir> MainSessionTest::data_;

TEST_F(MainSessionTest, RequestsGoToTheServiceHostOfTheMomentAndFillTheList)
{
    ChooseFirstCategory();
    EXPECT_EQ(view_.categoryLoads, 1);
    EXPECT_GT(S().Files().RowCount(), 0u);
    EXPECT_FALSE(S().Categories().Tag().empty());

    state_.ServiceHost = "127.0.0.1:1"; // nothing listens there
    EXPECT_FALSE(S().LoadCategoryList(true, false));
    EXPECT_GT(S().Categories().size(), 0u) << "a failed refresh keeps the list";
}

TEST_F(MainSessionTest, TitleFiltersHideOnlyWhileSwitchedOnAndOnlyWhatTheyName)
{
    ChooseFirstCategory();
    const std::set<std::string> all = Titles();
    ASSERT_GE(all.size(), 2u);
    const std::string hidden = *all.begin();
    ASSERT_TRUE(WriteFileAtomic(store_.TitleFiltersFile(), hidden + "\r\n"));

    ASSERT_TRUE(S().ChooseCategory());
    EXPECT_EQ(Titles(), all) << "switched off: the file is not read";

    filtersOn_ = true;
    ASSERT_TRUE(S().ChooseCategory());
    std::set<std::string> expected = all;
    expected.erase(hidden);
    EXPECT_EQ(Titles(), expected);

    // A file whose last line has no CR LF yet hides nothing at all.
    ASSERT_TRUE(WriteFileAtomic(store_.TitleFiltersFile(), hidden));
    ASSERT_TRUE(S().ChooseCategory());
    EXPECT_EQ(Titles(), all);
}

TEST_F(MainSessionTest, PosterFilterNeedsACategoryOrSearchResults)
{
    EXPECT_EQ(S().FilterByPoster("anyone"), PosterFill::Nothing);

    ChooseFirstCategory();
    const std::string poster = S().Files().Item(0).PosterName;
    // The poster's posts come from the update lines and the whole base text.
    ASSERT_EQ(S().FilterByPoster(poster), PosterFill::Filled);
    ASSERT_GT(S().Files().RowCount(), 0u);
    for (std::size_t row = 0; row < S().Files().RowCount(); ++row)
        EXPECT_EQ(S().Files().Item(row).PosterName, poster);
}

TEST_F(MainSessionTest, SearchResultsLastUntilACategoryIsChosen)
{
    ChooseFirstCategory();
    const std::string_view latest = S().Categories().SelectedRecord()->LatestData.view();
    const std::string hits(latest.substr(0, latest.find("\r\n") + 2)); // one post, as a search finds it
    ASSERT_GT(hits.size(), 2u);
    ASSERT_TRUE(S().FillSearchResults(hits, ""));
    EXPECT_EQ(S().Files().RowCount(), 1u);
    EXPECT_EQ(S().SearchResults(), hits);
    ASSERT_TRUE(S().ChooseCategory());
    EXPECT_EQ(S().SearchResults(), "");
}

} // namespace
} // namespace quillon
