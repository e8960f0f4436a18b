// Recycle bin, purge, copy and move: which rows change, which stay, and the refusals that leave the
// file as it was; a branch of 5,000 items through delete, undelete and purge.
#include <gtest/gtest.h>

#include "tree_fixture.h"

using namespace Korvel;
using namespace Korvel::Testing;

// TreeFixture supplies ten rows. The root holds Pä, the deleted D, T and Q, all without children
// except Pä. Pä holds c1, the deleted c2 with its normal child c2a, c3 with its revision r3, and
// its own revision rP.
class BranchTest : public TreeFixture
{
};

TEST_F(BranchTest, DeleteMarksNormalRowsAndReportsRevisionsTooUndeleteRestoresThem)
{
    // c3 and its revision r3 are inside Pä's branch; so is the deleted c2 with its child.
    std::set<uint32_t> ids;
    // Opened before the delete, because the statement checked below has to run while the capture
    // exists.
    CapturedLog log(mDb.Dir());
    mItems.DeleteBranch(Id(L"c3"), ids);
    EXPECT_EQ(Names(ids), Split(L"c3 r3"));
    // The id list names r3 as well, yet Status!=4 keeps revisions out of the update. That is why
    // the reported set can be larger than the set of rows marked deleted.
    EXPECT_GE(log.Count("SQL: UPDATE Items SET Status=2 WHERE Status!=4 AND ItemId IN (" +
                        std::to_string(Id(L"c3")) + "," + std::to_string(Id(L"r3")) + ")\n"),
              1u)
        << log.Text();

    std::set<uint32_t> all;
    // c3 is already deleted by now and c2 was from the start; both are reported again. The seven
    // ids are five rows that end up deleted plus the two revisions.
    mItems.DeleteBranch(Id(L"Pä"), all);
    EXPECT_EQ(Names(all), Split(L"Pä c1 c2 c2a c3 r3 rP"));
    for (const wchar_t* name : {L"Pä", L"c1", L"c2", L"c2a", L"c3"})
        EXPECT_EQ(StatusOf(name), IItem::DELETED) << WideToUtf8(name);
    // A revision keeps status 4 through delete and undelete. Marking it deleted would lose the
    // difference, since undelete sets the rows it touches to normal.
    EXPECT_EQ(StatusOf(L"r3"), IItem::REVISION);
    EXPECT_EQ(StatusOf(L"rP"), IItem::REVISION);

    // c2 and c3 were deleted on their own before; restoring the branch restores them as well.
    mItems.UndeleteBranch(Id(L"Pä"));
    for (const wchar_t* name : {L"Pä", L"c1", L"c2", L"c2a", L"c3"})
        EXPECT_EQ(StatusOf(name), IItem::NORMAL) << WideToUtf8(name);
    EXPECT_EQ(StatusOf(L"r3"), IItem::REVISION);
    EXPECT_EQ(StatusOf(L"rP"), IItem::REVISION);
    // D lies outside Pä's branch, so this catches an undelete that reaches beyond the branch it
    // was given.
    EXPECT_EQ(StatusOf(L"D"), IItem::DELETED);
}

