// The item list on a real database: insertion in every mode, sorted placement, attributes and their
// pictures, branches, icons and the "Size" column.
#include "item_tree.h"

#include <gtest/gtest.h>

#include <wx/imaglist.h>
#include <wx/settings.h>

#include "dialog_script.h"
#include "storix/item_set_normalizer.h"
#include "tree_fixture.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;

// Each test gets its own open database and a list with just a root node. Most tests write an item
// to the database, read it back and hand the record to the list, then compare what the nodes show.
// Changing the record in between affects the list but not the stored row.
class ItemTreeTest : public Testing::TreeDbTest
{
protected:
    void SetUp() override
    {
        // The list is built from mFrame and mDb, so the base set-up and Open have to come first.
        TreeDbTest::SetUp();
        Open();
        // The frame is the parent window and destroys the list with itself, so the fixture never
        // deletes mTree.
        mTree = new CItemTree(&mDb, mFrame, "ItemTreeTestList", wxID_ANY, wxDefaultPosition, wxSize(600, 400),
                              wxTR_HAS_BUTTONS | wxTR_MULTIPLE, "CItemTree");
        // The root takes a pair in the node map as well, so pair counts include it.
        mTree->AddKvRoot("root");
    }
    // An item of the database under a parent that has a node, inserted in the list.
    wxTreeItemId Insert(uint32_t parent, const std::wstring& title, InsertMode mode = INSERT_LAST,
                        const wxTreeItemId& previous = wxTreeItemId(), int64_t modified = -1)
    {
        // Writing first and reading back gives the list a complete record with a real id.
        const uint32_t id = Add(parent, title);
        Item item = Read(id);
        // A negative time keeps the one the database stored. Zero cannot serve as that default
        // because it is itself a time under test. Only the record in memory changes.
        if (modified >= 0)
            item.TimeModified_() = modified;
        return mTree->InsertKvItem(item, previous, mode);
    }
    std::vector<wxString> Titles(const wxTreeItemId& parent) const
    {
        // Collects the direct children in the order shown, without going down into their branches.
        std::vector<wxString> titles;
        // The cookie carries the position from GetFirstChild to each GetNextChild, so one walk
        // must use the same variable throughout.
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = mTree->GetFirstChild(parent, cookie); c.IsOk();
             c = mTree->GetNextChild(parent, cookie))
            titles.push_back(mTree->GetItemText(c));
        return titles;
    }
    wxString Cell(const wxTreeItemId& node, const char* iname) const
    {
        // The column is looked up by its internal name, which keeps the tests independent of
        // column positions.
        return mTree->GetItemText(node, mTree->ColByIname(iname));
    }
    // The mode is set once the folder has a node and before it has children, because each
    // insertion consults the mode the parent has at that moment. Setting it later would not
    // reorder children already placed.
    wxTreeItemId Folder(int sortMode)
    {
        const wxTreeItemId node = Insert(0, L"folder");
        mTree->GetItemProperties(mTree->GetNodeItemId(node)).mSortMode = sortMode;
        return node;
    }

    CItemTree* mTree = nullptr;
};

TEST_F(ItemTreeTest, InsertingAnItemThatHasANodeReturnsItUnchanged)
{
    const uint32_t id = Add(0, L"first");
    Item item = Read(id);
    const wxTreeItemId node = mTree->InsertKvItem(item);
    // The node's text now differs from both the stored title "first" and the record's "other", so
    // an overwrite from either source would be noticed.
    mTree->SetItemText(node, "shown");
    item.KeyText_() = L"other";
    EXPECT_EQ(mTree->InsertKvItem(item), node);
    EXPECT_EQ(mTree->GetItemText(node), "shown");
    EXPECT_EQ(mTree->GetNode(id), node);
    EXPECT_EQ(mTree->GetNodeItemId(node), id);
}

TEST_F(ItemTreeTest, AnEmptyTitleShowsUntitled)
{
    Item item;
    // This id has no row in the database; the record alone is enough to make a node here.
    item.ItemId_() = 777;
    const wxTreeItemId node = mTree->InsertKvItem(item);
    EXPECT_EQ(mTree->GetItemText(node), "[untitled]");
}

