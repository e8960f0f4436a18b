// Closing another process's windows on the display, as a window manager's close button does. A unit of its
// own: the X headers' macros would clash with the program's names.
#pragma once

#include <sys/types.h>

namespace Korvel::Testing
{

// Sends the close request to every shown top-level window of the process; the number of windows asked.
int CloseWindowsOf(pid_t pid);

} // namespace Korvel::Testing
