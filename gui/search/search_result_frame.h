// A search result page: a docked panel that owns one condition tree (its current query), runs it
// through the back end, lists the hits flat and keeps them in step with the database. Database events
// only mark the page stale (see MarksPageStale); the next idle event runs the query again while a
// database is open, so a burst of changes costs one search. Above the list: the caption, "(n) query",
// and the buttons Edit query, Refresh, the auto-refresh switch and Dispose.
//
// States: fresh <-> stale (mRefreshNeeded); every run of the worker makes the page fresh. After a run
// with hits the list shows, after an empty one the notice "Your search didn't yield any results." does
// (unless the page was restored from the workspace); a failed run leaves both as they were.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include <wx/event.h>
#include <wx/panel.h>

#include "i_db_backend.h"

class wxBitmapButton;
class wxStaticText;
class wxTreeEvent;

namespace Korvel
{

class CDbBackend;
class ISearchCondition;
class CSearchResultsList;
class CToggleBitmapButton;

// Sent by a page to its parent when the user disposes of it; the string is the page's window name.
wxDECLARE_EVENT(EVT_DISPOSE_SEARCH_RESULT_FRAME, wxCommandEvent);

class CSearchResultFrame : public wxPanel, public ISubscriber
{
public:
    enum Id
    {
        ID_RESULTS_LIST = 10003,
        ID_EDIT_QUERY = 10152,
        ID_REFRESH = 100,
        ID_DISPOSE = 10180,
        ID_NO_RESULTS = 10181,
        ID_SHOW_PARENT = 0,
        ID_SHOW_PATH = 1,
    };
    // How DoSearch was asked: 1 when a page is restored from the workspace (an empty result keeps the
    // list), 0 everywhere else.
    static constexpr int kOptRestore = 1;

    CSearchResultFrame(wxWindow* parent, const wxString& name);
    ~CSearchResultFrame() override;

    // Takes the tree over (the one held before is deleted) and runs it.
    void DoSearch(ISearchCondition* query, int opt);
    // The worker: runs the current query and fills the list.
    void DoSearch(int opt);
    void SetAutoRefresh(bool value);
    bool GetAutoRefresh() const;
    // Borrowed; null until the first DoSearch.
    ISearchCondition* GetCurrentQuery() const { return mCurrentQuery; }
    bool IsRefreshNeeded() const { return mRefreshNeeded; }
    // The number of hits of the last successful run.
    size_t GetHitCount() const { return mHitCount; }
    CSearchResultsList* GetResultsList() const { return mResultsList; }
    wxStaticText* GetCaption() const { return mCaption; }
    wxStaticText* GetNoResultsText() const { return mNoResultsText; }

    // Read one item's status or title; the output stays as it was on failure.
    Result GetItemStatus(uint32_t itemId, int& status);
    Result GetItemKeytext(uint32_t itemId, wxString& title);

    // ISubscriber
    void DbEvent_OnWriteItem(const Item& item, int writeMask) override;
    void DbEvent_OnDeleteBranch(uint32_t rootId, const std::set<uint32_t>& itemIds) override;
    void DbEvent_OnUndeleteBranch(uint32_t rootId) override;
    void DbEvent_OnPurgeBranch(uint32_t rootId, const std::set<uint32_t>& itemIds) override;
    void DbEvent_OnMoveBranch(uint32_t itemId, uint32_t newParentId) override;
    void DbEvent_OnCopyBranch(const Item& newRoot) override;
    void DbEvent_OnRemoveIcon(uint32_t iconId) override;

    void OnSize(wxSizeEvent& event);
    void OnTreeSelChanged(wxTreeEvent& event);
    void OnShowParent(wxCommandEvent& event);
    void OnShowPath(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnRefresh(wxCommandEvent& event);
    void OnDispose(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);

private:
    bool IsListed(uint32_t itemId, const std::set<uint32_t>& itemIds) const;
    void MarkStale(const char* why);
    // The two-entry menu for a hit that is not live.
    void ShowHiddenHitMenu();

    CDbBackend* mDb;
    ISearchCondition* mCurrentQuery = nullptr;
    bool mRefreshNeeded = false;
    CSearchResultsList* mResultsList = nullptr;
    wxStaticText* mCaption = nullptr;
    wxBitmapButton* mEditButton = nullptr;
    wxBitmapButton* mRefreshButton = nullptr;
    CToggleBitmapButton* mAutoRefreshButton = nullptr;
    wxBitmapButton* mDisposeButton = nullptr;
    wxStaticText* mNoResultsText = nullptr;
    size_t mHitCount = 0;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
