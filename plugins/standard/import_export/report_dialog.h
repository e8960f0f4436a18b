// The import report: the files that could not be imported, with the reason, and the files that were
// imported but gave no full text, with advice on why. The user may turn the advice of the kinds on
// screen off ("Do not show this dialog again."); a report that would show nothing but advice turned
// off is not shown at all. The rules live in report_dialog_rules.h.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>

#include "report_dialog_rules.h"
#include "results.h"

class wxCheckBox;
class wxListCtrl;

namespace Korvel
{

class CHelperBase;

// One line of the report: the file's name (no folder) and, for a file that was not imported, why.
struct ReportEntry
{
    wxString mFileName;
    Result mResult;
};

class CReportDialog : public wxDialog
{
public:
    static constexpr int kDoNotShowId = 1;
    // The pictures of the list.
    static constexpr int kNotIndexedPicture = 0;
    static constexpr int kNotImportedPicture = 1;

    CReportDialog(wxWindow* parent, const wxString& title, CHelperBase* helper,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // Fills the list and the advice; true when the dialog is to be shown.
    bool Init(const std::vector<ReportEntry>& notIndexed, const std::vector<ReportEntry>& failed);

    // Writes the box's state for every kind of advice on screen, repeats included.
    void OnCheckbox(wxCommandEvent& event);

    // The preference of a kind of advice under the application key that "KorvelRegKey" names; without
    // that variable nothing is read (false) and nothing written.
    static void SetPreference_DoNotShowDialog(int mode, bool value);
    static bool GetPreference_DoNotShowDialog(int mode);
    static std::wstring PromptModeToRegKey(int mode) { return PromptModeKey(mode); }

    wxListCtrl* GetList() const { return mList; }
    wxCheckBox* GetDoNotShow() const { return mDoNotShow; }
    const std::vector<int>& GetPromptModes() const { return mPromptModes; }
    AdvicePanel GetAdvicePanel() const { return mAdvice; }

private:
    void AddAdvice(const wxString& text, const unsigned char* picture, size_t size);
    void AddLink(const wxString& label, const wxString& address);

    wxListCtrl* mList;
    CHelperBase* mHelper;
    wxCheckBox* mDoNotShow;
    std::vector<int> mPromptModes;
    wxSizer* mColumn;
    AdvicePanel mAdvice = AdvicePanel::None;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
