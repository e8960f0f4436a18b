// The advanced query editor: CQueryEditPage puts the query tree above the editor of the selected
// condition, and CQueryEditDialog puts the page in a modal dialog with the choice of the result page that
// gets the hits. Both change the given condition tree in place; neither owns it, deletes it or searches.
#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>

#include "query_notifications.h"

class wxTreeEvent;

namespace Korvel
{

class CDbBackend;
class ISearchCondition;
class CQueryTree;
class CConditionEditorContainer;
class CSearchFramesCombo;

class CQueryEditPage : public wxPanel, public IConditionChangeListener
{
public:
    enum
    {
        ID_ACCEL_APPLY = 100,
    };

    CQueryEditPage(wxWindow* parent, CDbBackend* db, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, const wxString& name = "panel");

    // The tree to edit (not owned); null only forgets it, the tree keeps what it shows.
    void SetCondition(ISearchCondition* q);
    CQueryTree* GetTree() const { return mTree; }
    CConditionEditorContainer* GetContainer() const { return mContainer; }

    void OnConditionChanged(ISearchCondition* condition) override;
    void OnTreeSelChanged(wxTreeEvent& event);
    void OnAddCondition(wxCommandEvent& event);
    void OnRemoveCondition(wxCommandEvent& event);
    void OnAccelApply(wxCommandEvent& event);

private:
    CDbBackend* mDb;
    ISearchCondition* mRoot = nullptr;
    CQueryTree* mTree;
    CConditionEditorContainer* mContainer;

    wxDECLARE_EVENT_TABLE();
};

class CQueryEditDialog : public wxDialog
{
public:
    CQueryEditDialog(wxWindow* parent, const wxString& title, ISearchCondition* condition, CDbBackend* db,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     const wxString& name = "dialog");

    // The chosen result page's name, or "_new" for a new page.
    wxString GetDestSearchResultFrame() const;
    // Fixes the target to the named page: the combo shows it and cannot be changed.
    void SetDestSearchResultFrame(const wxString& name);
    CQueryEditPage* GetPage() const { return mPage; }
    CSearchFramesCombo* GetTargetCombo() const { return mCombo; }

private:
    CQueryEditPage* mPage;
    ISearchCondition* mCondition;
    CSearchFramesCombo* mCombo;
};

} // namespace Korvel
