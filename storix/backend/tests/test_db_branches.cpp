// The facade's branch operations on an outline with deleted items and revisions inside: what moves,
// what is copied, what stays, the events and their order, and the refusals that change nothing.
#include <gtest/gtest.h>

#include <functional>

#include "branch_fixture.h"
#include "clipboard_object.h"
#include "temp_database.h"

using namespace Korvel;
using namespace Korvel::Testing;

using Events = std::vector<std::string>;

// Each test starts from a new outline holding ten items: P with c1, c2, c2a, c3 and two revisions
// below it, then D, T and Q at the top level. A tree string puts children in brackets and a status
// after a colon: 2 is deleted, 4 is a revision, and a normal item has no suffix. The tests call
// the back end, then compare the tree or SQL results with the events collected meanwhile.
class BranchOpsTest : public ::testing::Test
{
protected:
    void SetUp() override { mO.AddOutline(); }
    CDbBackend& Db() { return mO.Backend(); }
    Events& Ev() { return mO.mEvents.mEvents; }

    // Holds the outline, its back end and the event list for one test. Ids are looked up by title
    // through it, so the tests don't depend on the numbers the database hands out.
    OutlineDatabase mO;
};

TEST_F(BranchOpsTest, DeleteReportsTheWholeBranchAndUndeleteRestoresIt)
{
    EXPECT_EQ(Db().DeleteBranch(mO.Id(L"P")).mResult, RESULT_OK);
    // Deleting changes normal items to status 2 but leaves the revisions r3 and rP at 4. Undelete
    // relies on this: it turns every 2 in the branch back to normal and must not turn a revision
    // into an ordinary item.
    EXPECT_EQ(mO.Tree(0), L"P:2[c1:2 c2:2[c2a:2] c3:2[r3:4] rP:4] D:2 T Q");
    EXPECT_EQ(Db().UndeleteBranch(mO.Id(L"P")).mResult, RESULT_OK);
    // Restoring the branch restores c2, which was deleted on its own before.
    EXPECT_EQ(mO.Tree(0), L"P[c1 c2[c2a] c3[r3:4] rP:4] D:2 T Q");
    // The delete event names the root and then all seven ids, including c2, which was already
    // deleted, and the revisions, whose status didn't change. The undelete event carries the root
    // alone.
    EXPECT_EQ(Ev(), (Events{"delete " + mO.S(L"P") + " " + mO.Ids(L"P c1 c2 c2a c3 r3 rP"),
                            "undelete " + mO.S(L"P")}));
}

TEST_F(BranchOpsTest, PurgeRemovesEveryStatusWithItsContentAndIndexRows)
{
    EXPECT_EQ(Db().PurgeBranch(mO.Id(L"P")).mResult, RESULT_OK);
    EXPECT_EQ(mO.Tree(0), L"D:2 T Q");
    // Ten items less the seven of P's branch leave D, T and Q, so each side table must be down to
    // three rows. A higher count would mean that rows of purged items were left behind.
    EXPECT_EQ(mO.Text(L"SELECT count(*) FROM Blobs"), L"3");
    EXPECT_EQ(mO.Text(L"SELECT count(*) FROM FullTextTbl"), L"3");
    EXPECT_EQ(mO.Text(L"SELECT count(*) FROM StringsTbl"), L"3");
    EXPECT_EQ(Ev(), (Events{"purge " + mO.S(L"P") + " " + mO.Ids(L"P c1 c2 c2a c3 r3 rP")}));
}

