// The importer and exporter helpers on a real database: items are added only inside the import's
// branch, documents handed out only for added items, and only the selected branches are read; every
// other id is refused with 1052 before the back end is asked.
#include <gtest/gtest.h>

#include "exporter_helper.h"
#include "importer_helper.h"
#include "standard_test_db.h"
#include "standard_types.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// The four-item tree: A with child A1 (with child A11), and B beside A.
class HelperTest : public StandardDbTest
{
protected:
    // The base set-up comes before the first AddItem, and each parent is added before its child,
    // because the child's call needs the id the parent's call returned.
    void SetUp() override
    {
        StandardDbTest::SetUp();
        mA = AddItem(L"A", kTypeFolder);
        mA1 = AddItem(L"A1", kTypeFolder, mA);
        mA11 = AddItem(L"A11", kTypeFolder, mA1);
        mB = AddItem(L"B", kTypeFolder);
    }

    // The init struct is a local that dies when this returns, so the constructor has to take what
    // it needs from it; a helper that kept the pointer would be left with a dangling one.
    CImporterHelper Importer(uint32_t parent)
    {
        ImporterInitStruct init;
        init.mApplication = &mApplication;
        init.mParentItemId = parent;
        return CImporterHelper(&init);
    }

    // Passes back the helper's result untouched, so one call serves both for accepted and for
    // refused parents. The key text is the same at each call, which leaves the parent id as the
    // one thing that decides the outcome.
    Result AddUnder(CImporterHelper& helper, uint32_t parent)
    {
        Item item;
        item.ParentId_() = parent;
        item.KeyText_() = L"new";
        item.DataType_() = kTypeFolder;
        return helper.AddItem(item);
    }

    uint32_t mA = 0, mA1 = 0, mA11 = 0, mB = 0;
};

TEST_F(HelperTest, ImporterAddsInsideItsBranchOnly)
{
    // The branch is A, A1 and A11, so the parent itself and an item two levels below it both take
    // new children. B is a real item outside the branch, 0 is the root above it, and 9999 is an id
    // the fixture did not create.
    CImporterHelper helper = Importer(mA);
    EXPECT_EQ(AddUnder(helper, mA).mResult, RESULT_OK);
    EXPECT_EQ(AddUnder(helper, mA11).mResult, RESULT_OK);
    EXPECT_EQ(AddUnder(helper, mB).mResult, ERR_ITEM_ID);
    EXPECT_EQ(AddUnder(helper, 0).mResult, ERR_ITEM_ID);
    EXPECT_EQ(AddUnder(helper, 9999).mResult, ERR_ITEM_ID);
    // Five adds were tried and two accepted, so a refused one must leave no id behind. The look at
    // B's children below checks the same in the database itself.
    EXPECT_EQ(helper.GetAddedIds().size(), 2u);
    std::set<uint32_t> children;
    ASSERT_FALSE(IsError(mDb.GetChildren(mB, children, 1)));
    EXPECT_TRUE(children.empty());
}

TEST_F(HelperTest, ImportUnderTheRootTakesEveryItem)
{
    // With 0 as the import's parent the branch is the whole tree: the root and B, both refused to
    // an importer placed on A, are accepted here.
    CImporterHelper helper = Importer(0);
    EXPECT_EQ(AddUnder(helper, 0).mResult, RESULT_OK);
    EXPECT_EQ(AddUnder(helper, mB).mResult, RESULT_OK);
}

TEST_F(HelperTest, ImporterHandsOutDocumentsOfItsOwnItemsOnly)
{
    CImporterHelper helper = Importer(mA);
    IDocument* document = nullptr;
    // An existing item under the parent that the helper did not add.
    EXPECT_EQ(helper.GetDocument(mA1, document).mResult, ERR_ITEM_ID);
    // A refusal leaves the caller's pointer null, so nothing can be mistaken for a document.
    EXPECT_EQ(document, nullptr);
}

TEST_F(HelperTest, ImporterPurgesInsideItsBranchOnly)
{
    // The branch starts at A1, so B lies beside it and A above it. Being an ancestor of the branch
    // does not make A part of it; purging A would take A1 along.
    CImporterHelper helper = Importer(mA1);
    EXPECT_EQ(helper.PurgeBranch(mB).mResult, ERR_ITEM_ID);
    EXPECT_EQ(helper.PurgeBranch(mA).mResult, ERR_ITEM_ID);
    EXPECT_EQ(helper.PurgeBranch(mA11).mResult, RESULT_OK);
    // Purging A11 removes the item itself and not just what is below it, while its parent stays.
    EXPECT_FALSE(mDb.ItemExists(mA11));
    EXPECT_TRUE(mDb.ItemExists(mA1));
}

