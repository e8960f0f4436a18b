// The table tests run the facade on a plain engine connection, without the database file's full open;
// only the tests link this, never the shipped library.
#pragma once

#include <string>

#include "db_backend.h"
#include "sqlite_engine.h"

namespace Korvel
{

class CDbBackendTestAccess
{
public:
    // Adopts a connection opened by OpenConnectionForTesting. Detach before closing the connection.
    static void AttachConnectionForTesting(CDbBackend& backend, sqlite3* connection);
    static void DetachConnectionForTesting(CDbBackend& backend);
    // A plain engine connection to the file (created when missing), with upper2 registered.
    static sqlite3* OpenConnectionForTesting(const std::string& utf8Path);
    static void CloseConnectionForTesting(sqlite3* connection);
};

} // namespace Korvel
