// The back end's only way to the database engine: one prepared statement stepped row by row
// (CSqliteQuery), and the static statement operations that return no rows (CDbUtil).
//
// Every statement text is logged as "SQL: " and its first 256 characters before it runs; on a connection
// marked as encrypted (SetStatementLogMasked) the contents of text literals are masked first, so that no item
// content of a protected database reaches the log. Statement texts are wide strings converted to UTF-8; a
// text that holds U+0000 is refused with ERR_UNICODE (1031), because the engine would silently cut the
// statement there.
//
// Query states: constructed (no statement) -> prepared (Prepare) -> stepped (Execute, 2 per row, 1 at
// the end) -> finalized (Finalize or the destructor). Each query is prepared once; a prepared one may
// be run again (Rerun) with new parameter values.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "records.h"
#include "results.h"
#include "sqlite_engine.h"
#include "storix_api.h"

namespace Korvel
{

class STORIX_API CSqliteQuery
{
public:
    explicit CSqliteQuery(sqlite3* connection);
    // Runs the destructor SQL (errors ignored), then finalizes.
    ~CSqliteQuery();
    CSqliteQuery(const CSqliteQuery&) = delete;
    CSqliteQuery& operator=(const CSqliteQuery&) = delete;

    // Raises ERR_ENGINE (1027) (engine refused, with its code and message) or ERR_UNICODE (1031) (text not
    // convertible).
    void Prepare(const std::wstring& sql);
    // One step: RESULT_ROW (2) when a row is available, RESULT_DONE (1) at the end, ERR_ENGINE (1027) on an
    // engine failure, ERR_NOT_PREPARED (1038) without a statement. Never raises.
    Result Execute();

    void GetRowUInt(int32_t col, uint32_t& value) const;
    // The column's 32-bit value widened with its sign.
    void GetRowTimestamp(int32_t col, int64_t& value) const;
    // Raises ERR_UNICODE (1031) for a NULL or unconvertible text.
    void GetRowText(int32_t col, std::wstring& value) const;
    // GetRowText for the text columns of an item, which other programs may leave NULL: a NULL reads as
    // empty text, so that one such row cannot fail the read of the rows around it.
    void GetRowTextOrEmpty(int32_t col, std::wstring& value) const;
    void GetRowBlob(int32_t col, IBlob& blob) const;
    // Column number of an exact, case-sensitive name; the first of repeated names; -1 when absent.
    int32_t ColByName(const std::wstring& name) const;
    // ColByName of each name of a reader's fixed list, looked up once for the statement: a reader that fills
    // a record from every row of a search asks the same names at each row. The list is known by its
    // address, so it is a table that outlives the query; another list is looked up anew.
    const int32_t* ColumnsByName(const std::wstring* const* names, size_t count) const;

    // A statement kept prepared for reuse: Rerun ends the last run and logs the text again ("SQL: ") for the
    // next one; Reset only ends the run, so that an idle statement holds no read lock; BindInt sets a
    // parameter (1 is the first) and logs its value. Rerun and BindInt raise ERR_NOT_PREPARED (1038) without
    // a statement and ERR_ENGINE (1027) when the engine refuses.
    void Rerun();
    void Reset();
    void BindInt(int32_t parameter, int64_t value);
    // BindText converts as a statement text is converted and refuses U+0000 with ERR_UNICODE (1031), so a
    // bound value is stored as the same text in a literal would be; BindBlob binds as BindBlobAndExecute
    // does (the blob must outlive the run). Their values are not logged: they are item content.
    void BindText(int32_t parameter, const std::wstring& value);
    void BindBlob(int32_t parameter, const IBlob& blob, bool allowNulls);
    // Called before Prepare: the statement's "SQL: " line is written by the first step of each run, with
    // the numbers bound written in, so that a kept statement logs the very text a statement with those
    // numbers as literals did. Prepare, Rerun and BindInt then write none. A run with a text or blob bound
    // logs the text with its parameters instead, as their values are item content.
    void LogWithBoundNumbers() { mLogBound = true; }

    // RESULT_OK, or ERR_NOT_PREPARED (1038) when there is no statement.
    Result Finalize();
    // Statement run when the query is destroyed (the compiler drops its temporary views this way).
    void OnDestrExecSql(const std::wstring& sql);

