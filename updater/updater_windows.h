// The update checker's windows: the status window, its own choice dialog, and the toolkit's side of the
// update flow (its questions, progress dialog, settings and launcher).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/intl.h>

#include "update_flow_rules.h"

class wxProgressDialog;
class wxStaticText;

// The status line of the check; closing it ends the program (it is the only top window).
class CUpdaterDlg : public wxDialog
{
public:
    CUpdaterDlg(const wxString& title, const wxPoint& position, const wxSize& size);

    // Replaces the status line and lets pending paint events run, so that the text shows at once.
    void SetStatus(const wxString& text);
    // The status as set, without the line breaks of its wrapping.
    wxString GetStatus() const;

private:
    void OnClose(wxCloseEvent& event);

    wxStaticText* mStatus;
    int mWidth; // of the status line
    wxString mText;

    wxDECLARE_EVENT_TABLE();
};

// Command-link buttons for a few choices ("title|note"); after ShowModal, GetChoice is the index pressed,
// -1 when the dialog was closed otherwise.
class CChoiceDialog : public wxDialog
{
public:
    enum
    {
        FIRST_CHOICE_ID = 700
    };

    CChoiceDialog(const wxString& title, const wxString& text, const wxArrayString& choices);

    int GetChoice() const { return mChoice; }

private:
    void OnButton(wxCommandEvent& event);

    int mChoice;

    wxDECLARE_EVENT_TABLE();
};

// A choice's note with a line break after the first blank that follows more than 89 characters of a line.
wxString WrapChoiceNote(const wxString& note);

// The settings of the check in the store that the host program shares.
class CRegistryUpdaterSettings : public IUpdaterSettings
{
public:
    std::wstring ReadText(const std::wstring& key, const std::wstring& defaultValue) override;
    void WriteText(const std::wstring& key, const std::wstring& value) override;
};

// The flow's questions and reports as windows.
class CWxUpdaterUi : public IUpdaterUi
{
public:
    CWxUpdaterUi();
    ~CWxUpdaterUi() override;

    std::wstring Translate(const wchar_t* text) override;
    bool AskToCheck() override;
    void ShowStatusWindow() override;
    void SetStatus(const std::wstring& text) override;
    int ChooseAfterConnectError() override;
    std::wstring AskProxy(const std::wstring& current) override;
    bool AskToDownload(const std::wstring& question) override;
    void BeginProgress(int64_t size) override;
    void UpdateProgress(uint64_t received) override;
    void EndProgress() override;
    void CloseStatusWindow() override;
    bool OpenAddress(const std::wstring& address) override;
    bool StartProgram(const std::wstring& path, const std::vector<std::wstring>& args) override;

    CUpdaterDlg* StatusWindow() const { return mStatusWindow; }

private:
    CUpdaterDlg* mStatusWindow = nullptr;
    wxProgressDialog* mProgress = nullptr;
    int64_t mProgressSize = 0;
    int mProgressShown = -1;   // the value last shown
    long mProgressShownAt = 0; // when, in ms
};

// A private folder of this run for the temporary files (mode 0700, a fresh name under the system's
// temporary folder); empty when none can be made.
std::string MakePrivateTempFolder();
// Removes what the run left there, except a setup program that was started from it.
void RemovePrivateTempFolder(const std::string& folder);
