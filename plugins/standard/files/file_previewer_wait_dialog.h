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

private:
    wxString mMessage;
};

} // namespace Korvel::FilePreview
