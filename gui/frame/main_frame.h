// The main window: the menu bar and toolbar, the docking panes, the status bar, the notification-area
// icon and the routing of every command. It subscribes to the back end to keep its panes and commands in
// step with the database, it is the host interface (IApplication) that plug-ins see, and it rebuilds its
// toolbar after customisation.
//
// Command state: requests are flags (UpdateUI, UpdateTemplateMenu); the work runs once at the next idle
// event. The handlers live in files by menu: main_frame_file_menu.cpp (opening and closing the database),
// main_frame_items_menu.cpp and main_frame_view_menu.cpp (the Items and View commands),
// main_frame_menus.cpp (menu bar, generated blocks), main_frame_toolbar.cpp, main_frame_command_state.cpp
// (idle update and template entries), main_frame_tags.cpp (the tags pane). Panes of subsystems not in
// this build (item view, search pages) are not created.
//
// States: no database (title = base title) <-> one database open (title with its file name), moved by
// OpenDatabase and CloseDatabase. While mDestroying is set no update runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/aui/aui.h>
#include <wx/frame.h>

#include "command_state.h"
#include "customizable_toolbar.h"
#include "storix/db_backend.h"
#include "extension_objects.h"
#include "i_application.h"
#include "menu_layout.h"

class wxMenu;
class wxMenuBar;
class wxTextCtrl;
class wxTreeEvent;
class wxTreeItemId;
class wxTimerEvent;

namespace Korvel
{

class CTreePane;
class CMainTree;
class CItemTree;
class CMainFrameFileTarget;
class IMainTreeDragHost;
class CMonitoredFolderTimer;
class CGlobalHotkeyDispatcher;
class CInstanceChannel;
class CTrayIcon;
class CTagsFrame;
class CItemViewNotebook;
class CSearchResultFrame;
struct SearchParams;
class IRenderer;
class IRendererInitStruct;
class CItemPreviewer;
class IDocument;

class CKvMainFrame : public wxFrame, public ISubscriber, public IApplication, public ICustomizableToolbarHost
{
public:
    CKvMainFrame(const wxString& title, const wxPoint& position, const wxSize& size);
    ~CKvMainFrame() override;

    // Opening and closing (main_frame_file_menu.cpp).
    // Opens the file (isNew: being created, no existence check), with the password when one is given.
    // False when nothing was opened because an error was reported or the user cancelled; true otherwise,
    // also for an empty path. A database still open is refused by the back end and reported.
    bool OpenDatabase(const std::wstring& path, bool isNew, const std::wstring& password = std::wstring());
    // Whether the last OpenDatabase opened nothing because the user cancelled its password prompt (no
    // failure to report).
    bool OpenWasCancelled() const { return mOpenCancelled; }
    // Closes the open database; true when none is open afterwards. askToSave false: the user has just
    // been asked to save (a view may still refuse the close).
    bool CloseDatabase(bool askToSave = true);
    Result DoCloseDatabase();
    // Asks to save modified items (the save-all dialog); false when the user cancelled or a save failed.
    // True while no item view exists or nothing is modified.
    bool SaveChanges();
    // The item view (main_frame_item_view.cpp): null until the first item is shown; made in the centre
    // pane by EnsureItemView; destroyed, with every renderer, when the database closes.
    CItemViewNotebook* GetItemView();
    CItemViewNotebook* EnsureItemView();
    void DestroyItemView();
    // Closes the item's view without saving; nothing when it has none.
    void ForceItemClose(uint32_t itemId);
    // Where the item views of every main window get their renderers (default: the plug-in manager); for
    // test programs whose modules do not render every data type.
    static void SetViewRendererFactory(std::function<IRenderer*(const wxString&, IRendererInitStruct*)> factory);
    // Gives a dialog's previewer this window as the host interface and the views' renderer factory.
    void SetUpPreviewer(CItemPreviewer& previewer);
    // Fills the recent submenu from the recent list.
    void UpdateRecentList();

