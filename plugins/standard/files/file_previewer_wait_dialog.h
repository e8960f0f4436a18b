// The module's wait window: an hourglass and a message, no buttons, never modal, standing near the bottom
// right of the screen. Its users make it for the length of one blocking call, show, update and refresh it,
// and let it end with the call. (The host has a wait window of its own with another layout; this one
// lives in the previews' namespace so that a program holding both keeps them apart.)
#pragma once

#include <wx/dialog.h>

namespace Korvel::FilePreview
{

class CWaitDlg : public wxDialog
{
public:
    explicit CWaitDlg(const wxString& message);

    const wxString& GetMessage() const { return mMessage; }

    // Shows the window and lets the toolkit draw it before the blocking call that follows: paint and size
    // events only, never input, and only until the window is on screen (a desktop without a window
    // manager may never say so, hence the short limit).
    void ShowAndDraw();

private:
    wxString mMessage;
};

} // namespace Korvel::FilePreview
