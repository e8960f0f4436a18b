// The scalars table: named text values that belong to the database file rather than to the machine,
// such as the host's workspace ("Workspace"). Keys are case-sensitive; one row per key.
#pragma once

#include <string>

#include "sqlite_engine.h"
#include "storix_api.h"

namespace Korvel
{

class CDbBackend;

class STORIX_API CDbScalars
{
public:
    CDbScalars(CDbBackend& backend, sqlite3* connection);
    CDbScalars(const CDbScalars&) = delete;
    CDbScalars& operator=(const CDbScalars&) = delete;

    // Creates the table and its index when missing. Raises ERR_ENGINE (1027).
    void CreateTables();
    // The value of the key. Raises ERR_NOT_FOUND (1032) when the table or the key is missing (and creates
    // nothing), ERR_ENGINE (1027) or ERR_UNICODE (1031).
    std::wstring Read(const std::wstring& key);
    // Stores the value, replacing the key's row; creates the table first when missing. Raises ERR_ENGINE
    // (1027) or ERR_UNICODE (1031).
    void Write(const std::wstring& key, const std::wstring& value);

private:
    CDbBackend& mBackend;
    sqlite3* mConnection;
};

} // namespace Korvel
