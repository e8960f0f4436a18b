// The search entry points of the main window (the toolbar's search box, File > Search..., Recycle bin,
// Tools > Search in this branch..., View > Show search results), its search-result panes, and the
// workspace: saved into the database before it closes, restored right after it opens.
#include "main_frame.h"

#include <memory>
#include <utility>

#include <wx/intl.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "command_table.h"
#include "error_boxes.h"
#include "host_conditions.h"
#include "item_view_frame.h"
#include "item_view_notebook.h"
#include "kv_app.h"
#include "logger.h"
#include "main_tree.h"
#include "plugin_manager.h"
#include "query_edit_dialog.h"
#include "search_dlg.h"
#include "search_frames_combo.h"
#include "search_host.h"
#include "search_params.h"
#include "search_result_frame.h"
#include "settings.h"
#include "storix/result_info.h"
#include "storix/search_conditions.h"
#include "tags_frame.h"
#include "workspace.h"

namespace Korvel
{

namespace
{

// Pages restored from one workspace at most; the conditions of later ones are dropped.
constexpr size_t kMaxRestoredSearches = 9;
// A weight, not pixels: wxAUI splits a dock's length among its panes by their dock_proportion, so
// two search pages at 50000 each get equal shares.
constexpr int kSearchPaneProportion = 50000;
const wxSize kSearchPaneSize(454, 250);

// The main window as the search pages see it.
class CFrameSearchHost : public ISearchHost
{
public:
    explicit CFrameSearchHost(CKvMainFrame& frame) : mFrame(frame) {}

    bool IsAnyDirty() override
    {
        // The item notebook may not have been made yet; with no notebook there is nothing unsaved,
        // so the answer is false.
        CItemViewNotebook* view = mFrame.GetItemView();
        return view && view->IsAnyDirty();
    }
    Result JumpToItem_SearchResult(const wxArrayString& words, uint32_t itemId) override
    {
        return mFrame.JumpToItem_SearchResult(words, itemId);
    }
    Result JumpToItem(uint32_t itemId) override
    {
        return static_cast<IApplication&>(mFrame).JumpToItem(itemId);
    }
    void CopyOrCut(CItemTree* list, bool cut) override { mFrame.CopyOrCut(cut ? 1 : 0, list); }
    void DeleteItems(CItemTree* list, bool permanent) override { mFrame.DeleteItems(list, permanent); }

private:
    // Not owned. The adapter sits in a static pointer, so ReleaseSearchCommands has to run before
    // the frame goes away or this reference dangles.
    CKvMainFrame& mFrame;
};

// One host for the whole process, kept in a function-local static. It is returned by reference so
// that BindSearchCommands can fill it and ReleaseSearchCommands can empty it.
std::unique_ptr<CFrameSearchHost>& SearchHostOf()
{
    static std::unique_ptr<CFrameSearchHost> host;
    return host;
}

// The display name of a data type from the plug-in manager.
std::wstring DataTypeName(const std::wstring& typeId)
{
    // A linear scan over the data-type plug-ins where the first match wins; an id without a
    // plug-in yields an empty string.
    for (const auto& [info, library] : CPluginManager::Instance()->GetPluginsByFlavor(FLAVOR_DATATYPE))
        if (info.mTypeId.ToStdWstring() == typeId)
            return info.mDisplayName.ToStdWstring();
    return std::wstring();
}

// Shows the page's pane. The manager lays the whole window out again only when that changed something: a
// page just made is shown and laid out already, and a second layout of every pane would stand between the
// search and its rows on screen.
void ShowPage(wxAuiManager& manager, CSearchResultFrame* page)
{
    // The page must be docked already. For a window it doesn't manage, wxAUI returns its shared
    // null pane, and showing that would have no effect on the page.
    wxAuiPaneInfo& pane = manager.GetPane(page);
    if (pane.IsShown())
        return;
    pane.Show();
    manager.Update();
}

} // namespace

void CKvMainFrame::BindSearchCommands()
{
    SearchHostOf() = std::make_unique<CFrameSearchHost>(*this);
    // Only a raw pointer is registered; ownership stays with the static, which is why the release
    // has to unregister before it destroys.
    SetSearchHost(SearchHostOf().get());
    SetDataTypeNameSource(DataTypeName);
    // The lambda captures nothing and finds the frame anew on each call, so it holds no pointer
    // that could go stale; without a frame the list is empty.
    SetSearchResultFramesSource(
        []
        {
            CKvApp* app = dynamic_cast<CKvApp*>(wxTheApp);
            CKvMainFrame* frame = app ? app->GetMainFrame() : nullptr;
            return frame ? frame->GetSearchResultFrames() : wxArrayString();
        });
    // Bound on the frame by id, since command events travel up from the box through its parents.
    // The box sends this event only because InitToolbar creates it with wxTE_PROCESS_ENTER.
    Bind(wxEVT_TEXT_ENTER, &CKvMainFrame::OnSearchBox_Enter, this, ID_SEARCH_BOX);
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_File_Search, this, ID_SEARCH_ADVANCED);
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_File_SearchAdvanced, this, ID_SEARCH_COMPLEX);
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_File_RecycleBin, this, ID_RECYCLE_BIN);
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_Tools_SearchHere, this, ID_SEARCH_HERE);
    Bind(EVT_DISPOSE_SEARCH_RESULT_FRAME, &CKvMainFrame::OnDisposeOfSearchResultFrame, this);
}

