// reminders.kvp as the host's loader and manager load it from a "plugins" folder: its two plug-ins, its
// factories and the one data-type property it answers.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>

#include "log_capture.h"
#include "plugin_folder.h"
#include "plugin_manager.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// The two ids differ in the name before the bar and in the last digit, so a factory has to compare
// the whole string to tell them apart.
const wchar_t* const kType = L"Reminder|379B2A33-10A0-8FC1-2D9D-43603EB369B1";
const wchar_t* const kTool = L"ReminderTool|379B2A33-10A0-8FC1-2D9D-43603EB369B2";

// Puts the built module into the test's own "plugins" folder. The base SetUp must come first
// because the copy goes into its directory, and the copy must be there before a test asks for the
// manager.
class RemindersModuleLoad : public PluginFolderTest
{
protected:
    void SetUp() override
    {
        PluginFolderTest::SetUp();
        std::filesystem::copy_file(KV_REMINDERS_MODULE, mDir.File("plugins") + "/reminders.kvp");
    }
};

} // namespace

TEST_F(RemindersModuleLoad, AnnouncesTheDataTypeAndTheExtension)
{
    // The capture starts before the manager is first requested, so messages written while the
    // module loads are included.
    LogCapture log;
    CPluginManager* manager = CPluginManager::Instance();
    ASSERT_EQ(manager->GetModules().size(), 1u);
    EXPECT_FALSE(log.Contains("Skipping")) << log.Text();
    // These counts are asserted rather than expected because the code below dereferences begin(),
    // which is not allowed on an empty map.
    ASSERT_EQ(manager->GetPluginsByFlavor(FLAVOR_DATATYPE).size(), 1u);
    ASSERT_EQ(manager->GetPluginsByFlavor(FLAVOR_EXTENSION).size(), 1u);
    const auto type = manager->GetPluginsByFlavor(FLAVOR_DATATYPE).begin()->first;
    EXPECT_EQ(type.mTypeId, kType);
    EXPECT_EQ(type.mDisplayName, "Reminder");
    EXPECT_EQ(type.mInterfaceVersion, 10);
    const auto tool = manager->GetPluginsByFlavor(FLAVOR_EXTENSION).begin()->first;
    EXPECT_EQ(tool.mTypeId, kTool);
    EXPECT_EQ(tool.mDisplayName, "Reminders processor");
    EXPECT_EQ(tool.mInterfaceVersion, 8);
    EXPECT_TRUE(manager->GetCommands().empty());
    const CPluginLibrary* library = manager->GetModules().begin()->first;
    // The module must not export these entry points, as it offers no configuration pages, importer
    // or file name detection.
    EXPECT_EQ(library->Symbol("QueryConfigPages"), nullptr);
    EXPECT_EQ(library->Symbol("CreateImporter"), nullptr);
    EXPECT_EQ(library->Symbol("SupportsFilename"), nullptr);
}

TEST_F(RemindersModuleLoad, FactoriesAndPropertiesAnswerOnlyTheirOwnTypeIds)
{
    CPluginManager* manager = CPluginManager::Instance();
    DocumentInitStruct init;
    IDocument* doc = manager->CreateDocument(kType, &init);
    ASSERT_NE(doc, nullptr);
    doc->Delete();
    EXPECT_EQ(manager->CreateDocument(kTool, &init), nullptr);
    // Only the first letter's case differs from the real id, which shows that the comparison is
    // case-sensitive.
    EXPECT_EQ(manager->CreateDocument(L"reminder|379B2A33-10A0-8FC1-2D9D-43603EB369B1", &init), nullptr);
    ExtensionInitStruct extInit;
    EXPECT_EQ(manager->CreateExtension(kType, &extInit), nullptr);
    IExtension* ext = manager->CreateExtension(kTool, &extInit);
    ASSERT_NE(ext, nullptr);
    ext->Delete();

    void* value = nullptr;
    ASSERT_TRUE(manager->GetPluginProperty(kType, FLAVOR_DATATYPE, DATATYPE_PROPERTY_ICON, &value));
    EXPECT_TRUE(static_cast<wxImage*>(value)->IsOk());
    // The icon was allocated on the module's side, so it goes back through the manager with its
    // type id instead of being deleted here.
    manager->Delete(kType, value);
    // Reset so that the check after the two refused properties can show that a refusal leaves the
    // output pointer unwritten.
    value = nullptr;
    EXPECT_FALSE(manager->GetPluginProperty(kType, FLAVOR_DATATYPE, DATATYPE_PROPERTY_DEFAULT_TITLE, &value));
    EXPECT_FALSE(
        manager->GetPluginProperty(kType, FLAVOR_DATATYPE, DATATYPE_PROPERTY_HAS_CROSS_LINKS, &value));
    EXPECT_EQ(value, nullptr);
    // The editor is in the module, so the host offers the type for new items.
    ASSERT_TRUE(manager->GetPluginProperty(kType, FLAVOR_DATATYPE, DATATYPE_PROPERTY_HAS_VIEW, &value));
    EXPECT_TRUE(*static_cast<bool*>(value));
    manager->Delete(kType, value);
    value = nullptr;
    // The extension's id gets no answer even for a property that the data type does support.
    EXPECT_FALSE(manager->GetPluginProperty(kTool, FLAVOR_DATATYPE, DATATYPE_PROPERTY_HAS_VIEW, &value));

    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "host");
    RendererInitStruct view;
    view.mParent = frame;
    view.mId = wxID_ANY;
    view.mSize = wxSize(800, 600);
    EXPECT_EQ(manager->CreateRenderer(kTool, &view), nullptr);
    IRenderer* renderer = manager->CreateRenderer(kType, &view);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetParent(), frame);
    // The renderer goes before its parent frame, because destroying a wxWidgets window also
    // destroys its child windows.
    renderer->Delete();
    frame->Destroy();
}
