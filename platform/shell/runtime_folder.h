// The private per-user folder of the program's run-time marks (lock files that say which copies run).
#pragma once

#include <string>

namespace Korvel::Shell
{

// $XDG_RUNTIME_DIR when it is an absolute path to a folder, else "/tmp/korvel-<uid>", made with mode 0700
// and accepted only while it is a real folder of this user that nobody else may enter. Empty when no such
// folder can be found or made.
std::string PrivateRuntimeFolder();

} // namespace Korvel::Shell
