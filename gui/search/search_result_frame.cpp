// The search result page: its layout, the worker that runs the query, the stale marking and the
// handling of a selected hit.
#include "search_result_frame.h"

#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "error_boxes.h"
#include "hint_dialog.h"
#include "kv_app.h"
#include "logger.h"
#include "path_dlg.h"
#include "query_edit_dialog.h"
#include "search_host.h"
#include "search_params.h"
#include "search_pictures.h"
#include "search_results_list.h"
#include "search_rules.h"
#include "settings.h"
#include "storix/db_backend.h"
#include "storix/search_conditions.h"
#include "toggle_bitmap_button.h"

namespace Korvel
{

// Runs a page's condition tree against the database and shows the hits below a caption and four
// buttons. A new tree enters through DoSearch(query, opt), which takes it over, and the worker
// DoSearch(opt) then fills the list. Database events that matter end in MarkStale, and OnIdle
// turns that mark into another run. Selecting a hit reads its status afresh: a live one is opened
// through the search host, any other gets a menu leading to a visible parent or to the path
// dialog. The host is one pointer shared by the whole program and may be null, so it is tested
// before use.
wxDEFINE_EVENT(EVT_DISPOSE_SEARCH_RESULT_FRAME, wxCommandEvent);

namespace
{

// Set once the hint about unsaved changes has been created; never cleared.
CHintDialog* gUnsavedChangesHint = nullptr;

// The columns every hit carries, and no others.
const wchar_t* const kHitColumns[] = {L"Items.ItemId", L"Items.KeyText",     L"Items.Formatting",
                                      L"Items.Icon",   L"Items.TimeCreated", L"Items.TimeModified",
                                      L"Items.Author", L"Items.DataType",    L"Items.Status"};

// The parent window owns the button and deletes it with its other children; the page only keeps
// the pointer.
wxBitmapButton* PictureButton(wxWindow* parent, int id, SearchPicture picture, const wxString& tip)
{
    auto* button = new wxBitmapButton(parent, id, MakeSearchPicture(picture), wxDefaultPosition,
                                      wxDefaultSize, wxBORDER_NONE);
    button->SetCursor(wxCursor(wxCURSOR_HAND));
    button->SetToolTip(tip);
    return button;
}

// Returns the pointer by reference, so that GetSearchHost and SetSearchHost share one slot. As a
// local static it is ready at the first call, whatever the order in which other globals are set
// up, and it stays null until a host is set.
ISearchHost*& SearchHostSlot()
{
    static ISearchHost* host = nullptr;
    return host;
}

// What the caption names: the query's text; a query without one, such as the recycle bin's (live and
// other statuses left out), by the items it finds, so that the caption never reads a bare count.
wxString DescriptionOf(const ISearchCondition* query)
{
    const std::wstring text = GetFullTextSearchQueryFrom(query);
    if (!text.empty())
        return text;
    // Only a compound with exactly one operand, a status condition for deleted items, counts as
    // the recycle bin. A tree that asks for normal and deleted items, or for deleted items within
    // a branch, has more operands and gets an empty description.
    const auto* compound = dynamic_cast<const CCompoundCondition*>(query);
    if (!compound || compound->GetOperands().size() != 1)
        return wxString();
    const auto* status = dynamic_cast<const CItemStatusCondition*>(compound->GetOperands().front());
    return status && status->GetStatus() == Item::DELETED ? _("Recycle bin") : wxString();
}

} // namespace

ISearchHost* GetSearchHost()
{
    return SearchHostSlot();
}

// Stores the pointer without taking ownership. Passing null takes the host away again, after which
// hits are no longer opened.
void SetSearchHost(ISearchHost* host)
{
    SearchHostSlot() = host;
}

// clang-format off
wxBEGIN_EVENT_TABLE(CSearchResultFrame, wxPanel)
    EVT_SIZE(CSearchResultFrame::OnSize)
    EVT_TREE_SEL_CHANGED(wxID_ANY, CSearchResultFrame::OnTreeSelChanged)
    EVT_MENU(ID_SHOW_PARENT, CSearchResultFrame::OnShowParent)
    EVT_MENU(ID_SHOW_PATH, CSearchResultFrame::OnShowPath)
    EVT_BUTTON(ID_EDIT_QUERY, CSearchResultFrame::OnEdit)
    EVT_BUTTON(ID_REFRESH, CSearchResultFrame::OnRefresh)
    EVT_BUTTON(ID_DISPOSE, CSearchResultFrame::OnDispose)
    EVT_IDLE(CSearchResultFrame::OnIdle)
wxEND_EVENT_TABLE()
// clang-format on

CSearchResultFrame::CSearchResultFrame(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, name), mDb(&gDb)
{
    KV_ENTRY("Korvel::CSearchResultFrame::CSearchResultFrame");
    mDb->AddSubscriber(this);
    mResultsList =
        new CSearchResultsList(mDb, this, ID_RESULTS_LIST, wxDefaultPosition, wxDefaultSize,
                               wxTR_NO_LINES | wxTR_MULTIPLE | wxTR_HIDE_ROOT | wxBORDER_STATIC, name);
    mCaption =
        new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    mCaption->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    mCaption->SetFont(mCaption->GetFont().Bold());
    mEditButton = PictureButton(this, ID_EDIT_QUERY, SearchPicture::EditQuery, _("Edit query"));
    mRefreshButton = PictureButton(this, ID_REFRESH, SearchPicture::Refresh, _("Refresh"));
    mDisposeButton =
        PictureButton(this, ID_DISPOSE, SearchPicture::Dispose, _("Dispose of this search result window"));
    mAutoRefreshButton = new CToggleBitmapButton(this, MakeSearchPicture(SearchPicture::AutoOff),
                                                 MakeSearchPicture(SearchPicture::AutoOn));
    mAutoRefreshButton->SetCursor(wxCursor(wxCURSOR_HAND));
    mAutoRefreshButton->SetToolTips(_("Auto refresh") + " " + _("is turned off"),
                                    _("Auto refresh") + " " + _("is turned on"));
    // Only the starting value comes from the settings; SetAutoRefresh or the button itself changes
    // it for this page alone.
    mAutoRefreshButton->SetValue(ReadSettingLong(L"AutoRefreshDefault") != 0);
    mNoResultsText =
        new wxStaticText(this, ID_NO_RESULTS, _("Your search didn't yield any results."), wxDefaultPosition,
                         wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL);
    mNoResultsText->Hide();
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    // Mixes three parts of the text colour with one part of the button face, which softens the
    // caption. A text value of 0 on a face value of 240 gives 60.
    const auto blend = [](unsigned char a, unsigned char b)
    { return static_cast<unsigned char>(0.75 * a + 0.25 * b); };
    mCaption->SetForegroundColour(wxColour(blend(text.Red(), face.Red()), blend(text.Green(), face.Green()),
                                           blend(text.Blue(), face.Blue())));
}

CSearchResultFrame::~CSearchResultFrame()
{
    KV_ENTRY("Korvel::CSearchResultFrame::~CSearchResultFrame");
    // Unsubscribes first, so that no database event can reach a page whose query is already gone.
    // The child windows are left to the base class, which destroys them.
    mDb->RemoveSubscriber(this);
    delete mCurrentQuery;
}

// Places everything by hand, as the page has no sizer. The buttons are set from the right edge
// inwards, 7 pixels apart, and the caption gets what is left. With a client width of 400 and
// buttons 20 wide, Dispose stands at 377, Edit at 350, auto refresh at 323 and Refresh at 296, and
// the caption is 283 wide.
void CSearchResultFrame::OnSize(wxSizeEvent&)
{
    const wxSize client = GetClientSize();
    const int captionHeight = mCaption->GetBestSize().GetHeight();
    const wxPoint listAt(0, captionHeight + 6);
    // Held at 0 on a page lower than its caption, since a negative size has a meaning of its own
    // in wxWidgets. The notice gets the same rectangle as the list because only one of the two is
    // shown at a time.
    const wxSize listSize(client.GetWidth(), std::max(0, client.GetHeight() - captionHeight - 6));
    mResultsList->SetSize(wxRect(listAt, listSize));
    mNoResultsText->SetSize(wxRect(listAt, listSize));
    int x = client.GetWidth() - 3 - mDisposeButton->GetSize().GetWidth();
    mDisposeButton->Move(x, -2);
    for (wxWindow* button : {static_cast<wxWindow*>(mEditButton), static_cast<wxWindow*>(mAutoRefreshButton),
                             static_cast<wxWindow*>(mRefreshButton)})
    {
        x -= button->GetSize().GetWidth() + 7;
        button->Move(x, -2);
    }
    mCaption->SetSize(3, 3, std::max(0, mRefreshButton->GetPosition().x - 13),
                      mCaption->GetBestSize().GetHeight());
}

// Ownership passes to the page even when the run then fails. The pointer comparison matters:
// without it, a caller passing the result of GetCurrentQuery back would have the tree deleted just
// before it is run.
void CSearchResultFrame::DoSearch(ISearchCondition* query, int opt)
{
    KV_ENTRY("Korvel::CSearchResultFrame::DoSearch");
    // A page handed its own tree keeps it.
    if (query != mCurrentQuery)
    {
        delete mCurrentQuery;
        mCurrentQuery = query;
    }
    DoSearch(opt);
}

void CSearchResultFrame::DoSearch(int opt)
{
    KV_ENTRY_ARGS("Korvel::CSearchResultFrame::DoSearch",
                  L"mCurrentQuery=" + std::to_wstring(reinterpret_cast<uintptr_t>(mCurrentQuery)) +
                      L", opt=" + std::to_wstring(opt));
    ISearchHost* host = GetSearchHost();
    // Shown at most once per program run, as the pointer then stays set. When Create returns null,
    // the next search with unsaved changes asks for the hint again.
    if (host && host->IsAnyDirty() && !gUnsavedChangesHint)
    {
        gUnsavedChangesHint = CHintDialog::Create(
            _("Please note: unsaved changes will not show up in the search results.").ToStdWstring(), this,
            L"DontShowSearchHint");
        if (gUnsavedChangesHint)
            gUnsavedChangesHint->Show();
    }
    // Cleared before anything can fail or open a message box. A query that fails would otherwise
    // leave the page stale, and OnIdle would run it again and repeat the error at each idle event,
    // even while the box is open.
    mRefreshNeeded = false;
    if (!mCurrentQuery)
    {
        KV_LOG(LOG_WARNING) << "mCurrentQuery==NULL\n";
        return;
    }
    wxBusyCursor busy;
    const wxString description = DescriptionOf(mCurrentQuery);
    KV_LOG(LOG_DETAIL) << L"desc=" << description.ToStdWstring();
    mCurrentQuery->NeedAttr();
    for (const wchar_t* column : kHitColumns)
        mCurrentQuery->NeedAttr(column);
    std::vector<Item> items;
    const Result r = mDb->Search2(*mCurrentQuery, items);
    // Leaves before the list is frozen or the hit count is set, so the rows, the notice and the
    // count stay those of the last successful run; only the caption changes.
    if (IsError(r))
    {
        // The caption names the query without a count, as no count is known.
        mCaption->SetLabel(description);
        mCaption->Refresh();
        if (r.mResult == ERR_MISSING_OPERAND)
        {
            KV_LOG(LOG_FAILURE) << "Operands missing\n";
            wxMessageBox(_("Text search failed.") + " " + _("One of your search conditions is empty.") + " " +
                             _("Please edit your query and retry."),
                         _("Search"), wxOK, this);
        }
        else
        {
            ShowError((_("Text search failed.") + " ").ToStdWstring(), this, r);
        }
        return;
    }
    // Keeps the list from repainting row by row while it is filled. Each way out from here on
    // needs its own Thaw, as the empty result below has.
    mResultsList->Freeze();
    mHitCount = items.size();
    mCaption->SetLabel(PageCaption(items.size(), description.ToStdWstring()));
    mCaption->Refresh();
    if (items.empty())
    {
        KV_LOG(LOG_DETAIL) << "Empty search results\n";
        mResultsList->ClearItems();
        // A restored page keeps its emptied list in view instead of the notice. A later Refresh
        // passes 0 and, if there are still no hits, swaps the list for the notice.
        if (opt != kOptRestore && !mNoResultsText->IsShown())
        {
            mNoResultsText->Show();
            mResultsList->Hide();
        }
        mResultsList->Thaw();
        return;
    }
    if (gTestMode)
        gAutoTestConnFile_SearchResults.Clear();
    // Undoes the swap made by an earlier empty run, before the new rows go in.
    if (mNoResultsText->IsShown())
    {
        mResultsList->Show();
        mNoResultsText->Hide();
    }
    KV_LOG(LOG_DETAIL) << "Populate results\n";
    for (Item& item : items)
    {
        // The page lists its hits flat, so the place an item has in the database tree must not
        // carry over into the list.
        item.ParentId_() = 0;
        if (gTestMode)
            gAutoTestConnFile_SearchResults << item.KeyText_() << L"\t" << std::to_wstring(item.Status_())
                                            << L"\n";
    }
    // Comes after the loop above because ShowHits moves titles and other texts out of the items;
    // they must not be read afterwards.
    mResultsList->ShowHits(items);
    mResultsList->Thaw();
}

void CSearchResultFrame::SetAutoRefresh(bool value)
{
    mAutoRefreshButton->SetValue(value);
}

bool CSearchResultFrame::GetAutoRefresh() const
{
    return mAutoRefreshButton->GetValue();
}

// Reads into a local item and copies the status out only on success. It asks the database rather
// than the list, whose rows may be older than the last change.
Result CSearchResultFrame::GetItemStatus(uint32_t itemId, int& status)
{
    Item item;
    const Result r = mDb->ReadItem(itemId, item, ItemRead::kStatus);
    if (IsError(r))
        return r;
    status = item.Status_();
    return Result();
}

Result CSearchResultFrame::GetItemKeytext(uint32_t itemId, wxString& title)
{
    Item item;
    const Result r = mDb->ReadItem(itemId, item, ItemRead::kProperties);
    if (IsError(r))
        return r;
    title = item.KeyText_();
    return Result();
}

// Tests the root first and then the other ids of the branch, and stops at the first one that has a
// row. Id 0 never counts as listed. With rows 5 and 9, a branch rooted at 3 that contains 9 is
// listed.
bool CSearchResultFrame::IsListed(uint32_t itemId, const std::set<uint32_t>& itemIds) const
{
    if (mResultsList->CNodeMap::TestWxId(itemId) && itemId != 0)
        return true;
    for (uint32_t id : itemIds)
        if (id != 0 && mResultsList->CNodeMap::TestWxId(id))
            return true;
    return false;
}

// Only sets the flag, so any number of events before the next idle event lead to a single run. The
// reason goes to the log and nowhere else.
void CSearchResultFrame::MarkStale(const char* why)
{
    KV_LOG(LOG_DETAIL) << "Stale: " << why;
    mRefreshNeeded = true;
}

void CSearchResultFrame::DbEvent_OnWriteItem(const Item& item, int)
{
    KV_ENTRY_ARGS("Korvel::CSearchResultFrame::DbEvent_OnWriteItem",
                  L"itemId=" + std::to_wstring(item.ItemId_()));
    // With auto refresh off the write cannot matter, so the possible database read below is
    // spared. That is also why the rule further down is given a plain true for the switch.
    if (!GetAutoRefresh())
        return;
    std::wstring dataType = item.DataType_();
    // The written item may come without its data type, which the rule needs, so it is read from
    // the database. If that read fails, the type stays empty and the rule decides on that.
    if (dataType.empty())
    {
        Item read;
        if (!IsError(mDb->ReadItem(item.ItemId_(), read, ItemRead::kDataType)))
            dataType = read.DataType_();
    }
    if (MarksPageStale(PageEvent::WriteItem, true, false, dataType))
        MarkStale("write");
}

void CSearchResultFrame::DbEvent_OnDeleteBranch(uint32_t rootId, const std::set<uint32_t>& itemIds)
{
    KV_ENTRY_ARGS("Korvel::CSearchResultFrame::DbEvent_OnDeleteBranch", L"itemId=" + std::to_wstring(rootId));
    // The one event for which the rule is told whether the page shows an affected item; the other
    // handlers pass false there.
    if (MarksPageStale(PageEvent::DeleteBranch, GetAutoRefresh(), IsListed(rootId, itemIds), std::wstring()))
        MarkStale("delete");
}

void CSearchResultFrame::DbEvent_OnUndeleteBranch(uint32_t rootId)
{
    KV_ENTRY_ARGS("Korvel::CSearchResultFrame::DbEvent_OnUndeleteBranch",
                  L"itemId=" + std::to_wstring(rootId));
    if (MarksPageStale(PageEvent::UndeleteBranch, GetAutoRefresh(), false, std::wstring()))
        MarkStale("undelete");
}

void CSearchResultFrame::DbEvent_OnPurgeBranch(uint32_t rootId, const std::set<uint32_t>& itemIds)
{
    KV_ENTRY_ARGS("Korvel::CSearchResultFrame::DbEvent_OnPurgeBranch", L"itemId=" + std::to_wstring(rootId));
    // A purge follows the same rule as a delete and is logged as one: it matters to the page
    // through the rows it takes away.
    DbEvent_OnDeleteBranch(rootId, itemIds);
}

void CSearchResultFrame::DbEvent_OnMoveBranch(uint32_t itemId, uint32_t)
{
    KV_ENTRY_ARGS("Korvel::CSearchResultFrame::DbEvent_OnMoveBranch", L"itemId=" + std::to_wstring(itemId));
    if (MarksPageStale(PageEvent::MoveBranch, GetAutoRefresh(), false, std::wstring()))
        MarkStale("move");
}

// The rule gets no item data here, only the kind of event and the switch: the copied branch may
// hold new hits, which a look at the present rows could not tell.
void CSearchResultFrame::DbEvent_OnCopyBranch(const Item& newRoot)
{
    KV_ENTRY_ARGS("Korvel::CSearchResultFrame::DbEvent_OnCopyBranch",
                  L"itemId=" + std::to_wstring(newRoot.ItemId_()));
    if (MarksPageStale(PageEvent::CopyBranch, GetAutoRefresh(), false, std::wstring()))
        MarkStale("copy");
}

void CSearchResultFrame::DbEvent_OnRemoveIcon(uint32_t iconId)
{
    KV_ENTRY_ARGS("Korvel::CSearchResultFrame::DbEvent_OnRemoveIcon", L"iconId=" + std::to_wstring(iconId));
    if (MarksPageStale(PageEvent::RemoveIcon, GetAutoRefresh(), false, std::wstring()))
        MarkStale("icon");
}

void CSearchResultFrame::OnIdle(wxIdleEvent& event)
{
    // Lets the idle event travel on, since other handlers and wxWidgets itself rely on it.
    event.Skip();
    // While no database is open the mark stays set, so the run is put off until the first idle
    // event after one has been opened.
    if (mRefreshNeeded && mDb->IsDatabaseOpened())
    {
        DoSearch(0);
        mRefreshNeeded = false;
    }
}

void CSearchResultFrame::OnRefresh(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CSearchResultFrame::OnRefresh");
    DoSearch(0);
}

void CSearchResultFrame::OnTreeSelChanged(wxTreeEvent&)
{
    KV_USRENTRY("Korvel::CSearchResultFrame::OnTreeSelChanged");
    const wxTreeItemId node = mResultsList->GetSelection();
    // The selection may be empty or a node without an item behind it. This test has to come before
    // GetNodeItemId.
    if (!node.IsOk() || !mResultsList->CNodeMap::TestKvId(node))
        return;
    const uint32_t itemId = mResultsList->GetNodeItemId(node);
    int status = 0;
    const Result r = GetItemStatus(itemId, status);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    // Decided by the status just read: a hit that was live when the search ran but has been
    // deleted since gets the menu, not the jump.
    if (status == Item::NORMAL)
    {
        std::set<std::wstring> words;
        // The words go along with the jump so that they can be highlighted in the shown item. The
        // set drops duplicates, so a word used in two conditions is passed once.
        GetFullTextSearchQueryFrom(mCurrentQuery, words);
        wxArrayString array;
        for (const std::wstring& word : words)
            array.Add(word);
        if (ISearchHost* host = GetSearchHost())
            host->JumpToItem_SearchResult(array, itemId);
        return;
    }
    ShowHiddenHitMenu();
}

void CSearchResultFrame::ShowHiddenHitMenu()
{
    wxMenu menu;
    menu.Append(ID_SHOW_PARENT, _("Show the first visible parent"));
    menu.Append(ID_SHOW_PATH, _("Show path to the item"));
    // PopupMenu returns only after the menu is closed, which is why the menu can live on the
    // stack. The chosen entry comes back to this panel through its event table.
    PopupMenu(&menu, ScreenToClient(wxGetMousePosition()));
}

void CSearchResultFrame::OnShowParent(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CSearchResultFrame::OnShowParent");
    const wxTreeItemId node = mResultsList->GetSelection();
    if (!node.IsOk() || !mResultsList->CNodeMap::TestKvId(node))
        return;
    std::vector<uint32_t> chain;
    const Result r = mDb->GetParentChain(mResultsList->GetNodeItemId(node), chain);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    ISearchHost* host = GetSearchHost();
    // Walks the chain in the order given and jumps to the first item whose status is normal. For a
    // chain of 7, 4, 0 with 7 deleted and 4 normal it jumps to 4; if 4 were deleted as well, the 0
    // that ends the chain would lead to a jump to 0. Id 0 is tested before the status read, as it
    // stands for the top and not for a stored item.
    for (uint32_t id : chain)
    {
        if (id == 0)
        {
            if (host)
                host->JumpToItem(0);
            return;
        }
        int status = 0;
        const Result read = GetItemStatus(id, status);
        if (IsError(read))
        {
            ShowError2(this, read);
            return;
        }
        if (status == Item::NORMAL)
        {
            if (host)
                host->JumpToItem(id);
            return;
        }
    }
    // Reached only when the chain is empty or ends without a 0 and held no normal item.
    ShowError2(this, Result(ERR_INTERNAL));
}

void CSearchResultFrame::OnShowPath(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CSearchResultFrame::OnShowPath");
    const wxTreeItemId node = mResultsList->GetSelection();
    if (!node.IsOk() || !mResultsList->CNodeMap::TestKvId(node))
        return;
    const uint32_t itemId = mResultsList->GetNodeItemId(node);
    wxString title;
    // The result is not needed: on failure the title stays empty and the dialog still opens, with
    // just the prefix as its caption.
    GetItemKeytext(itemId, title);
    // Shown without waiting for it to close, so it must outlive this method and is made on the
    // heap.
    auto* dialog = new CPathDlg(this, _("Path: ") + title, mDb, itemId);
    dialog->Show();
}

void CSearchResultFrame::OnEdit(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CSearchResultFrame::OnEdit");
    // The editor changes the tree in place, so it works on a copy that Cancel throws away. A page without a
    // query yet starts from an empty AND.
    ISearchCondition* clone =
        mCurrentQuery ? mCurrentQuery->Clone() : new CCompoundCondition(CCompoundCondition::AND);
    int answer = wxID_CANCEL;
    {
        // The block ends the dialog's life before the copy it works on is run or deleted below.
        CQueryEditDialog dialog(this, _("Edit query"), clone, mDb);
        dialog.SetDestSearchResultFrame(GetName());
        answer = dialog.ShowModal();
    }
    // The copy has exactly one owner afterwards. On OK the page takes it over and deletes the tree
    // it held before; on any other answer it is deleted here and the page keeps its query and its
    // rows.
    if (answer == wxID_OK)
        DoSearch(clone, 0);
    else
        delete clone;
}

void CSearchResultFrame::OnDispose(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CSearchResultFrame::OnDispose");
    // The page does not destroy itself; it only reports the wish. Command events climb from window
    // to window through the parents, so the page need not know who handles this one. The window
    // name in the string tells the receiver which page is meant.
    wxCommandEvent event(EVT_DISPOSE_SEARCH_RESULT_FRAME, 0);
    event.SetString(GetName());
    event.SetEventObject(this);
    GetEventHandler()->ProcessEvent(event);
}

} // namespace Korvel
