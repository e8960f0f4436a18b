// The one way storix includes the database engine's header. The engine (SQLCipher) is loaded at run time
// into a private symbol scope, because other libraries in the process (the web view's) bring the plain
// SQLite engine, whose same-named functions would otherwise bind in its place and write a file that the
// user asked to encrypt in the clear. storix's own hidden definitions of the sqlite3_* functions
// (sqlite_shim.cpp) forward to the private copy; nothing of the engine is exported.
#pragma once

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <string>

#include "storix_api.h"

namespace Korvel
{

// True when the encrypting engine was loaded; false makes every engine call fail with SQLITE_MISUSE.
STORIX_API bool IsEngineAvailable();

// "SQLite <version>, SQLCipher <cipher version>" of the engine storix uses, for the log and the tests.
STORIX_API std::string GetEngineVersionInfo();

} // namespace Korvel
