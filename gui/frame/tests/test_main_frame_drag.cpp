// Dragging in the running main window on a real database with the modules beside the program, through
// the window system (the toolkit's input simulator under Xvfb): a moved item keeps its id, so the link to
// it in a rich-text item still leads to it; Alt or Ctrl+Shift makes a reference that leads to the dragged item; Ctrl
// copies a branch under new ids after the copy-mode question; and what another program drags over the
// tree highlights the row under the pointer until it leaves or drops.
#include "main_frame.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <wx/uiaction.h>

#include "clipboard_test_env.h"
#include "dialog_script.h"
#include "item_drop_target.h"
#include "loopback_server.h"
#include "main_frame_view_menu.h"
#include "settings.h"
#include "simulated_drag.h"
#include "standard_types.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;
using Testing::PumpEvents;

class FrameDragTest : public Testing::ClipboardFrameTest
{
protected:
    void SetUp() override
    {
        ClipboardFrameTest::SetUp();
        WriteSettingLong(L"ConfirmTreeDragDrop", 0);
        WriteSettingLong(L"BranchCopyMode", 0);
        Tree()->Expand(Tree()->GetNode(mA));
        mFrame->Raise();
        Settle();
    }
    void Select(const std::vector<uint32_t>& ids)
    {
        Tree()->UnselectAll();
        for (uint32_t id : ids)
            Tree()->SelectItem(Tree()->GetNode(id), wxTreeItemId(), false);
        Settle();
    }
    Testing::SimulatedDrop Drag(uint32_t from, uint32_t to, int key = 0, int modifiers = wxMOD_NONE)
    {
        const Testing::SimulatedDrop drop =
            Testing::SimulateDrag(Tree(), Tree()->GetNode(from), Tree()->GetNode(to), key, false, modifiers);
        EXPECT_TRUE(drop.highlighted);
        Settle();
        return drop;
    }
    uint32_t ParentOf(uint32_t id)
    {
        Item item;
        EXPECT_EQ(gDb.ReadItem(id, item, 0x1).mResult, RESULT_OK);
        return item.ParentId_();
    }
};

TEST_F(FrameDragTest, AMovedItemKeepsItsIdSoTheLinkToItStillLeadsToIt)
{
    Select({mTarget});
    DialogScript script;
    Drag(mTarget, mB);
    EXPECT_EQ(ParentOf(mTarget), mB);
    EXPECT_EQ(ChildTitled(mB, L"Target"), mTarget);
    EXPECT_NE(RtfOf(mLinking).find(Testing::InternalLink(mTarget)), std::string::npos);
    // The tree shows it at its new place, under the same id.
    EXPECT_EQ(Tree()->GetItemParent(Tree()->GetNode(mTarget)), Tree()->GetNode(mB));
}

// Alt, and the desktop's link gesture Ctrl+Shift for window managers that take an Alt drag for themselves.
struct ReferenceKeys
{
    const char* name;
    int key;
    int modifiers;
};

class FrameReferenceDragTest : public FrameDragTest, public ::testing::WithParamInterface<ReferenceKeys>
{
};

TEST_P(FrameReferenceDragTest, TheKeysMakeAReferenceThatLeadsToTheDraggedItem)
{
    Select({mTarget});
    DialogScript script;
    EXPECT_EQ(Drag(mTarget, mB, GetParam().key, GetParam().modifiers).mode, DragMode::REFERENCE);
    const std::vector<Item> children = Children(mB);
    ASSERT_EQ(children.size(), 1u);
    uint32_t source = 0;
    EXPECT_EQ(GetReferenceSourceId(mFrame, children[0].ItemId_(), source).mResult, RESULT_OK);
    EXPECT_EQ(source, mTarget);
    EXPECT_EQ(ParentOf(mTarget), mA) << "the source stays";
}

