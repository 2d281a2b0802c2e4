#include "service/Service.h"

#include "base/FileStore.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "service/Endpoints.h"
#include "service/cUnzip.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <strings.h>

namespace quillon {
namespace fs = std::filesystem;

namespace {

// A zip local file header, version 20: what a base archive or NZB reply starts with.
constexpr std::string_view kZipHeader { "PK\x03\x04\x14", 5 };
// The service sends two characters after each zip archive that are not part of it.
constexpr std::size_t kZipTrailer = 2;

bool StartsWithZipHeader(std::string_view reply)
{
    return reply.substr(0, kZipHeader.size()) == kZipHeader;
}

std::string_view WithoutTrailer(std::string_view reply)
{
    return reply.substr(0, reply.size() >= kZipTrailer ? reply.size() - kZipTrailer : 0);
}

// Unpacks an archive into a folder, replacing files there; true when all went well.
bool Unpack(const fs::path& archive, const fs::path& folder)
{
    cUnzip zip;
    zip.SetZipFile(archive.string());
    zip.SetOverwriteExisting(true);
    zip.SetUnzipFolder(folder.string());
    return !zip.Unzip();
}

std::string FormatNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

} // namespace

std::string GetGroupsXml(const ServiceContext& ctx)
{
    return CallEndpoint(ctx.runtime, ctx.host, Row::GetGroupsXml);
}

std::string GetServerTime(const ServiceContext& ctx)
{
    return CallEndpoint(ctx.runtime, ctx.host, Row::GetServerTime);
}

bool GetAdminStatus(const ServiceContext& ctx)
{
    const std::string reply = CallEndpoint(ctx.runtime, ctx.host, Row::GetAdminStatus, { ctx.installationKey });
    // The rights hold when the reply begins with the key; an empty key matches any reply.
    return reply.compare(0, ctx.installationKey.size(), ctx.installationKey) == 0;
}

void SendDebugState(const ServiceContext& ctx, std::string_view state)
{
    CallEndpoint(ctx.runtime, ctx.host, Row::SendDebugState, { ctx.installationKey, state });
}

bool UpdateBaseZipFile(const ServiceContext& ctx, std::string_view remoteListName, std::string_view localSizeText)
{
    const std::string remoteSize = CallEndpoint(ctx.runtime, ctx.host, Row::CatBaseZipFileSize, { remoteListName });
    if (!IsNumeric(remoteSize) || Val(localSizeText) == Val(remoteSize))
        return false;
    if (ctx.runtime.progress.start)
        ctx.runtime.progress.start(static_cast<std::size_t>(std::max(0.0, Val(remoteSize))));
    const std::string reply = CallEndpoint(ctx.runtime, ctx.host, Row::CatGetBaseZipFile, { remoteListName });
    if (!StartsWithZipHeader(reply))
        return false;
    const fs::path archive = ctx.store.BaseDir() / ("base_" + FileNamePiece(remoteListName) + ".zip");
    if (!WriteFileAtomic(archive, WithoutTrailer(reply)))
        return false;
    return Unpack(archive, ctx.store.BaseDir());
}

std::string GetUpdateCount(const ServiceContext& ctx, std::string_view lindex, std::string_view remoteName)
{
    const std::string reply = CallEndpoint(ctx.runtime, ctx.host, Row::GetUpdateCount, { lindex, remoteName });
    return IsNumeric(reply) ? FormatNumber(Val(reply)) : "0";
}

std::string GetLatestNzbs(const ServiceContext& ctx, std::string_view lindex, std::string_view remoteName)
{
    return CallEndpoint(ctx.runtime, ctx.host, Row::GetLatestNzbs, { lindex, remoteName });
}

std::string FetchList(const ServiceContext& ctx, std::string_view index, std::string_view db)
{
    return CallEndpoint(ctx.runtime, ctx.host, Row::FetchList, { index, db });
}

std::string FetchListByPostId(const ServiceContext& ctx, std::string_view index, std::string_view db)
{
    return CallEndpoint(ctx.runtime, ctx.host, Row::FetchListByPostId, { index, db });
}

std::string FetchNfoByPostId(
    const ServiceContext& ctx, std::string_view index, std::string_view db, std::string_view rowText)
{
    const std::string reply = CallEndpoint(ctx.runtime, ctx.host, Row::FetchNfoByPostId, { index, db });
    if (TrimBlanks(reply).size() <= 4)
        return {};
    const fs::path nfo = ctx.store.TmpDir() / TitleFileName(rowText, ".Nfo");
    if (!WriteFileAtomic(nfo, reply + "\r\n"))
        return {};
    return nfo.string();
}

FetchedNzb FetchNzb(const ServiceContext& ctx, std::string_view db, std::string_view index, std::string_view rpath,
    std::string_view fileName, std::string_view pdate)
{
    std::string reply = CallEndpoint(ctx.runtime, ctx.host, Row::FetchNzb, { index, db, pdate, rpath });
    if (!StartsWithZipHeader(reply))
        return { {}, std::move(reply) }; // a message from the service, for the caller to show
    // The archive and its entry are handled in a folder of our own, so no file in Tmp/ but the
    // document itself is ever written or removed, whatever the archive holds.
    const fs::path target = ctx.store.TmpDir() / TitleFileName(fileName, ".Nzb");
    const PrivateFolder work(ctx.store.TmpDir());
    if (work.path().empty())
        return {};
    const fs::path archive = work.path() / "reply.zip";
    if (!WriteFileAtomic(archive, WithoutTrailer(reply)))
        return {};
    reply = std::string(); // the archive is on disk: the reply's memory goes back now

    // An entry with ".Nzb" in its name when the first one has it; otherwise <index>.Nzb.
    cUnzip zip;
    zip.SetZipFile(archive.string());
    zip.SetUnzipFolder(work.path().string());
    zip.Directory();
    const std::string first = zip.FileName(1);
    const std::string wanted = first.find(".Nzb") != std::string::npos ? first : FileNamePiece(index) + ".Nzb";
    int chosen = 0;
    for (int i = 1; i <= zip.FileCount() && chosen == 0; ++i)
        if (::strcasecmp(zip.FileName(i).c_str(), wanted.c_str()) == 0)
            chosen = i;
    if (chosen == 0)
        return {};
    for (int i = 1; i <= zip.FileCount(); ++i)
        zip.SetFileSelected(i, i == chosen);
    zip.Unzip();
    const fs::path extracted = FindNoCase(work.path(), wanted);
    std::error_code error;
    if (extracted.empty() || !fs::is_regular_file(extracted, error))
        return {};
    fs::rename(extracted, target, error);
    if (error)
        return {};
    return { target.string(), {} };
}

std::string DoSearch(const ServiceContext& ctx, std::string_view term)
{
    std::string lower(term);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return CallEndpoint(ctx.runtime, ctx.host, Row::DoSearch, { lower });
}

std::string GetHelpContent(const ServiceContext& ctx)
{
    return CallEndpoint(ctx.runtime, ctx.host, Row::GetHelpContent);
}

void ReportSpam(const ServiceContext& ctx, std::string_view tname, std::string_view postId, std::string_view group)
{
    CallEndpoint(ctx.runtime, ctx.host, Row::ReportSpam, { tname, postId, group, ctx.installationKey });
}

} // namespace quillon

namespace quillon {

std::string GetAdds(const ServiceContext& ctx)
{
    const std::string reply = CallEndpoint(ctx.runtime, ctx.host, Row::GetAdds);
    if (reply.rfind("PK", 0) == 0)
        WriteFileAtomic(ctx.store.AddsZip(), reply);
    return {};
}

bool UnpackAdds(const ServiceContext& ctx)
{
    std::error_code error;
    if (!fs::is_regular_file(ctx.store.AddsZip(), error))
        return false;
    fs::create_directories(ctx.store.AddsDir(), error);
    return Unpack(ctx.store.AddsZip(), ctx.store.AddsDir());
}

} // namespace quillon
