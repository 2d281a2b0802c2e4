/*
 * Builds the connection text for the administrators' database and writes to it through ODBC. The
 * connection text comes from Control.ini when it is set; otherwise it is assembled from the
 * built-in account constants and the host taken from the service address. Queue rows go in as one
 * prepared insert inside a single transaction. A post's NFO is one parameterised UPDATE, and the
 * group's table name, the only part spliced into the SQL, must first pass IsPlainIdentifier.
 */
#include "service/AdminDatabase.h"

#include "base/IniFiles.h"

#include <algorithm>

namespace quillon {

std::string AdminConnectionText(
    std::string_view user, std::string_view password, std::string_view server, std::string_view database)
{
    std::string text = "DRIVER={MySQL ODBC 5.1 Driver};SERVER=";
    text += server;
    text += ";UID=";
    text += user;
    text += ";PWD=";
    text += password;
    text += ";DATABASE=";
    text += database;
    text += ";OPTION=981369";
    return text;
}

std::string ServiceHostName(std::string_view serviceHost)
{
    // The bracketed form "[::1]:8080" gives "::1". A "[" with no "]" falls through to the colon
    // test.
    if (!serviceHost.empty() && serviceHost.front() == '[') { // [v6 address]:port
        const std::size_t close = serviceHost.find(']');
        if (close != std::string_view::npos)
            return std::string(serviceHost.substr(1, close - 1));
    }
    // Exactly one colon means host:port, so "example:80" gives "example". A bare IPv6 address has
    // several colons and is returned whole, as is a name with no colon.
    if (std::count(serviceHost.begin(), serviceHost.end(), ':') == 1)
        return std::string(serviceHost.substr(0, serviceHost.find(':')));
    return std::string(serviceHost);
}

std::string ConfiguredAdminConnection(const std::filesystem::path& controlIni, std::string_view serviceHost)
{
    std::string configured = ReadSetting(kApplicationSection, kAdminConnectionKey, controlIni);
    // A non-empty setting is used as the whole connection text; an empty one falls back to the
    // built-in account.
    if (!configured.empty())
        return configured;
    return AdminConnectionText(kAdminUser, kAdminPassword, ServiceHostName(serviceHost), kAdminDatabaseName);
}

bool IsPlainIdentifier(std::string_view name)
{
    // ASCII letters, digits and underscore only. This is what lets StorePostNfo splice the table
    // name between backquotes.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

OdbcStatus InsertQueueRows(OdbcConnection& connection, const std::vector<AdminQueueRow>& rows, std::size_t& written)
{
    // written stays 0 on every failure path, so callers see rows.size() only after a successful
    // commit.
    written = 0;
    // No rows is a success, with nothing prepared and no transaction begun.
    if (rows.empty())
        return {};
    OdbcStatus status;
    std::unique_ptr<OdbcStatement> insert
        = connection.Prepare("INSERT INTO groupupdates (Info, Status) VALUES (?, ?)", status);
    if (!insert)
        return status;
    // Begin comes after Prepare, so a failed prepare leaves no transaction open.
    if (status = connection.Begin(); !status)
        return status;
    std::vector<OdbcValue> params(2);
    for (const AdminQueueRow& row : rows) {
        params[0] = row.Info;
        params[1] = row.Status;
        // The first failing row rolls back every row inserted before it in this batch.
        if (status = insert->Execute(params); !status) {
            connection.Rollback();
            return status;
        }
    }
    // A failed commit returns its status with written still 0.
    if (status = connection.Commit(); !status)
        return status;
    written = rows.size();
    return {};
}

namespace {

// One to twenty decimal digits, with no sign, spaces or other characters.
bool IsNumber(std::string_view text)
{
    return !text.empty() && text.size() <= 20
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

NfoStore StorePostNfo(OdbcConnection& connection, std::string_view table, std::string_view postId, std::string_view nfo,
    std::string* error)
{
    // A numeric column compares with a text parameter by converting the text, so "1 OR 1=1"
    // would select post 1: only a number names a post.
    if (!IsPlainIdentifier(table) || !IsNumber(postId)) {
        if (error)
            *error = "refused table \"" + std::string(table) + "\" / post id \"" + std::string(postId) + "\"";
        return NfoStore::Refused;
    }
    // Only the values are bound. COALESCE turns a NULL qdetails into "" first, so the result is
    // "|1" rather than NULL.
    const std::string sql = "UPDATE `" + std::string(table)
        + "` SET nfo = ?, qdetails = CONCAT(COALESCE(qdetails, ''), '|1') WHERE postid = ?";
    long long changed = 0;
    const OdbcStatus status = connection.Execute(sql, { std::string(nfo), std::string(postId) }, &changed);
    if (!status) {
        if (error)
            *error = status.error;
        return NfoStore::Failed;
    }
    // Zero changed rows means no post had that id.
    return changed > 0 ? NfoStore::Stored : NfoStore::NoSuchPost;
}

} // namespace quillon
