// The items tables: schema, inserts, column writes, revisions, optional columns of older files, and
// the column flags after a rollback.
#include <gtest/gtest.h>

#include <ctime>

#include "items_fixture.h"
#include "sql_text.h"

using namespace Korvel;
using namespace Korvel::Testing;

// Exercises the write side of CDbItems, and checks most results with plain SQL against the tables,
// so that a mistake in the record code cannot hide itself. Each test starts with a new database:
// ItemsFixture lets CreateTables build it, while OlderFileTest builds an Items table without
// IsTemplate and SortingOrder and then calls DetectFeatures. Column choices are passed as bit
// masks, and an add or write may first have to add a column, which a rollback can take away again.
// Failures are compared through RaisedBy, which gives RESULT_OK when the call raises nothing.
class ItemsTableTest : public ItemsFixture
{
};

TEST_F(ItemsTableTest, NewFileGetsTheTablesExactlyAndNoRows)
{
    EXPECT_EQ(mDb.Scalar(
                  L"SELECT count(*) FROM sqlite_master WHERE name IN ('Items','Blobs','ItemsParentIdIndex')"),
              L"3");
    // SQLite keeps the text of a CREATE TABLE as it was written, so this comparison fails even
    // when only a blank or the order of columns changes.
    EXPECT_EQ(mDb.Scalar(L"SELECT sql FROM sqlite_master WHERE name='Items'"),
              L"CREATE TABLE Items (ItemId INTEGER PRIMARY KEY, ParentId INTEGER NOT NULL, KeyText TEXT, "
              L"Formatting TEXT, Icon INTEGER,TimeCreated INTEGER,TimeModified INTEGER, Author TEXT, Status "
              L"INTEGER, "
              L"IsTemplate INTEGER, SortingOrder INTEGER, DataType TEXT, SeqNumber INTEGER)");
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM Items"), L"0");
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM Blobs"), L"0");
    // The fixture calls only CreateTables, so these flags must be set by creating the tables,
    // without a DetectFeatures call.
    EXPECT_TRUE(mItems.HasTemplatesColumn());
    EXPECT_TRUE(mItems.HasSortingOrderColumn());
}

TEST_F(ItemsTableTest, AddStoresEveryFieldAndTheExactInsert)
{
    Item item;
    // The apostrophe would end a quoted SQL literal, and the last character lies outside the
    // 16-bit range; both must come back unchanged.
    item.KeyText_() = L"Bob's \u00e4 \U0001F600";
    item.Formatting_() = L"b;#ff0000";
    item.IconId_() = 3;
    item.TimeCreated_() = 1000;
    item.TimeModified_() = 2000;
    item.Author_() = L"O'Neil";
    item.DataType_() = L"TXT|x";
    item.SortingOrder_() = 2;
    const unsigned char bytes[] = {9, 8, 7};
    item.Data_().SetData(bytes, 3);
    // Started after the fixture has created the tables and just before the add, so the counts
    // below belong to this one AddItem.
    CapturedLog log(mDb.Dir());
    mItems.AddItem(item);
    ASSERT_EQ(item.ItemId_(), 1u);
    EXPECT_EQ(item.SeqNumber_(), 1u);
    // The values are bound to statements kept for the next adds; prepared once, each logged at its run.
    EXPECT_EQ(
        log.Count(
            "SQL: INSERT INTO Items (ParentId, KeyText, Formatting, Icon, TimeCreated, TimeModified, "
            "Author, Status, DataType, SortingOrder, SeqNumber) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
            "?9, ?10, ?11)"),
        2u)
        << log.Text();
    EXPECT_EQ(log.Count("SQL: INSERT INTO Blobs (ItemId, TheData) VALUES (?2, ?1)"), 2u);

    Item read;
    // Mask -1 has every bit set. Reading into a fresh record shows what was stored, where the
    // added item would only show what the caller passed.
    ASSERT_EQ(mDb.Backend().ReadItem(1, read, -1).mResult, RESULT_OK);
    EXPECT_EQ(read.KeyText_(), item.KeyText_());
    EXPECT_EQ(read.Author_(), L"O'Neil");
    EXPECT_EQ(read.Formatting_(), L"b;#ff0000");
    EXPECT_EQ(read.IconId_(), 3u);
    EXPECT_EQ(read.TimeCreated_(), 1000);
    EXPECT_EQ(read.TimeModified_(), 2000);
    EXPECT_EQ(read.SortingOrder_(), 2u);
    EXPECT_EQ(read.Status_(), IItem::NORMAL);
    // Stops the test on a wrong length, because the next line reads index 2 and a shorter buffer
    // would be read past its end.
    ASSERT_EQ(read.Data_().GetLength(), 3);
    EXPECT_EQ(read.Data_().GetData()[2], 7);
    // The insert does not name IsTemplate, so the column stays NULL until a template write sets
    // it.
    EXPECT_EQ(Column(1, L"typeof(IsTemplate)"), L"null");
}

