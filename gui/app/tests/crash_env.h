// Fake helper programs for the crash tests: a program folder holding "korvel_crash_box" and
// "korvel_error_reporter" scripts that record each start (its arguments, one file per start) in a record
// folder, so a test sees how often each was started and with what.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace Korvel::Testing
{

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class FakePrograms
{
public:
    // boxWaits: the box stays "up" until Release() (or ten seconds), as a user reading it would.
    explicit FakePrograms(bool boxWaits = false)
    {
        mkdir(mDir.File("program").c_str(), 0700);
        mkdir(mDir.File("record").c_str(), 0700);
        const std::string record = mDir.File("record");
        Write("korvel_error_reporter", "printf '%s' \"$1\" > '" + record + "/reporter.'$$\n");
        std::string box = "printf '%s' \"$1\" > '" + record + "/box.'$$\n";
        if (boxWaits)
            box += "i=0; while [ ! -e '" + record +
                   "/release' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n";
        Write("korvel_crash_box", box);
    }

    std::string ProgramFolder() const { return mDir.File("program"); }
    std::wstring WProgramFolder() const { return mDir.WFile("program"); }
    void Release() { std::ofstream(mDir.File("record/release")) << "go"; }

    // The arguments of every start of the program ("box" or "reporter"), in no particular order.
    std::vector<std::string> Starts(const std::string& program) const
    {
        std::vector<std::string> starts;
        DIR* dir = opendir(mDir.File("record").c_str());
        while (dir)
        {
            const dirent* entry = readdir(dir);
            if (!entry)
                break;
            const std::string name = entry->d_name;
            if (name.rfind(program + ".", 0) == 0)
                starts.push_back(ReadWholeFile(mDir.File("record/" + name)));
        }
        if (dir)
            closedir(dir);
        return starts;
    }

    // The reporter runs detached: its record appears some time after the start.
    std::vector<std::string> WaitForStarts(const std::string& program, size_t count) const
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<std::string> starts = Starts(program);
        while (starts.size() < count && std::chrono::steady_clock::now() < limit)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            starts = Starts(program);
        }
        return starts;
    }

private:
    void Write(const std::string& name, const std::string& body)
    {
        const std::string path = mDir.File("program/" + name);
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0700);
    }

    TempDir mDir;
};

} // namespace Korvel::Testing
