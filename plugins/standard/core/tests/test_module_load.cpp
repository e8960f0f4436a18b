// korvel.kvp as the host loads it: found in a "plugins" folder, passing the host's checks of its build
// record, announcing its ten plug-ins, answering properties through the host's manager, and adding its
// catalog to the host's locale when it loads.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/intl.h>
#include <wx/translation.h>

#include "log_capture.h"
#include "plugin_folder.h"
#include "plugin_manager.h"
#include "standard_types.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// Writes a message catalog with the given translations (the format gettext's tools write).
void WriteCatalog(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    // The entry with the empty original comes first; in a gettext catalog its translation is the
    // header, and its charset tells the reader how to decode the other texts.
    std::vector<std::pair<std::string, std::string>> all = {
        {"", "Content-Type: text/plain; charset=UTF-8\n"}};
    all.insert(all.end(), entries.begin(), entries.end());
    // Counts the header entry as well, so two translations make a count of 3.
    const uint32_t count = static_cast<uint32_t>(all.size());
    // The header is seven 32-bit words, 28 bytes, and each table row is two words, 8 bytes. With a
    // count of 3 the originals' table starts at 28, the translations' table at 28 + 24 = 52 and
    // the texts at 76.
    const uint32_t originals = 28;
    const uint32_t translations = originals + count * 8;
    uint32_t strings = translations + count * 8;
    std::vector<uint32_t> header = {0x950412de, 0, count, originals, translations, 0, 0};
    std::vector<uint32_t> table;
    std::string data;
    // The first pass adds the originals and the second the translations, in the same order, so row
    // n of one table belongs to row n of the other. Both tables share one vector, and the second
    // begins right where the translations offset points.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto& entry : all)
        {
            const std::string& text = pass == 0 ? entry.first : entry.second;
            table.push_back(static_cast<uint32_t>(text.size()));
            // The offset is taken before the text is appended. With texts starting at 76, the
            // empty original sits at 76 and, after its zero byte, the next one at 77. The stored
            // length leaves the zero byte out.
            table.push_back(strings + static_cast<uint32_t>(data.size()));
            data += text;
            data += '\0';
        }
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Binary mode keeps line ends as they are; a changed byte count would shift the offsets.
    // Header, tables and texts must go out in this order to match them.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), header.size() * 4);
    out.write(reinterpret_cast<const char*>(table.data()), table.size() * 4);
    out << data;
}

class StandardModuleLoad : public PluginFolderTest
{
protected:
    // Must run before the test first asks for the manager, so that the module is there to be
    // found. copy_file creates no folder and throws if the target exists, so "plugins" has to be
    // present and one call per test is the limit.
    void InstallStandardModule()
    {
        std::filesystem::copy_file(KV_STANDARD_MODULE, mDir.File("plugins") + "/korvel.kvp");
    }
};

} // namespace

TEST_F(StandardModuleLoad, PassesTheHostsChecksAndAnnouncesTenPlugins)
{
    InstallStandardModule();
    // Made before the manager so that the messages written while the module loads are captured.
    LogCapture log;
    CPluginManager* manager = CPluginManager::Instance();
    // An assertion, because the next line dereferences the first entry.
    ASSERT_EQ(manager->GetModules().size(), 1u);
    EXPECT_EQ(manager->GetModules().begin()->second.mFileName, "korvel.kvp");
    EXPECT_EQ(manager->GetPlugins().size(), 10u);
    EXPECT_EQ(manager->GetPluginsByFlavor(FLAVOR_DATATYPE).size(), 7u);
    EXPECT_EQ(manager->GetPluginsByFlavor(FLAVOR_IMPORTER).size(), 1u);
    EXPECT_EQ(manager->GetPluginsByFlavor(FLAVOR_EXPORTER).size(), 2u);

    EXPECT_TRUE(log.Contains("Korvel::GetModuleInfo")) << log.Text();
    EXPECT_FALSE(log.Contains("Skipping")) << log.Text();
    // The line holds the type id, display name, interface version and flavour: "10 | 0" marks a
    // data type, and "8 | 2" below an exporter.
    EXPECT_TRUE(
        log.Contains("Loading plugin:  Folder|24A1B35E-B391-184F-12C3-FBB2A40B9B37 | Folder | 10 | 0"));
    EXPECT_TRUE(
        log.Contains("Loading plugin:  Export to Korvel database|1989B1B0-E00D-61F2-7F69-014A0F15437B | "
                     "Export to Calvanet database | 8 | 2"));
    EXPECT_TRUE(log.Contains("CurVer(Excel) = "));
    // The exports that the module does not have are not there for the host to find.
    const CPluginLibrary* library = manager->GetModules().begin()->first;
    EXPECT_EQ(library->Symbol("QueryExtensionCommands"), nullptr);
    EXPECT_EQ(library->Symbol("CreateExtensionObject"), nullptr);
    // An export that is present shows that Symbol does find names in this library, which gives the
    // two null answers above their meaning.
    EXPECT_NE(library->Symbol("GetExporterProperty"), nullptr);
}

