// The revisions and recycle-bin dialogs on a real temporary database with korvel.kvp's views: undelete
// and purge (selected, all, and by someone else while the dialog is open), the root's recycle bin,
// reverting to a revision and purging revisions, which selections preview again, a preview that fails,
// and a read-only preview of a file item without content that asks nothing.
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include "dialog_script.h"
#include "gui_pump.h"
#include "i_application.h"
#include "i_plugin_windows.h"
#include "item_previewer.h"
#include "item_tree.h"
#include "kv_app.h"
#include "plugin_manager.h"
#include "revisions_dlg.h"
#include "screenshot.h"
#include "storix/db_backend.h"
#include "storix/records.h"
#include "temp_dir.h"
#include "test_process.h"
#include "undelete_dlg.h"
#include "utf.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// A type is given as a name, a bar and a GUID. AddFolder compares its type argument with this
// pointer and not with the text, so a test passes the constant itself: an equal string at another
// address would get no folder content.
const wchar_t* const kFolderType = L"Folder|24A1B35E-B391-184F-12C3-FBB2A40B9B37";
const wchar_t* const kFileType = L"File|E7BCA505-2EDB-59C7-7FD5-5527949EFE30";

// The least a previewer needs of an application: the global database and the plugin manager are
// the real ones, the settings are null, and jumping or selecting does nothing. ShowItemSelector
// leaves its out parameter unwritten.
class CNoApplication : public IApplication
{
public:
    IDbBackend* GetDbBackend() override { return &gDb; }
    ISettings* GetSettings() override { return nullptr; }
    IPluginManager* GetPluginManager() override { return CPluginManager::Instance(); }
    Result JumpToItem(uint32_t) override { return Result(); }
    Result ShowItemSelector(uint32_t*) override { return Result(); }
};

// Points the user and system settings at the scratch folder, so a test run does not depend on the
// settings of whoever starts it. The environment belongs to the process, so the static flag lets
// the first test set it for the later ones.
void UsePrivateSettingsOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::string& dir = ProgramScratchFolder();
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("KORVEL_SYSTEM_CONFIG_DIR", (dir + "/system").c_str(), 1);
    unsetenv("KorvelRegKey");
}

// A folder's stored content: version 1, then the description's UTF-8 bytes with their length.
std::string FolderBlob(const std::string& description)
{
    // The version takes two bytes, low byte first.
    std::string bytes = {1, 0};
    const uint32_t n = static_cast<uint32_t>(description.size());
    // The length takes four bytes, low byte first, whatever the byte order of the machine: "one"
    // gives 3 0 0 0 and a text of 300 bytes gives 0x2c 1 0 0.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
    // An empty description still gives six bytes, so a folder without text has content, while a
    // file item that was never written has none.
    return bytes + description;
}

