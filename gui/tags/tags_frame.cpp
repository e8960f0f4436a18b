// The tags pane: the tag cache and its filter, the two ways of listing the items of the selected tags,
// the refresh at idle, the item list's context menu.
#include "tags_frame.h"

#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <memory>
#include <optional>
#include <set>

#include "add_remove_tags_dlg.h"
#include "error_boxes.h"
#include "item_tree.h"
#include "logger.h"
#include "storix/search_conditions.h"
#include "tag_picture.h"
#include "tags_text.h"

namespace Korvel
{

namespace
{

// The columns that both ways of listing ask of the search, in this order.
void NeedListColumns(ISearchCondition& condition)
{
    condition.NeedAttr();
    for (const wchar_t* column :
         {L"Items.ItemId", L"Items.KeyText", L"Items.Formatting", L"Items.Icon", L"Items.TimeCreated",
          L"Items.TimeModified", L"Items.Author", L"Items.DataType", L"Items.Status"})
        condition.NeedAttr(column);
}

// Copies the labels out in list order, so a caller can change or refill the tag list afterwards
// without losing what was selected. No selection gives an empty vector.
std::vector<wxString> SelectedTagLabels(const wxListCtrl* list)
{
    std::vector<wxString> labels;
    // GetNextItem looks after the index it is given, so -1 makes entry 0 the first one examined.
    long i = -1;
    while ((i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1)
        labels.push_back(list->GetItemText(i));
    return labels;
}

} // namespace

// The selection, text and tree events are command events that climb from the child controls to
// this panel, so the entries with wxID_ANY take them from whichever child sent them; a handler
// that wants a single sender has to check it, as OnFilterChanged does.
wxBEGIN_EVENT_TABLE(CTagsFrame, wxPanel)
    EVT_LIST_ITEM_SELECTED(wxID_ANY, CTagsFrame::OnListSelChanged)
    EVT_LIST_ITEM_DESELECTED(wxID_ANY, CTagsFrame::OnListSelChanged)
    EVT_RADIOBUTTON(wxID_ANY, CTagsFrame::OnRadioButtonClick)
    EVT_TEXT(wxID_ANY, CTagsFrame::OnFilterChanged)
    EVT_TREE_SEL_CHANGED(wxID_ANY, CTagsFrame::OnTreeSelChanged)
    EVT_TREE_ITEM_MENU(wxID_ANY, CTagsFrame::OnTreeMenuShow)
    EVT_MENU(CTagsFrame::ID_ADD_REMOVE_TAGS_MENU, CTagsFrame::OnAddRemoveTagsMenu)
    EVT_IDLE(CTagsFrame::OnIdle)
wxEND_EVENT_TABLE()

CTagsFrame::CTagsFrame(wxWindow* parent, CDbBackend* db)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxPanelNameStr), mDb(db)
{
    KV_ENTRY("Korvel::CTagsFrame::CTagsFrame");
    wxBusyCursor busy;
    auto* column = new wxBoxSizer(wxVERTICAL);
    mSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_BORDER,
                                     "splitter");
    // The rows allow multiple selection because the tag dialog works on several items at once, and
    // the root is hidden because it only serves to hold the flat result list.
    mItemList = new CItemTree(
        db, mSplitter, "TagsFrameList", ID_ITEM_LIST, wxDefaultPosition, wxDefaultSize,
        wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_MULTIPLE | wxTR_HIDE_ROOT | wxBORDER_NONE, "CItemTree");
    mTagList = new wxListCtrl(mSplitter, ID_TAG_LIST, wxDefaultPosition, wxDefaultSize,
                              kTagListStyle | wxBORDER_NONE);
    mSplitter->SplitVertically(mTagList, mItemList, 300);
    // AssignImageList, unlike SetImageList, passes ownership to the control, which deletes the
    // image list with itself; the pane must not delete it.
    mTagList->AssignImageList(NewTagImageList(), wxIMAGE_LIST_SMALL);

    auto* bottom =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Expanded across the row's height, which centres each control's own content.
    const int flags = wxEXPAND | wxALL;
    row->Add(new wxStaticText(bottom, wxID_ANY, _("Filter:")), 0, flags, 5);
    mFilter = new wxTextCtrl(bottom, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, 20));
    row->Add(mFilter, 0, flags, 2);
    row->AddSpacer(20);
    row->Add(new wxStaticText(bottom, wxID_ANY, _("When multiple tags selected, show:")), 0, flags, 5);
    mUnionButton = new wxRadioButton(bottom, ID_UNION, _("Union"));
    row->Add(mUnionButton, 0, flags, 5);
    mIntersectionButton = new wxRadioButton(bottom, ID_INTERSECTION, _("Intersection"));
    row->Add(mIntersectionButton, 0, flags, 5);
    // SetValue sends no radio event, so choosing the default here does not run RebuildItems.
    mUnionButton->SetValue(true);
    bottom->SetSizer(row);

    column->Add(mSplitter, 1, wxEXPAND);
    column->Add(bottom, 0, wxEXPAND, 0);
    SetSizer(column);

    // Needs both lists and the filter control, so it follows their creation. Subscribing comes
    // last, so that database events meet a filled pane.
    PopulateTags(true);
    mDb->AddSubscriber(this);
}

