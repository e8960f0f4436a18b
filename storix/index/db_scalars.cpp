// Values are written as text literals with their apostrophes doubled, the engine's complete escape.
#include "db_scalars.h"

#include "db_backend.h"

#include "logger.h"
#include "raise.h"
#include "sql_text.h"
#include "sqlite_query.h"

namespace Korvel
{

// Keeps named texts in the two-column table Scalars, working through a back end and connection it
// does not own, so both must outlive the object. Write makes sure the table exists and then stores
// the row, so no separate setup call is needed. Read first looks for the table in the schema and
// only then for the key, since preparing a SELECT on a missing table would fail as an engine
// error.
CDbScalars::CDbScalars(CDbBackend& backend, sqlite3* connection) : mBackend(backend), mConnection(connection)
{
    KV_ENTRY("Korvel::CDbScalars::CDbScalars");
}

void CDbScalars::CreateTables()
{
    KV_ENTRY("Korvel::CDbScalars::CreateTables");
    CDbUtil::ExecSql(L"CREATE TABLE IF NOT EXISTS Scalars (Key TEXT NOT NULL UNIQUE, Value TEXT);"
                     L"CREATE INDEX IF NOT EXISTS ScalarKeyIndex On Scalars(Key);",
                     mConnection);
    // Runs on every Write too, even when the table was already there.
    mBackend.ClearSchemaCache();
}

std::wstring CDbScalars::Read(const std::wstring& key)
{
    KV_ENTRY_ARGS("Korvel::CDbScalars::Read", L"key.c_str()=" + key);
    {
        // A file made before the table existed has none until its first write; reading creates nothing.
        CSqliteQuery query(mConnection);
        query.Prepare(L"SELECT COUNT(type) FROM sqlite_master WHERE type='table' AND NAME='Scalars'");
        const Result counted = query.Execute();
        // COUNT gives one row even when nothing matches, so any other result is a failure.
        if (counted.mResult != RESULT_ROW)
            KV_RAISE(counted);
        uint32_t count = 0;
        query.GetRowUInt(0, count);
        if (count == 0)
        {
            KV_LOG(LOG_DETAIL) << "No scalars in this db";
            KV_RAISE(Result(ERR_NOT_FOUND));
        }
    }
    CSqliteQuery query(mConnection);
    // A key such as a'b goes into the statement as 'a''b'.
    query.Prepare(L"SELECT Value FROM Scalars WHERE Key='" + EscapeQuotes(key) + L"'");
    const Result found = query.Execute();
    if (found.mResult == RESULT_DONE)
        KV_RAISE(Result(ERR_NOT_FOUND));
    if (found.mResult != RESULT_ROW)
        KV_RAISE(found);
    std::wstring value;
    query.GetRowText(0, value);
    return value;
}

void CDbScalars::Write(const std::wstring& key, const std::wstring& value)
{
    KV_ENTRY_ARGS("Korvel::CDbScalars::Write", L"key.c_str()=" + key);
    CreateTables();
    // REPLACE relies on the UNIQUE Key column; without it a second write would add another row.
    CDbUtil::ExecSql(L"INSERT OR REPLACE INTO Scalars(Key,Value) VALUES ('" + EscapeQuotes(key) + L"', '" +
                         EscapeQuotes(value) + L"');",
                     mConnection);
}

} // namespace Korvel