// Gives each test its own folder, database file and parent frame. The database object and the
// plugin manager are global, so TearDown has to close and delete them before the next test sets
// them up. Dialogs are locals of the test bodies and so are gone before TearDown closes the
// database they listen to.
class SplitDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first, so that whatever reads the environment later in the set-up already sees the
        // private folders.
        UsePrivateSettingsOnce();
        mPreviousDir = wxGetCwd();
        std::filesystem::create_directories(mDir.File("program/plugins"));
        // The module goes into "plugins" below the folder that becomes the working directory on
        // the next line; both have to be in place before a test asks for a renderer.
        std::filesystem::copy_file(KV_STANDARD_MODULE, mDir.File("program/plugins/korvel.kvp"));
        ASSERT_TRUE(wxSetWorkingDirectory(wxString::FromUTF8(mDir.File("program"))));
        ASSERT_FALSE(IsError(gDb.OpenDatabase(Utf8ToWide(mDir.File("bin.kvd")), L"")));
        mFrame = new wxFrame(nullptr, wxID_ANY, "Dialogs", wxDefaultPosition, wxSize(900, 700));
        mFrame->Show();
        PumpEvents();
    }
    void TearDown() override
    {
        // The frame is null when an ASSERT in SetUp returned early, because gtest runs TearDown
        // even then.
        if (mFrame)
            mFrame->Destroy();
        // Destroy only marks a top-level window for deletion; the event loop deletes it. Pumping
        // here lets that happen while the database is still open.
        PumpEvents();
        gDb.CloseDatabase();
        CPluginManager::DeleteInstance();
        // The members are destroyed after TearDown, so the process has left the temporary folder
        // by the time mDir goes away.
        wxSetWorkingDirectory(mPreviousDir);
    }

    // Adds an item below a parent, where 0 is the root, and returns the id that AddItem put into
    // the item. A folder gets its content at once and without a revision, so its revision list
    // starts empty. For another type the text is ignored and the item stays without content.
    uint32_t AddFolder(const std::wstring& title, uint32_t parent = 0, const std::string& text = "",
                       const wchar_t* type = kFolderType)
    {
        Item item;
        item.ParentId_() = parent;
        item.KeyText_() = title;
        item.DataType_() = type;
        EXPECT_FALSE(IsError(gDb.AddItem(item)));
        if (type == kFolderType)
            Write(item.ItemId_(), text, false);
        return item.ItemId_();
    }
    // The new revision's id (0 without one).
    uint32_t Write(uint32_t id, const std::string& text, bool makeRevision)
    {
        // Only the id and the data are filled in, as this write is about the content alone. With
        // makeRevision the old content goes into the revision: on a page holding "one", writing
        // "two" returns an id that reads back "one".
        Item item;
        item.ItemId_() = id;
        const std::string bytes = FolderBlob(text);
        item.Data_().SetData(reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<int32_t>(bytes.size()));
        uint32_t revision = 0;
        EXPECT_FALSE(IsError(gDb.WriteItem(item, 0x10, makeRevision, revision)));
        return revision;
    }
    std::string Content(uint32_t id)
    {
        Item item;
        EXPECT_FALSE(IsError(gDb.ReadItem(id, item, 0x40)));
        // The length has to be passed along, because folder content contains zero bytes from its
        // second byte on and would be cut there as a C string. An item without content gives an
        // empty string.
        const CBlob& data = item.Data_();
        return std::string(reinterpret_cast<const char*>(data.GetData()),
                           static_cast<size_t>(data.GetLength()));
    }
    // The mask says which fields are wanted: the tests pass 0x4 when they look at the status alone
    // and 0x5 when they also look at the parent.
    Item Read(uint32_t id, int32_t mask)
    {
        Item item;
        EXPECT_FALSE(IsError(gDb.ReadItem(id, item, mask)));
        return item;
    }
    // Asks the database and not the dialog, so a test can hold the listed ids against what is
    // really stored. The status picks normal children or revisions.
    std::set<uint32_t> Children(uint32_t id, int32_t status)
    {
        std::set<uint32_t> ids;
        EXPECT_FALSE(IsError(gDb.GetChildren(id, ids, status)));
        return ids;
    }
    // The ids of the list's nodes below a node, in their order.
    static std::vector<uint32_t> ListedUnder(CItemTree* list, uint32_t id)
    {
        std::vector<uint32_t> ids;
        // The cookie carries the position from GetFirstChild to GetNextChild, so both calls need
        // the same one. Only direct children are visited, which is enough as entries sit right
        // below the item.
        wxTreeItemIdValue cookie;
        const wxTreeItemId node = list->GetNode(id);
        for (wxTreeItemId c = list->GetFirstChild(node, cookie); c.IsOk();
             c = list->GetNextChild(node, cookie))
            ids.push_back(list->GetNodeItemId(c));
        return ids;
    }
    // As clicks do: the first id replaces the selection, the others join it.
    static void Select(CSplitDialogBase& dialog, const std::vector<uint32_t>& ids)
    {
        CItemTree* list = dialog.GetList();
        bool first = true;
        for (uint32_t id : ids)
        {
            // The last argument clears the other selected nodes. For {a, gone} the first call
            // passes true and leaves a alone selected, the second passes false and adds gone. An
            // empty list changes nothing.
            list->SelectItem(list->GetNode(id), wxTreeItemId(), first);
            first = false;
        }
        // Whatever the dialog leaves to the event loop is done before the caller looks at buttons
        // or the previewer.
        PumpEvents();
    }
    // As a Ctrl+click does: the node joins the selection.
    static void AddToSelection(CSplitDialogBase& dialog, uint32_t id)
    {
        // Unlike Select with two ids, this starts from a selection whose events were already
        // pumped, so the dialog has seen the single node before the second joins it.
        dialog.GetList()->SelectItem(dialog.GetList()->GetNode(id), wxTreeItemId(), false);
        PumpEvents();
    }
    // Sends the command straight to the dialog and past the button, so it arrives even when the
    // button is disabled. The handler has finished when this returns, including any message box it
    // shows, so a script for that box must be set up before.
    static void Press(wxWindow& dialog, int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(&dialog);
        dialog.ProcessWindowEvent(event);
    }
    // A picture of the dialog for looking at, when pictures are asked for: the screen is read back, so the
    // server gets a moment to draw what was mapped (nothing is decided by it).
    static void Picture(wxDialog& dialog, const char* name)
    {
        if (!std::getenv("KORVEL_TEST_SCREENSHOTS"))
            return;
        PumpUntil([&] { return dialog.IsShownOnScreen(); });
        dialog.Raise();
        dialog.Refresh();
        // The condition is never true, so the 300 milliseconds are what ends this wait.
        PumpUntil([] { return false; }, std::chrono::milliseconds(300));
        SaveScreenshot(dialog, ScreenshotPath(name));
    }
    // Counts the renderers the previewer makes.
    void CountRenderers(CSplitDialogBase& dialog)
    {
        // Has to be called before the first selection, or a preview would be made without the
        // application and without being counted. The factory still hands on to the plugin manager,
        // so the views are real ones. It keeps a pointer to the fixture, which outlives the
        // dialogs.
        dialog.GetPreviewer()->SetApplication(&mApplication);
        dialog.GetPreviewer()->SetRendererFactory(
            [this](const wxString& typeId, IRendererInitStruct* init)
            {
                ++mRenderersMade;
                EXPECT_TRUE(init->GetReadOnly());
                return CPluginManager::Instance()->CreateRenderer(typeId, init);
            });
    }

    TempDir mDir;
    wxString mPreviousDir;
    CNoApplication mApplication;
    wxFrame* mFrame = nullptr;
    // Counts over all dialogs of a test; a test that compares two dialogs sets it back to 0 in
    // between.
    int mRenderersMade = 0;
};

