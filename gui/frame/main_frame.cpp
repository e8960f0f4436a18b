// The main window's construction and destruction, its panes, the routing table, the database events, the
// selection of the main tree, the focus commands, the event filter, the settings it applies and the host
// interface.
#include "main_frame.h"

#include <memory>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/treebase.h>
#include <wx/utils.h>

#include "command_table.h"
#include "error_boxes.h"
#include "frame_companions.h"
#include "i_init_structs.h"
#include "i_plugin_object.h"
#include "i_plugin_windows.h"
#include "item_drop_target.h"
#include "item_view_frame.h"
#include "item_view_notebook.h"
#include "kv_app.h"
#include "logger.h"
#include "main_frame_keys.h"
#include "main_tree.h"
#include "plugin_manager.h"
#include "product_name.h"
#include "settings.h"
#include "settings_helper.h"
#include "standard_types.h"
#include "tree_pane.h"

namespace Korvel
{

namespace
{

// The tree pane's main tree: buttons, no lines, several nodes selected at once, titles edited in place.
constexpr long kMainTreeStyle = wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_MULTIPLE | wxTR_EDIT_LABELS;
// Added to the main tree's natural width to get the pane's best width.
constexpr int kTreePaneExtraWidth = 8;
// Taken off the window's height for the pane's best height: a window 800 high gives 770.
constexpr int kTreePaneHeightMargin = 30;
// Serves as best, minimum and maximum height of the toolbar pane at once, which pins it at 30.
constexpr int kToolbarPaneHeight = 30;

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CKvMainFrame, wxFrame)
    EVT_SIZE(CKvMainFrame::OnSize)
    EVT_MENU(ID_QUIT, CKvMainFrame::OnMenu_File_Exit)
    EVT_MENU(ID_NEW_DATABASE, CKvMainFrame::OnMenu_File_New)
    EVT_MENU(ID_OPEN_DATABASE, CKvMainFrame::OnMenu_File_Open)
    EVT_MENU(ID_OPEN_DATABASE_RECENT, CKvMainFrame::OnMenu_File_OpenRecent)
    EVT_MENU_RANGE(FIRST_RECENT_ID, FIRST_RECENT_ID + ID_BLOCK_SIZE - 1, CKvMainFrame::OnMenu_File_Recent)
    EVT_MENU(ID_CLOSE_DATABASE, CKvMainFrame::OnMenu_File_Close)
    EVT_MENU(ID_SAVE_DATABASE, CKvMainFrame::OnMenu_File_Save)
    EVT_MENU(ID_CLOSE_CLEAN, CKvMainFrame::OnMenu_File_CloseClean)
    EVT_MENU(ID_COMPACT_DATABASE, CKvMainFrame::OnMenu_File_Compact)
    EVT_MENU(ID_REINDEX, CKvMainFrame::OnMenu_File_Reindex)
    EVT_MENU(ID_TAGS, CKvMainFrame::OnMenu_File_Tags)
    EVT_MENU(ID_ICONS, CKvMainFrame::OnMenu_File_Icons)
    EVT_MENU(ID_ICONS_ITEM, CKvMainFrame::OnMenu_File_Icons)
    EVT_MENU(ID_PASSWORD_PROTECT, CKvMainFrame::OnMenu_File_PasswordProtect)
    EVT_MENU(ID_DELETE_ITEM, CKvMainFrame::OnMenu_Items_DeleteItems)
    EVT_MENU(ID_DELETE_ITEM_PERM, CKvMainFrame::OnMenu_Items_DeleteItemsPerm)
    EVT_MENU(ID_SHIFT_UP, CKvMainFrame::OnMenu_Items_ShiftUp)
    EVT_MENU(ID_SHIFT_DOWN, CKvMainFrame::OnMenu_Items_ShiftDown)
    EVT_MENU(ID_RENAME, CKvMainFrame::OnMenu_Items_Rename)
    EVT_MENU(ID_LABEL_FORMATTING, CKvMainFrame::OnMenu_Items_LabelFormatting)
    EVT_MENU(ID_ADD_REMOVE_TAGS, CKvMainFrame::OnMenu_Items_AddRemoveTags)
    EVT_MENU(ID_IS_TEMPLATE, CKvMainFrame::OnMenu_Items_Template)
    EVT_MENU(ID_UNDELETE, CKvMainFrame::OnMenu_Items_Undelete)
    EVT_MENU(ID_SHOW_ITEM_REVISIONS, CKvMainFrame::OnMenu_Items_Revisions)
    EVT_MENU(ID_ITEM_BACK, CKvMainFrame::OnMenu_Items_Back)
    EVT_MENU(ID_ITEM_FORWARD, CKvMainFrame::OnMenu_Items_Forward)
    EVT_MENU(ID_SHOW_TAGS, CKvMainFrame::OnMenu_File_Tags)
    EVT_MENU(ID_SHOW_TREE_PANE, CKvMainFrame::OnMenu_View_ShowTreePane)
    EVT_MENU(ID_SHOW_SEARCH_RESULTS, CKvMainFrame::OnMenu_View_ShowSearchResults)
    EVT_MENU(ID_SHOW_TOOLBAR, CKvMainFrame::OnMenu_View_ToggleShowToolbar)
    EVT_MENU(ID_EXPAND_ALL, CKvMainFrame::OnMenu_View_ExpandAll)
    EVT_MENU_RANGE(ID_SORT_ALPHA, ID_SORT_MANUAL, CKvMainFrame::OnMenu_View_Sort)
    EVT_MENU(ID_JUMP_TO_REF_SOURCE, CKvMainFrame::OnJumpToRefSource)
    EVT_TREE_ITEM_MENU(ID_MAIN_TREE, CKvMainFrame::OnMenu_Items_Show)
    EVT_MENU(ID_CUSTOM_TOOLBAR, CKvMainFrame::OnMenu_Tools_CustomToolbar)
    EVT_MENU(ID_FIND_BY_NAME, CKvMainFrame::OnSetFocusToFindByName)
    EVT_MENU(ID_FOCUS_TREE_PANE, CKvMainFrame::OnSetFocusToTreePane)
    EVT_MENU(ID_FOCUS_ITEM_VIEW, CKvMainFrame::OnSetFocusToItemView)
    EVT_MENU(ID_FOCUS_SEARCH_BOX, CKvMainFrame::OnSetFocusToSearchBox)
    EVT_MENU(ID_CLOSE_TAB, CKvMainFrame::OnAccel_CloseTab)
    EVT_TREE_SEL_CHANGED(ID_MAIN_TREE, CKvMainFrame::OnTreePane_SelChanged)
    EVT_IDLE(CKvMainFrame::OnIdle)
    EVT_CLOSE(CKvMainFrame::OnClose)
wxEND_EVENT_TABLE()
// clang-format on

CKvMainFrame::CKvMainFrame(const wxString& title, const wxPoint& position, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, position, size, wxDEFAULT_FRAME_STYLE), mTitle(title)
{
    KV_ENTRY("Korvel::CKvMainFrame::CKvMainFrame");
    // 1. The global hot keys: their registration timer starts now.
    CreateHotkeys();
    // 2. Field 0: menu help and notes; 1: open renderers; 2: progress of long back-end operations.
    CreateStatusBar(3, wxSTB_DEFAULT_STYLE, 0);
    // -1 lets field 0 take whatever the two fixed fields leave: of 1000 pixels, about 700.
    const int widths[] = {-1, 200, 100};
    GetStatusBar()->SetStatusWidths(3, widths);
    // 3.
    mAuiManager.GetArtProvider()->SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR,
                                            wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE));
    mAuiManager.SetManagedWindow(this);
    // The docks on one side may take up to nine tenths of the window in either direction.
    mAuiManager.SetDockSizeConstraint(0.9, 0.9);
    // 4., 5.
    mTreePane = new CTreePane(&gDb, this, ID_MAIN_TREE, GetStatusBar(), wxDefaultPosition, wxDefaultSize,
                              kMainTreeStyle);
    // Jumps asked for in the pane run through the frame's JumpToItem, so they get its checks of
    // existence and status before anything is selected.
    mTreePane->SetJumpToItem([this](uint32_t itemId) { JumpToItem(itemId); });
    mAuiManager.AddPane(mTreePane, wxAuiPaneInfo()
                                       .Name("Item tree")
                                       .Caption(_("Item tree"))
                                       .Left()
                                       .Layer(1)
                                       .Position(0)
                                       .PaneBorder(false)
                                       .BestSize(CMainTree::GetNaturalWidth() + kTreePaneExtraWidth,
                                                 GetSize().GetHeight() - kTreePaneHeightMargin));
    // 6.
    wxAcceleratorEntry closeTab(wxACCEL_CTRL, WXK_F4, ID_CLOSE_TAB);
    // A window has one accelerator table, and setting another replaces it. This one holds nothing
    // but Ctrl+F4.
    SetAcceleratorTable(wxAcceleratorTable(1, &closeTab));
    // 7.
    mPlugins = ReadPluginLists();
    InitMenus();
    InitToolbar();
    BindKeysAndAboutCommands(*this);
    // 8.
    const int screenWidth = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
    // Best, minimum and maximum are the same size, so the docking manager can neither stretch nor
    // squeeze the bar.
    const wxSize toolbarSize(screenWidth, kToolbarPaneHeight);
    mAuiManager.AddPane(mToolbar, wxAuiPaneInfo()
                                      .Name("Toolbar")
                                      .CaptionVisible(false)
                                      .Top()
                                      .Layer(1)
                                      .Position(0)
                                      .PaneBorder(false)
                                      .BestSize(toolbarSize)
                                      .MinSize(toolbarSize)
                                      .MaxSize(toolbarSize)
                                      .Show(ReadSettingLong(L"ShowToolbar") != 0));
    // Panes added or changed take effect with this call. One call covers both panes, and it comes
    // before Show so that the window appears already laid out.
    mAuiManager.Update();
    // 9.
    if (ReadSettingLong(L"StartMaximized") != 0)
        Maximize();
    Show();
    // 10.
    gDb.AddSubscriber(this);
    // 11.
    mFileDropTarget = new CMainFrameFileTarget(this);
    // The window takes ownership of the drop target. The member is only a second pointer to it and
    // must not be deleted, which is why the destructor leaves it alone.
    SetDropTarget(mFileDropTarget);
    // The generated blocks, the clipboard commands and the main tree's drop target.
    BindNewItemCommands();
    BindClipboardCommands();
    BindMainTreeDrag();
    // A web address is fetched into a web-page item only where a module makes that item's document;
    // elsewhere it goes in as its text.
    if (auto* drop = dynamic_cast<CMainTreeDropTarget*>(GetMainTree()->GetDropTarget()))
        drop->SetWebPagesImportable(DataTypeHasDocument(kTypeHtml));
    // 12.
    CreateMonitoredFolderTimer();
    // 13.
    ExtensionInitStruct init;
    // The accessors return references that are assigned through; the frame serves both as
    // application and as main window. Both must be set before the extension objects are created
    // from the structure.
    init.GetApplication() = this;
    init.GetMainWindow() = this;
    mExtensionObjects.Init(CPluginManager::Instance(), init);
    BindToolsMenu();
    // 14.
    CheckForUpdatesWhenDue();
    BindSearchCommands();
    // 15.
    ApplySettings();
    UpdateUI();
}

