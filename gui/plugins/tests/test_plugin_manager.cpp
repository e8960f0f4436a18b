// The plug-in manager over the good fixture module: objects by type id, ranks, properties and their
// release, option pages and extension objects.
#include <gtest/gtest.h>

#include <memory>

#include <wx/frame.h>

#include "dialog_script.h"
#include "extension_objects.h"
#include "fixture_ids.h"
#include "loaded_module.h"
#include "log_capture.h"
#include "plugin_manager.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// Each test starts with the good fixture loaded. ModuleHolds() gives the number of objects and
// values the module has handed out and not yet got back, so a return to 0 means everything was
// released.
class ManagerTest : public LoadedModuleTest
{
protected:
    ManagerTest() : LoadedModuleTest("fixture_good") {}
};

TEST_F(ManagerTest, ObjectsAreMadeByTypeIdAndFreedByTheModuleThatMadeThem)
{
    DocumentInitStruct* init = mManager->CreateDocumentInitStruct();
    // The getter returns a reference, so assigning to it fills the record.
    init->GetItemId() = 12;
    IDocument* text = mManager->CreateDocument(FIXTURE_TEXT_ID, init);
    init->Delete(); // the object keeps copies, never the record
    ASSERT_NE(text, nullptr);
    void* value = nullptr;
    ASSERT_FALSE(IsError(text->GetProperty(KV_PROPERTY_SOURCE_ITEM_ID, &value)));
    // Checked after the record is deleted, so 12 has to come from the document's own copy.
    EXPECT_EQ(*static_cast<uint32_t*>(value), 12u);
    text->FreeMemory(value);
    EXPECT_EQ(text->GetProperty(L"Unknown", &value).mResult, ERR_NOT_IMPLEMENTED);

    IDocument* file = mManager->CreateDocument(FIXTURE_FILE_ID, nullptr);
    IImporter* importer = mManager->CreateImporter(FIXTURE_IMPORT_ID, nullptr);
    IExporter* exporter = mManager->CreateExporter(FIXTURE_EXPORT_ID, nullptr);
    IExtension* extension = mManager->CreateExtension(FIXTURE_TOOLS_ID, nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(importer, nullptr);
    ASSERT_NE(exporter, nullptr);
    ASSERT_NE(extension, nullptr);
    // Text, file, importer, exporter and extension make five; the item id value was freed above
    // and no longer counts.
    EXPECT_EQ(ModuleHolds(), 5u);
    // Deleting through the common base has to reach the right module code for each of the four
    // kinds.
    for (IPluginObject* object :
         std::initializer_list<IPluginObject*>{text, file, importer, exporter, extension})
        object->Delete();
    EXPECT_EQ(ModuleHolds(), 0u);
}

TEST_F(ManagerTest, AnIdNoModuleMakesGivesNullAfterEveryModuleWasAsked)
{
    // The per-call lines are debug lines.
    LogCapture log(LOG_DEBUG);
    // These ids exist but belong to another kind of plug-in: an importer's id makes no document
    // and a text type's id no importer.
    EXPECT_EQ(mManager->CreateDocument(FIXTURE_IMPORT_ID, nullptr), nullptr);
    EXPECT_EQ(mManager->CreateImporter(FIXTURE_TEXT_ID, nullptr), nullptr);
    // Differs from the text type's id only in its small first letter, so creation compares letter
    // case as well.
    EXPECT_EQ(mManager->CreateDocument(L"fixture text|6F1C2B10-0000-4000-8000-000000000001", nullptr),
              nullptr);
    EXPECT_TRUE(log.Contains("CreateObject: no object found with this type")) << log.Text();
    EXPECT_TRUE(log.Contains("Korvel::CPluginManager::CreateDocument; uuidType.c_str()=")) << log.Text();
    EXPECT_TRUE(log.Contains("Calling CreateDocument...")) << log.Text();
}

TEST_F(ManagerTest, RenderersAreWindowsOfTheirParentWithTheContractsDefaults)
{
    DialogScript noDialogs;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "renderers");
    // This record lives on the stack, so it is not released with Delete() as the factory-made ones
    // are, and it can serve several calls.
    RendererInitStruct init;
    init.mParent = frame;
    init.mId = 4321;
    init.mSize = wxSize(200, 100);
    init.mReadOnly = true;
    IRenderer* renderer = mManager->CreateRenderer(FIXTURE_TEXT_ID, &init);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetParent(), frame);
    EXPECT_EQ(renderer->GetId(), 4321);
    // From here to PasteClipboard() the calls check what a renderer answers by default: not dirty,
    // willing to close, and no paste support.
    EXPECT_FALSE(renderer->IsDirty());
    EXPECT_TRUE(renderer->OnClosing(CLOSING_DATABASE));
    renderer->HighlightSearch(wxArrayString());
    EXPECT_EQ(renderer->PasteClipboard().mResult, ERR_NOT_IMPLEMENTED);
    // A renderer is both a window and a plug-in object; the cast picks the plug-in object's
    // Delete.
    static_cast<IPluginObject*>(renderer)->Delete();
    // The file type has no renderer: every module is asked and none answers.
    EXPECT_EQ(mManager->CreateRenderer(FIXTURE_FILE_ID, &init), nullptr);
    // A renderer left to its parent goes with it.
    ASSERT_NE(mManager->CreateRenderer(FIXTURE_TEXT_ID, &init), nullptr);
    // wxWidgets destroys child windows with their parent, so the second renderer needs no Delete()
    // and the module must still count it as returned.
    delete frame;
    EXPECT_EQ(ModuleHolds(), 0u);
}

