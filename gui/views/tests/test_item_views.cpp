// The item view on a real temporary database, with korvel.kvp's folder view and reference type and a
// test view of this program's own: showing, parking and finding renderers again, the history, locked
// tabs, references (a loop among them), the info panel, the save-all dialog (revisions, a failed save,
// going to an item), and the reactions to purges, deletions and the end of the notebook.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "choice_dialog.h"
#include "dialog_script.h"
#include "gui_pump.h"
#include "i_application.h"
#include "i_init_structs.h"
#include "item_view_frame.h"
#include "item_view_notebook.h"
#include "kv_app.h"
#include "standard_types.h"
#include "storix/db_backend.h"
#include "plugin_exports.h"
#include "plugin_manager.h"
#include "save_all_dlg.h"
#include "save_all_list.h"
#include "settings.h"
#include "storix/records.h"
#include "tags_text_ctrl.h"
#include "temp_dir.h"
#include "test_process.h"
#include "utf.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

const wchar_t* const kTestType = L"Test view|0F3C6A52-0000-4000-8000-000000000001";
const wchar_t* const kFolderType = L"Folder|24A1B35E-B391-184F-12C3-FBB2A40B9B37";

// A view whose edits, saves and failures the test decides.
class CTestRenderer : public IRenderer
{
public:
    explicit CTestRenderer(IRendererInitStruct* init) : IRenderer(init), mItemId(init->GetItemId())
    {
        // Constructions minus destructions, so a test can tell a renderer that was really
        // destroyed from one that only left the notebook's store.
        ++sLive;
    }
    ~CTestRenderer() override { --sLive; }
    Result Load() override
    {
        ++mLoads;
        return Result();
    }
    Result Save(bool makeRevision) override
    {
        // Recorded before the failure switch is looked at, so a save that fails still counts as an
        // attempt.
        mSaves.push_back(makeRevision);
        if (mFailSave)
            return Result(ERR_INTERNAL);
        Item item;
        item.ItemId_() = mItemId;
        const std::string bytes = "saved";
        item.Data_().SetData(reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<int32_t>(bytes.size()));
        const Result r = gDb.WriteItem(item, 0x10, makeRevision, mRevision);
        // As with a real view, a failed write leaves the edits marked as unsaved.
        if (!IsError(r))
            mDirty = false;
        return r;
    }
    bool IsDirty() override { return mDirty; }
    void Delete() override { Destroy(); }

    static int sLive;
    uint32_t mItemId;
    bool mDirty = false;
    bool mFailSave = false;
    int mLoads = 0;
    std::vector<bool> mSaves;
    uint32_t mRevision = 0;
};
// Shared by all the tests of the process; a renderer that outlived its test would upset the exact
// counts in later ones.
int CTestRenderer::sLive = 0;

class CTestApplication : public IApplication
{
public:
    IDbBackend* GetDbBackend() override { return &gDb; }
    ISettings* GetSettings() override { return nullptr; }
    IPluginManager* GetPluginManager() override { return CPluginManager::Instance(); }
    // Only records the request. When a test sees an item shown after a jump, the notebook itself
    // showed it.
    Result JumpToItem(uint32_t itemId) override
    {
        mJumps.push_back(itemId);
        return Result();
    }
    Result ShowItemSelector(uint32_t*) override { return Result(); }
    std::vector<uint32_t> mJumps;
};

// Points the settings at a scratch folder so that the tests neither read nor change those of the
// user. The environment belongs to the whole process, so it is set on the first test and left
// alone afterwards.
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

