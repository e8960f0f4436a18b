// What the benchmarks of the window panes share: a temporary folder for their database and settings, a
// timer, a check of the back end's results, and a pump of the pending window events.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

#include <wx/app.h>
#include <wx/evtloop.h>

#include "results.h"

namespace Korvel::Bench
{

// A private temporary folder, removed with its files.
class TempFolder
{
public:
    // prefix: the start of the folder's name, so that a left-over folder names its benchmark.
    explicit TempFolder(const std::string& prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
        if (!mkdtemp(&pattern[0]))
            throw std::runtime_error("no temporary folder");
        mPath = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string File(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

// Milliseconds that work takes.
inline double Ms(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline void Ok(const Result& r, const char* what)
{
    if (IsError(r))
        throw std::runtime_error(std::string(what) + " failed with " + std::to_string(r.mResult));
}

// Handles every pending event and idle handler, as the main loop would before the user sees the pane.
inline void Pump()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop->Pending())
        loop->Dispatch();
    while (wxTheApp->ProcessIdle())
    {
    }
}

} // namespace Korvel::Bench