TEST_F(ItemTreeTest, EqualTitlesUnderATitleSortedParentKeepTheirOrderOfInsertion)
{
    const wxTreeItemId folder = Folder(ItemProperties::SORT_ALPHA);
    const uint32_t fid = mTree->GetNodeItemId(folder);
    // Letter case does not count, so "A" and "a" have equal keys and the later one goes behind.
    // The list grows as b, then A b, then A a b.
    for (const wchar_t* t : {L"b", L"A", L"a"})
        Insert(fid, t);
    EXPECT_EQ(Titles(folder), (std::vector<wxString>{"A", "a", "b"}));
}

TEST_F(ItemTreeTest, SortedPlacementUsesTheTitlesTheNodesShow)
{
    // The list is not told of the rename (it subscribes to nothing): its nodes still show "m", and the
    // placement follows what the list shows rather than a read of every sibling.
    const wxTreeItemId folder = Folder(ItemProperties::SORT_ALPHA);
    const uint32_t fid = mTree->GetNodeItemId(folder);
    const wxTreeItemId m = Insert(fid, L"m");
    Item renamed;
    renamed.ItemId_() = mTree->GetNodeItemId(m);
    renamed.KeyText_() = L"zz";
    uint32_t rev = 0;
    ASSERT_EQ(mDb.WriteItem(renamed, 0x1, false, rev).mResult, RESULT_OK);
    // "n" sorts after the shown "m" but before the stored "zz", so the order n, m would reveal
    // that the stored title had been used.
    Insert(fid, L"n");
    EXPECT_EQ(Titles(folder), (std::vector<wxString>{"m", "n"}));
}

TEST_F(ItemTreeTest, ASiblingThatCannotBeReadStopsTheSortedInsertion)
{
    const wxTreeItemId folder = Folder(ItemProperties::SORT_ALPHA);
    const uint32_t fid = mTree->GetNodeItemId(folder);
    // A node whose title the list never learnt, for an id the database does not hold.
    Item ghost;
    // With no title in the record and no row to read, the sort key of this node cannot be found in
    // any way.
    ghost.ItemId_() = 99999;
    ghost.ParentId_() = fid;
    ASSERT_TRUE(mTree->InsertKvItem(ghost).IsOk());
    // The answer must be scripted before the insertion, because the failed read opens a message
    // box that would otherwise wait for a user.
    DialogScript script;
    script.MessageBox(wxID_OK);
    // Placing "x" needs the ghost's title. When that cannot be had, the insertion gives up and
    // returns an invalid node instead of guessing a position.
    EXPECT_FALSE(Insert(fid, L"x").IsOk());
    EXPECT_EQ(mTree->GetChildrenCount(folder, false), 1u);
}

TEST_F(ItemTreeTest, UnderADateSortedParentTimeZeroGoesLastAndTheOldestFirst)
{
    const wxTreeItemId folder = Folder(ItemProperties::SORT_DATEMOD);
    const uint32_t fid = mTree->GetNodeItemId(folder);
    Insert(fid, L"mid", INSERT_LAST, {}, 2000);
    Insert(fid, L"new", INSERT_LAST, {}, 3000);
    // INSERT_FIRST is overridden here: time 0 puts the item behind 2000 and 3000. The later "old"
    // with 1000 stops at "mid" and so comes first.
    Insert(fid, L"zero", INSERT_FIRST, {}, 0);
    Insert(fid, L"old", INSERT_LAST, {}, 1000);
    EXPECT_EQ(Titles(folder), (std::vector<wxString>{"old", "mid", "new", "zero"}));
}

TEST_F(ItemTreeTest, ASortedParentOverridesFirstAndAfterButNotLastUnsorted)
{
    const wxTreeItemId folder = Folder(ItemProperties::SORT_ALPHA);
    const uint32_t fid = mTree->GetNodeItemId(folder);
    const wxTreeItemId b = Insert(fid, L"b");
    // The parent's order wins over the mode: "c" asks for the first place but lands after "b", and
    // "a" asks to follow "b" but lands before it.
    Insert(fid, L"c", INSERT_FIRST);
    Insert(fid, L"a", INSERT_AFTER, b);
    // By title "0" would come before "a"; the unsorted mode appends it regardless.
    Insert(fid, L"0", INSERT_LAST_UNSORTED);
    EXPECT_EQ(Titles(folder), (std::vector<wxString>{"a", "b", "c", "0"}));
}

