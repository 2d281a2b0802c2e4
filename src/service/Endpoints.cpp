/*
 * Holds the table of service endpoints, one entry per Row, each giving a path, its ordered query
 * keys, the method, the engine that runs it, a time limit and whether it runs synchronously.
 * EndpointUrl fills the query keys in order: the random token goes under each rnd key and the
 * caller's values go under the others. CallEndpoint looks the row up, builds the URL with a fresh
 * token, chooses the reply size cap and sends the request through the engine the row names.
 */
#include "service/Endpoints.h"

#include "base/Clock.h"
#include "service/UrlBuilder.h"
#include "service/clsXml.h"
#include "service/iNetComms.h"

#include <vector>

namespace quillon {
namespace {

// Milliseconds for the Polled POST rows. A row limit of zero leaves PolledRequest's own limit in
// place.
constexpr int kPostLimitMs = 15000;
// Also milliseconds, since it fills the same limitMs field for the loader rows.
constexpr int kLoaderLimit = 10000;

using Q = std::array<std::string_view, 6>;

// clang-format off
constexpr std::array<Endpoint, kEndpointCount> kEndpoints{{
    {Row::IsAvaliable,        "IsAvaliable",        "/IsAvaliable.php",                          Q{},                                          "GET",  Engine::UrlContent, 0, false},
    {Row::GetGroupsXml,       "GetGroupsXml",       "/vantor/GetCatList.php",                    Q{"?rnd="},                                   "POST", Engine::Polled, kPostLimitMs, false},
    {Row::CatBaseZipFileSize, "CatBaseZipFileSize", "/vantor/admin/CatBaseZipFileSize.php",      Q{"?cat=", "&rnd="},                          "POST", Engine::Submit, kSubmitDataLimitMs, false},
    {Row::CatGetBaseZipFile,  "CatGetBaseZipFile",  "/vantor/admin/CatGetBaseZipFile.php",       Q{"?db=", "&rnd="},                           "GET",  Engine::UrlContent, 0, false},
    {Row::GetUpdateCount,     "GetUpdateCount",     "/vantor/admin/GetSqlUpdateListCount.php",   Q{"?lindex=", "&cat=", "&rnd="},              "POST", Engine::Submit, kSubmitDataLimitMs, false},
    {Row::GetLatestNzbs,      "GetLatestNzbs",      "/vantor/admin/GetSqlUpdateList.php",        Q{"?lindex=", "&cat=", "&rnd="},              "POST", Engine::Polled, 0, false},
    {Row::GetServerTime,      "GetServerTime",      "/vantor/admin/ServerTime.php",              Q{"?rnd="},                                   "POST", Engine::Submit, kSubmitDataLimitMs, false},
    {Row::FetchList,          "FetchList",          "/vantor/FetchList.php",                     Q{"?index=", "&db=", "&rnd="},                "POST", Engine::Submit, kSubmitDataLimitMs, false},
    {Row::FetchListByPostId,  "FetchListByPostId",  "/vantor/FetchListByPostId.php",             Q{"?index=", "&db=", "&rnd="},                "GET",  Engine::UrlContent, 0, false},
    {Row::FetchNfoByPostId,   "FetchNfoByPostId",   "/vantor/FetchNfoByPostId.php",              Q{"?index=", "&db=", "&rnd="},                "GET",  Engine::UrlContent, 0, false},
    {Row::FetchNzb,           "FetchNzb",           "/vantor/FetchNzb.php",                      Q{"?index=", "&db=", "&pdate=", "&rpath=", "&rnd="}, "GET", Engine::UrlContent, 0, false},
    {Row::GetAdminStatus,     "GetAdminStatus",     "/vantor/Admin/GetAdminStatus.php",          Q{"?key=", "&rnd="},                          "POST", Engine::Submit, kSubmitDataLimitMs, false},
    {Row::SendDebugState,     "SendDebugState",     "/debug.php",                                Q{"?mkey=", "&State=", "&rnd="},              "POST", Engine::Submit, kSubmitDataLimitMs, false},
    {Row::DoSearch,           "DoSearch",           "/vantor/GlobalTitleSearch.php",             Q{"?term=", "&rnd="},                         "POST", Engine::Polled, kPostLimitMs, false},
    {Row::GetHelpContent,     "GetHelpContent",     "/vantor/Admin/UserGetHelp.php",             Q{"?rnd="},                                   "POST", Engine::Polled, kPostLimitMs, false},
    {Row::ReportSpam,         "ReportSpam",         "/vantor/Admin/SpamReport.php",              Q{"?tname=", "&postid=", "&group=", "&mkey=", "&rnd="}, "POST", Engine::Polled, kPostLimitMs, false},
    {Row::GetAdds,            "GetAdds",            "/vantor/admin/CatAddsZipFile.php",          Q{"?Rnd="},                                   "GET",  Engine::Polled, kLoaderLimit, false},
    {Row::LoaderIsAvaliable,  "IsAvaliable",        "/isAvaliable.php?",                         Q{"&rnd="},                                   "GET",  Engine::Polled, kLoaderLimit, false},
    {Row::RemoteVersion,      "RemoteVersion",      "/Vantor/Software/Version.txt",              Q{},                                          "GET",  Engine::Polled, kLoaderLimit, false},
    {Row::AddsSize,           "AddsSize",           "/GetAddsZipFileSize.php",                   Q{},                                          "GET",  Engine::Polled, kLoaderLimit, false},
    {Row::LoaderGetAdds,      "GetAdds",            "/vantor/admin/CatAddsZipFile.php",          Q{"?Rnd="},                                   "GET",  Engine::Polled, kLoaderLimit, false},
    {Row::GetUpdatedClient,   "GetUpdatedClient",   "/vantor/software/GetUpdateFile.php",        Q{"?Rnd="},                                   "GET",  Engine::Polled, kLoaderLimit, true},
    {Row::GetUnrar,           "GetUnrar",           "/vantor/software/GetUnRarDll.php",          Q{"?Rnd="},                                   "GET",  Engine::Polled, kLoaderLimit, true},
    {Row::GetUnzip,           "GetUnzip",           "/vantor/software/GetUnzipDll.php",          Q{"?Rnd="},                                   "GET",  Engine::Polled, kLoaderLimit, true},
    {Row::GetHelper,          "GetHelper",          "/vantor/software/GetHelperDll.php",         Q{"?Rnd="},                                   "GET",  Engine::Polled, kLoaderLimit, true},
}};
// clang-format on

} // namespace

// The whole table, in the order it is declared.
const std::array<Endpoint, kEndpointCount>& AllEndpoints()
{
    return kEndpoints;
}

const Endpoint& EndpointFor(Row row)
{
    // Indexes by the Row value minus one, so a Row of value 1 gives the first entry. This relies
    // on the table listing the rows in Row order.
    return kEndpoints[static_cast<std::size_t>(row) - 1];
}

bool IsTokenKey(std::string_view queryText)
{
    // True for any five-character key whose last four characters are "rnd=" or "Rnd=", such as
    // "?rnd=" or "&Rnd=".
    return queryText.size() == 5 && (queryText.substr(1) == "rnd=" || queryText.substr(1) == "Rnd=");
}

// Walks the keys until the first empty one, so Q{} rows have none. Token keys take `token` and use
// up no value. Other keys take the next value, or an empty one once the values run out, and extra
// values are ignored. Example: FetchList with {"5","db1"} gives the pieces ("?index=","5"),
// ("&db=","db1") and ("&rnd=",token) for ServiceUrl.
std::string EndpointUrl(const Endpoint& endpoint, std::string_view host, std::initializer_list<std::string_view> values,
    std::string_view token)
{
    std::vector<QueryPiece> pieces;
    auto next = values.begin();
    for (const std::string_view key : endpoint.query) {
        if (key.empty())
            break;
        if (IsTokenKey(key)) {
            pieces.push_back({ key, token });
        } else {
            pieces.push_back({ key, next != values.end() ? *next : std::string_view {} });
            if (next != values.end())
                ++next;
        }
    }
    return ServiceUrl(host, endpoint.path, pieces);
}

std::string CallEndpoint(
    const Runtime& runtime, std::string_view host, Row row, std::initializer_list<std::string_view> values)
{
    const Endpoint& endpoint = EndpointFor(row);
    // A runtime with no clock falls back to the system clock for the token.
    Clock& clock = runtime.clock ? *runtime.clock : DefaultClock();
    const std::string url = EndpointUrl(endpoint, host, values, RandomString(clock));
    // Only the NFO fetch gets the NFO size cap; every other row gets kMaxReplyBytes. The Submit
    // path does not pass the cap on.
    const std::size_t maxBytes = row == Row::FetchNfoByPostId ? kMaxNfoBytes : kMaxReplyBytes;
    switch (endpoint.engine) {
    case Engine::UrlContent:
        return GetUrlContent(runtime, url, maxBytes);
    case Engine::Submit:
        // Submit rows go through SubmitDataAsString with an empty body, and the row's method is
        // not passed on.
        return clsXml(runtime).SubmitDataAsString(url, "");
    case Engine::Polled:
        break;
    }
    // Polled rows pass on the method, the time limit (only when the row sets one), the synchronous
    // flag and the size cap.
    PolledRequest request;
    request.method = std::string(endpoint.method);
    request.url = url;
    if (endpoint.limitMs > 0)
        request.limitMs = endpoint.limitMs;
    request.synchronous = endpoint.synchronous;
    request.maxBytes = maxBytes;
    return clsXml(runtime).Send(request);
}

} // namespace quillon
