#include "test_process.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "locale_init.h"
#include "logger.h"
#include "utf.h"

namespace Korvel::Testing
{
namespace
{
// Empty when no folder could be made; the tests then use the caller's TMPDIR.
std::string gRunFolder;
std::string gScratchFolder;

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

// Lists and removes what the tests left in the folder, then the folder; true when it was empty. The
// program's scratch folder does not count: the browser's helper processes still running at the end can
// write their caches into it again while it is being removed.
bool RemoveRunFolder(const std::string& folder, const std::string& scratch)
{
    std::error_code ec;
    bool empty = true;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    {
        if (!scratch.empty() && entry.path() == std::filesystem::path(scratch))
            continue;
        std::fprintf(stderr, "error: a test left behind %s\n", entry.path().c_str());
        empty = false;
    }
    std::filesystem::remove_all(folder, ec);
    return empty;
}
} // namespace

void PrepareTestProcess()
{
    if (!Korvel::EnsureUtf8Locale())
        std::fprintf(stderr, "warning: no UTF-8 locale available\n");
    const char* log = std::getenv("KORVEL_TEST_LOG");
    Korvel::gLogFile.Open(log && *log ? Korvel::Utf8ToWide(std::string(log)) : std::wstring(L"NUL"));
    gRunFolder = MakeRunFolder();
    if (!gRunFolder.empty())
        setenv("TMPDIR", gRunFolder.c_str(), 1);
}

const std::string& ProgramScratchFolder()
{
    if (gScratchFolder.empty())
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/korvel-program-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()))
            gScratchFolder = buf.data();
    }
    return gScratchFolder;
}

int FinishTestProcess(int status)
{
    const std::string scratch = gScratchFolder;
    if (!gScratchFolder.empty())
    {
        std::error_code ec;
        std::filesystem::remove_all(gScratchFolder, ec);
        gScratchFolder.clear();
    }
    if (!gRunFolder.empty() && !RemoveRunFolder(gRunFolder, scratch) && status == 0)
        status = 1;
    gRunFolder.clear();
    return status;
}

} // namespace Korvel::Testing
