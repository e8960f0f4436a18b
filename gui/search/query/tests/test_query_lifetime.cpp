// The query editor's lifetimes under the address sanitizer (this program compiles the editor's own code
// with it): a rebuild pending when the editor closes, and the editor of a condition that is deleted.
// No database is opened here, as the sanitized program cannot load the engine; conditions are added
// through the Add menu's entries that need none.
#include "query_edit_dialog.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>

#include "condition_editors.h"
#include "gui_pump.h"
#include "host_conditions.h"
#include "kv_app.h"
#include "query_rules.h"
#include "query_tree.h"
#include "storix/search_conditions.h"

namespace Korvel
{
namespace
{

using Testing::PumpEvents;
using Testing::PumpUntil;

wxTreeItemId PlusRowUnder(CQueryTree* tree, const ISearchCondition* compound)
{
    for (wxTreeItemId node = tree->GetRootItem(); node.IsOk(); node = tree->GetNext(node))
    {
        auto* data = dynamic_cast<CTreeItemData*>(tree->GetItemData(node));
        if (!data || data->GetCondition() != &gAddNewCondition)
            continue;
        auto* owner = dynamic_cast<CTreeItemData*>(tree->GetItemData(tree->GetItemParent(node)));
        if (owner && owner->GetCondition() == compound)
            return node;
    }
    return wxTreeItemId();
}

wxTreeItemId RowOf(CQueryTree* tree, const ISearchCondition* condition)
{
    for (wxTreeItemId node = tree->GetRootItem(); node.IsOk(); node = tree->GetNext(node))
        if (auto* data = dynamic_cast<CTreeItemData*>(tree->GetItemData(node)); data && data->GetCondition() == condition)
            return node;
    return wxTreeItemId();
}

// Selects the compound's "  +  " row and picks the menu entry, as the pop-up menu would deliver it.
void PickAdd(CQueryTree* tree, const ISearchCondition* compound, int id)
{
    tree->SelectItem(PlusRowUnder(tree, compound));
    wxCommandEvent pick(wxEVT_MENU, id);
    pick.SetEventObject(tree);
    tree->GetEventHandler()->ProcessEvent(pick);
}

TEST(QueryEditorLifetime, ARebuildPendingWhenTheDialogClosesNeverRuns)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "lifetime");
    auto* root = new CCompoundCondition(CCompoundCondition::AND);
    {
        CQueryEditDialog dialog(frame, "Advanced search", root, &gDb);
        CQueryTree* tree = dialog.GetPage()->GetTree();
        PickAdd(tree, root, MENU_COMPOUND);
        ASSERT_TRUE(tree->IsRefreshPending());
    }
    delete root;
    wxStopWatch watch;
    while (watch.Time() < 50)
        PumpEvents();
    frame->Destroy();
    PumpEvents();
}

TEST(QueryEditorLifetime, TheEditorOfADeletedConditionIsGoneBeforeItCouldWriteIntoIt)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "lifetime");
    CCompoundCondition root(CCompoundCondition::AND);
    auto* page = new CQueryEditPage(frame, &gDb);
    page->SetCondition(&root);
    CQueryTree* tree = page->GetTree();
    PickAdd(tree, &root, MENU_COMPOUND);
    ASSERT_TRUE(PumpUntil([&] { return !tree->IsRefreshPending(); }));
    ISearchCondition* group = tree->GetSelectedCondition();
    PickAdd(tree, group, MENU_STATUS);
    ASSERT_TRUE(PumpUntil([&] { return !tree->IsRefreshPending(); }));

    wxTreeEvent click(wxEVT_TREE_SEL_CHANGING, tree->GetId());
    click.SetEventObject(tree);
    click.SetItem(RowOf(tree, group));
    click.SetInt(1);
    tree->GetEventHandler()->ProcessEvent(click);
    // What the user can still click: with the old editor left in place this writes into freed memory.
    if (auto* box = dynamic_cast<wxCheckBox*>(page->FindWindow(ID_STATUS_DELETED)))
    {
        box->SetValue(true);
        wxCommandEvent toggle(wxEVT_CHECKBOX, ID_STATUS_DELETED);
        toggle.SetEventObject(box);
        box->ProcessWindowEvent(toggle);
    }
    ASSERT_TRUE(PumpUntil([&] { return !tree->IsRefreshPending(); }));
    EXPECT_TRUE(root.GetOperands().empty());
    frame->Destroy();
    PumpEvents();
}

} // namespace
} // namespace Korvel

// The toolkit's own allocations live until the process ends; this program looks for use after free.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
