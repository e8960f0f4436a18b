// Where the host's log files live and how they are named, made and cleaned up.
//
// The folder is private to the user: "Calvanet Max" in the user's cache folder ($XDG_CACHE_HOME, else
// ~/.cache), or, when there is none, "Calvanet Max-<uid>" in the temporary folder. It is made 0700 and
// used only while it is a real folder (no symbolic link) owned by the user and closed to others, so
// nobody else can read the logs, plant links or pre-create files there. A file is named "korvel_<t>.log"
// after the second it was started and is created new (never opened through a link), mode 0600.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace Korvel
{

// The log folder's path; it may not exist yet. Empty when no user folder can be named.
std::string LogFolderPath();

// Makes the folder (one level) or accepts an existing one, and checks that it is private: a folder, not
// a link, owned by the user, no access for others (a folder of ours that is open to others is closed
// again). False, with a warning in the log, when it is not such a folder.
bool EnsurePrivateFolder(const std::string& folder);
// The same check without making anything.
bool IsPrivateFolder(const std::string& folder);

// "korvel_<t>.log" with t taken as a signed 32-bit number, in decimal.
std::string LogFileName(int64_t startTime);

// Creates a new, empty log file in the private folder for the start time and answers its path. When a
// file of that second exists already (another copy started in the same second, or logging was switched
// twice in one second), the next seconds are tried. Empty when none can be created.
std::string CreateLogFile(const std::string& folder, int64_t startTime);

// Deletes every "korvel_*.log" in the folder and its subfolders whose age in whole days, from its
// modification time to now and taken without sign, exceeds two; so a file dated a day or more in the
// future goes too. Links are neither followed nor deleted, and a folder that is not private is left
// alone. Each deleted path is logged at level 0; failures are ignored. Answers the number deleted.
int DeleteOldLogFiles(const std::string& folder, std::time_t now);

} // namespace Korvel