TEST_F(SplitDialogTest, UndeleteRestoresADeletedBranchUnderItsParentAndTheListFollowsEveryChange)
{
    const uint32_t a = AddFolder(L"A");
    const uint32_t a1 = AddFolder(L"A1", a, "first child");
    const uint32_t a1a = AddFolder(L"A1a", a1);
    const uint32_t a2 = AddFolder(L"A2", a);
    // Deleting the branch takes A1a along with A1, yet the dialog for A lists just A1 and A2, the
    // direct children.
    ASSERT_FALSE(IsError(gDb.DeleteBranch(a1)));
    ASSERT_FALSE(IsError(gDb.DeleteBranch(a2)));

    CUndeleteDlg dialog(mFrame, a, wxDefaultPosition, wxSize(550, 550));
    CountRenderers(dialog);
    CItemTree* list = dialog.GetList();
    EXPECT_EQ(ListedUnder(list, a), (std::vector<uint32_t>{a1, a2}));
    EXPECT_EQ(dialog.GetListedIds(), (std::set<uint32_t>{a1, a2}));
    EXPECT_TRUE(dialog.GetButton(CUndeleteDlg::ID_UNDELETE_ALL)->IsEnabled());
    EXPECT_FALSE(dialog.GetButton(CUndeleteDlg::ID_UNDELETE_SELECTED)->IsEnabled());

    Select(dialog, {a1});
    EXPECT_NE(dialog.GetPreviewer()->GetRenderer(), nullptr);
    EXPECT_TRUE(dialog.GetButton(CUndeleteDlg::ID_PURGE_SELECTED)->IsEnabled());
    Press(dialog, CUndeleteDlg::ID_UNDELETE_SELECTED);
    EXPECT_EQ(Read(a1, 0x5).Status_(), IItem::NORMAL);
    EXPECT_EQ(Read(a1, 0x5).ParentId_(), a);
    EXPECT_EQ(Read(a1a, 0x4).Status_(), IItem::NORMAL) << "the whole branch comes back";
    EXPECT_EQ(Children(a, IItem::NORMAL), (std::set<uint32_t>{a1}));
    EXPECT_FALSE(list->GetNode(a1).IsOk());
    // The test does not reload the dialog: the entry left the tree and the id set through the
    // undelete itself.
    EXPECT_EQ(dialog.GetListedIds(), (std::set<uint32_t>{a2}));

    // Someone else purges the other one while the dialog is open: it leaves the list as well.
    ASSERT_FALSE(IsError(gDb.PurgeBranch(a2)));
    EXPECT_FALSE(gDb.ItemExists(a2));
    EXPECT_TRUE(ListedUnder(list, a).empty());
    EXPECT_TRUE(dialog.GetListedIds().empty());
    // No events are pumped after the purge, so the button states checked next rest on this call.
    dialog.UpdateUI();
    EXPECT_FALSE(dialog.GetButton(CUndeleteDlg::ID_UNDELETE_ALL)->IsEnabled());
    EXPECT_FALSE(dialog.GetButton(CUndeleteDlg::ID_PURGE_ALL)->IsEnabled());
}