    // Deletes the branches selected in the list (the main tree when null) to the recycle bin, or for good
    // when permanent, after the confirmation the settings ask for. Stops at the first failure, shown;
    // branches already handled stay deleted.
    void DeleteItems(CItemTree* from, bool permanent);
    // Moves the first selected item of the main tree one place down (true) or up among its siblings.
    void ShiftItem(bool down);
    // Sets the flag to true when a selected node of the main tree is the root; never to false. Always 0.
    Result GetMainTreeSelectionInfo(bool& rootSelected);
    // On the first run of the program for this user: "help.kvd" beside the program, with its first
    // item selected.
    void OnFirstLaunch();
    // The application's event filter: -1 to process normally, 1 handled.
    int FilterEvent(wxEvent& event);
    // "ShowTrayIcon" and "ShowToolbar".
    void ApplySettings();

    // The tags pane (main_frame_tags.cpp): docked at the bottom until the database closes.
    CTagsFrame* CreateTagsFrame();
    void DestroyTagsFrame();
    // Shows the tags pane, made when there is none, with the tag as its only selected one.
    void JumpToTag(const wxString& tag);
    // The window of the first pane, in the docking manager's order, whose window is a T; null when none.
    template <typename T> T* GetAuiWindow()
    {
        wxAuiPaneInfoArray& panes = mAuiManager.GetAllPanes();
        for (size_t i = 0; i < panes.GetCount(); ++i)
            if (T* window = dynamic_cast<T*>(panes[i].window))
                return window;
        return nullptr;
    }

    // Search pages and the workspace (main_frame_search.cpp). Search runs the record in a page: the one its
    // target names, a new one for "_new", else the first page or a new one when there is none.
    void BindSearchCommands();
    void ReleaseSearchCommands();
    void Search(SearchParams& params);
    // Into the database scalar "Workspace" before the database closes, and back after it opened.
    void SaveWorkspace();
    void LoadWorkspace();
    // A new page, docked at once; undocked, it stays hidden until DockSearchFrame.
    CSearchResultFrame* CreateNewSearchFrame(bool docked = true);
    void DockSearchFrame(CSearchResultFrame* page);
    void DestroySearchFrames();
    // The search pages in the docking manager's order, and their pane names.
    std::vector<CSearchResultFrame*> GetSearchPages();
    wxArrayString GetSearchResultFrames();
    bool HasSearchPage();
    void ShowSearchResults();
    void OnSearchBox_Enter(wxCommandEvent& event);
    void OnMenu_File_Search(wxCommandEvent& event);
    void OnMenu_File_SearchAdvanced(wxCommandEvent& event);
    void OnMenu_File_RecycleBin(wxCommandEvent& event);
    void OnMenu_Tools_SearchHere(wxCommandEvent& event);
    void OnDisposeOfSearchResultFrame(wxCommandEvent& event);

    void UpdateUI() { mUpdateUIPending = true; }
    void UpdateTemplateMenu() { mUpdateTemplateMenuPending = true; }

    // Menus and toolbar (main_frame_menus.cpp, main_frame_toolbar.cpp).
    void InitMenus();
    void InitToolbar();
    void ReloadToolbar(CCustomizableToolbar* toolbar) override;
    // The label of the menu entry with the id, without mnemonic and accelerator; empty for an unknown id.
    wxString MenuStringFromId(int id);

    // Command state (main_frame_command_state.cpp).
    void DoUpdateUI();
    void UpdateFileUI();
    void UpdateItemsUI();
    void UpdateToolsUI();
    void UpdateViewUI();
    void UpdateRendererInfo();
    void DoUpdateTemplateMenu();
    void EnableCommand(wxMenu* menu, int id, bool enable);
    void ToggleCheckCommand(wxMenu* menu, int id, bool check);
    // The facts the rules are computed from, read afresh; a failed read of the selected item's
    // recycle-bin children or revisions is put into failure.
    CommandFacts GatherFacts(Result& failure);

    // ISubscriber
    void DbEvent_OnCloseDatabase() override;
    void DbEvent_OnWriteItem(const Item& item, int writeMask) override;
    void DbEvent_OnDeleteBranch(uint32_t rootId, const std::set<uint32_t>& itemIds) override;
    void DbEvent_OnPurgeBranch(uint32_t rootId, const std::set<uint32_t>& itemIds) override;
    void DbEvent_OnMoveBranch(uint32_t itemId, uint32_t newParentId) override;
    void DbEvent_OnCopyBranch(const Item& newRoot) override;
    void DbEvent_OnProgress(uint32_t percent) override;

