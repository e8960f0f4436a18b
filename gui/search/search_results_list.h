// The item list of the search pages and path dialogs: an item tree with a "State" column that marks
// items in the recycle bin and revisions (hidden until the user shows it), and a context menu that tags,
// cuts, copies and deletes the selected hits through the main window.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "item_tree.h"

class wxTreeEvent;

namespace Korvel
{

class CSearchResultsList : public CItemTree
{
public:
    enum MenuId
    {
        ID_ADD_REMOVE_TAGS = 100,
        ID_CUT = 101,
        ID_COPY = 102,
        ID_DELETE = 103,
        ID_DELETE_PERM = 104,
    };

    CSearchResultsList(CDbBackend* db, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                       const wxSize& size, long style, const wxString& name);

    void SetItemAttributes(const Item& item, int changeMask) override;
    // Lists the hits flat under the root in their order, as new rows show them. A list that shows the
    // same items in the same order already (a page run again) keeps its rows and gives each its hit's
    // values, so that a search repeated after every change does not make them all anew. The selection
    // goes either way. The dates, author, type and size of a row are kept as the hit's values and made
    // into texts when the row is drawn or its cell is read. The hits' author and data type texts, and
    // the titles of new rows, are taken (moved out of the vector).
    void ShowHits(std::vector<Item>& hits);
    int GetStateColumn() const { return mStateColumn; }
    // The item ids of the selected nodes in selection order, without nodes that show no item.
    std::vector<uint32_t> SelectedItemIds() const;

    void OnTreeMenuShow(wxTreeEvent& event);
    void OnAddRemoveTags(wxCommandEvent& event);
    void OnCut(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnDeletePerm(wxCommandEvent& event);

    // A Size column shown from the header menu has the listed hits' sizes read anew as their rows are
    // drawn, a few hundred in one statement.
    void OnColumnShow(const wxString& internalName, bool shown) override;

protected:
    uint32_t ContentSize(uint32_t itemId) override;

private:
    // What the lazily made cells of a listed hit show, taken from the hit.
    struct HitCells
    {
        uint32_t itemId = 0;
        int64_t created = 0;
        int64_t modified = 0;
        std::wstring author;
        std::wstring dataType;
    };
    // True when the root's children are the hits' items in their order, none with children of its own.
    bool ShowsInOrder(const std::vector<Item>& hits) const;
    // A hit whose row needs only its title, picture and marks from ShowHits: every other cell of a normal
    // item without formatting is made when it is read.
    static bool IsPlainHit(const Item& hit);
    // The picture of a hit's row: its icon's, else its data type's.
    int HitImage(const Item& hit);
    void ShowPlainHit(const wxTreeItemId& node, const Item& hit);
    // The place of an item among the last ShowHits's hits; none for an item that is not one of them.
    std::optional<size_t> HitIndexOf(uint32_t itemId) const;
    // The cells of a listed hit's node; null for a node that shows no hit of the last ShowHits.
    const HitCells* HitCellsOf(const wxTreeItemId& node) const;
    // The size of the content of the hit at an index, read with the hits around it in list order the first
    // time one of them is asked for.
    uint32_t HitSize(size_t index);
    void SetCellMakers();
    // The warning before cut and delete; true on Yes.
    bool Confirm(const wxString& title, const wxString& text);

    int mStateColumn = -1;
    // The last ShowHits's hits: their cells in hit order, and (item id, index) sorted by id.
    std::vector<HitCells> mHitCells;
    std::vector<std::pair<uint32_t, size_t>> mHitIndex;
    // The listed hits' sizes by item id, read by chunks of hits in list order as their rows are drawn or
    // read while the Size column is shown: a page of 10,000 hits reads what is seen.
    static constexpr size_t kSizeChunk = 256;
    std::map<uint32_t, uint32_t> mHitSizes;
    std::vector<bool> mSizeChunksRead;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
