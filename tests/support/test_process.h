// What every test program does before its tests run.
#pragma once

namespace Korvel::Testing
{

// The program's UTF-8 locale, and the log in the file that KORVEL_TEST_LOG names (discarded when unset), so
// that code under test logs as it does in the program.
void PrepareTestProcess();

} // namespace Korvel::Testing
