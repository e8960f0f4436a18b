// Main of every test program: the program's UTF-8 locale, and the log in a file named by KORVEL_TEST_LOG
// (discarded when unset), so that code under test logs as it does in the program.
//
// The program runs with a temporary folder of its own as TMPDIR, which every temporary folder of the
// tests goes into; whatever is still in it at the end was left behind by a test, which fails the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "locale_init.h"
#include "logger.h"
#include "utf.h"

namespace
{
// An empty string when no folder could be made; the tests then use the caller's TMPDIR.
std::string MakeRunFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/korvel-run-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        return std::string();
    // Tests that run a step as another user open their own folders to it; this one must let it pass.
    chmod(buf.data(), 0711);
    return buf.data();
}

// Lists and removes what the tests left in the folder, then the folder; true when it was empty.
bool RemoveRunFolder(const std::string& folder)
{
    std::error_code ec;
    bool empty = true;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    {
        std::fprintf(stderr, "error: a test left behind %s\n", entry.path().c_str());
        empty = false;
    }
    std::filesystem::remove_all(folder, ec);
    return empty;
}
} // namespace

int main(int argc, char** argv)
{
    if (!Korvel::EnsureUtf8Locale())
        std::fprintf(stderr, "warning: no UTF-8 locale available\n");
    const char* log = std::getenv("KORVEL_TEST_LOG");
    Korvel::gLogFile.Open(log && *log ? Korvel::Utf8ToWide(std::string(log)) : std::wstring(L"NUL"));
    const std::string runFolder = MakeRunFolder();
    if (!runFolder.empty())
        setenv("TMPDIR", runFolder.c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    if (!runFolder.empty() && !RemoveRunFolder(runFolder) && status == 0)
        status = 1;
    return status;
}
