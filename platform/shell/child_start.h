#pragma once

// What a forked child does before its exec, for every program this layer starts.

namespace Korvel::Shell
{

// Restores the default disposition of every signal, unblocks them all, and marks every file from 3 up
// close-on-exec, so the started program inherits neither our signal set-up nor files that libraries opened
// without close-on-exec. Safe between fork and exec (also in the child of a threaded process): it allocates
// nothing.
void ResetChildBeforeExec();

} // namespace Korvel::Shell