TEST_F(SplitDialogTest, TheRootsRecycleBinUndeletesOneAndPurgeAllTakesOnlyWhatIsStillListed)
{
    const uint32_t x = AddFolder(L"X");
    const uint32_t y = AddFolder(L"Y");
    const uint32_t z = AddFolder(L"Z");
    // Never deleted, so it is not listed and has to survive "purge all".
    const uint32_t kept = AddFolder(L"Kept");
    for (uint32_t id : {x, y, z})
        ASSERT_FALSE(IsError(gDb.DeleteBranch(id)));

    CUndeleteDlg dialog(mFrame, 0, wxDefaultPosition, wxSize(550, 550));
    CountRenderers(dialog);
    CItemTree* list = dialog.GetList();
    EXPECT_EQ(list->GetItemText(list->GetKvRoot()), "Root item");
    EXPECT_EQ(ListedUnder(list, 0), (std::vector<uint32_t>{x, y, z}));
    // The root itself offers nothing to act on.
    Select(dialog, {0});
    EXPECT_EQ(dialog.CreateContextMenu(), nullptr);
    EXPECT_EQ(mRenderersMade, 0) << "the root is not previewed";

    Select(dialog, {x});
    ASSERT_NE(dialog.CreateContextMenu(), nullptr);
    Press(dialog, CUndeleteDlg::ID_UNDELETE_SELECTED);
    // X is a live item again by now. Walking the ids listed when the dialog opened would purge it;
    // walking those still listed takes Y and Z only.
    Press(dialog, CUndeleteDlg::ID_PURGE_ALL);
    EXPECT_EQ(Read(x, 0x4).Status_(), IItem::NORMAL);
    EXPECT_FALSE(gDb.ItemExists(y));
    EXPECT_FALSE(gDb.ItemExists(z));
    EXPECT_TRUE(gDb.ItemExists(kept));
    EXPECT_TRUE(ListedUnder(list, 0).empty());
}

TEST_F(SplitDialogTest, ASingleDeletedItemOfTheRootCanBeTakenWithAll)
{
    const uint32_t only = AddFolder(L"Only");
    ASSERT_FALSE(IsError(gDb.DeleteBranch(only)));
    CUndeleteDlg dialog(mFrame, 0, wxDefaultPosition, wxSize(550, 550));
    CountRenderers(dialog);
    EXPECT_TRUE(dialog.GetButton(CUndeleteDlg::ID_UNDELETE_ALL)->IsEnabled());
    EXPECT_TRUE(dialog.GetButton(CUndeleteDlg::ID_PURGE_ALL)->IsEnabled());
    // Nothing is selected here: "all" depends on what is listed, and one entry is enough.
    Press(dialog, CUndeleteDlg::ID_UNDELETE_ALL);
    EXPECT_EQ(Read(only, 0x4).Status_(), IItem::NORMAL);
}

