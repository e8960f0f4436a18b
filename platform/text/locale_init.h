// Every program and test program runs with a UTF-8 LC_CTYPE, so that case mapping and letter tests
// treat letters beyond ASCII as letters and the toolkit can encode every character.
#pragma once

namespace Korvel
{

// Takes the user's LC_CTYPE when it is UTF-8, else "C.UTF-8". Returns false when neither is available.
bool EnsureUtf8Locale();

} // namespace Korvel
