// Loading and refusing modules: the fixture modules are copied into a temporary program folder, the
// plug-in manager loads them, and the message boxes, log lines and registries are checked.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "crash_filter.h"
#include "dialog_script.h"
#include "fixture_ids.h"
#include "fixture_probe.h"
#include "log_capture.h"
#include "plugin_folder.h"
#include "plugin_manager.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// Compares the type id alone and exactly, letter case included, so ids that differ only in case
// count as two plug-ins.
bool HasPlugin(const PluginRegistry& plugins, const wchar_t* typeId)
{
    for (const auto& entry : plugins)
    {
        if (entry.first.mTypeId == typeId)
            return true;
    }
    return false;
}

// Tells which module serves a type id by making a document and asking it for the fixture's module
// property. "none" means that no module made a document, "?" that the document did not answer the
// property.
wxString ModuleName(CPluginManager* manager, const wchar_t* typeId)
{
    IDocument* document = manager->CreateDocument(typeId, nullptr);
    if (!document)
        return "none";
    void* value = nullptr;
    wxString name = "?";
    if (!IsError(document->GetProperty(FIXTURE_PROPERTY_MODULE, &value)))
    {
        // The text is copied out first, because the value belongs to the document and is gone
        // after FreeMemory.
        name = *static_cast<wxString*>(value);
        document->FreeMemory(value);
    }
    // The document goes last: it is also the object that has to free the value.
    document->Delete();
    return name;
}

using LoaderTest = PluginFolderTest;

TEST_F(LoaderTest, AModuleInASubfolderOfASubfolderIsLoadedWithItsRecordsAndCommands)
{
    // The module has to be in place before the first Instance() call, since that call does the
    // loading. The returned path is the one the log line must name.
    const wxString path = Install("fixture_good", "deep/er/good.kvp");
    DialogScript noDialogs;
    // Capture starts before the manager exists; the lines checked at the end are written while
    // Instance() loads.
    LogCapture log;
    CPluginManager* manager = CPluginManager::Instance();

    // Asserted rather than expected, because the next line dereferences begin().
    ASSERT_EQ(manager->GetModules().size(), 1u);
    const ModuleEntry& entry = manager->GetModules().begin()->second;
    EXPECT_EQ(entry.mFileName, "good.kvp");
    EXPECT_EQ(entry.mBuildTime, FIXTURE_BUILD_TIME);
    EXPECT_EQ(entry.mAuthor, FIXTURE_AUTHOR);
    // The entry keeps the module's order, the registry the order of type ids.
    ASSERT_EQ(entry.mPlugins.size(), 5u);
    // The text type is first in the module's own list but fourth in the sorted registry below, so
    // the two checks together tell the two orders apart.
    EXPECT_EQ(entry.mPlugins[0].mTypeId, FIXTURE_TEXT_ID);
    EXPECT_EQ(entry.mPlugins[4].mTypeId, FIXTURE_TOOLS_ID);
    std::vector<wxString> ids;
    for (const auto& [info, library] : manager->GetPlugins())
        ids.push_back(info.mTypeId);
    EXPECT_EQ(ids, (std::vector<wxString>{FIXTURE_EXPORT_ID, FIXTURE_FILE_ID, FIXTURE_IMPORT_ID,
                                          FIXTURE_TEXT_ID, FIXTURE_TOOLS_ID}));

    const CommandRegistry& commands = manager->GetCommands();
    // Two commands are needed for std::next below to point at an element.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands.begin()->first, FIXTURE_TOOLS_ID);
    EXPECT_EQ(commands.begin()->second.mCommandId, 7u);
    EXPECT_EQ(commands.begin()->second.mTitle, "Fixture tool");
    EXPECT_EQ(std::next(commands.begin())->second.mKind, 1);

    EXPECT_TRUE(log.Contains("Loaded plugin module " + path.ToStdString())) << log.Text();
    EXPECT_TRUE(log.Contains("Module build time: 2026-12-19 04:00:00")) << log.Text();
    EXPECT_TRUE(log.Contains("Loading plugin:  " + wxString(FIXTURE_TEXT_ID).ToStdString() +
                             " | Fixture text | 10 | 0"))
        << log.Text();
    EXPECT_TRUE(log.Contains("Registering tool command for type \"" +
                             wxString(FIXTURE_TOOLS_ID).ToStdString() + "\":"))
        << log.Text();
    EXPECT_TRUE(log.Contains("7 | Fixture tool | 0")) << log.Text();
}

