// The log of a test in a file of its own, so that the test can read the lines the code under test wrote.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "logger.h"
#include "temp_dir.h"
#include "utf.h"

namespace Korvel::Testing
{

class LogCapture
{
public:
    // leastLevel: the least level written while the capture lasts; LOG_DEBUG shows the per-call lines.
    explicit LogCapture(int leastLevel = LOG_DETAIL)
        : mPrevious(gLogFile.GetFilename()), mPreviousLevel(gLogFile.GetLevel()), mPath(mDir.File("test.log"))
    {
        gLogFile.Open(Utf8ToWide(mPath));
        gLogFile.SetLevel(leastLevel);
    }
    ~LogCapture()
    {
        gLogFile.SetLevel(mPreviousLevel);
        gLogFile.Open(mPrevious.empty() ? std::wstring(L"NUL") : mPrevious);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Text() const
    {
        std::ifstream in(mPath, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Contains(const std::string& piece) const { return Text().find(piece) != std::string::npos; }

private:
    std::wstring mPrevious;
    int mPreviousLevel;
    TempDir mDir;
    std::string mPath;
};

} // namespace Korvel::Testing
