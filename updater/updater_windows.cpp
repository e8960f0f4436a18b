/*
 * Shows the update flow's questions, status and progress with wxWidgets, and supplies its settings
 * and temporary folder. The questions are modal and return their answer directly. CWxUpdaterUi
 * keeps two windows between calls: the status dialog, which destroys itself when closed, and the
 * progress dialog, which it deletes itself. The flow runs inside OnInit, before the main event
 * loop, so a new status text has pending events processed to become visible. The temporary folder
 * is made before the flow and removed after it.
 */
#include "updater_windows.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include <wx/app.h>
#include <wx/commandlinkbutton.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/time.h>
#include <wx/utils.h>

#include "launcher.h"
#include "registry_store.h"

namespace
{

constexpr int kChoiceWidth = 450;
constexpr size_t kNoteLineLength = 89;
// The progress dialog is redrawn at most this often: a fast transfer calls back far more often.
constexpr long kProgressIntervalMs = 100;

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CUpdaterDlg, wxDialog)
    EVT_CLOSE(CUpdaterDlg::OnClose)
wxEND_EVENT_TABLE()
    // clang-format on

    CUpdaterDlg::CUpdaterDlg(const wxString& title, const wxPoint& position, const wxSize& size)
    : wxDialog(nullptr, wxID_ANY, title, position, size, wxDEFAULT_DIALOG_STYLE)
{
    // The requested width is kept, as later status texts are wrapped to it too. The height may be
    // -1, since the sizer works it out from the text.
    mWidth = size.GetWidth();
    mText = _("Checking for Calvanet updates...");
    mStatus = new wxStaticText(this, wxID_ANY, mText, wxDefaultPosition, wxSize(mWidth, -1));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(mStatus, 0, wxEXPAND | wxALL, 20);
    mStatus->SetMinSize(wxSize(mWidth, -1));
    SetSizerAndFit(sizer);
}

// Wrapping puts line breaks into the label, so mText keeps the text as it was given, for
// GetStatus. The minimum width stops a short text from shrinking the window, and the size hints
// let its height follow the number of lines.
void CUpdaterDlg::SetStatus(const wxString& text)
{
    // A status longer than the line wraps onto more lines, not cut off at the window's edge.
    mText = text;
    mStatus->SetLabel(text);
    mStatus->Wrap(mWidth);
    mStatus->SetMinSize(wxSize(mWidth, -1));
    GetSizer()->SetSizeHints(this);
    Layout();
    wxYieldIfNeeded();
}

wxString CUpdaterDlg::GetStatus() const
{
    return mText;
}

void CUpdaterDlg::OnClose(wxCloseEvent&)
{
    // A dialog's default close handling only hides it, and a hidden window would keep the program
    // running. Destroy queues the deletion rather than doing it inside this handler.
    Destroy();
}

// clang-format off
wxBEGIN_EVENT_TABLE(CChoiceDialog, wxDialog)
    EVT_BUTTON(wxID_ANY, CChoiceDialog::OnButton)
wxEND_EVENT_TABLE()
    // clang-format on

    wxString WrapChoiceNote(const wxString& note)
{
    // Breaks a line only after a blank, and only once more than kNoteLineLength characters precede
    // it on that line: a blank after 89 characters is passed over, one after 90 gets the break.
    // Words are never split, so lines can be longer than the limit, and a shorter note comes back
    // unchanged.
    wxString wrapped;
    size_t count = 0;
    for (const wxUniChar c : note)
    {
        wrapped += c;
        if (c == ' ' && count > kNoteLineLength)
        {
            wrapped += '\n';
            count = 0;
        }
        else
            ++count;
    }
    return wrapped;
}