TEST_F(ItemTreeTest, UnderAManualOrUnknownParentTheModeAlonePlaces)
{
    for (int mode : {ItemProperties::SORT_UNKNOWN, ItemProperties::SORT_MANUAL})
    {
        const wxTreeItemId folder = Folder(mode);
        const uint32_t fid = mTree->GetNodeItemId(folder);
        // The steps give b, then c b, then c b a, then c b a d, which is no title order, so any
        // sorting would change the result.
        const wxTreeItemId b = Insert(fid, L"b");
        Insert(fid, L"c", INSERT_FIRST);
        Insert(fid, L"a", INSERT_AFTER, b);
        Insert(fid, L"d");
        EXPECT_EQ(Titles(folder), (std::vector<wxString>{"c", "b", "a", "d"}));
    }
}

TEST_F(ItemTreeTest, MaskZeroRefreshesTheColumnsButNotTitleIconOrFormatting)
{
    const uint32_t id = Add(0, L"title", L"RTF|1B1E8529-0049-8D23-99EB-DAFFC20225D4");
    Item item = Read(id);
    const wxTreeItemId node = mTree->InsertKvItem(item);
    const int image = mTree->GetItemImage(node);
    item.KeyText_() = L"new title";
    item.Author_() = L"Ann \u00e4";
    item.IconId_() = 5;
    item.Formatting_() = L"1;1;";
    item.DataType_() = L"Plain Text|49F238EA-38B0-1744-CD64-1947630FA367";
    item.TimeModified_() = 0;
    // Kept as the reference value, since the cell must survive the update with time 0.
    const wxString modified = Cell(node, "DateModified");
    // Title, icon and formatting change only if their bits are in the mask. Author and type are
    // refreshed even with mask 0.
    mTree->SetItemAttributes(item, 0);
    EXPECT_EQ(mTree->GetItemText(node), "title");
    EXPECT_EQ(mTree->GetItemImage(node), image);
    EXPECT_FALSE(mTree->IsBold(node));
    EXPECT_EQ(Cell(node, "Author"), wxString(L"Ann \u00e4"));
    EXPECT_EQ(Cell(node, "Type"), "Plain Text");
    // Time 0 without a content write leaves the cell; with one it shows the current time.
    EXPECT_EQ(Cell(node, "DateModified"), modified);
    // The cell is emptied so that any text found afterwards must come from the next call. The text
    // itself is not compared, as it depends on the clock.
    mTree->SetItemText(node, mTree->ColByIname("DateModified"), "");
    // In -1 all bits are set, so it counts as a content write too.
    mTree->SetItemAttributes(item, -1);
    EXPECT_FALSE(Cell(node, "DateModified").empty());
}

// A formatted text carried over from the row above would be wrong as soon as the second changes.
// The third row, for instance, goes back to 1600000000 for its created time while its modified
// time equals the one above.
TEST_F(ItemTreeTest, EachRowShowsItsOwnDatesAlsoWhenNeighboursShareASecond)
{
    // Created and modified times of consecutive rows: equal neighbours, a return to an earlier value,
    // and the two columns differing within a row.
    const std::pair<int64_t, int64_t> times[] = {{1700000000, 1700000000},
                                                 {1700000000, 1700000060},
                                                 {1600000000, 1700000060},
                                                 {1700000000, 1600000000},
                                                 {1700000000, 1600000000}};
    std::vector<wxTreeItemId> nodes;
    for (const auto& [created, modified] : times)
    {
        Item item = Read(Add(0, L"row"));
        item.TimeCreated_() = created;
        item.TimeModified_() = modified;
        // Unsorted insertion keeps the rows in table order, so that the pairs compared are really
        // neighbours.
        nodes.push_back(mTree->InsertKvItem(item, wxTreeItemId(), INSERT_LAST_UNSORTED));
    }
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        SCOPED_TRACE(i);
        // The expected text comes from the same formatter, which makes the test independent of the
        // local time zone.
        EXPECT_EQ(Cell(nodes[i], "DateCreated"), wxString(FormatItemTime(times[i].first)));
        EXPECT_EQ(Cell(nodes[i], "DateModified"), wxString(FormatItemTime(times[i].second)));
    }
}

// One row of the table. mKnownIcon matters only when mOwnIcon is true: id 41 is loaded, 42 is not,
// and 0 means the item has no icon of its own.
struct ImageCase
{
    IItem::Status mStatus;
    bool mOwnIcon;
    bool mKnownIcon;
    int mExpected; // -1: the index of the loaded icon
};