CKvMainFrame::~CKvMainFrame()
{
    KV_ENTRY("Korvel::CKvMainFrame::~CKvMainFrame");
    // Set before anything is torn down, so that a method called during the steps below can tell
    // that the window is going.
    mDestroying = true;
    ReleaseSearchCommands();
    FlushClipboard();
    // The tray icon is an event handler, not a child window, so the toolkit does not destroy it
    // with the frame. It is null when the setting is off, and deleting null does nothing.
    delete mTrayIcon;
    mTrayIcon = nullptr;
    // The docking manager has hooked itself into the frame's event handling and must be unhooked
    // while the frame still exists.
    mAuiManager.UnInit();
    ReleaseMonitoredFolderTimer();
    // The database outlives this window as a subscriber's source; without this it would keep a
    // pointer to a destroyed frame and call it at the next event.
    gDb.RemoveSubscriber(this);
    ReleaseHotkeys();
    // Clears the application's pointer so that it does not dangle. Under another application class
    // the cast gives null and the step is skipped.
    if (CKvApp* app = dynamic_cast<CKvApp*>(wxTheApp))
        app->SetMainFrame(nullptr);
}

CMainTree* CKvMainFrame::GetMainTree() const
{
    // Null until the constructor has made the pane, so callers outside the constructor test the
    // result.
    return mTreePane ? mTreePane->GetMainTree() : nullptr;
}

