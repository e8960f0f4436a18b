/*
 * Shows items in tabs and keeps a store of loaded renderers, at most one per item id. RenderItem
 * resolves references, records the visit, finds or creates the renderer, picks a tab and hands the
 * renderer to it. Tabs only borrow renderers: closing a tab leaves the renderer and its unsaved
 * edits in mStorage, and CloseItem, CloseBranch, CloseClean and DestroyViews are what destroy
 * them. Database events reload content, update titles and icons, and close the items of deleted or
 * purged branches. mWorkItem holds the item being opened, so that write events can correct it
 * midway.
 */
#include "item_view_notebook.h"

#include <vector>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "choice_dialog.h"
#include "error_boxes.h"
#include "host_assert.h"
#include "i_application.h"
#include "i_plugin_windows.h"
#include "item_view_frame.h"
#include "kv_app.h"
#include "logger.h"
#include "plugin_manager.h"
#include "save_all_dlg.h"
#include "settings.h"
#include "standard_types.h"
#include "storix/db_backend.h"
#include "tags_text_ctrl.h"
#include "view_rules.h"

namespace Korvel
{

namespace
{
constexpr int32_t kReadForView = ItemRead::kProperties | ItemRead::kStatus | ItemRead::kDataType;

// Sets the flag for the life of the scope.
class CAutoFlag
{
public:
    // RenderItem uses this for mRendering, so each of its later returns clears the flag. The
    // destructor writes false and not the earlier value, so two of these must not be nested on one
    // flag.
    explicit CAutoFlag(bool& flag) : mFlag(flag) { mFlag = true; }
    ~CAutoFlag() { mFlag = false; }
    CAutoFlag(const CAutoFlag&) = delete;
    CAutoFlag& operator=(const CAutoFlag&) = delete;

private:
    bool& mFlag;
};

wxString Trimmed(const std::wstring& title)
{
    return EllipsisTrim(title);
}
} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CItemViewNotebook, wxAuiNotebook)
    EVT_AUINOTEBOOK_TAB_RIGHT_DOWN(wxID_ANY, CItemViewNotebook::OnNotebookRightClick)
    EVT_MENU(CItemViewNotebook::ID_LOCK_TAB, CItemViewNotebook::OnLockTab)
    EVT_MENU(CItemViewNotebook::ID_SHOW_LOCATION, CItemViewNotebook::OnShowLocation)
    EVT_MENU(CItemViewNotebook::ID_CLOSE_TAB, CItemViewNotebook::OnCloseTab)
wxEND_EVENT_TABLE()
    // clang-format on

    CItemViewNotebook::CItemViewNotebook(wxWindow* parent, IDbBackend* db, IApplication* application,
                                         const wxPoint& pos, const wxSize& size)
    : wxAuiNotebook(parent, kWindowId, pos, size, wxAUI_NB_DEFAULT_STYLE | wxNO_BORDER), mDb(db),
      mApplication(application), mHistory(db)
{
    KV_ENTRY("Korvel::CItemViewNotebook::CItemViewNotebook");
    mRendererFactory = [](const wxString& typeId, IRendererInitStruct* init)
    { return CPluginManager::Instance()->CreateRenderer(typeId, init); };
    mDb->AddSubscriber(this);
    mTabMenu = new wxMenu;
    mTabMenu->AppendCheckItem(ID_LOCK_TAB, _("Lock tab"),
                              _("Prevent the tab from switching to another item."));
    mTabMenu->Append(ID_SHOW_LOCATION, _("Show item location"),
                     _("Show the location of this item on the tree pane."));
    mTabMenu->Append(ID_CLOSE_TAB, _("Close tab") + "\tCtrl+F4",
                     _("Close the tab. Does not discard item's changes."));
    Dump();
}

CItemViewNotebook::~CItemViewNotebook()
{
    KV_ENTRY("Korvel::CItemViewNotebook::~CItemViewNotebook");
    Dump();
    // Unsubscribing comes first, so that database events no longer reach a notebook whose tabs and
    // store are being taken down.
    mDb->RemoveSubscriber(this);
    DestroyViews();
    // The menu is shown only as a popup and is not attached to a menu bar, so no window owns it
    // and it is freed here.
    delete mTabMenu;
}