TEST_F(SplitDialogTest, TheItemItselfIsNeverPurgedOrUndeletedFromItsOwnDialog)
{
    const uint32_t a = AddFolder(L"A");
    const uint32_t gone = AddFolder(L"Gone", a);
    const uint32_t live = AddFolder(L"Live", a);
    ASSERT_FALSE(IsError(gDb.DeleteBranch(gone)));
    CUndeleteDlg dialog(mFrame, a, wxDefaultPosition, wxSize(550, 550));
    CountRenderers(dialog);
    // One entry plus the item itself makes a mixed selection, and that turns off the menu and the
    // commands for the selection, though the entry alone would allow them.
    Select(dialog, {a, gone});
    EXPECT_EQ(dialog.CreateContextMenu(), nullptr);
    EXPECT_FALSE(dialog.GetButton(CUndeleteDlg::ID_PURGE_SELECTED)->IsEnabled());
    // Sent all the same (a key, a stale menu): the live item and its branch stay.
    Press(dialog, CUndeleteDlg::ID_PURGE_SELECTED);
    EXPECT_TRUE(gDb.ItemExists(a));
    EXPECT_TRUE(gDb.ItemExists(live));
    // The command does nothing at all for a mixed selection; it does not pick out the deleted
    // entry and purge that.
    EXPECT_TRUE(gDb.ItemExists(gone));
}

TEST_F(SplitDialogTest, RevertGivesTheOldContentAndANewRevisionOfWhatWasThere)
{
    const uint32_t p = AddFolder(L"Page", 0, "one");
    // Each write keeps what it replaces: r1 holds "one", r2 holds "two", and the page itself ends
    // with "three".
    const uint32_t r1 = Write(p, "two", true);
    const uint32_t r2 = Write(p, "three", true);
    ASSERT_NE(r1, 0u);
    ASSERT_NE(r2, 0u);
    ASSERT_EQ(Content(r1), FolderBlob("one"));

    CRevisionsDlg dialog(mFrame, p, wxDefaultPosition, wxSize(550, 550));
    CountRenderers(dialog);
    CItemTree* list = dialog.GetList();
    EXPECT_EQ(ListedUnder(list, p), (std::vector<uint32_t>{r2, r1})) << "newest first";
    EXPECT_TRUE(list->IsExpanded(list->GetNode(p)));
    EXPECT_TRUE(dialog.GetPurgeAllButton()->IsEnabled());
    EXPECT_FALSE(dialog.GetRevertButton()->IsEnabled());

    Select(dialog, {r1});
    EXPECT_TRUE(dialog.GetRevertButton()->IsEnabled());
    EXPECT_NE(dialog.GetPreviewer()->GetRenderer(), nullptr);
    DialogScript script;
    // Set up before the press, because the confirmation box appears and is answered inside it.
    script.MessageBox(wxID_OK, "Restore revision");
    Press(dialog, CRevisionsDlg::ID_REVERT);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(Content(p), FolderBlob("one"));
    EXPECT_EQ(Read(p, 0x4).Status_(), IItem::NORMAL);
    const std::set<uint32_t> revisions = Children(p, IItem::REVISION);
    ASSERT_EQ(revisions.size(), 3u);
    // Newer revisions have higher ids and the set is ascending, so its last element is the one the
    // revert made.
    const uint32_t r3 = *revisions.rbegin();
    EXPECT_EQ(Content(r3), FolderBlob("three")) << "what was there before the revert";
    EXPECT_EQ(Content(r1), FolderBlob("one")) << "the revision reverted to stays";
    EXPECT_EQ(ListedUnder(list, p), (std::vector<uint32_t>{r3, r2, r1}));
    EXPECT_EQ(dialog.GetListedIds(), revisions);
}

// An item added without content and saved later has a first revision without any content; reverting to
// it empties the item like any other revert, with no error box.
TEST_F(SplitDialogTest, ARevisionWithoutContentRevertsLikeAnyOther)
{
    const uint32_t p = AddFolder(L"Attachment", 0, "", kFileType);
    ASSERT_EQ(Content(p), "");
    // AddFolder writes no content for a file type, so what this first write replaces, and the
    // revision keeps, is zero bytes.
    const uint32_t empty = Write(p, "bytes", true);
    ASSERT_NE(empty, 0u);
    ASSERT_EQ(Content(empty), "");

    CRevisionsDlg dialog(mFrame, p, wxDefaultPosition, wxSize(550, 550));
    CountRenderers(dialog);
    Select(dialog, {empty});
    ASSERT_TRUE(dialog.GetRevertButton()->IsEnabled());
    DialogScript script;
    script.MessageBox(wxID_OK, "Restore revision");
    Press(dialog, CRevisionsDlg::ID_REVERT);
    EXPECT_TRUE(script.Done());
    // The confirmation is the single box allowed; the count would show a second one.
    ASSERT_EQ(script.Shown().size(), 1u) << "no error box before the confirmation";
    EXPECT_EQ(Content(p), "");
    EXPECT_EQ(Read(p, 0x4).Status_(), IItem::NORMAL);
    const std::set<uint32_t> revisions = Children(p, IItem::REVISION);
    ASSERT_EQ(revisions.size(), 2u);
    EXPECT_EQ(Content(*revisions.rbegin()), FolderBlob("bytes")) << "what was there before the revert";
    EXPECT_EQ(dialog.GetListedIds(), revisions);
}