// Collects what the plug-ins offer as plain strings and flags, one list for each kind. The order
// in which the manager reports them is kept, and data types that could not be used are filtered
// out before the lists are returned.
PluginLists CKvMainFrame::ReadPluginLists()
{
    PluginLists lists;
    CPluginManager* manager = CPluginManager::Instance();
    const auto read = [manager](int flavor, int iconProperty, std::vector<PluginEntry>& out)
    {
        for (const auto& [info, library] : manager->GetPluginsByFlavor(flavor))
        {
            PluginEntry entry;
            entry.mTypeId = info.mTypeId.ToStdWstring();
            entry.mDisplayName = info.mDisplayName.ToStdWstring();
            void* value = nullptr;
            // Only the presence of a value counts as having an icon; its content is not looked at.
            // The value must still go back to the manager below, under the type id it was asked
            // for with, or it leaks.
            if (manager->GetPluginProperty(info.mTypeId, flavor, iconProperty, &value) && value)
            {
                entry.mHasIcon = true;
                manager->Delete(info.mTypeId, value);
            }
            out.push_back(entry);
        }
    };
    // For data types the icon is property 1, because property 0 is the flag that
    // DataTypeSupportsDash reads. Importers and exporters have theirs at 0.
    read(FLAVOR_DATATYPE, 1, lists.mDataTypes);
    // A data type whose module makes no document for it, or cannot show its items, could only make items
    // that nothing can show or fill: it is not offered.
    std::vector<PluginEntry> offered;
    for (const PluginEntry& type : lists.mDataTypes)
    {
        // The document test comes first and makes a real document as a probe; the view property is
        // asked for only when that worked.
        if (DataTypeHasDocument(type.mTypeId) && DataTypeHasView(type.mTypeId))
            offered.push_back(type);
        else
            KV_LOG(LOG_WARNING) << "No document or view for the data type " << type.mTypeId << ": not offered";
    }
    lists.mDataTypes.swap(offered);
    read(FLAVOR_IMPORTER, 0, lists.mImporters);
    read(FLAVOR_EXPORTER, 0, lists.mExporters);
    // The manager's commands may be of other kinds; only the titles of those meant for the tools
    // menu are taken.
    for (const auto& [typeId, command] : manager->GetCommands())
    {
        if (command.mKind == COMMAND_KIND_TOOLS_MENU)
            lists.mToolTitles.push_back(command.mTitle.ToStdWstring());
    }
    return lists;
}