void CKvMainFrame::ReleaseSearchCommands()
{
    // Unregisters only the host made here; one that somebody else has set since stays in place.
    // This comes before the reset, so the registered pointer never refers to a destroyed object.
    if (GetSearchHost() == SearchHostOf().get())
        SetSearchHost(nullptr);
    SearchHostOf().reset();
}

// The pane manager is the only record of the pages, so hidden ones are included and a page not
// docked yet is missing. The result is a separate vector, which lets callers detach panes while
// they loop over it. Its order is that of the pane array, and callers take front() as the default
// page.
std::vector<CSearchResultFrame*> CKvMainFrame::GetSearchPages()
{
    std::vector<CSearchResultFrame*> pages;
    wxAuiPaneInfoArray& panes = mAuiManager.GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i)
        if (auto* page = dynamic_cast<CSearchResultFrame*>(panes[i].window))
            pages.push_back(page);
    return pages;
}

wxArrayString CKvMainFrame::GetSearchResultFrames()
{
    wxArrayString names;
    for (CSearchResultFrame* page : GetSearchPages())
        names.Add(page->GetName());
    return names;
}

// Makes a page whose name also serves as its identity in the dialogs, the pane manager and the
// dispose event. Closing a page leaves the counter alone, so names don't repeat: with pages 1 and
// 2, closing 2 and making another gives 3. With docked false the page comes back hidden, and the
// caller must pass it to DockSearchFrame; until then GetSearchPages doesn't find it.
CSearchResultFrame* CKvMainFrame::CreateNewSearchFrame(bool docked)
{
    KV_ENTRY("Korvel::CKvMainFrame::CreateNewSearchFrame");
    ++mSearchFrameCount;
    const wxString name = wxString::Format("%s %d", _("Search results"), mSearchFrameCount);
    KV_LOG(LOG_DETAIL) << L"title: " << name.ToStdWstring();
    auto* page = new CSearchResultFrame(this, name);
    if (!docked)
    {
        // A child window starts out visible, so without this the page would appear over the frame
        // before the manager has given it a place.
        page->Hide();
        return page;
    }
    DockSearchFrame(page);
    return page;
}

void CKvMainFrame::DockSearchFrame(CSearchResultFrame* page)
{
    const wxString name = page->GetName();
    mAuiManager.AddPane(
        page, wxAuiPaneInfo().Name(name).Caption(name).Left().Layer(1).Position(1).BestSize(kSearchPaneSize));
    // wxAuiPaneInfo has no setter for this, and AddPane stores its own copy of the info, so the
    // weight is written to the stored pane. It must happen before Update, which computes the
    // layout from it.
    mAuiManager.GetPane(page).dock_proportion = kSearchPaneProportion;
    mAuiManager.Update();
    UpdateUI();
}