TEST_F(SplitDialogTest, RevisionsArePurgedSelectedOrAllAndTheItemStays)
{
    const uint32_t p = AddFolder(L"Page", 0, "one");
    const uint32_t r1 = Write(p, "two", true);
    const uint32_t r2 = Write(p, "three", true);
    CRevisionsDlg dialog(mFrame, p, wxDefaultPosition, wxSize(550, 550));
    CountRenderers(dialog);
    Select(dialog, {r2});
    Press(dialog, CRevisionsDlg::ID_PURGE_SELECTED);
    EXPECT_FALSE(gDb.ItemExists(r2));
    EXPECT_EQ(ListedUnder(dialog.GetList(), p), (std::vector<uint32_t>{r1}));
    Press(dialog, CRevisionsDlg::ID_PURGE_ALL);
    EXPECT_FALSE(gDb.ItemExists(r1));
    EXPECT_TRUE(gDb.ItemExists(p));
    // Purging revisions leaves the present content alone: the page still holds what the last write
    // gave it.
    EXPECT_EQ(Content(p), FolderBlob("three"));
    EXPECT_TRUE(ListedUnder(dialog.GetList(), p).empty());
    EXPECT_FALSE(dialog.GetPurgeAllButton()->IsEnabled());

    // Nothing but the item: no menu, and the item is not purged by "selected".
    Select(dialog, {p});
    EXPECT_EQ(dialog.CreateContextMenu(), nullptr);
    EXPECT_FALSE(dialog.GetPurgeSelectedButton()->IsEnabled());
    Press(dialog, CRevisionsDlg::ID_PURGE_SELECTED);
    EXPECT_TRUE(gDb.ItemExists(p));
}

// Both halves select one entry, add a second and return to the first. Two selected entries preview
// nothing. The revisions dialog then still has the first one shown and makes no new renderer, so
// the count stays 1; the recycle bin makes it again and reaches 2.
TEST_F(SplitDialogTest, GoingBackToTheLastPreviewReloadsInTheRecycleBinButNotInTheRevisions)
{
    const uint32_t p = AddFolder(L"Page", 0, "one");
    const uint32_t r1 = Write(p, "two", true);
    const uint32_t r2 = Write(p, "three", true);
    {
        CRevisionsDlg dialog(mFrame, p, wxDefaultPosition, wxSize(550, 550));
        CountRenderers(dialog);
        Select(dialog, {r1});
        AddToSelection(dialog, r2);
        EXPECT_FALSE(dialog.GetRevertButton()->IsEnabled());
        EXPECT_TRUE(dialog.GetPurgeSelectedButton()->IsEnabled());
        Select(dialog, {r1});
        EXPECT_EQ(mRenderersMade, 1);
        // The item itself previews its present content.
        Select(dialog, {p});
        EXPECT_EQ(mRenderersMade, 2);
    }
    mRenderersMade = 0;
    const uint32_t d1 = AddFolder(L"D1");
    const uint32_t d2 = AddFolder(L"D2");
    ASSERT_FALSE(IsError(gDb.DeleteBranch(d1)));
    ASSERT_FALSE(IsError(gDb.DeleteBranch(d2)));
    CUndeleteDlg dialog(mFrame, 0, wxDefaultPosition, wxSize(550, 550));
    CountRenderers(dialog);
    Select(dialog, {d1});
    AddToSelection(dialog, d2);
    Select(dialog, {d1});
    EXPECT_EQ(mRenderersMade, 2);
}

