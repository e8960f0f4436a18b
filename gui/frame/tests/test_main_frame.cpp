// The main window under the harness, in test mode, as a fresh user's first run: it opens with the help
// database in the tree; its menus are the layout built from the command table, with test mode's extra
// command; the command states follow the tree's selection and the open database at idle time; the
// toolbar's customisation is stored and the rebuilt toolbar keeps its search box; a read failure that
// persists through many idle updates shows one error box; a file of another program with NULL titles
// shows every item; a selection whose view fails shows the error.
#include "main_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <unistd.h>

#include <sqlcipher/sqlite3.h>
#include <wx/checklst.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/stockitem.h>
#include <wx/textctrl.h>

#include "command_line.h"
#include "dialog_script.h"
#include "frame_test_env.h"
#include "gui_pump.h"
#include "kv_app.h"
#include "main_tree.h"
#include "main_window_start.h"
#include "plugin_manager.h"
#include "screenshot.h"
#include "settings.h"
#include "temp_dir.h"
#include "tree_fixture.h"
#include "tree_pane.h"
#include "utf.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;
using Testing::PressButton;

class MainFrameTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Testing::UsePrivateFrameSettings();
        // The help database and the modules lie beside the program, which works in its own folder: here a
        // folder of the tests' own, with a copy of the built help and the built modules, so that nothing
        // of the build's program folder is used or held by these tests.
        if (!gTestMode.IsSet())
            gTestMode.Set(true);
        static bool prepared = false;
        if (!prepared)
        {
            prepared = true;
            std::filesystem::create_directories(ProgramFolder());
            std::filesystem::copy_file(std::string(KORVEL_BIN_DIR) + "/help.kvd",
                                       ProgramFolder() + "/help.kvd");
            std::filesystem::create_directory_symlink(std::string(KORVEL_BIN_DIR) + "/plugins",
                                                      ProgramFolder() + "/plugins");
        }
        ASSERT_EQ(chdir(ProgramFolder().c_str()), 0);
    }

    static std::string ProgramFolder() { return Testing::ProgramScratchFolder() + "/program"; }

    void SetUp() override
    {
        DialogScript script;
        // Until a data-type module is built beside the program, the window says that items cannot be shown.
        if (CPluginManager::Instance()->GetPluginsByFlavor(FLAVOR_DATATYPE).empty())
            script.MessageBox(wxID_OK, "Error");
        mFrame = OpenMainWindow(L"Calvanet Max", CommandLine());
        ASSERT_NE(mFrame, nullptr);
        Settle();
    }

    void TearDown() override
    {
        if (mFrame)
            mFrame->Close(true);
        Testing::PumpEvents();
        ASSERT_FALSE(gDb.IsDatabaseOpened());
    }

    // Lets the idle update run.
    void Settle()
    {
        mFrame->UpdateUI();
        ASSERT_TRUE(Testing::PumpUntil([this] { return !mFrame->IsUpdateUIPending(); }));
    }

    CMainTree& Tree() { return *mFrame->GetMainTree(); }

    wxTreeItemId Child(const wxTreeItemId& parent, const wxString& title)
    {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId node = Tree().GetFirstChild(parent, cookie); node.IsOk();
             node = Tree().GetNextChild(parent, cookie))
        {
            if (Tree().GetItemText(node) == title)
                return node;
        }
        ADD_FAILURE() << "no node " << title;
        return wxTreeItemId();
    }

    void Select(std::initializer_list<wxTreeItemId> nodes)
    {
        Tree().UnselectAll();
        for (const wxTreeItemId& node : nodes)
            Tree().SelectItem(node, wxTreeItemId(), false);
        Settle();
    }

    bool MenuEnabled(int id)
    {
        wxMenuItem* item = mFrame->GetMenuBar()->FindItem(id);
        EXPECT_NE(item, nullptr) << id;
        return item && item->IsEnabled();
    }

    CKvMainFrame* mFrame = nullptr;
};