TEST_F(BranchOpsTest, RefusalsChangeNothingAndPublishNothing)
{
    // Taken before the case table is built, because building the table is what runs the
    // operations.
    const std::wstring before = mO.Snapshot();
    const uint32_t missing = 9999;
    struct Case
    {
        const char* what;
        Result result;
        Results expected;
    };
    Item out;
    // The calls run from top to bottom while this array is initialised, all on the same outline,
    // so a call that wrongly succeeds also alters what the later ones see. Targets inside the
    // source branch must give the own-branch error whatever their status: r3 is a revision, and
    // c2a is normal but lies below the deleted c2, yet neither gives ERR_STATUS.
    const Case cases[] = {
        {"delete root", Db().DeleteBranch(0), ERR_ROOT},
        {"delete missing", Db().DeleteBranch(missing), ERR_NOT_FOUND},
        {"undelete root", Db().UndeleteBranch(0), ERR_ROOT},
        {"undelete missing", Db().UndeleteBranch(missing), ERR_NOT_FOUND},
        {"purge root", Db().PurgeBranch(0), ERR_ROOT},
        {"purge missing", Db().PurgeBranch(missing), ERR_NOT_FOUND},
        {"copy root", Db().CopyItem(0, mO.Id(L"T"), out), ERR_ROOT},
        {"copy missing", Db().CopyItem(missing, mO.Id(L"T"), out), ERR_NOT_FOUND},
        {"copy deleted", Db().CopyItem(mO.Id(L"D"), mO.Id(L"T"), out), ERR_STATUS},
        {"copy under deleted", Db().CopyItem(mO.Id(L"T"), mO.Id(L"D"), out), ERR_STATUS},
        {"copy under missing", Db().CopyItem(mO.Id(L"T"), missing, out), ERR_NOT_FOUND},
        {"copy branch into itself", Db().CopyBranch(mO.Id(L"P"), mO.Id(L"P")), ERR_MOVE_INTO_OWN_BRANCH},
        {"copy branch into child", Db().CopyBranch(mO.Id(L"P"), mO.Id(L"c2a")), ERR_MOVE_INTO_OWN_BRANCH},
        {"copy branch into revision", Db().CopyBranch(mO.Id(L"P"), mO.Id(L"r3")), ERR_MOVE_INTO_OWN_BRANCH},
        {"move root", Db().MoveBranch(0, mO.Id(L"T")), ERR_ROOT},
        {"move missing", Db().MoveBranch(missing, mO.Id(L"T")), ERR_NOT_FOUND},
        {"move into itself", Db().MoveBranch(mO.Id(L"P"), mO.Id(L"P")), ERR_MOVE_INTO_OWN_BRANCH},
        {"move into own branch", Db().MoveBranch(mO.Id(L"P"), mO.Id(L"c3")), ERR_MOVE_INTO_OWN_BRANCH},
        {"move into deleted descendant", Db().MoveBranch(mO.Id(L"P"), mO.Id(L"c2a")),
         ERR_MOVE_INTO_OWN_BRANCH},
        {"move to present parent", Db().MoveBranch(mO.Id(L"c1"), mO.Id(L"P")), ERR_SOURCE_IS_DESTINATION},
        {"shift missing", Db().ShiftBranch(missing, UP), ERR_NOT_FOUND},
        {"shift bad mode", Db().ShiftBranch(mO.Id(L"T"), static_cast<ShiftMode>(7)), ERR_SHIFT_MODE},
    };
    // Only compares results already collected; the text names the failing case, since all of them
    // share this one assertion.
    for (const Case& c : cases)
        EXPECT_EQ(c.result.mResult, c.expected) << c.what;
    EXPECT_EQ(mO.Snapshot(), before);
    EXPECT_TRUE(Ev().empty());
    // A refusal must also close any transaction it began. One left open would enclose the next
    // operation, and CopyItem, for one, publishes nothing inside an enclosing transaction.
    EXPECT_EQ(Db().GetTransaction().GetDepth(), 0);
}

