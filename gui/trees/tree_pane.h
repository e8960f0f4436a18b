// The panel of the main tree with quick find by title, and the modal item picker built on it.
//
// The pane has two display states: the tree shown (the box empty) and the flat result list shown in
// the tree's place (the box holds text and a database is open). Typing moves to the list; an empty
// box (Escape, Enter on a result, a click on a result, a resize, the close of the database) moves back.
// The search for the box's text runs at the next idle time, once per burst of typing.
#pragma once

#include <cstdint>

#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/treebase.h>

#include "storix/db_backend.h"
#include "quick_find_rules.h"

class wxStatusBar;
class wxIdleEvent;
class wxMouseEvent;
class wxSizeEvent;
class wxTreeEvent;

namespace Korvel
{

class CMainTree;
class CItemTree;

// The quick-find box: Escape empties it, the arrow keys move through the result list.
class CFindByNameTextCtrl : public wxTextCtrl
{
public:
    CFindByNameTextCtrl(wxWindow* parent, wxWindowID id);
    void SetFindByNameList(CItemTree* list) { mList = list; }

protected:
    void OnKeyDown(wxKeyEvent& event);

private:
    CItemTree* mList = nullptr;

    wxDECLARE_EVENT_TABLE();
};

class CTreePane : public wxPanel, public ISubscriber
{
public:
    enum
    {
        ID_FIND_BY_NAME = 10091,
        ID_FIND_BY_NAME_LIST = 10092,
    };

    CTreePane(CDbBackend* db, wxWindow* parent, wxWindowID mainTreeId, wxStatusBar* statusBar,
              const wxPoint& pos, const wxSize& size, long mainTreeStyle);
    ~CTreePane() override;

    void SetFocusToFindByName();
    void SetFocusToMainTree();
    CMainTree* GetMainTree() const { return mMainTree; }
    CItemTree* GetFindByNameList() const { return mFindByNameList; }
    CFindByNameTextCtrl* GetFindByNameBox() const { return mFindByName; }
    bool IsShowingResults() const;

    // Where Enter on a result goes when the pane sits in the main window (its JumpToItem); without one
    // the pane reveals and selects the item in its own tree.
    void SetJumpToItem(std::function<void(uint32_t)> jump) { mJumpToItem = std::move(jump); }

    void DbEvent_OnOpenDatabase(const std::wstring& path) override;
    void DbEvent_OnCloseDatabase() override;

protected:
    void OnFindByNameTextChanged(wxCommandEvent& event);
    void OnFindByNameTxt_Enter(wxCommandEvent& event);
    void OnFindByNameList_SelChanged(wxTreeEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnIdle(wxIdleEvent& event);
    // A press on a result, a double click or Enter on it and its context menu open it.
    void OnFindByNameList_Activated(wxTreeEvent& event);
    void OnFindByNameList_Menu(wxTreeEvent& event);
    void OnFindByNameList_LeftDown(wxMouseEvent& event);
    void OnMainTree_Press(wxMouseEvent& event);
    // Whether the left mouse button is down now: only a click on a result jumps.
    virtual bool IsLeftButtonDown() const;

private:
    void PopulateFindByNameList(const CQuickFindSchedule::Work& work);
    void RunPendingSearch();
    void RevealInMainTree(uint32_t itemId, bool lastFlag);
    // Shows the result's item as Enter does: in the main window through its jump, in the picker in the
    // pane's own tree; then the box is emptied and the tree comes back. False for no result.
    bool OpenResult(const wxTreeItemId& result);
    // The same for a press at that screen point: the rest of its click is kept from the tree.
    bool OpenResultByPress(const wxTreeItemId& result, const wxPoint& screenPoint);

    CMainTree* mMainTree;
    CFindByNameTextCtrl* mFindByName;
    CItemTree* mFindByNameList;
    CDbBackend* mDb;
    CQuickFindSchedule mSchedule;
    CClickThroughGuard mClickThrough;
    std::function<void(uint32_t)> mJumpToItem;

    wxDECLARE_EVENT_TABLE();
};

// The modal item picker: one item other than the root; GetItemId is 0 until a pick succeeds.
class CTreePaneDialog : public wxDialog
{
public:
    enum
    {
        ID_PICKER_TREE = 10121,
    };

    CTreePaneDialog(wxWindow* parent, CDbBackend* db, const wxString& title, const wxString& message,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    uint32_t GetItemId() const { return mItemId; }
    CTreePane* GetPane() const { return mPane; }

protected:
    void OnOk(wxCommandEvent& event);
    void OnActivated(wxTreeEvent& event);

private:
    void Pick();

    CTreePane* mPane;
    uint32_t mItemId = 0;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