TEST_F(LoaderTest, HiddenModulesAreFoundWhileOtherFileNamesAndLinkedFoldersAreNot)
{
    Install("fixture_no_commands", ".hidden/.side.kvp");
    // The same fixture loads as good.kvp in other tests, so here only its file name can keep it
    // out.
    Install("fixture_good", "good.so");
    // A link back to the plugins folder would make an endless search if it were followed.
    std::filesystem::create_directory_symlink(mDir.File("plugins"), mDir.File("plugins/loop"));
    DialogScript noDialogs;
    CPluginManager* manager = CPluginManager::Instance();
    ASSERT_EQ(manager->GetModules().size(), 1u);
    EXPECT_EQ(manager->GetModules().begin()->second.mFileName, ".side.kvp");
}

TEST_F(LoaderTest, ASecondInstanceCallLoadsNothingAndAfterDeletionTheModulesLoadAgain)
{
    Install("fixture_good", "good.kvp");
    // Loads the module before any capture exists, so the capture below sees nothing but the second
    // call.
    CPluginManager* first = CPluginManager::Instance();
    {
        LogCapture log;
        EXPECT_EQ(CPluginManager::Instance(), first);
        EXPECT_FALSE(log.Contains("Loaded plugin module")) << log.Text();
    }
    CPluginManager::DeleteInstance();
    // Existing() reports the instance without making one; Instance() here would load the modules
    // again and hide the deletion.
    EXPECT_EQ(CPluginManager::Existing(), nullptr);
    // A fresh capture, so the line found below can only come from loading after the deletion.
    LogCapture log;
    EXPECT_EQ(CPluginManager::Instance()->GetModules().size(), 1u);
    EXPECT_TRUE(log.Contains("Loaded plugin module")) << log.Text();
}

// One way for a module to be refused, with everything the user and the log are expected to see of
// it.
struct Refusal
{
    const char* fixture; // target name, or "" for a file that is no library
    const char* box;     // the box text with "%s" for the module's path; "" when no box is shown
    const char* logLine;
    const wchar_t* absentId; // a record of the refused module that must not be registered, or null
};

class RefusalTest : public PluginFolderTest, public ::testing::WithParamInterface<Refusal>
{
};

// A good module lies beside the refused one in each case. It shows that a refusal does not end the
// search, and its known counts of one module and five records reveal anything the refused module
// left behind.
TEST_P(RefusalTest, TheModuleIsReportedUnloadedAndLeftOutWhileTheGoodOneLoads)
{
    const Refusal& r = GetParam();
    Install("fixture_good", "a_good.kvp");
    wxString path;
    // An empty fixture name selects a plain text file with the module extension, which gets as far
    // as the attempt to load it as a library and fails there.
    if (*r.fixture)
    {
        path = Install(r.fixture, "refused.kvp");
    }
    else
    {
        std::ofstream(mDir.File("plugins/refused.kvp")) << "not a library";
        path = LoaderPath("refused.kvp");
    }

    DialogScript script;
    // The answer has to be queued before Instance(), because the box opens during loading.
    if (*r.box)
        script.MessageBox(wxID_OK, "Calvanet Max");
    LogCapture log;
    CPluginManager* manager = CPluginManager::Instance();

    if (*r.box)
    {
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_TRUE(script.Shown()[0].messageBox);
        EXPECT_EQ(script.Shown()[0].title, "Calvanet Max");
        // The mask drops icon and other style bits and keeps the buttons. A box with wxOK and an
        // error icon passes, one with wxOK and wxCANCEL does not.
        EXPECT_EQ(script.Shown()[0].style & (wxOK | wxCANCEL | wxYES_NO), wxOK);
        // The path takes the place of "%s", so the whole text is compared, not just a part of it.
        EXPECT_EQ(script.Shown()[0].message, wxString::Format(r.box, path));
    }
    else
    {
        EXPECT_TRUE(script.Shown().empty());
    }
    EXPECT_TRUE(log.Contains(r.logLine)) << log.Text();
    ASSERT_EQ(manager->GetModules().size(), 1u);
    EXPECT_EQ(manager->GetModules().begin()->second.mFileName, "a_good.kvp");
    // Five is the record count of the good module alone; a sixth would be a record of the refused
    // module.
    EXPECT_EQ(manager->GetPlugins().size(), 5u);
    if (r.absentId)
    {
        EXPECT_FALSE(HasPlugin(manager->GetPlugins(), r.absentId));
    }
}