    // IApplication
    IDbBackend* GetDbBackend() override;
    ISettings* GetSettings() override;
    IPluginManager* GetPluginManager() override;
    Result JumpToItem(uint32_t itemId) override;
    Result ShowItemSelector(uint32_t* itemId) override;
    void ShowStatusText(const std::wstring& text) override;

    // The host's side of the interface, called by other panes. A search result page shows a hit:
    // JumpToItem, then the words highlighted in the current tab's renderer when "HighlightSearch" is on
    // (skipped when there is no view, tab or renderer); JumpToItem's failure is passed back.
    Result JumpToItem_SearchResult(const wxArrayString& words, uint32_t itemId);
    // Before items are copied or cut: offers to save the listed items' unsaved views with the message;
    // false when the user cancelled. True while there is no item view.
    bool SaveIfNeeded(const wxString& message, const std::set<uint32_t>& ids);
    // The renderer of the item view's current tab; null when there is no view, no tab, or the tab shows
    // no item's renderer.
    IRenderer* GetCurrentRenderer();

    // New items, templates, import and export (main_frame_new_items.cpp).
    // Imports the files through the importer of files under the target node (when valid) or as the
    // selection decides: mode 0 for files dropped on the tree, 1 for the monitored folder, whose files the
    // importer renames once imported.
    void ImportFiles(const wxArrayString& files, int mode, const wxTreeItemId& target);
    // The parent item of dropped content: the target node's item, else the one selected item, else 0.
    uint32_t ChooseDropTarget(const wxTreeItemId& target);
    // Adds an item of the data type under the parent and makes its document (frame: the application the
    // document sees, none without a window). Null after a failure, which is shown; an item whose document
    // could not be made is removed again. The new item's id goes into newId (when given) with the
    // document. The caller deletes the document.
    static IDocument* CreateDocumentFromNew(CKvMainFrame* frame, uint32_t parent, const wxString& title,
                                            const wxString& typeId, uint32_t* newId);
    // Removes a new item whose content did not come in (as a file that fails to import leaves none).
    static void DiscardNewItem(uint32_t itemId);

    // The clipboard and drops (main_frame_clipboard.cpp).
    // Puts the selection of the list (the main tree when null) on the clipboard: operation 0 copies, 1 cuts.
    void CopyOrCut(int operation, CItemTree* list);
    void OnTreePane_FileDrop(const wxArrayString& files, const wxTreeItemId& target);
    void OnTreePane_UrlDrop(const wxString& address, const wxTreeItemId& target);
    void OnTreePane_RtfDrop(const std::string& rtf, const wxTreeItemId& target);
    void OnTreePane_TextDrop(const wxString& text, const wxTreeItemId& target);

    // The monitored folder (main_frame_monitored_folder.cpp): the timer, made, subscribed and bound at
    // construction and released before the window unsubscribes; the Tools command that switches it; the
    // tick that imports the folder's new files.
    void CreateMonitoredFolderTimer();
    void ReleaseMonitoredFolderTimer();
    CMonitoredFolderTimer* GetMonitoredFolderTimer() const { return mMonitoredFolderTimer; }
    void OnToggleEnableFolderMonitoring(wxCommandEvent& event);
    void OnMonitoredFolderTimer(wxTimerEvent& event);

    // The global hot keys and the capture (main_frame_capture.cpp): the dispatcher, made first at
    // construction, and the end that hears the other running copies; released in the destructor with the
    // tray balloon. A capture message (action 1: into a new item, 2: into the current tab's item) takes
    // the selected text of the program in front; another action does nothing. BringUp brings this window
    // to the front, as another copy's bring-up key asks.
    void CreateHotkeys();
    void ReleaseHotkeys();
    CGlobalHotkeyDispatcher* GetHotkeyDispatcher() const { return mHotkeyDispatcher; }
    CInstanceChannel* GetInstanceChannel() const { return mInstanceChannel; }
    void HandleGlobalCommand(unsigned long focusWindow, int action);
    void BringUp();

    // Tools and Help commands (main_frame_tools_menu.cpp), bound by BindToolsMenu from the constructor.
    void BindToolsMenu();
    // The automatic update check of the start: runs the updater command when a check is due.
    void CheckForUpdatesWhenDue();
    void OnMenu_Tools_Settings(wxCommandEvent& event);
    void OnMenu_Tools_CustomColumns(wxCommandEvent& event);
    void OnMenu_Tools_ToolCommand(wxCommandEvent& event);
    void OnMenu_Tools_CheckForUpdates(wxCommandEvent& event);
    void OnMenu_Tools_SendErrorReport(wxCommandEvent& event);
    void OnMenu_Tools_Crash(wxCommandEvent& event);
    void OnMenu_Help_Help(wxCommandEvent& event);
    void OnMenu_Help_Website(wxCommandEvent& event);
    void OnMenu_Help_SendEmail(wxCommandEvent& event);

