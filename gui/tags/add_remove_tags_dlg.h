// The modal dialog "Add or remove item tags" for a chosen set of items, with its two pages: adding or
// assigning tags, and removing the tags that all the items share, or all tags.
//
// One writing operation per opening: "Add", "Assign", "Remove selected" and "Clear ALL tags" each write
// the items one by one (WriteItem with WRITE_TAGS; no transaction across the items) and close the
// dialog when every item was written. The first failed read or write is shown, stops the operation
// there (the items before it keep their change) and leaves the dialog open. Cancel writes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/panel.h>

class wxButton;
class wxListCtrl;
class wxListEvent;
class wxNotebook;

namespace Korvel
{

class IDbBackend;

// The labels of the selected entries of the list in list order, each followed by ", ".
std::wstring JoinSelectedTags(const wxListCtrl* list);

class CAddTagsWnd : public wxPanel
{
public:
    enum
    {
        ID_ADD = 0,
        ID_ASSIGN = 1,
        ID_NEW_TAG = 2,
    };

    // itemIds is the caller's and must outlive the page.
    CAddTagsWnd(wxWindow* parent, IDbBackend* db, const std::vector<uint32_t>& itemIds,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // Every tag of the database with the tag picture; a failed read is shown and leaves the list empty;
    // with no tags, the disabled entry "No tags in database".
    void PopulateTags();

    wxListCtrl* GetTagList() const { return mTagList; }

protected:
    void OnNewTag(wxCommandEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnAssign(wxCommandEvent& event);
    void OnListSelChanged(wxListEvent& event);

private:
    IDbBackend* mDb;
    const std::vector<uint32_t>& mItemIds;
    wxListCtrl* mTagList;
    wxButton* mAssignButton;
    wxButton* mAddButton;

    wxDECLARE_EVENT_TABLE();
};

class CRemoveTagsWnd : public wxPanel
{
public:
    enum
    {
        ID_REMOVE = 0,
        ID_CLEAR_ALL = 1,
    };

    CRemoveTagsWnd(wxWindow* parent, IDbBackend* db, const std::vector<uint32_t>& itemIds,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // The tags that every item carries, ascending; a failed read is shown and leaves the list empty;
    // with none, the disabled entry "No common tags found".
    void PopulateTags();

    wxListCtrl* GetTagList() const { return mTagList; }

protected:
    void OnRemove(wxCommandEvent& event);
    void OnClearAll(wxCommandEvent& event);
    void OnListSelChanged(wxListEvent& event);

private:
    IDbBackend* mDb;
    const std::vector<uint32_t>& mItemIds;
    wxListCtrl* mTagList;
    wxButton* mRemoveButton;
    wxButton* mClearAllButton;

    wxDECLARE_EVENT_TABLE();
};

class CAddRemoveTagsDlg : public wxDialog
{
public:
    // itemIds is the caller's and must outlive the dialog; the caller shows it modally and destroys it.
    CAddRemoveTagsDlg(wxWindow* parent, IDbBackend* db, const std::vector<uint32_t>& itemIds);

    CAddTagsWnd* GetAddTagsWnd() const { return mAddTagsWnd; }
    CRemoveTagsWnd* GetRemoveTagsWnd() const { return mRemoveTagsWnd; }
    wxNotebook* GetNotebook() const { return mNotebook; }

private:
    CAddTagsWnd* mAddTagsWnd;
    CRemoveTagsWnd* mRemoveTagsWnd;
    wxNotebook* mNotebook;
};

} // namespace Korvel
