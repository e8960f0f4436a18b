// Where the running program lies. Helper programs, modules, catalogs and "help.kvd" are found beside it,
// whatever the working directory was when the program started.
#pragma once

#include <string>

namespace Korvel::Shell
{

// Absolute path of the running program file, from /proc/self/exe; empty when it cannot be read.
std::wstring ProgramPath();

// The folder of ProgramPath, without a trailing separator; empty when the program path is unknown.
std::wstring ProgramFolder();

} // namespace Korvel::Shell