void CKvMainFrame::OnFirstLaunch()
{
    KV_ENTRY("Korvel::CKvMainFrame::OnFirstLaunch");
    // On later starts nothing is opened or selected here.
    if (!CSettingsHelper::Instance()->IsFirstRun())
        return;
    if (!OpenDatabase(L"help.kvd", false))
        return;
    CMainTree* tree = GetMainTree();
    // Without a tree this is an invalid id, so one test covers both a missing tree and a tree
    // without a root.
    const wxTreeItemId root = tree ? tree->GetRootItem() : wxTreeItemId();
    if (!root.IsOk())
        return;
    // The node after the root is the first item of the help database. It is looked up rather than
    // assumed, since a database with nothing but its root has none.
    const wxTreeItemId first = tree->GetNext(root);
    if (first.IsOk())
        tree->SelectItem(first, wxTreeItemId(), true);
}

// Sees events ahead of their normal handling. -1 lets an event go on as usual, 1 marks it as dealt
// with so that no window receives it.
int CKvMainFrame::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    // The extra mouse buttons move through the item history; without an item view they are swallowed.
    const bool back = type == wxEVT_AUX1_DOWN || type == wxEVT_AUX1_DCLICK;
    // The second press of a fast pair arrives as a double click instead of a press. Without that
    // case two quick clicks would move only one step through the history.
    const bool forward = type == wxEVT_AUX2_DOWN || type == wxEVT_AUX2_DCLICK;
    if (!back && !forward)
        return -1;
    CItemViewNotebook* view = GetItemView();
    // A disabled view is treated like a missing one: the history stays put, but the click is still
    // consumed.
    if (view && view->IsEnabled())
    {
        if (back)
            view->Back();
        else
            view->Forward();
        UpdateUI();
    }
    return 1;
}