TEST_F(ItemsTableTest, AddWithoutTimesOrContentUsesNowAndNull)
{
    Item item;
    item.KeyText_() = L"t";
    // Taken before the add, so a stored time may equal it but never be smaller. The defaults go to
    // the row alone: the caller's record keeps its zeros.
    const int64_t before = std::time(nullptr);
    mItems.AddItem(item);
    EXPECT_EQ(item.TimeCreated_(), 0);
    EXPECT_EQ(item.TimeModified_(), 0);
    EXPECT_GE(std::stoll(Column(item.ItemId_(), L"TimeCreated")), before);
    EXPECT_GE(std::stoll(Column(item.ItemId_(), L"TimeModified")), before);
    // An item without content still gets its row in Blobs, with NULL as the value.
    EXPECT_EQ(
        mDb.Scalar(L"SELECT typeof(TheData) FROM Blobs WHERE ItemId=" + std::to_wstring(item.ItemId_())),
        L"null");

    Item zeros;
    // Only a size is given, no bytes: the stored blob must be 16 bytes long, which is different
    // from the NULL of an item without content.
    zeros.Data_().SetZeroBlobSize(16);
    mItems.AddItem(zeros);
    EXPECT_EQ(
        mDb.Scalar(L"SELECT length(TheData) FROM Blobs WHERE ItemId=" + std::to_wstring(zeros.ItemId_())),
        L"16");
}

TEST_F(ItemsTableTest, AddUnderMissingParentChangesNothing)
{
    Item item;
    item.ParentId_() = 42;
    // The parent must exist before either table is touched; a row left in Items or Blobs would
    // belong to no place in the outline.
    EXPECT_EQ(RaisedBy([&] { mItems.AddItem(item); }).mResult, ERR_PARENT_NOT_FOUND);
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM Items"), L"0");
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM Blobs"), L"0");
}

TEST_F(ItemsTableTest, TitleWithU0000IsRefusedAndNothingStored)
{
    Item item;
    // The length 5 is needed: built from the literal alone, the string would end at the U+0000 and
    // hold just "ab", which is a valid title.
    item.KeyText_() = std::wstring(L"ab\0cd", 5);
    EXPECT_EQ(RaisedBy([&] { mItems.AddItem(item); }).mResult, ERR_UNICODE);
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM Items"), L"0");
}

TEST_F(ItemsTableTest, ChildAfterRevisionGetsTheNextNumber)
{
    const uint32_t parent = Add(0, L"p");
    Add(parent, L"1");
    Add(parent, L"2");
    Add(parent, L"rev", IItem::REVISION);
    // Revisions take numbers from the same sequence as their siblings: 1, 2 and the revision's 3
    // are used, so the next is 4. Skipping revisions would give 3 a second time.
    EXPECT_EQ(Seq(Add(parent, L"4")), 4u);
}

