#pragma once
// Quillon's requests to the index service, one function per request. Each is built on the
// endpoint catalogue (service/Endpoints.h) and fails softly: "" or false, local files untouched.
#include "base/LocalStore.h"
#include "base/Runtime.h"

#include <string>
#include <string_view>

namespace quillon {

// What every request needs: the runtime, where the service is, who we are, where files go.
struct ServiceContext {
    const Runtime& runtime;
    std::string host; // ServiceHost
    std::string installationKey; // InstallationKey
    LocalStore store;
};

// Category list reply (raw); the caller parses it only when it holds a CR LF.
std::string GetGroupsXml(const ServiceContext& ctx);
// Refreshes Cats/Base/base_<cat>.zip and its unpacked text when the service's size differs from
// `localSizeText`; true when a new archive was written and unpacked.
bool UpdateBaseZipFile(const ServiceContext& ctx, std::string_view remoteListName, std::string_view localSizeText);
// Number of update lines newer than `lindex`, re-formatted; "0" for anything not numeric.
std::string GetUpdateCount(const ServiceContext& ctx, std::string_view lindex, std::string_view remoteName);
// Update lines newer than `lindex`; waits as long as the service takes.
std::string GetLatestNzbs(const ServiceContext& ctx, std::string_view lindex, std::string_view remoteName);
std::string GetServerTime(const ServiceContext& ctx);
std::string FetchList(const ServiceContext& ctx, std::string_view index, std::string_view db);
std::string FetchListByPostId(const ServiceContext& ctx, std::string_view index, std::string_view db);
// Writes Tmp/<rowText>.Nfo and returns its path, or "" when the reply is too short.
std::string FetchNfoByPostId(
    const ServiceContext& ctx, std::string_view index, std::string_view db, std::string_view rowText);
// What an NZB fetch gave. Only `document`, a file this fetch itself wrote into Tmp/, is ever
// read or removed by the caller; the reply is text to show, never a path to act on.
struct FetchedNzb {
    std::string document; // full path of Tmp/<fileName>.Nzb; "" when nothing was written
    std::string reply; // the service's reply when it was not an archive
};

// Saves the post's NZB document as Tmp/<fileName>.Nzb.
FetchedNzb FetchNzb(const ServiceContext& ctx, std::string_view db, std::string_view index, std::string_view rpath,
    std::string_view fileName, std::string_view pdate);
bool GetAdminStatus(const ServiceContext& ctx);
void SendDebugState(const ServiceContext& ctx, std::string_view state);
std::string DoSearch(const ServiceContext& ctx, std::string_view term);
std::string GetHelpContent(const ServiceContext& ctx);
void ReportSpam(const ServiceContext& ctx, std::string_view tname, std::string_view postId, std::string_view group);
std::string GetAdds(const ServiceContext& ctx);
bool UnpackAdds(const ServiceContext& ctx);

} // namespace quillon
