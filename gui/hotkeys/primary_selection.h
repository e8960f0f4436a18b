// The text selected in whichever program has it, read from the X PRIMARY selection: that program's
// selection is given to us by the X server on request, so nothing is sent to it (a copy keystroke would be
// an interrupt in a terminal). The wait for its owner is bounded.
#pragma once

#include <wx/string.h>

namespace Korvel
{

// True with the text when a program owns the primary selection and answered with text within the limit.
// While waiting only clipboard events are let through, so no command and no timer runs meanwhile.
bool ReadPrimarySelection(wxString& text, int limitMs);

} // namespace Korvel