CTagsFrame::~CTagsFrame()
{
    // The backend holds a plain pointer to the pane, which must be withdrawn before the pane is
    // gone.
    mDb->RemoveSubscriber(this);
}

// Works in three steps: fill the cache if it is empty, filter it, then bring the tag list in line
// with the result. The entries end up unselected whether they are kept or rebuilt, and the item
// list is not rebuilt here, so a caller that wants the selection back must restore it and call
// RebuildItems, as Refresh does.
void CTagsFrame::PopulateTags(bool allowNotice)
{
    KV_ENTRY("Korvel::CTagsFrame::PopulateTags");
    // An empty cache stands both for "not read yet" and for "no tags exist", so a database without
    // tags is asked again on each call, and Refresh forces a new read simply by clearing the
    // cache.
    if (mTagCache.empty())
    {
        TagSet tags;
        const Result r = mDb->GetAllTags(tags);
        if (IsError(r))
        {
            // The cache is still empty at this point, so the next call tries the read again.
            // mShownTags is cleared together with the list because the comparison further down
            // relies on the two agreeing.
            mTagList->DeleteAllItems();
            mShownTags.clear();
            ShowError2(this, r);
            return;
        }
        // The set's UTF-16 code-unit order carries over into the cache, through the filter and
        // into the list, so "Work" stands before "work".
        mTagCache.assign(tags.begin(), tags.end());
    }
    if (mTagCache.empty())
    {
        mItemList->ClearItems();
        if (allowNotice)
            wxMessageBox(
                _("No tags have been defined in this database. You can add tags by assigning them to "
                  "information items."),
                _("No tags"), wxOK | wxICON_INFORMATION, this);
    }
    // With an empty cache this yields an empty vector, and the code below then empties the tag
    // list in the ordinary way.
    std::vector<std::wstring> shown = FilterTags(mTagCache, mFilter->GetValue().ToStdWstring());
    // Typing on often leaves the same tags shown ("t", "ta", "tag" over thousands of tags): the entries
    // stay and only lose their selection, as a rebuilt list would.
    if (shown == mShownTags && mTagList->GetItemCount() == static_cast<long>(shown.size()))
    {
        SelectTagsSilently(
            [&]
            {
                long i = -1;
                while ((i = mTagList->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1)
                    mTagList->SetItemState(i, 0, wxLIST_STATE_SELECTED);
            });
        return;
    }
    mTagList->DeleteAllItems();
    // Thousands of entries are laid out once, not once per entry.
    mTagList->Freeze();
    long index = 0;
    for (const std::wstring& tag : shown)
        mTagList->InsertItem(index++, tag, 0);
    mTagList->Thaw();
    // Recorded after the entries are in place; the next call compares its filter result with this
    // to decide whether the list can stay.
    mShownTags = std::move(shown);
}

// Runs the change with mSelecting set, so that the selection events it causes are ignored by
// OnListSelChanged and cause no jump in OnTreeSelChanged. The change runs before this returns, so
// capturing locals by reference is fine.
void CTagsFrame::SelectTagsSilently(const std::function<void()>& change)
{
    // The former value is put back instead of false, so a nested call does not end the silence of
    // the outer one.
    const bool outer = mSelecting;
    mSelecting = true;
    change();
    mSelecting = outer;
}

void CTagsFrame::JumpToTag(const wxString& tag)
{
    KV_ENTRY("Korvel::CTagsFrame::JumpToTag");
    // Searches the entries shown, not the cache: a tag that the filter hides counts as not found,
    // and the current selection then stays.
    const long found = mTagList->FindItem(-1, tag);
    if (found == -1)
    {
        KV_LOG(5) << "tagged item not found";
        return;
    }
    SelectTagsSilently(
        [&]
        {
            long i = -1;
            while ((i = mTagList->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1)
                mTagList->SetItemState(i, 0, wxLIST_STATE_SELECTED);
            mTagList->SetItemState(found, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        });
    // The selection events were ignored above, so the item list has to be rebuilt explicitly.
    RebuildItems();
}

wxString CTagsFrame::GetCurrentTag() const
{
    const long first = mTagList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    return first == -1 ? wxString() : mTagList->GetItemText(first);
}

void CTagsFrame::OnListSelChanged(wxListEvent& event)
{
    // The pane's own selection changes rebuild once, after they are done.
    if (mSelecting || mRebuildQueued)
        return;
    // One action of the user can change many entries (a range chosen with Shift sends an event per
    // entry): the item list is rebuilt once, after the last of them, so that a union of n tags costs n
    // searches and not one set of searches per entry.
    mRebuildQueued = true;
    // CallAfter queues the function for the event loop, which runs it once the current event has
    // been handled. Until then mRebuildQueued makes further selection events return early: a Shift
    // range of 50 entries leads to one rebuild.
    CallAfter(
        [this]
        {
            // A direct RebuildItems in between, from JumpToTag or a radio button for example, has
            // already cleared the flag and used the newest selection, so this late call has
            // nothing left to do.
            if (mRebuildQueued)
                RebuildItems();
        });
}

// Empties the item list and fills it from the present tag selection and the Union/Intersection
// choice. It reads both from the controls, so they must be in their final state before the call.
void CTagsFrame::RebuildItems()
{
    KV_ENTRY("Korvel::CTagsFrame::OnListSelChanged");
    mRebuildQueued = false;
    // The busy cursor lives until the end of the method. A refresh from idle time goes without it,
    // since OnIdle leaves mRefreshPending set until Refresh returns.
    std::optional<wxBusyCursor> busy;
    if (!mRefreshPending)
        busy.emplace();
    mItemList->ClearItems();
    mItemList->AddKvRoot(_("Root item"));
    if (mUnionButton->GetValue())
        PopulateItems_Union();
    else
        PopulateItems_InterX();
    WriteAutoTestSelection(mItemList);
}

void CTagsFrame::InsertFound(std::vector<Item>& found)
{
    for (Item& item : found)
    {
        // The result is a flat list: an item found deep in the outline is detached from its parent
        // before it goes in. This alters the caller's vector.
        item.ParentId_() = 0;
        mItemList->InsertKvItem(item, wxTreeItemId(), INSERT_LAST);
    }
}

void CTagsFrame::PopulateItems_Union()
{
    KV_ENTRY("Korvel::CTagsFrame::PopulateItems_Union");
    // Each selected tag gets its own search, and its finds are appended before the next one
    // starts, so the rows stand grouped in the order of the tag list. No selection means no
    // search.
    for (const wxString& tag : SelectedTagLabels(mTagList))
    {
        CCompoundCondition condition(CCompoundCondition::AND);
        condition.Append(new CTextSearchPartialCondition(tag.ToStdWstring(), EXACT_TAG));
        condition.Append(new CItemStatusCondition(IItem::NORMAL));
        NeedListColumns(condition);
        std::vector<Item> found;
        const Result r = mDb->Search2(condition, found);
        if (IsError(r))
        {
            ShowError2(this, r);
            // Rows of the tags searched before the failure stay listed; the remaining tags are not
            // searched, so one fault shows one error box.
            return;
        }
        InsertFound(found);
    }
}

void CTagsFrame::PopulateItems_InterX()
{
    KV_ENTRY("Korvel::CTagsFrame::PopulateItems_InterX");
    CCompoundCondition condition(CCompoundCondition::AND);
    condition.Append(new CItemStatusCondition(IItem::NORMAL));
    NeedListColumns(condition);
    const std::vector<wxString> tags = SelectedTagLabels(mTagList);
    // Each tag adds one more term to the AND: with "a" and "b" selected, an item must have normal
    // status, carry "a" and carry "b". With a single tag the conditions are the same as in
    // PopulateItems_Union.
    for (const wxString& tag : tags)
    {
        KV_LOG(LOG_DETAIL) << L"selected tag: " << tag.ToStdWstring();
        condition.Append(new CTextSearchPartialCondition(tag.ToStdWstring(), EXACT_TAG));
    }
    // Without this return the condition would hold the status alone, and the search would list
    // every normal item of the database.
    if (tags.empty())
        return;
    std::vector<Item> found;
    const Result r = mDb->Search2(condition, found);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    InsertFound(found);
}

void CTagsFrame::OnRadioButtonClick(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CTagsFrame::OnRadioButtonClick");
    RebuildItems();
}

void CTagsFrame::OnFilterChanged(wxCommandEvent& event)
{
    // Text events of other child controls can reach this handler too, because the table binds it
    // to wxID_ANY; those are passed on untouched.
    if (event.GetEventObject() != mFilter)
    {
        event.Skip();
        return;
    }
    KV_USRENTRY("Korvel::CTagsFrame::OnFilterChanged");
    // No notice is allowed here, otherwise a database without tags would raise the box at each
    // keystroke.
    PopulateTags(false);
}

void CTagsFrame::OnTreeSelChanged(wxTreeEvent& event)
{
    KV_USRENTRY("Korvel::CTagsFrame::OnTreeSelChanged");
    const wxTreeItemId current = mItemList->GetSelection();
    // While Refresh selects the former rows again, mSelecting is set and no jump is made, so a
    // background refresh does not move the view away from where the user is.
    if (!mSelecting && current.IsOk() && current != mItemList->GetKvRoot() && mJumpToItem)
        mJumpToItem(mItemList->GetNodeItemId(current));
    WriteAutoTestSelection(mItemList);
}

void CTagsFrame::OnTreeMenuShow(wxTreeEvent& event)
{
    KV_USRENTRY("Korvel::CTagsFrame::OnTreeMenuShow");
    wxArrayTreeItemIds selected;
    if (mItemList->GetSelections(selected) == 0)
    {
        KV_LOG(0) << "zero selection; return";
        return;
    }
    wxMenu menu;
    menu.Append(ID_ADD_REMOVE_TAGS_MENU, _("Add or remove tags..."), wxEmptyString);
    // PopupMenu returns only when the menu has closed, so the menu can live on the stack.
    PopupMenu(&menu);
}

void CTagsFrame::OnAddRemoveTagsMenu(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CTagsFrame::OnAddRemoveTagsMenu");
    wxArrayTreeItemIds selected;
    mItemList->GetSelections(selected);
    // Ids are collected instead of nodes because idle events also run under the modal dialog: a
    // tag write there can trigger Refresh, which replaces the tree's nodes while the ids stay
    // valid.
    std::vector<uint32_t> ids;
    for (wxTreeItemId node : selected)
    {
        const uint32_t id = mItemList->GetNodeItemId(node);
        if (id != 0)
            ids.push_back(id);
    }
    CAddRemoveTagsDlg dialog(this, mDb, ids);
    dialog.ShowModal();
}

void CTagsFrame::DbEvent_OnWriteItem(const Item& item, int writeMask)
{
    // Either bit is enough. Writes of other fields leave both lists alone, and several writes
    // before the next idle time cost one refresh.
    if (writeMask & (ItemWrite::kKeyText | ItemWrite::kTags))
        mRefreshPending = true;
}

// The branch's items leave the lists (or come back), and a tag that only they carried goes with them;
// the rebuild waits for idle time, as for a write, so that the event changes nothing mid-operation.
void CTagsFrame::DbEvent_OnDeleteBranch(uint32_t, const std::set<uint32_t>&)
{
    mRefreshPending = true;
}

void CTagsFrame::DbEvent_OnUndeleteBranch(uint32_t)
{
    mRefreshPending = true;
}

void CTagsFrame::DbEvent_OnPurgeBranch(uint32_t, const std::set<uint32_t>&)
{
    mRefreshPending = true;
}

void CTagsFrame::OnIdle(wxIdleEvent& event)
{
    if (mRefreshPending)
    {
        // The flag is cleared only after the call, since RebuildItems reads it to leave out the
        // busy cursor.
        Refresh();
        mRefreshPending = false;
    }
    event.Skip();
}

void CTagsFrame::Refresh()
{
    KV_ENTRY("Korvel::CTagsFrame::Refresh");
    // Tags are remembered by label and rows by item id, because positions and nodes do not survive
    // the rebuild: "b" at index 1 of "a, b, c" moves to index 0 once "a" has gone.
    const std::vector<wxString> labels = SelectedTagLabels(mTagList);
    wxArrayTreeItemIds rows;
    mItemList->GetSelections(rows);
    std::set<uint32_t> ids;
    for (wxTreeItemId node : rows)
        ids.insert(mItemList->GetNodeItemId(node));

    mTagCache.clear();
    PopulateTags(false);
    const std::set<wxString> remembered(labels.begin(), labels.end());
    SelectTagsSilently(
        [&]
        {
            // Must come before RebuildItems, which searches for the selected tags. A remembered
            // tag that no longer exists, or that the filter hides, stays unselected.
            for (long i = 0; i < mTagList->GetItemCount(); ++i)
            {
                if (remembered.count(mTagList->GetItemText(i)))
                    mTagList->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            }
        });
    RebuildItems();
    if (ids.empty())
        return;
    SelectTagsSilently(
        [&]
        {
            // Walks the new rows after the rebuild, as the old nodes are gone. Ids that are no
            // longer listed match nothing and drop out of the selection; the root is skipped
            // because it is no item.
            for (wxTreeItemId node = mItemList->GetKvRoot(); node.IsOk(); node = mItemList->GetNext(node))
            {
                if (node != mItemList->GetKvRoot() && ids.count(mItemList->GetNodeItemId(node)))
                    mItemList->SelectItem(node, wxTreeItemId(), false);
            }
        });
}

} // namespace Korvel