void CItemViewNotebook::DestroyViews()
{
    // The tabs first: each parks its renderer with the notebook; then every stored renderer, so none is
    // left to the notebook's own teardown.
    while (GetPageCount() > 0)
        DeletePage(0);
    for (auto& [iid, entry] : mStorage)
        entry.renderer->Destroy();
    mStorage = CRendererStorage();
}

void CItemViewNotebook::AddTab(const wxString& title, uint32_t iconId)
{
    KV_ENTRY("Korvel::CItemViewNotebook::AddTab");
    auto* tab = new CKvItemViewFrame(mDb, this, mApplication);
    // SetJumpToTag reaches only the tabs open when it is called; a later tab gets the stored
    // handler here. AddPage selects the new page, and RenderItem relies on that when it asks for
    // the current tab afterwards.
    if (mJumpToTag)
        tab->GetInfoPanel()->GetTagsLine()->SetJumpToTag(mJumpToTag);
    AddPage(tab, title, true, GetItemBitmap(iconId));
}

void CItemViewNotebook::SetJumpToTag(JumpToTag jump)
{
    mJumpToTag = std::move(jump);
    for (size_t i = 0; i < GetPageCount(); ++i)
    {
        if (CKvItemViewFrame* tab = GetTab(static_cast<unsigned>(i)))
            tab->GetInfoPanel()->GetTagsLine()->SetJumpToTag(mJumpToTag);
    }
}

CKvItemViewFrame* CItemViewNotebook::GetTab(unsigned index) const
{
    if (index >= GetPageCount())
        return nullptr;
    return dynamic_cast<CKvItemViewFrame*>(GetPage(index));
}

CKvItemViewFrame* CItemViewNotebook::GetCurrentTab() const
{
    const int selected = GetSelection();
    return selected < 0 ? nullptr : GetTab(static_cast<unsigned>(selected));
}

void CItemViewNotebook::CloseCurrentTab()
{
    KV_ENTRY("Korvel::CItemViewNotebook::CloseCurrentTab");
    const int selected = GetSelection();
    // Deleting the page runs the frame's destructor, which parks the renderer, so the item can be
    // opened again with its unsaved edits.
    if (selected >= 0)
        DeletePage(static_cast<size_t>(selected));
    Dump();
}

void CItemViewNotebook::OnCloseTab(wxCommandEvent&)
{
    CloseCurrentTab();
}

void CItemViewNotebook::SetFocusToRenderer()
{
    // The renderer itself: the tab panel would hand the focus to the first child the toolkit's focus
    // chain gives it, the tag line, whichever child had it last.
    if (CKvItemViewFrame* tab = GetCurrentTab())
        tab->GetRenderer()->SetFocus();
}

wxBitmap CItemViewNotebook::GetItemBitmap(uint32_t iconId)
{
    if (iconId == 0)
        return wxNullBitmap;
    Icon icon;
    mDb->GetIcon(iconId, icon);
    const CBlob& bytes = icon.GetImage();
    if (bytes.GetLength() == 0)
        return wxNullBitmap;
    // The stream reads straight from the blob's memory without copying it, so icon has to outlive
    // the decoding.
    wxMemoryInputStream in(bytes.GetData(), static_cast<size_t>(bytes.GetLength()));
    wxImage image;
    {
        wxLogNull quiet; // an icon that does not decode gives no picture
        if (!image.LoadFile(in, wxBITMAP_TYPE_ANY))
            return wxNullBitmap;
    }
    return wxBitmap(image);
}

int CItemViewNotebook::FindTabOf(uint32_t itemId) const
{
    // A tab showing nothing has item id 0, so a search for 0 finds the first empty tab. The write
    // event handler, which may pass 0, therefore tests the id as well.
    for (size_t i = 0; i < GetPageCount(); ++i)
    {
        const CKvItemViewFrame* tab = GetTab(static_cast<unsigned>(i));
        if (tab && tab->GetItemId() == itemId)
            return static_cast<int>(i);
    }
    return -1;
}