// Can be called again after each change of the settings: the tray icon is made only when missing
// and removed only when no longer wanted, so a repeated call with the same settings leaves it
// alone.
void CKvMainFrame::ApplySettings()
{
    KV_ENTRY("Korvel::CKvMainFrame::ApplySettings");
    const bool showTray = ReadSettingLong(L"ShowTrayIcon") != 0;
    if (showTray && !mTrayIcon)
    {
        mTrayIcon = new CTrayIcon(this);
        const std::wstring& path = gDb.GetDbPath();
        // Only the file's name is shown, not its folder: "/data/notes.kvd" gives "notes.kvd". With
        // no database open the product name stands in.
        mTrayIcon->SetTooltip(gDb.IsDatabaseOpened() ? wxFileName(path).GetFullName()
                                                     : wxString(kProductName));
    }
    else if (!showTray && mTrayIcon)
    {
        delete mTrayIcon;
        mTrayIcon = nullptr;
    }
    // GetPane returns a reference to the manager's own record, so this changes only the wish; the
    // Update that follows carries it out.
    mAuiManager.GetPane(mToolbar).Show(ReadSettingLong(L"ShowToolbar") != 0);
    mAuiManager.Update();
}

// The flag is only ever raised here, not cleared, so the caller must set it to false first. No
// tree or no selection leaves it as it was and still counts as success.
Result CKvMainFrame::GetMainTreeSelectionInfo(bool& rootSelected)
{
    CMainTree* tree = GetMainTree();
    if (!tree)
        return Result();
    wxArrayTreeItemIds selections;
    tree->GetSelections(selections);
    for (const wxTreeItemId node : selections)
    {
        if (tree->GetNodeItemId(node) == Item::ROOT)
            rootSelected = true;
    }
    return Result();
}

// Deletes, or purges when permanent, what is selected in the given tree, with null meaning the
// main tree. The user is asked before the selection is looked at, so the selection used is the one
// standing after the box has closed.
void CKvMainFrame::DeleteItems(CItemTree* from, bool permanent)
{
    KV_ENTRY("USR: Korvel::CKvMainFrame::DeleteItems");
    KV_LOG(LOG_DETAIL) << "List: " << static_cast<const void*>(from) << ", permanent: " << permanent;
    if (!gDb.IsDatabaseOpened())
    {
        KV_LOG(LOG_UNEXPECTED) << "Assert failed: gDb.IsDatabaseOpened()";
        return;
    }
    // The two kinds of deletion have separate settings, so a user can silence the question for one
    // and keep it for the other.
    const bool ask = ReadSettingLong(permanent ? L"ConfirmItemDeletePerm" : L"ConfirmItemDelete") != 0;
    if (ask)
    {
        const wxString caption = permanent ? _("Permanent deletion") : _("Delete");
        const wxString text = permanent ? _("You will not be able to undelete the item(s). Are you sure?")
                                        : _("Do you really want to delete the item(s)?");
        wxMessageDialog box(this, text, caption, wxYES_NO | wxICON_WARNING);
        if (box.ShowModal() != wxID_YES)
        {
            KV_LOG(LOG_DETAIL) << "User cancelled";
            return;
        }
    }
    CItemTree* list = from ? from : GetMainTree();
    wxArrayTreeItemIds selections;
    if (!list || list->GetSelections(selections) == 0)
    {
        KV_LOG(LOG_UNEXPECTED) << "Assert failed: !selection.empty()";
        return;
    }
    // Item ids are gathered before the first deletion, because tree nodes may vanish or change
    // selection while the branches go.
    std::vector<uint32_t> roots;
    Result r = list->SelectedBranchRoots(roots);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    for (uint32_t root : roots)
    {
        // The first failure ends the loop and nothing is rolled back: with roots 4, 7 and 9 and a
        // failure at 7, branch 4 is gone and 9 is untouched.
        r = permanent ? gDb.PurgeBranch(root) : gDb.DeleteBranch(root);
        if (IsError(r))
        {
            ShowError2(this, r);
            return;
        }
    }
    UpdateUI();
}

