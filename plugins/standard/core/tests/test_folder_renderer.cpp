// The folder view in a window on a real temporary database: loaded, edited, saved, limited to 512
// characters, disabled when read-only; and folder and reference items as the host gets them through
// the plug-in manager with korvel.kvp loaded.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <wx/frame.h>

#include "folder_renderer.h"
#include "gui_pump.h"
#include "item_documents.h"
#include "plugin_exports.h"
#include "plugin_manager.h"
#include "reference_document.h"
#include "screenshot.h"
#include "standard_test_db.h"
#include "kv_link.h"
#include "standard_types.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// A picture of the view for whoever looks at the run; only when a folder for pictures is named.
void Picture(wxWindow& window, const char* name)
{
    // getenv gives null when the variable is not set, so an ordinary run writes no pictures.
    if (std::getenv("KORVEL_TEST_SCREENSHOTS"))
        SaveScreenshot(window, ScreenshotPath(name));
}

class FolderViewTest : public StandardDbTest
{
protected:
    void SetUp() override
    {
        StandardDbTest::SetUp();
        mFrame = new wxFrame(nullptr, wxID_ANY, "Folder view", wxDefaultPosition, wxSize(800, 600));
        mFrame->Show();
    }
    // Destroy only queues a top-level window for deletion; PumpEvents lets that happen now, while
    // the database is still there. The base TearDown therefore comes last.
    void TearDown() override
    {
        mFrame->Destroy();
        PumpEvents();
        StandardDbTest::TearDown();
    }

    RendererInitStruct RendererInit(uint32_t itemId, bool readOnly)
    {
        return ViewInit(itemId, mFrame, wxSize(780, 580), readOnly);
    }

    // Saved through a document and not the view, so the tests start from stored text. EXPECT is
    // used because gtest's ASSERT macros return without a value and don't compile in a function
    // that returns one.
    uint32_t FolderWithDescription(const std::wstring& description)
    {
        const uint32_t id = AddItem(L"Projects", kTypeFolder);
        DocumentInitStruct init = Init(id);
        CFolderDocument document(&init);
        document.mDescription = description;
        EXPECT_EQ(document.Save(false).mResult, RESULT_OK);
        return id;
    }

    wxFrame* mFrame = nullptr;
};

} // namespace

TEST_F(FolderViewTest, ShowsEditsAndSavesTheDescription)
{
    const uint32_t id = FolderWithDescription(L"Plans for 2027 📒");
    RendererInitStruct init = RendererInit(id, false);
    // Made with new but ended through its own Delete, before TearDown destroys the parent frame.
    CFolderRenderer* view = new CFolderRenderer(&init);
    ASSERT_EQ(view->Load().mResult, RESULT_OK);
    PumpEvents();
    Picture(*mFrame, "folder_view");
    EXPECT_EQ(view->mDescription->GetValue(), L"Plans for 2027 📒");
    EXPECT_EQ(view->mDescription->GetId(), CFolderRenderer::kDescriptionId);
    EXPECT_TRUE(view->mDescription->IsEnabled());
    EXPECT_FALSE(view->IsDirty());

    // AppendText counts as an edit, so the view turns dirty. Save stores it without a revision,
    // and the fresh document below reads it from the database, not from the field.
    view->mDescription->AppendText(" and beyond");
    EXPECT_TRUE(view->IsDirty());
    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    DocumentInitStruct documentInit = Init(id);
    CFolderDocument stored(&documentInit);
    ASSERT_EQ(stored.Load().mResult, RESULT_OK);
    EXPECT_EQ(stored.mDescription, L"Plans for 2027 📒 and beyond");
    // Loading again shows the stored text as unmodified.
    ASSERT_EQ(view->Load().mResult, RESULT_OK);
    EXPECT_FALSE(view->IsDirty());
    view->Delete();
}

// An insertion that would pass 512 is refused as a whole and not cut to fit: 600 characters into
// an empty field leave it empty, exactly 512 go in, and then a single y is dropped. PumpEvents
// lets queued events run before the field is read.
TEST_F(FolderViewTest, TypingStopsAtFiveHundredTwelveCharacters)
{
    RendererInitStruct init = RendererInit(FolderWithDescription(L""), false);
    CFolderRenderer* view = new CFolderRenderer(&init);
    ASSERT_EQ(view->Load().mResult, RESULT_OK);
    view->mDescription->AppendText(wxString(600, 'x'));
    PumpEvents();
    EXPECT_EQ(view->mDescription->GetValue(), "");
    view->mDescription->AppendText(wxString(512, 'x'));
    PumpEvents();
    EXPECT_EQ(view->mDescription->GetValue().length(), 512u);
    view->mDescription->AppendText("y");
    PumpEvents();
    EXPECT_EQ(view->mDescription->GetValue(), wxString(512, 'x'));
    EXPECT_TRUE(view->IsDirty());
    view->Delete();
}