void CKvMainFrame::DestroySearchFrames()
{
    KV_ENTRY("Korvel::CKvMainFrame::DestroySearchFrames");
    const std::vector<CSearchResultFrame*> pages = GetSearchPages();
    for (CSearchResultFrame* page : pages)
    {
        KV_LOG(LOG_DETAIL) << "Destroying";
        // Detached first, because Destroy deletes a child window at once and the manager would be
        // left with a pane pointing at it.
        mAuiManager.DetachPane(page);
        page->Destroy();
    }
    // One layout serves for all the removed pages, and none is done when there were none.
    if (!pages.empty())
        mAuiManager.Update();
}

bool CKvMainFrame::HasSearchPage()
{
    return !GetSearchPages().empty();
}

void CKvMainFrame::ShowSearchResults()
{
    for (CSearchResultFrame* page : GetSearchPages())
        mAuiManager.GetPane(page).Show();
    mAuiManager.Update();
}

void CKvMainFrame::OnDisposeOfSearchResultFrame(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnDisposeOfSearchResultFrame");
    // The event carries the page's name rather than a pointer. The lambda copies it, since the
    // event no longer exists when the deferred call runs.
    const wxString name = event.GetString();
    // The page's own button click is still being handled: it goes once that has returned.
    CallAfter(
        [this, name]
        {
            // Looked up only now: the page may have been destroyed between the click and this
            // call, for instance by DestroySearchFrames, and then no name matches.
            for (CSearchResultFrame* page : GetSearchPages())
            {
                if (page->GetName() != name)
                    continue;
                mAuiManager.DetachPane(page);
                page->Destroy();
                mAuiManager.Update();
                UpdateUI();
                return;
            }
            KV_LOG(LOG_UNEXPECTED) << "Assert failed: page";
        });
}

// Picks a page, runs the query in it and leaves the page docked and visible. The dialog writes the
// user's choices into params, so the target is read only after it closes. An empty target means
// the first existing page, or a new one if there is none.
void CKvMainFrame::Search(SearchParams& params)
{
    KV_ENTRY("Korvel::CKvMainFrame::Search");
    if (params.mShowDialog)
    {
        CSearchDlg dialog(this, _("Search..."), &params);
        if (dialog.ShowModal() == wxID_CANCEL)
            return;
    }
    KV_LOG(LOG_DETAIL) << L"destname=" << params.mTargetWindow;
    // A new page is docked once it has its hits: the window is laid out and painted once, with them.
    // Docked before the search, the window showed the page empty, or frozen it showed nothing at all,
    // while the search ran.
    CSearchResultFrame* page = nullptr;
    // Set by newPage alone, so it tells a page made here from one found. The two need opposite
    // orders: a found page is shown before its search, a new one is docked after it.
    bool undocked = false;
    const auto newPage = [&]
    {
        undocked = true;
        return CreateNewSearchFrame(false);
    };
    if (params.mTargetWindow == NEW_SEARCH_RESULT_FRAME)
        page = newPage();
    else if (params.mTargetWindow.empty())
    {
        const std::vector<CSearchResultFrame*> pages = GetSearchPages();
        page = pages.empty() ? newPage() : pages.front();
    }
    else
    {
        for (CSearchResultFrame* candidate : GetSearchPages())
            if (candidate->GetName().ToStdWstring() == params.mTargetWindow)
                page = candidate;
        // A page closed while the dialog was open: its hits go to a new one rather than nowhere.
        if (!page)
            page = newPage();
    }
    // Must be skipped for a new page, which has no pane of its own yet.
    if (!undocked)
        ShowPage(mAuiManager, page);
    page->DoSearch(params.ToNewSearchCondition(), 0);
    if (undocked)
        DockSearchFrame(page);
    UpdateUI();
}

void CKvMainFrame::OnSearchBox_Enter(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnSearchBox_Enter");
    wxBusyCursor busy;
    if (!gDb.IsDatabaseOpened())
        return;
    auto* box = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (!box)
    {
        KV_LOG(LOG_WARNING) << "searchBox NULL!?";
        return;
    }
    SearchParams params;
    // Only the query is filled in; the other fields keep the defaults of SearchParams.
    params.mQuery = box->GetValue().ToStdWstring();
    Search(params);
    // Cleared only after a search has been asked for; on the early returns above, the typed text
    // stays.
    box->Clear();
}

void CKvMainFrame::OnMenu_File_Search(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_File_Search");
    SearchParams params;
    params.mShowDialog = true;
    Search(params);
}