TEST_F(MainFrameTest, AFreshUserSeesTheHelpDatabaseInTheTree)
{
    EXPECT_TRUE(gDb.IsDatabaseOpened());
    EXPECT_EQ(wxString(gDb.GetDbPath()).AfterLast('/'), "help.kvd");
    EXPECT_TRUE(gDb.IsDatabaseReadOnly()) << "the help belongs to the installation";
    EXPECT_EQ(mFrame->GetTitle(), "help (read-only)  - Calvanet Max");
    const wxTreeItemId root = Tree().GetRootItem();
    ASSERT_TRUE(root.IsOk());
    EXPECT_GE(Tree().GetChildrenCount(root, false), 5u);
    wxArrayTreeItemIds selections;
    ASSERT_EQ(Tree().GetSelections(selections), 1u);
    EXPECT_EQ(Tree().GetItemText(selections[0]), "Welcome to Calvanet Max") << "the first item is selected";
    EXPECT_TRUE(mFrame->GetAuiManager().GetPane("Item tree").IsShown());
    EXPECT_TRUE(mFrame->GetAuiManager().GetPane("Toolbar").IsShown());
    // For looking at the window as a user first sees it.
    if (std::getenv("KORVEL_TEST_SCREENSHOTS"))
        Testing::SaveScreenshot(*mFrame, Testing::ScreenshotPath("main_frame_help"));
}

// The bytes of a file, and the names in a folder.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> FolderNames(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A copy of the program that opened the help before the window did, as the Help command starts one, or
// an older one that held it as a writer: neither keeps the window from reading it.
TEST_F(MainFrameTest, TheHelpOpensWhileARunningCopyHoldsIt)
{
    ASSERT_TRUE(mFrame->CloseDatabase());
    CDbBackend writer;
    ASSERT_EQ(writer.OpenDatabase(Utf8ToWide(ProgramFolder() + "/help.kvd"), L"").mResult, RESULT_OK);
    {
        DialogScript script;
        ASSERT_TRUE(mFrame->OpenDatabase(L"help.kvd", false));
    }
    EXPECT_TRUE(gDb.IsDatabaseReadOnly());
    EXPECT_GE(Tree().GetChildrenCount(Tree().GetRootItem(), false), 5u);
    ASSERT_TRUE(mFrame->CloseDatabase());
    EXPECT_EQ(writer.CloseDatabase().mResult, RESULT_OK);
}

// The build's own program folder: its help is opened as the program opens it, browsed and closed, with a
// backup asked for and workspaces on, while another running copy reads it too; the file stays as it was
// to the byte and nothing appears beside it.
TEST_F(MainFrameTest, TheShippedHelpIsOnlyReadAndNothingAppearsBesideIt)
{
    ASSERT_TRUE(mFrame->CloseDatabase());
    const std::string shipped = std::string(KORVEL_BIN_DIR) + "/help.kvd";
    const std::string before = FileBytes(shipped);
    const std::set<std::string> names = FolderNames(KORVEL_BIN_DIR);
    ASSERT_FALSE(before.empty());
    CDbBackend runningCopy;
    ASSERT_EQ(runningCopy.OpenDatabaseReadOnly(Utf8ToWide(shipped), L"").mResult, RESULT_OK);
    ASSERT_TRUE(WriteSettingLong(L"CreateBackups", 1));
    ASSERT_TRUE(WriteSettingLong(L"EnableWorkspaces", 1));
    ASSERT_EQ(chdir(KORVEL_BIN_DIR), 0);
    {
        DialogScript script;
        EXPECT_TRUE(mFrame->OpenDatabase(L"help.kvd", false));
        EXPECT_TRUE(gDb.IsDatabaseReadOnly());
        // Browsing shows no error: every branch is opened and every item selected.
        for (wxTreeItemId node = Tree().GetRootItem(); node.IsOk(); node = Tree().GetNext(node))
        {
            Tree().Expand(node);
            Select({node});
        }
        Settle();
        EXPECT_TRUE(mFrame->CloseDatabase());
    }
    ASSERT_EQ(chdir(ProgramFolder().c_str()), 0);
    WriteSettingLong(L"CreateBackups", 0);
    EXPECT_EQ(runningCopy.CloseDatabase().mResult, RESULT_OK);
    EXPECT_TRUE(FileBytes(shipped) == before) << "the shipped help was changed";
    EXPECT_EQ(FolderNames(KORVEL_BIN_DIR), names);
}

const wxString kFolderType = "Folder|24A1B35E-B391-184F-12C3-FBB2A40B9B37";

// The picture that the module of a data type gives it; not ok without such a module.
wxImage ModulePicture(const wxString& typeId)
{
    CPluginManager* manager = CPluginManager::Instance();
    void* value = nullptr;
    if (!manager->GetPluginProperty(typeId, FLAVOR_DATATYPE, 1, &value) || !value)
        return wxImage();
    wxImage picture = *static_cast<wxImage*>(value);
    manager->Delete(typeId, value);
    return picture;
}

