// A test over one fixture module built like the good one, installed as plugins/good.kvp and loaded by the
// plug-in manager; the module keeps a count of what it still holds, which the test can ask for.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "fixture_ids.h"
#include "plugin_folder.h"
#include "plugin_manager.h"

namespace Korvel::Testing
{

class LoadedModuleTest : public PluginFolderTest
{
protected:
    // fixture: the target name of the module to install.
    explicit LoadedModuleTest(std::string fixture) : mFixture(std::move(fixture)) {}

    void SetUp() override
    {
        PluginFolderTest::SetUp();
        Install(mFixture, "good.kvp");
        mManager = CPluginManager::Instance();
        ASSERT_EQ(mManager->GetModules().size(), 1u);
    }

    // What the module still holds: its live objects and values handed out, less the probe document.
    uint32_t ModuleHolds()
    {
        IDocument* probe = mManager->CreateDocument(FIXTURE_TEXT_ID, nullptr);
        void* value = nullptr;
        EXPECT_FALSE(IsError(probe->GetProperty(FIXTURE_PROPERTY_LIVE, &value)));
        const uint32_t alive = *static_cast<uint32_t*>(value);
        probe->FreeMemory(value);
        probe->Delete();
        return alive - 1;
    }

    CPluginManager* mManager = nullptr;

private:
    std::string mFixture;
};

} // namespace Korvel::Testing