void CKvMainFrame::ShiftItem(bool down)
{
    KV_ENTRY("Korvel::CKvMainFrame::ShiftItem");
    if (!gDb.IsDatabaseOpened())
    {
        KV_LOG(LOG_WARNING) << "Database not opened";
        return;
    }
    CMainTree* tree = GetMainTree();
    wxArrayTreeItemIds selections;
    // The order of the tests matters: the first element is read only once the count is known to be
    // above zero. With several items selected, only the first is moved.
    if (!tree || tree->GetSelections(selections) == 0 || !selections[0].IsOk())
    {
        KV_LOG(LOG_WARNING) << "!wxId.IsOk()";
        return;
    }
    const Result r = gDb.ShiftBranch(tree->GetNodeItemId(selections[0]), down ? DOWN : UP);
    if (IsError(r))
        ShowError2(this, r);
}

// There is no Skip, so the event ends here and does not reach wxFrame's own size handling.
void CKvMainFrame::OnSize(wxSizeEvent&)
{
    // The docking manager lays the panes out.
}

void CKvMainFrame::OnMenu_File_Exit(wxCommandEvent&)
{
    KV_ENTRY("USR: Korvel::CKvMainFrame::OnMenu_File_Exit");
    // Not forced, so OnClose still gets the event and may refuse it.
    Close(false);
}

void CKvMainFrame::OnMenu_Tools_CustomToolbar(wxCommandEvent&)
{
    KV_ENTRY("USR: Korvel::CKvMainFrame::OnMenu_Tools_CustomToolbar");
    // The handler ignores its event, so an empty one is enough to open the same dialog as a right
    // click on the bar.
    wxAuiToolBarEvent event;
    mToolbar->OnRightClick(event);
}

void CKvMainFrame::OnSetFocusToTreePane(wxCommandEvent&)
{
    if (mTreePane)
        mTreePane->SetFocusToMainTree();
}

void CKvMainFrame::OnSetFocusToItemView(wxCommandEvent&)
{
    // GetItemView may return null, and then the command does nothing; setting the focus is no
    // reason to create a view.
    if (CItemViewNotebook* view = GetItemView())
        view->SetFocusToRenderer();
}

void CKvMainFrame::OnAccel_CloseTab(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnAccel_CloseTab");
    // The tab goes; its renderer stays, unsaved edits included, until the next save question.
    if (CItemViewNotebook* view = GetItemView())
        view->CloseCurrentTab();
    UpdateUI();
}

void CKvMainFrame::OnSetFocusToSearchBox(wxCommandEvent&)
{
    if (mSearchBox)
        mSearchBox->SetFocus();
}

void CKvMainFrame::OnSetFocusToFindByName(wxCommandEvent&)
{
    if (mTreePane)
        mTreePane->SetFocusToFindByName();
}

// Brings the commands up to date for every change of selection, then renders the item only if it
// is the sole selected one, is not the root and was not reached with an arrow key held down. Each
// of those cases leaves the item view as it is.
void CKvMainFrame::OnTreePane_SelChanged(wxTreeEvent&)
{
    KV_ENTRY("USR: Korvel::CKvMainFrame::OnTreePane_SelChanged");
    CMainTree* tree = GetMainTree();
    if (!tree)
    {
        KV_LOG(LOG_UNEXPECTED) << "Assert failed: mTreePane";
        return;
    }
    // Runs before the early returns below, since the commands depend on the selection even when
    // nothing gets rendered.
    UpdateUI();
    if (gTestMode)
        WriteAutoTestSelection(tree);
    wxArrayTreeItemIds selections;
    tree->GetSelections(selections);
    for (const wxTreeItemId node : selections)
        KV_LOG(LOG_DETAIL) << "Selected: " << tree->GetItemText(node).ToStdWstring();
    if (selections.size() != 1)
        return;
    if (tree->GetNodeItemId(selections[0]) == Item::ROOT)
    {
        KV_LOG(LOG_DETAIL) << "Root; return";
        return;
    }
    // The tree event does not tell what caused it, so the keyboard is asked directly. Walking
    // through the tree with the arrows thus does not load every item passed on the way.
    if (wxGetKeyState(WXK_UP) || wxGetKeyState(WXK_DOWN) || wxGetKeyState(WXK_LEFT) ||
        wxGetKeyState(WXK_RIGHT))
    {
        KV_LOG(LOG_DETAIL) << "Up/down is pressed; return";
        return;
    }
    // The middle button or Alt asks for a new tab.
    const bool newTab = wxGetMouseState().MiddleIsDown() || wxGetKeyState(WXK_ALT);
    // A failure of the view is the user's to see, as in every other handler, not the end of the program.
    try
    {
        EnsureItemView()->RenderItem(tree->GetNodeItemId(selections[0]), newTab);
    }
    catch (const Result& r)
    {
        // The root has no content to show, so this result is dropped quietly, just as the root
        // test above returns without a message.
        if (r.mResult != ERR_ROOT)
            ShowError2(this, r);
    }
}

