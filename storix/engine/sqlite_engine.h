// The one way storix includes the database engine's header. The engine (SQLCipher) is loaded at run time
// into a private symbol scope, because other libraries in the process (the web view's) bring the plain
// SQLite engine, whose same-named functions would otherwise bind in its place and write a file that the
// user asked to encrypt in the clear. storix's own hidden definitions of the sqlite3_* functions
// (sqlite_shim.cpp) forward to the private copy; nothing of the engine is exported. Only storix's
// own sources include this header; its public headers forward-declare the handles they name.
#pragma once

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include "engine_info.h"
