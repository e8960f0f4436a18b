// What every test program does before its tests run and after they end.
#pragma once

#include <string>

namespace Korvel::Testing
{

// The program's UTF-8 locale, and the log in the file that KORVEL_TEST_LOG names (discarded when unset), so
// that code under test logs as it does in the program. The program also gets a temporary folder of its own
// as TMPDIR, which every temporary folder of the tests goes into.
void PrepareTestProcess();

// Whatever is still in the program's temporary folder was left behind by a test: it is named on stderr and
// a passing run (status 0) fails. Removes the folder; returns the program's exit status.
int FinishTestProcess(int status);

// A folder that lives as long as the test program (for settings that every test of a program shares):
// made at the first call, removed at the end without counting as left behind.
const std::string& ProgramScratchFolder();

} // namespace Korvel::Testing