TEST_F(FolderViewTest, AReadOnlyViewIsDisabledAndNeverDirty)
{
    RendererInitStruct init = RendererInit(FolderWithDescription(L"abc"), true);
    CFolderRenderer* view = new CFolderRenderer(&init);
    ASSERT_EQ(view->Load().mResult, RESULT_OK);
    EXPECT_FALSE(view->mDescription->IsEnabled());
    EXPECT_EQ(view->mDescription->GetValue(), "abc");
    EXPECT_FALSE(view->IsDirty());
    view->Delete();
}

TEST_F(FolderViewTest, AFailedLoadKeepsTheFieldsText)
{
    const uint32_t id = AddItem(L"Future", kTypeFolder);
    RendererInitStruct init = RendererInit(id, false);
    CFolderRenderer* view = new CFolderRenderer(&init);
    // Unlike SetValue, ChangeValue sends no text event, so the field is filled without the view
    // being told of an edit.
    view->mDescription->ChangeValue("typed");
    // The length 6 is given because the text has zero bytes, and the string would otherwise end
    // after its first byte. Version 2 makes Load fail, and it must do so before touching the
    // field.
    WriteBlob(id, std::string("\x02\x00\x00\x00\x00\x00", 6));
    EXPECT_EQ(view->Load().mResult, ERR_ITEM_VERSION);
    EXPECT_EQ(view->mDescription->GetValue(), "typed");
    view->Delete();
}

// The items as the host reaches them: through the plug-in manager, with korvel.kvp loaded from a
// "plugins" folder beside a program folder of the test's own.
class StandardItemsThroughTheHost : public FolderViewTest
{
protected:
    // The module has to lie in plugins, and the working directory has to be the program folder,
    // before Instance is called, so that the manager finds the module from there. mApplication
    // gets the manager because ExecuteKvLink is handed the application alone.
    void SetUp() override
    {
        FolderViewTest::SetUp();
        mPreviousDir = wxGetCwd();
        std::filesystem::create_directories(mDir.File("program/plugins"));
        std::filesystem::copy_file(KV_STANDARD_MODULE, mDir.File("program/plugins/korvel.kvp"));
        ASSERT_TRUE(wxSetWorkingDirectory(wxString::FromUTF8(mDir.File("program"))));
        mManager = CPluginManager::Instance();
        mApplication.mManager = mManager;
    }
    // The frame goes first, while the manager is still there, as it may hold windows whose code is
    // in the module. The working directory applies to the whole process, so it is put back for
    // later tests.
    void TearDown() override
    {
        FolderViewTest::TearDown();
        CPluginManager::DeleteInstance();
        wxSetWorkingDirectory(mPreviousDir);
    }

    // The source a reference names, read as the host reads it before it shows the source instead.
    uint32_t SourceOf(uint32_t referenceId)
    {
        IDocument* document = nullptr;
        if (IsError(GetDocument2(mManager, &mDb, referenceId, &mApplication, document)) || !document)
            return 0;
        uint32_t source = 0;
        void* value = nullptr;
        if (!IsError(document->Load()) && !IsError(document->GetProperty(KV_PROPERTY_SOURCE_ITEM_ID, &value)))
        {
            source = *static_cast<uint32_t*>(value);
            document->FreeMemory(value);
        }
        document->Delete();
        return source;
    }

    uint32_t AddReference(const std::wstring& title, uint32_t source)
    {
        const uint32_t id = AddItem(title, kTypeReference);
        DocumentInitStruct init = Init(id);
        // Made by the manager, unlike the documents on the stack elsewhere, so it is ended through
        // its own Delete.
        IDocument* document = mManager->CreateDocument(kTypeReference, &init);
        EXPECT_NE(document, nullptr);
        EXPECT_EQ(document->SetProperty(KV_PROPERTY_SOURCE_ITEM_ID, &source).mResult, RESULT_OK);
        EXPECT_EQ(document->Save(false).mResult, RESULT_OK);
        document->Delete();
        return id;
    }

    CPluginManager* mManager = nullptr;
    wxString mPreviousDir;
};