void CItemViewNotebook::SetPageTextKeepingLock(size_t page, const wxString& title)
{
    const CKvItemViewFrame* tab = GetTab(static_cast<unsigned>(page));
    SetPageText(page, TabText(title.ToStdWstring(), tab && tab->IsLocked()));
}

void CItemViewNotebook::ClearCurrentTab()
{
    CKvItemViewFrame* tab = GetCurrentTab();
    if (!tab)
        return;
    tab->SetNullRenderer();
    const size_t page = static_cast<size_t>(GetSelection());
    SetPageTextKeepingLock(page, _("<no item>"));
    SetPageBitmap(page, wxNullBitmap);
}

// Opens an item in an existing or a new tab. An item already on display is only brought to the
// front, whatever newTab says. The visit is recorded before that test, so such a selection counts
// as well, and before a renderer is made, so an item that fails to load enters the history too.
void CItemViewNotebook::RenderItem(uint32_t itemId, bool newTab)
{
    KV_ENTRY_ARGS("Korvel::CItemViewNotebook::RenderItem",
                  L"itemId=" + std::to_wstring(itemId) + L", newTab=" + std::to_wstring(newTab));
    // 1. A message box or a renderer's Load further up may let a second selection through.
    if (mRendering)
    {
        KV_LOG(LOG_WARNING) << "Recursion abort";
        Dump();
        return;
    }
    // 2.
    if (ReadSettingLong(L"AutoTabs") != 0)
        newTab = true;
    // 3.
    CAutoFlag rendering(mRendering);
    // 4.
    mWorkItem = Item();
    mWorkItem.ItemId_() = itemId;
    // mWorkItem comes back describing the last item read in the chain, so the title and icon used
    // below are those of the target and not of the reference.
    const uint32_t target = Dereference(mWorkItem);
    // 5.
    if (GetPageCount() == 0)
    {
        // The tab has to exist before step 8, because CreateRenderer makes the current tab the
        // renderer's parent. Clearing newTab keeps step 9 from adding a second tab on request.
        AddTab(Trimmed(mWorkItem.KeyText_()), mWorkItem.IconId_());
        newTab = false;
    }
    // 6.
    if (target == 0)
    {
        KV_LOG(LOG_WARNING) << "Failed in dereferencing";
        // When a new tab was requested, none has been added yet, so the tab on display is left as
        // it was; otherwise the current tab changes to the placeholder.
        if (!newTab)
            ClearCurrentTab();
        Dump();
        return;
    }
    // 7.
    mHistory.OnGotoItem(target);
    // 8.
    IRenderer* renderer = nullptr;
    auto found = mStorage.Find(target);
    if (found != mStorage.NotFound())
    {
        // A stored renderer without a tab was parked when its tab moved on or closed; it is reused
        // as it is, without another Load.
        renderer = found->second.renderer;
        const int shownIn = FindTabOf(target);
        if (shownIn >= 0)
        {
            SetSelection(static_cast<size_t>(shownIn));
            Dump();
            return;
        }
    }
    else
    {
        mWorkItem.ItemId_() = target;
        renderer = CreateRenderer(mWorkItem);
        if (!renderer)
        {
            KV_LOG(LOG_WARNING) << "Failed to create renderer";
            if (!newTab)
                ClearCurrentTab();
            Dump();
            return;
        }
        RendererEntry entry;
        entry.iid = target;
        entry.renderer = renderer;
        entry.tab = GetSelection();
        mStorage.Add(entry);
    }
    // 9.
    if (newTab)
    {
        AddTab(Trimmed(mWorkItem.KeyText_()), mWorkItem.IconId_());
    }
    else
    {
        // Index i here is page i, since ChooseTab answers with a page number. On a negative answer
        // no open tab is used and a new one is added.
        std::vector<bool> locked;
        for (size_t i = 0; i < GetPageCount(); ++i)
        {
            const CKvItemViewFrame* tab = GetTab(static_cast<unsigned>(i));
            locked.push_back(tab && tab->IsLocked());
        }
        const int page = ChooseTab(locked, GetSelection());
        if (page < 0)
            AddTab(Trimmed(mWorkItem.KeyText_()), mWorkItem.IconId_());
        else
            SetSelection(static_cast<size_t>(page));
    }
    // 10.
    CKvItemViewFrame* tab = GetCurrentTab();
    if (tab)
        tab->RenderItem(renderer, target);
    // 11.
    const size_t page = static_cast<size_t>(GetSelection());
    // The title is set after the tab has taken the renderer: the save question there can let a
    // write event through, and DbEvent_OnWriteItem keeps the text in mWorkItem current.
    SetPageTextKeepingLock(page, Trimmed(mWorkItem.KeyText_()));
    SetPageBitmap(page, GetItemBitmap(mWorkItem.IconId_()));
    Dump();
}