void CKvMainFrame::DbEvent_OnCloseDatabase()
{
    // The tags and search windows go before UpdateUI, so the command state is worked out without
    // them.
    DestroyTagsFrame();
    DestroySearchFrames();
    UpdateUI();
}

void CKvMainFrame::DbEvent_OnWriteItem(const Item&, int writeMask)
{
    UpdateUI();
    // Any one of the three bits is enough: a template's title, its icon or the template mark
    // itself changed. Other writes skip rebuilding the menu.
    if (writeMask & (ItemWrite::kKeyText | ItemWrite::kIconId | ItemWrite::kIsTemplate))
        UpdateTemplateMenu();
}

void CKvMainFrame::DbEvent_OnDeleteBranch(uint32_t, const std::set<uint32_t>&)
{
    UpdateUI();
    // The branch may have held templates. The set of ids is not searched for them; the menu is
    // simply rebuilt each time.
    UpdateTemplateMenu();
}

void CKvMainFrame::DbEvent_OnPurgeBranch(uint32_t rootId, const std::set<uint32_t>& itemIds)
{
    // A counter rather than a flag, so quiet sections can nest; the note appears only when it is
    // back at zero.
    if (sQuietPurges == 0)
        SetStatusText(_("Note: Purging does not decrease database size. Use \"Compact database\" additionally "
                        "to reclaim the space. "),
                      0);
    // For the window a purge has the same consequences as a deletion, so both share the one
    // update.
    DbEvent_OnDeleteBranch(rootId, itemIds);
}

void CKvMainFrame::DbEvent_OnMoveBranch(uint32_t, uint32_t)
{
    UpdateUI();
}

void CKvMainFrame::DbEvent_OnCopyBranch(const Item&)
{
    UpdateUI();
}

void CKvMainFrame::DbEvent_OnProgress(uint32_t percent)
{
    // 42 shows "42%" with an hourglass; 100 or more restores the cursor and empties the field. A
    // long operation therefore has to end with a report of 100, or the hourglass stays.
    if (percent < 100)
    {
        SetCursor(*wxHOURGLASS_CURSOR);
        SetStatusText(wxString::Format("%u%%", percent), 2);
    }
    else
    {
        SetCursor(wxNullCursor);
        SetStatusText(wxEmptyString, 2);
    }
}

IDbBackend* CKvMainFrame::GetDbBackend()
{
    return &gDb;
}

ISettings* CKvMainFrame::GetSettings()
{
    return CSettings::Instance();
}

IPluginManager* CKvMainFrame::GetPluginManager()
{
    return CPluginManager::Instance();
}

Result CKvMainFrame::JumpToItem(uint32_t itemId)
{
    KV_ENTRY("Korvel::CKvMainFrame::JumpToItem");
    wxBusyCursor busy;
    CMainTree* tree = GetMainTree();
    if (!tree)
        return Result(ERR_INTERNAL);
    // The root is selected directly, without the existence and status checks made for ordinary
    // items. It reports success even when the tree has no root node.
    if (itemId == Item::ROOT)
    {
        const wxTreeItemId root = tree->GetRootItem();
        if (root.IsOk())
            tree->SelectItem(root, wxTreeItemId(), true);
        return Result();
    }
    if (!gDb.ItemExists(itemId))
        return Result(ERR_NOT_FOUND);
    Item item;
    // Only the status is asked for, which spares loading the rest of the item just to decide
    // whether it can be shown.
    const Result read = gDb.ReadItem(itemId, item, ItemRead::kStatus);
    if (IsError(read))
    {
        KV_LOG(LOG_UNEXPECTED) << "Error: " << static_cast<int>(read.mResult);
        return read;
    }
    // An item can exist in the database and still not be in normal state. It gets an error code of
    // its own, so callers can tell it from an id that is unknown.
    if (item.Status_() != IItem::NORMAL)
    {
        KV_LOG(LOG_UNEXPECTED) << "INVALID_ITEM_STATUS";
        return Result(ERR_STATUS);
    }
    tree->KvEnsureVisible(itemId);
    tree->SelectItemById(itemId);
    return Result();
}

