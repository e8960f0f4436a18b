#include "test_process.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "locale_init.h"
#include "logger.h"
#include "utf.h"

namespace Korvel::Testing
{

void PrepareTestProcess()
{
    if (!Korvel::EnsureUtf8Locale())
        std::fprintf(stderr, "warning: no UTF-8 locale available\n");
    const char* log = std::getenv("KORVEL_TEST_LOG");
    Korvel::gLogFile.Open(log && *log ? Korvel::Utf8ToWide(std::string(log)) : std::wstring(L"NUL"));
}

} // namespace Korvel::Testing