// The box texts are compared character by character, so the space after the colon matters: it is
// there in most rows but not in the GetModuleInfo one. In the last two rows the module is left out
// with a log line only.
INSTANTIATE_TEST_SUITE_P(
    Defects, RefusalTest,
    ::testing::Values(
        Refusal{"fixture_bad_record",
                "This plugin module is incompatible with the current version of Calvanet: \n\n%s\n\n"
                "Compatibility check failed: Build mode mismatch.",
                "Module failed CheckModuleInfo. Skipping.", FIXTURE_SIDE_ID},
        Refusal{"fixture_no_module_info",
                "This file is not a valid Calvanet plugin module:\n\n%s\n\nGetModuleInfo() not found.",
                "Module doesn't have GetModuleInfo(). Skipping.", FIXTURE_SIDE_ID},
        Refusal{"fixture_no_query_plugins",
                "This file is not a valid Calvanet plugin module: \n\n%s\n\nQueryPlugins not found.",
                "Could not get symbol QueryPlugins", nullptr},
        // Every record is refused with the module, also the good one announced before the bad one.
        Refusal{"fixture_wrong_version",
                "This plugin is incompatible with the current version of Calvanet: \n\nOld type\n"
                "Old type|6F1C2B10-0000-4000-8000-000000000007\n%s\n\n10 =/= 8.",
                "This plugin has an incompatible interface", FIXTURE_SIDE_ID},
        Refusal{"fixture_unknown_flavour",
                "This plugin is incompatible with the current version of Calvanet: \n\nStrange plug-in\n"
                "Fixture side|6F1C2B10-0000-4000-8000-000000000006\n%s\n\n0 =/= 10.",
                "This plugin has an incompatible interface", FIXTURE_SIDE_ID},
        Refusal{"fixture_zero_plugins", "", "This module reported zero plugins.", nullptr},
        Refusal{"", "", "Could not load plugin library ", nullptr}));

// Unlike the refusals above, a missing command export costs only the extension record. The module
// stays loaded and its other record is registered, while the entry's own list leaves the extension
// out as well.
TEST_F(LoaderTest, AnExtensionWithoutCommandsIsSkippedAndTheModulesOtherRecordsAreRegistered)
{
    Install("fixture_no_commands", "side.kvp");
    DialogScript noDialogs;
    LogCapture log;
    CPluginManager* manager = CPluginManager::Instance();

    ASSERT_EQ(manager->GetModules().size(), 1u);
    const ModuleEntry& entry = manager->GetModules().begin()->second;
    ASSERT_EQ(entry.mPlugins.size(), 1u);
    EXPECT_EQ(entry.mPlugins[0].mTypeId, FIXTURE_SIDE_ID);
    EXPECT_EQ(manager->GetPlugins().size(), 1u);
    EXPECT_TRUE(manager->GetCommands().empty());
    // Without GetModuleProperty the module's texts stay empty.
    EXPECT_TRUE(entry.mBuildTime.empty());
    EXPECT_TRUE(entry.mAuthor.empty());
    EXPECT_TRUE(log.Contains("Could not get symbol QueryExtensionCommands")) << log.Text();
    EXPECT_TRUE(log.Contains("Plugin not ok; won't register")) << log.Text();
    EXPECT_TRUE(log.Contains("GetModuleProperty(): function not found")) << log.Text();
}