Result CKvMainFrame::ShowItemSelector(uint32_t* itemId)
{
    KV_ENTRY("Korvel::CKvMainFrame::ShowItemSelector");
    std::unique_ptr<CTreePaneDialog> dialog;
    {
        // The inner block ends the busy cursor before the dialog is shown; otherwise the user
        // would have to choose under an hourglass. That is why the pointer is declared outside.
        wxBusyCursor busy;
        dialog = std::make_unique<CTreePaneDialog>(
            this, &gDb, _("Select an item"),
            _("Select an item that you want to be the target of the hyperlink."));
    }
    dialog->ShowModal();
    // The id is handed over however the dialog was closed, as the result of ShowModal is not used.
    // A caller without interest in it may pass null.
    if (itemId)
        *itemId = dialog->GetItemId();
    return Result();
}

void CKvMainFrame::ShowStatusText(const std::wstring& text)
{
    KV_LOG(LOG_DETAIL) << "Status: " << text;
    SetStatusText(text, 0);
}

Result CKvMainFrame::JumpToItem_SearchResult(const wxArrayString& words, uint32_t itemId)
{
    KV_ENTRY("Korvel::CKvMainFrame::JumpToItem_SearchResult");
    wxBusyCursor busy;
    const Result jumped = static_cast<IApplication*>(this)->JumpToItem(itemId);
    // Highlighting has to wait for a successful jump: after a failed one the current renderer
    // would still belong to the item shown before.
    if (IsError(jumped))
        return jumped;
    if (ReadSettingLong(L"HighlightSearch") != 0)
    {
        // A data type without renderer, or one whose creation failed, leaves the tab empty.
        if (IRenderer* renderer = GetCurrentRenderer())
            renderer->HighlightSearch(words);
        else
            KV_LOG(LOG_MINOR) << "No renderer to highlight the search words in";
    }
    return Result();
}

bool CKvMainFrame::SaveIfNeeded(const wxString& message, const std::set<uint32_t>& ids)
{
    KV_ENTRY("Korvel::CKvMainFrame::SaveIfNeeded");
    CItemViewNotebook* view = GetItemView();
    // Without a view there are no open editors and so nothing to save; true lets the caller carry
    // on.
    if (!view)
        return true;
    return view->SaveIfNeeded(message, ids);
}

IRenderer* CKvMainFrame::GetCurrentRenderer()
{
    CItemViewNotebook* view = GetItemView();
    if (!view)
        return nullptr;
    CKvItemViewFrame* tab = view->GetCurrentTab();
    // A tab whose item got no renderer shows its placeholder, which is no item's renderer.
    return tab && !tab->IsShowingNull() ? tab->GetRenderer() : nullptr;
}

// Finds out by trying: a document is created and thrown away at once. It is released through its
// own Delete, because it was made inside the plug-in's module and must be freed there.
bool DataTypeHasDocument(const wxString& typeId)
{
    // A document made for no item does nothing until it is loaded.
    DocumentInitStruct init;
    IDocument* document = CPluginManager::Instance()->CreateDocument(typeId, &init);
    if (!document)
        return false;
    document->Delete();
    return true;
}

bool DataTypeHasView(const wxString& typeId)
{
    CPluginManager* manager = CPluginManager::Instance();
    void* value = nullptr;
    // A data type that does not state the property counts as having a view, so only an explicit
    // false takes it off the menu. DataTypeSupportsDash below takes the opposite default.
    if (!manager->GetPluginProperty(typeId, FLAVOR_DATATYPE, DATATYPE_PROPERTY_HAS_VIEW, &value) || !value)
        return true;
    // Copied out first, because the value is gone once the manager has deleted it.
    const bool hasView = *static_cast<bool*>(value);
    manager->Delete(typeId, value);
    return hasView;
}

bool DataTypeSupportsDash(const wxString& typeId)
{
    CPluginManager* manager = CPluginManager::Instance();
    void* value = nullptr;
    // A missing property or a null value means no support, so a data type has to declare it
    // explicitly.
    if (!manager->GetPluginProperty(typeId, FLAVOR_DATATYPE, 0, &value) || !value)
        return false;
    const bool supports = *static_cast<bool*>(value);
    manager->Delete(typeId, value);
    return supports;
}

} // namespace Korvel
