/*
 * Turns wide SQL text into SQLite statements, steps them and hands their columns back by number or
 * by name. Text is checked for U+0000, converted to UTF-8 and logged, masked first on a marked
 * connection. A CSqliteQuery holds one statement with its cached column numbers and the state of
 * its run, while the CDbUtil functions run a whole statement per call. Engine failures are raised
 * as a Result, except in Execute, which returns them, so its callers must check the step that ends
 * their loop. The set of marked connections is shared by the whole process and decides what both
 * the statement log and the error log may show.
 */
#include "sqlite_query.h"

#include <cstring>

#include "converters.h"
#include "logger.h"
#include "raise.h"
#include "sql_text.h"
#include "utf.h"

namespace Korvel
{
namespace
{
const size_t kLoggedSqlLength = 256;

// The keys are bare connection addresses. Unmark a connection before it is closed, because a later
// one may be given the same address and would inherit the mark.
std::set<sqlite3*>& MaskedConnections()
{
    static std::set<sqlite3*> connections;
    return connections;
}

void LogStatement(sqlite3* connection, const std::wstring& sql)
{
    // Statements are debug lines: a bulk operation runs thousands of them.
    if (!gLogFile.Writes(LOG_DEBUG))
        return;
    // Masking comes before the cut, so that a cut never leaves part of a literal in the clear.
    const std::wstring shown = IsStatementLogMasked(connection) ? MaskSqlLiterals(sql) : sql;
    KV_LOG(LOG_DEBUG) << L"SQL: " << shown.substr(0, kLoggedSqlLength);
}

// The engine reads a statement up to its first zero byte, so a U+0000 inside a value would silently
// end the statement early; such a text is refused instead.
void RefuseEmbeddedNul(const std::wstring& sql)
{
    // The search covers the string's full length. It has to come before the conversion from
    // c_str(), where everything after a zero would already be lost.
    if (sql.find(L'\0') != std::wstring::npos)
    {
        KV_LOG(LOG_WARNING) << "Statement text holds U+0000; refused";
        KV_RAISE(Result(ERR_UNICODE));
    }
}

// Call this straight after the failed call: sqlite3_errmsg describes the connection's latest call,
// so another one in between would replace the message.
[[noreturn]] void RaiseEngineError(sqlite3* connection, int code)
{
    KV_RAISE(Result(ERR_ENGINE, code, sqlite3_errmsg(connection)));
}

// Finalizes a statement on every way out of the scope.
class StatementGuard
{
public:
    StatementGuard() = default;
    ~StatementGuard()
    {
        // A failed sqlite3_prepare_v2 leaves a null pointer behind Address(), so there is nothing
        // to finalize then.
        if (mStatement)
            sqlite3_finalize(mStatement);
    }
    StatementGuard(const StatementGuard&) = delete;
    StatementGuard& operator=(const StatementGuard&) = delete;
    sqlite3_stmt** Address() { return &mStatement; }
    sqlite3_stmt* Get() const { return mStatement; }

private:
    sqlite3_stmt* mStatement = nullptr;
};
} // namespace

void SetStatementLogMasked(sqlite3* connection, bool masked)
{
    KV_ENTRY_ARGS("Korvel::SetStatementLogMasked", std::wstring(L"masked=") + (masked ? L"1" : L"0"));
    // A null connection never enters the set, so IsStatementLogMasked answers false for it.
    if (!connection)
        return;
    if (masked)
        MaskedConnections().insert(connection);
    else
        MaskedConnections().erase(connection);
    // This switch is process-wide and stays on while at least one connection is marked: with two
    // marked and one unmarked, the set still holds one and masking continues.
    SetLogContentMasked(!MaskedConnections().empty());
}

bool IsStatementLogMasked(sqlite3* connection)
{
    return MaskedConnections().count(connection) != 0;
}

CSqliteQuery::CSqliteQuery(sqlite3* connection) : mConnection(connection)
{
    KV_DETAIL_ENTRY("Korvel::CSqliteQuery::CSqliteQuery");
}

// The connection must still be open here, as both the destructor SQL and the finalizing use it.
CSqliteQuery::~CSqliteQuery()
{
    KV_DETAIL_ENTRY("Korvel::CSqliteQuery::~CSqliteQuery");
    try
    {
        if (!mDestructorSql.empty())
            CDbUtil::ExecSql(mDestructorSql, mConnection, true);
    }
    catch (...)
    {
        // A destructor must not throw; ExecSql already swallows engine failures.
    }
    Finalize();
}

// The text is logged before it is checked, so a refused statement still appears in the log ahead
// of its error. mSql is set only on success, for Rerun and LogRun to log later.
void CSqliteQuery::Prepare(const std::wstring& sql)
{
    KV_DETAIL_ENTRY("Korvel::CSqliteQuery::Prepare");
    if (!mLogBound)
        LogStatement(mConnection, sql);
    RefuseEmbeddedNul(sql);
    WcharToUtf8Converter utf8(sql.c_str());
    if (mStatement)
        Finalize();
    // The names found belong to the statement they were read from.
    mColumnIndex.clear();
    // ColumnsByName recognises a list by its address, so without this the same list would get the
    // previous statement's column numbers.
    mNamedColumnsOf = nullptr;
    mNamedColumns.clear();
    // The length includes the terminating zero. With no tail pointer, only the first statement of
    // the text is compiled and anything after its semicolon is ignored. An empty text compiles to
    // no statement, and Execute then reports ERR_NOT_PREPARED.
    const int rc = sqlite3_prepare_v2(mConnection, utf8.GetResult(), utf8.Length(), &mStatement, nullptr);
    if (rc != SQLITE_OK)
    {
        mStatement = nullptr;
        RaiseEngineError(mConnection, rc);
    }
    mSql = sql;
}

void CSqliteQuery::Rerun()
{
    KV_DETAIL_ENTRY("Korvel::CSqliteQuery::Rerun");
    if (!mStatement)
        KV_RAISE(Result(ERR_NOT_PREPARED));
    // Reset also drops the bindings, so each parameter must be bound again for the new run; one
    // left out reads as NULL.
    Reset();
    if (!mLogBound)
        LogStatement(mConnection, mSql);
}

void CSqliteQuery::LogRun()
{
    // Set even when the log level leaves the line out, so that later steps of the run do not come
    // back here.
    mRunLogged = true;
    if (!gLogFile.Writes(LOG_DEBUG))
        return;
    // With 5 bound to the parameter, "ItemId=?" is logged as "ItemId=5". The engine allocates this
    // text and may return null, in which case the text with its parameters is logged. sqlite3_free
    // accepts null.
    char* expanded = mOnlyNumbersBound ? sqlite3_expanded_sql(mStatement) : nullptr;
    LogStatement(mConnection, expanded ? Utf8ToWide(expanded) : mSql);
    sqlite3_free(expanded);
}

void CSqliteQuery::Reset()
{
    KV_DETAIL_ENTRY("Korvel::CSqliteQuery::Reset");
    if (!mStatement)
        return;
    // The code repeats the last step's failure, which that step already reported.
    sqlite3_reset(mStatement);
    // sqlite3_reset keeps the bindings. Clearing them also drops the pointer to a blob that was
    // bound without a copy and may not outlive the run.
    sqlite3_clear_bindings(mStatement);
    mRowCounter = 0;
    mRunLogged = false;
    mOnlyNumbersBound = true;
}

void CSqliteQuery::BindInt(int32_t parameter, int64_t value)
{
    KV_DETAIL_ENTRY("Korvel::CSqliteQuery::BindInt");
    // A statement logged with its numbers shows the value in its line.
    if (!mLogBound)
        KV_LOG(LOG_DEBUG) << "?" << parameter << "=" << static_cast<long long>(value);
    if (!mStatement)
        KV_RAISE(Result(ERR_NOT_PREPARED));
    // SQLite refuses to bind to a statement that has been stepped and not reset, so binding
    // belongs between Prepare or Rerun and the first Execute. A parameter number the statement
    // lacks is refused too.
    const int rc = sqlite3_bind_int64(mStatement, parameter, static_cast<sqlite3_int64>(value));
    if (rc != SQLITE_OK)
        RaiseEngineError(mConnection, rc);
}

void CSqliteQuery::BindText(int32_t parameter, const std::wstring& value)
{
    KV_DETAIL_ENTRY("Korvel::CSqliteQuery::BindText");
    if (!mStatement)
        KV_RAISE(Result(ERR_NOT_PREPARED));
    RefuseEmbeddedNul(value);
    // Set before the value is bound, so that LogRun never expands a statement containing item
    // text.
    mOnlyNumbersBound = false;
    WcharToUtf8Converter utf8(value.c_str());
    // The terminating zero is left out, or it would be stored as part of the value: "abc" has
    // length 4 and binds 3 bytes. SQLITE_TRANSIENT makes the engine copy them, because the
    // converted buffer ends with this function.
    const int rc =
        sqlite3_bind_text(mStatement, parameter, utf8.GetResult(), utf8.Length() - 1, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        RaiseEngineError(mConnection, rc);
}

void CSqliteQuery::BindBlob(int32_t parameter, const IBlob& blob, bool allowNulls)
{
    KV_DETAIL_ENTRY("Korvel::CSqliteQuery::BindBlob");
    if (!mStatement)
        KV_RAISE(Result(ERR_NOT_PREPARED));
    // A nonzero zero-blob size counts as content without any data pointer, and it takes precedence
    // over the data below.
    if (!allowNulls && blob.GetZeroBlobSize() == 0 && blob.GetData() == nullptr)
        KV_RAISE(Result(ERR_POINTER));
    mOnlyNumbersBound = false;
    // No copy of the bytes; a null pointer binds SQL NULL.
    const int rc =
        blob.GetZeroBlobSize() != 0
            ? sqlite3_bind_zeroblob(mStatement, parameter, blob.GetZeroBlobSize())
            : sqlite3_bind_blob(mStatement, parameter, blob.GetData(), blob.GetLength(), SQLITE_STATIC);
    if (rc != SQLITE_OK)
        RaiseEngineError(mConnection, rc);
    KV_LOG(LOG_DEBUG) << "Bound blob size=" << blob.GetLength();
}

void CKeptRun::Done() const
{
    Result step;
    // Rows are stepped over and dropped. Execute does not raise an engine failure, so the step
    // that ends the loop is checked afterwards.
    while ((step = mQuery->Execute()).mResult == RESULT_ROW)
    {
    }
    if (step.mResult != RESULT_DONE)
        KV_RAISE(step);
}

Result CSqliteQuery::Execute()
{
    KV_DETAIL_ENTRY("Korvel::CSqliteQuery::Execute");
    if (!mStatement)
    {
        KV_LOG(LOG_UNEXPECTED) << "Statement not prepared";
        return Result(ERR_NOT_PREPARED);
    }
    // By the first step the parameters have been bound, so the line can show their values.
    if (mLogBound && !mRunLogged)
        LogRun();
    const int rc = sqlite3_step(mStatement);
    if (rc == SQLITE_ROW)
    {
        ++mRowCounter;
        return Result(RESULT_ROW);
    }
    if (rc == SQLITE_DONE)
    {
        // Counts the rows since the last reset or end, and is logged once rather than per row.
        if (mRowCounter > 0)
            KV_LOG(LOG_DEBUG) << "SQL_ROW: " << mRowCounter;
        mRowCounter = 0;
        KV_LOG(LOG_DEBUG) << "SQL_DONE";
        return Result(RESULT_DONE);
    }
    const char* message = sqlite3_errmsg(mConnection);
    const std::wstring shown = Utf8ToWide(std::string(message ? message : ""));
    KV_LOG(LOG_UNEXPECTED) << L"Engine error: "
                           << (IsStatementLogMasked(mConnection) ? MaskEngineMessage(shown) : shown);
    // Masking applies to the log line only; the Result carries the engine's message as it is.
    return Result(ERR_ENGINE, rc, message);
}

void CSqliteQuery::GetRowUInt(int32_t col, uint32_t& value) const
{
    // The getters need a current row, that is, an Execute that returned RESULT_ROW. The cast
    // restores ids above the signed range: a stored 4294967295 is read as -1 and becomes
    // 4294967295 again. NULL reads as 0.
    value = static_cast<uint32_t>(sqlite3_column_int(mStatement, col));
}

void CSqliteQuery::GetRowTimestamp(int32_t col, int64_t& value) const
{
    // A stored -1 stays -1 here, whereas UintFromSqliteResult into an int64_t goes through an
    // unsigned value.
    value = static_cast<int64_t>(sqlite3_column_int(mStatement, col));
}

void CSqliteQuery::GetRowText(int32_t col, std::wstring& value) const
{
    // A negative column, such as ColByName's -1, is logged with the call stack and leaves the
    // value unchanged; nothing is raised.
    if (col < 0)
    {
        KV_LOG(LOG_UNEXPECTED) << "Assert failed: col>=0";
        KV_LOG(LOG_ENTRY) << "Korvel::CSqliteQuery::GetRowText at " << __LINE__;
        gLogFile << gCallStack;
        return;
    }
    // Straight into the value: the tree's preview reads four texts for each of thousands of rows.
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(mStatement, col));
    if (!text)
        KV_RAISE(Result(ERR_UNICODE));
    value = Utf8ToWide(text, std::strlen(text));
}

void CSqliteQuery::GetRowTextOrEmpty(int32_t col, std::wstring& value) const
{
    // The type is asked before the text is fetched, since SQLite leaves it undefined after a
    // conversion. A negative column goes on to GetRowText, which logs it.
    if (col >= 0 && sqlite3_column_type(mStatement, col) == SQLITE_NULL)
        value.clear();
    else
        GetRowText(col, value);
}

void CSqliteQuery::GetRowBlob(int32_t col, IBlob& blob) const
{
    // The pointer is fetched before the size, the order SQLite advises, because fetching may
    // convert the value and change its size. The bytes belong to the engine and last only until
    // the next step, reset or finalize. NULL and an empty blob both give a null pointer and 0
    // bytes.
    const void* data = sqlite3_column_blob(mStatement, col);
    const int bytes = sqlite3_column_bytes(mStatement, col);
    blob.SetData(static_cast<const unsigned char*>(data), bytes);
}

int32_t CSqliteQuery::ColByName(const std::wstring& name) const
{
    // The map is filled on the first lookup, so statements read only by number never pay for it.
    if (mColumnIndex.empty() && mStatement)
    {
        const int count = sqlite3_column_count(mStatement);
        // emplace does not overwrite, so the lowest column number wins for a repeated name.
        for (int col = 0; col < count; ++col)
        {
            const char* columnName = sqlite3_column_name(mStatement, col);
            if (columnName)
                mColumnIndex.emplace(Utf8ToWide(std::string(columnName)), col);
        }
    }
    const auto found = mColumnIndex.find(name);
    return found == mColumnIndex.end() ? -1 : found->second;
}

// Entry i of the result is the column of names[i], or -1 when absent. The array belongs to the
// query and holds until another list is asked for or Prepare runs.
const int32_t* CSqliteQuery::ColumnsByName(const std::wstring* const* names, size_t count) const
{
    if (mNamedColumnsOf != names || mNamedColumns.size() != count)
    {
        mNamedColumns.resize(count);
        for (size_t i = 0; i < count; ++i)
            mNamedColumns[i] = ColByName(*names[i]);
        mNamedColumnsOf = names;
    }
    return mNamedColumns.data();
}

Result CSqliteQuery::Finalize()
{
    KV_DETAIL_ENTRY("Korvel::CSqliteQuery::Finalize");
    if (!mStatement)
        return Result(ERR_NOT_PREPARED);
    sqlite3_finalize(mStatement);
    // Makes a second call, such as the destructor's after an explicit Finalize, return
    // ERR_NOT_PREPARED instead of finalizing twice.
    mStatement = nullptr;
    return Result(RESULT_OK);
}

void CSqliteQuery::OnDestrExecSql(const std::wstring& sql)
{
    KV_ENTRY("Korvel::CSqliteQuery::OnDestrExecSql");
    // Only one text is kept: a later call replaces it, and an empty one cancels it.
    mDestructorSql = sql;
}

void CDbUtil::ExecSql(const std::wstring& sql, sqlite3* connection, bool ignoreErrors, bool logText)
{
    KV_DETAIL_ENTRY("Korvel::CDbUtil::ExecSql");
    try
    {
        if (logText)
            LogStatement(connection, sql);
        RefuseEmbeddedNul(sql);
        WcharToUtf8Converter utf8(sql.c_str());
        char* error = nullptr;
        // sqlite3_exec runs every statement in the text and stops at the first failure; outside a
        // transaction, those before it keep their effect. Rows are dropped, as there is no
        // callback.
        const int rc = sqlite3_exec(connection, utf8.GetResult(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK)
        {
            // Built before the engine's message is freed, since it reads that message.
            const Result failure(ERR_ENGINE, rc, error ? error : sqlite3_errmsg(connection));
            if (error)
                sqlite3_free(error);
            KV_RAISE(failure);
        }
    }
    catch (const Result&)
    {
        // This also covers the refusal of U+0000. Exceptions of other types pass through even with
        // ignoreErrors.
        if (!ignoreErrors)
            throw;
    }
}

void CDbUtil::ExecSqlOnMultipleItems(const std::wstring& prefix, sqlite3* connection,
                                     const std::set<uint32_t>& itemIds)
{
    KV_DETAIL_ENTRY("Korvel::CDbUtil::ExecSqlOnMultipleItems");
    // The prefix must end where a condition may begin: "DELETE FROM Items WHERE " with ids 2 and
    // 30 ends in "ItemId IN (2,30)". An empty set gives "IN ()", which SQLite accepts and which
    // matches no row.
    const std::wstring sql = prefix + L"ItemId IN (" + IdList(itemIds) + L")";

    // Prepare logs the statement.
    CSqliteQuery query(connection);
    query.Prepare(sql);
    Result last;
    do
    {
        last = query.Execute();
    } while (last.mResult == RESULT_ROW);
    if (last.mResult != RESULT_DONE)
        KV_RAISE(last);
}

void CDbUtil::BindBlobAndExecute(const std::wstring& sql, sqlite3* connection, const IBlob& blob,
                                 bool allowNulls)
{
    KV_DETAIL_ENTRY("Korvel::CDbUtil::BindBlobAndExecute");
    if (!allowNulls)
    {
        // A zero-blob needs no data pointer, so it passes even when NULL is not allowed.
        allowNulls = blob.GetZeroBlobSize() != 0;
        if (!allowNulls && blob.GetData() == nullptr)
            KV_RAISE(Result(ERR_POINTER));
    }
    KV_LOG(LOG_DEBUG) << "Eventual allow_nuls: " << (allowNulls ? 1 : 0);

    RefuseEmbeddedNul(sql);
    WcharToUtf8Converter utf8(sql.c_str());
    LogStatement(connection, sql);
    // From here on, each raise leaves through the guard, which finalizes the statement.
    StatementGuard statement;
    int rc = sqlite3_prepare_v2(connection, utf8.GetResult(), utf8.Length(), statement.Address(), nullptr);
    if (rc != SQLITE_OK)
        RaiseEngineError(connection, rc);

    // No copy of the bytes: the blob outlives the statement. A null pointer binds SQL NULL.
    if (blob.GetZeroBlobSize() != 0)
        rc = sqlite3_bind_zeroblob(statement.Get(), 1, blob.GetZeroBlobSize());
    else
        rc = sqlite3_bind_blob(statement.Get(), 1, blob.GetData(), blob.GetLength(), SQLITE_STATIC);
    if (rc != SQLITE_OK)
        RaiseEngineError(connection, rc);

    do
    {
        rc = sqlite3_step(statement.Get());
    } while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE)
        RaiseEngineError(connection, rc);

    KV_LOG(LOG_DEBUG) << "Bound blob size=" << blob.GetLength();
    // The first bytes are content too: an encrypted database keeps them out of the log.
    if (blob.GetLength() >= 4 && blob.GetData() && !IsStatementLogMasked(connection))
    {
        const unsigned char* p = blob.GetData();
        // Put together with the lowest byte first, whatever the machine's byte order: 01 02 00 00
        // gives 513.
        const uint32_t first4 = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        KV_LOG(LOG_DEBUG) << "Blob first 4 bytes: " << first4;
    }
}

bool CDbUtil::ItemExists(uint32_t itemId, sqlite3* connection)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbUtil::ItemExists", L"itemId=" + std::to_wstring(itemId));
    if (itemId == 0)
    {
        KV_LOG(LOG_DEBUG) << "Return true";
        return true;
    }
    CSqliteQuery query(connection);
    query.Prepare(L"SELECT ItemId FROM items WHERE ItemId=" + std::to_wstring(itemId));
    // Only a row counts as existing; a step that ends in any other way, a failure included, gives
    // false.
    const bool exists = query.Execute().mResult == RESULT_ROW;
    KV_LOG(LOG_DEBUG) << (exists ? "Return true" : "Return false");
    return exists;
}