class ItemViewTest : public ::testing::Test
{
protected:
    // The order matters: the module is copied and the working directory changed before anything
    // can ask for a plugin, and the database is open before the notebook is built on it. The
    // factory and the reference source are set before any test renders an item.
    void SetUp() override
    {
        UsePrivateSettingsOnce();
        mPreviousDir = wxGetCwd();
        std::filesystem::create_directories(mDir.File("program/plugins"));
        std::filesystem::copy_file(KV_STANDARD_MODULE, mDir.File("program/plugins/korvel.kvp"));
        ASSERT_TRUE(wxSetWorkingDirectory(wxString::FromUTF8(mDir.File("program"))));
        ASSERT_FALSE(IsError(gDb.OpenDatabase(Utf8ToWide(mDir.File("views.kvd")), L"")));
        mFrame = new wxFrame(nullptr, wxID_ANY, "Item views", wxDefaultPosition, wxSize(900, 600));
        mNotebook = new CItemViewNotebook(mFrame, &gDb, &mApplication);
        // Only the test type is made here; folders, rich text and the rest come from the real
        // plugin manager, so these tests also cover the module's own views.
        mNotebook->SetRendererFactory(
            [this](const wxString& typeId, IRendererInitStruct* init) -> IRenderer*
            {
                if (typeId == kTestType)
                {
                    auto* renderer = new CTestRenderer(init);
                    mTestRenderers.push_back(renderer);
                    return renderer;
                }
                return CPluginManager::Instance()->CreateRenderer(typeId, init);
            });
        mNotebook->SetReferenceSource([this](uint32_t id, uint32_t& target) { return SourceOf(id, target); });
        mFrame->Show();
        PumpEvents();
    }
    // Takes things down in the reverse order of their use: the windows first, then the database
    // they read, then the plugin manager that made some of the renderers.
    void TearDown() override
    {
        // Null when an assertion in SetUp stopped it before the frame was made; TearDown runs even
        // then.
        if (mFrame)
            mFrame->Destroy();
        // A top-level window is deleted only once events are processed, so without this the views
        // would outlive the database closed next.
        PumpEvents();
        gDb.CloseDatabase();
        CPluginManager::DeleteInstance();
        wxSetWorkingDirectory(mPreviousDir);
    }

    // Returns the id found in the item after the insert. A failed insert is reported but does not
    // stop the test, since the helper has to return a value.
    uint32_t AddItem(const std::wstring& title, const std::wstring& type, uint32_t parent = 0)
    {
        Item item;
        item.ParentId_() = parent;
        item.KeyText_() = title;
        item.DataType_() = type;
        EXPECT_FALSE(IsError(gDb.AddItem(item)));
        return item.ItemId_();
    }
    // Makes a document of the reference type bound to the item. The init structure is needed only
    // during creation and is released here; the document belongs to the caller, who must call
    // Delete on it.
    IDocument* ReferenceDocument(uint32_t id)
    {
        DocumentInitStruct* init = CPluginManager::Instance()->CreateDocumentInitStruct();
        init->GetApplication() = &mApplication;
        init->GetItemId() = id;
        IDocument* document = CPluginManager::Instance()->CreateDocument(kTypeReference, init);
        init->Delete();
        return document;
    }
    uint32_t AddReference(const std::wstring& title, uint32_t source)
    {
        const uint32_t id = AddItem(title, kTypeReference);
        SetReference(id, source);
        return id;
    }
    void SetReference(uint32_t id, uint32_t source)
    {
        IDocument* document = ReferenceDocument(id);
        // This assertion leaves only the helper, not the test that called it; it is here to keep
        // the lines below from using a null document.
        ASSERT_NE(document, nullptr);
        EXPECT_FALSE(IsError(document->SetProperty(KV_PROPERTY_SOURCE_ITEM_ID, &source)));
        EXPECT_FALSE(IsError(document->Save(false)));
        document->Delete();
    }
    // The notebook's way to learn where a reference points. The target is written only when a
    // value was read; after a failure, or a success without a value, it keeps what the caller put
    // there.
    Result SourceOf(uint32_t id, uint32_t& target)
    {
        IDocument* document = ReferenceDocument(id);
        if (!document)
            return Result(ERR_INTERNAL);
        Result r = document->Load();
        void* value = nullptr;
        if (!IsError(r))
            r = document->GetProperty(KV_PROPERTY_SOURCE_ITEM_ID, &value);
        if (!IsError(r) && value)
        {
            target = *static_cast<uint32_t*>(value);
            // The value was allocated by the document and must go back to it before the document
            // is deleted.
            document->FreeMemory(value);
        }
        document->Delete();
        return r;
    }
    // Null both for an item without a renderer and for one whose view comes from the module,
    // because the cast fails for those.
    CTestRenderer* TestRendererOf(uint32_t id)
    {
        const auto i = mNotebook->GetRenderers().Find(id);
        return i == mNotebook->GetRenderers().NotFound() ? nullptr
                                                         : dynamic_cast<CTestRenderer*>(i->second.renderer);
    }
    IRenderer* RendererOf(uint32_t id)
    {
        const auto i = mNotebook->GetRenderers().Find(id);
        return i == mNotebook->GetRenderers().NotFound() ? nullptr : i->second.renderer;
    }
    std::vector<std::wstring> TabTexts() const
    {
        std::vector<std::wstring> texts;
        for (size_t i = 0; i < mNotebook->GetPageCount(); ++i)
            texts.push_back(mNotebook->GetPageText(i).ToStdWstring());
        return texts;
    }

