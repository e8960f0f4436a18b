// Main of every test program: the program's UTF-8 locale, and the log in a file named by KORVEL_TEST_LOG
// (discarded when unset), so that code under test logs as it does in the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>

#include "locale_init.h"
#include "logger.h"
#include "utf.h"

int main(int argc, char** argv)
{
    if (!Korvel::EnsureUtf8Locale())
        std::fprintf(stderr, "warning: no UTF-8 locale available\n");
    const char* log = std::getenv("KORVEL_TEST_LOG");
    Korvel::gLogFile.Open(log && *log ? Korvel::Utf8ToWide(std::string(log)) : std::wstring(L"NUL"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