// Follows a chain of references to the item to show and returns its id, or 0 when there is none.
// If item 12 refers to 30 and 30 is an ordinary item, the step for 12 gives REFERENCE with mNext
// 30, the step for 30 gives SHOWABLE, and 30 is returned. The item passed in is overwritten at
// each step.
uint32_t CItemViewNotebook::Dereference(Item& item)
{
    KV_ENTRY("Korvel::CItemViewNotebook::Dereference");
    const auto step = [this, &item](uint32_t id)
    {
        ChainStep result;
        item.ItemId_() = id;
        const Result r = mDb->ReadItem(id, item, kReadForView);
        // The status is looked at only after a successful read. A revision counts as missing here,
        // so it cannot be opened in a tab.
        if (IsError(r) || item.Status_() == IItem::REVISION)
        {
            KV_LOG(LOG_FAILURE) << "The item that this reference points to does not exist";
            wxMessageBox(_("This reference points to an item that does not exist."), _("Error"), wxOK, this);
            return result;
        }
        if (item.Status_() == IItem::DELETED)
        {
            KV_LOG(LOG_FAILURE) << "The reference points to a deleted item. ";
            wxMessageBox(_("This reference points to a deleted item. You can undelete the item using the "
                           "Recycle Bin and try again."),
                         _("Error"), wxOK, this);
            return result;
        }
        if (item.DataType_() == kTypeReference)
        {
            KV_LOG(LOG_ENTRY) << "This is a reference item. Will substitute.";
            uint32_t targetId = 0;
            // Without a reference source the step reports ERR_NOT_IMPLEMENTED and the reference
            // cannot be followed.
            const Result rs = mReferenceSource ? mReferenceSource(id, targetId) : Result(ERR_NOT_IMPLEMENTED);
            if (IsError(rs))
            {
                ShowError2(this, rs);
                return result;
            }
            KV_LOG(LOG_ENTRY) << "Reference: rendered item substituted to " << targetId;
            result.mKind = ChainStep::REFERENCE;
            result.mNext = targetId;
            return result;
        }
        result.mKind = ChainStep::SHOWABLE;
        return result;
    };
    // A chain that comes back to an item it passed has no item at its end.
    const auto cycle = [this](uint32_t id)
    {
        KV_LOG(LOG_FAILURE) << "The references form a cycle at item " << id;
        wxMessageBox(_("This reference points to an item that does not exist."), _("Error"), wxOK, this);
    };
    return FollowReferences(item.ItemId_(), step, cycle);
}