// Whether a node shows the picture, pixel by pixel where the picture is opaque.
void ExpectNodeShows(CItemTree& tree, const wxTreeItemId& node, const wxImage& picture)
{
    const int image = tree.GetItemImage(node);
    ASSERT_GE(image, BUILT_IN_IMAGE_COUNT);
    const wxImage shown = tree.GetImageList()->GetBitmap(image).ConvertToImage();
    ASSERT_EQ(shown.GetSize(), picture.GetSize());
    for (int x = 0; x < picture.GetWidth(); ++x)
        for (int y = 0; y < picture.GetHeight(); ++y)
            if (!picture.HasAlpha() || picture.GetAlpha(x, y) == 255)
                ASSERT_EQ(wxColour(shown.GetRed(x, y), shown.GetGreen(x, y), shown.GetBlue(x, y)),
                          wxColour(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)))
                    << x << "," << y;
}

// The help's folders carry no icon of their own and are never shown before the user clicks them: a
// folder not yet opened shows that it has children and the folder's picture from its module.
TEST_F(MainFrameTest, AFolderNeverVisitedShowsItsExpanderAndItsDataTypesPicture)
{
    const wxTreeItemId items = Child(Tree().GetRootItem(), "Items");
    ASSERT_TRUE(items.IsOk());
    EXPECT_TRUE(Tree().ItemHasChildren(items));
    EXPECT_EQ(Tree().GetChildrenCount(items, false), 0u) << "its children are not read yet";
    const wxImage folder = ModulePicture(kFolderType);
    if (!folder.IsOk())
        GTEST_SKIP() << "no module of folders beside the program";
    ExpectNodeShows(Tree(), items, folder);
}

// Compares a toolkit menu with its layout, entry by entry: kind, id, label with its keystroke, help text,
// check entry, and in test mode a picture only on the Help entry.
void ExpectMenuFollowsLayout(wxMenu* menu, const std::vector<MenuLine>& lines, const std::string& where)
{
    ASSERT_EQ(menu->GetMenuItemCount(), lines.size()) << where;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const MenuLine& line = lines[i];
        const wxMenuItem* item = menu->FindItemByPosition(i);
        const std::string at = where + " #" + std::to_string(i);
        if (line.mKind == MenuLine::Separator)
        {
            EXPECT_TRUE(item->IsSeparator()) << at;
            continue;
        }
        if (line.mKind == MenuLine::Submenu || line.mKind == MenuLine::RecentSubmenu)
        {
            ASSERT_NE(item->GetSubMenu(), nullptr) << at;
            EXPECT_EQ(item->GetItemLabelText(), line.mLabel) << at;
            if (line.mKind == MenuLine::Submenu)
                ExpectMenuFollowsLayout(item->GetSubMenu(), line.mChildren, at);
            continue;
        }
        EXPECT_EQ(item->GetId(), line.mId) << at;
        wxString label = line.mLabel + line.mSuffix;
        if (!line.mKey.IsEmpty())
            label += "\t" + line.mKey.ToString();
        EXPECT_EQ(item->GetItemLabel(), label) << at;
        // The toolkit gives its stock ids (About) a help text of its own where ours is empty.
        if (!(line.mHelp.empty() && wxIsStockID(line.mId)))
        {
            EXPECT_EQ(item->GetHelp(), line.mHelp) << at;
        }
        EXPECT_EQ(item->IsCheckable(), line.mCommandKind == CommandKind::Check) << at;
        EXPECT_EQ(item->GetBitmap().IsOk(), line.mId == ID_HELP)
            << at << " (test mode: only Help has a picture)";
    }
}

