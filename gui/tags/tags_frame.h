// The tags pane: every tag of the open database (narrowed by a filter text) beside the items that carry
// the selected tags, either any of them ("Union") or all of them ("Intersection").
//
// The tags are read once into a cache; the filter works on the cache. A write of an item's title or
// tags, and a branch that goes to the recycle bin, comes back from it or is purged, only marks the pane
// (pending); the next idle time re-reads the tags and rebuilds both lists with the same tags and rows
// selected (idle <-> pending), so that no item out of the outline stays listed. The item list is rebuilt on
// every change of the tag selection (once the event that changed it has been handled, however many entries it
// changed) and of the Union/Intersection choice: Union runs one search per selected tag, Intersection one
// search.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "storix/db_backend.h"

class wxListCtrl;
class wxListEvent;
class wxRadioButton;
class wxSplitterWindow;
class wxTextCtrl;
class wxTreeEvent;

namespace Korvel
{

class CItemTree;

class CTagsFrame : public wxPanel, public ISubscriber
{
public:
    enum
    {
        ID_UNION = 0,
        ID_INTERSECTION = 1,
        ID_ADD_REMOVE_TAGS_MENU = 0,
        ID_TAG_LIST = 10089,
        ID_ITEM_LIST = 10090,
    };

    CTagsFrame(wxWindow* parent, CDbBackend* db);
    ~CTagsFrame() override;

    // Rebuilds the tag list from the cache (reading the tags when it is empty); with no tags, the item
    // list is cleared and, when allowed, the "No tags" box shown.
    void PopulateTags(bool allowNotice);
    // Makes the first entry whose label equals the tag without regard to case the only selected one and
    // rebuilds the item list; a tag the list does not show changes nothing.
    void JumpToTag(const wxString& tag);
    // The first selected tag; empty when none.
    wxString GetCurrentTag() const;
    void PopulateItems_Union();
    void PopulateItems_InterX();
    // Re-reads the tags and rebuilds both lists, keeping the selected tags and rows. It hides the
    // window's repaint request of the same name, which the toolkit still reaches through wxWindow.
    void Refresh();

    // Where a chosen item is shown: the main window's JumpToItem.
    void SetJumpToItem(std::function<void(uint32_t)> jump) { mJumpToItem = std::move(jump); }

    void DbEvent_OnWriteItem(const Item& item, int writeMask) override;
    void DbEvent_OnDeleteBranch(uint32_t rootId, const std::set<uint32_t>& itemIds) override;
    void DbEvent_OnUndeleteBranch(uint32_t rootId) override;
    void DbEvent_OnPurgeBranch(uint32_t rootId, const std::set<uint32_t>& itemIds) override;

    wxListCtrl* GetTagList() const { return mTagList; }
    CItemTree* GetItemList() const { return mItemList; }
    wxTextCtrl* GetFilter() const { return mFilter; }
    wxRadioButton* GetUnionButton() const { return mUnionButton; }
    wxRadioButton* GetIntersectionButton() const { return mIntersectionButton; }
    bool IsRefreshPending() const { return mRefreshPending; }
    const std::vector<std::wstring>& GetTagCache() const { return mTagCache; }

protected:
    void OnListSelChanged(wxListEvent& event);
    void OnRadioButtonClick(wxCommandEvent& event);
    void OnFilterChanged(wxCommandEvent& event);
    void OnTreeSelChanged(wxTreeEvent& event);
    void OnTreeMenuShow(wxTreeEvent& event);
    void OnAddRemoveTagsMenu(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);

private:
    void RebuildItems();
    void InsertFound(std::vector<Item>& found);
    void SelectTagsSilently(const std::function<void()>& change);

    CDbBackend* mDb;
    std::vector<std::wstring> mTagCache;
    // The tags the tag list shows, in its order.
    std::vector<std::wstring> mShownTags;
    wxSplitterWindow* mSplitter;
    wxListCtrl* mTagList;
    CItemTree* mItemList;
    wxTextCtrl* mFilter;
    wxRadioButton* mUnionButton;
    wxRadioButton* mIntersectionButton;
    bool mRefreshPending = false;
    // Set while the pane changes the selections itself: the list's events then rebuild nothing and the
    // item list's jump nothing; the pane rebuilds once afterwards.
    bool mSelecting = false;
    // A rebuild for the user's selection change waits for the end of the event that made it.
    bool mRebuildQueued = false;
    std::function<void(uint32_t)> mJumpToItem;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
