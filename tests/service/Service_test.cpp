// Quillon's service requests against the stand-in: what goes out and what comes back.
#include "base/FileStore.h"
#include "loader/LoaderService.h"
#include "service/CurlEngine.h"
#include "service/Endpoints.h"
#include "service/Service.h"
#include "service/iNetComms.h"

#include "support/FakeClock.h"
#include "support/Standin.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace quillon {
namespace {

using standin::Reply;
using standin::Request;
using test::FakeClock;
using test::RunningStandin;

// The token every request carries while the fake clock reads noon; SetUp sets that time before
// each test.
constexpr const char* kNoonToken = "2209118400";

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Noon is 12 * 3600 = 43200 seconds into the day; giving the runtime this clock makes each
        // rnd value equal kNoonToken.
        clock_.SetSecondsOfDay(12 * 3600);
        runtime_ = DefaultRuntime();
        runtime_.clock = &clock_;
    }

    // The default key "KEY-123" is the one the expected queries contain; the admin-status test
    // passes other keys.
    ServiceContext Context(std::string key = "KEY-123") const
    {
        return ServiceContext { runtime_, standin_.Host(), std::move(key), LocalStore(dir_.path()) };
    }

    void Answer(const std::string& path, std::string body)
    {
        standin_->RouteAny(path, [body](const Request&) { return Reply { body }; });
    }

    FakeClock clock_;
    Runtime runtime_;
    RunningStandin standin_;
    test::TempDir dir_;
};

// Each request: the method, path and query the service receives, values percent-encoded.
TEST_F(ServiceTest, RequestsArriveWithTheirPathQueryAndMethod)
{
    struct Case {
        const char* name;
        std::function<void(const ServiceContext&)> call;
        const char* method;
        const char* path;
        std::string query;
    };
    const std::string t = kNoonToken;
    // Values are percent-encoded (space %20, '&' %26, '=' %3D, ':' %3A, '/' %2F) and DoSearch
    // lowercases its term. The token key is "rnd" or "Rnd" depending on the row, while
    // IsAvaliable, RemoteVersion and AddsSize send none.
    const Case cases[] = {
        { "GetGroupsXml", [](auto& c) { GetGroupsXml(c); }, "POST", "/vantor/GetCatList.php", "rnd=" + t },
        { "GetServerTime", [](auto& c) { GetServerTime(c); }, "POST", "/vantor/admin/ServerTime.php", "rnd=" + t },
        { "GetAdminStatus", [](auto& c) { GetAdminStatus(c); }, "POST", "/vantor/Admin/GetAdminStatus.php",
            "key=KEY-123&rnd=" + t },
        { "SendDebugState", [](auto& c) { SendDebugState(c, "Sent Global : a&b=c"); }, "POST", "/debug.php",
            "mkey=KEY-123&State=Sent%20Global%20%3A%20a%26b%3Dc&rnd=" + t },
        { "GetLatestNzbs", [](auto& c) { GetLatestNzbs(c, "977", "alt.binaries.x"); }, "POST",
            "/vantor/admin/GetSqlUpdateList.php", "lindex=977&cat=alt.binaries.x&rnd=" + t },
        { "FetchList", [](auto& c) { FetchList(c, "55", "a.b.c"); }, "POST", "/vantor/FetchList.php",
            "index=55&db=a.b.c&rnd=" + t },
        { "FetchListByPostId", [](auto& c) { FetchListByPostId(c, "56", "a.b.c"); }, "GET",
            "/vantor/FetchListByPostId.php", "index=56&db=a.b.c&rnd=" + t },
        { "DoSearch", [](auto& c) { DoSearch(c, "Big Buck BUNNY"); }, "POST", "/vantor/GlobalTitleSearch.php",
            "term=big%20buck%20bunny&rnd=" + t },
        { "GetHelpContent", [](auto& c) { GetHelpContent(c); }, "POST", "/vantor/Admin/UserGetHelp.php", "rnd=" + t },
        { "ReportSpam", [](auto& c) { ReportSpam(c, "Some Title", "777", "a.b.c"); }, "POST",
            "/vantor/Admin/SpamReport.php", "tname=Some%20Title&postid=777&group=a.b.c&mkey=KEY-123&rnd=" + t },
        { "UpdateBaseZipFile", [](auto& c) { UpdateBaseZipFile(c, "alt.binaries.x", "0"); }, "POST",
            "/vantor/admin/CatBaseZipFileSize.php", "cat=alt.binaries.x&rnd=" + t },
        { "GetUpdateCount", [](auto& c) { GetUpdateCount(c, "977", "alt__binaries__x"); }, "POST",
            "/vantor/admin/GetSqlUpdateListCount.php", "lindex=977&cat=alt__binaries__x&rnd=" + t },
        { "FetchNfoByPostId", [](auto& c) { FetchNfoByPostId(c, "57", "a.b.c", "Row"); }, "GET",
            "/vantor/FetchNfoByPostId.php", "index=57&db=a.b.c&rnd=" + t },
        { "FetchNzb", [](auto& c) { FetchNzb(c, "a.b.c", "58", "nzb/1/2", "Title", "1700000000"); }, "GET",
            "/vantor/FetchNzb.php", "index=58&db=a.b.c&pdate=1700000000&rpath=nzb%2F1%2F2&rnd=" + t },
        { "GetAdds", [](auto& c) { GetAdds(c); }, "GET", "/vantor/admin/CatAddsZipFile.php", "Rnd=" + t },
        { "IsAvaliable", [](auto& c) { IsAvaliable(c.runtime, c.host); }, "GET", "/IsAvaliable.php", "" },
        { "loader IsAvaliable", [](auto& c) { LoaderIsAvaliable(c.runtime, c.host); }, "GET", "/isAvaliable.php",
            "&rnd=" + t },
        { "RemoteVersion", [](auto& c) { GetRemoteVersion(c.runtime, c.host); }, "GET", "/Vantor/Software/Version.txt",
            "" },
        { "AddsSize", [](auto& c) { AddsSize(c.runtime, c.host); }, "GET", "/GetAddsZipFileSize.php", "" },
        { "loader GetAdds", [](auto& c) { GetAdds(c.runtime, c.host, c.store.AddsZip()); }, "GET",
            "/vantor/admin/CatAddsZipFile.php", "Rnd=" + t },
        { "GetUpdatedClient", [](auto& c) { GetUpdatedClient(c.runtime, c.host, c.store.Folder() / "Quillon.exe"); },
            "GET", "/vantor/software/GetUpdateFile.php", "Rnd=" + t },
        { "GetUnrar", [](auto& c) { GetUnrar(c.runtime, c.host, c.store.Folder() / "unrar.dll"); }, "GET",
            "/vantor/software/GetUnRarDll.php", "Rnd=" + t },
        { "GetUnzip", [](auto& c) { GetUnzip(c.runtime, c.host, c.store.Folder() / "vbuzip10.dll"); }, "GET",
            "/vantor/software/GetUnzipDll.php", "Rnd=" + t },
        { "GetHelper", [](auto& c) { GetHelper(c.runtime, c.host, c.store.Folder() / "Helper.dll"); }, "GET",
            "/vantor/software/GetHelperDll.php", "Rnd=" + t },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared so exactly this call's single request is checked.
        standin_->ClearLog();
        c.call(Context());
        const auto log = standin_->Log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].method, c.method);
        EXPECT_EQ(log[0].path, c.path);
        EXPECT_EQ(log[0].query, c.query);
        // Whole-URL downloads send no header; every other request sends the two form headers.
        const auto& all = AllEndpoints();
        // Finds the catalogue row by path, also accepting a row stored with a trailing '?'.
        const auto row = std::find_if(all.begin(), all.end(),
            [&](const Endpoint& e) { return e.path == c.path || e.path == std::string(c.path) + "?"; });
        ASSERT_NE(row, all.end());
        if (row->engine == Engine::UrlContent) {
            EXPECT_EQ(log[0].Header("Content-Type"), "");
        } else {
            EXPECT_EQ(log[0].Header("Content-Type"), "application/x-www-form-urlencoded");
            EXPECT_EQ(log[0].Header("Content-Encoding"), "text/html");
            // Form requests carry an empty body; their values travel in the query.
            EXPECT_TRUE(log[0].body.empty());
        }
    }
}

