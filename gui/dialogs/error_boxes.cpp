/*
 * Turns failed results into logged message boxes and runs a file copy under a wait window.
 * ShowError2 sorts a result first and hands the ordinary failures to ShowError, which finds the
 * description, translates it and shows it; unexpected results get their own box and a call stack
 * in the log. ShellCopy creates the CWaitDlg, lets it paint, copies synchronously and destroys it
 * before looking at the outcome.
 */
#include "error_boxes.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "dialog_texts.h"
#include "file_copy.h"
#include "logger.h"
#include "picture.h"
#include "pictures/pictures.h"
#include "storix/result_info.h"

namespace Korvel
{

std::wstring ShowErrorDescription(const Result& result)
{
    if (IsReadOnlyFailure(result))
        return L"This operation is not possible on read-only databases.";
    if (IsDiskFullFailure(result))
        return L"The disk is full. Free some space on the disk, then try again.";
    return CResultInfo().GetDescription(result);
}

void ShowError(const std::wstring& leading, wxWindow* parent, Result result)
{
    KV_ENTRY("Korvel::ShowError");
    if (ShowErrorKind(result) == ErrorBoxKind::NONE)
        return;
    // The description is looked up in English and translated only here, so its sentences serve as
    // translation keys. The leading text is used as given.
    const std::wstring description = wxGetTranslation(ShowErrorDescription(result)).ToStdWstring();
    const std::wstring message = leading + description;
    KV_LOG(LOG_WARNING) << "ShowError: " << message;
    wxMessageBox(message, _("Error"), wxOK | wxICON_ERROR, parent);
}

void ShowError2(wxWindow* parent, Result result)
{
    KV_ENTRY("Korvel::ShowError2");
    switch (ShowError2Kind(result))
    {
    case ErrorBoxKind::NONE:
        return;
    case ErrorBoxKind::MESSAGE:
        // ShowError sorts the result again by its own rule; a MESSAGE result is never the
        // cancelled one, so the box does appear.
        ShowError(std::wstring(), parent, result);
        return;
    case ErrorBoxKind::UNEXPECTED:
        break;
    }
    const std::wstring description = CResultInfo().GetDescription(result);
    KV_LOG(LOG_UNEXPECTED) << "Error " << static_cast<int>(result.mResult) << ", " << description;
    const std::wstring message =
        _("There has been an unexpected internal error. The operation cannot be completed.").ToStdWstring() +
        L"\n\n" + description;
    const CCallStack stack = gCallStack;
    // Written before the box opens, because wxMessageBox returns only after the user has answered.
    gLogFile << stack;
    wxMessageBox(message, _("Error"), wxOK | wxICON_ERROR, parent);
}

bool ShellCopy(wxWindow* owner, std::wstring afrom, std::wstring ato, std::wstring hint)
{
    KV_ENTRY_ARGS("Korvel::ShellCopy",
                  L"afrom.c_str()=" + afrom + L", ato.c_str()=" + ato + L", hint.c_str()=" + hint);
    CWaitDlg* wait = new CWaitDlg(hint);
    wait->Show();
    // The copy below holds up the GUI thread, so waiting events are handled now to let the window
    // paint. Other handlers may run here too; the argument true makes a nested Yield return
    // quietly.
    if (wxTheApp && wxTheApp->Pending())
        wxTheApp->Yield(true);
    const Shell::CopyOutcome outcome = Shell::CopyFileTo(afrom, ato);
    // Done before the outcome is examined, so success and failure both remove the window. Destroy
    // also frees it, so there is no delete.
    wait->Destroy();
    if (outcome.Ok())
        return true;
    KV_LOG(LOG_WARNING) << "Copy failed or cancelled";
    return false;
}

CWaitDlg::CWaitDlg(const std::wstring& hint)
    : wxDialog(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxBORDER_THEME | wxSTAY_ON_TOP),
      mHint(hint)
{
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY,
                                PictureFromPng(Pictures::kHourglassPng, sizeof Pictures::kHourglassPng)),
             0, wxALL, 20);
    row->Add(new wxStaticText(this, wxID_ANY, mHint), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 20);
    SetSizerAndFit(row);
    // The size is final only after SetSizerAndFit. On a 1920 by 1080 screen a window of 300 by 80
    // goes to 1520, 850.
    const wxRect screen = wxDisplay(0u).GetGeometry();
    const wxSize size = GetSize();
    Move(screen.GetWidth() - size.GetWidth() - 100, screen.GetHeight() - size.GetHeight() - 150);
}

} // namespace Korvel
