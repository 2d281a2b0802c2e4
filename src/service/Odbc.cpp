/*
 * Implements the ODBC layer. Open allocates an environment, asks for ODBC 3 behaviour, allocates a
 * connection handle and connects without prompting. Execute and Query prepare a fresh statement on
 * each call, bind every parameter as character data and run it; Query then reads each row column
 * by column in 4096-byte pieces. Begin turns autocommit off, and EndTransaction always turns it
 * back on, even after a failed commit or rollback.
 */
#include "service/Odbc.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>

namespace quillon {
namespace {

bool Succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Prefers the driver's first diagnostic record; when there is none the caller's words are used, so
// "connecting" becomes "connecting failed".
OdbcStatus Failure(SQLSMALLINT handleType, SQLHANDLE handle, std::string_view what)
{
    std::string text = OdbcDiagnostic(handleType, handle);
    return { text.empty() ? std::string(what) + " failed" : text };
}

SQLCHAR* SqlText(std::string_view sql)
{
    // The driver manager's functions take non-const text; they do not write to it.
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.data()));
}

SQLINTEGER SqlLength(std::string_view text)
{
    return static_cast<SQLINTEGER>(text.size());
}

// Owns a statement handle for one direct run.
struct StatementHandle {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ~StatementHandle()
    {
        if (stmt != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
};

// Binds `params` to the statement's markers. The values (and the length indicators, kept in
// `lengths`) must outlive the run.
OdbcStatus BindParameters(SQLHSTMT stmt, const std::vector<OdbcValue>& params, std::vector<SQLLEN>& lengths)
{
    // Drops bindings left by an earlier run of the same prepared statement, so a run with fewer
    // parameters leaves no marker bound to old buffers.
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    // Sized once before any binding: the driver keeps pointers into this vector, so it must not
    // grow or move until the run ends.
    lengths.assign(params.size(), 0);
    for (std::size_t i = 0; i < params.size(); ++i) {
        const OdbcValue& value = params[i];
        // NULL gets the SQL_NULL_DATA indicator and a null buffer. The column size is at least 1,
        // so an empty string is bound with size 1 and length 0.
        lengths[i] = value ? static_cast<SQLLEN>(value->size()) : SQL_NULL_DATA;
        const SQLULEN columnSize = value ? std::max<SQLULEN>(1, value->size()) : 1;
        void* buffer = value ? const_cast<char*>(value->data()) : nullptr;
        // Markers are numbered from 1, so params[0] binds the first "?".
        const SQLRETURN rc = SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
            SQL_LONGVARCHAR, columnSize, 0, buffer, lengths[i], &lengths[i]);
        if (!Succeeded(rc))
            return Failure(SQL_HANDLE_STMT, stmt, "binding a parameter");
    }
    return {};
}

OdbcStatus RowCount(SQLHSTMT stmt, long long* rowsAffected)
{
    // A null pointer means the caller wants no count, and the driver is not asked.
    if (!rowsAffected)
        return {};
    SQLLEN count = 0;
    if (!Succeeded(SQLRowCount(stmt, &count)))
        return Failure(SQL_HANDLE_STMT, stmt, "counting rows");
    *rowsAffected = static_cast<long long>(count);
    return {};
}

// One column of the current row as bytes (read in pieces, so any length comes back whole).
OdbcStatus ReadColumn(SQLHSTMT stmt, SQLUSMALLINT column, OdbcValue& value)
{
    std::string bytes;
    char piece[4096];
    for (;;) {
        SQLLEN length = 0;
        // Binary transfer adds no terminating null, so each piece is exactly the column's bytes;
        // SQL_SUCCESS_WITH_INFO means more remains.
        const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_BINARY, piece, sizeof piece, &length);
        if (rc == SQL_NO_DATA)
            break;
        if (!Succeeded(rc))
            return Failure(SQL_HANDLE_STMT, stmt, "reading a column");
        // A NULL column leaves the optional empty rather than holding an empty string.
        if (length == SQL_NULL_DATA) {
            value.reset();
            return {};
        }
        // The length is what remained before this call, so a full piece is taken whenever it is
        // unknown or too large. For a 10000-byte column the calls append 4096, 4096, then 1808,
        // with the last returning SQL_SUCCESS.
        const std::size_t got = (length == SQL_NO_TOTAL || length > static_cast<SQLLEN>(sizeof piece))
            ? sizeof piece
            : static_cast<std::size_t>(length);
        bytes.append(piece, got);
        if (rc == SQL_SUCCESS)
            break;
    }
    value = std::move(bytes);
    return {};
}

