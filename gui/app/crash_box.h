// The box that tells the user of a crash. A crashing program cannot show it itself, so it starts the small
// program korvel_crash_box beside it with the text and waits for it.
#pragma once

#include <string>

namespace Korvel
{

// A message box without owner: the text, the caption "Korvel crash", an error icon and OK; returns when
// it is answered.
void ShowCrashBox(const std::wstring& text);

} // namespace Korvel
