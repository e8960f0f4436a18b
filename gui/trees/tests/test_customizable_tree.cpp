// Column preferences on a real list: a stored "Shown" wins over the list's defaults, the column menu
// shows and hides columns, and closing the list stores every column.
#include "customizable_tree.h"

#include <gtest/gtest.h>

#include "settings.h"
#include "tree_fixture.h"

namespace Korvel
{
namespace
{

class CustomizableTreeTest : public Testing::TreeDbTest
{
protected:
    // Makes a list with columns 0 Label and 1 Type shown and 2 Author hidden by default. The name
    // selects the stored preferences, so each test uses its own, and values meant to affect the
    // columns are written before this call.
    CCustomizableTree* Make(const wxString& name)
    {
        auto* tree = new CCustomizableTree(mFrame, wxID_ANY, name, wxDefaultPosition, wxSize(400, 300),
                                           wxTR_HAS_BUTTONS, "CItemTree");
        tree->AddColumn("Title", "Label", 280, wxALIGN_LEFT, true);
        tree->AddColumn("Type", "Type", 80, wxALIGN_LEFT, true);
        tree->AddColumn("Author", "Author", 100, wxALIGN_LEFT, false);
        return tree;
    }
    // Key("Prefs1", "Type", "Shown") gives TreeViews/Prefs1/Columns/Type/Shown.
    static std::wstring Key(const wxString& tree, const char* column, const char* what)
    {
        return (L"TreeViews/" + tree + L"/Columns/" + column + L"/" + what).ToStdWstring();
    }
};

TEST_F(CustomizableTreeTest, AStoredZeroBeatsAShownDefaultAndAStoredOneBeatsAHiddenOne)
{
    CSettings settings;
    settings.WriteLong(Key("Prefs1", "Type", "Shown"), 0);
    settings.WriteLong(Key("Prefs1", "Type", "Width"), 61);
    settings.WriteLong(Key("Prefs1", "Author", "Shown"), 1);
    // A width without a shown value is ignored.
    settings.WriteLong(Key("Prefs1", "Label", "Width"), 33);
    CCustomizableTree* tree = Make("Prefs1");
    EXPECT_FALSE(tree->IsColumnShown(1));
    EXPECT_EQ(tree->GetColumnWidth(1), 61);
    EXPECT_TRUE(tree->IsColumnShown(2));
    EXPECT_EQ(tree->GetColumnWidth(0), 280);
    // A stored Shown also holds against later calls from code: Author stays visible and, below,
    // Type stays hidden.
    tree->SetColumnShown(2, false);
    EXPECT_TRUE(tree->IsColumnShown(2));
    tree->SetColumnShown(1, true);
    EXPECT_FALSE(tree->IsColumnShown(1));
}

TEST_F(CustomizableTreeTest, TheMenuHidesAColumnAndClosingStoresEveryColumn)
{
    CCustomizableTree* tree = Make("Prefs2");
    // The id is 32000 plus the column, so this is Type; the int carries the item's new check
    // state, 0 for unchecked.
    wxCommandEvent hide(wxEVT_MENU, 32001);
    hide.SetInt(0);
    tree->GetEventHandler()->ProcessEvent(hide);
    EXPECT_FALSE(tree->IsColumnShown(1));
    // A command beyond the columns changes nothing.
    wxCommandEvent stray(wxEVT_MENU, 32003);
    // Three columns end at 32002, so 32003 is the first id past them, here asking to show.
    stray.SetInt(1);
    tree->GetEventHandler()->ProcessEvent(stray);
    // Taken while the list still exists, to compare with the width stored at its closing.
    const int labelWidth = tree->GetColumnWidth(0);
    tree->Destroy();
    Testing::PumpEvents();
    CSettings settings;
    // The default of -1 tells a missing key from a stored 0, which the hidden columns below rely
    // on.
    EXPECT_EQ(settings.ReadLong(Key("Prefs2", "Label", "Shown"), -1), 1);
    EXPECT_EQ(settings.ReadLong(Key("Prefs2", "Label", "Width"), -1), labelWidth);
    EXPECT_EQ(settings.ReadLong(Key("Prefs2", "Type", "Shown"), -1), 0);
    // Author was never touched, but closing stores its hidden state as well.
    EXPECT_EQ(settings.ReadLong(Key("Prefs2", "Author", "Shown"), -1), 0);
    // A new list under the same name must take the stored 0 over Type's shown default.
    CCustomizableTree* again = Make("Prefs2");
    EXPECT_FALSE(again->IsColumnShown(1));
}

} // namespace
} // namespace Korvel
