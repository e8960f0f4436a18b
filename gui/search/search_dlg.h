// The modal "Search..." dialog of the simple search: it edits the caller's SearchParams record (query,
// branch, parts of items, item states, item type, result window) and never searches itself. OK copies
// the query and the six boxes into the record first, then refuses an empty query, then an empty group of
// boxes (see CheckSearchOptions), and only when both pass stores the type and the result window and ends
// with wxID_OK. A branch chosen through the link is written into the record at once, so Cancel keeps it.
#pragma once

#include <cstdint>

#include <wx/dialog.h>

class wxCheckBox;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxStaticText;
class wxTextCtrl;

namespace Korvel
{

class CDataTypeCombo;
class CHyperlinkCtrl;
class CSearchFramesCombo;
class IDbBackend;
struct SearchParams;

class CSearchDlg : public wxDialog
{
public:
    enum Id
    {
        ID_HELP_LINK = 100,
        ID_QUERY = 10148,
        ID_TITLES = 10142,
        ID_CONTENT = 10143,
        ID_TAGS = 10144,
        ID_NORMAL = 10145,
        ID_DELETED = 10146,
        ID_REVISIONS = 10147,
        ID_DATA_TYPE = 10170,
    };

    CSearchDlg(wxWindow* parent, const wxString& title, SearchParams* params,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // The branch label's text for the item (0: the whole database).
    wxString GetKeyText(uint32_t itemId);

    void OnOk(wxCommandEvent& event);
    void OnShowHelp(wxHyperlinkEvent& event);
    void OnChooseBranch(wxHyperlinkEvent& event);

    wxTextCtrl* GetQueryField() const { return mQuery; }
    wxStaticText* GetBranchLabel() const { return mBranchLabel; }
    wxStaticText* GetHelpText() const { return mHelpText; }
    wxHyperlinkCtrl* GetHelpLink() const { return mHelpLink; }
    CDataTypeCombo* GetTypeCombo() const { return mType; }
    CSearchFramesCombo* GetTargetCombo() const { return mTarget; }

private:
    wxStaticText* mHelpText = nullptr;
    wxHyperlinkCtrl* mHelpLink = nullptr;
    wxTextCtrl* mQuery = nullptr;
    wxStaticText* mBranchLabel = nullptr;
    CHyperlinkCtrl* mChooseBranch = nullptr;
    wxCheckBox* mTitles = nullptr;
    wxCheckBox* mContent = nullptr;
    wxCheckBox* mTags = nullptr;
    wxCheckBox* mNormal = nullptr;
    wxCheckBox* mDeleted = nullptr;
    wxCheckBox* mRevisions = nullptr;
    CDataTypeCombo* mType = nullptr;
    CSearchFramesCombo* mTarget = nullptr;
    IDbBackend* mDb;
    SearchParams* mParams;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