// The update's text depends on the mask alone, so one kept statement serves every item written with it.
TEST_F(ItemsTableTest, UpdateQueryTextForContentAndTitle)
{
    using Values = std::vector<CDbItems::UpdateStatement::Value>;
    Item item;
    item.ItemId_() = 5;
    item.KeyText_() = L"it's";
    // 0x11 is 0x10 (content) with 0x1 (title). The content bit contributes only TimeModified here,
    // since the bytes are kept in Blobs. Parameters are numbered in column order and the item id
    // comes last.
    const CDbItems::UpdateStatement content = mItems.GenerateUpdateQuery(item, 0x11);
    EXPECT_EQ(content.sql, L"UPDATE Items SET TimeModified=?1, KeyText=?2 WHERE ItemId=?3");
    ASSERT_EQ(content.values.size(), 3u);
    // Only the kind of value is checked for the time; the value itself is left open.
    EXPECT_TRUE(std::holds_alternative<int64_t>(content.values[0]));
    EXPECT_EQ(content.values[1], CDbItems::UpdateStatement::Value(std::wstring(L"it's")));
    EXPECT_EQ(content.values[2], CDbItems::UpdateStatement::Value(int64_t{5}));

    // An empty title is written as "-". The replacement is made in the bound value, so the
    // caller's record must still be empty afterwards.
    item.KeyText_().clear();
    const CDbItems::UpdateStatement title = mItems.GenerateUpdateQuery(item, 0x1);
    EXPECT_EQ(title.sql, L"UPDATE Items SET KeyText=?1 WHERE ItemId=?2");
    EXPECT_EQ(title.values, (Values{std::wstring(L"-"), int64_t{5}}));
    EXPECT_TRUE(item.KeyText_().empty());
    item.IconId_() = 4;
    item.IsTemplate_() = true;
    item.SortingOrder_() = 1;
    item.Author_() = L"me";
    item.Formatting_() = L"f";
    // Columns follow the rising order of their bits: 0x2 Formatting, 0x4 Icon, 0x8 Author, 0x80
    // IsTemplate, 0x100 SortingOrder.
    const CDbItems::UpdateStatement rest = mItems.GenerateUpdateQuery(item, 0x2 | 0x4 | 0x8 | 0x80 | 0x100);
    EXPECT_EQ(rest.sql, L"UPDATE Items SET Formatting=?1, Icon=?2, Author=?3, IsTemplate=?4, SortingOrder=?5 "
                        L"WHERE ItemId=?6");
    // The last two columns are bound as the text "1", unlike Icon, which is bound as a number. The
    // INTEGER type of the column turns such text into a number when it is stored.
    EXPECT_EQ(rest.values, (Values{std::wstring(L"f"), int64_t{4}, std::wstring(L"me"), std::wstring(L"1"),
                                   std::wstring(L"1"), int64_t{5}}));
}

// One write mask and the result that WriteItem must end with; RESULT_OK stands for a write that
// raises nothing.
struct MaskCase
{
    int32_t mask;
    Results expected;
};

class WriteMaskTest : public ItemsFixture, public ::testing::WithParamInterface<MaskCase>
{
};

TEST_P(WriteMaskTest, AcceptsOneTo511AndNegativeMasks)
{
    Item item;
    item.KeyText_() = L"x";
    mItems.AddItem(item);
    // Masks 511 and -1 include the content bit 0x10, and a content write without data raises
    // ERR_POINTER. One zero byte keeps that error from covering the mask check.
    item.Data_().SetZeroBlobSize(1);
    Item revision;
    EXPECT_EQ(RaisedBy([&] { mItems.WriteItem(item, GetParam().mask, false, revision); }).mResult,
              GetParam().expected);
}

// Both edges of the range are covered: 0 selects nothing, 511 (0x1FF) sets all nine bits, and 512
// (0x200) is the first bit above them. The negative -1 passes, as does 0x40, which changes no row.
INSTANTIATE_TEST_SUITE_P(Masks, WriteMaskTest,
                         ::testing::Values(MaskCase{0, ERR_WRITE_MASK}, MaskCase{512, ERR_WRITE_MASK},
                                           MaskCase{1, RESULT_OK}, MaskCase{511, RESULT_OK},
                                           MaskCase{-1, RESULT_OK}, MaskCase{0x40, RESULT_OK}));

