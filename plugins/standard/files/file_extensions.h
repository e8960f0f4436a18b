// File extensions whose files hold no text worth indexing: images, archives, program files, and audio
// and video. The importer of files leaves such a file out of its report of files that could not be
// indexed; the browser previewer shows an image extension as a picture.
//
// Each set holds extensions in lower case without the dot, ordered by plain comparison. The sets are
// empty until the first FillNonTextExtensionSets and never change afterwards. Only the GUI thread
// uses them.
#pragma once

#include <set>

#include <wx/string.h>

namespace Korvel
{

extern std::set<wxString> gImageExtensions;
extern std::set<wxString> gArchiveExtensions;
extern std::set<wxString> gExecutableExtensions;
extern std::set<wxString> gAudioVideoExtensions;

// Fills the four sets unless they are filled already; every reader of the sets calls it first.
void FillNonTextExtensionSets();

// True when the extension, exactly as given (no case folding, no dot stripped), is in any set.
bool IsKnownNonTextFile(wxString extension);

} // namespace Korvel
