/*
 * Builds the report form and, when OK is pressed, turns its contents into an archive and sends it
 * to the configured server. The constructor settles whether a log can go along and keeps that
 * decision in the state of the check box, which the OK handler reads later instead of testing the
 * file again. The handler writes the archive first and starts the upload only when that worked.
 * Packing errors and a finished upload end the dialog, while a failed upload leaves it open. The
 * upload reads its settings afresh, shows a progress window and tells its own failures.
 */
#include "error_reporter_dlg.h"

#include "ftps_upload.h"
#include "registry_store.h"
#include "report_rules.h"
#include "utf.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

using namespace ErrorReporter;

namespace
{

constexpr int kWrapWidth = 400;

// A function and not a constant: the translation is looked up at each call, after the program has
// loaded its catalog, which a static initialised before OnInit would miss.
wxString Caption()
{
    return _("Error reporter");
}

void ShowFailure(const wxString& text, wxWindow* parent)
{
    wxMessageBox(text, Caption(), wxOK | wxICON_ERROR, parent);
}

// Keeps the first limit characters and puts the cursor back where it was, or at the end when that
// place was cut off. With a limit of 1024, a paste that leaves the cursor at 3000 ends with it at
// 1024.
void KeepWithinLimit(wxTextCtrl* box, size_t limit)
{
    const wxString text = box->GetValue();
    if (text.length() <= limit)
        return;
    const long at = box->GetInsertionPoint();
    // ChangeValue sends no text event; SetValue would call the handler that led here again. It
    // also moves the cursor, which is why the position was taken before.
    box->ChangeValue(text.Left(limit));
    box->SetInsertionPoint(std::min<long>(at, static_cast<long>(limit)));
}

} // namespace

// This entry takes OK away from wxDialog's own handling, so OK closes the dialog only where OnOK
// calls EndModal. Cancel keeps the default behaviour.
wxBEGIN_EVENT_TABLE(CErrorReporterDlg, wxDialog) EVT_BUTTON(wxID_OK, CErrorReporterDlg::OnOK)
    wxEND_EVENT_TABLE()

        CErrorReporterDlg::CErrorReporterDlg(const wxString& title, const wxString& logPath,
                                             const wxPoint& pos, const wxSize& size)
    : wxDialog(nullptr, wxID_ANY, title, pos, size, wxDEFAULT_DIALOG_STYLE), mLogPath(logPath)
{
    auto* intro = new wxStaticText(
        this, wxID_ANY,
        _("This dialog allows you to report problems or errors to the developer of Calvanet.\n\nYou can "
          "specify what you did, what you expected from the program, and what really happened. \n\nClick OK "
          "to send the report."));
    intro->Wrap(kWrapWidth);

    mDescription =
        new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(10, 100), wxTE_MULTILINE);
    // The toolkit limits single-line boxes only, and refuses a longer text whole; both boxes are held to
    // their limits as they change, a longer text cut.
    mDescription->Bind(wxEVT_TEXT,
                       [this](wxCommandEvent& event)
                       {
                           KeepWithinLimit(mDescription, kDescriptionLimit);
                           event.Skip();
                       });

    auto* emailLabel = new wxStaticText(this, wxID_ANY,
                                        _("Your email (additional info about the error might be required):"));
    emailLabel->Wrap(kWrapWidth);
    mEmail = new wxTextCtrl(this, wxID_ANY);
    mEmail->Bind(wxEVT_TEXT,
                 [this](wxCommandEvent& event)
                 {
                     KeepWithinLimit(mEmail, kEmailLimit);
                     event.Skip();
                 });

    const bool attached = IsLogAttachable(logPath.ToStdWstring());
    const wxString logText =
        attached ? _("Calvanet has created an event log which will be sent along") + ": \n\n" + logPath +
                       "\n\n" + _("NOTE: The logs may contain fragments of the database you were working on.")
                 : _("No log file attached");
    auto* logLabel = new wxStaticText(this, wxID_ANY, logText);
    logLabel->Wrap(kWrapWidth);

    mNoLog = new wxCheckBox(this, wxID_ANY, _("Don't send error log (not recommended)"));
    if (!attached)
    {
        // OnOK looks only at this box and for an empty path, so a path such as "nul" or a missing
        // file is kept out by the tick. Disabling the box stops the user from clearing it.
        mNoLog->SetValue(true);
        mNoLog->Enable(false);
    }

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const int edges = wxLEFT | wxRIGHT | wxTOP | wxEXPAND;
    sizer->Add(intro, 0, edges, 10);
    sizer->Add(mDescription, 1, edges, 10);
    sizer->Add(emailLabel, 0, edges, 10);
    sizer->Add(mEmail, 0, edges, 10);
    sizer->Add(logLabel, 0, edges, 10);
    sizer->Add(mNoLog, 0, edges, 10);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 10);
    SetSizerAndFit(sizer);
}

