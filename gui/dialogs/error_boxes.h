// The error boxes that turn a failed Result into a message, the shell's file copy under a small wait
// window, and that window. GUI thread only.
#pragma once

#include <string>

#include <wx/dialog.h>

#include "dialog_texts.h"
#include "results.h"

namespace Korvel
{

// The description ShowError puts after its leading text (the read-only sentence for 1027/8).
std::wstring ShowErrorDescription(const Result& result);

// An error box over the parent: the leading text followed at once by the result's description (callers
// that want a separator end their text with a blank), logged at level 3 as "ShowError: " and the
// message. A cancelled operation (1055) shows and logs nothing.
void ShowError(const std::wstring& leading, wxWindow* parent, Result result);

// An error box for a result alone: the failures a user can meet (a database open or locked elsewhere,
// no database, the root, a branch onto itself, a text too long, an icon too large, file and folder
// errors, a read-only database) as their description; every other result as an internal error, logged
// at level 5 with the call stack. Nothing for 1055.
void ShowError2(wxWindow* parent, Result result);

// Copies the file afrom to ato (replacing it) under a wait window showing the hint. True on success;
// a failure is logged ("Copy failed or cancelled") and answered false, the caller tells the user.
bool ShellCopy(wxWindow* owner, std::wstring afrom, std::wstring ato, std::wstring hint);

// A small window without caption near the bottom right of the screen: an hourglass and the hint. It
// has no parent and stays on top; its user shows it without a modal loop and destroys it.
class CWaitDlg : public wxDialog
{
public:
    explicit CWaitDlg(const std::wstring& hint);

    const std::wstring& GetHint() const { return mHint; }

private:
    std::wstring mHint;
};

} // namespace Korvel