struct RankCase
{
    const char* path;
    const wchar_t* expected; // empty: no data type claims the file
};

class RankTest : public ManagerTest, public ::testing::WithParamInterface<RankCase>
{
};

// Types are asked in type id order and a later one wins only with a higher rank. For both.same the
// file type comes first with 100, and the text type's 100 does not replace it.
TEST_P(RankTest, TheStrictlyHighestRankWinsAndATieKeepsTheEarlierTypeId)
{
    EXPECT_EQ(mManager->GetDataTypeByFilename(GetParam().path), GetParam().expected);
}

// The last two rows expect an empty type id: one for a file nobody claims, one for an empty path.
INSTANTIATE_TEST_SUITE_P(Files, RankTest,
                         ::testing::Values(RankCase{"/notes/todo.txt", FIXTURE_TEXT_ID},
                                           RankCase{"/notes/report.doc", FIXTURE_FILE_ID},
                                           // 100 each: "Fixture file|" sorts before "Fixture text|".
                                           RankCase{"/notes/both.same", FIXTURE_FILE_ID},
                                           RankCase{"/notes/nobody.none", L""}, RankCase{"", L""}));

TEST_F(ManagerTest, TheClipboardIsRankedByTheSameWalk)
{
    // The per-call lines are debug lines.
    LogCapture log(LOG_DEBUG);
    EXPECT_EQ(mManager->GetDataTypeByClipboard(), FIXTURE_FILE_ID);
    EXPECT_TRUE(log.Contains("Returned from SupportsClipboardFormat. Rank returned: 20")) << log.Text();
    EXPECT_TRUE(log.Contains("Rank max")) << log.Text();
}

// Follows the module's count through each step: 1 while a value is out, 0 once it is given back
// under the id it was asked for.
TEST_F(ManagerTest, PropertiesAreHandedOutAndReleasedThroughTheModule)
{
    void* value = nullptr;
    ASSERT_TRUE(
        mManager->GetPluginProperty(FIXTURE_TEXT_ID, FLAVOR_DATATYPE, DATATYPE_PROPERTY_ICON, &value));
    EXPECT_EQ(static_cast<wxImage*>(value)->GetWidth(), 16);
    EXPECT_EQ(ModuleHolds(), 1u);
    mManager->Delete(FIXTURE_TEXT_ID, value);
    EXPECT_EQ(ModuleHolds(), 0u);

    ASSERT_TRUE(
        mManager->GetPluginProperty(FIXTURE_IMPORT_ID, FLAVOR_IMPORTER, IMPORTER_PROPERTY_ICON, &value));
    // The importer's icon is 24 wide and the text type's 16, so the width tells which plug-in
    // answered.
    EXPECT_EQ(static_cast<wxImage*>(value)->GetWidth(), 24);
    // An id no module announced releases nothing.
    {
        LogCapture log;
        mManager->Delete(L"Nobody|0", value);
        EXPECT_TRUE(log.Contains("Module not found")) << log.Text();
        // The value is still held after the failed release, so the pointer stays valid for the
        // proper Delete below.
        EXPECT_EQ(ModuleHolds(), 1u);
    }
    mManager->Delete(FIXTURE_IMPORT_ID, value);
    EXPECT_EQ(ModuleHolds(), 0u);

    ASSERT_TRUE(
        mManager->GetPluginProperty(FIXTURE_EXPORT_ID, FLAVOR_EXPORTER, EXPORTER_PROPERTY_ICON, &value));
    mManager->Delete(FIXTURE_EXPORT_ID, value);
    EXPECT_EQ(ModuleHolds(), 0u);
}