    CTreePane* GetTreePane() const { return mTreePane; }
    CMainTree* GetMainTree() const;
    CCustomizableToolbar* GetToolbar() const { return mToolbar; }
    wxTextCtrl* GetSearchBox() const { return mSearchBox; }
    wxMenu* GetFileMenu() const { return mFileMenu; }
    wxMenu* GetItemsMenu() const { return mItemsMenu; }
    wxMenu* GetViewMenu() const { return mViewMenu; }
    wxMenu* GetToolsMenu() const { return mToolsMenu; }
    wxAuiManager& GetAuiManager() { return mAuiManager; }
    int GetTemplatesStart() const { return mTemplatesStart; }
    const PluginLists& GetPluginLists() const { return mPlugins; }
    bool IsUpdateUIPending() const { return mUpdateUIPending; }
    const wxString& GetBaseTitle() const { return mTitle; }

protected:
    void OnSize(wxSizeEvent& event);
    void OnMenu_File_Exit(wxCommandEvent& event);
    void OnMenu_File_New(wxCommandEvent& event);
    void OnMenu_File_Open(wxCommandEvent& event);
    void OnMenu_File_OpenRecent(wxCommandEvent& event);
    void OnMenu_File_Recent(wxCommandEvent& event);
    void OnMenu_File_Close(wxCommandEvent& event);
    // Save (the save question over every view, then the clean parked views go) and close unchanged
    // items (main_frame_item_view.cpp).
    void OnMenu_File_Save(wxCommandEvent& event);
    void OnMenu_File_CloseClean(wxCommandEvent& event);
    void OnMenu_File_Compact(wxCommandEvent& event);
    void OnMenu_File_Reindex(wxCommandEvent& event);
    void OnMenu_File_PasswordProtect(wxCommandEvent& event);
    void OnMenu_File_Tags(wxCommandEvent& event);
    // File > Icons and Items > Change icon: the icons dialog for the selected items.
    void OnMenu_File_Icons(wxCommandEvent& event);
    // Items commands (main_frame_items_menu.cpp).
    void OnMenu_Items_DeleteItems(wxCommandEvent& event);
    void OnMenu_Items_DeleteItemsPerm(wxCommandEvent& event);
    void OnMenu_Items_ShiftUp(wxCommandEvent& event);
    void OnMenu_Items_ShiftDown(wxCommandEvent& event);
    void OnMenu_Items_Rename(wxCommandEvent& event);
    void OnMenu_Items_LabelFormatting(wxCommandEvent& event);
    void OnMenu_Items_AddRemoveTags(wxCommandEvent& event);
    void OnMenu_Items_Template(wxCommandEvent& event);
    void OnMenu_Items_Undelete(wxCommandEvent& event);
    void OnMenu_Items_Revisions(wxCommandEvent& event);
    // The main tree's context menu: a copy of the Items menu.
    void OnMenu_Items_Show(wxTreeEvent& event);
    // New items, templates, import and export (main_frame_new_items.cpp), bound by BindNewItemCommands.
    void OnMenu_Items_NewItem(wxCommandEvent& event);
    void OnMenu_Items_FromTemplate(wxCommandEvent& event);
    void OnMenu_Items_Import(wxCommandEvent& event);
    void OnMenu_Items_Export(wxCommandEvent& event);
    void BindNewItemCommands();
    // Cut, copy, paste and paste as reference (main_frame_clipboard.cpp), bound by BindClipboardCommands,
    // which also gives the main tree its drop target; FlushClipboard leaves the clipboard's content to the
    // desktop when the window goes.
    void OnMenu_Items_Cut(wxCommandEvent& event);
    void OnMenu_Items_Copy(wxCommandEvent& event);
    void OnMenu_Items_Paste(wxCommandEvent& event);
    void OnMenu_Items_PasteReference(wxCommandEvent& event);
    void BindClipboardCommands();
    void FlushClipboard();
    // Gives the main tree's drags the save question and references (main_frame_drag.cpp).
    void BindMainTreeDrag();
    // View commands (main_frame_view_menu.cpp).
    void OnMenu_Items_Back(wxCommandEvent& event);
    void OnMenu_Items_Forward(wxCommandEvent& event);
    void OnMenu_View_ShowTreePane(wxCommandEvent& event);
    void OnMenu_View_ShowSearchResults(wxCommandEvent& event);
    void OnMenu_View_ToggleShowToolbar(wxCommandEvent& event);
    void OnMenu_View_ExpandAll(wxCommandEvent& event);
    void OnMenu_View_Sort(wxCommandEvent& event);
    void OnJumpToRefSource(wxCommandEvent& event);
    void OnMenu_Tools_CustomToolbar(wxCommandEvent& event);
    void OnSetFocusToTreePane(wxCommandEvent& event);
    void OnSetFocusToItemView(wxCommandEvent& event);
    void OnSetFocusToSearchBox(wxCommandEvent& event);
    // Ctrl+F4: closes the item view's current tab.
    void OnAccel_CloseTab(wxCommandEvent& event);
    void OnSetFocusToFindByName(wxCommandEvent& event);
    void OnTreePane_SelChanged(wxTreeEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnClose(wxCloseEvent& event);

private:
    // The plug-in lists the generated blocks are made from, read once from the plug-in manager.
    static PluginLists ReadPluginLists();
    void AppendMenuLines(wxMenu* menu, const std::vector<MenuLine>& lines);
    // A database read failed during the idle update: shown once per failure (see CRepeatedFailureFilter).
    void ReportIdleFailure(uint32_t itemId, const Result& result);
    void ApplyStates(RuleMenu which, wxMenu* menu);

    wxAuiManager mAuiManager;
    wxMenuBar* mMenuBar = nullptr;
    wxMenu* mFileMenu = nullptr;
    wxMenu* mRecentMenu = nullptr;
    wxMenu* mItemsMenu = nullptr;
    wxMenu* mViewMenu = nullptr;
    wxMenu* mToolsMenu = nullptr;
    CCustomizableToolbar* mToolbar = nullptr;
    wxTextCtrl* mSearchBox = nullptr;
    wxString mTitle;
    CTreePane* mTreePane = nullptr;
    CExtensionObjectsContainer mExtensionObjects;
    CMainFrameFileTarget* mFileDropTarget = nullptr;
    std::unique_ptr<IMainTreeDragHost> mDragHost;
    CTrayIcon* mTrayIcon = nullptr;
    CMonitoredFolderTimer* mMonitoredFolderTimer = nullptr;
    CGlobalHotkeyDispatcher* mHotkeyDispatcher = nullptr;
    CInstanceChannel* mInstanceChannel = nullptr;
    bool mCapturing = false;
    bool mUpdateUIPending = false;
    // While above 0, purges are the program's own (an import's, a discarded new item's): the note about
    // compacting is for the purges the user asks for.
    static inline int sQuietPurges = 0;
    struct QuietPurges
    {
        explicit QuietPurges(int& count) : mCount(count) { ++mCount; }
        ~QuietPurges() { --mCount; }
        QuietPurges(const QuietPurges&) = delete;
        QuietPurges& operator=(const QuietPurges&) = delete;
        int& mCount;
    };
    bool mUpdateTemplateMenuPending = false;
    int mTemplatesStart = -1;
    bool mDestroying = false;
    int mSearchFrameCount = 0;
    bool mOpenCancelled = false;

    PluginLists mPlugins;
    // Set while an idle update runs: a modal box it opens pumps idle events of its own.
    bool mUpdating = false;
    CRepeatedFailureFilter mIdleFailures;
    // The states of the update in progress, applied menu by menu.
    CommandStates mStates;

    wxDECLARE_EVENT_TABLE();
};

// True when a module makes a document for the data type: only then can an item of it be made and filled.
bool DataTypeHasDocument(const wxString& typeId);
// False only when the type's module says it cannot show an item of the type.
bool DataTypeHasView(const wxString& typeId);
// True when a new item of the data type titled "-" takes its title from its document (the plug-in's
// property 0); false when the plug-in does not answer.
bool DataTypeSupportsDash(const wxString& typeId);

} // namespace Korvel