TEST_F(BranchTest, DeleteAndUndeleteKeepParentsAndSequenceNumbers)
{
    // Has to be taken before the delete: c2 still has status 2 in it, the one value that the round
    // trip does not bring back.
    const std::wstring before = Snapshot();
    std::set<uint32_t> ids;
    mItems.DeleteBranch(Id(L"Pä"), ids);
    mItems.UndeleteBranch(Id(L"Pä"));
    // c2 was deleted before and is normal now; nothing else differs.
    mDb.Exec(L"UPDATE Items SET Status=2 WHERE ItemId=" + std::to_wstring(Id(L"c2")));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(BranchTest, UndeletingAChildUnderADeletedParentLeavesTheParentDeleted)
{
    // c2a is normal from the start although its parent is deleted. The call accepts a branch with
    // nothing to restore, and it works downwards only: c2 above it is not pulled back to life.
    mItems.UndeleteBranch(Id(L"c2a"));
    EXPECT_EQ(StatusOf(L"c2a"), IItem::NORMAL);
    EXPECT_EQ(StatusOf(L"c2"), IItem::DELETED);
    EXPECT_EQ(Column(Id(L"c2a"), L"ParentId"), std::to_wstring(Id(L"c2")));
}

TEST_F(BranchTest, PurgeRemovesTheRowsOfExactlyTheSet)
{
    // GetBranch adds to the set it is given and leaves out the starting item, so c3 has to be put
    // in by hand. Mask -1 takes every status, which brings in r3.
    std::set<uint32_t> ids{Id(L"c3")};
    mItems.GetBranch(Id(L"c3"), ids, -1);
    ids.insert(Id(L"D")); // the set decides, not the branch
    mItems.PurgeBranch(Id(L"c3"), ids);
    std::vector<uint32_t> left;
    mItems.GetAllItems(-1, left);
    EXPECT_EQ(Names(left), Split(L"Pä T Q c1 c2 c2a rP"));
    // Purging c3, r3 and D takes three of ten rows, and each item has one row in Blobs, so seven
    // remain there too.
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM Blobs"), L"7");
    // The count alone would also be 7 if the wrong blobs had gone; this shows that the seven left
    // belong to items that still exist.
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM Blobs WHERE ItemId IN (SELECT ItemId FROM Items)"), L"7");
    EXPECT_EQ(mDb.Scalar(L"PRAGMA integrity_check"), L"ok");
}

// ---- Refusals: each leaves every row as it was ----

namespace
{
using Names_ = std::map<std::wstring, uint32_t>;
// The cases are built before any fixture exists, so they cannot hold item ids. Each one gets the
// map from name to id when it runs.
struct RefusalCase
{
    // Also becomes the last part of the test's name, so it must be unique within the suite and
    // hold only letters, digits and underscores.
    const char* name;
    // A plain function pointer: a lambda converts to it only if it captures nothing, so a case can
    // use just its arguments and globals such as kMissing.
    void (*run)(CDbItems& items, const Names_& id);
    Results expected;
};

// GoogleTest finds this through the namespace of RefusalCase and prints the case name on failure;
// without it the message would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const RefusalCase& c)
{
    return out << c.name;
}

// Far above the ids of the ten fixture rows, so no item has it.
const uint32_t kMissing = 999;

// Gives CopyItem the output item it requires and drops it, so that a copy case fits into one
// expression. The order is source, then target.
void Copy(CDbItems& items, uint32_t source, uint32_t target)
{
    Item item;
    items.CopyItem(item, source, target);
}
} // namespace

// TreeFixture already is a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BranchRefusalTest : public TreeFixture, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(BranchRefusalTest, FailsWithItsCodeAndWritesNothing)
{
    const std::wstring before = Snapshot();
    // RaisedBy turns the raised error into a Result and gives RESULT_OK when nothing is raised, so
    // a call that wrongly succeeds fails here as well.
    EXPECT_EQ(RaisedBy([&] { GetParam().run(mItems, mIds); }).mResult, GetParam().expected);
    // The code alone would not show a refusal that came after part of the work was written; the
    // comparison with the earlier snapshot does.
    EXPECT_EQ(Snapshot(), before);
}

// Id 0 is the root, which has no row: as the item to delete, restore, purge, copy or move it gives
// ERR_ROOT, not ERR_NOT_FOUND. As a copy target it is valid, so CopyDeleted and CopyRevision pass
// 0 and only the source's status can refuse them. MoveTopLevelUnderRoot fails because Q's parent
// is 0 already.
INSTANTIATE_TEST_SUITE_P(
    Cases, BranchRefusalTest,
    ::testing::Values(
        RefusalCase{"DeleteRoot",
                    [](CDbItems& i, const Names_&)
                    {
                        // DeleteBranch fills the set through a reference, so even a refused call
                        // needs a named variable.
                        std::set<uint32_t> s;
                        i.DeleteBranch(0, s);
                    },
                    ERR_ROOT},
        RefusalCase{"DeleteMissing",
                    [](CDbItems& i, const Names_&)
                    {
                        std::set<uint32_t> s;
                        i.DeleteBranch(kMissing, s);
                    },
                    ERR_NOT_FOUND},
        RefusalCase{"UndeleteRoot", [](CDbItems& i, const Names_&) { i.UndeleteBranch(0); }, ERR_ROOT},
        RefusalCase{"UndeleteMissing", [](CDbItems& i, const Names_&) { i.UndeleteBranch(kMissing); },
                    ERR_NOT_FOUND},
        RefusalCase{"PurgeRoot",
                    [](CDbItems& i, const Names_& n) {
                        // Q is a real row in the set. If the purge ran before the check of the
                        // first argument, Q would be missing from the snapshot.
                        i.PurgeBranch(0, {0, n.at(L"Q")});
                    },
                    ERR_ROOT},
        RefusalCase{"PurgeMissing",
                    [](CDbItems& i, const Names_& n) {
                        // As with the root, the set holds an existing row, so a purge that skips
                        // unknown ids and removes the rest would be noticed.
                        i.PurgeBranch(kMissing, {n.at(L"Q"), kMissing});
                    },
                    ERR_NOT_FOUND},
        RefusalCase{"CopyRoot", [](CDbItems& i, const Names_& n) { Copy(i, 0, n.at(L"Q")); }, ERR_ROOT},
        RefusalCase{"CopyMissingSource", [](CDbItems& i, const Names_& n) { Copy(i, kMissing, n.at(L"Q")); },
                    ERR_NOT_FOUND},
        RefusalCase{"CopyIntoMissingTarget",
                    [](CDbItems& i, const Names_& n) { Copy(i, n.at(L"c1"), kMissing); }, ERR_NOT_FOUND},
        RefusalCase{"CopyDeleted", [](CDbItems& i, const Names_& n) { Copy(i, n.at(L"D"), 0); }, ERR_STATUS},
        RefusalCase{"CopyRevision", [](CDbItems& i, const Names_& n) { Copy(i, n.at(L"r3"), 0); },
                    ERR_STATUS},
        RefusalCase{"CopyIntoDeleted", [](CDbItems& i, const Names_& n) { Copy(i, n.at(L"Q"), n.at(L"D")); },
                    ERR_STATUS},
        RefusalCase{"CopyIntoRevision",
                    [](CDbItems& i, const Names_& n) { Copy(i, n.at(L"Q"), n.at(L"rP")); }, ERR_STATUS},
        RefusalCase{"MoveRoot", [](CDbItems& i, const Names_& n) { i.MoveBranch(0, n.at(L"Q")); }, ERR_ROOT},
        RefusalCase{"MoveMissing", [](CDbItems& i, const Names_& n) { i.MoveBranch(kMissing, n.at(L"Q")); },
                    ERR_NOT_FOUND},
        RefusalCase{"MoveUnderMissing",
                    [](CDbItems& i, const Names_& n) { i.MoveBranch(n.at(L"Q"), kMissing); }, ERR_NOT_FOUND},
        RefusalCase{"MoveUnderItself",
                    [](CDbItems& i, const Names_& n) { i.MoveBranch(n.at(L"Pä"), n.at(L"Pä")); },
                    ERR_MOVE_INTO_OWN_BRANCH},
        RefusalCase{"MoveUnderOwnChild",
                    [](CDbItems& i, const Names_& n) { i.MoveBranch(n.at(L"Pä"), n.at(L"c1")); },
                    ERR_MOVE_INTO_OWN_BRANCH},
        RefusalCase{"MoveUnderOwnRevision",
                    [](CDbItems& i, const Names_& n) { i.MoveBranch(n.at(L"Pä"), n.at(L"rP")); },
                    ERR_MOVE_INTO_OWN_BRANCH},
        // Checked before the new parent's status: a deleted descendant still counts as the branch.
        RefusalCase{"MoveUnderOwnDeletedGrandchild",
                    [](CDbItems& i, const Names_& n) { i.MoveBranch(n.at(L"Pä"), n.at(L"c2a")); },
                    ERR_MOVE_INTO_OWN_BRANCH},
        RefusalCase{"MoveUnderPresentParent",
                    [](CDbItems& i, const Names_& n) { i.MoveBranch(n.at(L"c1"), n.at(L"Pä")); },
                    ERR_SOURCE_IS_DESTINATION},
        RefusalCase{"MoveTopLevelUnderRoot",
                    [](CDbItems& i, const Names_& n) { i.MoveBranch(n.at(L"Q"), 0); },
                    ERR_SOURCE_IS_DESTINATION},
        RefusalCase{"MoveDeleted", [](CDbItems& i, const Names_& n) { i.MoveBranch(n.at(L"D"), n.at(L"Q")); },
                    ERR_STATUS},
        RefusalCase{"MoveRevision",
                    [](CDbItems& i, const Names_& n) { i.MoveBranch(n.at(L"r3"), n.at(L"Q")); }, ERR_STATUS},
        RefusalCase{"MoveUnderDeleted",
                    [](CDbItems& i, const Names_& n) { i.MoveBranch(n.at(L"Q"), n.at(L"D")); }, ERR_STATUS},
        RefusalCase{"MoveUnderRevision",
                    [](CDbItems& i, const Names_& n) { i.MoveBranch(n.at(L"Q"), n.at(L"r3")); }, ERR_STATUS}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// ---- Copy ----

TEST_F(BranchTest, CopyKeepsEveryColumnButTheTemplateFlagAndComesLast)
{
    const uint32_t source = Id(L"T");
    // Every column gets a value that a fresh row would hardly have, so a column left out of the
    // copy shows up as a difference below.
    mDb.Exec(
        L"UPDATE Items SET KeyText='Vorlage ä', Formatting='i', Icon=6, TimeCreated=100, TimeModified=200, "
        L"Author='Ann', IsTemplate=1, SortingOrder=3, DataType='TXT|x' WHERE ItemId=" +
        std::to_wstring(source));
    const unsigned char bytes[] = {1, 2, 3, 4};
    CBlob content;
    content.SetData(bytes, 4);
    CDbUtil::BindBlobAndExecute(L"UPDATE Blobs SET TheData=?1 WHERE ItemId=" + std::to_wstring(source),
                                mDb.Db(), content, false);
    // The target's last row is a revision: the copy still follows it.
    const uint32_t target = Id(L"Pä");
    const uint32_t lastSeq = Seq(Id(L"rP"));

    Item copy;
    mItems.CopyItem(copy, source, target);
    // Stops the test here if the copy has the source's id, since the checks below would then
    // compare the source with itself.
    ASSERT_NE(copy.ItemId_(), source);
    EXPECT_EQ(copy.ParentId_(), target);
    EXPECT_EQ(copy.SeqNumber_(), lastSeq + 1);
    // The line above tests the number in the returned object, this one the number in the stored
    // row; both have to agree.
    EXPECT_EQ(Seq(copy.ItemId_()), lastSeq + 1);
    // typeof tells NULL from 0, so the flag must be absent in the copy and not merely switched
    // off.
    EXPECT_EQ(Column(copy.ItemId_(), L"typeof(IsTemplate)"), L"null");
    Item read;
    mItems.ReadItem(copy.ItemId_(), read, -1);
    EXPECT_EQ(read.KeyText_(), L"Vorlage ä");
    EXPECT_EQ(read.Formatting_(), L"i");
    EXPECT_EQ(read.IconId_(), 6u);
    // The times 100 and 200 come over unchanged: copying does not stamp the new row with the
    // current time.
    EXPECT_EQ(read.TimeCreated_(), 100);
    EXPECT_EQ(read.TimeModified_(), 200);
    EXPECT_EQ(read.Author_(), L"Ann");
    EXPECT_EQ(read.SortingOrder_(), 3u);
    EXPECT_EQ(read.DataType_(), L"TXT|x");
    EXPECT_EQ(read.Status_(), IItem::NORMAL);
    // Must hold before the next line reads index 3, the last of the four bytes.
    ASSERT_EQ(read.Data_().GetLength(), 4);
    EXPECT_EQ(read.Data_().GetData()[3], 4);
    // The source is untouched, and no child came along.
    EXPECT_EQ(Column(source, L"IsTemplate"), L"1");
    EXPECT_FALSE(mItems.HasChildren(copy.ItemId_(), -1));
}

TEST_F(BranchTest, CopyUnderTheRootFollowsADeletedLastTopLevelRow)
{
    const uint32_t last = AddNamed(L"gone", 0, IItem::DELETED);
    Item copy;
    mItems.CopyItem(copy, Id(L"c1"), 0);
    EXPECT_EQ(copy.ParentId_(), 0u);
    // The deleted row keeps its number and can be restored later; a copy that ignored it would
    // take the same number and leave the order of the two open.
    EXPECT_EQ(Seq(copy.ItemId_()), Seq(last) + 1);
    EXPECT_EQ(Column(copy.ItemId_(), L"KeyText"), L"c1");
}

// ---- Move ----

TEST_F(BranchTest, MoveAppendsAfterEveryChildAndOnlyTheMovedRowChanges)
{
    const uint32_t q = Id(L"Q");
    AddNamed(L"q1", L"Q");
    // A revision in last place, so a move that looked only at normal rows would give c3 the number
    // q2 already has.
    const uint32_t lastUnderQ = AddNamed(L"q2", L"Q", IItem::REVISION);
    const uint32_t c1Seq = Seq(Id(L"c1"));
    const uint32_t rPSeq = Seq(Id(L"rP"));
    const uint32_t r3Seq = Seq(Id(L"r3"));

    CapturedLog log(mDb.Dir());
    mItems.MoveBranch(Id(L"c3"), q);
    // Parent and number change in a single UPDATE, so the row is never stored under Q with the
    // number it had under Pä.
    EXPECT_EQ(log.Count("SQL: UPDATE Items SET ParentId=" + std::to_string(q) +
                        ", SeqNumber=" + std::to_string(Seq(lastUnderQ) + 1) +
                        " WHERE ItemId=" + std::to_string(Id(L"c3")) + "\n"),
              1u)
        << log.Text();
    EXPECT_EQ(Column(Id(L"c3"), L"ParentId"), std::to_wstring(q));
    EXPECT_EQ(Seq(Id(L"c3")), Seq(lastUnderQ) + 1);
    // The revision moved with its item; the siblings left behind keep their numbers and the gap.
    EXPECT_EQ(Column(Id(L"r3"), L"ParentId"), std::to_wstring(Id(L"c3")));
    // r3 hangs on c3 by ParentId, so it follows without being written, and its number counts only
    // among c3's children.
    EXPECT_EQ(Seq(Id(L"r3")), r3Seq);
    EXPECT_EQ(Seq(Id(L"c1")), c1Seq);
    EXPECT_EQ(Seq(Id(L"rP")), rPSeq);

    // To the top level: after the deleted D and every other root row.
    mItems.MoveBranch(Id(L"c3"), 0);
    EXPECT_EQ(Column(Id(L"c3"), L"ParentId"), L"0");
    // Q is the last root row. c3 was under Q at this point, so moving it to the root is a real
    // change and not ERR_SOURCE_IS_DESTINATION.
    EXPECT_EQ(Seq(Id(L"c3")), Seq(Id(L"Q")) + 1);
}

// ---- A large branch ----

TEST_F(BranchTest, BranchOfFiveThousandItemsIsDeletedRestoredAndPurged)
{
    // 50 children with 99 children each: 5,000 items below the branch root.
    mDb.Exec(L"BEGIN");
    const uint32_t root = AddNamed(L"big", 0);
    for (int child = 0; child < 50; ++child)
    {
        // Each round adds one child and 99 grandchildren, 100 rows; 50 rounds make 5,000, and the
        // branch root makes 5,001.
        const uint32_t c = Add(root, L"child");
        for (int grandchild = 0; grandchild < 99; ++grandchild)
            Add(c, L"grandchild");
    }
    // Ends the transaction that groups the inserts, so the branch operations below start on
    // committed rows.
    mDb.Exec(L"COMMIT");
    // Relies on ids rising in the order of adding: the branch root came first, so every row from
    // its id upwards is in the branch and the ten fixture rows lie below.
    const std::wstring inBranch = L" FROM Items WHERE ItemId>=" + std::to_wstring(root);

    std::set<uint32_t> ids;
    mItems.DeleteBranch(root, ids);
    EXPECT_EQ(ids.size(), 5001u);
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*)" + inBranch + L" AND Status=2"), L"5001");
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM Items WHERE Status=2"), L"5003"); // with D and c2

    mItems.UndeleteBranch(root);
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*)" + inBranch + L" AND Status=1"), L"5001");

    // The set filled by the delete is still right because undelete changes only the status. The
    // rows are normal again here, so purging does not require deleted ones.
    mItems.PurgeBranch(root, ids);
    // 5,011 rows less the 5,001 purged leaves the ten of the fixture.
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM Items"), L"10");
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM Blobs"), L"10");
    EXPECT_EQ(mDb.Scalar(L"PRAGMA integrity_check"), L"ok");
}
