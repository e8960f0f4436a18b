// Which copies of the program run on this machine. A copy is named by its process id (where the lists of
// open databases keep a window handle), and while it runs it holds an flock on its mark file
// "korvel-<pid>.lock" in a private folder: $XDG_RUNTIME_DIR, else "/tmp/korvel-<uid>" (0700, ours).
// A process id alone is not enough, because the system reuses the ids of ended processes.
#pragma once

#include <string>

namespace Korvel
{

// The id under which this copy is listed.
long CurrentInstanceId();

// Takes this copy's mark, once per process; it is held until the process ends. False when the folder or
// the file cannot be made.
bool HoldInstanceMark();

// True when the copy with that id runs: the process exists and holds its mark. Ids of 0 or less: false.
bool IsInstanceRunning(long id);

// The folder of the marks; empty when no private folder can be found or made.
std::string InstanceFolder();

} // namespace Korvel