uint32_t CDbUtil::LastInsertRowId(sqlite3* connection)
{
    // Read this before the next insert on the same connection, which replaces the value. It is 0
    // while the connection has inserted nothing.
    return static_cast<uint32_t>(sqlite3_last_insert_rowid(connection));
}

std::vector<CDbUtil::TableColumn> CDbUtil::ReadTableColumns(const std::wstring& table, sqlite3* connection)
{
    std::vector<TableColumn> columns;
    CSqliteQuery query(connection);
    // The name goes into the statement as given, so it must be a plain identifier or already
    // quoted.
    query.Prepare(L"PRAGMA table_info(" + table + L")");
    Result step;
    while ((step = query.Execute()).mResult == RESULT_ROW)
    {
        // A fresh record per row, so a value that is not delivered stays empty instead of
        // repeating the previous column's.
        TableColumn column;
        StringFromSqliteResult(query, L"name", column.name);
        StringFromSqliteResult(query, L"type", column.type);
        columns.push_back(std::move(column));
    }
    if (step.mResult != RESULT_DONE)
        KV_RAISE(step);
    return columns;
}

void StringFromSqliteResult(const CSqliteQuery& query, const std::wstring& column, std::wstring& value)
{
    const int32_t col = query.ColByName(column);
    if (col >= 0)
        query.GetRowTextOrEmpty(col, value);
}

void BlobFromSqliteResult(const CSqliteQuery& query, IBlob& blob)
{
    // The name is matched exactly, so a query that returns the data under another name or case
    // leaves the blob untouched.
    const int32_t col = query.ColByName(L"TheData");
    if (col >= 0)
        query.GetRowBlob(col, blob);
}

void UintFromSqliteResult(const CSqliteQuery& query, const std::wstring& column, uint32_t& value)
{
    const int32_t col = query.ColByName(column);
    if (col >= 0)
        query.GetRowUInt(col, value);
}

void UintFromSqliteResult(const CSqliteQuery& query, const std::wstring& column, int64_t& value)
{
    const int32_t col = query.ColByName(column);
    if (col < 0)
        return;
    uint32_t stored = 0;
    query.GetRowUInt(col, stored);
    value = static_cast<int64_t>(stored);
}

void UintFromSqliteResult(const CSqliteQuery& query, const std::wstring& column, bool& value)
{
    const int32_t col = query.ColByName(column);
    if (col < 0)
        return;
    uint32_t stored = 0;
    query.GetRowUInt(col, stored);
    // Any nonzero number is true, 2 or -1 as well as 1.
    value = stored != 0;
}

} // namespace Korvel