    TempDir mDir;
    wxString mPreviousDir;
    CTestApplication mApplication;
    wxFrame* mFrame = nullptr;
    CItemViewNotebook* mNotebook = nullptr;
    // Pointers are added and never removed, so an entry may point to a destroyed renderer. Use the
    // size, which tells how many were ever made.
    std::vector<CTestRenderer*> mTestRenderers;
};

TEST_F(ItemViewTest, ShowingAnotherItemParksTheRendererAndBackBringsTheSameOneWithItsEdits)
{
    const uint32_t a = AddItem(L"Folder A", kFolderType);
    const uint32_t b = AddItem(L"Test B", kTestType);
    mNotebook->RenderItem(a, false);
    ASSERT_EQ(mNotebook->GetPageCount(), 1u);
    IRenderer* folderView = RendererOf(a);
    ASSERT_NE(folderView, nullptr);
    // The folder view's text field is reached by its window id, and the cast checks that it is a
    // text control. Typing there makes a real view dirty, not just the test's own.
    auto* description = dynamic_cast<wxTextCtrl*>(folderView->FindWindow(10020));
    ASSERT_NE(description, nullptr);
    description->SetValue("unsaved words");
    EXPECT_TRUE(mNotebook->IsDirty(a));

    mNotebook->RenderItem(b, false);
    EXPECT_EQ(mNotebook->GetPageCount(), 1u);
    // The page count stays 1 while the item changes: the tab was reused, not replaced by another.
    EXPECT_EQ(mNotebook->GetCurrentTab()->GetItemId(), b);
    // Parked: hidden, a child of the notebook, still in the store.
    EXPECT_EQ(folderView->GetParent(), mNotebook);
    EXPECT_FALSE(folderView->IsShown());
    EXPECT_EQ(mNotebook->GetRenderers().size(), 2u);
    EXPECT_TRUE(mNotebook->GetHistory().IsBackAvailable());

    mNotebook->Back();
    // The same pointer as before, so the view was brought back and not made anew; the text checked
    // below could not have survived a fresh load.
    EXPECT_EQ(RendererOf(a), folderView);
    EXPECT_EQ(mNotebook->GetCurrentTab()->GetRenderer(), folderView);
    EXPECT_EQ(folderView->GetParent(), mNotebook->GetCurrentTab());
    EXPECT_TRUE(folderView->IsShown());
    EXPECT_EQ(description->GetValue(), "unsaved words");
    EXPECT_TRUE(mNotebook->IsDirty(a));
    // Back also tells the application, once, which item it went to, so that the rest of the
    // program can follow.
    EXPECT_EQ(mApplication.mJumps, std::vector<uint32_t>{a});
    EXPECT_EQ(TabTexts(), std::vector<std::wstring>{L"Folder A"});

    mNotebook->Forward();
    EXPECT_EQ(mNotebook->GetCurrentTab()->GetRenderer(), TestRendererOf(b));
    // Forward found the parked view of b; a second one would make this 2.
    EXPECT_EQ(mTestRenderers.size(), 1u);
    // Going back and forward moves within the history and adds nothing to it: still a, then b.
    EXPECT_EQ(mNotebook->GetHistory().GetEntries(), (std::vector<uint32_t>{a, b}));
}