// Makes and loads a renderer for the item, whose id and data type must be filled in. Null means
// failure, and except for the root the user has already been told; the caller stores only a
// renderer that loaded.
IRenderer* CItemViewNotebook::CreateRenderer(Item& item)
{
    KV_ENTRY("Korvel::CItemViewNotebook::CreateRenderer");
    if (item.ItemId_() == IItem::ROOT)
    {
        LogFailedAssert("item.mItemId != IItem::ROOT", __LINE__);
        return nullptr;
    }
    RendererInitStruct init;
    init.mApplication = mApplication;
    init.mItemId = item.ItemId_();
    // The current tab is only the first parent: CKvItemViewFrame::RenderItem reparents the window
    // if another tab takes it.
    init.mParent = GetCurrentTab();
    init.mId = wxID_ANY;
    init.mPos = wxPoint(0, 0);
    init.mSize = wxSize(1, 1);
    init.mStyle = wxBORDER_STATIC;
    init.mReadOnly = mDb->IsDatabaseReadOnly();
    KV_LOG(LOG_DETAIL) << "Creating new renderer for this item";
    IRenderer* renderer = mRendererFactory ? mRendererFactory(item.DataType_(), &init) : nullptr;
    if (!renderer)
    {
        KV_LOG(LOG_UNEXPECTED) << "Could not find renderer for data type " << item.DataType_();
        wxMessageBox(_("Could not find renderer for data type ") + item.DataType_(), _("Error"),
                     wxOK | wxICON_ERROR, this);
        return nullptr;
    }
    const Result r = renderer->Load();
    if (IsError(r))
    {
        ShowError2(this, r);
        // The renderer is not in mStorage yet, so it has to be disposed of here.
        renderer->Delete();
        return nullptr;
    }
    return renderer;
}

void CItemViewNotebook::Back()
{
    KV_ENTRY("Korvel::CItemViewNotebook::Back");
    if (!mHistory.IsBackAvailable())
    {
        wxBell();
        return;
    }
    // The step asks for no new tab, though the AutoTabs setting can still force one.
    // OnShowLocation then points the application at the item of the tab now current.
    RenderItem(mHistory.Back(), false);
    wxCommandEvent none;
    OnShowLocation(none);
}

void CItemViewNotebook::Forward()
{
    KV_ENTRY("Korvel::CItemViewNotebook::Forward");
    if (!mHistory.IsForwardAvailable())
    {
        wxBell();
        return;
    }
    RenderItem(mHistory.Forward(), false);
    wxCommandEvent none;
    OnShowLocation(none);
}

void CItemViewNotebook::CloseItem(uint32_t itemId)
{
    KV_ENTRY("Korvel::CItemViewNotebook::CloseItem");
    const auto i = mStorage.Find(itemId);
    if (i == mStorage.NotFound())
    {
        LogFailedAssert("i != mStorage.NotFound()", __LINE__);
        return;
    }
    CloseItem(i);
}

void CItemViewNotebook::CloseItem(CRendererStorage::iterator position)
{
    KV_ENTRY("Korvel::CItemViewNotebook::CloseItem");
    // The tab goes first (it parks the renderer with the notebook), then the renderer itself.
    const int page = FindTabOf(position->first);
    if (page >= 0)
        DeletePage(static_cast<size_t>(page));
    // The renderer is destroyed whatever IsDirty says, so a caller that wants edits kept must save
    // them before. Removing the entry then ends the use of position.
    position->second.renderer->Destroy();
    mStorage.Remove(position);
    Dump();
}

void CItemViewNotebook::CloseBranch(const std::set<uint32_t>& ids)
{
    KV_ENTRY("Korvel::CItemViewNotebook::CloseBranch");
    for (const uint32_t id : ids)
    {
        const auto i = mStorage.Find(id);
        if (i == mStorage.NotFound())
            continue;
        KV_LOG(LOG_DETAIL) << "Closing renderer for item " << id;
        CloseItem(i);
    }
    Dump();
}

// Works in two passes: the first collects ids, because removing entries while iterating over the
// store would disturb the loop. IsDirty is tested first, so OnClosing is asked only of renderers
// without unsaved edits. An item still on display keeps its renderer even when it is clean and
// agreed to close.
void CItemViewNotebook::CloseClean(int reason)
{
    KV_ENTRY("Korvel::CItemViewNotebook::CloseClean");
    std::vector<uint32_t> clean;
    for (auto& [iid, entry] : mStorage)
    {
        if (!entry.renderer->IsDirty() && entry.renderer->OnClosing(reason))
        {
            KV_LOG(LOG_DETAIL) << "Renderer for item " << iid << " is clean, will destroy";
            clean.push_back(iid);
        }
    }
    for (const uint32_t iid : clean)
    {
        if (FindTabOf(iid) >= 0)
            continue;
        const auto i = mStorage.Find(iid);
        i->second.renderer->Destroy();
        mStorage.Remove(i);
    }
    KV_LOG(LOG_DETAIL) << "Opened renderers: " << static_cast<unsigned long>(mStorage.size());
    Dump();
}

