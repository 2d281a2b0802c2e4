// The adverts archive and what the loader downloads.
#include "Endpoints.h"

namespace standin {
namespace {

// The program and library downloads as "software/Fault.txt" in the data folder says, read on
// every request so a running stand-in can be switched: "error-page" (a 404 page), "cut-off"
// (half the file, the whole length announced, then the connection dropped), "empty" (an empty
// reply); anything else or no file: the file itself.
Reply SoftwareFile(const DataStore& store, const std::string& name)
{
    Reply reply { store.ReadFile(name), "application/octet-stream" };
    std::string fault = store.ReadFile("software/Fault.txt");
    while (!fault.empty() && (fault.back() == '\n' || fault.back() == '\r' || fault.back() == ' '))
        fault.pop_back();
    if (fault == "error-page") {
        reply.status = 404;
        reply.contentType = "text/html";
        reply.body = "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>";
    } else if (fault == "cut-off") {
        reply.announcedLength = reply.body.size();
        reply.body.resize(reply.body.size() / 2);
    } else if (fault == "empty") {
        reply.body.clear();
    }
    return reply;
}

} // namespace

void RegisterSoftwareEndpoints(Server& server, std::shared_ptr<DataStore> store)
{
    // The adverts archive goes out as it is, without the two extra characters.
    server.RouteAny("/vantor/admin/CatAddsZipFile.php", [store](const Request&) {
        return Reply { store->ReadFile("adds/Adds.zip"), "application/zip" };
    });
    server.RouteAny("/GetAddsZipFileSize.php",
        [store](const Request&) { return Reply { std::to_string(store->ReadFile("adds/Adds.zip").size()) }; });
    server.RouteAny("/Vantor/Software/Version.txt", [store](const Request&) {
        return Reply { store->ReadFile("software/Version.txt"), "text/plain" };
    });
    const std::pair<const char*, const char*> files[] = {
        { "/vantor/software/GetUpdateFile.php", "software/Quillon.exe" },
        { "/vantor/software/GetUnRarDll.php", "software/unrar.dll" },
        { "/vantor/software/GetUnzipDll.php", "software/vbuzip10.dll" },
        { "/vantor/software/GetHelperDll.php", "software/Helper.dll" },
    };
    for (const auto& [path, file] : files) {
        const std::string name = file;
        server.RouteAny(path, [store, name](const Request&) { return SoftwareFile(*store, name); });
    }
}

} // namespace standin
