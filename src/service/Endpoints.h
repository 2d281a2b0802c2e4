#pragma once
// Every request the two programs send to the service, defined once: path, query keys in order,
// where the token goes, method, engine and time limit. Operations build their URLs and send their
// requests through this table and nothing else spells a service path.
#include "base/Runtime.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quillon {

enum class Row : int {
    IsAvaliable = 1,
    GetGroupsXml = 2,
    CatBaseZipFileSize = 3,
    CatGetBaseZipFile = 4,
    GetUpdateCount = 5,
    GetLatestNzbs = 6,
    GetServerTime = 7,
    FetchList = 8,
    FetchListByPostId = 9,
    FetchNfoByPostId = 10,
    FetchNzb = 11,
    GetAdminStatus = 12,
    SendDebugState = 13,
    DoSearch = 14,
    GetHelpContent = 15,
    ReportSpam = 16,
    GetAdds = 17,
    LoaderIsAvaliable = 18,
    RemoteVersion = 19,
    AddsSize = 20,
    LoaderGetAdds = 21,
    GetUpdatedClient = 22,
    GetUnrar = 23,
    GetUnzip = 24,
    GetHelper = 25,
};

enum class Engine {
    UrlContent, // GetUrlContent: whole-URL GET, progress bar, no time limit of its own
    Polled, // clsXml request with the two form headers and no body
    Submit, // SubmitDataAsString with empty data: POST, form headers, empty body, 15000 ms
};

struct Endpoint {
    Row row;
    std::string_view name;
    std::string_view path; // the path pieces joined
    std::array<std::string_view, 6> query; // "?key=" / "&key=" texts in order; "" ends the list
    std::string_view method; // "GET" or "POST"
    Engine engine;
    int limitMs; // 0: waits until complete (or the engine's own limit)
    bool synchronous; // blocks without letting window events run
};

inline constexpr std::size_t kEndpointCount = 25;

const Endpoint& EndpointFor(Row row);
const std::array<Endpoint, kEndpointCount>& AllEndpoints();

// True for the query text that carries the request token ("rnd=" or "Rnd=").
bool IsTokenKey(std::string_view queryText);

// The full URL of a request: `values` fill the query keys in order, skipping the token key, which
// gets `token`. Missing values are sent empty; every value is percent-encoded.
std::string EndpointUrl(const Endpoint& endpoint, std::string_view host, std::initializer_list<std::string_view> values,
    std::string_view token);

// The largest NFO reply taken; anything larger is no NFO.
inline constexpr std::size_t kMaxNfoBytes = std::size_t { 16 } << 20;

// Sends one request as its row says and returns the reply bytes ("" on any failure, a reply
// larger than the row allows included).
std::string CallEndpoint(
    const Runtime& runtime, std::string_view host, Row row, std::initializer_list<std::string_view> values = {});

} // namespace quillon
