// The table tests' access to a back end on a bare engine connection.
#include "db_backend_testing.h"

#include "logger.h"
#include "sqlite_query.h"
#include "upper2.h"

namespace Korvel
{

// Lets tests run a back end on a bare SQLite connection that they open and close themselves. The
// usual order is open, attach, detach, close; the back end just borrows the connection. Attaching
// and detaching both clear the schema cache, so nothing learned from one database is applied to
// another.
void CDbBackendTestAccess::AttachConnectionForTesting(CDbBackend& backend, sqlite3* connection)
{
    KV_ENTRY("Korvel::CDbBackendTestAccess::AttachConnectionForTesting");
    backend.ClearSchemaCache();
    backend.mConnection = connection;
    backend.mTransaction.SetConnection(connection);
    SetStatementLogMasked(connection, backend.mEncrypted);
}

void CDbBackendTestAccess::DetachConnectionForTesting(CDbBackend& backend)
{
    KV_ENTRY("Korvel::CDbBackendTestAccess::DetachConnectionForTesting");
    // Needs the connection, so it comes before mConnection is cleared.
    SetStatementLogMasked(backend.mConnection, false);
    backend.mTransaction.SetConnection(nullptr);
    backend.mConnection = nullptr;
    backend.ClearSchemaCache();
}

sqlite3* CDbBackendTestAccess::OpenConnectionForTesting(const std::string& utf8Path)
{
    KV_ENTRY("Korvel::CDbBackendTestAccess::OpenConnectionForTesting");
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(utf8Path.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
    {
        // SQLite usually hands out a connection even when opening fails, and it must still be
        // closed.
        if (connection)
            sqlite3_close(connection);
        return nullptr;
    }
    RegisterUpper2Function(connection);
    return connection;
}

void CDbBackendTestAccess::CloseConnectionForTesting(sqlite3* connection)
{
    KV_ENTRY("Korvel::CDbBackendTestAccess::CloseConnectionForTesting");
    if (connection)
    {
        SetStatementLogMasked(connection, false);
        // With statements still unfinalized, this variant postpones the actual closing rather than
        // refusing it.
        sqlite3_close_v2(connection);
    }
}

} // namespace Korvel