TEST_F(ItemsTableTest, WriteChangesOnlyTheChosenColumns)
{
    Item item;
    item.KeyText_() = L"old";
    item.Author_() = L"author";
    item.TimeModified_() = 100;
    mItems.AddItem(item);
    const uint32_t id = item.ItemId_();
    item.KeyText_() = L"new";
    item.Author_() = L"other";
    Item revision;
    // total_changes() counts the rows changed on this connection, so it also notices an UPDATE
    // that stores the same values again, which comparing columns would miss.
    const int changesBefore = std::stoi(mDb.Scalar(L"SELECT total_changes()"));
    mItems.WriteItem(item, 0x40, false, revision);
    mItems.WriteItem(item, 0x20, false, revision);
    EXPECT_EQ(std::stoi(mDb.Scalar(L"SELECT total_changes()")), changesBefore);
    EXPECT_EQ(Column(id, L"KeyText"), L"old");

    // The record now differs from the row in title and author, but bit 0x1 writes the title alone.
    // TimeModified stays at 100 because it goes with the content bit.
    mItems.WriteItem(item, 0x1, false, revision);
    EXPECT_EQ(Column(id, L"KeyText"), L"new");
    EXPECT_EQ(Column(id, L"Author"), L"author");
    EXPECT_EQ(Column(id, L"TimeModified"), L"100");
    EXPECT_EQ(revision.ItemId_(), 0u);

    item.KeyText_().clear();
    mItems.WriteItem(item, 0x1, false, revision);
    EXPECT_EQ(Column(id, L"KeyText"), L"-");
}

TEST_F(ItemsTableTest, WriteFailuresComeInTheirOrder)
{
    Item root;
    Item revision;
    // Id 0 and mask 0 are both refused; ERR_ROOT shows that the root is checked before the mask.
    EXPECT_EQ(RaisedBy([&] { mItems.WriteItem(root, 0, false, revision); }).mResult, ERR_ROOT);
    Item orphan;
    orphan.ItemId_() = 3;
    orphan.ParentId_() = 99;
    // Item 3 has no row either, so this result shows that the parent is checked before the item
    // itself.
    EXPECT_EQ(RaisedBy([&] { mItems.WriteItem(orphan, 1, false, revision); }).mResult, ERR_PARENT_NOT_FOUND);
    // An id without a row (an item purged meanwhile) is refused, not written as nothing.
    Item gone;
    gone.ItemId_() = 77;
    gone.KeyText_() = L"edited";
    const int changesBefore = std::stoi(mDb.Scalar(L"SELECT total_changes()"));
    // These records carry no content, yet the masks with 0x10 give ERR_NOT_FOUND and not
    // ERR_POINTER: the row is looked for before the data. A revision is asked for too, and none
    // may be inserted.
    for (const int32_t mask : {0x1, 0x10 | 0x1, -1})
        EXPECT_EQ(RaisedBy([&] { mItems.WriteItem(gone, mask, true, revision); }).mResult, ERR_NOT_FOUND) << mask;
    EXPECT_EQ(std::stoi(mDb.Scalar(L"SELECT total_changes()")), changesBefore);
    Item item;
    mItems.AddItem(item);
    EXPECT_EQ(RaisedBy([&] { mItems.WriteItem(item, 0x10, false, revision); }).mResult, ERR_POINTER);
}

TEST_F(ItemsTableTest, WriteWithRevisionKeepsTheStoredStateAsNewestChild)
{
    Item item;
    item.KeyText_() = L"before";
    item.TimeCreated_() = 10;
    item.TimeModified_() = 20;
    const unsigned char oldBytes[] = {'o', 'l', 'd'};
    item.Data_().SetData(oldBytes, 3);
    mItems.AddItem(item);
    // Takes a sequence number under the item first, so that the revision has a sibling it must
    // come after.
    const uint32_t child = Add(item.ItemId_(), L"child");

    item.KeyText_() = L"after";
    const unsigned char newBytes[] = {'n', 'e', 'w', '!'};
    item.Data_().SetData(newBytes, 4);
    item.TimeCreated_() = 0; // the stored times go to the revision
    Item revision;
    mItems.WriteItem(item, 0x11, true, revision);
    // The checks below look rows up by this id, so there is no point in going on without one.
    ASSERT_NE(revision.ItemId_(), 0u);
    EXPECT_EQ(revision.ParentId_(), item.ItemId_());
    EXPECT_EQ(Column(revision.ItemId_(), L"Status"), L"4");
    EXPECT_EQ(Column(revision.ItemId_(), L"KeyText"), L"before");
    EXPECT_EQ(Column(revision.ItemId_(), L"TimeCreated"), L"10");
    EXPECT_EQ(Column(revision.ItemId_(), L"TimeModified"), L"20");
    EXPECT_GT(Seq(revision.ItemId_()), Seq(child));
    EXPECT_EQ(mDb.Scalar(L"SELECT TheData FROM Blobs WHERE ItemId=" + std::to_wstring(revision.ItemId_())),
              L"old");
    EXPECT_EQ(mDb.Scalar(L"SELECT TheData FROM Blobs WHERE ItemId=" + std::to_wstring(item.ItemId_())),
              L"new!");
    EXPECT_EQ(Column(item.ItemId_(), L"KeyText"), L"after");

    // Without the content bit no revision is made.
    Item untouched;
    untouched.KeyText_() = L"caller's";
    // The revision record is output only when a revision is made; otherwise it must be left as the
    // caller filled it, not cleared.
    mItems.WriteItem(item, 0x1, true, untouched);
    EXPECT_EQ(untouched.ItemId_(), 0u);
    EXPECT_EQ(untouched.KeyText_(), L"caller's");
}