TEST_F(MainFrameTest, TheMenusAreTheLayoutOfTheCommandTableWithTestModesCrashEntry)
{
    const std::vector<MenuSpec> layout = BuildMenuLayout(mFrame->GetPluginLists(), true);
    wxMenuBar* bar = mFrame->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), layout.size());
    for (size_t i = 0; i < layout.size(); ++i)
    {
        EXPECT_EQ(bar->GetMenuLabelText(i), layout[i].mTitle);
        ExpectMenuFollowsLayout(bar->GetMenu(i), layout[i].mLines, WideToUtf8(layout[i].mTitle));
    }
    wxMenu* tools = mFrame->GetToolsMenu();
    const wxMenuItem* last = tools->FindItemByPosition(tools->GetMenuItemCount() - 1);
    EXPECT_EQ(last->GetId(), ID_CRASH);
    EXPECT_EQ(last->GetItemLabel(), "Crash!");
    EXPECT_EQ(mFrame->GetTemplatesStart(), static_cast<int>(mFrame->GetPluginLists().mDataTypes.size()));
    EXPECT_EQ(mFrame->MenuStringFromId(ID_NEW_DATABASE), "New database...");
    EXPECT_EQ(mFrame->MenuStringFromId(9999), "");
}

TEST_F(MainFrameTest, CommandStatesFollowTheSelectionAtIdleTime)
{
    const wxTreeItemId root = Tree().GetRootItem();
    const wxTreeItemId first = Child(root, "Welcome to Calvanet Max");
    const wxTreeItemId last = Child(root, "Databases");
    const wxTreeItemId middle = Child(root, "Tags");
    CCustomizableToolbar* toolbar = mFrame->GetToolbar();

    Select({root});
    EXPECT_FALSE(MenuEnabled(ID_DELETE_ITEM));
    EXPECT_FALSE(toolbar->GetToolEnabled(ID_DELETE_ITEM)) << "the toolbar follows the menu";
    EXPECT_FALSE(MenuEnabled(ID_RENAME));
    EXPECT_TRUE(MenuEnabled(ID_PASTE));
    EXPECT_TRUE(MenuEnabled(ID_SEARCH_HERE));
    EXPECT_TRUE(MenuEnabled(ID_EXPAND_ALL));
    EXPECT_TRUE(mFrame->GetMenuBar()->FindItem(ID_SORT_MANUAL)->IsChecked()) << "the root's own order";

    Select({first});
    EXPECT_TRUE(MenuEnabled(ID_RENAME));
    EXPECT_TRUE(MenuEnabled(ID_DELETE_ITEM));
    EXPECT_TRUE(toolbar->GetToolEnabled(ID_DELETE_ITEM));
    EXPECT_FALSE(MenuEnabled(ID_SHIFT_UP)) << "the first child";
    EXPECT_TRUE(MenuEnabled(ID_SHIFT_DOWN));
    EXPECT_TRUE(MenuEnabled(ID_EXPAND_ALL)) << "it has children";
    EXPECT_TRUE(MenuEnabled(ID_IS_TEMPLATE));
    EXPECT_FALSE(mFrame->GetMenuBar()->FindItem(ID_IS_TEMPLATE)->IsChecked());
    EXPECT_FALSE(MenuEnabled(ID_JUMP_TO_REF_SOURCE)) << "no reference";
    EXPECT_FALSE(MenuEnabled(ID_UNDELETE)) << "nothing in its recycle bin";

    Select({last});
    EXPECT_TRUE(MenuEnabled(ID_SHIFT_UP));
    EXPECT_FALSE(MenuEnabled(ID_SHIFT_DOWN)) << "the last child";
    EXPECT_FALSE(MenuEnabled(ID_EXPAND_ALL));

    // A sorted parent allows no shifting at all.
    Tree().GetItemProperties(Item::ROOT).mSortMode = ItemProperties::SORT_ALPHA;
    Select({middle});
    EXPECT_FALSE(MenuEnabled(ID_SHIFT_UP));
    EXPECT_FALSE(MenuEnabled(ID_SHIFT_DOWN));
    Tree().GetItemProperties(Item::ROOT).mSortMode = ItemProperties::SORT_MANUAL;

    Select({first, last});
    EXPECT_FALSE(MenuEnabled(ID_RENAME));
    EXPECT_FALSE(MenuEnabled(ID_PASTE));
    EXPECT_TRUE(MenuEnabled(ID_COPY));

    EXPECT_TRUE(mFrame->CloseDatabase());
    Settle();
    EXPECT_EQ(mFrame->GetTitle(), "Calvanet Max");
    for (int id : {ID_SAVE_DATABASE, ID_CLOSE_DATABASE, ID_TAGS, ID_REINDEX, ID_PASTE, ID_SHOW_TAGS})
        EXPECT_FALSE(MenuEnabled(id)) << id;
    EXPECT_FALSE(toolbar->GetToolEnabled(ID_SAVE_DATABASE));
    EXPECT_FALSE(mFrame->GetSearchBox()->IsEnabled());
    for (int id : {ID_NEW_DATABASE, ID_OPEN_DATABASE, ID_QUIT})
        EXPECT_TRUE(MenuEnabled(id)) << id;
    EXPECT_TRUE(toolbar->GetToolEnabled(ID_NEW_DATABASE));
}

