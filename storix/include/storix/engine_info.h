// Which database engine storix runs on, for the log, the about box and the tests.
#pragma once

#include <string>

#include "storix_api.h"

namespace Korvel
{

// True when the encrypting engine was loaded; false makes every engine call fail with SQLITE_MISUSE.
STORIX_API bool IsEngineAvailable();

// "SQLite <version>, SQLCipher <cipher version>" of the engine storix uses, for the log and the tests.
STORIX_API std::string GetEngineVersionInfo();

} // namespace Korvel
