// A picture of a window, for looking at what a failing GUI test saw. Never compared in a test.
#pragma once

#include <wx/string.h>

class wxWindow;

namespace Korvel::Testing
{

// Draws the window as it stands on the screen into a PNG file; false when it could not.
bool SaveScreenshot(wxWindow& window, const wxString& pngPath);

// A PNG path for a screenshot named after the running test: in $KORVEL_TEST_SCREENSHOTS when set, else in
// the temporary folder.
wxString ScreenshotPath(const wxString& name);

} // namespace Korvel::Testing