TEST_F(HelperTest, ExporterReadsTheSelectedBranchesOnly)
{
    std::vector<uint32_t> roots = {mA1};
    ExporterInitStruct init;
    init.mApplication = &mApplication;
    // The helper gets the address of the vector, not a list of its own, so the vector must outlive
    // it. The clear() at the end of this test reaches the helper through that address.
    init.mItemIds = &roots;
    CExporterHelper helper(&init);
    // A selected item counts as inside its own branch, and so does what lies below it; its parent
    // A does not.
    EXPECT_TRUE(helper.CheckChild(mA1));
    EXPECT_TRUE(helper.CheckChild(mA11));
    EXPECT_FALSE(helper.CheckChild(mA));
    EXPECT_FALSE(helper.CheckChild(mB));

    Item item;
    EXPECT_EQ(helper.ReadItem(mA11, item).mResult, RESULT_OK);
    EXPECT_EQ(item.KeyText_(), L"A11");
    EXPECT_EQ(helper.ReadItem(mB, item).mResult, ERR_ITEM_ID);
    std::set<uint32_t> ids;
    EXPECT_EQ(helper.GetBranch(mA, ids, 1).mResult, ERR_ITEM_ID);
    // The result is the children without the item asked for, so A1 is not in the set. The set was
    // also handed to the refused GetBranch call, which must not have left A in it.
    EXPECT_EQ(helper.GetChildren(mA1, ids, 1).mResult, RESULT_OK);
    EXPECT_EQ(ids, (std::set<uint32_t>{mA11}));
    IDocument* document = nullptr;
    EXPECT_EQ(helper.GetDocument(mB, document).mResult, ERR_ITEM_ID);

    roots.clear();
    EXPECT_FALSE(helper.CheckChild(mA1));
}

TEST_F(HelperTest, ExporterForgetsWhatItFoundInsideWhenTheSelectionOrTheFileChanges)
{
    std::vector<uint32_t> roots = {mA1};
    ExporterInitStruct init;
    init.mApplication = &mApplication;
    init.mItemIds = &roots;
    CExporterHelper helper(&init);
    std::set<uint32_t> ids;
    // These two reads give the helper the chance to remember A1 and A11 as inside. Without them
    // the refusals further down would say nothing about remembered answers.
    ASSERT_EQ(helper.GetBranch(mA1, ids, 1).mResult, RESULT_OK);
    ASSERT_EQ(helper.GetChildren(mA1, ids, 1).mResult, RESULT_OK);
    EXPECT_TRUE(helper.CheckChild(mA11));

    // The same vector object gets new content: its address and its size of one stay as they were,
    // so a helper that compared just those would go on accepting A11.
    roots = {mB};
    EXPECT_FALSE(helper.CheckChild(mA1));
    EXPECT_FALSE(helper.CheckChild(mA11));
    Item item;
    EXPECT_EQ(helper.ReadItem(mA11, item).mResult, ERR_ITEM_ID);

    // Selecting A1 again has to bring A11 back, so a refusal must not be remembered past a change
    // either.
    roots = {mA1};
    EXPECT_TRUE(helper.CheckChild(mA11));
    mDb.CloseDatabase();
    EXPECT_FALSE(helper.CheckChild(mA11));
    // Opened again so that the test ends with the database open, as it was after SetUp.
    ASSERT_FALSE(IsError(mDb.OpenDatabase(mDir.WFile("test.kvd"), L"")));
}

TEST_F(HelperTest, ClosedDatabaseRefusesEveryId)
{
    std::vector<uint32_t> roots = {mA};
    ExporterInitStruct init;
    init.mApplication = &mApplication;
    init.mItemIds = &roots;
    CExporterHelper exporter(&init);
    // Both helpers are made while the database is open, and A1 lies inside the branch of each, so
    // the refusals below come from the closing alone.
    CImporterHelper importer = Importer(mA);
    mDb.CloseDatabase();
    EXPECT_FALSE(exporter.CheckChild(mA1));
    EXPECT_EQ(AddUnder(importer, mA1).mResult, ERR_ITEM_ID);
    ASSERT_FALSE(IsError(mDb.OpenDatabase(mDir.WFile("test.kvd"), L"")));
}

TEST_F(HelperTest, DescriptionsAreTheBackEndsTexts)
{
    CImporterHelper helper = Importer(0);
    // A result made from a code gets the text for that code; one made from a string carries its
    // own text, which comes back unchanged.
    EXPECT_EQ(helper.GetDescription(Result(ERR_DATA_TYPE)), L"Unsupported data type.");
    EXPECT_EQ(helper.GetDescription(Result(std::wstring(L"own text"))), L"own text");
}

} // namespace
