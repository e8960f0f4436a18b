// The command state of the main window: requests are flags, and the next idle event rebuilds the template
// entries of the Items menu when asked for, then gathers the facts, computes the states (command_state.h)
// and applies them to the menus and the toolbar.
//
// The update clears its flags before it works and does not run again while it is running: an error box
// it opens has a modal loop of its own whose idle events would otherwise start the same update, fail the
// same way and open the next box.
#include "main_frame.h"

#include <wx/image.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/textctrl.h>

#include "error_boxes.h"
#include "item_view_notebook.h"
#include "kv_app.h"
#include "logger.h"
#include "main_tree.h"
#include "monitored_folder_timer.h"
#include "standard_types.h"

namespace Korvel
{

// Idle events can still arrive while the window is being taken down; mDestroying then keeps the
// update away from menus, panes and the tree that may already be going.
void CKvMainFrame::OnIdle(wxIdleEvent&)
{
    if (!mDestroying)
        DoUpdateUI();
}

// Both stages run under mUpdating, the guard against re-entry. A request made meanwhile only sets
// its flag again and is served by a later idle event, because each flag is cleared before its
// stage starts.
void CKvMainFrame::DoUpdateUI()
{
    if (mUpdating)
        return;
    mUpdating = true;
    // The template entries are rebuilt first, so that the states below cover the entries as they are.
    if (mUpdateTemplateMenuPending)
    {
        mUpdateTemplateMenuPending = false;
        DoUpdateTemplateMenu();
        // New menu entries start out enabled, so a rebuild also asks for a state update, which the
        // next block carries out in the same pass.
        mUpdateUIPending = true;
    }
    if (mUpdateUIPending)
    {
        mUpdateUIPending = false;
        Result failure;
        const CommandFacts facts = GatherFacts(failure);
        mStates = ComputeCommandStates(facts);
        UpdateFileUI();
        UpdateItemsUI();
        UpdateToolsUI();
        UpdateViewUI();
        UpdateRendererInfo();
        // The failure is shown last, when the menus and the toolbar already have their new states.
        // The box opens with mUpdating still set. GatherFacts fills failure only for a single
        // selected node, and the selection is read again here to get that node's id.
        if (IsError(failure))
        {
            wxArrayTreeItemIds selections;
            if (CMainTree* tree = GetMainTree(); tree && tree->GetSelections(selections) == 1)
                ReportIdleFailure(tree->GetNodeItemId(selections[0]), failure);
        }
    }
    mUpdating = false;
}

// Collects the facts from the general to the particular and returns as soon as the next group has
// no subject: no tree, not exactly one node selected, no open database. Facts not reached keep
// their defaults. Only a failed read of the children goes into failure; trouble with the template
// flag or the data type is settled here.
CommandFacts CKvMainFrame::GatherFacts(Result& failure)
{
    CommandFacts facts;
    facts.mOpen = gDb.IsDatabaseOpened();
    facts.mTagsPane = true;
    facts.mItemViews = true;
    facts.mReindexer = true;
    facts.mSearchPages = true;
    facts.mUndeleteDialog = true;
    facts.mRevisionsDialog = true;
    facts.mSearchPage = HasSearchPage();
    facts.mIconsDialog = true;
    facts.mQueryEditor = true;
    facts.mReadOnly = facts.mOpen && gDb.IsDatabaseReadOnly();
    facts.mDataTypes = static_cast<int>(mPlugins.mDataTypes.size());
    // Counts the template entries by their ids, which DoUpdateTemplateMenu hands out without gaps.
    // With three entries the lookups at +0, +1 and +2 succeed, the one at +3 fails, and mTemplates
    // ends at 3. The limit keeps the search inside the id block of the templates.
    while (mItemsMenu && facts.mTemplates < ID_BLOCK_SIZE &&
           mItemsMenu->FindItem(FIRST_TEMPLATE_ID + facts.mTemplates))
        ++facts.mTemplates;
    facts.mImporters = static_cast<int>(mPlugins.mImporters.size());
    facts.mExporters = static_cast<int>(mPlugins.mExporters.size());
    facts.mToolCommands = static_cast<int>(mPlugins.mToolTitles.size());
    facts.mMonitoring = mMonitoredFolderTimer && mMonitoredFolderTimer->IsEnabled();
    if (CItemViewNotebook* view = GetItemView())
    {
        facts.mItemView = true;
        facts.mBackAvailable = view->GetHistory().IsBackAvailable();
        facts.mForwardAvailable = view->GetHistory().IsForwardAvailable();
    }
    CMainTree* tree = GetMainTree();
    if (!tree)
        return facts;
    wxArrayTreeItemIds selections;
    facts.mSelected = static_cast<int>(tree->GetSelections(selections));
    GetMainTreeSelectionInfo(facts.mRootSelected);
    if (facts.mSelected != 1)
        return facts;

    const wxTreeItemId node = selections[0];
    const uint32_t itemId = tree->GetNodeItemId(node);
    facts.mSortMode = tree->GetItemProperties(itemId).mSortMode;
    facts.mHasChildNodes = tree->HasChildren(node);
    const wxTreeItemId parent = tree->GetItemParent(node);
    // The root has no parent, so its sibling facts and the parent's sort mode keep their defaults.
    if (parent.IsOk())
    {
        // The false argument counts direct children only, not the whole subtree.
        facts.mParentChildCount = static_cast<int>(tree->GetChildrenCount(parent, false));
        facts.mHasPrevSibling = tree->GetPrevSibling(node).IsOk();
        facts.mHasNextSibling = tree->GetNextSibling(node).IsOk();
        facts.mParentSortMode = tree->GetItemProperties(tree->GetNodeItemId(parent)).mSortMode;
    }
    if (!facts.mOpen)
        return facts;
    if (facts.OneItem())
    {
        Item item;
        if (IsError(gDb.ReadItem(itemId, item, ItemRead::kIsTemplate)))
        {
            // An unreadable flag leaves mIsTemplate empty, which stays distinct from a known
            // false.
            KV_LOG(LOG_UNEXPECTED) << "Could not read item template status";
            facts.mIsTemplate.reset();
        }
        else
        {
            facts.mIsTemplate = item.IsTemplate_();
        }
        Item typed;
        // A failed read counts as "not a reference", unlike the template flag above, which can be
        // unknown.
        facts.mIsReference = Succeeded(gDb.ReadItem(itemId, typed, ItemRead::kDataType)) &&
                             typed.DataType_() == kTypeReference;
    }
    // Deleted children are counted for any single selected node, revisions only when OneItem()
    // holds and the first read succeeded. The set is emptied in between so that 2 deleted children
    // and 5 revisions give 2 and 5, not a mixed count. Both reads share r, so either failure ends
    // in the error branch below.
    std::set<uint32_t> ids;
    Result r = gDb.GetChildren(itemId, ids, IItem::DELETED);
    facts.mDeletedChildren = static_cast<int>(ids.size());
    if (Succeeded(r) && facts.OneItem())
    {
        ids.clear();
        r = gDb.GetChildren(itemId, ids, IItem::REVISION);
        facts.mRevisions = static_cast<int>(ids.size());
    }
    if (IsError(r))
    {
        facts.mChildrenReadFailed = true;
        failure = r;
    }
    else
    {
        // A successful read clears the remembered failures, so a failure that comes back later is
        // judged afresh instead of only being logged.
        mIdleFailures.Clear();
    }
    return facts;
}

// Updates recur for as long as the item stays selected, so a lasting read failure would bring up
// its box again and again. Item id and result code together identify a failure; a repeated one
// only goes to the log.
void CKvMainFrame::ReportIdleFailure(uint32_t itemId, const Result& result)
{
    if (!mIdleFailures.ShouldReport(itemId, static_cast<int>(result.mResult)))
    {
        KV_LOG(LOG_WARNING) << "The read of item " << itemId << " failed again ("
                            << static_cast<int>(result.mResult) << "); shown before";
        return;
    }
    ShowError2(this, result);
}

// Applies every block of mStates that belongs to the given menu. Without the menu nothing is
// applied, not even to the toolbar buttons of those commands. An empty mChecked leaves the check
// mark as it is.
void CKvMainFrame::ApplyStates(RuleMenu which, wxMenu* menu)
{
    if (!menu)
        return;
    for (const MenuStates& states : mStates.mMenus)
    {
        if (states.mMenu != which)
            continue;
        for (const CommandState& state : states.mStates)
        {
            // Commands that also have a toolbar button go through the two helpers, which keep
            // entry and button alike; the others touch the menu only.
            if (state.mToolbarToo)
            {
                EnableCommand(menu, state.mId, state.mEnabled);
                if (state.mChecked)
                    ToggleCheckCommand(menu, state.mId, *state.mChecked);
                continue;
            }
            if (wxMenuItem* item = menu->FindItem(state.mId))
            {
                item->Enable(state.mEnabled);
                if (state.mChecked && item->IsCheckable())
                    item->Check(*state.mChecked);
            }
        }
    }
}

void CKvMainFrame::UpdateFileUI()
{
    ApplyStates(RuleMenu::File, mFileMenu);
}

void CKvMainFrame::UpdateItemsUI()
{
    ApplyStates(RuleMenu::Items, mItemsMenu);
    if (mSearchBox)
        mSearchBox->Enable(mStates.mSearchBoxEnabled);
}

void CKvMainFrame::UpdateToolsUI()
{
    ApplyStates(RuleMenu::Tools, mToolsMenu);
}

void CKvMainFrame::UpdateViewUI()
{
    ApplyStates(RuleMenu::View, mViewMenu);
}

// Menu entry and toolbar button are handled independently: a null menu or an id missing from one
// of them does not keep the other from being updated.
void CKvMainFrame::EnableCommand(wxMenu* menu, int id, bool enable)
{
    if (wxMenuItem* item = menu ? menu->FindItem(id) : nullptr)
        item->Enable(enable);
    if (mToolbar && mToolbar->FindTool(id))
    {
        mToolbar->EnableTool(id, enable);
        mToolbar->Refresh(true);
    }
}

void CKvMainFrame::ToggleCheckCommand(wxMenu* menu, int id, bool check)
{
    // Checking an entry that is not checkable is an error in wxWidgets, hence the test.
    if (wxMenuItem* item = menu ? menu->FindItem(id) : nullptr; item && item->IsCheckable())
        item->Check(check);
    if (mToolbar && mToolbar->FindTool(id))
    {
        mToolbar->ToggleTool(id, check);
        mToolbar->Refresh(true);
    }
}

void CKvMainFrame::UpdateRendererInfo()
{
    // Every renderer the item view holds counts, shown in a tab or parked with its unsaved edits.
    CItemViewNotebook* view = GetItemView();
    // The count goes to the second status field, as opening a database writes its messages to
    // field 0. Without a view the empty text wipes the last count.
    SetStatusText(
        view ? wxString::Format(_("Opened renderers: %d"), static_cast<int>(view->GetRenderers().size()))
             : wxString(),
        1);
}

// Removes the old template entries first and then builds new ones from the database, so a closed
// database ends with none. mTemplatesStart is the menu position of the separator, with the entries
// right after it; -1 means there is no place for them.
void CKvMainFrame::DoUpdateTemplateMenu()
{
    KV_ENTRY("Korvel::CKvMainFrame::DoUpdateTemplateMenu");
    if (mTemplatesStart == -1 || !mItemsMenu)
    {
        KV_LOG(LOG_DETAIL) << "mTemplatesStart==-1";
        return;
    }
    // The separator has no template id, so it is found by position; a first template entry shows
    // that it is there.
    if (mItemsMenu->FindItem(FIRST_TEMPLATE_ID))
        mItemsMenu->Destroy(mItemsMenu->FindItemByPosition(mTemplatesStart));
    for (int id = FIRST_TEMPLATE_ID; id < FIRST_TEMPLATE_ID + ID_BLOCK_SIZE; ++id)
    {
        wxMenuItem* item = mItemsMenu->FindItem(id);
        if (!item)
            break;
        KV_LOG(LOG_DETAIL) << "Remove template item: " << item->GetItemLabelText().ToStdWstring() << " "
                           << id;
        mItemsMenu->Destroy(item);
    }
    if (!gDb.IsDatabaseOpened())
        return;
    std::vector<uint32_t> templates;
    if (IsError(gDb.GetAllTemplates(templates)))
    {
        KV_LOG(LOG_UNEXPECTED) << "Error getting templates";
        return;
    }
    if (!templates.empty())
        mItemsMenu->InsertSeparator(mTemplatesStart);
    int id = FIRST_TEMPLATE_ID;
    for (uint32_t templateId : templates)
    {
        // Templates beyond the id block get no entry, since their ids would run into those of
        // other commands.
        if (id >= FIRST_TEMPLATE_ID + ID_BLOCK_SIZE)
            break;
        Item item;
        if (IsError(gDb.ReadItem(templateId, item, ItemRead::kProperties)))
        {
            KV_LOG(LOG_DETAIL) << "Error reading item";
            break;
        }
        wxBitmap picture;
        Icon icon;
        // A missing or unreadable icon costs the entry only its picture.
        if (IsError(gDb.GetIcon(item.IconId_(), icon)))
        {
            KV_LOG(LOG_DETAIL) << "Could not load icon";
        }
        else
        {
            wxMemoryInputStream stream(icon.GetImage().GetData(), icon.GetImage().GetLength());
            wxImage image;
            if (image.LoadFile(stream, wxBITMAP_TYPE_ANY))
            {
                // White becomes transparent in an image without a mask, so that a white background
                // does not show as a box in the menu.
                if (!image.HasMask())
                    image.SetMaskColour(255, 255, 255);
                picture = wxBitmap(image);
            }
        }
        KV_LOG(LOG_DETAIL) << "Insert template menu: " << item.KeyText_() << " " << templateId;
        auto* entry = new wxMenuItem(mItemsMenu, id, wxString::Format(_("Template: %s"), item.KeyText_()),
                                     _("Insert a new item from a template as a child of the selected item."),
                                     wxITEM_NORMAL);
        if (picture.IsOk())
            entry->SetBitmap(picture);
        // The 1 steps over the separator: with mTemplatesStart at 6, the first entry goes to
        // position 7 and the second to 8. The id advances only after an insertion, which keeps the
        // ids free of gaps, as the removal loop above and the count in GatherFacts need.
        mItemsMenu->Insert(mTemplatesStart + 1 + (id - FIRST_TEMPLATE_ID), entry);
        ++id;
    }
}

} // namespace Korvel