TEST_F(ItemViewTest, ALockedTabKeepsItsItemAndNewItemsGoToTheNextUnlockedTabOrANewOne)
{
    const uint32_t a = AddItem(L"Alpha", kTestType);
    const uint32_t b = AddItem(L"Beta", kTestType);
    // One character over the limit for a tab text: 31 letters are shown as the first 30 and three
    // dots.
    const uint32_t c = AddItem(std::wstring(31, L'c'), kTestType);
    mNotebook->RenderItem(a, false);
    mNotebook->ToggleLockCurrentTab();
    EXPECT_EQ(TabTexts(), std::vector<std::wstring>{L"#Alpha"});
    mNotebook->RenderItem(b, false);
    EXPECT_EQ(TabTexts(), (std::vector<std::wstring>{L"#Alpha", L"Beta"}));
    // The locked tab was the current one when b was rendered, so b had to open a second tab.
    EXPECT_EQ(mNotebook->GetTab(0)->GetItemId(), a);
    // From the unlocked tab the next item replaces Beta there.
    mNotebook->RenderItem(c, false);
    EXPECT_EQ(TabTexts(), (std::vector<std::wstring>{L"#Alpha", std::wstring(30, L'c') + L"..."}));
    // An item a tab shows selects that tab, locked or not.
    mNotebook->RenderItem(a, false);
    EXPECT_EQ(mNotebook->GetSelection(), 0);
    EXPECT_EQ(mNotebook->GetPageCount(), 2u);
    // A renamed item keeps the mark in front of its new title; unlocking removes only the mark.
    Item renamed;
    renamed.ItemId_() = a;
    renamed.KeyText_() = L"Alpha 2";
    uint32_t revision = 0;
    // Only the database is written here, and no call is made to the notebook; the tab has to learn
    // the new title from the change itself.
    ASSERT_FALSE(IsError(gDb.WriteItem(renamed, 0x1, false, revision)));
    EXPECT_EQ(TabTexts().at(0), L"#Alpha 2");
    // Acts on the first tab, which became current when a was rendered again above.
    mNotebook->ToggleLockCurrentTab();
    EXPECT_EQ(TabTexts().at(0), L"Alpha 2");
    // A new tab when asked for: the middle button or Alt.
    mNotebook->RenderItem(b, true);
    EXPECT_EQ(mNotebook->GetPageCount(), 3u);
    EXPECT_EQ(mNotebook->GetCurrentTab()->GetItemId(), b);
}

TEST_F(ItemViewTest, AReferenceShowsItsTargetAndALoopOfReferencesIsReportedInsteadOfFollowedForever)
{
    const uint32_t a = AddItem(L"Target", kTestType);
    const uint32_t ref = AddReference(L"To target", a);
    mNotebook->RenderItem(ref, false);
    EXPECT_EQ(mNotebook->GetCurrentTab()->GetItemId(), a);
    // The history holds the target and not the reference, so going back later does not have to
    // resolve it again.
    EXPECT_EQ(mNotebook->GetHistory().GetEntries(), std::vector<uint32_t>{a});
    EXPECT_EQ(TabTexts(), std::vector<std::wstring>{L"Target"});

    const uint32_t first = AddReference(L"First", a);
    const uint32_t second = AddReference(L"Second", first);
    // Closes the loop. It takes a second write because the first reference had to exist before the
    // second could point to it: first leads to second, and second back to first.
    SetReference(first, second);
    {
        // Answers the one message box expected. The inner scope ends this script before the next
        // one starts.
        DialogScript script;
        script.MessageBox(wxID_OK, "Error");
        mNotebook->RenderItem(first, false);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].message, "This reference points to an item that does not exist.");
    }
    // The tab stays open without an item instead of keeping Target, which it showed before the
    // failed reference.
    EXPECT_EQ(TabTexts(), std::vector<std::wstring>{L"<no item>"});
    EXPECT_EQ(mNotebook->GetCurrentTab()->GetItemId(), 0u);
    EXPECT_TRUE(mNotebook->GetCurrentTab()->IsShowingNull());

    // A deleted target.
    ASSERT_FALSE(IsError(gDb.DeleteBranch(a)));
    {
        DialogScript script;
        script.MessageBox(wxID_OK, "Error");
        mNotebook->RenderItem(ref, false);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_NE(script.Shown()[0].message.Find("deleted item"), wxNOT_FOUND);
    }
}