TEST_F(ItemsTableTest, SimulatedFailureComesAfterTheRevision)
{
    Item item;
    item.Data_().SetZeroBlobSize(2);
    mItems.AddItem(item);
    Item revision;
    // The switch sits in a shared instance that outlives this test, so it is turned off before any
    // check; left on, it would make writes in later tests fail.
    CSimErrors::Instance().SetSimulateErrorOn(CSimErrors::ITEMS_TABLE_WRITE);
    const Result r = RaisedBy([&] { mItems.WriteItem(item, 0x10, true, revision); });
    CSimErrors::Instance().SetSimulateErrorOff(CSimErrors::ITEMS_TABLE_WRITE);
    EXPECT_EQ(r.mResult, ERR_SIMULATED);
    // The revision row remains after the failed write, as no transaction surrounds the call.
    // Undoing both together is up to a transaction opened by the caller.
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM Items WHERE Status=4"), L"1");
}

TEST_F(ItemsTableTest, RemoveIconClearsRowsOfEveryStatus)
{
    for (IItem::Status status : {IItem::NORMAL, IItem::DELETED, IItem::REVISION})
    {
        Item item;
        item.IconId_() = 7;
        item.Status_() = status;
        mItems.AddItem(item);
    }
    Item other;
    other.IconId_() = 8;
    mItems.AddItem(other);
    mItems.RemoveIcon(7);
    // A removed icon becomes 0 and not NULL, since Icon=0 would not match a NULL.
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM Items WHERE Icon=0"), L"3");
    EXPECT_EQ(Column(other.ItemId_(), L"Icon"), L"8");
}

TEST_F(ItemsTableTest, AttributesOfANewFileAreTheThirteenSearchableColumns)
{
    std::vector<CDbBackend::AttrInfo> info(1); // appended to, never cleared
    mItems.GetAttrInfo(info);
    std::wstring listed;
    // Starts at 1 to pass over the entry that was there before the call. SeqNumber is the one
    // column of Items that does not appear in the list.
    for (size_t i = 1; i < info.size(); ++i)
        listed += info[i].mTable + L"." + info[i].mColumn + L"=" + std::to_wstring(info[i].mType) + L" ";
    EXPECT_EQ(listed,
              L"Items.ItemId=1 Items.ParentId=1 Items.KeyText=0 Items.Formatting=0 Items.Icon=1 "
              L"Items.TimeCreated=4 Items.TimeModified=4 Items.Author=0 Items.Status=1 Items.IsTemplate=2 "
              L"Items.SortingOrder=3 Items.DataType=0 Blobs.TheData=5 ");
}

// A file made before the optional columns existed.
class OlderFileTest : public ::testing::Test
{
protected:
    // DetectFeatures has to follow the CREATE statements, because it sets the column flags from
    // the tables it finds.
    void SetUp() override
    {
        mDb.Exec(L"CREATE TABLE Items (ItemId INTEGER PRIMARY KEY, ParentId INTEGER NOT NULL, KeyText TEXT, "
                 L"Formatting TEXT, Icon INTEGER,TimeCreated INTEGER,TimeModified INTEGER, Author TEXT, "
                 L"Status INTEGER, DataType TEXT, SeqNumber INTEGER); "
                 L"CREATE TABLE Blobs (ItemId INTEGER PRIMARY KEY, TheData BLOB);");
        mItems.DetectFeatures();
    }
    bool HasColumn(const std::wstring& name)
    {
        CSqliteQuery query(mDb.Db());
        query.Prepare(L"PRAGMA table_info(Items)");
        while (query.Execute().mResult == RESULT_ROW)
        {
            std::wstring column;
            StringFromSqliteResult(query, L"name", column);
            if (column == name)
                return true;
        }
        return false;
    }