// A choice is "title|note", split at the first bar; without a bar the whole text is the title and
// the note is empty. mChoice stays -1 unless a button is pressed.
CChoiceDialog::CChoiceDialog(const wxString& title, const wxString& text, const wxArrayString& choices)
    : wxDialog(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      mChoice(-1)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* label = new wxStaticText(this, wxID_ANY, text);
    label->Wrap(kChoiceWidth);
    sizer->Add(label, 0, wxEXPAND | wxALL, 20);
    for (size_t i = 0; i < choices.size(); ++i)
    {
        const wxString& choice = choices[i];
        auto* button =
            new wxCommandLinkButton(this, FIRST_CHOICE_ID + static_cast<int>(i), choice.BeforeFirst('|'),
                                    WrapChoiceNote(choice.AfterFirst('|')), wxDefaultPosition,
                                    wxSize(kChoiceWidth, -1), wxBU_EXACTFIT);
        sizer->Add(button, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    }
    sizer->AddSpacer(10);
    SetSizerAndFit(sizer);
}

void CChoiceDialog::OnButton(wxCommandEvent& event)
{
    mChoice = event.GetId() - FIRST_CHOICE_ID;
    EndModal(wxID_OK);
}

// The default stands in for a missing store as well as for any result other than REG_FOUND. A
// value that was found is returned as it is, even if empty.
std::wstring CRegistryUpdaterSettings::ReadText(const std::wstring& key, const std::wstring& defaultValue)
{
    std::wstring value;
    Korvel::CRegistryStore* store = Korvel::CRegistryStore::Application();
    if (store && store->ReadText(key, value) == Korvel::REG_FOUND)
        return value;
    return defaultValue;
}

// Without a store the value is dropped silently, and the next read gives the default again.
void CRegistryUpdaterSettings::WriteText(const std::wstring& key, const std::wstring& value)
{
    if (Korvel::CRegistryStore* store = Korvel::CRegistryStore::Application())
        store->WriteText(key, value);
}

CWxUpdaterUi::CWxUpdaterUi() = default;

// Only the progress dialog is deleted here; the status window is left to its own close handler.
CWxUpdaterUi::~CWxUpdaterUi()
{
    EndProgress();
}

// A text without a translation comes back unchanged, so the flow can pass its English texts
// directly.
std::wstring CWxUpdaterUi::Translate(const wchar_t* text)
{
    return wxGetTranslation(text).ToStdWstring();
}

bool CWxUpdaterUi::AskToCheck()
{
    return wxMessageBox(_("Do you want to check for Calvanet updates?"), _("Calvanet updater"), wxYES_NO) ==
           wxYES;
}

void CWxUpdaterUi::ShowStatusWindow()
{
    // Shown without being modal, so the flow continues behind it. The pointer also serves as the
    // parent of the progress dialog.
    mStatusWindow = new CUpdaterDlg(_("Check update"), wxDefaultPosition, wxSize(300, -1));
    wxTheApp->SetTopWindow(mStatusWindow);
    mStatusWindow->Show();
}

void CWxUpdaterUi::SetStatus(const std::wstring& text)
{
    if (mStatusWindow)
        mStatusWindow->SetStatus(text);
}

int CWxUpdaterUi::ChooseAfterConnectError()
{
    // The order must match ConnectChoice, because the flow compares the returned index with those
    // values.
    wxArrayString choices;
    choices.Add(_("Retry") + "|" + _("Attempt automatic upgrade once again."));
    choices.Add(_("Configure proxy server") + "|" + _("Show proxy configuration dialog, then retry."));
    choices.Add(_("Upgrade manually") + "|" + _("Open the download web page in the web browser."));
    choices.Add(_("Cancel") + "|" + _("Do not perform automatic upgrade."));
    CChoiceDialog dialog(
        _("Calvanet updater"),
        _("There was an error while connecting to the download server. If you are required to "
          "use a proxy server in your network, you can resolve the error by entering the proxy "
          "server settings."),
        choices);
    dialog.ShowModal();
    return dialog.GetChoice();
}

std::wstring CWxUpdaterUi::AskProxy(const std::wstring& current)
{
    const wxString message = _("Enter proxy server address and optional port (example: 127.0.0.1:8080).") +
                             "\n" + _("Leave empty if there is no proxy server.") + "\n\n" +
                             _("Note: This setting will be used by Calvanet from now on.");
    wxTextEntryDialog dialog(nullptr, message, _("Configure proxy server"), current,
                             wxOK | wxCANCEL | wxCENTRE);
    // Whichever button closes it, its value is stored; after Cancel that is the value it started with.
    if (dialog.ShowModal() != wxID_OK)
        return current;
    return dialog.GetValue().ToStdWstring();
}

bool CWxUpdaterUi::AskToDownload(const std::wstring& question)
{
    return wxMessageBox(question, _("Calvanet updater"), wxYES_NO) == wxYES;
}

// Expects a size above 0, which the flow checks before calling. The start time is set here too, so
// the first redraw normally waits for the interval as well.
void CWxUpdaterUi::BeginProgress(int64_t size)
{
    EndProgress();
    mProgressSize = size;
    // The dialog counts in int: larger files are shown in thousandths.
    const int maximum = size > INT_MAX ? 1000 : static_cast<int>(size);
    mProgress =
        new wxProgressDialog(_("Downloading updates..."), _("Calvanet is downloading updates. Please wait."),
                             maximum, mStatusWindow, wxPD_APP_MODAL | wxPD_AUTO_HIDE);
    mProgressShown = 0;
    mProgressShownAt = static_cast<long>(wxGetLocalTimeMillis().GetValue());
}

void CWxUpdaterUi::UpdateProgress(uint64_t received)
{
    if (!mProgress)
        return;
    // Capped at the announced size, so the value cannot pass the dialog's maximum. With 3000000000
    // bytes announced, 1500000000 received give 1500000000 * 1000 / 3000000000 = 500 of 1000.
    const int64_t done = std::min<int64_t>(static_cast<int64_t>(received), mProgressSize);
    const int value =
        mProgressSize > INT_MAX ? static_cast<int>(done * 1000 / mProgressSize) : static_cast<int>(done);
    const long now = static_cast<long>(wxGetLocalTimeMillis().GetValue());
    // A value that reaches the range is drawn even within the interval; otherwise the dialog could
    // stay short of its end and not hide itself. Before that, after a redraw at 5000 ms a call at
    // 5040 is dropped and one at 5100 is drawn.
    if (value == mProgressShown ||
        (now - mProgressShownAt < kProgressIntervalMs && value < mProgress->GetRange()))
        return;
    mProgressShown = value;
    mProgressShownAt = now;
    mProgress->Update(value);
}

// May be called repeatedly, or with no dialog open: deleting a null pointer does nothing, and the
// pointer is cleared after each deletion.
void CWxUpdaterUi::EndProgress()
{
    delete mProgress;
    mProgress = nullptr;
}

// The pointer is cleared at once, although the window is deleted later. From then on SetStatus
// does nothing, and OnInit sees that no window is left to keep the program running.
void CWxUpdaterUi::CloseStatusWindow()
{
    if (mStatusWindow)
        mStatusWindow->Close(true);
    mStatusWindow = nullptr;
}

bool CWxUpdaterUi::OpenAddress(const std::wstring& address)
{
    return Korvel::Shell::GetLauncher().OpenAddress(address);
}

bool CWxUpdaterUi::StartProgram(const std::wstring& path, const std::vector<std::wstring>& args)
{
    return Korvel::Shell::GetLauncher().StartProgram(path, args);
}

// TMPDIR counts only as an absolute path; if it is unset, empty or relative, /tmp is used. mkdtemp
// replaces the six X in pattern itself and creates the folder for this user alone. An empty result
// means that it failed.
std::string MakePrivateTempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        (base && base[0] == '/' ? std::string(base) : std::string("/tmp")) + "/korvel_updater.XXXXXX";
    if (!mkdtemp(&pattern[0]))
        return std::string();
    return pattern;
}

void RemovePrivateTempFolder(const std::string& folder)
{
    // Without this test an empty name would make the path below point into the root folder.
    if (folder.empty())
        return;
    ::unlink((folder + "/korvel_updater.tmp").c_str());
    // A started setup program may still be running from the folder: then the folder stays.
    ::rmdir(folder.c_str());
}