void CErrorReporterDlg::OnOK(wxCommandEvent&)
{
    const std::string folder = ReportFolder();
    mArchivePath = folder.empty() ? std::string() : folder + "/" + kArchiveName;

    // The log is read at the moment of sending: it may have gone since the dialog opened.
    const bool withLog = !mLogPath.empty() && !mNoLog->GetValue();
    const std::string report =
        ReportText(mEmail->GetValue().ToStdWstring(), mDescription->GetValue().ToStdWstring());
    // Without a private folder there is no path to write to, and the result is set to the same
    // failure as an archive that could not be written.
    const ArchiveResult written =
        mArchivePath.empty() ? ArchiveResult::ArchiveFailed
                             : WriteReportArchive(mArchivePath, report,
                                                  withLog ? Korvel::WideToUtf8(mLogPath.ToStdWstring()) : "");
    if (written != ArchiveResult::Written)
    {
        ShowFailure(written == ArchiveResult::LogFailed ? _("Could not open log file")
                                                        : _("Could not open temp file"),
                    this);
        // The result is wxID_OK here as well as after a sent report, so the caller cannot tell the
        // two apart by it.
        EndModal(wxID_OK);
        return;
    }

    if (UploadReport(wxString::FromUTF8(mArchivePath), this))
    {
        const ReporterConfig config = ReadReporterConfig(Korvel::CRegistryStore::Application());
        wxMessageBox(
            _("The error report has been sent. Thank you.") + "\n\n" +
                wxString::Format(_("If you'd like this error report to be considered quickly, please "
                                   "also write to %s and request high priority processing of the "
                                   "issue."),
                                 wxString(config.contact)),
            Caption(), wxOK | wxICON_INFORMATION, this);
        EndModal(wxID_OK);
        return;
    }
    // No EndModal follows, so the form keeps its text and OK can be pressed again. UploadReport
    // has already shown a box with the cause; this second one names the archive, which remains on
    // disk.
    ShowFailure(_("Error reporting failed. This might be due to your Internet connection problems or "
                  "Calvanet's server problems. Please send this report file manually when the problems are "
                  "solved.\n\n") +
                    wxString::FromUTF8(mArchivePath),
                this);
}

bool UploadReport(const wxString& archivePath, wxWindow* parent)
{
    const ReporterConfig config = ReadReporterConfig(Korvel::CRegistryStore::Application());
    Korvel::Ftps::UploadTarget target;
    target.host = Korvel::WideToUtf8(config.server);
    // A negative setting becomes 0, since a plain cast would turn -1 into 4294967295.
    target.port = config.port > 0 ? static_cast<unsigned>(config.port) : 0;
    target.remotePath = RemoteReportName();
    target.user = Korvel::WideToUtf8(config.user);
    target.password = Korvel::WideToUtf8(config.password);
    target.caFile = Korvel::WideToUtf8(config.caFile);

    wxProgressDialog progress(_("Sending report..."), wxString(' ', 45), 100, nullptr,
                              wxPD_APP_MODAL | wxPD_AUTO_HIDE);
    progress.Update(0, _("Connecting to server..."));
    int shown = 0;
    const Korvel::Ftps::UploadResult result =
        Korvel::Ftps::UploadFile(target, archivePath.utf8_string(),
                                 [&](uint64_t sent, uint64_t total)
                                 {
                                     // While nothing has been sent the bar stays at 0. The test
                                     // for a total of 0 also keeps the division below from
                                     // failing.
                                     if (sent == 0 || total == 0)
                                         return true;
                                     // Half for connecting, half for the bytes; the dialog is redrawn only
                                     // when its value moves.
                                     const int value =
                                         50 + static_cast<int>(49 * (sent > total ? total : sent) / total);
                                     // Half the bytes give 50 + 24 = 74 and all of them 99. The
                                     // value 100 is left for the Update after the transfer,
                                     // because wxPD_AUTO_HIDE closes the window at its maximum.
                                     if (value != shown)
                                     {
                                         shown = value;
                                         progress.Update(value, _("Sending report..."));
                                     }
                                     return true;
                                 });
    progress.Update(100);

    switch (result.outcome)
    {
    case Korvel::Ftps::UploadOutcome::Sent:
        return true;
    case Korvel::Ftps::UploadOutcome::NoLocalFile:
        ShowFailure(_("Could not access report"), parent);
        return false;
    case Korvel::Ftps::UploadOutcome::Transfer:
        ShowFailure(_("Could not send report"), parent);
        return false;
    default:
        ShowFailure(_("Could not connect to server."), parent);
        return false;
    }
}