TEST_F(MainFrameTest, TheToolbarsCustomisationIsStoredAndTheRebuiltBarKeepsItsSearchBox)
{
    CCustomizableToolbar* toolbar = mFrame->GetToolbar();
    wxTextCtrl* box = mFrame->GetSearchBox();
    box->SetValue("kept");
    ASSERT_NE(toolbar->FindTool(ID_TAGS), nullptr);
    ASSERT_EQ(toolbar->FindTool(ID_RECYCLE_BIN), nullptr) << "hidden by default";

    DialogScript script;
    script.Interact<CCustomToolbarDlg>(
        [](CCustomToolbarDlg& dialog)
        {
            wxCheckListBox* list = dialog.GetList();
            const int tags = list->FindString("Tags...");
            const int bin = list->FindString("Recycle bin");
            ASSERT_NE(tags, wxNOT_FOUND);
            ASSERT_NE(bin, wxNOT_FOUND);
            list->Check(tags, false);
            list->Check(bin, true);
            PressButton(dialog, wxID_OK);
        },
        "Customize toolbar");
    wxCommandEvent command(wxEVT_MENU, ID_CUSTOM_TOOLBAR);
    mFrame->ProcessWindowEvent(command);

    EXPECT_EQ(toolbar->FindTool(ID_TAGS), nullptr);
    EXPECT_NE(toolbar->FindTool(ID_RECYCLE_BIN), nullptr);
    EXPECT_NE(toolbar->FindControl(ID_SEARCH_BOX), nullptr);
    EXPECT_EQ(mFrame->GetSearchBox(), box);
    EXPECT_EQ(box->GetValue(), "kept");
    long stored = -1;
    CSettingsRaw::Instance()->ReadLong(L"CustomToolbar/Main toolbar/TAGS", stored, false);
    EXPECT_EQ(stored, 0);
    CSettingsRaw::Instance()->ReadLong(L"CustomToolbar/Main toolbar/RECYCLE_BIN", stored, false);
    EXPECT_EQ(stored, 1);
    CSettingsRaw::Instance()->ReadLong(L"CustomToolbar/Main toolbar/OPEN_DATABASE_RECENT", stored, false);
    EXPECT_EQ(stored, 1) << "every row is written";

    // Put back for the other tests.
    CSettingsRaw::Instance()->DeleteValue(L"CustomToolbar/Main toolbar/TAGS");
    CSettingsRaw::Instance()->DeleteValue(L"CustomToolbar/Main toolbar/RECYCLE_BIN");
}

// Opens a new database of the test's own in the window.
void OpenOwnDatabase(CKvMainFrame* frame, const std::string& path)
{
    ASSERT_TRUE(frame->CloseDatabase());
    ASSERT_TRUE(frame->OpenDatabase(Utf8ToWide(path), true));
}

// An item whose icon is taken away shows its data type's picture again, though the write names only
// the icon.
TEST_F(MainFrameTest, AnItemThatLosesItsIconShowsItsDataTypesPicture)
{
    const wxImage folder = ModulePicture(kFolderType);
    if (!folder.IsOk())
        GTEST_SKIP() << "no module of folders beside the program";
    Testing::TempDir dir;
    OpenOwnDatabase(mFrame, dir.File("icons.kvd"));
    Item item;
    item.KeyText_() = L"box";
    item.DataType_() = kFolderType.ToStdWstring();
    item.IconId_() = Testing::AddPictureIcon(gDb, 200, 10, 10);
    ASSERT_EQ(gDb.AddItem(item).mResult, RESULT_OK);
    Settle();
    const wxTreeItemId node = Child(Tree().GetRootItem(), "box");
    EXPECT_EQ(Testing::PictureColour(Tree(), node), wxColour(200, 10, 10));

    Testing::WriteIconId(gDb, item.ItemId_(), 0);
    ExpectNodeShows(Tree(), node, folder);
}

// A second connection renames the table of items under the open database, so every later read of
// children fails the same way.
void BreakChildrenReads(const std::string& path)
{
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &connection), SQLITE_OK);
    char* error = nullptr;
    const int rc =
        sqlite3_exec(connection, "ALTER TABLE items RENAME TO items_gone", nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(connection);
}

