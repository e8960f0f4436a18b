// The extension plug-ins' commands in the main window, over the good fixture module in a "plugins"
// folder of the test's own: its Tools menu command gets the block's first id, its command of another
// kind gets none, and the menu entry runs the command under the module's own command id.
#include "main_frame.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include "command_table.h"
#include "dialog_script.h"
#include "frame_test_env.h"
#include "gui_pump.h"
#include "plugin_folder.h"

namespace Korvel
{
namespace
{

class FrameExtensionsTest : public Testing::PluginFolderTest
{
protected:
    static void SetUpTestSuite() { Testing::UsePrivateFrameSettings(); }

    void SetUp() override
    {
        PluginFolderTest::SetUp();
        Install("fixture_good", "good.kvp");
        mFrame = Testing::OpenTestFrame();
    }

    void TearDown() override
    {
        mFrame->Close(true);
        Testing::PumpEvents();
        PluginFolderTest::TearDown();
    }

    CKvMainFrame* mFrame = nullptr;
};

TEST_F(FrameExtensionsTest, TheToolsMenuEntryRunsTheModulesCommandUnderItsOwnId)
{
    wxMenuItem* tool = mFrame->GetMenuBar()->FindItem(FIRST_TOOL_COMMAND_ID);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetItemLabelText(), "Fixture tool");
    EXPECT_EQ(mFrame->GetMenuBar()->FindItem(FIRST_TOOL_COMMAND_ID + 1), nullptr);

    // The fixture's extension refuses every command id but its own 7, which a failure box would show.
    Testing::DialogScript script;
    wxCommandEvent event(wxEVT_MENU, FIRST_TOOL_COMMAND_ID);
    event.SetEventObject(mFrame);
    mFrame->ProcessWindowEvent(event);
    Testing::PumpEvents();
    EXPECT_TRUE(script.Shown().empty());

    // An id of the block that no command has does nothing.
    wxCommandEvent unused(wxEVT_MENU, FIRST_TOOL_COMMAND_ID + 3);
    mFrame->ProcessWindowEvent(unused);
    EXPECT_TRUE(script.Shown().empty());
}

} // namespace
} // namespace Korvel
