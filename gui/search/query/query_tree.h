// The query tree: the outline of the query being composed, one sentence per condition. A compound row is
// bold, with its operands below it and a last "  +  " row through which a new operand is added (the Add
// menu); every row but the root's has a delete mark in column 1, and a click on it removes the condition.
// The tree never changes a condition's values; every change rebuilds all rows from the shown condition,
// the rebuild after an addition or a deletion deferred by a one-shot timer (CQueryTreeAsyncRefresh) so
// that it runs after the control has finished the event that caused it.
//
// Lifetime: the tree owns its pending rebuilds; destroying the tree stops and frees them, so a rebuild
// still pending when the dialog closes never runs.
#pragma once

#include <functional>
#include <set>

#include <wx/timer.h>
#include <wx/treebase.h>

#include "tree_list_ctrl.h"

class wxImageList;

namespace Korvel
{

class CDbBackend;
class ISearchCondition;
class CQueryTree;

// The data of one row: its condition, not owned.
class CTreeItemData : public wxTreeItemData
{
public:
    explicit CTreeItemData(ISearchCondition* condition);
    ISearchCondition* GetCondition() const { return mCondition; }

private:
    ISearchCondition* mCondition;
};

// A one-shot 1 ms rebuild of the tree; it frees itself after it ran, or the tree frees it unrun.
struct CQueryTreeAsyncRefresh : public wxTimer
{
    CQueryTreeAsyncRefresh(CQueryTree* tree, ISearchCondition* condition, ISearchCondition* select);
    void Notify() override;

    CQueryTree* mTree;
    ISearchCondition* mCondition;
    ISearchCondition* mSelect;
};

class CQueryTree : public CTreeListCtrl
{
public:
    enum
    {
        ID_QUERY_TREE = 10153,
    };

    CQueryTree(wxWindow* parent, CDbBackend* db, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, const wxValidator& validator = wxDefaultValidator,
               const wxString& name = "CTreeListCtrl");
    ~CQueryTree() override;

    // Shows the condition (not null) and selects the row of `select`; null keeps the selected condition.
    void SetCondition(ISearchCondition* condition, ISearchCondition* select);
    ISearchCondition* GetShownCondition() const { return mCondition; }
    // Null when no row is selected, gAddNewCondition for a "  +  " row.
    ISearchCondition* GetSelectedCondition() const;
    bool CanDelete(const wxTreeItemId& item) const;
    // Whether a rebuild is waiting for its timer.
    bool IsRefreshPending() const { return !mPending.empty(); }

    // Where the text of a new text condition comes from (a text-entry dialog unless replaced) and how the
    // Add menu is shown (PopupMenu unless replaced); for tests that drive the tree without a pointer.
    using TextAsker = std::function<wxString(wxWindow* parent)>;
    using MenuRunner = std::function<void(wxWindow* tree, wxMenu& menu)>;
    static void SetTextAsker(TextAsker asker);
    static void SetMenuRunner(MenuRunner runner);

    void OnTreeSelChanging(wxTreeEvent& event);
    void OnTreeSelChanged(wxTreeEvent& event);
    void OnMenu(wxCommandEvent& event);

private:
    friend struct CQueryTreeAsyncRefresh;

    void PopulateItems(ISearchCondition* condition, const wxTreeItemId& parent, ISearchCondition* prevSel,
                       bool deleteMark);
    wxTreeItemId AppendRow(const wxTreeItemId& parent, const wxString& text);
    wxTreeItemId AddConditionRow(const wxTreeItemId& parent, ISearchCondition* condition);
    wxTreeItemId AddCompoundCondition(const wxTreeItemId& parent, ISearchCondition* condition,
                                      ISearchCondition* prevSel);
    void ScheduleRefresh(ISearchCondition* select);
    void RefreshDone(CQueryTreeAsyncRefresh* refresh);

    ISearchCondition* mCondition = nullptr;
    CDbBackend* mDb;
    wxImageList* mImages = nullptr;
    std::set<CQueryTreeAsyncRefresh*> mPending;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