// Rich text that the editor cannot read is reported once, by the editor, with what it means for the item;
// the view is refused (so that no save can store its empty text over what the item holds) and no second
// box calls it an internal error.
TEST_F(ItemViewTest, UnreadableRichTextIsReportedInOneBoxAndTheItemKeepsItsContent)
{
    const uint32_t id = AddItem(L"Broken letter", kTypeRtf);
    // Two groups are opened and none is closed.
    const std::string broken = "{\\rtf1 {\\b never closed";
    {
        // Stores the text through the document and not through the editor, as the editor could not
        // have produced it. The document is expected to accept it without complaint.
        DocumentInitStruct* init = CPluginManager::Instance()->CreateDocumentInitStruct();
        init->GetApplication() = &mApplication;
        init->GetItemId() = id;
        IDocument* document = CPluginManager::Instance()->CreateDocument(kTypeRtf, init);
        init->Delete();
        ASSERT_NE(document, nullptr);
        // The property takes a pointer to non-const data; the string outlives the call and the
        // save below.
        EXPECT_FALSE(IsError(document->SetProperty("RTF", const_cast<char*>(broken.c_str()))));
        EXPECT_FALSE(IsError(document->Save(false)));
        document->Delete();
    }
    {
        DialogScript script;
        script.MessageBox(wxID_OK, "Error");
        mNotebook->RenderItem(id, false);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].message,
                  "Could not write to the text editor. The data will not be displayed.");
    }
    // The refused view is not left in the store, where a later save could find it.
    EXPECT_EQ(RendererOf(id), nullptr);
    Item stored;
    ASSERT_FALSE(IsError(gDb.ReadItem(id, stored, 0x40)));
    // The item still has data after the failed showing, so nothing wrote an empty text over it.
    EXPECT_GT(stored.Data_().GetLength(), 0);
}

TEST_F(ItemViewTest, TheInfoPanelsButtonsAreOffWithoutAnItemAndSaveTheTagsOfTheShownOne)
{
    const uint32_t a = AddItem(L"Tagged", kTestType);
    const uint32_t b = AddItem(L"Other", kTestType);
    mNotebook->AddTab("empty", 0);
    // The panel belongs to the tab and not to the item. The pointer stays good below because the
    // same tab goes on to show a, then b, then nothing.
    CInfoPanel* panel = mNotebook->GetCurrentTab()->GetInfoPanel();
    EXPECT_FALSE(panel->GetSaveButton()->IsEnabled());
    EXPECT_FALSE(panel->GetMoreButton()->IsEnabled());
    EXPECT_FALSE(panel->GetTagsLine()->IsEnabled());

    mNotebook->RenderItem(a, false);
    EXPECT_TRUE(panel->GetSaveButton()->IsEnabled());
    EXPECT_TRUE(panel->GetMoreButton()->IsEnabled());
    panel->GetTagsLine()->ChangeValue("red, Blue");
    wxCommandEvent click(wxEVT_BUTTON, CInfoPanel::ID_SAVE_TAGS);
    // The click is handed straight to the button's handler, which needs no mouse and has finished
    // when the call returns.
    panel->GetSaveButton()->GetEventHandler()->ProcessEvent(click);
    Item item;
    ASSERT_FALSE(IsError(gDb.ReadItem(a, item, 0x10)));
    // Looks for one tag only, so the check does not depend on how the list of tags is joined when
    // stored.
    EXPECT_NE(item.Tags_().find(L"red"), std::wstring::npos) << item.Tags_();

    // An unsaved edit of the tags is offered for saving before the tab shows another item.
    panel->GetTagsLine()->ChangeValue("green");
    {
        DialogScript script;
        // The answer is No, so the edit must be dropped and the item must keep the tags saved
        // above.
        script.MessageBox(wxID_NO, "Calvanet Max");
        mNotebook->RenderItem(b, false);
        EXPECT_EQ(script.Shown().size(), 1u);
    }
    ASSERT_FALSE(IsError(gDb.ReadItem(a, item, 0x10)));
    EXPECT_EQ(item.Tags_().find(L"green"), std::wstring::npos);
    // Without an item nothing is offered and "..." goes off with "Save tags".
    mNotebook->GetCurrentTab()->SetNullRenderer();
    EXPECT_FALSE(panel->GetMoreButton()->IsEnabled());
    EXPECT_FALSE(panel->GetSaveButton()->IsEnabled());
}

