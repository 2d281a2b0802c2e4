#pragma once
// A small layer over the ODBC driver manager (unixODBC): one connection with its environment,
// statements with bound text parameters, and transactions. Handles are owned and freed by
// their objects; every failure comes back as a value holding the driver's diagnostics.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The outcome of one ODBC call: empty `error` means it worked.
struct OdbcStatus {
    std::string error; // "SQLSTATE native: message" of the first diagnostic record, or our own words
    bool Ok() const { return error.empty(); }
    explicit operator bool() const { return Ok(); }
};

// A parameter value: bytes, or SQL NULL.
using OdbcValue = std::optional<std::string>;

class OdbcStatement;

class OdbcConnection {
public:
    // Connects with `connectionText` (DRIVER=...;SERVER=...), waiting at most `timeoutSeconds` for
    // the server. Nothing on failure; `status` says why.
    static std::unique_ptr<OdbcConnection> Open(
        std::string_view connectionText, int timeoutSeconds, OdbcStatus& status);

    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Runs `sql` once with its "?" markers bound to `params` in order; `rowsAffected` (when given)
    // receives the count of changed rows.
    OdbcStatus Execute(
        std::string_view sql, const std::vector<OdbcValue>& params = {}, long long* rowsAffected = nullptr);
    // Runs a query and collects every row's columns as text (NULL as nothing).
    OdbcStatus Query(
        std::string_view sql, const std::vector<OdbcValue>& params, std::vector<std::vector<OdbcValue>>& rows);
    // Prepares `sql` for repeated runs.
    std::unique_ptr<OdbcStatement> Prepare(std::string_view sql, OdbcStatus& status);

    // Manual commit mode between Begin and Commit / Rollback.
    OdbcStatus Begin();
    OdbcStatus Commit();
    OdbcStatus Rollback();

    void* Handle() const { return dbc_; }

private:
    OdbcConnection() = default;
    OdbcStatus EndTransaction(short completion);

    void* env_ = nullptr;
    void* dbc_ = nullptr;
    bool connected_ = false;
};

class OdbcStatement {
public:
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    // Runs the prepared statement with `params` bound to its markers in order.
    OdbcStatus Execute(const std::vector<OdbcValue>& params, long long* rowsAffected = nullptr);
    // Fetches every row of the last run.
    OdbcStatus FetchAll(std::vector<std::vector<OdbcValue>>& rows);

private:
    friend class OdbcConnection;
    explicit OdbcStatement(void* stmt)
        : stmt_(stmt)
    {
    }

    void* stmt_ = nullptr;
};

// The text of the first diagnostic record of `handle` (an ODBC handle of `handleType`).
std::string OdbcDiagnostic(short handleType, void* handle);

} // namespace quillon
