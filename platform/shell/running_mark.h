// The mark that says "a copy of the program runs on this machine for this user". It stands in for a named
// system object that exists while any copy runs: every copy holds a shared flock on one file,
// "CalvanetRunningDetection.lock" in the private run-time folder, for as long as it runs. Several copies
// hold it at once (it never keeps a second copy from starting); another program (the updater) asks whether
// any copy holds it. The lock goes with the process, so a crashed copy never leaves a stale mark.
#pragma once

#include <string>

namespace Korvel::Shell
{

// Name of the mark as other programs look for it.
inline constexpr const char* kRunningMarkName = "CalvanetRunningDetection";

// Path of the mark file; empty when there is no private run-time folder.
std::string RunningMarkPath();

// Takes this process's share of the mark and keeps it until the process ends; again: nothing happens.
// The file is not inherited by started programs. False when the folder or the file cannot be made or locked.
bool HoldRunningMark();

// True while any process holds the mark. A process that holds the mark itself always gets true.
bool IsProgramRunning();

} // namespace Korvel::Shell