TEST_F(ItemViewTest, TheSaveAllDialogSavesTheMarkedItemsWithAndWithoutARevision)
{
    const uint32_t a = AddItem(L"Plain save", kTestType);
    const uint32_t b = AddItem(L"Save with revision", kTestType);
    const uint32_t c = AddItem(L"Clean", kTestType);
    // All three go through one tab, so a and b end up parked and only c is shown. The dialog
    // therefore has to find unsaved edits in views that no tab displays.
    mNotebook->RenderItem(a, false);
    mNotebook->RenderItem(b, false);
    mNotebook->RenderItem(c, false);
    TestRendererOf(a)->mDirty = true;
    TestRendererOf(b)->mDirty = true;
    EXPECT_TRUE(mNotebook->IsAnyDirty());

    // Set up before ShowModal, which does not return until the dialog is closed; the steps given
    // here run while it is open.
    DialogScript script;
    script.Interact<CSaveAllDlg>(
        [&](CSaveAllDlg& dialog)
        {
            CSaveAllList* list = dialog.GetList();
            // Only the modified items are listed, both marked for saving, neither for a revision.
            EXPECT_TRUE(list->GetNode(a).IsOk());
            EXPECT_TRUE(list->GetNode(b).IsOk());
            EXPECT_FALSE(list->GetNode(c).IsOk());
            EXPECT_TRUE(list->GetItemCheck(a, CSaveAllList::kSaveColumn));
            EXPECT_FALSE(list->GetItemCheck(a, CSaveAllList::kRevisionColumn));
            list->ToggleCell(list->GetNode(b), CSaveAllList::kRevisionColumn);
            EXPECT_TRUE(list->GetItemCheck(b, CSaveAllList::kRevisionColumn));
            PressButton(dialog, CSaveAllDlg::ID_SAVE);
        });
    // Built only after the views were made dirty, because the rows are chosen by what the
    // renderers report. The null set stands for every renderer.
    CSaveAllDlg dialog(mFrame, *mNotebook, nullptr);
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(TestRendererOf(a)->mSaves, std::vector<bool>{false});
    EXPECT_EQ(TestRendererOf(b)->mSaves, std::vector<bool>{true});
    EXPECT_TRUE(TestRendererOf(c)->mSaves.empty());
    // The revision number starts at 0 and stays so for a plain save; only the save that asked for
    // a revision brings one back.
    EXPECT_EQ(TestRendererOf(a)->mRevision, 0u);
    EXPECT_NE(TestRendererOf(b)->mRevision, 0u);
    EXPECT_FALSE(mNotebook->IsAnyDirty());
    // The content write reloaded the saved views, the parked one as well.
    EXPECT_GE(TestRendererOf(a)->mLoads, 2);
    EXPECT_GE(TestRendererOf(b)->mLoads, 2);
}

TEST_F(ItemViewTest, TheSaveAllListsTicksKeepTheirRule)
{
    const uint32_t a = AddItem(L"One", kTestType);
    const uint32_t b = AddItem(L"Two", kTestType);
    mNotebook->RenderItem(a, false);
    mNotebook->RenderItem(b, false);
    TestRendererOf(a)->mDirty = true;
    TestRendererOf(b)->mDirty = true;
    // The dialog is never shown: the ticks and the button can be tested on its controls alone,
    // with no modal loop to script.
    CSaveAllDlg dialog(mFrame, *mNotebook, nullptr);
    CSaveAllList* list = dialog.GetList();
    // Clearing "Save?" clears "Make rev?"; "Make rev?" does not stick on a row not saved.
    list->ToggleCell(list->GetNode(a), CSaveAllList::kRevisionColumn);
    // At this point both ticks of a are on. Taking "Save?" off has to take the other with it, and
    // it stays off for the rest of the test.
    list->ToggleCell(list->GetNode(a), CSaveAllList::kSaveColumn);
    EXPECT_FALSE(list->GetItemCheck(a, CSaveAllList::kRevisionColumn));
    list->ToggleCell(list->GetNode(a), CSaveAllList::kRevisionColumn);
    EXPECT_FALSE(list->GetItemCheck(a, CSaveAllList::kRevisionColumn));
    // Ticks the column on both rows, but the rule is applied row by row: a has "Save?" off and
    // loses the tick at once, while b keeps it.
    list->ToggleAll(CSaveAllList::kRevisionColumn, true);
    EXPECT_FALSE(list->GetItemCheck(a, CSaveAllList::kRevisionColumn));
    EXPECT_TRUE(list->GetItemCheck(b, CSaveAllList::kRevisionColumn));
    // Unticking "Select all (save)" leaves nothing to save and turns "Save" off.
    dialog.GetSelectAllSave()->SetValue(false);
    // Setting the value of a check box from code sends no event, so the one a click would cause is
    // built by hand and given to the dialog.
    wxCommandEvent box(wxEVT_CHECKBOX, CSaveAllDlg::ID_SELECT_ALL_SAVE);
    dialog.GetEventHandler()->ProcessEvent(box);
    EXPECT_FALSE(list->IsAnyChecked());
    // b was not touched directly; it lost this tick because its "Save?" was cleared.
    EXPECT_FALSE(list->GetItemCheck(b, CSaveAllList::kRevisionColumn));
    EXPECT_FALSE(dialog.GetSaveButton()->IsEnabled());
    // An id with no row reads as unticked and is not an error.
    EXPECT_FALSE(list->GetItemCheck(9999, CSaveAllList::kSaveColumn));
}