TEST_F(StandardModuleLoad, PropertiesComeThroughTheManagerAndGoBackToTheModule)
{
    InstallStandardModule();
    CPluginManager* manager = CPluginManager::Instance();
    // The value arrives as an untyped pointer to something the module made, a bool for these
    // properties. Each one goes back through the manager with the type id it was asked for, and a
    // plain delete on the void pointer would not do.
    void* value = nullptr;
    ASSERT_TRUE(manager->GetPluginProperty(kTypeReference, FLAVOR_DATATYPE, DATATYPE_PROPERTY_HAS_CROSS_LINKS,
                                           &value));
    EXPECT_TRUE(*static_cast<bool*>(value));
    manager->Delete(kTypeReference, value);
    ASSERT_TRUE(
        manager->GetPluginProperty(kTypeFile, FLAVOR_DATATYPE, DATATYPE_PROPERTY_DEFAULT_TITLE, &value));
    EXPECT_TRUE(*static_cast<bool*>(value));
    manager->Delete(kTypeFile, value);
    // A property that is not answered hands out nothing, so no Delete follows.
    EXPECT_FALSE(manager->GetPluginProperty(kTypeFolder, FLAVOR_DATATYPE, 7, &value));
}

TEST_F(StandardModuleLoad, ItsCatalogJoinsTheLocaleWhenItLoads)
{
    // The path is the lookup prefix, then the language, then the catalog's name, which is how
    // wxWidgets searches for it.
    WriteCatalog(mDir.File("catalogs") + "/fr/korvel_plugins.mo",
                 {{"Folder", "Dossier"}, {"Export to Calvanet database", "Exporter vers une base Calvanet"}});
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(mDir.File("catalogs")));
    wxLocale locale;
    // The locale has to be set up before wxTranslations::Get() is used. Setting "fr" explicitly
    // then makes the outcome independent of the machine's language.
    locale.Init(wxLANGUAGE_DEFAULT, wxLOCALE_DONT_LOAD_DEFAULT);
    wxTranslations::Get()->SetLanguage("fr");
    // Establishes that the catalog is absent beforehand, so the same question after loading shows
    // that the module brought it in.
    EXPECT_FALSE(locale.IsLoaded("korvel_plugins"));

    InstallStandardModule();
    CPluginManager* manager = CPluginManager::Instance();
    EXPECT_TRUE(locale.IsLoaded("korvel_plugins"));
    wxString folderName;
    for (const auto& [info, library] : manager->GetPlugins())
    {
        if (info.mTypeId == kTypeFolder)
            folderName = info.mDisplayName;
    }
    // The display name is filled in when the record is made, so "Dossier" shows that the catalog
    // was in place before the module announced its plug-ins.
    EXPECT_EQ(folderName, "Dossier");
    // Releases the module while the locale, a local of this test, still exists.
    CPluginManager::DeleteInstance();
}
