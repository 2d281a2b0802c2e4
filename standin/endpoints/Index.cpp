// The category list, the base archives and the update lines.
#include "Endpoints.h"

#include <algorithm>
#include <cstdlib>

namespace standin {
namespace {

bool IsDecimal(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The update lines of a category whose RemoteId is above `lindex` (all of them when lindex is
// not a number), oldest first.
std::vector<std::string> UpdatesAfter(DataStore& store, const Category& category, const std::string& lindex)
{
    const std::string text = ReadWholeFileOrEmpty(store.CategoryFolder(category) / "updates.txt");
    // With -1, every line whose leading number is zero or more passes. For example, lindex "5"
    // keeps "6:..." but drops "4:..." and "5:...".
    const long long after = IsDecimal(lindex) ? std::atoll(lindex.c_str()) : -1;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        // A last line without CR LF is still taken; start then passes the text's end and stops the
        // loop.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 2;
        // atoll reads only the line's leading digits and gives 0 for a line that does not start
        // with one.
        if (!line.empty() && std::atoll(line.c_str()) > after)
            lines.push_back(line);
    }
    return lines;
}

} // namespace

void RegisterIndexEndpoints(Server& server, std::shared_ptr<DataStore> store)
{
    server.RouteAny("/vantor/GetCatList.php", [store](const Request&) {
        std::string reply;
        // One line per category: name, posts, updates, latest base id, a fixed 0, then the id,
        // joined by '|' and ended by CR LF.
        for (const Category& c : store->Categories())
            reply += c.RemoteName() + "|" + std::to_string(c.posts) + "|" + std::to_string(c.updates) + "|"
                + std::to_string(c.BaseLatestId()) + "|0|" + std::to_string(c.id) + "\r\n";
        return Reply { reply };
    });
    server.RouteAny("/vantor/admin/CatBaseZipFileSize.php", [store](const Request& r) {
        const Category* category = store->FindCategory(r.Param("cat"));
        if (!category)
            return Reply { "0" };
        std::error_code error;
        // The error_code overload turns a missing or unreadable base.zip into "0" instead of an
        // exception.
        const auto size = std::filesystem::file_size(store->CategoryFolder(*category) / "base.zip", error);
        return Reply { error ? "0" : std::to_string(size) };
    });
    server.RouteAny("/vantor/admin/CatGetBaseZipFile.php", [store](const Request& r) {
        // This endpoint takes the category from the "db" parameter, not "cat".
        const Category* category = store->FindCategory(r.Param("db"));
        if (!category)
            return Reply { "No Such Category" };
        const std::string zip = ReadWholeFileOrEmpty(store->CategoryFolder(*category) / "base.zip");
        // An empty file reads as no file; a served archive gets the trailer appended.
        return zip.empty() ? Reply { "No Base File" } : Reply { zip + kZipTrailer, "application/zip" };
    });
    server.RouteAny("/vantor/admin/GetSqlUpdateListCount.php", [store](const Request& r) {
        const Category* category = store->FindCategory(r.Param("cat"));
        if (!category)
            return Reply { "0" };
        // Counts through the same UpdatesAfter as the list endpoint, so the count matches the
        // lines that list would send for the same lindex.
        return Reply { std::to_string(UpdatesAfter(*store, *category, r.Param("lindex")).size()) };
    });
    server.RouteAny("/vantor/admin/GetSqlUpdateList.php", [store](const Request& r) {
        const Category* category = store->FindCategory(r.Param("cat"));
        if (!category)
            return Reply { "" };
        std::string reply;
        for (const std::string& line : UpdatesAfter(*store, *category, r.Param("lindex")))
            reply += line + "\r\n";
        return Reply { reply };
    });
}

} // namespace standin
