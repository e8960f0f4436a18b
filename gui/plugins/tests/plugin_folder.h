// A program folder of its own for a test: the working directory moves into a temporary folder whose
// "plugins" subfolder receives copies of the fixture modules; the plug-in manager made in the test is
// deleted (unloading the modules) and the working directory restored when it ends.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include <wx/filefn.h>

#include "plugin_manager.h"
#include "temp_dir.h"

namespace Korvel::Testing
{

class PluginFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPreviousDir = wxGetCwd();
        std::filesystem::create_directories(mDir.File("plugins"));
        ASSERT_EQ(chdir(mDir.Path().c_str()), 0);
    }

    void TearDown() override
    {
        CPluginManager::DeleteInstance();
        ASSERT_TRUE(wxSetWorkingDirectory(mPreviousDir));
    }

    // Copies the fixture module (its target name) to plugins/<relativePath>; returns the path the
    // loader sees.
    wxString Install(const std::string& fixture, const std::string& relativePath)
    {
        const std::filesystem::path target = std::filesystem::path(mDir.File("plugins")) / relativePath;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(std::string(KV_FIXTURE_DIR) + "/" + fixture + ".kvp", target,
                                   std::filesystem::copy_options::overwrite_existing);
        return LoaderPath(relativePath);
    }

    // The path of a file under plugins/ as the loader names it.
    wxString LoaderPath(const std::string& relativePath) const
    {
        return wxGetCwd() + "/plugins/" + wxString::FromUTF8(relativePath);
    }

    TempDir mDir;
    wxString mPreviousDir;
};

} // namespace Korvel::Testing
