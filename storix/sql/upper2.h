// The SQL function upper2(text): the text upper-cased with the program's one case mapping, so that the
// search compiler's upper-cased values and the stored texts meet. NULL and the empty text give NULL.
#pragma once

#include "sqlite_engine.h"
#include "storix_api.h"

namespace Korvel
{

// The engine's callback, registered with one argument and UTF-16 text.
STORIX_API void upper2Func(sqlite3_context* context, int argc, sqlite3_value** argv);

// Registers "upper2" on the connection; returns the engine's code (SQLITE_OK on success).
STORIX_API int RegisterUpper2Function(sqlite3* connection);

} // namespace Korvel
