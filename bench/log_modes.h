// The two log modes every benchmark runs its steps in: the log discarded, as the tests run, and the log
// written to a file, as the program ships; and the cost of the log as the ratio of the two.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

#include "logger.h"
#include "utf.h"

namespace Korvel::Bench
{

enum LogMode
{
    LogDiscarded = 0,
    LogToFile = 1,
};

// Runs work once in each chosen mode with gLogFile pointed where the mode says, and discards the log
// again when done. The file mode writes to the given path, or to a file of its own removed at the end.
class LogModes
{
public:
    // name: the benchmark's name, for the name of its own file; path: the log file, or empty for its own
    // in the folder.
    explicit LogModes(const std::string& name, const std::string& path = {},
                      const std::string& folder = "/tmp")
        : mName(name), mFolder(folder), mPath(path)
    {
    }
    ~LogModes()
    {
        gLogFile.Open(L"NUL");
        if (mOwnFile)
            unlink(mPath.c_str());
    }
    LogModes(const LogModes&) = delete;
    LogModes& operator=(const LogModes&) = delete;

    // "both" (the default), "discarded" or "file".
    static bool IsChoice(const std::string& which)
    {
        return which == "both" || which == "discarded" || which == "file";
    }
    // False, changing nothing, for a text that is no choice.
    bool Choose(const std::string& which)
    {
        if (!IsChoice(which))
            return false;
        mRun[LogDiscarded] = which != "file";
        mRun[LogToFile] = which != "discarded";
        return true;
    }
    // The choice given after "--log-modes" on the command line, if any, and the file after "--log", kept
    // after the run so that its lines can be read.
    bool Choose(int argc, char** argv)
    {
        bool chosen = true;
        for (int i = 1; i + 1 < argc; ++i)
        {
            if (std::string(argv[i]) == "--log-modes")
                chosen = Choose(argv[i + 1]) && chosen;
            else if (std::string(argv[i]) == "--log" && !mOwnFile)
                mPath = argv[i + 1];
        }
        return chosen;
    }
    bool Runs(LogMode mode) const { return mRun[mode]; }

    // Each chosen mode in turn, discarded first.
    void ForEach(const std::function<void(LogMode)>& work)
    {
        for (LogMode mode : {LogDiscarded, LogToFile})
        {
            if (!mRun[mode])
                continue;
            if (mode == LogDiscarded)
            {
                std::fprintf(stderr, "log discarded:\n");
                gLogFile.Open(L"NUL");
            }
            else
            {
                OpenFile();
                std::fprintf(stderr, "log written to %s:\n", mPath.c_str());
            }
            work(mode);
            gLogFile.Open(L"NUL");
        }
    }

    // The cost of the log: the time with the log written to a file over the time with it discarded.
    static double Cost(double toFile, double discarded) { return discarded > 0 ? toFile / discarded : 0.0; }
    static const char* Name(LogMode mode) { return mode == LogDiscarded ? "discarded" : "to a file"; }

private:
    void OpenFile()
    {
        if (mPath.empty())
        {
            std::string pattern = mFolder + "/" + mName + "_log.XXXXXX";
            const int fd = mkstemp(&pattern[0]);
            if (fd < 0)
                throw std::runtime_error("no log file in " + mFolder);
            close(fd);
            mPath = pattern;
            mOwnFile = true;
        }
        if (!gLogFile.Open(Utf8ToWide(mPath)))
            throw std::runtime_error("the log file " + mPath + " cannot be opened");
    }

    std::string mName;
    std::string mFolder;
    std::string mPath;
    bool mOwnFile = false;
    bool mRun[2] = {true, true};
};

} // namespace Korvel::Bench