INSTANTIATE_TEST_SUITE_P(Keys, FrameReferenceDragTest,
                         ::testing::Values(ReferenceKeys{"Alt", WXK_ALT, wxMOD_NONE},
                                           ReferenceKeys{"CtrlShift", WXK_SHIFT, wxMOD_CONTROL}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameDragTest, CtrlCopiesTheWholeBranchUnderNewIdsAfterTheQuestion)
{
    Select({mA});
    DialogScript script;
    script.MessageBox(wxID_YES, "Choose copy mode");
    EXPECT_EQ(Drag(mA, mB, WXK_CONTROL).mode, DragMode::COPY);
    const uint32_t copy = ChildTitled(mB, L"A");
    EXPECT_NE(copy, mA);
    const uint32_t copiedTarget = ChildTitled(copy, L"Target");
    EXPECT_NE(copiedTarget, mTarget);
    ChildTitled(copy, L"Linking");
    EXPECT_EQ(ParentOf(mTarget), mA) << "the original branch stays";
}

TEST_F(FrameDragTest, AnOutsideDragHighlightsTheRowUnderThePointerUntilItLeavesOrDrops)
{
    auto* target = dynamic_cast<CMainTreeDropTarget*>(Tree()->GetDropTarget());
    ASSERT_NE(target, nullptr);
    wxRect rect;
    ASSERT_TRUE(Tree()->GetBoundingRect(Tree()->GetNode(mB), rect));
    const wxPoint centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
    EXPECT_EQ(target->OnDragOver(centre.x, centre.y, wxDragCopy), wxDragCopy);
    EXPECT_EQ(Tree()->GetDragItem(), Tree()->GetNode(mB));
    ASSERT_TRUE(Tree()->GetBoundingRect(Tree()->GetNode(mA), rect));
    target->OnDragOver(rect.x + 4, rect.y + rect.height / 2, wxDragCopy);
    EXPECT_EQ(Tree()->GetDragItem(), Tree()->GetNode(mA));
    target->OnLeave();
    EXPECT_FALSE(Tree()->GetDragItem().IsOk());
    // A drop at the row's centre goes under that row.
    target->OnDragOver(centre.x, centre.y, wxDragCopy);
    const std::string text = "dropped";
    ASSERT_TRUE(target->GetComposite()->SetData(wxDataFormat("UTF8_STRING"), text.size(), text.data()));
    EXPECT_TRUE(target->DeliverReceived(centre.x, centre.y));
    target->OnLeave();
    EXPECT_EQ(Children(mB).size(), 1u);
    EXPECT_FALSE(Tree()->GetDragItem().IsOk());
}

// The program of GTK alone beside the tests that lets a link be dragged from its window.
class CDragSource
{
public:
    bool Start(const wxPoint& at, const std::string& address, const std::vector<std::string>& targets)
    {
        int ends[2];
        if (pipe(ends) != 0)
            return false;
        std::vector<std::string> args = {KORVEL_DRAG_CHILD, std::to_string(at.x), std::to_string(at.y), address};
        args.insert(args.end(), targets.begin(), targets.end());
        mChild = fork();
        if (mChild == 0)
        {
            dup2(ends[1], STDOUT_FILENO);
            close(ends[0]);
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(KORVEL_DRAG_CHILD, argv.data());
            _exit(127);
        }
        close(ends[1]);
        mOut = fdopen(ends[0], "r");
        return mChild > 0 && ReadLine() == "ready";
    }
    std::string ReadLine()
    {
        char line[256] = {};
        if (!mOut || !std::fgets(line, sizeof line, mOut))
            return std::string();
        std::string text = line;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    // Waits for its end; true when the drag ended there and it ended with status 0.
    bool End()
    {
        int status = 0;
        const bool ended = Testing::PumpUntil([&] { return waitpid(mChild, &status, WNOHANG) == mChild; },
                                              std::chrono::milliseconds(20000));
        if (!ended)
        {
            kill(mChild, SIGKILL);
            waitpid(mChild, &status, 0);
        }
        mChild = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ~CDragSource()
    {
        if (mChild > 0)
        {
            kill(mChild, SIGKILL);
            waitpid(mChild, nullptr, 0);
        }
        if (mOut)
            std::fclose(mOut);
    }

private:
    pid_t mChild = -1;
    FILE* mOut = nullptr;
};

struct OutsideLinkCase
{
    const char* name;
    std::vector<std::string> targets;
};

class OutsideLinkDragTest : public FrameDragTest, public ::testing::WithParamInterface<OutsideLinkCase>
{
};

// A link dragged from another program, in the forms that programs offer it, becomes a web-page item under
// the row it is dropped on, fetched from the address.
TEST_P(OutsideLinkDragTest, ALinkDraggedFromAnotherProgramBecomesAWebPageItem)
{
    if (!DataTypeHasDocument(kTypeHtml))
        GTEST_SKIP() << "the module makes no web-page document in this build";
    Testing::LoopbackHttpServer server;
    server.Set("/dragged.html",
               "<html><head><title>Wombat burrows</title></head><body><p>quokka sanctuary</p></body></html>");
    const wxRect frame = mFrame->GetScreenRect();
    const wxPoint sourceAt(frame.GetRight() + 20, frame.GetTop() + 60);
    CDragSource source;
    ASSERT_TRUE(source.Start(sourceAt, server.Url("/dragged.html"), GetParam().targets));
    const size_t before = Children(mB).size();

    wxUIActionSimulator input;
    // A press soon after the last one would be a double click.
    wxMilliSleep(600);
    const wxPoint start = sourceAt + wxPoint(80, 40);
    const wxPoint end = Testing::RowCentreOnScreen(Tree(), Tree()->GetNode(mB));
    input.MouseMove(start);
    PumpEvents();
    input.MouseDown();
    wxMilliSleep(50);
    for (int step = 1; step <= 20; ++step)
    {
        input.MouseMove(start + (end - start) * step / 20);
        wxMilliSleep(30);
        PumpEvents();
    }
    Testing::PumpUntil([&] { return Tree()->GetDragItem() == Tree()->GetNode(mB); },
                       std::chrono::milliseconds(2000));
    input.MouseUp();
    ASSERT_TRUE(Testing::PumpUntil([&] { return Children(mB).size() > before; }, std::chrono::milliseconds(15000)))
        << "nothing came of the drop";
    EXPECT_TRUE(source.End());
    const std::vector<Item> children = Children(mB);
    ASSERT_EQ(children.size(), before + 1);
    Item page;
    ASSERT_EQ(gDb.ReadItem(children.back().ItemId_(), page, 0x2 | 0x8).mResult, RESULT_OK);
    EXPECT_EQ(page.DataType_(), kTypeHtml);
    EXPECT_EQ(page.KeyText_(), L"Wombat burrows");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, OutsideLinkDragTest,
    ::testing::Values(
        OutsideLinkCase{"AsABrowserOffersIt",
                        {"text/x-moz-url", "_NETSCAPE_URL", "text/uri-list", "text/plain;charset=utf-8",
                         "UTF8_STRING"}},
        OutsideLinkCase{"MozUrlAlone", {"text/x-moz-url"}},
        OutsideLinkCase{"NetscapeUrlAlone", {"_NETSCAPE_URL"}},
        OutsideLinkCase{"UriListAlone", {"text/uri-list"}},
        OutsideLinkCase{"Utf8TextAlone", {"UTF8_STRING"}},
        OutsideLinkCase{"PlainUtf8TextAlone", {"text/plain;charset=utf-8"}}),
    [](const ::testing::TestParamInfo<OutsideLinkCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace Korvel