TEST_F(LoaderTest, TwoModulesWithOneTypeIdAreBothRegisteredAndLookupsFindTheFirst)
{
    // The expectations below need this module's record to come before the duplicate's.
    Install("fixture_good", "a_good.kvp");
    Install("fixture_duplicate", "b_duplicate.kvp");
    DialogScript noDialogs;
    CPluginManager* manager = CPluginManager::Instance();

    EXPECT_EQ(manager->GetModules().size(), 2u);
    PluginInfo key;
    // Only the type id is filled in. Both records match the key although their display names
    // differ.
    key.mTypeId = FIXTURE_TEXT_ID;
    const auto [first, last] = manager->GetPlugins().equal_range(key);
    ASSERT_EQ(std::distance(first, last), 2);
    EXPECT_EQ(first->first.mDisplayName, "Fixture text");
    EXPECT_EQ(std::next(first)->first.mDisplayName, "Text again");

    // The good module answers yes for property 0, the duplicate no.
    void* value = nullptr;
    // The lookup by type id has to reach the first module: a true value can only be the good
    // module's answer.
    ASSERT_TRUE(manager->GetPluginProperty(FIXTURE_TEXT_ID, FLAVOR_DATATYPE, DATATYPE_PROPERTY_DEFAULT_TITLE,
                                           &value));
    EXPECT_TRUE(*static_cast<bool*>(value));
    // Released under the same type id, so the lookup leads back to the module that allocated the
    // value.
    manager->Delete(FIXTURE_TEXT_ID, value);

    // Letter case makes another plug-in, which only the duplicate module makes.
    EXPECT_TRUE(HasPlugin(manager->GetPlugins(), FIXTURE_TEXT_OTHER_CASE_ID));
    // The good module is installed too but does not make this id, so the request has to go on to
    // the duplicate, which calls itself "variant".
    EXPECT_EQ(ModuleName(manager, FIXTURE_TEXT_OTHER_CASE_ID), "variant");
}

// Runs the same load twice, first without and then with a crash hook. The first half proves that
// the module really takes the signal, without which the second half would show nothing.
TEST_F(LoaderTest, TheCrashFilterIsInstalledAgainAfterAModuleTookTheSignals)
{
    struct sigaction before
    {
    };
    // With a null new action, sigaction only reads the current one; it is kept to be put back at
    // the end.
    ASSERT_EQ(sigaction(SIGSEGV, nullptr, &before), 0);
    const auto hook = [](const Shell::CrashInfo&) { return Shell::CrashAnswer::SystemHandling; };
    Install("fixture_grabs_signals", "grabber.kvp");

    // Without a hook to install again, the module keeps the signal it took.
    ASSERT_TRUE(Shell::InstallCrashFilter(hook));
    // The hook is set on the class, not on one library, so it applies to whatever the manager
    // loads next.
    CPluginLibrary::SetCrashHook(nullptr);
    CPluginManager::Instance();
    EXPECT_FALSE(Shell::IsCrashFilterInstalled());
    // Without this the next Instance() would return the existing manager and load nothing.
    CPluginManager::DeleteInstance();

    // The module took the signal in the first half, so the filter is installed anew to start from
    // the same state.
    ASSERT_TRUE(Shell::InstallCrashFilter(hook));
    CPluginLibrary::SetCrashHook(hook);
    CPluginManager::Instance();
    EXPECT_TRUE(Shell::IsCrashFilterInstalled());
    // Rules out that the filter survived merely because the module was not loaded.
    EXPECT_EQ(CPluginManager::Instance()->GetModules().size(), 1u);

    // The hook and the signal action outlive the test, so both are put back for the tests that
    // follow.
    CPluginLibrary::SetCrashHook(nullptr);
    sigaction(SIGSEGV, &before, nullptr);
}