class ItemTreeImages : public ItemTreeTest, public ::testing::WithParamInterface<ImageCase>
{
};

TEST_P(ItemTreeImages, StatusWinsOverTheIconAndAnUnknownIconShowsTheHouse)
{
    const ImageCase& c = GetParam();
    wxImage picture(16, 16);
    picture.SetRGB(wxRect(0, 0, 16, 16), 10, 200, 10);
    // The icon is loaded before the item is inserted, because the node's picture is chosen during
    // insertion.
    mTree->AddKvIcon(picture, 41);
    // The list has an id map for icons and another for nodes, so the call names the one it means.
    const int loaded = mTree->CIconMap::GetWxId(41);
    // Indexes 0 to 5 belong to the six fixed pictures, so a loaded icon starts at 6 or later.
    EXPECT_GE(loaded, 6);
    const uint32_t id = Add(0, L"pictured");
    Item item = Read(id);
    item.Status_() = c.mStatus;
    item.IconId_() = c.mOwnIcon ? (c.mKnownIcon ? 41 : 42) : 0;
    const wxTreeItemId node = mTree->InsertKvItem(item);
    EXPECT_EQ(mTree->GetItemImage(node), c.mExpected < 0 ? loaded : c.mExpected);
}

// An icon id that is not loaded gives 0, which differs from the 1 of a normal item without an
// icon. Deleted and revision items give 2 and 3 even though icon 41 is loaded.
INSTANTIATE_TEST_SUITE_P(Table, ItemTreeImages,
                         ::testing::Values(ImageCase{IItem::NORMAL, false, false, 1},
                                           ImageCase{IItem::NORMAL, true, true, -1},
                                           ImageCase{IItem::NORMAL, true, false, 0},
                                           ImageCase{IItem::DELETED, true, true, 2},
                                           ImageCase{IItem::REVISION, true, true, 3},
                                           ImageCase{IItem::REVISION, false, false, 3}));

