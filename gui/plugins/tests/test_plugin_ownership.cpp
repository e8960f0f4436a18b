// Whatever a module allocates, the same module frees, and nothing is left when the modules unload. This
// program and the module it loads are built with the address sanitizer, which reports leaks at exit and
// any double free or use after free on the way; the module keeps a ledger of what it handed out and
// refuses to release anything else.
#include <gtest/gtest.h>

#include "extension_objects.h"
#include "fixture_ids.h"
#include "loaded_module.h"
#include "plugin_manager.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

class OwnershipTest : public LoadedModuleTest
{
protected:
    OwnershipTest() : LoadedModuleTest("fixture_good_asan") {}
};

TEST_F(OwnershipTest, EveryObjectValueAndRecordIsReleasedOnTheSideThatMadeIt)
{
    // The build time and author were released through the module's Delete while it loaded.
    EXPECT_EQ(ModuleHolds(), 0u);

    // Init records from the host's factory, released by whoever asked (here in the module's place).
    DocumentInitStruct* documentInit = mManager->CreateDocumentInitStruct();
    documentInit->GetItemId() = 3;
    IDocument* document = mManager->CreateDocument(FIXTURE_TEXT_ID, documentInit);
    static_cast<IBaseInitStruct*>(documentInit)->Delete();
    ImporterInitStruct* importerInit = mManager->CreateImporterInitStruct();
    IImporter* importer = mManager->CreateImporter(FIXTURE_IMPORT_ID, importerInit);
    importerInit->Delete();
    std::vector<uint32_t> roots{1, 2};
    ExporterInitStruct* exporterInit = mManager->CreateExporterInitStruct();
    exporterInit->GetItemIds() = &roots;
    IExporter* exporter = mManager->CreateExporter(FIXTURE_EXPORT_ID, exporterInit);
    exporterInit->Delete();
    mManager->CreateRendererInitStruct()->Delete();
    ASSERT_NE(document, nullptr);
    ASSERT_NE(importer, nullptr);
    ASSERT_NE(exporter, nullptr);

    // Memory an object hands out goes back to that object.
    void* value = nullptr;
    ASSERT_FALSE(IsError(document->GetProperty(FIXTURE_PROPERTY_ORIGIN, &value)));
    document->FreeMemory(value);
    ASSERT_FALSE(IsError(document->GetProperty(KV_PROPERTY_SOURCE_ITEM_ID, &value)));
    EXPECT_EQ(*static_cast<uint32_t*>(value), 3u);
    document->FreeMemory(value);

    // Property values of every kind go back through the module's Delete export.
    for (int property :
         {DATATYPE_PROPERTY_DEFAULT_TITLE, DATATYPE_PROPERTY_ICON, DATATYPE_PROPERTY_HAS_CROSS_LINKS})
    {
        ASSERT_TRUE(mManager->GetPluginProperty(FIXTURE_FILE_ID, FLAVOR_DATATYPE, property, &value));
        mManager->Delete(FIXTURE_FILE_ID, value);
    }
    ASSERT_TRUE(
        mManager->GetPluginProperty(FIXTURE_IMPORT_ID, FLAVOR_IMPORTER, IMPORTER_PROPERTY_ICON, &value));
    mManager->Delete(FIXTURE_IMPORT_ID, value);
    ASSERT_TRUE(
        mManager->GetPluginProperty(FIXTURE_EXPORT_ID, FLAVOR_EXPORTER, EXPORTER_PROPERTY_ICON, &value));
    mManager->Delete(FIXTURE_EXPORT_ID, value);

    // The module refuses memory it did not hand out: the host's own value stays the host's to free.
    bool* hostValue = new bool(true);
    mManager->Delete(FIXTURE_TEXT_ID, hostValue);
    delete hostValue;

    {
        CExtensionObjectsContainer extensions;
        extensions.Init(mManager, ExtensionInitStruct());
        EXPECT_NE(extensions.GetExtensionObject(FIXTURE_TOOLS_ID), nullptr);
    }
    EXPECT_EQ(ModuleHolds(), 3u);
    document->Delete();
    importer->Delete();
    exporter->Delete();
    EXPECT_EQ(ModuleHolds(), 0u);

    // The command records the module appended are the host's, destroyed with the registry at unload.
    EXPECT_EQ(mManager->GetCommands().size(), 2u);
    CPluginManager::DeleteInstance();
    EXPECT_EQ(CPluginManager::Existing(), nullptr);
}

} // namespace