TEST_F(BranchOpsTest, ClosedDatabaseRefusesEveryOperation)
{
    // Constructed but never opened. The arguments below are ordinary ids rather than the root as
    // source, so the refusal can only come from the closed state.
    CDbBackend closed;
    Item out;
    EXPECT_EQ(closed.DeleteBranch(1).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(closed.UndeleteBranch(1).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(closed.PurgeBranch(1).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(closed.CopyItem(1, 0, out).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(closed.CopyBranch(1, 0).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(closed.MoveBranch(1, 0).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(closed.ShiftBranch(1, UP).mResult, ERR_NOT_OPEN);
}

TEST_F(BranchOpsTest, CopyBranchTakesOnlyNormalItemsInSourceOrder)
{
    // Stops the test on failure, because the id query below needs a copy to exist under T.
    ASSERT_EQ(Db().CopyBranch(mO.Id(L"P"), mO.Id(L"T")).mResult, RESULT_OK);
    // c2 with its normal child, and both revisions, stay behind; the source is untouched.
    EXPECT_EQ(mO.Tree(mO.Id(L"T")), L"P[c1 c3]");
    EXPECT_EQ(mO.Tree(mO.Id(L"P")), L"c1 c2:2[c2a] c3[r3:4] rP:4");
    // T had no children before, so this finds exactly one row, the copy of P. The copies of c1 and
    // c3 have that new item as their parent and don't match.
    const std::wstring copyId =
        mO.Text(L"SELECT ItemId FROM Items WHERE ParentId=" + std::to_wstring(mO.Id(L"T")));
    // Content and index rows travel with the copy.
    EXPECT_EQ(mO.Text(L"SELECT CAST(TheData AS TEXT) FROM Blobs WHERE ItemId=" + copyId), L"content of P");
    // Compared with the source's own row instead of a literal, so the check holds whatever text
    // the outline gives P.
    EXPECT_EQ(mO.Text(L"SELECT FullText FROM FullTextTbl WHERE ItemId=" + copyId),
              mO.Text(L"SELECT FullText FROM FullTextTbl WHERE ItemId=" + std::to_wstring(mO.Id(L"P"))));
    // Three items copied of seven expected: no step reached 8, so only the final report.
    EXPECT_EQ(Ev(), (Events{"progress 100", "copy " + WideToUtf8(copyId)}));
}

TEST_F(BranchOpsTest, CopyBranchReportsEveryEighthItemAgainstTheTotalOfEveryStatus)
{
    // One root and 19 children make 20 items. Reports after 8 and 16 copies give 8/20 = 40 and
    // 16/20 = 80, and the closing report gives 100.
    const uint32_t big = mO.Add(L"big", 0);
    for (int i = 1; i < 20; ++i)
        mO.Add(L"n" + std::to_wstring(i), big);
    // The copy goes to the top level, beside the source and not into it, so the source still has
    // its 20 items when it is copied again below.
    ASSERT_EQ(Db().CopyBranch(big, 0).mResult, RESULT_OK);
    // Three progress reports and the closing copy event. The size is asserted first because the
    // next line indexes the list.
    ASSERT_EQ(Ev().size(), 4u);
    EXPECT_EQ((Events{Ev()[0], Ev()[1], Ev()[2]}), (Events{"progress 40", "progress 80", "progress 100"}));

    // Deleted children lower the percentages: they count in the total but are never copied.
    Ev().clear();
    // Five deleted children raise the total to 25 while 20 items are still copied: 8/25 = 32 and
    // 16/25 = 64. The last report is 100 all the same, as it doesn't depend on the count.
    for (int i = 1; i <= 5; ++i)
        mO.Add(L"gone" + std::to_wstring(i), big, IItem::DELETED);
    ASSERT_EQ(Db().CopyBranch(big, 0).mResult, RESULT_OK);
    ASSERT_EQ(Ev().size(), 4u);
    EXPECT_EQ((Events{Ev()[0], Ev()[1], Ev()[2]}), (Events{"progress 32", "progress 64", "progress 100"}));
}

TEST_F(BranchOpsTest, SimulatedFailuresRollBackEveryTrace)
{
    const std::wstring before = mO.Snapshot();
    {
        // Each simulated error sits in a block of its own, so it is over before the next one is
        // set up.
        SimulatedError on(CSimErrors::COPY_BRANCH_AFTER_ITEM);
        EXPECT_EQ(Db().CopyBranch(mO.Id(L"P"), mO.Id(L"T")).mResult, ERR_SIMULATED);
    }
    {
        SimulatedError on(CSimErrors::COPY_ITEM);
        Item out;
        EXPECT_EQ(Db().CopyItem(mO.Id(L"c1"), mO.Id(L"T"), out).mResult, ERR_SIMULATED);
    }
    {
        SimulatedError on(CSimErrors::PURGE_BRANCH);
        EXPECT_EQ(Db().PurgeBranch(mO.Id(L"P")).mResult, ERR_SIMULATED);
    }
    // One snapshot serves all three failures: a trace left by any of them would show here.
    EXPECT_EQ(mO.Snapshot(), before);
    EXPECT_TRUE(Ev().empty());
    EXPECT_EQ(Db().GetTransaction().GetDepth(), 0);
}

TEST_F(BranchOpsTest, CopyItemPublishesOnlyOutsideAnEnclosingTransaction)
{
    Item copy;
    ASSERT_EQ(Db().CopyItem(mO.Id(L"c3"), mO.Id(L"T"), copy).mResult, RESULT_OK);
    EXPECT_EQ(mO.Tree(mO.Id(L"T")), L"c3"); // its revision is a child and stays behind
    // The output item describes the new copy, not the source: its parent is T and its id is the
    // one in the event.
    EXPECT_EQ(copy.ParentId_(), mO.Id(L"T"));
    EXPECT_EQ(Ev(), (Events{"copy " + std::to_string(copy.ItemId_())}));

    Ev().clear();
    // The test opens the outer transaction itself, so CopyItem runs nested inside it.
    Db().GetTransaction().BeginTransaction();
    ASSERT_EQ(Db().CopyItem(mO.Id(L"c1"), mO.Id(L"T"), copy).mResult, RESULT_OK);
    Db().GetTransaction().Commit();
    // Checked after the commit, which shows that the event is dropped and not merely held back.
    // Code that wraps CopyItem in its own transaction gets no event for the copy.
    EXPECT_TRUE(Ev().empty());
}

TEST_F(BranchOpsTest, MoveTakesTheWholeBranchWithItsDeletedItemsAndRevisions)
{
    ASSERT_EQ(Db().MoveBranch(mO.Id(L"P"), mO.Id(L"Q")).mResult, RESULT_OK);
    // Unlike a copy, a move keeps every item and its status: c2 stays deleted with its normal
    // child c2a, and both revisions come along.
    EXPECT_EQ(mO.Tree(0), L"D:2 T Q[P[c1 c2:2[c2a] c3[r3:4] rP:4]]");
    EXPECT_EQ(Ev(), (Events{"move " + mO.S(L"P") + " " + mO.S(L"Q")}));
}

TEST_F(BranchOpsTest, ShiftAtBothEndsIsCodeThreeWithoutEvent)
{
    // The normal top-level items are P, T, Q; the deleted D between them does not count.
    EXPECT_EQ(Db().ShiftBranch(mO.Id(L"P"), UP).mResult, RESULT_NO_NEIGHBOUR);
    EXPECT_EQ(Db().ShiftBranch(mO.Id(L"Q"), DOWN).mResult, RESULT_NO_NEIGHBOUR);
    EXPECT_TRUE(Ev().empty());
    // One step up passes T, the nearest normal item, and gives the order P, D, Q, T.
    EXPECT_EQ(Db().ShiftBranch(mO.Id(L"Q"), UP).mResult, RESULT_OK);
    // The last "] " in the string closes P's branch, so cutting two characters after it leaves
    // only the top-level items behind P.
    EXPECT_EQ(mO.Tree(0).substr(mO.Tree(0).rfind(L"] ") + 2), L"D:2 Q T");
    EXPECT_EQ(Ev(), (Events{"shift " + mO.S(L"Q") + " 0"}));
    // Brings Q back to the last place, so the next step down has no neighbour again.
    EXPECT_EQ(Db().ShiftBranch(mO.Id(L"Q"), DOWN).mResult, RESULT_OK);
    EXPECT_EQ(Db().ShiftBranch(mO.Id(L"Q"), DOWN).mResult, RESULT_NO_NEIGHBOUR);
}

TEST_F(BranchOpsTest, ABranchOf1200ItemsIsDeletedRestoredCopiedAndPurged)
{
    // One statement per change over all the ids: no expression depth limit may stop a large branch.
    const uint32_t big = mO.Add(L"big", 0);
    // Puts the 1199 inserts into one transaction instead of committing each by itself.
    mO.Db().Exec(L"BEGIN");
    // Odd numbers go under big and each even one under the odd number before it: n2 under n1, n4
    // under n3. That gives 600 children and 599 grandchildren, with big 1200 items on more than
    // one level. A parent must be added before its child, since it is looked up by title.
    for (int i = 1; i < 1200; ++i)
        mO.Add(L"n" + std::to_wstring(i), i % 2 ? big : mO.Id(L"n" + std::to_wstring(i - 1)));
    mO.Db().Exec(L"COMMIT");
    // Counts by title, so copies count too. No title in the standard outline starts with n, so
    // only this branch and its copies match.
    const std::wstring all = L"SELECT count(*) FROM Items WHERE KeyText='big' OR KeyText LIKE 'n%'";
    ASSERT_EQ(mO.Text(all), L"1200");
    ASSERT_EQ(Db().DeleteBranch(big).mResult, RESULT_OK);
    EXPECT_EQ(mO.Text(all + L" AND Status=2"), L"1200");
    ASSERT_EQ(Db().UndeleteBranch(big).mResult, RESULT_OK);
    EXPECT_EQ(mO.Text(all + L" AND Status=1"), L"1200");
    ASSERT_EQ(Db().CopyBranch(big, mO.Id(L"T")).mResult, RESULT_OK);
    // From here on each title exists twice, which is why the purge uses the stored id of big and
    // not a lookup by name.
    EXPECT_EQ(mO.Text(all), L"2400");
    ASSERT_EQ(Db().PurgeBranch(big).mResult, RESULT_OK);
    // The 1200 rows left are the copies under T; purging the source must not reach them.
    EXPECT_EQ(mO.Text(all), L"1200");
    EXPECT_EQ(mO.Text(L"SELECT count(*) FROM Blobs WHERE ItemId NOT IN (SELECT ItemId FROM Items)"), L"0");
    EXPECT_EQ(mO.Text(L"PRAGMA integrity_check"), L"ok");
}

// A branch operation writes its own entry line as shipped, once; the items it reads, adds and walks
// for each row are debug lines, which the debug level still shows.
struct BranchLogCase
{
    // Also becomes the test's name suffix, where the test framework accepts only letters, digits
    // and underscores.
    const char* name;
    // Takes the outline as a parameter because the cases are built before any fixture exists. It
    // runs twice on the same outline, so the operation must also succeed on the result of its
    // first run.
    std::function<void(OutlineDatabase&)> run;
    // Must match only the operation's own line and none of those its inner steps write, as exactly
    // one match is required.
    std::string entry;
    // Texts that only the rows write.
    std::function<std::vector<std::string>(OutlineDatabase&)> rows;
};

class BranchLogTest : public ::testing::TestWithParam<BranchLogCase>
{
protected:
    void SetUp() override { mO.AddOutline(); }
    OutlineDatabase mO;
};

TEST_P(BranchLogTest, TheOperationsEntryIsWrittenAndItsRowsOnlyAtTheDebugLevel)
{
    const BranchLogCase& c = GetParam();
    // Both passes share one outline and nothing is reset between them: the second CopyBranch adds
    // another copy under T, and the second DeleteBranch works on a branch that is already deleted
    // and still returns OK.
    for (int level : {LOG_DETAIL, LOG_DEBUG})
    {
        SCOPED_TRACE(level);
        // Created for each pass, so the counts cover the lines of one run at one level.
        CapturedLog log(mO.Db().Dir(), level);
        c.run(mO);
        EXPECT_EQ(log.Count(c.entry), 1u) << log.Text();
        for (const std::string& row : c.rows(mO))
        {
            // At the detail level a single row line is a failure. At the debug level one is
            // enough, since the number depends on how many items the operation touches.
            if (level == LOG_DETAIL)
                EXPECT_EQ(log.Count(row), 0u) << row << "\n" << log.Text();
            else
                EXPECT_GT(log.Count(row), 0u) << row << "\n" << log.Text();
        }
    }
}

// Covers both the changing operations and the plain reads. The assertions in the run functions
// leave only that function, so the log checks still follow when one fails.
INSTANTIATE_TEST_SUITE_P(
    Operations, BranchLogTest,
    ::testing::Values(
        BranchLogCase{"CopyBranch",
                      [](OutlineDatabase& o)
                      { ASSERT_EQ(o.Backend().CopyBranch(o.Id(L"P"), o.Id(L"T")).mResult, RESULT_OK); },
                      "DBKEntry: Korvel::CDbBackend::CopyBranch",
                      [](OutlineDatabase&) -> std::vector<std::string>
                      {
                          // CopyBranch goes through CopyItem for its items, so CopyItem's entry
                          // line counts as a row here, though it would be the operation's own line
                          // in a direct call.
                          return {"DBKEntry: Korvel::CDbBackend::CopyItem",
                                  "Korvel::CDbBackend::DoCopyBranch", "Korvel::CDbItems::AddItem",
                                  "mCtr now"};
                      }},
        BranchLogCase{
            "CopyAndPaste",
            [](OutlineDatabase& o)
            {
                // The log covers the copy as well as the paste, so the rows may come from either
                // half: ReadItem from filling the record, AddItem from pasting it.
                CClipboardObject record;
                ASSERT_EQ(
                    record.Copy(o.Backend(), {o.Id(L"P")}, IClipboardObject::ENTIRE_BRANCH, nullptr).mResult,
                    RESULT_OK);
                ASSERT_EQ(o.Backend().Paste(record, o.Id(L"T"), nullptr).mResult, RESULT_OK);
            },
            "DBKEntry: Korvel::CDbBackend::Paste",
            [](OutlineDatabase&) -> std::vector<std::string>
            {
                // The progress step is expected even though both calls pass no subscriber.
                return {"DBKEntry: Korvel::CDbBackend::ReadItem",   "DBKEntry: Korvel::CDbBackend::AddItem",
                        "Korvel::CDbBackend::PasteBranch",          "Korvel::ClipboardProgress::Step",
                        "Korvel::CClipboardObject::RecordPastedId", "Item ids: "};
            }},
        BranchLogCase{"DeleteBranch",
                      [](OutlineDatabase& o)
                      { ASSERT_EQ(o.Backend().DeleteBranch(o.Id(L"P")).mResult, RESULT_OK); },
                      "DBKEntry: Korvel::CDbBackend::DeleteBranch",
                      [](OutlineDatabase& o) -> std::vector<std::string>
                      {
                          // The walk below the branch's root, one level further for each child.
                          return {"GetAllChildren; parentId=" + o.S(L"c2") + ",",
                                  "GetAllChildren; parentId=" + o.S(L"c3") + ","};
                      }},
        // The reads the tree makes for every row it shows or places.
        BranchLogCase{"HasChildren",
                      [](OutlineDatabase& o)
                      {
                          bool has = false;
                          ASSERT_EQ(o.Backend().HasChildren(o.Id(L"P"), IItem::NORMAL, has).mResult,
                                    RESULT_OK);
                          EXPECT_TRUE(has);
                      },
                      "DBKEntry: Korvel::CDbBackend::HasChildren",
                      [](OutlineDatabase&) -> std::vector<std::string>
                      { return {"Korvel::CDbItems::HasChildren; parentId="}; }},
        BranchLogCase{"PreviewChildren",
                      [](OutlineDatabase& o)
                      {
                          std::vector<Item> children;
                          ASSERT_EQ(
                              o.Backend().PreviewChildren(o.Id(L"P"), children, IItem::NORMAL, true).mResult,
                              RESULT_OK);
                          // c1 and c3 only: c2 is deleted and rP is a revision, and the call asks
                          // for normal items.
                          EXPECT_EQ(children.size(), 2u);
                      },
                      "DBKEntry: Korvel::CDbBackend::PreviewChildren",
                      [](OutlineDatabase&) -> std::vector<std::string>
                      { return {"Korvel::CDbItems::PreviewChildren; parentId="}; }},
        BranchLogCase{"GetUpperNeighbour",
                      [](OutlineDatabase& o)
                      {
                          uint32_t upper = 0;
                          ASSERT_EQ(o.Backend().GetUpperNeighbour(o.Id(L"c3"), upper, IItem::NORMAL).mResult,
                                    RESULT_OK);
                          // c2 stands between c1 and c3 but is deleted, so the nearest normal item
                          // above c3 is c1.
                          EXPECT_EQ(upper, o.Id(L"c1"));
                      },
                      "DBKEntry: Korvel::CDbBackend::GetUpperNeighbour",
                      [](OutlineDatabase& o) -> std::vector<std::string> {
                          // The lines follow the lookup: first the adjacent sequence number in the
                          // upward direction, then the item that has that number under the same
                          // parent.
                          return {"Korvel::CDbItems::GetUpperNeighbour; itemId=", "OK; return " + o.S(L"c1"),
                                  "Korvel::CDbItems_Seq::GetAdjacentSeqNum", "Shift mode is up",
                                  "Adjacent seq number is ", "Korvel::CDbItems_Seq::FindItemBySeqNo; parent="};
                      }},
        BranchLogCase{"GetChildren",
                      [](OutlineDatabase& o)
                      {
                          // Only the log matters in this case, so the ids go unchecked. The
                          // expected text ends in a comma so that a parent id of 1 can't match 10
                          // or 12.
                          std::set<uint32_t> ids;
                          ASSERT_EQ(o.Backend().GetChildren(o.Id(L"P"), ids, IItem::NORMAL).mResult,
                                    RESULT_OK);
                      },
                      "DBKEntry: Korvel::CDbBackend::GetChildren",
                      [](OutlineDatabase& o) -> std::vector<std::string>
                      { return {"GetAllChildren; parentId=" + o.S(L"P") + ","}; }}),
    [](const ::testing::TestParamInfo<BranchLogCase>& info) { return std::string(info.param.name); });