bool CItemViewNotebook::SendClosingNotifications()
{
    KV_ENTRY("Korvel::CItemViewNotebook::SendClosingNotifications");
    for (auto& [iid, entry] : mStorage)
    {
        // The first refusal ends the loop; with three renderers and a refusal from the second, the
        // third is not asked.
        if (!entry.renderer->OnClosing(CLOSING_DATABASE))
        {
            KV_LOG(LOG_DETAIL) << "false";
            return false;
        }
    }
    return true;
}

bool CItemViewNotebook::IsDirty(uint32_t itemId)
{
    const auto i = mStorage.Find(itemId);
    if (i == mStorage.NotFound())
    {
        KV_LOG(LOG_DETAIL) << "return false";
        return false;
    }
    const bool dirty = i->second.renderer->IsDirty();
    KV_LOG(LOG_DETAIL) << "return " << (dirty ? 1 : 0);
    return dirty;
}

bool CItemViewNotebook::IsAnyDirty()
{
    for (auto& [iid, entry] : mStorage)
    {
        if (entry.renderer->IsDirty())
            return true;
    }
    return false;
}

// Returns whether the operation may go on. The question comes up once, at the first dirty item:
// for items 4, 7 and 9 with 7 and 9 dirty, 4 is passed over, 7 asks, and 9 does not ask again.
// Choice 1 returns true with the edits still unsaved, choice 2 returns false, and choice 0 leads
// on to the save dialog. With nothing dirty the result is true without a question.
bool CItemViewNotebook::SaveIfNeeded(const wxString& operation, const std::set<uint32_t>& items)
{
    KV_ENTRY("Korvel::CItemViewNotebook::SaveIfNeeded");
    bool anyDirty = false;
    for (const uint32_t id : items)
    {
        if (!IsDirty(id))
            continue;
        if (!anyDirty)
        {
            const std::wstring text =
                (operation + " " + _("To prevent using outdated information, you should save the items."))
                    .ToStdWstring();
            const std::wstring choices[] = {
                (_("Save unsaved items") + "|" +
                 _("Display the 'Save all' dialog for unsaved items from your current selection."))
                    .ToStdWstring(),
                (_("Continue without saving") + "|" + _("Continue the operation without saving any items."))
                    .ToStdWstring(),
                (_("Cancel") + "|" + _("Do not proceed with the operation.")).ToStdWstring()};
            CChoiceDialog choice(this, _("Save unsaved items").ToStdWstring(), text,
                                 std::vector<std::wstring>(std::begin(choices), std::end(choices)));
            choice.ShowModal();
            const int chosen = choice.GetChosenIndex();
            KV_LOG(LOG_DETAIL) << "Choice=" << chosen;
            if (chosen == 1)
                return true;
            if (chosen == 2)
                return false;
        }
        anyDirty = true;
    }
    if (anyDirty)
    {
        CSaveAllDlg dialog(this, *this, &items);
        if (dialog.ShowModal() == wxID_CANCEL)
        {
            KV_LOG(LOG_DETAIL) << "User cancelled";
            return false;
        }
    }
    return true;
}

void CItemViewNotebook::ToggleLockCurrentTab()
{
    CKvItemViewFrame* tab = GetCurrentTab();
    if (!tab)
        return;
    const size_t page = static_cast<size_t>(GetSelection());
    const std::wstring text = GetPageText(page).ToStdWstring();
    tab->SetLocked(!tab->IsLocked());
    SetPageText(page, tab->IsLocked() ? TabText(text, true) : WithoutLockMark(text));
}

