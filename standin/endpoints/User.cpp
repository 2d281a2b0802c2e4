// Global title search, the administrator check, help text and spam reports.
#include "Endpoints.h"

#include <algorithm>

namespace standin {
namespace {

constexpr std::size_t kMaxSearchHits = 1000;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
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
    return end == std::string_view::npos ? std::string_view{} : line.substr(start, end - start);
}

// A hit in the shape that carries its group: "id::title:attributes:group".
std::string WithGroup(std::string_view line, const std::string& group)
{
    if (line.find("::") != std::string_view::npos)
        return std::string(line);
    const std::size_t first = line.find(':');
    return std::string(line.substr(0, first)) + ":" + std::string(line.substr(first)) + ":" + group;
}

void SearchText(const std::string& text, const std::string& term, const std::string& group, std::string& reply,
                std::size_t& hits)
{
    std::size_t start = 0;
    while (start < text.size() && hits < kMaxSearchHits) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 2;
        const std::string_view title = TitleOf(line);
        if (title.empty() || Lower(std::string(title)).find(term) == std::string::npos)
            continue;
        reply += WithGroup(line, group) + "\r\n";
        ++hits;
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
            return Reply{""};
        for (const Category& category : store->Categories()) {
            const auto folder = store->CategoryFolder(category);
            SearchText(ReadWholeFileOrEmpty(folder / "updates.txt"), term, category.RemoteName(), reply, hits);
            SearchText(ReadWholeFileOrEmpty(folder / "base.txt"), term, category.RemoteName(), reply, hits);
        }
        return Reply{reply};
    });
    server.RouteAny("/vantor/Admin/GetAdminStatus.php", [store](const Request& r) {
        const std::string& adminKey = store->Config().adminKey;
        const std::string key = r.Param("key");
        return Reply{!adminKey.empty() && key == adminKey ? key + " Admin" : "No"};
    });
    server.RouteAny("/vantor/Admin/UserGetHelp.php", [store](const Request&) { return Reply{store->ReadFile("help.txt")}; });
    server.RouteAny("/vantor/Admin/SpamReport.php", [](const Request&) { return Reply{"OK"}; });
}

} // namespace standin