TEST_F(ItemViewTest, AFailedSaveKeepsTheDialogOpenWithTheFailedRowSoTheOperationStops)
{
    const uint32_t a = AddItem(L"Fails", kTestType);
    const uint32_t b = AddItem(L"Saves", kTestType);
    mNotebook->RenderItem(a, false);
    mNotebook->RenderItem(b, false);
    TestRendererOf(a)->mDirty = true;
    // Every save of a now fails after being counted, while b saves normally. Listing a first shows
    // that its failure does not keep b from its turn.
    TestRendererOf(a)->mFailSave = true;
    TestRendererOf(b)->mDirty = true;

    DialogScript script;
    // The question before an operation on these items: "Save unsaved items", then the dialog.
    script.Dialog<CChoiceDialog>(
        [](CChoiceDialog& choice)
        {
            // Presses the first choice of the question, which leads on to the save-all dialog.
            wxCommandEvent pick(wxEVT_BUTTON, CChoiceDialog::kFirstChoiceId);
            choice.OnButton(pick);
            return wxID_OK;
        });
    bool stayedOpen = false;
    script.Interact<CSaveAllDlg>(
        [&](CSaveAllDlg& dialog)
        {
            PressButton(dialog, CSaveAllDlg::ID_SAVE);
            // The error was shown; the second item was saved all the same and left the list.
            stayedOpen = dialog.IsModal();
            EXPECT_TRUE(dialog.GetList()->GetNode(a).IsOk());
            EXPECT_FALSE(dialog.GetList()->GetNode(b).IsOk());
            // The dialog does not close by itself after a failure, so the script has to cancel it
            // for the call below to return.
            PressButton(dialog, wxID_CANCEL);
        });
    script.MessageBox(wxID_OK);
    // False tells the caller to give up the pending operation, here because a still has edits that
    // were not saved.
    EXPECT_FALSE(mNotebook->SaveIfNeeded("Copying items.", {a, b}));
    EXPECT_TRUE(stayedOpen);
    // One attempt each: neither the failure nor the cancel made the dialog try again.
    EXPECT_EQ(TestRendererOf(a)->mSaves.size(), 1u);
    EXPECT_EQ(TestRendererOf(b)->mSaves.size(), 1u);
    EXPECT_TRUE(mNotebook->IsDirty(a));
    EXPECT_FALSE(mNotebook->IsDirty(b));
}