    // The order of these members matters: they are initialised from top to bottom, and the two
    // below take their connection and backend from mDb.
    TempDatabase mDb;
    CDbItems mItems{mDb.Db(), mDb.Backend()};
    CDbBackend::CReentrableTransaction& mTx = mDb.Backend().GetTransaction();
};

TEST_F(OlderFileTest, FirstAddAddsSortingOrderAndDetectionFindsItLater)
{
    EXPECT_FALSE(mItems.HasTemplatesColumn());
    EXPECT_FALSE(mItems.HasSortingOrderColumn());
    Item item;
    item.SortingOrder_() = 1;
    mItems.AddItem(item);
    EXPECT_TRUE(HasColumn(L"SortingOrder"));
    EXPECT_EQ(mDb.Scalar(L"SELECT SortingOrder FROM Items"), L"1");

    // A second object on the same connection, with no memory of the column just added, so its
    // flags can only come from detection.
    CDbItems reopened(mDb.Db(), mDb.Backend());
    reopened.DetectFeatures();
    EXPECT_TRUE(reopened.HasSortingOrderColumn());
    EXPECT_FALSE(reopened.HasTemplatesColumn());
}

TEST_F(OlderFileTest, TemplateWriteAddsTheColumnAndStoresNumbers)
{
    Item item;
    mItems.AddItem(item);
    item.IsTemplate_() = true;
    Item revision;
    mItems.WriteItem(item, 0x80, false, revision);
    EXPECT_TRUE(HasColumn(L"IsTemplate"));
    // Joins type and value in one text: "integer1" proves that a number was stored, where a text
    // would give "text1". Clearing the flag below stores 0, not NULL.
    EXPECT_EQ(mDb.Scalar(L"SELECT typeof(IsTemplate) || IsTemplate FROM Items"), L"integer1");
    item.IsTemplate_() = false;
    mItems.WriteItem(item, 0x80, false, revision);
    EXPECT_EQ(mDb.Scalar(L"SELECT typeof(IsTemplate) || IsTemplate FROM Items"), L"integer0");
}

TEST_F(OlderFileTest, RolledBackColumnAdditionsLeaveFlagsThatAgreeWithTheFile)
{
    // An add that adds SortingOrder, and a template write that adds IsTemplate, inside an operation
    // that then fails: the rollback removes both columns.
    mTx.BeginTransaction();
    Item item;
    mItems.AddItem(item);
    item.IsTemplate_() = true;
    Item revision;
    mItems.WriteItem(item, 0x80, false, revision);
    // Both flags must be true before the rollback, or finding them false afterwards would prove
    // nothing.
    ASSERT_TRUE(mItems.HasSortingOrderColumn());
    ASSERT_TRUE(mItems.HasTemplatesColumn());
    mTx.Rollback();
    EXPECT_FALSE(HasColumn(L"SortingOrder"));
    EXPECT_FALSE(HasColumn(L"IsTemplate"));
    // A flag left true would make the next add or write name a column that the table no longer
    // has, and the statement would fail.
    EXPECT_FALSE(mItems.HasSortingOrderColumn());
    EXPECT_FALSE(mItems.HasTemplatesColumn());

    // Later operations add the columns again and succeed.
    mTx.BeginTransaction();
    Item again;
    EXPECT_EQ(RaisedBy([&] { mItems.AddItem(again); }).mResult, RESULT_OK);
    again.IsTemplate_() = true;
    // 0x180 is 0x80 with 0x100, so the update needs both columns: SortingOrder is back from the
    // add above, and IsTemplate has to be added by this write.
    EXPECT_EQ(RaisedBy([&] { mItems.WriteItem(again, 0x180, false, revision); }).mResult, RESULT_OK);
    mTx.Commit();
    EXPECT_TRUE(HasColumn(L"SortingOrder"));
    EXPECT_EQ(mDb.Scalar(L"SELECT IsTemplate FROM Items WHERE ItemId=" + std::to_wstring(again.ItemId_())),
              L"1");
}