void CKvMainFrame::OnMenu_File_SearchAdvanced(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_File_SearchAdvanced");
    // The dialog edits this condition in place. Until it is released to the page below, the
    // unique_ptr frees it, also when the dialog is cancelled.
    auto query = std::make_unique<CCompoundCondition>(CCompoundCondition::AND);
    wxString target;
    {
        // The inner block destroys the dialog before the search starts, which is why the target
        // name is copied out first.
        CQueryEditDialog dialog(this, _("Advanced search"), query.get(), &gDb);
        if (dialog.ShowModal() != wxID_OK)
            return;
        target = dialog.GetDestSearchResultFrame();
    }
    KV_LOG(LOG_DETAIL) << L"destname=" << target.ToStdWstring();
    CSearchResultFrame* page = nullptr;
    if (target != NEW_SEARCH_RESULT_FRAME)
        for (CSearchResultFrame* candidate : GetSearchPages())
            if (candidate->GetName() == target)
                page = candidate;
    // A page closed while the dialog was open: its hits go to a new one rather than nowhere.
    if (!page)
        page = CreateNewSearchFrame();
    // Does nothing for a page made just above, which is docked and shown already; it matters for
    // one the user had hidden.
    ShowPage(mAuiManager, page);
    UpdateUI();
    // release() hands the condition over to the page, so query is null from here on.
    page->DoSearch(query.release(), 0);
}

void CKvMainFrame::OnMenu_File_RecycleBin(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_File_RecycleBin");
    const std::vector<CSearchResultFrame*> pages = GetSearchPages();
    CSearchResultFrame* page = pages.empty() ? CreateNewSearchFrame() : pages.front();
    ShowPage(mAuiManager, page);
    // An AND with a single member matches exactly what that member matches, here the items whose
    // status is DELETED.
    auto* deleted = new CCompoundCondition(CCompoundCondition::AND);
    deleted->Append(new CItemStatusCondition(Item::DELETED));
    page->DoSearch(deleted, 0);
}

void CKvMainFrame::OnMenu_Tools_SearchHere(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Tools_SearchHere");
    CMainTree* tree = GetMainTree();
    wxArrayTreeItemIds selections;
    // Without a selection the search covers the whole database.
    SearchParams params;
    // With several nodes selected, only the first one sets the branch.
    if (tree && tree->GetSelections(selections) > 0)
        params.mBranchId = tree->GetNodeItemId(selections[0]);
    params.mShowDialog = true;
    Search(params);
}

void CKvMainFrame::SaveWorkspace()
{
    KV_ENTRY("Korvel::CKvMainFrame::SaveWorkspace");
    if (ReadSettingLong(L"EnableWorkspaces") == 0 || !gDb.IsDatabaseOpened())
        return;
    if (gDb.IsDatabaseReadOnly())
    {
        KV_LOG(LOG_DETAIL) << "r/o";
        return;
    }
    Workspace workspace;
    // Pages are stored in pane order, and LoadWorkspace creates them again in that order.
    for (CSearchResultFrame* page : GetSearchPages())
        workspace.mSearches.push_back({page->GetCurrentQuery(), page->GetAutoRefresh()});
    if (CItemViewNotebook* view = GetItemView())
    {
        // GetTab returns null past the last tab, which ends the loop; no count is needed.
        for (unsigned i = 0; CKvItemViewFrame* tab = view->GetTab(i); ++i)
            workspace.mOpenItems.push_back(tab->GetItemId());
        if (CKvItemViewFrame* current = view->GetCurrentTab())
            workspace.mCurrentItem = current->GetItemId();
    }
    // A tags pane that exists but is hidden counts as not shown, and its selected tag isn't saved.
    if (CTagsFrame* tags = GetAuiWindow<CTagsFrame>(); tags && mAuiManager.GetPane(tags).IsShown())
    {
        workspace.mShowTags = true;
        workspace.mSelectedTag = tags->GetCurrentTag().ToStdWstring();
    }
    // The string describes the panes present at this moment, so this has to run before the search
    // and tags panes are destroyed.
    workspace.mPerspective = mAuiManager.SavePerspective().ToStdWstring();
    KV_LOG(LOG_DETAIL) << "Searches: " << static_cast<unsigned long>(workspace.mSearches.size())
                       << ", items: " << static_cast<unsigned long>(workspace.mOpenItems.size());
    std::wstring text;
    // The text is complete before anything is written; if building it fails, the workspace stored
    // earlier remains in the database.
    if (IsError(SaveWorkspaceText(workspace, text)))
        return;
    const Result r = gDb.WriteScalarString(L"Workspace", text);
    if (IsError(r))
        KV_LOG(LOG_UNEXPECTED) << CResultInfo().GetDescription(r);
}