TEST_F(MainFrameTest, AReadFailureThatPersistsShowsOneBoxNotOnePerIdleEvent)
{
    Testing::TempDir dir;
    const std::string path = dir.File("broken.kvd");
    OpenOwnDatabase(mFrame, path);
    Item item;
    item.KeyText_() = L"one";
    ASSERT_EQ(gDb.AddItem(item).mResult, RESULT_OK);
    Settle();
    const wxTreeItemId node = Child(Tree().GetRootItem(), "one");
    Select({node});

    BreakChildrenReads(path);
    DialogScript script;
    script.MessageBox(wxID_OK, "Error");
    for (int i = 0; i < 5; ++i)
        Settle();
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_FALSE(MenuEnabled(ID_IS_TEMPLATE)) << "the template flag could not be read either";
}

// A file written by another program, whose titles, data types, authors and formatting may be NULL: the
// window opens it and its tree lists every item, at the root and below.
TEST_F(MainFrameTest, AForeignFileWithNullTitlesOpensAndListsEveryItem)
{
    Testing::TempDir dir;
    const std::string path = dir.File("foreign.kvd");
    OpenOwnDatabase(mFrame, path);
    auto add = [](const wchar_t* title, uint32_t parent)
    {
        Item item;
        item.KeyText_() = title;
        item.ParentId_() = parent;
        EXPECT_EQ(gDb.AddItem(item).mResult, RESULT_OK);
        return item.ItemId_();
    };
    const uint32_t a = add(L"A", 0);
    const uint32_t b = add(L"emptied", 0);
    const uint32_t c = add(L"C", 0);
    const uint32_t b1 = add(L"b1", b);
    const uint32_t b2 = add(L"emptied", b);
    const uint32_t b3 = add(L"b3", b);
    ASSERT_TRUE(mFrame->CloseDatabase());

    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &connection), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(connection,
                                "UPDATE Items SET KeyText=NULL, Formatting=NULL, Author=NULL, DataType=NULL "
                                "WHERE KeyText='emptied'",
                                nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(connection);

    DialogScript script;
    ASSERT_TRUE(mFrame->OpenDatabase(Utf8ToWide(path), true));
    Settle();
    const wxTreeItemId root = Tree().GetKvRoot();
    ASSERT_TRUE(root.IsOk());
    EXPECT_EQ(Tree().GetChildrenCount(root, false), 3u);
    for (uint32_t id : {a, b, c})
        EXPECT_TRUE(Tree().GetNode(id).IsOk()) << id;
    ASSERT_TRUE(Tree().GetNode(b).IsOk());
    Tree().Expand(Tree().GetNode(b));
    Settle();
    EXPECT_EQ(Tree().GetChildrenCount(Tree().GetNode(b), false), 3u);
    for (uint32_t id : {b1, b2, b3})
        EXPECT_TRUE(Tree().GetNode(id).IsOk()) << id;
    if (std::getenv("KORVEL_TEST_SCREENSHOTS"))
        Testing::SaveScreenshot(*mFrame, Testing::ScreenshotPath("main_frame_null_titles"));
}

uint32_t AddTemplate(const std::wstring& title, uint32_t iconId = 0)
{
    Item item;
    item.KeyText_() = title;
    item.IconId_() = iconId;
    EXPECT_EQ(gDb.AddItem(item).mResult, RESULT_OK);
    // Adding leaves the template flag alone; it is written as the Template command writes it.
    item.IsTemplate_() = true;
    uint32_t revision = 0;
    EXPECT_EQ(gDb.WriteItem(item, 0x80, false, revision).mResult, RESULT_OK);
    return item.ItemId_();
}

