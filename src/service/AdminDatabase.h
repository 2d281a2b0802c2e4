#pragma once
// The service database that administrators' clients write to: how to reach it, the queue rows
// and the NFO of a post. Every value travels as a bound parameter; the one name that must be
// part of the SQL text, a group's table, is accepted only as a plain identifier.
#include "service/Odbc.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

inline constexpr const char* kAdminConnectionKey = "AdminConnection"; // Control.ini: the whole connection text
inline constexpr const char* kAdminDatabaseName = "igroups";
inline constexpr const char* kAdminUser = "vostem582";
inline constexpr const char* kAdminPassword = "tellind7";
inline constexpr int kAdminConnectTimeoutSeconds = 30;

// "DRIVER={MySQL ODBC 5.1 Driver};SERVER=" + server + ";UID=" + user + ";PWD=" + password +
// ";DATABASE=" + database + ";OPTION=981369".
std::string AdminConnectionText(
    std::string_view user, std::string_view password, std::string_view server, std::string_view database);

// The host of a "host" or "host:port" service address.
std::string ServiceHostName(std::string_view serviceHost);

// The connection text to use: Control.ini's AdminConnection when set, else the built-in
// account on the service's host.
std::string ConfiguredAdminConnection(const std::filesystem::path& controlIni, std::string_view serviceHost);

// Letters, digits and "_" only, and not empty.
bool IsPlainIdentifier(std::string_view name);

// One row of the queue table.
struct AdminQueueRow {
    std::string Info;
    std::string Status;
};

// Inserts `rows` into groupupdates in one transaction, each with its values bound. `written`
// receives how many went in.
OdbcStatus InsertQueueRows(OdbcConnection& connection, const std::vector<AdminQueueRow>& rows, std::size_t& written);

// What StorePostNfo did.
enum class NfoStore { Stored, NoSuchPost, Refused, Failed };

// Sets the post's "nfo" to `nfo` and appends "|1" to its "qdetails", in table `table` of the
// group. A table name that is not a plain identifier, or a post id that is not a number, is
// refused without touching the database.
NfoStore StorePostNfo(OdbcConnection& connection, std::string_view table, std::string_view postId, std::string_view nfo,
    std::string* error = nullptr);

} // namespace quillon