void CItemViewNotebook::OnNotebookRightClick(wxAuiNotebookEvent& event)
{
    KV_USRENTRY("Korvel::CItemViewNotebook::OnNotebookRightClick");
    // The event's selection is already the notebook's page index, also in a split notebook.
    const int index = event.GetSelection();
    if (index < 0 || static_cast<size_t>(index) >= GetPageCount())
        return;
    // The menu commands act on the current tab, so the clicked one is selected before the menu
    // opens.
    SetSelection(static_cast<size_t>(index));
    const CKvItemViewFrame* tab = GetTab(static_cast<unsigned>(index));
    mTabMenu->Check(ID_LOCK_TAB, tab && tab->IsLocked());
    mTabMenu->Enable(ID_SHOW_LOCATION, tab && tab->GetItemId() != 0);
    PopupMenu(mTabMenu);
}

void CItemViewNotebook::OnLockTab(wxCommandEvent&)
{
    KV_ENTRY_ARGS("USR: Korvel::CItemViewNotebook::OnLockTab",
                  L"selection=" + std::to_wstring(GetSelection()));
    ToggleLockCurrentTab();
}

void CItemViewNotebook::OnShowLocation(wxCommandEvent&)
{
    const CKvItemViewFrame* tab = GetCurrentTab();
    if (!tab || !mApplication)
        return;
    mApplication->JumpToItem(tab->GetItemId());
}

// The mask bits are tested one by one, since a single write may change several parts. Renderers
// are looked up in the store, so a parked one is reloaded as well, while titles and icons are set
// only for an item in a tab.
void CItemViewNotebook::DbEvent_OnWriteItem(const Item& item, int writeMask)
{
    KV_ENTRY("Korvel::CItemViewNotebook::DbEvent_OnWriteItem");
    const uint32_t id = item.ItemId_();
    if (writeMask & ItemWrite::kBlob)
    {
        KV_LOG(LOG_DETAIL) << "WRITE_BLOB";
        const auto i = mStorage.Find(id);
        if (i != mStorage.NotFound())
            i->second.renderer->Load();
    }
    if (writeMask & ItemWrite::kKeyText)
    {
        KV_LOG(LOG_DETAIL) << "WRITE_KEYTEXT";
        // RenderItem may be waiting in a message box with this item; correcting mWorkItem makes it
        // set the new title when it goes on.
        if (mWorkItem.ItemId_() == id)
            mWorkItem.KeyText_() = item.KeyText_();
        const int page = FindTabOf(id);
        if (page >= 0 && id != 0)
            SetPageTextKeepingLock(static_cast<size_t>(page), Trimmed(item.KeyText_()));
    }
    if (writeMask & ItemWrite::kIconId)
    {
        KV_LOG(LOG_DETAIL) << "WRITE_ICONID: " << item.IconId_();
        if (mWorkItem.ItemId_() == id)
            mWorkItem.IconId_() = item.IconId_();
        const int page = FindTabOf(id);
        if (page >= 0 && id != 0)
            SetPageBitmap(static_cast<size_t>(page), GetItemBitmap(item.IconId_()));
    }
}

void CItemViewNotebook::DbEvent_OnDeleteBranch(uint32_t, const std::set<uint32_t>& itemIds)
{
    // Dereference refuses deleted items, so a tab must not go on showing one; unsaved edits go
    // with the renderer.
    CloseBranch(itemIds);
}

void CItemViewNotebook::DbEvent_OnPurgeBranch(uint32_t, const std::set<uint32_t>& itemIds)
{
    CloseBranch(itemIds);
}

void CItemViewNotebook::Dump()
{
    if (gTestMode && gAutoTestConnFile_Tabs.IsOpen() && !gAutoTestConnFile_Tabs.Discards())
    {
        gAutoTestConnFile_Tabs.Clear();
        const int selected = GetSelection();
        gAutoTestConnFile_Tabs << std::to_string(GetPageCount()) << std::string("\n");
        gAutoTestConnFile_Tabs << (selected >= 0 ? GetPageText(static_cast<size_t>(selected)).ToStdWstring()
                                                 : std::wstring())
                               << std::string("\n");
        for (size_t i = 0; i < GetPageCount(); ++i)
            gAutoTestConnFile_Tabs << GetPageText(i).ToStdWstring() << std::string("\n");
    }
    mStorage.Dump(mDb);
}

} // namespace Korvel