TEST_F(ItemViewTest, GoingToAnItemFromTheSaveAllDialogCancelsThePendingOperation)
{
    const uint32_t a = AddItem(L"Look at me", kTestType);
    mNotebook->RenderItem(a, false);
    TestRendererOf(a)->mDirty = true;
    DialogScript script;
    script.Interact<CSaveAllDlg>(
        [&](CSaveAllDlg& dialog)
        {
            // The command acts on the selected row, so one must be selected first. The handler is
            // then called directly, without opening the context menu.
            dialog.GetList()->SelectItem(dialog.GetList()->GetNode(a));
            wxCommandEvent go(wxEVT_MENU, CSaveAllDlg::ID_GO_TO_ITEM);
            dialog.OnGoToItem(go);
        });
    CSaveAllDlg dialog(mFrame, *mNotebook, nullptr);
    // Cancel and not OK, so whoever opened the dialog stops and the edits stay in the view for the
    // user to look at.
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(mApplication.mJumps, std::vector<uint32_t>{a});
    EXPECT_TRUE(TestRendererOf(a)->mSaves.empty());
}

TEST_F(ItemViewTest, PurgingOrDeletingAShownOrParkedItemClosesItsTabAndRenderer)
{
    const uint32_t parent = AddItem(L"Parent", kTestType);
    const uint32_t child = AddItem(L"Child", kTestType, parent);
    const uint32_t other = AddItem(L"Other", kTestType);
    mNotebook->RenderItem(child, false);
    // Opens a second tab, which parent takes over in the next line. That leaves child shown in the
    // first tab, parent in the second, and other parked.
    mNotebook->RenderItem(other, true);
    mNotebook->RenderItem(parent, false); // parks other's renderer
    TestRendererOf(child)->mDirty = true;
    ASSERT_EQ(mNotebook->GetPageCount(), 2u);
    // Two tabs but three living views, the third being the parked one.
    ASSERT_EQ(CTestRenderer::sLive, 3);

    // Both tabs showed the branch (the child unsaved): they close without a question.
    ASSERT_FALSE(IsError(gDb.PurgeBranch(parent)));
    EXPECT_EQ(mNotebook->GetPageCount(), 0u);
    EXPECT_EQ(mNotebook->GetRenderers().size(), 1u);
    EXPECT_EQ(CTestRenderer::sLive, 1);
    // The same for a view that no tab shows, and for a deletion instead of a purge: it must leave
    // the store and be destroyed.
    ASSERT_FALSE(IsError(gDb.DeleteBranch(other)));
    EXPECT_TRUE(mNotebook->GetRenderers().empty());
    EXPECT_EQ(CTestRenderer::sLive, 0);
    // The next item opens the first tab again.
    mNotebook->RenderItem(AddItem(L"After", kTestType), false);
    EXPECT_EQ(mNotebook->GetPageCount(), 1u);
}

TEST_F(ItemViewTest, TheNotebookDestroysItsTabsAndEveryRendererParkedOrShown)
{
    const uint32_t a = AddItem(L"Folder", kFolderType);
    const uint32_t b = AddItem(L"Shown", kTestType);
    const uint32_t c = AddItem(L"Parked", kTestType);
    // c is shown first and then parked when a takes its tab; b gets a tab of its own. The notebook
    // thus owns two shown views and a parked one.
    mNotebook->RenderItem(c, false);
    mNotebook->RenderItem(a, false);
    mNotebook->RenderItem(b, true);
    // Two and not three, because the folder's view comes from the module and is not counted; the
    // store in the next line holds all of them.
    EXPECT_EQ(CTestRenderer::sLive, 2);
    EXPECT_EQ(mNotebook->GetRenderers().size(), 3u);
    // A child window is deleted at once, unlike a frame, so the count can be checked without
    // processing events first.
    mNotebook->Destroy();
    // The frame lives on, so the old pointer must not be left for anything to use.
    mNotebook = nullptr;
    EXPECT_EQ(CTestRenderer::sLive, 0);
    // Clean parked renderers go with CloseClean too; exercised on a new notebook.
    mNotebook = new CItemViewNotebook(mFrame, &gDb, &mApplication);
    // This factory ignores the type, which is enough because b and c are both of the test type.
    mNotebook->SetRendererFactory([](const wxString&, IRendererInitStruct* init)
                                  { return new CTestRenderer(init); });
    mNotebook->RenderItem(b, false);
    mNotebook->RenderItem(c, false);
    // b was parked when c took its tab, and neither has edits. One view goes and one stays, in the
    // store and among the living alike.
    mNotebook->CloseClean(0);
    EXPECT_EQ(mNotebook->GetRenderers().size(), 1u);
    EXPECT_EQ(CTestRenderer::sLive, 1);
}

} // namespace
