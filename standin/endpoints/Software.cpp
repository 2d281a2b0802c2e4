// The adverts archive and what the loader downloads.
#include "Endpoints.h"

namespace standin {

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
        server.RouteAny(path, [store, name](const Request&) {
            return Reply { store->ReadFile(name), "application/octet-stream" };
        });
    }
}

} // namespace standin