TEST(EndpointCatalogue, HoldsEveryRowOnceInOrderWithItsTokenKey)
{
    const auto& all = AllEndpoints();
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].name);
        // Rows are numbered from 1 in catalogue order, so AllEndpoints()[i] is row i + 1.
        EXPECT_EQ(static_cast<std::size_t>(all[i].row), i + 1);
        // GetAdds and every row from LoaderGetAdds onward use the capital "Rnd"; the three rows in
        // none carry no token at all.
        const bool capital = all[i].row == Row::GetAdds || all[i].row >= Row::LoaderGetAdds;
        const bool none
            = all[i].row == Row::IsAvaliable || all[i].row == Row::RemoteVersion || all[i].row == Row::AddsSize;
        const auto token = std::find_if(all[i].query.begin(), all[i].query.end(), IsTokenKey);
        if (none) {
            EXPECT_EQ(token, all[i].query.end());
        } else {
            ASSERT_NE(token, all[i].query.end());
            // The letter whose case differs sits at index 1 of the entry IsTokenKey finds.
            EXPECT_EQ(token->substr(1, 1), capital ? "R" : "r");
        }
    }
    // A limit of 0 for GetLatestNzbs means its reply is waited for without a time limit.
    EXPECT_EQ(EndpointFor(Row::GetLatestNzbs).limitMs, 0) << "the update lines are waited for";
    EXPECT_TRUE(EndpointFor(Row::GetHelper).synchronous);
}

TEST_F(ServiceTest, AdminStatusComparesTheKeyWithTheStartOfTheReply)
{
    struct Case {
        const char* key;
        const char* reply;
        bool admin;
    };
    // The reply must start with the key, compared case-sensitively: "KEY-12" is too short and
    // "key-123" differs in case. An empty key is a prefix of every reply, so it always passes.
    const Case cases[] = {
        { "KEY-123", "KEY-123", true },
        { "KEY-123", "KEY-123 rights: all", true },
        { "KEY-123", "KEY-12", false },
        { "KEY-123", "key-123", false },
        { "KEY-123", "", false },
        { "", "No", true }, // an empty key passes whatever the reply
        { "", "", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.reply);
        Answer("/vantor/Admin/GetAdminStatus.php", c.reply);
        EXPECT_EQ(GetAdminStatus(Context(c.key)), c.admin);
    }
}

TEST_F(ServiceTest, GroupsAndServerTimeComeBackWhole)
{
    // Both replies are returned as received, CRLF line ends included.
    Answer("/vantor/GetCatList.php", "a___b__1\r\nc___d__2\r\n");
    Answer("/vantor/admin/ServerTime.php", "2026-12-12 13:45:00");
    EXPECT_EQ(GetGroupsXml(Context()), "a___b__1\r\nc___d__2\r\n");
    EXPECT_EQ(GetServerTime(Context()), "2026-12-12 13:45:00");
}

} // namespace
} // namespace quillon