void CKvMainFrame::LoadWorkspace()
{
    KV_ENTRY("Korvel::CKvMainFrame::LoadWorkspace");
    if (ReadSettingLong(L"EnableWorkspaces") == 0 || !gDb.IsDatabaseOpened())
        return;
    std::wstring text;
    const Result read = gDb.ReadScalarString(L"Workspace", text);
    // The normal case for a database that has had no workspace saved, so it is kept apart from
    // real read errors.
    if (read.mResult == ERR_NOT_FOUND)
    {
        KV_LOG(LOG_DETAIL) << "No workspace";
        return;
    }
    if (IsError(read))
    {
        KV_LOG(LOG_UNEXPECTED) << CResultInfo().GetDescription(read);
        return;
    }
    Workspace workspace;
    if (IsError(LoadWorkspaceText(text, workspace)))
        return;
    KV_LOG(LOG_DETAIL) << "Loading searches (" << static_cast<unsigned long>(workspace.mSearches.size())
                       << ")";
    for (size_t i = 0; i < workspace.mSearches.size(); ++i)
    {
        // Takes over the raw pointer on every turn, including those past the limit, where continue
        // then frees the condition. With 12 saved searches, indexes 0 to 8 become pages and 9 to
        // 11 are just deleted.
        std::unique_ptr<ISearchCondition> condition(workspace.mSearches[i].mCondition);
        workspace.mSearches[i].mCondition = nullptr;
        if (i >= kMaxRestoredSearches)
            continue;
        CSearchResultFrame* page = CreateNewSearchFrame();
        mAuiManager.GetPane(page).Show();
        page->DoSearch(condition.release(), CSearchResultFrame::kOptRestore);
        page->SetAutoRefresh(workspace.mSearches[i].mAutoRefresh);
    }
    if (!workspace.mOpenItems.empty())
    {
        // A Result thrown while items are rendered skips the remaining items and the tree
        // selection, but the tags pane and the layout below are still restored.
        try
        {
            CItemViewNotebook* view = EnsureItemView();
            KV_LOG(LOG_DETAIL) << "Loading items (" << static_cast<unsigned long>(workspace.mOpenItems.size())
                               << ")";
            for (uint32_t itemId : workspace.mOpenItems)
                view->RenderItem(itemId, true);
            // Comes after the loop, so that the item saved as current is the last one rendered,
            // whatever its place in the list.
            view->RenderItem(workspace.mCurrentItem, false);
            if (CMainTree* tree = GetMainTree())
            {
                tree->KvEnsureVisible(workspace.mCurrentItem);
                const wxTreeItemId node = tree->GetNode(workspace.mCurrentItem);
                // The item may have no node in the tree; then the selection is left as it is.
                if (node.IsOk())
                    tree->SelectItem(node, wxTreeItemId(), true);
            }
        }
        catch (const Result& r)
        {
            // ERR_ROOT is passed over silently; other errors are shown to the user.
            if (r.mResult != ERR_ROOT)
                ShowError2(this, r);
        }
    }
    if (workspace.mShowTags)
    {
        CTagsFrame* tags = GetAuiWindow<CTagsFrame>();
        if (!tags)
            tags = CreateTagsFrame();
        tags->JumpToTag(workspace.mSelectedTag);
    }
    KV_LOG(LOG_DETAIL) << "Loading perspective";
    // Has to come after the panes are made: wxAUI matches saved entries to panes by name and skips
    // those it can't find. Panes without an entry end up hidden, even ones shown above.
    mAuiManager.LoadPerspective(workspace.mPerspective, true);
    KV_LOG(LOG_DETAIL) << "OK";
    mAuiManager.Update();
    UpdateUI();
}

} // namespace Korvel