OdbcStatus FetchRows(SQLHSTMT stmt, std::vector<std::vector<OdbcValue>>& rows)
{
    SQLSMALLINT columns = 0;
    if (!Succeeded(SQLNumResultCols(stmt, &columns)))
        return Failure(SQL_HANDLE_STMT, stmt, "counting columns");
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        if (!Succeeded(rc))
            return Failure(SQL_HANDLE_STMT, stmt, "fetching a row");
        // Columns are read in ascending order, each into its own slot of a row sized to the column
        // count.
        std::vector<OdbcValue> row(static_cast<std::size_t>(columns));
        for (SQLSMALLINT c = 0; c < columns; ++c)
            if (OdbcStatus status
                = ReadColumn(stmt, static_cast<SQLUSMALLINT>(c + 1), row[static_cast<std::size_t>(c)]);
                !status)
                return status;
        rows.push_back(std::move(row));
    }
    // Closing the cursor after the last row lets the prepared statement be run again.
    SQLCloseCursor(stmt);
    return {};
}

} // namespace

std::string OdbcDiagnostic(short handleType, void* handle)
{
    // Five SQLSTATE characters plus the terminating null.
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    if (!Succeeded(SQLGetDiagRec(handleType, handle, 1, state, &native, message, sizeof message, &length)))
        return {};
    // The reported length can exceed the buffer when the message was cut, so at most 1023 bytes
    // are shown; a 1500-character message shows 1023.
    const std::size_t shown
        = std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)), sizeof message - 1);
    return std::string(reinterpret_cast<const char*>(state)) + " " + std::to_string(native) + ": "
        + std::string(reinterpret_cast<const char*>(message), shown);
}

std::unique_ptr<OdbcConnection> OdbcConnection::Open(
    std::string_view connectionText, int timeoutSeconds, OdbcStatus& status)
{
    // The constructor is private, hence new. Each handle is reset to null after a failed
    // allocation, so the destructor frees only real handles.
    std::unique_ptr<OdbcConnection> connection(new OdbcConnection());
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &connection->env_))) {
        connection->env_ = nullptr;
        status = { "the ODBC driver manager could not be started" };
        return nullptr;
    }
    SQLSetEnvAttr(connection->env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, connection->env_, &connection->dbc_))) {
        connection->dbc_ = nullptr;
        status = Failure(SQL_HANDLE_ENV, connection->env_, "allocating a connection");
        return nullptr;
    }
    // Clamped to at least 1 second, so 0 or a negative value never reaches ODBC, where 0 means no
    // timeout.
    const auto seconds = reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(std::max(timeoutSeconds, 1)));
    SQLSetConnectAttr(connection->dbc_, SQL_ATTR_LOGIN_TIMEOUT, seconds, 0);
    SQLSetConnectAttr(connection->dbc_, SQL_ATTR_CONNECTION_TIMEOUT, seconds, 0);

    const std::string text(connectionText);
    const SQLRETURN rc = SQLDriverConnect(
        connection->dbc_, nullptr, SqlText(text), SqlLength(text), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    // Returning null destroys the connection; connected_ is still false, so the destructor frees
    // the handles without disconnecting.
    if (!Succeeded(rc)) {
        status = Failure(SQL_HANDLE_DBC, connection->dbc_, "connecting");
        return nullptr;
    }
    connection->connected_ = true;
    status = {};
    return connection;
}

OdbcConnection::~OdbcConnection()
{
    // Disconnect first, then the connection handle, then the environment, the order ODBC needs.
    if (connected_)
        SQLDisconnect(dbc_);
    if (dbc_)
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_)
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