TEST_F(SplitDialogTest, APreviewThatFailsKeepsTheLastOneAndAFileWithoutContentAsksNothing)
{
    const uint32_t good = AddFolder(L"Good");
    // No view can be made for this type, so selecting the item leads to the error box expected
    // below.
    const uint32_t odd = AddFolder(L"Odd", 0, "", L"Nothing|00000000-0000-0000-0000-000000000000");
    const uint32_t file = AddFolder(L"Empty file", 0, "", kFileType);
    for (uint32_t id : {good, odd, file})
        ASSERT_FALSE(IsError(gDb.DeleteBranch(id)));
    CUndeleteDlg dialog(mFrame, 0, wxDefaultPosition, wxSize(550, 550));
    // Sets the application only and leaves the previewer's own way of making renderers in place,
    // as nothing is counted here.
    dialog.GetPreviewer()->SetApplication(&mApplication);
    dialog.Show();
    Select(dialog, {good});
    IRenderer* shown = dialog.GetPreviewer()->GetRenderer();
    ASSERT_NE(shown, nullptr);
    DialogScript script;
    script.MessageBox(wxID_OK, "Error");
    Select(dialog, {odd});
    EXPECT_TRUE(script.Done());
    // The same pointer as before: the failed preview did not replace the view that was showing.
    EXPECT_EQ(dialog.GetPreviewer()->GetRenderer(), shown);
    // A file item without a file would ask for one in an editable view; in the preview it asks nothing
    // (the script fails on any dialog).
    Select(dialog, {file});
    // More rounds of the event loop, so that a question asked with a delay would still come up
    // while the script is watching.
    PumpEvents();
    PumpEvents();
    EXPECT_NE(dialog.GetPreviewer()->GetRenderer(), shown);
    EXPECT_EQ(Read(file, 0x4).Status_(), IItem::DELETED);
}

// Adds an item with two revisions and two deleted children, so that either dialog has more than
// one entry to list when it is shown modally.
class ModalSplitDialogTest : public SplitDialogTest
{
protected:
    void SetUp() override
    {
        // Opens the database that the lines below write to, so it has to run first.
        SplitDialogTest::SetUp();
        mItem = AddFolder(L"Meeting notes", 0, "Agenda: first draft");
        // This revision holds "Agenda: first draft", the text the write replaced. The id of the
        // second revision is not needed.
        mRevision = Write(mItem, "Agenda: second draft", true);
        Write(mItem, "Agenda: final", true);
        mDeleted = AddFolder(L"Old ideas", mItem, "Ideas we dropped");
        const uint32_t older = AddFolder(L"Older ideas", mItem, "More of them");
        ASSERT_FALSE(IsError(gDb.DeleteBranch(mDeleted)));
        ASSERT_FALSE(IsError(gDb.DeleteBranch(older)));
    }
    uint32_t mItem = 0, mRevision = 0, mDeleted = 0;
};

TEST_F(ModalSplitDialogTest, TheRevisionsDialogShowsModallyAndClosesWithOk)
{
    DialogScript script;
    // Registered before ShowModal, which returns only once the dialog is closed. The callback runs
    // while the dialog is open and has to press OK itself, or the test would wait there.
    script.Interact<CRevisionsDlg>(
        [&](CRevisionsDlg& dialog)
        {
            dialog.GetPreviewer()->SetApplication(&mApplication);
            Select(dialog, {mRevision});
            Picture(dialog, "revisions_dialog");
            PressButton(dialog, wxID_OK);
        },
        "View or restore item revisions");
    CRevisionsDlg dialog(mFrame, mItem, wxDefaultPosition, wxSize(550, 550));
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(script.Done());
}

TEST_F(ModalSplitDialogTest, TheRecycleBinDialogShowsModallyAndClosesWithOk)
{
    DialogScript script;
    script.Interact<CUndeleteDlg>(
        [&](CUndeleteDlg& dialog)
        {
            dialog.GetPreviewer()->SetApplication(&mApplication);
            Select(dialog, {mDeleted});
            Picture(dialog, "recycle_bin_dialog");
            PressButton(dialog, wxID_OK);
        },
        "Undelete or purge deleted items");
    // The item's own recycle bin is opened and not the root's, since the deleted folders were its
    // children.
    CUndeleteDlg dialog(mFrame, mItem, wxDefaultPosition, wxSize(550, 550));
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(Read(mDeleted, 0x4).Status_(), IItem::DELETED) << "closing changes nothing";
}

} // namespace