TEST_F(ItemTreeTest, FormattingIsShownAndAnEmptyTextClearsIt)
{
    const uint32_t id = Add(0, L"styled");
    Item item = Read(id);
    const wxTreeItemId node = mTree->InsertKvItem(item);
    // The fields are version 1, mask 7 for bold (1), text colour (2) and background (4), then the
    // two colours as RRGGBB.
    item.Formatting_() = L"1;7;FF0000;00FF00";
    mTree->SetItemAttributes(item, 0x2);
    EXPECT_TRUE(mTree->IsBold(node));
    EXPECT_EQ(mTree->GetItemTextColour(node), wxColour(255, 0, 0));
    EXPECT_EQ(mTree->GetItemBackgroundColour(node), wxColour(0, 255, 0));
    // Another version leaves the look as it was.
    item.Formatting_() = L"2;1;";
    mTree->SetItemAttributes(item, 0x2);
    EXPECT_TRUE(mTree->IsBold(node));
    // An empty text is a real value meaning no formatting, so it resets the node, unlike a text of
    // another version, which is ignored.
    item.Formatting_() = L"";
    mTree->SetItemAttributes(item, 0x2);
    EXPECT_FALSE(mTree->IsBold(node));
    EXPECT_EQ(mTree->GetItemTextColour(node), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
}

TEST_F(ItemTreeTest, SizesAreGroupedByThousands)
{
    const uint32_t id = Add(0, L"big");
    Item item = Read(id);
    std::vector<unsigned char> bytes(1234567, 'x');
    // The content is put in the record only, so the size shown must come from the record passed in
    // and not from the stored row.
    item.Data_().SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    const wxTreeItemId node = mTree->InsertKvItem(item);
    EXPECT_EQ(Cell(node, "Size"), "1 234 567 ");
}

TEST_F(ItemTreeTest, ShowingTheSizeColumnFillsTheEmptyCellsOnce)
{
    const wxTreeItemId node = Insert(0, L"empty content");
    // Insertion leaves the cell empty for an item without content. Hiding the column changes
    // nothing, and showing it fills in the zero size.
    EXPECT_TRUE(Cell(node, "Size").empty());
    mTree->OnColumnShow("Size", false);
    EXPECT_TRUE(Cell(node, "Size").empty());
    mTree->OnColumnShow("Size", true);
    EXPECT_EQ(Cell(node, "Size"), "0 ");
}

TEST_F(ItemTreeTest, DeletingTheOnlyChildRemovesTheExpanderAndAnUnknownItemOnlyLogs)
{
    const wxTreeItemId parent = Insert(0, L"parent");
    const uint32_t pid = mTree->GetNodeItemId(parent);
    const wxTreeItemId child = Insert(pid, L"child");
    Insert(mTree->GetNodeItemId(child), L"grandchild");
    EXPECT_TRUE(mTree->ItemHasChildren(parent));
    // Deleting the child takes the grandchild along, so the map drops from four pairs to two.
    mTree->DeleteKvBranch(mTree->GetNodeItemId(child));
    EXPECT_FALSE(mTree->ItemHasChildren(parent));
    EXPECT_EQ(mTree->CNodeMap::PairCount(), 2u); // the root and the parent
    mTree->DeleteKvBranch(4242);
    EXPECT_EQ(mTree->CNodeMap::PairCount(), 2u);
}

TEST_F(ItemTreeTest, ClearItemsKeepsSortModesAndIconsAndClearAllDropsThem)
{
    const wxTreeItemId folder = Folder(ItemProperties::SORT_DATEMOD);
    const uint32_t fid = mTree->GetNodeItemId(folder);
    wxImage picture(16, 16);
    mTree->AddKvIcon(picture, 7);
    // Nodes go, the root included, but sort modes are kept by item id and so can still be asked
    // for without a node.
    mTree->ClearItems();
    EXPECT_FALSE(mTree->GetKvRoot().IsOk());
    EXPECT_EQ(mTree->GetItemProperties(fid).mSortMode, ItemProperties::SORT_DATEMOD);
    EXPECT_TRUE(mTree->CIconMap::TestWxId(7));
    mTree->ClearAll();
    EXPECT_FALSE(mTree->CIconMap::TestWxId(7));
    // The six fixed pictures outlast the clearing; only loaded icons are dropped.
    EXPECT_EQ(mTree->GetImageList()->GetImageCount(), 6);
}

TEST_F(ItemTreeTest, AnIconRemovedAndAddedAgainGetsANewIndex)
{
    wxImage picture(16, 16);
    mTree->AddKvIcon(picture, 7);
    const int first = mTree->CIconMap::GetWxId(7);
    // Adding an id that is already loaded is ignored, so the image count stays one above the first
    // index.
    mTree->AddKvIcon(picture, 7);
    EXPECT_EQ(mTree->GetImageList()->GetImageCount(), first + 1);
    mTree->RemoveKvIcon(7);
    mTree->AddKvIcon(picture, 7);
    // Removing the icon does not free its index: if the first was 6, the new one is 7. Other icons
    // therefore keep their indexes.
    EXPECT_EQ(mTree->CIconMap::GetWxId(7), first + 1);
}

TEST_F(ItemTreeTest, NormalizerWithNothingSelectedAddsNothing)
{
    Insert(0, L"a");
    mTree->UnselectAll();
    CItemSetNormalizer normalizer(mDb);
    EXPECT_EQ(mTree->NormalizerFromSelection(normalizer).mResult, RESULT_OK);
    std::vector<uint32_t> roots;
    normalizer.GetResult(roots);
    EXPECT_TRUE(roots.empty());
}

TEST_F(ItemTreeTest, TheSelectionGivesItsBranchRoots)
{
    const wxTreeItemId parent = Insert(0, L"parent");
    const wxTreeItemId child = Insert(mTree->GetNodeItemId(parent), L"child");
    // The false argument keeps what is already selected. The child is selected before its parent
    // to show that the order of selection does not matter.
    mTree->SelectItem(child, wxTreeItemId(), false);
    mTree->SelectItem(parent, wxTreeItemId(), false);
    CItemSetNormalizer normalizer(mDb);
    ASSERT_EQ(mTree->NormalizerFromSelection(normalizer).mResult, RESULT_OK);
    std::vector<uint32_t> roots;
    normalizer.GetResult(roots);
    // The child lies in the parent's branch, so only the parent remains as a root.
    EXPECT_EQ(roots, (std::vector<uint32_t>{mTree->GetNodeItemId(parent)}));
}

} // namespace
} // namespace Korvel