TEST_F(MainFrameTest, TemplateEntriesFollowTheDatabaseUpToFiftyAtIdleTime)
{
    wxMenu* items = mFrame->GetItemsMenu();
    const size_t withoutTemplates = items->GetMenuItemCount();
    Testing::TempDir dir;
    OpenOwnDatabase(mFrame, dir.File("templates.kvd"));
    // The first one names an icon the database does not hold: its entry comes without a picture.
    const uint32_t first = AddTemplate(L"T00", 999);
    for (int i = 1; i < 60; ++i)
        AddTemplate(wxString::Format("T%02d", i).ToStdWstring());
    mFrame->UpdateTemplateMenu();
    Settle();

    const int start = mFrame->GetTemplatesStart();
    EXPECT_TRUE(items->FindItemByPosition(start)->IsSeparator());
    EXPECT_EQ(items->GetMenuItemCount(), withoutTemplates + 1 + 50);
    for (int id = FIRST_TEMPLATE_ID; id < FIRST_TEMPLATE_ID + ID_BLOCK_SIZE; ++id)
        EXPECT_EQ(items->FindItemByPosition(start + 1 + (id - FIRST_TEMPLATE_ID))->GetId(), id);
    EXPECT_EQ(items->FindItem(FIRST_TEMPLATE_ID + ID_BLOCK_SIZE), nullptr);
    const wxMenuItem* entry = items->FindItem(FIRST_TEMPLATE_ID);
    EXPECT_EQ(entry->GetItemLabel(), "Template: T00");
    EXPECT_FALSE(entry->GetBitmap().IsOk());
    EXPECT_EQ(entry->GetHelp(), "Insert a new item from a template as a child of the selected item.");

    // A renamed template shows its new title after the next idle update.
    ASSERT_EQ(Testing::WriteTitle(gDb, first, L"Renamed").mResult, RESULT_OK);
    Settle();
    EXPECT_EQ(items->FindItem(FIRST_TEMPLATE_ID)->GetItemLabel(), "Template: Renamed");
    EXPECT_EQ(items->GetMenuItemCount(), withoutTemplates + 1 + 50);

    // Closing the database removes the block and its separator.
    ASSERT_TRUE(mFrame->CloseDatabase());
    Settle();
    EXPECT_EQ(items->GetMenuItemCount(), withoutTemplates);
    EXPECT_EQ(items->FindItem(FIRST_TEMPLATE_ID), nullptr);
}

TEST_F(MainFrameTest, ProgressAndPurgeNotesGoToTheirStatusFields)
{
    mFrame->DbEvent_OnProgress(50);
    EXPECT_EQ(mFrame->GetStatusBar()->GetStatusText(2), "50%");
    mFrame->DbEvent_OnProgress(100);
    EXPECT_EQ(mFrame->GetStatusBar()->GetStatusText(2), "");

    Testing::TempDir dir;
    OpenOwnDatabase(mFrame, dir.File("purge.kvd"));
    Item item;
    item.KeyText_() = L"gone";
    ASSERT_EQ(gDb.AddItem(item).mResult, RESULT_OK);
    Settle();
    ASSERT_EQ(gDb.PurgeBranch(item.ItemId_()).mResult, RESULT_OK);
    EXPECT_TRUE(mFrame->GetStatusBar()->GetStatusText(0).StartsWith("Note: Purging does not decrease"));
    EXPECT_TRUE(mFrame->IsUpdateUIPending());
}

TEST_F(MainFrameTest, DeletingAsksAsTheSettingsSayAndTakesEachBranchOnce)
{
    Testing::TempDir dir;
    OpenOwnDatabase(mFrame, dir.File("delete.kvd"));
    Item parent;
    parent.KeyText_() = L"parent";
    ASSERT_EQ(gDb.AddItem(parent).mResult, RESULT_OK);
    Item child;
    child.KeyText_() = L"child";
    child.ParentId_() = parent.ItemId_();
    ASSERT_EQ(gDb.AddItem(child).mResult, RESULT_OK);
    Item other;
    other.KeyText_() = L"other";
    ASSERT_EQ(gDb.AddItem(other).mResult, RESULT_OK);
    Settle();
    const wxTreeItemId parentNode = Child(Tree().GetRootItem(), "parent");
    Tree().Expand(parentNode);
    Select({parentNode, Child(parentNode, "child")});

    {
        DialogScript script;
        script.MessageBox(wxID_NO, "Delete");
        mFrame->DeleteItems(nullptr, false);
    }
    std::set<uint32_t> deleted;
    ASSERT_EQ(gDb.GetChildren(Item::ROOT, deleted, IItem::DELETED).mResult, RESULT_OK);
    EXPECT_TRUE(deleted.empty()) << "No deletes nothing";

    {
        DialogScript script;
        script.MessageBox(wxID_YES, "Delete");
        mFrame->DeleteItems(nullptr, false);
    }
    ASSERT_EQ(gDb.GetChildren(Item::ROOT, deleted, IItem::DELETED).mResult, RESULT_OK);
    EXPECT_EQ(deleted, std::set<uint32_t>{parent.ItemId_()}) << "the child goes with its parent's branch";

    // With the confirmation switched off a permanent deletion asks nothing.
    WriteSettingLong(L"ConfirmItemDeletePerm", 0);
    Settle();
    Select({Child(Tree().GetRootItem(), "other")});
    mFrame->DeleteItems(nullptr, true);
    EXPECT_FALSE(gDb.ItemExists(other.ItemId_()));
    WriteSettingLong(L"ConfirmItemDeletePerm", 1);
}