TEST_F(StandardItemsThroughTheHost, AFolderItemIsMadeShownAndExported)
{
    const uint32_t id = FolderWithDescription(L"Everything about the garden");
    EXPECT_EQ(mManager->GetDataTypeByFilename(wxString::FromUTF8(mDir.Path())), kTypeFolder);

    RendererInitStruct init = RendererInit(id, false);
    IRenderer* view = mManager->CreateRenderer(kTypeFolder, &init);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Load().mResult, RESULT_OK);
    PumpEvents();
    Picture(*mFrame, "folder_view_from_module");
    EXPECT_FALSE(view->IsDirty());
    view->Delete();

    void* icon = nullptr;
    ASSERT_TRUE(mManager->GetPluginProperty(kTypeFolder, FLAVOR_DATATYPE, DATATYPE_PROPERTY_ICON, &icon));
    EXPECT_TRUE(static_cast<wxImage*>(icon)->IsOk());
    // The icon is the caller's to give back, through the manager and under the type it came from.
    mManager->Delete(kTypeFolder, icon);

    IDocument* document = nullptr;
    ASSERT_EQ(GetDocument2(mManager, &mDb, id, &mApplication, document).mResult, RESULT_OK);
    ASSERT_EQ(document->Load().mResult, RESULT_OK);
    const std::string out = mDir.File("export");
    std::filesystem::create_directories(out);
    ASSERT_EQ(document->Export(wxString::FromUTF8(out)).mResult, RESULT_OK);
    document->Delete();
    std::ifstream in(out + "/folder_description.txt");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "Everything about the garden");
    // Back in: the exported folder ranks as a folder item; making items of disk folders is the importer's.
    EXPECT_EQ(mManager->GetDataTypeByFilename(wxString::FromUTF8(out)), kTypeFolder);
    IDocument* again = mManager->CreateDocument(kTypeFolder, static_cast<IRendererInitStruct*>(&init));
    EXPECT_EQ(again->Import(wxString::FromUTF8(out)).mResult, ERR_NOT_IMPLEMENTED);
    again->Delete();
}

TEST_F(StandardItemsThroughTheHost, AReferenceHasNoViewOfItsOwn)
{
    const uint32_t target = FolderWithDescription(L"target");
    RendererInitStruct init = RendererInit(AddReference(L"Link", target), false);
    // A null renderer is the expected answer here and not a failure: the host shows the source
    // item instead.
    EXPECT_EQ(mManager->CreateRenderer(kTypeReference, &init), nullptr);
}

TEST_F(StandardItemsThroughTheHost, ReferencesFollowedDanglingAndInALoop)
{
    const uint32_t target = FolderWithDescription(L"target");
    const uint32_t link = AddReference(L"Link", target);
    EXPECT_EQ(SourceOf(link), target);
    EXPECT_TRUE(mDb.ItemExists(SourceOf(link)));

    // Its target purged: the reference still names it, and reading it fails ("does not exist").
    const uint32_t gone = FolderWithDescription(L"gone");
    const uint32_t dangling = AddReference(L"Dangling", gone);
    ASSERT_FALSE(IsError(mDb.PurgeBranch(gone)));
    // The purge leaves references to the purged item as they are, so a source id may name nothing.
    // Loading the reference doesn't tell; ItemExists or ReadItem does.
    EXPECT_EQ(SourceOf(dangling), gone);
    Item item;
    EXPECT_TRUE(IsError(mDb.ReadItem(gone, item, 0xE)));

    // Two references naming each other: each loads and names the other, and nothing in the module
    // follows the chain by itself.
    const uint32_t first = AddReference(L"First", 1);
    const uint32_t second = AddReference(L"Second", first);
    DocumentInitStruct init = Init(first);
    IDocument* document = mManager->CreateDocument(kTypeReference, &init);
    uint32_t source = second;
    ASSERT_EQ(document->SetProperty(KV_PROPERTY_SOURCE_ITEM_ID, &source).mResult, RESULT_OK);
    ASSERT_EQ(document->Save(false).mResult, RESULT_OK);
    document->Delete();
    // SourceOf loads one reference and goes one step, so the loop can't trap it. Code that follows
    // references further has to stop on a repeated id itself.
    EXPECT_EQ(SourceOf(first), second);
    EXPECT_EQ(SourceOf(second), first);
}

TEST_F(StandardItemsThroughTheHost, AnInternalLinkToAFolderIsFollowed)
{
    const uint32_t id = FolderWithDescription(L"linked");
    Result result;
    EXPECT_EQ(ExecuteKvLink(&result, CreateKvLink_Jump(id), &mApplication), KVLINK_OK);
    EXPECT_EQ(ExecuteKvLink(&result, CreateKvLink_Jump(id + 100), &mApplication), KVLINK_ERROR_NOT_FOUND);
    EXPECT_EQ(result.mResult, ERR_NOT_FOUND);
    // Both ids are recorded, so the link to the missing item reached the application too; its
    // failure shows in the return value and in result.
    EXPECT_EQ(mApplication.mJumps, (std::vector<uint32_t>{id, id + 100}));
}