// CFixtureProbe exists in the program and in the module. The document reports the origin its
// module's code sees, and the last line asks the program's copy directly; each has to name its own
// side.
TEST_F(LoaderTest, AClassOfTheSameNameInTheProgramAndInAModuleBindsToItsOwnCopyInEach)
{
    Install("fixture_good", "good.kvp");
    IDocument* document = CPluginManager::Instance()->CreateDocument(FIXTURE_TEXT_ID, nullptr);
    ASSERT_NE(document, nullptr);
    void* value = nullptr;
    ASSERT_FALSE(IsError(document->GetProperty(FIXTURE_PROPERTY_ORIGIN, &value)));
    EXPECT_EQ(*static_cast<wxString*>(value), "module");
    document->FreeMemory(value);
    document->Delete();
    EXPECT_STREQ(CFixtureProbe().Origin(), "host");
}

// The control: the same module built without hidden visibility and export list binds to the program's
// copy, which is what the module build rules prevent.
TEST_F(LoaderTest, AModuleBuiltWithDefaultVisibilityWouldBindToTheProgramsCopy)
{
    Install("fixture_control", "control.kvp");
    IDocument* document = CPluginManager::Instance()->CreateDocument(FIXTURE_TEXT_ID, nullptr);
    ASSERT_NE(document, nullptr);
    void* value = nullptr;
    ASSERT_FALSE(IsError(document->GetProperty(FIXTURE_PROPERTY_ORIGIN, &value)));
    // The module's code runs here too, yet gets the program's answer. This shows that the test
    // above can tell the two bindings apart.
    EXPECT_EQ(*static_cast<wxString*>(value), "host");
    document->FreeMemory(value);
    document->Delete();
}

// The library keeps the exports it has looked up; loading another file in the same object must not
// answer from the first file's exports, neither with an address nor with a missing one.
TEST(PluginLibraryTest, ExportsAreLookedUpAgainAfterAnotherFileIsLoaded)
{
    // Modules are loaded straight from the build folder, with no plug-in manager involved.
    const std::string dir = KV_FIXTURE_DIR;
    CPluginLibrary library;
    ASSERT_TRUE(library.Load(dir + "/fixture_good.kvp")) << library.Error();
    void* const queryPlugins = library.Symbol(Exports::QueryPlugins);
    EXPECT_NE(queryPlugins, nullptr);
    // Asking twice must give the same address, whether it is looked up or remembered.
    EXPECT_EQ(library.Symbol(Exports::QueryPlugins), queryPlugins);
    EXPECT_EQ(library.Symbol("NoSuchExport"), nullptr);

    ASSERT_TRUE(library.Load(dir + "/fixture_no_query_plugins.kvp")) << library.Error();
    // This file has no such export, so an address here would be left over from the first file.
    EXPECT_EQ(library.Symbol(Exports::QueryPlugins), nullptr);
    // Shows that the second file is loaded and that the null above is not just a failed load.
    EXPECT_NE(library.Symbol(Exports::GetModuleInfo), nullptr);

    ASSERT_TRUE(library.Load(dir + "/fixture_good.kvp")) << library.Error();
    // The opposite case: the null remembered for the second file must not hide the export of the
    // third load.
    EXPECT_NE(library.Symbol(Exports::QueryPlugins), nullptr);

    // A failed load leaves no library, and no export of the last one.
    EXPECT_FALSE(library.Load(dir + "/no_such_module.kvp"));
    EXPECT_EQ(library.Symbol(Exports::QueryPlugins), nullptr);
}

} // namespace