OdbcStatus OdbcConnection::Execute(std::string_view sql, const std::vector<OdbcValue>& params, long long* rowsAffected)
{
    OdbcStatus status;
    // A statement is prepared for this call alone and freed when the function returns.
    std::unique_ptr<OdbcStatement> statement = Prepare(sql, status);
    if (!statement)
        return status;
    return statement->Execute(params, rowsAffected);
}

OdbcStatus OdbcConnection::Query(
    std::string_view sql, const std::vector<OdbcValue>& params, std::vector<std::vector<OdbcValue>>& rows)
{
    OdbcStatus status;
    std::unique_ptr<OdbcStatement> statement = Prepare(sql, status);
    if (!statement)
        return status;
    // Query stops at the first failing step and returns its status.
    if (status = statement->Execute(params); !status)
        return status;
    return statement->FetchAll(rows);
}

std::unique_ptr<OdbcStatement> OdbcConnection::Prepare(std::string_view sql, OdbcStatus& status)
{
    // The guard frees the new handle if preparing fails; it gives the handle up only once an
    // OdbcStatement owns it.
    StatementHandle handle;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &handle.stmt))) {
        handle.stmt = SQL_NULL_HSTMT;
        status = Failure(SQL_HANDLE_DBC, dbc_, "allocating a statement");
        return nullptr;
    }
    const std::string text(sql);
    if (!Succeeded(SQLPrepare(handle.stmt, SqlText(text), SqlLength(text)))) {
        status = Failure(SQL_HANDLE_STMT, handle.stmt, "preparing a statement");
        return nullptr;
    }
    std::unique_ptr<OdbcStatement> statement(new OdbcStatement(handle.stmt));
    handle.stmt = SQL_NULL_HSTMT; // the statement owns it now
    status = {};
    return statement;
}

OdbcStatus OdbcConnection::Begin()
{
    // Turning autocommit off is all Begin does; the driver starts the transaction with the next
    // statement.
    if (!Succeeded(SQLSetConnectAttr(
            dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_OFF)), 0)))
        return Failure(SQL_HANDLE_DBC, dbc_, "starting a transaction");
    return {};
}

OdbcStatus OdbcConnection::Commit()
{
    return EndTransaction(SQL_COMMIT);
}

OdbcStatus OdbcConnection::Rollback()
{
    return EndTransaction(SQL_ROLLBACK);
}

OdbcStatus OdbcConnection::EndTransaction(short completion)
{
    OdbcStatus status;
    if (!Succeeded(SQLEndTran(SQL_HANDLE_DBC, dbc_, completion)))
        status = Failure(SQL_HANDLE_DBC, dbc_, "ending a transaction");
    // Autocommit is restored whatever the outcome, so later calls commit on their own again; a
    // failure of this call itself is not reported.
    SQLSetConnectAttr(
        dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON)), 0);
    return status;
}

OdbcStatement::~OdbcStatement()
{
    if (stmt_)
        SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
}

OdbcStatus OdbcStatement::Execute(const std::vector<OdbcValue>& params, long long* rowsAffected)
{
    std::vector<SQLLEN> lengths;
    if (OdbcStatus status = BindParameters(stmt_, params, lengths); !status)
        return status;
    const SQLRETURN rc = SQLExecute(stmt_);
    // SQL_NO_DATA, as from an UPDATE or DELETE that matched nothing, counts as success with zero
    // rows affected.
    if (!Succeeded(rc) && rc != SQL_NO_DATA)
        return Failure(SQL_HANDLE_STMT, stmt_, "running a statement");
    if (rc == SQL_NO_DATA) {
        if (rowsAffected)
            *rowsAffected = 0;
        return {};
    }
    return RowCount(stmt_, rowsAffected);
}

OdbcStatus OdbcStatement::FetchAll(std::vector<std::vector<OdbcValue>>& rows)
{
    return FetchRows(stmt_, rows);
}

} // namespace quillon