// A property request that must fail, with the log line that tells at which step it did.
struct PropertyRefusal
{
    const wchar_t* typeId;
    int flavor;
    int property;
    const char* logLine;
};

class PropertyRefusalTest : public ManagerTest, public ::testing::WithParamInterface<PropertyRefusal>
{
};

TEST_P(PropertyRefusalTest, AnswersFalseAndHandsOutNothing)
{
    const PropertyRefusal& r = GetParam();
    // The per-call lines are debug lines.
    LogCapture log(LOG_DEBUG);
    void* value = nullptr;
    EXPECT_FALSE(mManager->GetPluginProperty(r.typeId, r.flavor, r.property, &value));
    // The pointer started as null and must still be null, so a caller cannot take a refused value
    // for a real one.
    EXPECT_EQ(value, nullptr);
    EXPECT_TRUE(log.Contains(r.logLine)) << log.Text();
    EXPECT_EQ(ModuleHolds(), 0u);
}

// Each row ends at another point: the flavour does not match the plug-in, the flavour has no
// properties to ask for, no module has the id, or the module itself turns down the property
// number.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropertyRefusalTest,
    ::testing::Values(PropertyRefusal{FIXTURE_IMPORT_ID, FLAVOR_DATATYPE, 0, "Flavor is incorrect"},
                      PropertyRefusal{FIXTURE_TOOLS_ID, FLAVOR_EXTENSION, 0, "Unknown flavor 3"},
                      PropertyRefusal{L"Nobody|0", FLAVOR_DATATYPE, 0, "Module not found"},
                      PropertyRefusal{FIXTURE_TEXT_ID, FLAVOR_DATATYPE, 9, "Property function returned 0"}));

TEST_F(ManagerTest, PluginsByFlavourAreCopiesInTypeIdOrder)
{
    LogCapture log;
    const PluginRegistry types = mManager->GetPluginsByFlavor(FLAVOR_DATATYPE);
    ASSERT_EQ(types.size(), 2u);
    // The file type's id sorts before the text type's, whatever order the module announced them
    // in.
    EXPECT_EQ(types.begin()->first.mTypeId, FIXTURE_FILE_ID);
    EXPECT_EQ(mManager->GetPluginsByFlavor(FLAVOR_EXPORTER).size(), 1u);
    // A flavour that no plug-in has gives an empty registry, not an error.
    EXPECT_TRUE(mManager->GetPluginsByFlavor(7).empty());
    EXPECT_TRUE(log.Contains("Korvel::CPluginManager::GetPluginsByFlavor; pf=0")) << log.Text();
}

TEST_F(ManagerTest, OptionPagesOfEveryModuleAccumulateInOneList)
{
    DialogScript noDialogs;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "settings");
    ConfigPageInitStruct init;
    init.mParent = frame;
    init.mId = -1;
    std::vector<IConfigPage*> pages;
    LogCapture log;
    // The caller owns the list and the pages are added to it; the good module contributes one.
    mManager->QueryConfigPages(&init, &pages);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->GetTitle(), "Fixture page");
    EXPECT_EQ(pages[0]->GetParent(), frame);
    EXPECT_TRUE(pages[0]->OnOk());
    EXPECT_TRUE(log.Contains("Got config page: ")) << log.Text();
    EXPECT_TRUE(log.Contains("Fixture page")) << log.Text();
    delete frame; // the pages go with their parent
}

TEST_F(ManagerTest, TheExtensionContainerHoldsOneObjectPerExtensionAndDeletesThem)
{
    {
        // The inner scope ends the container's life before the last check, so its destructor has
        // to have returned the object by then.
        CExtensionObjectsContainer container;
        ExtensionInitStruct init;
        container.Init(mManager, init);
        IExtension* tools = container.GetExtensionObject(FIXTURE_TOOLS_ID);
        ASSERT_NE(tools, nullptr);
        // Command 7 is the id under which the fixture registers its tool.
        EXPECT_FALSE(IsError(tools->ExecExtensionCommand(7)));
        LogCapture log;
        // The text type is loaded but is no extension, so the container has no object for it.
        EXPECT_EQ(container.GetExtensionObject(FIXTURE_TEXT_ID), nullptr);
        EXPECT_TRUE(log.Contains("Extension object not found")) << log.Text();
        EXPECT_EQ(ModuleHolds(), 1u);
    }
    EXPECT_EQ(ModuleHolds(), 0u);
}

} // namespace
