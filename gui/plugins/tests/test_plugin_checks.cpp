// The build-record comparison, the table of interface versions and the defaults of the contract, without
// any module loaded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>

#include "log_capture.h"
#include "plugin_loader.h"
#include "plugin_manager.h"
#include "temp_dir.h"

using namespace Korvel;
using Korvel::Testing::LogCapture;

namespace
{

// One row of the table: a change made to the host's own build record and the outcome expected from
// CheckModuleInfo.
struct RecordCase
{
    const char* what;
    std::function<void(ModuleInfo&)> change;
    const char* reason; // empty: the record passes
    // A piece of the expected log text, searched for anywhere in the log; when empty, the log is
    // not checked.
    const char* logLine;
};

class CheckModuleInfoTest : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P(CheckModuleInfoTest, ComparesTheRecordWithTheHostsInOrder)
{
    const RecordCase& c = GetParam();
    SCOPED_TRACE(c.what);
    // Starting from the host's own record makes all fields agree, so a refusal can come only from
    // what the row changes.
    ModuleInfo module = HostModuleInfo();
    c.change(module);
    // Must exist before the check runs, or its message would go to the previous log.
    LogCapture log;
    wxString reason;
    const bool passes = CheckModuleInfo(module, reason);
    // The empty reason stands for a pass, so one column covers both results; the next line also
    // makes sure that a passing record leaves the reason empty.
    EXPECT_EQ(passes, std::string(c.reason).empty());
    EXPECT_EQ(reason.ToStdString(), c.reason);
    if (*c.logLine)
    {
        EXPECT_TRUE(log.Contains(c.logLine)) << log.Text();
    }
}

// The rows below shift this value by 10 per release. With a host value of 141, a module with 131
// or 121 passes, while 111 (three older) and 151 (newer) are refused. 140 is refused as well,
// although it is less than two releases away, so closeness alone is not enough.
const uint32_t kHostStdLib = ThisStdLibVersion();

// Each row runs as a separate test. The wx rows expect "us: 3.2" in the log, so the program has to
// be built against wxWidgets 3.2; the major and minor numbers must agree, whereas a different
// release number passes.
INSTANTIATE_TEST_SUITE_P(
    Fields, CheckModuleInfoTest,
    ::testing::Values(
        RecordCase{"same record", [](ModuleInfo&) {}, "", ""},
        RecordCase{"compiler", [](ModuleInfo& m) { m.mCompilerVersion += 1; }, "Compiler version mismatch.",
                   "Compiler version mismatch! Them: "},
        RecordCase{"standard library one release older",
                   [](ModuleInfo& m) { m.mStdLibVersion = kHostStdLib - 10; }, "", ""},
        RecordCase{"standard library two releases older",
                   [](ModuleInfo& m) { m.mStdLibVersion = kHostStdLib - 20; }, "", ""},
        RecordCase{"standard library three releases older",
                   [](ModuleInfo& m) { m.mStdLibVersion = kHostStdLib - 30; },
                   "C++ standard library version mismatch.", "C++ standard library version mismatch! Them: "},
        RecordCase{"standard library newer", [](ModuleInfo& m) { m.mStdLibVersion = kHostStdLib + 10; },
                   "C++ standard library version mismatch.", ", us: "},
        RecordCase{"old string ABI", [](ModuleInfo& m) { m.mStdLibVersion = kHostStdLib - 1; },
                   "C++ standard library version mismatch.", ""},
        RecordCase{"build mode", [](ModuleInfo& m) { m.mDebugBuild = !m.mDebugBuild; },
                   "Build mode mismatch.", "Build mode (debug/release) mismatch! Them: "},
        RecordCase{"build mode and wx version: only the first difference",
                   [](ModuleInfo& m)
                   {
                       // Two fields differ, yet only one reason may come back. This pins the order
                       // of the checks: if the wx version were compared before the build mode, the
                       // row would fail.
                       m.mDebugBuild = !m.mDebugBuild;
                       m.mWxMinorVersion += 1;
                   },
                   "Build mode mismatch.", ""},
        RecordCase{"runtime", [](ModuleInfo& m) { m.mSharedRuntime = false; }, "CRT mode mismatch.",
                   "CRT mode mismatch! Them: 0, us: 1"},
        RecordCase{"wx minor version", [](ModuleInfo& m) { m.mWxMinorVersion = 9; },
                   "wxWidgets version mismatch.", "wxWidgets version mismatch! Them: 3.9, us: 3.2"},
        RecordCase{"wx major version", [](ModuleInfo& m) { m.mWxMajorVersion = 2; },
                   "wxWidgets version mismatch.", ""},
        RecordCase{"wx release number", [](ModuleInfo& m) { m.mWxReleaseNumber += 1; }, "", ""},
        RecordCase{"wx containers", [](ModuleInfo& m) { m.mWxUsesStl = !m.mWxUsesStl; },
                   "wxWidgets STL usage mismatch.", "wxWidgets STL usage mismatch! Them: "},
        RecordCase{"fields nobody compares",
                   [](ModuleInfo& m)
                   {
                       // Inverting the flags makes them differ from the host's whatever their
                       // value, so a comparison added for either one would show up here as a
                       // refusal.
                       m.mBuildFlag1 = !m.mBuildFlag1;
                       m.mBuildFlag8 = !m.mBuildFlag8;
                       m.mBuildValue = 77;
                       m.mReserved[23] = 1;
                   },
                   "", ""}));

TEST(HostModuleInfo, DescribesThisBuild)
{
    const ModuleInfo info = HostModuleInfo();
    EXPECT_EQ(info.mWxMajorVersion, wxMAJOR_VERSION);
    EXPECT_EQ(info.mWxMinorVersion, wxMINOR_VERSION);
    EXPECT_EQ(info.mWxReleaseNumber, wxRELEASE_NUMBER);
#ifdef NDEBUG
    // Checked in release builds only; a debug build makes no statement about this field.
    EXPECT_FALSE(info.mDebugBuild);
#endif
    // The "runtime" row of the table relies on this: it clears the field and expects "Them: 0, us:
    // 1".
    EXPECT_TRUE(info.mSharedRuntime);
    // The actual numbers depend on the tools used for the build, so the test asks only that they
    // are filled in.
    EXPECT_NE(info.mCompilerVersion, 0u);
    EXPECT_NE(info.mStdLibVersion, 0u);
}

TEST(DesiredVersion, IsTheTableOfTheLoaderWithZeroForUnknownFlavours)
{
    ModuleRegistry modules;
    PluginRegistry plugins;
    CommandRegistry commands;
    // Constructing the loader loads no module; that takes a call of LoadPlugins, as in the
    // manager's constructor.
    CPluginLoader loader(modules, plugins, commands);
    EXPECT_EQ(DesiredVersion(FLAVOR_DATATYPE), 10);
    EXPECT_EQ(DesiredVersion(FLAVOR_IMPORTER), 8);
    EXPECT_EQ(DesiredVersion(FLAVOR_EXPORTER), 8);
    EXPECT_EQ(DesiredVersion(FLAVOR_EXTENSION), 8);
    // Opened after the four known flavours have been asked, so the message found below can come
    // only from the two unknown ones.
    LogCapture log;
    EXPECT_EQ(DesiredVersion(4), 0);
    EXPECT_EQ(DesiredVersion(-1), 0);
    // Compared literally, so the loader's message and this text have to be changed together.
    EXPECT_TRUE(log.Contains("VerfionMatches: incorrect plugin flavor 4")) << log.Text();
}

TEST(IsError, StartsAtCode1024)
{
    // The pair 1023 and 1024 fixes the border from both sides. The casts are needed because the
    // test uses bare numbers instead of named codes.
    EXPECT_FALSE(IsError(Result(static_cast<Results>(1023))));
    EXPECT_TRUE(IsError(Result(static_cast<Results>(1024))));
    EXPECT_TRUE(IsError(Result(ERR_NOT_IMPLEMENTED)));
}

// An object that overrides nothing it need not.
class CBareDocument : public IDocument
{
public:
    // Requires an object made with new; one on the stack must not be ended this way.
    void Delete() override { delete this; }
    Result Load() override { return Result(); }
    Result Save(bool) override { return Result(); }
    Result Import(const wxString&) override { return Result(); }
    Result Export(const wxString&) override { return Result(); }
};

TEST(PluginObjectDefaults, AnswerNotImplementedAndFreeMemoryIsAFailedAssertion)
{
    // Held through the interface, as a host would hold it, so the calls below reach the defaults
    // of the base classes.
    IDocument* document = new CBareDocument();
    void* value = nullptr;
    EXPECT_EQ(document->GetProperty(KV_PROPERTY_SOURCE_ITEM_ID, &value).mResult, ERR_NOT_IMPLEMENTED);
    // The default must leave the caller's pointer untouched besides returning the error.
    EXPECT_EQ(value, nullptr);
    uint32_t id = 5;
    // SetProperty is tried with the property constant and then with a text name, as both forms
    // need a default.
    EXPECT_EQ(document->SetProperty(KV_PROPERTY_SOURCE_ITEM_ID, &id).mResult, ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(document->SetProperty(L"Anything", &id).mResult, ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(document->Command(1, nullptr, nullptr).mResult, ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(document->RemapCrossLinks({{1, 2}}).mResult, ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(document->Reindex().mResult, ERR_NOT_IMPLEMENTED);
    // Returns nothing to compare; the call only has to get through with a null subscriber.
    document->SetProgressSubscriber(nullptr);
    {
        // The inner block ends the capture, and so restores the previous log, before the document
        // is deleted.
        LogCapture log;
        // Given the address of a local variable on purpose: the default may only report the call,
        // since really freeing this pointer would be undefined behaviour. The failed assertion is
        // logged and the test runs on.
        document->FreeMemory(&id);
        EXPECT_TRUE(log.Contains("Assert failed: Call of undefined IPluginObject::FreeMemory")) << log.Text();
    }
    document->Delete();
}

// The manager of a program folder without "plugins".
class EmptyManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Remembered before the change of directory, because TearDown needs it to go back.
        mPreviousDir = wxGetCwd();
        ASSERT_EQ(chdir(mDir.Path().c_str()), 0);
    }
    void TearDown() override
    {
        // The manager is a static that outlives a single test, so it is deleted here; otherwise
        // the next test would get this one's registries instead of loading anew.
        CPluginManager::DeleteInstance();
        ASSERT_TRUE(wxSetWorkingDirectory(mPreviousDir));
    }

    // Destroyed only after TearDown, by which time the process has left the folder.
    Korvel::Testing::TempDir mDir;
    wxString mPreviousDir;
};

TEST_F(EmptyManagerTest, WithoutAPluginsFolderNothingIsLoadedAndLookupsFindNothing)
{
    // The first Instance call of the test, made after SetUp has changed the directory, so the
    // loader runs in the empty folder.
    CPluginManager* manager = CPluginManager::Instance();
    EXPECT_TRUE(manager->GetModules().empty());
    EXPECT_TRUE(manager->GetPlugins().empty());
    EXPECT_EQ(CPluginManager::Instance(), manager);
    EXPECT_EQ(manager->GetDataTypeByFilename("a.txt"), wxString());
    EXPECT_EQ(manager->GetDataTypeByClipboard(), wxString());
    // The null init reaches no factory, as there is no module to ask; the loop in CreateObject
    // runs zero times.
    EXPECT_EQ(manager->CreateDocument("Any|0", nullptr), nullptr);
    void* value = nullptr;
    EXPECT_FALSE(manager->GetPluginProperty("Any|0", FLAVOR_DATATYPE, 0, &value));
    EXPECT_EQ(value, nullptr);
}

TEST_F(EmptyManagerTest, InitRecordsFromTheFactoryStartEmpty)
{
    CPluginManager* manager = CPluginManager::Instance();
    RendererInitStruct* renderer = manager->CreateRendererInitStruct();
    EXPECT_EQ(renderer->GetParent(), nullptr);
    EXPECT_EQ(renderer->GetId(), 0);
    EXPECT_EQ(renderer->GetPos(), wxPoint(0, 0));
    EXPECT_EQ(renderer->GetSize(), wxSize(0, 0));
    EXPECT_EQ(renderer->GetStyle(), 0);
    EXPECT_FALSE(renderer->GetReadOnly());
    EXPECT_EQ(renderer->GetApplication(), nullptr);
    EXPECT_EQ(renderer->GetItemId(), 0u);
    // Both document parts of a renderer record answer with the same field.
    renderer->GetItemId() = 42;
    // The record has two document parts, so the conversion goes by way of IRendererInitStruct to
    // say which one is meant.
    IDocumentInitStruct* asDocument = static_cast<IRendererInitStruct*>(renderer);
    EXPECT_EQ(asDocument->GetItemId(), 42u);
    // Deleting through the base part ends the whole record, so neither renderer nor asDocument may
    // be used afterwards.
    static_cast<IBaseInitStruct*>(asDocument)->Delete();

    DocumentInitStruct* document = manager->CreateDocumentInitStruct();
    EXPECT_EQ(document->GetItemId(), 0u);
    document->Delete();
    ImporterInitStruct* importer = manager->CreateImporterInitStruct();
    EXPECT_EQ(importer->GetParentItemId(), 0u);
    EXPECT_EQ(importer->GetParentWindow(), nullptr);
    importer->Delete();
    ExporterInitStruct* exporter = manager->CreateExporterInitStruct();
    EXPECT_EQ(exporter->GetItemIds(), nullptr);
    exporter->Delete();
}

TEST_F(EmptyManagerTest, DeletingTheInstanceClearsIt)
{
    // Called only for its effect of creating the manager.
    CPluginManager::Instance();
    EXPECT_NE(CPluginManager::Existing(), nullptr);
    CPluginManager::DeleteInstance();
    EXPECT_EQ(CPluginManager::Existing(), nullptr);
    // With no manager left the call must do nothing; TearDown then makes the same call once more.
    CPluginManager::DeleteInstance();
}

} // namespace
