// The web processes that WebKit started for this program, found in /proc among the program's descendants,
// and the memory that the program and they hold (proportional set sizes, so shared pages count once).
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Korvel::BrowserTesting
{

// The program's descendants whose name starts with prefix ("" for all).
inline std::vector<int> DescendantProcesses(const std::string& prefix)
{
    std::map<int, int> parents;
    std::map<int, std::string> names;
    if (DIR* proc = opendir("/proc"))
    {
        while (dirent* entry = readdir(proc))
        {
            const int pid = std::atoi(entry->d_name);
            if (pid <= 0)
                continue;
            std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
            std::string line;
            if (!std::getline(stat, line))
                continue;
            // "pid (name) state ppid ...": the name may hold spaces and parentheses.
            const size_t open = line.find('(');
            const size_t close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos || close < open)
                continue;
            std::istringstream rest(line.substr(close + 1));
            std::string state;
            int parent = 0;
            rest >> state >> parent;
            if (state == "Z")
                continue;
            parents[pid] = parent;
            names[pid] = line.substr(open + 1, close - open - 1);
        }
        closedir(proc);
    }
    const int self = getpid();
    std::vector<int> found;
    for (const auto& [pid, parent] : parents)
    {
        int up = parent;
        for (int depth = 0; up > 1 && up != self && depth < 64; ++depth)
            up = parents.count(up) ? parents[up] : 0;
        if (up == self && names[pid].compare(0, prefix.size(), prefix) == 0)
            found.push_back(pid);
    }
    return found;
}

// WebKit's web processes (the kernel keeps 15 characters of a name).
inline std::vector<int> WebProcesses()
{
    return DescendantProcesses("WebKitWebProces");
}

// The process's proportional set size in KiB, 0 when unknown.
inline long ProportionalSetKiB(int pid)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line))
    {
        if (line.compare(0, 4, "Pss:") == 0)
            return std::atol(line.c_str() + 4);
    }
    return 0;
}

// The program and its web processes together.
inline long ProgramAndWebProcessesKiB()
{
    long total = ProportionalSetKiB(getpid());
    for (int pid : WebProcesses())
        total += ProportionalSetKiB(pid);
    return total;
}

} // namespace Korvel::BrowserTesting