    sqlite3* GetConnection() const { return mConnection; }

private:
    sqlite3* mConnection;
    sqlite3_stmt* mStatement = nullptr;
    std::wstring mSql;
    std::wstring mDestructorSql;
    mutable std::map<std::wstring, int32_t> mColumnIndex;
    mutable const std::wstring* const* mNamedColumnsOf = nullptr;
    mutable std::vector<int32_t> mNamedColumns;
    int32_t mRowCounter = 0;
    bool mLogBound = false;
    // For LogWithBoundNumbers: whether this run's line is written, and whether only numbers are bound.
    bool mRunLogged = false;
    bool mOnlyNumbersBound = true;
    void LogRun();
};

// One run of a statement the back end keeps prepared (CDbBackend::KeptStatement): it is readied for the run
// on construction and reset when the run ends, also by a failure, so that an idle statement holds no lock.
class STORIX_API CKeptRun
{
public:
    explicit CKeptRun(std::shared_ptr<CSqliteQuery> query) : mQuery(std::move(query)) { mQuery->Rerun(); }
    ~CKeptRun() { mQuery->Reset(); }
    CKeptRun(const CKeptRun&) = delete;
    CKeptRun& operator=(const CKeptRun&) = delete;
    CSqliteQuery* operator->() const { return mQuery.get(); }
    CSqliteQuery& operator*() const { return *mQuery; }
    // Steps a statement that returns no rows; raises the engine's failure.
    void Done() const;

private:
    std::shared_ptr<CSqliteQuery> mQuery;
};

class STORIX_API CDbUtil
{
public:
    // Raises ERR_ENGINE (1027) or ERR_UNICODE (1031) unless ignoreErrors. logText false keeps the text out of
    // the log (statements that carry a password).
    static void ExecSql(const std::wstring& sql, sqlite3* connection, bool ignoreErrors = false,
                        bool logText = true);
    // Runs prefix + "ItemId IN (id,id,...)" once over the whole set. Raises ERR_ENGINE (1027) or ERR_UNICODE
    // (1031).
    static void ExecSqlOnMultipleItems(const std::wstring& prefix, sqlite3* connection,
                                       const std::set<uint32_t>& itemIds);
    // Runs a statement whose parameter 1 receives the blob (a zero-blob of its zero-blob size, its bytes, or
    // NULL when allowed). Raises ERR_ENGINE (1027), ERR_UNICODE (1031), or ERR_POINTER (1039) for missing
    // data that is not allowed.
    static void BindBlobAndExecute(const std::wstring& sql, sqlite3* connection, const IBlob& blob,
                                   bool allowNulls);
    // Id 0 (the root) always exists. Raises ERR_ENGINE (1027) or ERR_UNICODE (1031) when the query cannot be
    // prepared.
    static bool ItemExists(uint32_t itemId, sqlite3* connection);
    // Row id of the connection's last successful insert.
    static uint32_t LastInsertRowId(sqlite3* connection);

    // One column of a table as PRAGMA table_info lists it: its name and declared type (empty when none).
    struct TableColumn
    {
        std::wstring name;
        std::wstring type;
    };
    // The columns of the table in their order; none for a missing table. Raises ERR_ENGINE (1027).
    static std::vector<TableColumn> ReadTableColumns(const std::wstring& table, sqlite3* connection);
};

// Marks a connection whose statement log masks text literals (an encrypted database), or unmarks it.
STORIX_API void SetStatementLogMasked(sqlite3* connection, bool masked);
STORIX_API bool IsStatementLogMasked(sqlite3* connection);

// Readers by column name: an absent column leaves the value unchanged; a NULL text reads as empty, a
// NULL number as 0.
STORIX_API void StringFromSqliteResult(const CSqliteQuery& query, const std::wstring& column,
                                       std::wstring& value);
// The column "TheData".
STORIX_API void BlobFromSqliteResult(const CSqliteQuery& query, IBlob& blob);
STORIX_API void UintFromSqliteResult(const CSqliteQuery& query, const std::wstring& column, uint32_t& value);
// Widened without sign: a stored -1 reads 4294967295.
STORIX_API void UintFromSqliteResult(const CSqliteQuery& query, const std::wstring& column, int64_t& value);
STORIX_API void UintFromSqliteResult(const CSqliteQuery& query, const std::wstring& column, bool& value);

} // namespace Korvel
