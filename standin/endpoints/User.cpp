// Global title search, the administrator check, help text and spam reports.
#include "Endpoints.h"

#include <algorithm>

namespace standin {
namespace {

constexpr std::size_t kMaxSearchHits = 1000;

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return text;
}

// The title of an index line of either shape, or "" for other lines.
std::string_view TitleOf(std::string_view line)
{
    const std::size_t first = line.find(':');
    if (first == std::string_view::npos)
        return {};
    std::size_t start = first + 1;
    if (start < line.size() && line[start] == ':')
        ++start;
    const std::size_t end = line.find(':', start);
    return end == std::string_view::npos ? std::string_view {} : line.substr(start, end - start);
}

// A hit in the shape that carries its group: "id::title:attributes:group".
std::string WithGroup(std::string_view line, const std::string& group)
{
    if (line.find("::") != std::string_view::npos)
        return std::string(line);
    const std::size_t first = line.find(':');
    return std::string(line.substr(0, first)) + ":" + std::string(line.substr(first)) + ":" + group;
}

// Finds the term in a lower-cased copy of the whole text and keeps the hits that fall inside a
// line's title: one pass over the text however many lines it has.
void SearchText(
    const std::string& text, const std::string& term, const std::string& group, std::string& reply, std::size_t& hits)
{
    const std::string lower = Lower(text);
    std::size_t at = 0;
    while (hits < kMaxSearchHits && (at = lower.find(term, at)) != std::string::npos) {
        const std::size_t previous = lower.rfind("\r\n", at);
        const std::size_t start = previous == std::string::npos ? 0 : previous + 2;
        std::size_t end = lower.find("\r\n", at);
        if (end == std::string::npos)
            end = lower.size();
        const std::string_view line(text.data() + start, end - start);
        const std::string_view title = TitleOf(line);
        const std::size_t titleStart = static_cast<std::size_t>(title.data() - text.data());
        if (!title.empty() && at >= titleStart && at + term.size() <= titleStart + title.size()) {
            reply += WithGroup(line, group) + "\r\n";
            ++hits;
            at = end;
        } else {
            ++at;
        }
    }
}

} // namespace

void RegisterUserEndpoints(Server& server, std::shared_ptr<DataStore> store)
{
    server.RouteAny("/vantor/GlobalTitleSearch.php", [store](const Request& r) {
        const std::string term = Lower(r.Param("term"));
        std::string reply;
        std::size_t hits = 0;
        if (term.empty())
            return Reply { "" };
        for (const Category& category : store->Categories()) {
            const auto folder = store->CategoryFolder(category);
            SearchText(ReadWholeFileOrEmpty(folder / "updates.txt"), term, category.RemoteName(), reply, hits);
            SearchText(ReadWholeFileOrEmpty(folder / "base.txt"), term, category.RemoteName(), reply, hits);
        }
        return Reply { reply };
    });
    server.RouteAny("/vantor/Admin/GetAdminStatus.php", [store](const Request& r) {
        const std::string& adminKey = store->Config().adminKey;
        const std::string key = r.Param("key");
        return Reply { !adminKey.empty() && key == adminKey ? key + " Admin" : "No" };
    });
    server.RouteAny(
        "/vantor/Admin/UserGetHelp.php", [store](const Request&) { return Reply { store->ReadFile("help.txt") }; });
    server.RouteAny("/vantor/Admin/SpamReport.php", [](const Request&) { return Reply { "OK" }; });
}

} // namespace standin
