// A global search run against the stand-in service: the request, the reports and the list.
#include "filter/SearchFlow.h"
#include "service/CurlEngine.h"
#include "service/Service.h"

#include "support/FakeClock.h"
#include "support/Standin.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using standin::Reply;
using standin::Request;

// A main window reduced to what a search touches; its reports go to the service.
class ServiceBackedWindow : public SearchWindow {
public:
    // Runs the global-search flow RunSearch against a test service whose routes answer
    // GlobalTitleSearch.php and debug.php, with a fake clock in the runtime. ServiceBackedWindow
    // plays the main window: it returns the box text, always selects the Global option, keeps what
    // FillList receives and counts rows in it. It also sends each activity report to the service
    // through SendDebugState, so Reports can read the reports back from the service log in order.
    // The checks cover the term sent, the list, the stored tags, the cleared box, the disabled
    // button and both reports.
    explicit ServiceBackedWindow(const ServiceContext& ctx)
        : ctx_(ctx)
    {
    }
    std::string box;
    std::string filled;
    bool buttonEnabled = true;

    std::string SearchBoxText() const override { return box; }
    SearchOption SelectedOption() const override { return SearchOption::Global; }
    void PrepareForSearch() override { }
    void SendActivity(std::string_view text) override { SendDebugState(ctx_, text); }
    void ShowStatus(std::string_view) override { }
    void FillList(std::string_view results, std::string_view) override { filled = results; }
    void SortByAgeColumn() override { }
    // Counts the CRLF-separated lines that hold a ':'. The two-line reply below gives 2, which
    // becomes "2 Returned", and an empty list gives 0.
    std::size_t ShowList() override
    {
        // Rows are lines holding ":".
        std::size_t rows = 0, start = 0;
        while (start < filled.size()) {
            std::size_t end = filled.find("\r\n", start);
            if (end == std::string::npos)
                end = filled.size();
            rows += filled.substr(start, end - start).find(':') != std::string::npos ? 1 : 0;
            // Skips the CRLF. On a last line without one, end equals size, so start goes past the
            // end and the loop stops.
            start = end + 2;
        }
        return rows;
    }
    void ClearSearchBox() override
    {
        box.clear();
        buttonEnabled = false;
    }
    void ShowServiceUnreachable() override { }

private:
    // The window holds only a reference, so the ServiceContext must outlive it, as it does in each
    // test.
    const ServiceContext& ctx_;
};

class GlobalSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtime_ = DefaultRuntime();
        // The fake clock goes into the runtime that each test then hands to its ServiceContext.
        runtime_.clock = &clock_;
    }

    std::vector<std::string> Reports()
    {
        std::vector<std::string> states;
        // The log keeps arrival order, so the reports come back in the order they were sent.
        for (const Request& request : standin_->Log())
            if (request.path == "/debug.php")
                states.push_back(request.Param("State"));
        return states;
    }

    test::FakeClock clock_;
    Runtime runtime_;
    test::RunningStandin standin_;
    test::TempDir dir_;
};

TEST_F(GlobalSearchTest, FillsTheListFromTheServiceAndReports)
{
    const std::string reply = "11::The Matrix:|1|x|5|p1|s|bob|:alt.binaries.movies\r\n"
                              "12::Matrix Reloaded:|2|x|5|p2|s|ann|:alt.binaries.hd\r\n";
    std::string sentTerm;
    standin_->RouteAny("/vantor/GlobalTitleSearch.php", [&](const Request& request) {
        // Captures the term as the service received it, to compare with what the box held.
        sentTerm = request.Param("term");
        return Reply { reply };
    });
    standin_->RouteAny("/debug.php", [](const Request&) { return Reply { "" }; });
    const ServiceContext ctx { runtime_, standin_.Host(), "KEY", LocalStore(dir_.path()) };
    ServiceBackedWindow window(ctx);
    // Padded and mixed case: the service must get "the matrix", while the reports and the stored
    // term keep "The MATRIX".
    window.box = " The MATRIX ";
    SearchSources sources;
    // The global source calls DoSearch with the ServiceContext; the other sources stay empty,
    // since only Global is selected.
    sources.global = [&](std::string_view term) { return DoSearch(ctx, term); };
    SearchTags tags;
    ProgramState state;

    RunSearch(window, sources, tags, state);

    EXPECT_EQ(sentTerm, "the matrix");
    EXPECT_EQ(window.filled, reply);
    EXPECT_EQ(tags.results, reply);
    EXPECT_EQ(window.box, "");
    EXPECT_FALSE(window.buttonEnabled);
    EXPECT_TRUE(state.SearchResultsShown);
    EXPECT_EQ(
        Reports(), (std::vector<std::string> { "Sent Global : The MATRIX", "Sent_Search_Complete : 2 Returned" }));
    // Choosing "Global" again brings the term back.
    EXPECT_EQ(TakeTermForGlobal(tags), "The MATRIX");
}

TEST_F(GlobalSearchTest, AFailedRequestGivesAnEmptyList)
{
    standin_->RouteAny("/vantor/GlobalTitleSearch.php", [](const Request&) { return Reply { "1:x:|y" }; });
    // The route would answer one row, but the injected reset drops the connection, so the search
    // gets no reply.
    standin_->InjectFault(
        "/vantor/GlobalTitleSearch.php", standin::Fault { standin::FaultKind::ResetConnection, 0, 1 });
    standin_->RouteAny("/debug.php", [](const Request&) { return Reply { "" }; });
    const ServiceContext ctx { runtime_, standin_.Host(), "KEY", LocalStore(dir_.path()) };
    ServiceBackedWindow window(ctx);
    window.box = "abc";
    SearchSources sources;
    sources.global = [&](std::string_view term) { return DoSearch(ctx, term); };
    SearchTags tags;
    ProgramState state;
    RunSearch(window, sources, tags, state);
    // A failed request fills an empty list and reports 0 results.
    EXPECT_EQ(window.filled, "");
    EXPECT_EQ(Reports(), (std::vector<std::string> { "Sent Global : abc", "Sent_Search_Complete : 0 Returned" }));
}

} // namespace
} // namespace quillon