TEST_F(MainFrameTest, ShiftingMovesTheSelectedItemAmongItsSiblings)
{
    Testing::TempDir dir;
    OpenOwnDatabase(mFrame, dir.File("shift.kvd"));
    for (const wchar_t* title : {L"a", L"b", L"c"})
    {
        Item item;
        item.KeyText_() = title;
        ASSERT_EQ(gDb.AddItem(item).mResult, RESULT_OK);
    }
    Settle();
    Select({Child(Tree().GetRootItem(), "a")});
    mFrame->ShiftItem(true);
    Settle();
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = Tree().GetFirstChild(Tree().GetRootItem(), cookie);
    EXPECT_EQ(Tree().GetItemText(first), "b");
}

TEST_F(MainFrameTest, ApplyingTheSettingsShowsOrHidesTheToolbarPane)
{
    WriteSettingLong(L"ShowToolbar", 0);
    mFrame->ApplySettings();
    EXPECT_FALSE(mFrame->GetAuiManager().GetPane("Toolbar").IsShown());
    WriteSettingLong(L"ShowToolbar", 1);
    mFrame->ApplySettings();
    EXPECT_TRUE(mFrame->GetAuiManager().GetPane("Toolbar").IsShown());
}

TEST_F(MainFrameTest, TheExtraMouseButtonsAreSwallowedWithoutAnItemView)
{
    wxMouseEvent back(wxEVT_AUX1_DOWN);
    wxMouseEvent forward(wxEVT_AUX2_DCLICK);
    wxMouseEvent plain(wxEVT_LEFT_DOWN);
    EXPECT_EQ(MainWindowFilterEvent(mFrame, back), 1);
    EXPECT_EQ(MainWindowFilterEvent(mFrame, forward), 1);
    EXPECT_EQ(MainWindowFilterEvent(mFrame, plain), -1);
    EXPECT_EQ(MainWindowFilterEvent(nullptr, back), -1) << "no window yet";
}

// A selection whose item cannot be shown: the view's maker throws the failure, as a module's may.
class FrameSelectionTest : public Testing::FrameOnDiskTest
{
protected:
    void TearDown() override
    {
        CKvMainFrame::SetViewRendererFactory([](const wxString&, IRendererInitStruct* init) -> IRenderer*
                                             { return new Testing::CEmptyTestView(init); });
        FrameOnDiskTest::TearDown();
    }

    // The window's item view keeps the maker it was made with: the code thrown is read at each rendering.
    void ThrowOnRendering(Results code)
    {
        mThrown = code;
        CKvMainFrame::SetViewRendererFactory([this](const wxString&, IRendererInitStruct*) -> IRenderer*
                                             { throw Result(mThrown); });
    }

    Results mThrown = RESULT_OK;
};

TEST_F(FrameSelectionTest, AFailedRenderingShowsTheErrorBoxAndTheRootsFailureNone)
{
    const std::wstring path = mDir.WFile("selection.kvd");
    uint32_t first = 0;
    uint32_t second = 0;
    {
        CDbBackend db;
        ASSERT_EQ(db.OpenDatabase(path, L"").mResult, RESULT_OK);
        first = Add(db, 0, L"first");
        second = Add(db, 0, L"second");
    }
    ASSERT_TRUE(mFrame->OpenDatabase(path, false));
    ThrowOnRendering(ERR_FILE_READ);
    {
        DialogScript script;
        script.MessageBox(wxID_OK, "Error");
        Select({first});
        ASSERT_TRUE(script.Done());
        EXPECT_EQ(script.Shown().at(0).message, "Could not read from file. ");
    }
    ThrowOnRendering(ERR_ROOT);
    {
        DialogScript none;
        Select({second});
    }
    EXPECT_TRUE(mFrame->CloseDatabase());
}

} // namespace
} // namespace Korvel
