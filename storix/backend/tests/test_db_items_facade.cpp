// Adding, reading and writing items through the facade, with revisions and the events they publish.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "db_backend.h"
#include "opened_database.h"
#include "records.h"
#include "search_conditions.h"
#include "temp_database.h"

namespace Korvel::Testing
{
namespace
{

// Every event of every subscriber as one line, in the order they were heard.
struct SharedLog
{
    std::vector<std::string> lines;
};

// Subscribers hold the log by reference, so one log can show how the events of two subscribers
// interleave. The tests declare the log before its subscribers, which keeps it alive longer than
// they are.
class NamedSubscriber : public ISubscriber
{
public:
    NamedSubscriber(const std::string& name, SharedLog& log) : mName(name), mLog(log) {}
    void DbEvent_OnAddItem(const IItem& item) override
    {
        mLog.lines.push_back(mName + " add " + std::to_string(item.ItemId_()));
    }
    // The mask is logged in decimal: a write of item 12 with mask 0x5, heard by "1", gives "1
    // write 12 5".
    void DbEvent_OnWriteItem(const Item& item, int writeMask) override
    {
        mLog.lines.push_back(mName + " write " + std::to_string(item.ItemId_()) + " " +
                             std::to_string(writeMask));
    }

private:
    std::string mName;
    SharedLog& mLog;
};

// Fills most fields with values that are easy to tell from defaults, so a lost or mixed-up field
// shows. Id and sequence number are left for AddItem to give, and the status, template flag and
// sorting order stay as a new Item has them.
Item MakeItem(const std::wstring& title, uint32_t parent = 0)
{
    Item item;
    item.ParentId_() = parent;
    item.KeyText_() = title;
    item.Formatting_() = L"bold";
    item.IconId_() = 4;
    item.TimeCreated_() = 1000;
    item.TimeModified_() = 2000;
    item.Author_() = L"Ann";
    item.DataType_() = L"Text|1";
    // The order differs from the stored one: these tags are read back as "big tree, red", and the
    // tests compare with that form.
    item.Tags_() = L"red, big tree";
    item.FullText_() = L"alpha beta";
    const unsigned char bytes[] = {7, 8, 9};
    item.Data_().SetData(bytes, 3);
    return item;
}

// Returns the ids a search matches, for checks that the index agrees with the stored rows. A
// failed search is reported with EXPECT because gtest's ASSERT macros return without a value,
// which a function returning ids cannot do. Status 4 is passed to find revisions, and -1 when rows
// of other statuses must be able to match too.
std::vector<uint32_t> Find(CDbBackend& db, const std::wstring& text, SearchMode mode, int32_t status = 1)
{
    std::vector<uint32_t> ids;
    EXPECT_EQ(db.Search(text, ids, mode, status, {}).mResult, RESULT_OK);
    return ids;
}

// gtest builds a new fixture for each test, so the counts start from an empty Items table and no
// test depends on the items of another.
class ItemsFacadeTest : public ::testing::Test
{
protected:
    CDbBackend& Db() { return mDb.Backend(); }
    std::wstring Count() { return mDb.Text(L"SELECT count(*) FROM Items"); }

    OpenedDatabase mDb;
};

TEST_F(ItemsFacadeTest, AddGivesIdSequenceAndDashForEmptyTitle)
{
    Item first = MakeItem(L"");
    ASSERT_EQ(Db().AddItem(first).mResult, RESULT_OK);
    EXPECT_NE(first.ItemId_(), 0u);
    // AddItem writes what it decided back into the caller's object: the id, the sequence number
    // and the dash that stands for an empty title. The query below checks that the row got the
    // same dash.
    EXPECT_EQ(first.KeyText_(), L"-");
    EXPECT_EQ(first.SeqNumber_(), 1u);
    EXPECT_EQ(mDb.Text(L"SELECT KeyText FROM Items WHERE ItemId=" + std::to_wstring(first.ItemId_())), L"-");

    Item second = MakeItem(L"second");
    ASSERT_EQ(Db().AddItem(second).mResult, RESULT_OK);
    EXPECT_EQ(second.SeqNumber_(), 2u);

    Item child = MakeItem(L"child", first.ItemId_());
    ASSERT_EQ(Db().AddItem(child).mResult, RESULT_OK);
    // Sequence numbers count among the children of one parent. The two root items got 1 and 2, and
    // the first child under another parent starts at 1 again.
    EXPECT_EQ(child.SeqNumber_(), 1u);
    // Each of the three items carries "alpha beta", so three hits show that the child was indexed
    // as well as the root items.
    EXPECT_EQ(Find(Db(), L"alpha", FULL_TEXT).size(), 3u);
}

TEST_F(ItemsFacadeTest, AddRefusesAndAddsNothing)
{
    Item orphan = MakeItem(L"orphan", 999);
    EXPECT_EQ(Db().AddItem(orphan).mResult, ERR_PARENT_NOT_FOUND);
    Item deleted = MakeItem(L"deleted");
    deleted.Status_() = IItem::DELETED;
    EXPECT_EQ(Db().AddItem(deleted).mResult, ERR_STATUS);
    deleted.Status_() = IItem::REVISION;
    EXPECT_EQ(Db().AddItem(deleted).mResult, ERR_STATUS);
    Item tooLong = MakeItem(std::wstring(257, L'x'));
    EXPECT_EQ(Db().AddItem(tooLong).mResult, ERR_STRING_TOO_LONG);
    Item longTags = MakeItem(L"t");
    longTags.Tags_() = std::wstring(257, L't');
    EXPECT_EQ(Db().AddItem(longTags).mResult, ERR_STRING_TOO_LONG);
    EXPECT_EQ(Count(), L"0");
    // The index is a separate table, so it is checked too: a refusal that came after indexing
    // would leave a row here even with Items empty.
    EXPECT_EQ(mDb.Text(L"SELECT count(*) FROM StringsTbl"), L"0");

    // Together with the 257 characters refused above, this fixes the limit: a title of exactly 256
    // is still accepted.
    Item exact = MakeItem(std::wstring(256, L'x'));
    EXPECT_EQ(Db().AddItem(exact).mResult, RESULT_OK);

    CDbBackend closed;
    EXPECT_EQ(closed.AddItem(exact).mResult, ERR_NOT_OPEN);
}

TEST_F(ItemsFacadeTest, SimulatedAddFailureRollsBack)
{
    // The switch sits in a shared instance and outlives this test, so it must be turned off again
    // or later adds would fail. The check in between is an EXPECT, which lets the test go on to
    // the switch-off when it fails.
    CSimErrors::Instance().SetSimulateErrorOn(CSimErrors::ADD_ITEM);
    Item item = MakeItem(L"lost");
    EXPECT_EQ(Db().AddItem(item).mResult, ERR_SIMULATED);
    CSimErrors::Instance().SetSimulateErrorOff(CSimErrors::ADD_ITEM);
    EXPECT_EQ(Count(), L"0");
    // Depth 0 shows that the failed add ended the transaction it had begun. One left open would
    // turn later adds into nested ones, which publish no event.
    EXPECT_EQ(Db().GetTransaction().GetDepth(), 0);
}

TEST_F(ItemsFacadeTest, CopyingAddLeavesTheSourceUnchanged)
{
    Item parent = MakeItem(L"parent");
    ASSERT_EQ(Db().AddItem(parent).mResult, RESULT_OK);
    const Item source = MakeItem(L"source");
    Item added;
    // The parent given as argument wins over the one in the source, which is 0 here. The new id
    // and parent appear only in the third argument.
    ASSERT_EQ(Db().AddItem(source, parent.ItemId_(), added).mResult, RESULT_OK);
    EXPECT_EQ(source.ItemId_(), 0u);
    EXPECT_EQ(source.ParentId_(), 0u);
    EXPECT_NE(added.ItemId_(), 0u);
    EXPECT_EQ(added.ParentId_(), parent.ItemId_());
    EXPECT_EQ(added.KeyText_(), L"source");
}

// ---- Reading with each mask ----

struct ReadCase
{
    // Used as the last part of the test's name, so it must be unique in the suite and made of
    // letters, digits or underscores.
    const char* name;
    // Signed, because negative masks are valid input: -1 has each bit set and -2 has each bit but
    // the lowest.
    int32_t mask;
    std::vector<std::string> filled; // the fields the read must fill; every other keeps its value
};

// gtest finds this by the argument's namespace and prints the case name in its messages. Without
// it, a failure would show the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadMaskTest : public ItemsFacadeTest, public ::testing::WithParamInterface<ReadCase>
{
};

// The fields of an item by name, as text, for comparing a read with what is stored.
std::map<std::string, std::wstring> Fields(const Item& item)
{
    // The blob becomes one string so that it compares like the other fields: the bytes 7, 8, 9
    // give "7,8,9,", and an empty blob gives an empty string.
    std::wstring data;
    for (int32_t i = 0; i < item.Data_().GetLength(); ++i)
        data += std::to_wstring(item.Data_().GetData()[i]) + L",";
    // ItemId is left out because a read sets it whatever the mask is; the tests check it on its
    // own. A key added here must also go into kAll, or the reads of everything would expect that
    // field to be untouched.
    return {
        {"ParentId", std::to_wstring(item.ParentId_())},
        {"KeyText", item.KeyText_()},
        {"Formatting", item.Formatting_()},
        {"Icon", std::to_wstring(item.IconId_())},
        {"TimeCreated", std::to_wstring(item.TimeCreated_())},
        {"TimeModified", std::to_wstring(item.TimeModified_())},
        {"Author", item.Author_()},
        {"Status", std::to_wstring(static_cast<int>(item.Status_()))},
        {"DataType", item.DataType_()},
        {"Tags", item.Tags_()},
        {"SeqNumber", std::to_wstring(item.SeqNumber_())},
        {"Data", data},
        {"FullText", item.FullText_()},
        {"IsTemplate", std::to_wstring(item.IsTemplate_())},
        {"SortingOrder", std::to_wstring(item.SortingOrder_())},
    };
}

// Reads the item once in full as the reference, then with the tested mask into an object prefilled
// with other values. A field outside the mask must keep its prefilled value, so a read that fills
// too much fails just like one that fills too little.
TEST_P(ReadMaskTest, FillsExactlyTheFieldsOfTheMask)
{
    Item parent = MakeItem(L"parent");
    ASSERT_EQ(Db().AddItem(parent).mResult, RESULT_OK);
    Item stored = MakeItem(L"Stored Title", parent.ItemId_());
    ASSERT_EQ(Db().AddItem(stored).mResult, RESULT_OK);
    stored.IsTemplate_() = true;
    stored.SortingOrder_() = 2;
    uint32_t revision = 0;
    // These are write bits, numbered differently from read bits: here 0x80 is the template flag
    // and 0x100 the sorting order, while in a read mask 0x80 is the full text and 0x100 the item
    // id.
    ASSERT_EQ(Db().WriteItem(stored, 0x80 | 0x100, false, revision).mResult, RESULT_OK);
    ASSERT_EQ(Db().DeleteBranch(stored.ItemId_()).mResult, RESULT_OK); // a deleted item is read too

    Item full;
    ASSERT_EQ(Db().ReadItem(stored.ItemId_(), full, -1).mResult, RESULT_OK);
    EXPECT_EQ(full.Tags_(), L"big tree, red");
    EXPECT_EQ(full.FullText_(), L"alpha beta");
    EXPECT_EQ(full.Status_(), IItem::DELETED);

    // Each value must differ from the stored one, or an unwanted overwrite would go unnoticed.
    // That is why the status is REVISION while the stored item is DELETED, and why the template
    // flag is left unset while the stored one is true.
    Item sentinel;
    sentinel.ParentId_() = 77;
    sentinel.KeyText_() = L"s";
    sentinel.Formatting_() = L"s";
    sentinel.IconId_() = 77;
    sentinel.TimeCreated_() = 77;
    sentinel.TimeModified_() = 77;
    sentinel.Author_() = L"s";
    sentinel.Status_() = IItem::REVISION;
    sentinel.DataType_() = L"s";
    sentinel.Tags_() = L"s";
    sentinel.SeqNumber_() = 77;
    const unsigned char one[] = {1};
    sentinel.Data_().SetData(one, 1);
    sentinel.FullText_() = L"s";
    sentinel.SortingOrder_() = 77;
    Item read = sentinel;
    ASSERT_EQ(Db().ReadItem(stored.ItemId_(), read, GetParam().mask).mResult, RESULT_OK);
    EXPECT_EQ(read.ItemId_(), stored.ItemId_()); // selected by its id, so always read

    const auto expected = Fields(full);
    const auto before = Fields(sentinel);
    const auto actual = Fields(read);
    for (const auto& [field, value] : actual)
    {
        const bool filled =
            std::find(GetParam().filled.begin(), GetParam().filled.end(), field) != GetParam().filled.end();
        // With mask 0x1, for example, ParentId must equal the stored parent, while KeyText must
        // still be "s" and Icon still 77.
        EXPECT_EQ(value, filled ? expected.at(field) : before.at(field)) << field;
    }
}

// Item ids are unsigned 32-bit numbers: an item whose id needs the top bit is read with every mask,
// the first read with the mask included (it compiles the statement the later reads keep).
TEST_P(ReadMaskTest, ReadsAnItemWhoseIdNeedsTheTopBit)
{
    // This is 2147483657, above the largest signed 32-bit number 2147483647. The next id,
    // 2147483658, would turn into -2147483638 if it passed through a signed 32-bit value, and the
    // look-up would miss the row.
    const uint32_t high = 0x80000000u + 9;
    // SQLite gives a new row the largest existing id plus one, so this row pushes the next add
    // into the high range. It has to stay until that add is done; removed earlier, the ids would
    // start low again.
    mDb.Exec(L"INSERT INTO Items (ItemId, ParentId, KeyText, Status, SeqNumber) VALUES (" +
             std::to_wstring(high) + L", 0, 'placeholder', 1, 1)");
    Item stored = MakeItem(L"High Title");
    ASSERT_EQ(Db().AddItem(stored).mResult, RESULT_OK);
    ASSERT_EQ(stored.ItemId_(), high + 1);
    mDb.Exec(L"DELETE FROM Items WHERE ItemId=" + std::to_wstring(high));

    Item read;
    // Must stay the first read with this mask in the test. A full read before it would already
    // have prepared the statement in the case of mask -1.
    const Result r = Db().ReadItem(stored.ItemId_(), read, GetParam().mask);
    ASSERT_EQ(r.mResult, RESULT_OK);
    EXPECT_EQ(read.ItemId_(), stored.ItemId_());
    Item full;
    ASSERT_EQ(Db().ReadItem(stored.ItemId_(), full, -1).mResult, RESULT_OK);
    EXPECT_EQ(full.KeyText_(), L"High Title");
    EXPECT_EQ(full.Tags_(), L"big tree, red");
    EXPECT_EQ(full.FullText_(), L"alpha beta");
    const auto expected = Fields(full);
    const auto actual = Fields(read);
    for (const std::string& field : GetParam().filled)
        EXPECT_EQ(actual.at(field), expected.at(field)) << field;
    // The placeholder is gone, so its id must not be found. The statement has just returned the
    // neighbouring row, and that row must not come back for this id.
    EXPECT_EQ(Db().ReadItem(high, read, GetParam().mask).mResult, ERR_NOT_FOUND);
}

// The six fields that the single read bit 0x2 brings together; unlike the write mask, the read
// mask has no separate bits for them.
const std::vector<std::string> kProperties = {"KeyText",     "Formatting",   "Icon",
                                              "TimeCreated", "TimeModified", "Author"};
// Must name each key that Fields returns, since a field missing here counts as one the read may
// not touch.
const std::vector<std::string> kAll = {"ParentId",     "KeyText", "Formatting", "Icon",       "TimeCreated",
                                       "TimeModified", "Author",  "Status",     "DataType",   "Tags",
                                       "SeqNumber",    "Data",    "FullText",   "IsTemplate", "SortingOrder"};

// The list for a mask with one bit cleared: -2 lacks only bit 0x1, so it fills everything but
// ParentId.
std::vector<std::string> AllBut(const std::string& field)
{
    std::vector<std::string> fields;
    for (const std::string& f : kAll)
    {
        if (f != field)
            fields.push_back(f);
    }
    return fields;
}

// One case for each bit from 0x1 to 0x400, then the combined masks. 2047 is the sum of these
// eleven bits and must read the same as -1. The ItemId case has an empty list because the id is
// not among the compared fields.
INSTANTIATE_TEST_SUITE_P(
    Masks, ReadMaskTest,
    ::testing::Values(ReadCase{"ParentId", 0x1, {"ParentId"}}, ReadCase{"Properties", 0x2, kProperties},
                      ReadCase{"Status", 0x4, {"Status"}}, ReadCase{"DataType", 0x8, {"DataType"}},
                      ReadCase{"Tags", 0x10, {"Tags"}}, ReadCase{"SeqNumber", 0x20, {"SeqNumber"}},
                      ReadCase{"Blob", 0x40, {"Data"}}, ReadCase{"FullText", 0x80, {"FullText"}},
                      ReadCase{"ItemId", 0x100, {}}, ReadCase{"IsTemplate", 0x200, {"IsTemplate"}},
                      ReadCase{"SortingOrder", 0x400, {"SortingOrder"}}, ReadCase{"Everything", -1, kAll},
                      ReadCase{"NegativeWithoutParent", -2, AllBut("ParentId")},
                      ReadCase{"Largest", 2047, kAll}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(ItemsFacadeTest, ReadRefusesBadMasksAndMissingItems)
{
    Item item = MakeItem(L"x");
    ASSERT_EQ(Db().AddItem(item).mResult, RESULT_OK);
    Item read;
    EXPECT_EQ(Db().ReadItem(item.ItemId_(), read, 0).mResult, ERR_READ_MASK);
    // 2048 is the first bit above 0x400. The mask 2047 just below it is accepted, and so are
    // negative masks, so the check cannot simply refuse each value with unknown bits.
    EXPECT_EQ(Db().ReadItem(item.ItemId_(), read, 2048).mResult, ERR_READ_MASK);
    EXPECT_EQ(Db().ReadItem(item.ItemId_() + 1, read, -1).mResult, ERR_NOT_FOUND);
    // Id 0 stands for the root, which is a valid parent but has no row of its own to read.
    EXPECT_EQ(Db().ReadItem(0, read, -1).mResult, ERR_NOT_FOUND);
    // Reading leaves no temporary view behind.
    EXPECT_EQ(mDb.Text(L"SELECT count(*) FROM sqlite_temp_master"), L"0");
}

// ---- Writing with each mask ----

struct WriteCase
{
    const char* name;
    int32_t mask;
    // The fields that must differ after the write; the test requires the others to keep their
    // stored values. A field that a bit changes as a side effect belongs here too, as TimeModified
    // does for the content bit.
    std::vector<std::string> changed;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class WriteMaskTest : public ItemsFacadeTest, public ::testing::WithParamInterface<WriteCase>
{
};

// Writes one object in which nearly all fields were changed, so only the mask decides what reaches
// the file. The item is then read in full and compared field by field with its earlier state, and
// searches check that the index took the same changes.
TEST_P(WriteMaskTest, StoresExactlyTheAttributesOfTheMask)
{
    Item item = MakeItem(L"Old Title");
    ASSERT_EQ(Db().AddItem(item).mResult, RESULT_OK);
    Item before;
    ASSERT_EQ(Db().ReadItem(item.ItemId_(), before, -1).mResult, RESULT_OK);

    // Starting from what was read keeps the id, parent and status valid; a write checks these
    // whatever the mask is.
    Item changed = before;
    // Shares no word with "Old Title", so a search for "heading" or "old" tells which title the
    // index holds.
    changed.KeyText_() = L"New Heading";
    changed.Formatting_() = L"italic";
    changed.IconId_() = 9;
    changed.Author_() = L"Bob";
    const unsigned char bytes[] = {1, 2};
    changed.Data_().SetData(bytes, 2);
    changed.FullText_() = L"delta gamma"; // in stored order
    changed.Tags_() = L"green";
    changed.IsTemplate_() = true;
    changed.SortingOrder_() = 1;
    // No write bit covers the data type, so even mask -1 must leave the stored one as it was.
    changed.DataType_() = L"never written";
    // Starts at a value other than 0, so the check below proves that a write without a revision
    // resets it.
    uint32_t revision = 99;
    ASSERT_EQ(Db().WriteItem(changed, GetParam().mask, false, revision).mResult, RESULT_OK);
    EXPECT_EQ(revision, 0u);

    Item after;
    ASSERT_EQ(Db().ReadItem(item.ItemId_(), after, -1).mResult, RESULT_OK);
    const auto old = Fields(before);
    const auto now = Fields(after);
    const auto wanted = Fields(changed);
    for (const auto& [field, value] : now)
    {
        const auto& list = GetParam().changed;
        const bool isChanged = std::find(list.begin(), list.end(), field) != list.end();
        // The changed object still carries the time copied from the earlier read, so there is no
        // wanted value to compare with. What can be checked is whether the time moved, and of the
        // single bits only 0x10, the content, moves it.
        if (field == "TimeModified")
            EXPECT_EQ(value != old.at(field), isChanged) << field; // the write's own time
        else
            EXPECT_EQ(value, isChanged ? wanted.at(field) : old.at(field)) << field;
    }

    // The index follows the stored texts.
    const auto& list = GetParam().changed;
    auto has = [&](const char* f) { return std::find(list.begin(), list.end(), f) != list.end(); };
    EXPECT_EQ(Find(Db(), L"heading", TITLE).size(), has("KeyText") ? 1u : 0u);
    // The reverse of the line above: a replaced title must also leave the index, or the item would
    // still be found by a word it no longer has.
    EXPECT_EQ(Find(Db(), L"old", TITLE).size(), has("KeyText") ? 0u : 1u);
    EXPECT_EQ(Find(Db(), L"gamma", FULL_TEXT).size(), has("FullText") ? 1u : 0u);
    EXPECT_EQ(Find(Db(), L"green", EXACT_TAG).size(), has("Tags") ? 1u : 0u);
}

// Write bits have their own numbering: 0x10 is the content here but the tags in a read mask. The
// cases run from 0x1 to 0x100, followed by -1 for all of them together.
INSTANTIATE_TEST_SUITE_P(
    Masks, WriteMaskTest,
    ::testing::Values(WriteCase{"KeyText", 0x1, {"KeyText"}}, WriteCase{"Formatting", 0x2, {"Formatting"}},
                      WriteCase{"Icon", 0x4, {"Icon"}}, WriteCase{"Author", 0x8, {"Author"}},
                      WriteCase{"Blob", 0x10, {"Data", "TimeModified"}},
                      WriteCase{"FullText", 0x20, {"FullText"}}, WriteCase{"Tags", 0x40, {"Tags"}},
                      WriteCase{"IsTemplate", 0x80, {"IsTemplate"}},
                      WriteCase{"SortingOrder", 0x100, {"SortingOrder"}},
                      WriteCase{"Everything",
                                -1,
                                {"KeyText", "Formatting", "Icon", "Author", "Data", "TimeModified",
                                 "FullText", "Tags", "IsTemplate", "SortingOrder"}}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST_F(ItemsFacadeTest, WriteRefusalsChangeNothing)
{
    Item item = MakeItem(L"kept");
    ASSERT_EQ(Db().AddItem(item).mResult, RESULT_OK);
    Item changed = item;
    changed.KeyText_() = L"changed";
    uint32_t revision = 0;
    EXPECT_EQ(Db().WriteItem(changed, 0, false, revision).mResult, ERR_WRITE_MASK);
    // 512 is the first bit above 0x100, the highest one a write knows.
    EXPECT_EQ(Db().WriteItem(changed, 512, false, revision).mResult, ERR_WRITE_MASK);
    Item root = changed;
    root.ItemId_() = 0;
    EXPECT_EQ(Db().WriteItem(root, 1, false, revision).mResult, ERR_ROOT);
    Item orphan = changed;
    orphan.ParentId_() = 999;
    // The mask holds only the title bit, yet the parent in the object is still checked. The object
    // as a whole has to be valid, not just the fields being written.
    EXPECT_EQ(Db().WriteItem(orphan, 1, false, revision).mResult, ERR_PARENT_NOT_FOUND);
    Item deleted = changed;
    deleted.Status_() = IItem::DELETED;
    EXPECT_EQ(Db().WriteItem(deleted, 1, false, revision).mResult, ERR_STATUS);
    Item tooLong = changed;
    tooLong.Author_() = std::wstring(257, L'a');
    // The author is too long but not in the mask, and the write is refused all the same.
    EXPECT_EQ(Db().WriteItem(tooLong, 1, false, revision).mResult, ERR_STRING_TOO_LONG);
    CSimErrors::Instance().SetSimulateErrorOn(CSimErrors::WRITE_ITEM);
    // The mask is content plus title, and a revision is asked for, so the rollback has more than
    // one change to undo: the revision row as well as the item's own fields.
    EXPECT_EQ(Db().WriteItem(changed, 0x11, true, revision).mResult, ERR_SIMULATED);
    CSimErrors::Instance().SetSimulateErrorOff(CSimErrors::WRITE_ITEM);

    EXPECT_EQ(mDb.Text(L"SELECT KeyText FROM Items WHERE ItemId=" + std::to_wstring(item.ItemId_())),
              L"kept");
    EXPECT_EQ(Count(), L"1"); // the revision of the failed write is gone too
    EXPECT_EQ(Find(Db(), L"kept", TITLE).size(), 1u);
    EXPECT_EQ(Db().GetTransaction().GetDepth(), 0);
    CDbBackend closed;
    EXPECT_EQ(closed.WriteItem(changed, 1, false, revision).mResult, ERR_NOT_OPEN);
}

// The revision is a new item under the written one that holds the state from before the write,
// while the item keeps its id and takes the new content.
TEST_F(ItemsFacadeTest, ContentWriteWithRevisionKeepsTheStoredState)
{
    Item item = MakeItem(L"Report");
    ASSERT_EQ(Db().AddItem(item).mResult, RESULT_OK);
    Item changed = item;
    const unsigned char bytes[] = {5};
    changed.Data_().SetData(bytes, 1);
    changed.KeyText_() = L"Report two";
    uint32_t revisionId = 0;
    ASSERT_EQ(Db().WriteItem(changed, 0x10, true, revisionId).mResult, RESULT_OK);
    ASSERT_NE(revisionId, 0u);

    Item revision;
    ASSERT_EQ(Db().ReadItem(revisionId, revision, -1).mResult, RESULT_OK);
    EXPECT_EQ(revision.Status_(), IItem::REVISION);
    EXPECT_EQ(revision.ParentId_(), item.ItemId_());
    EXPECT_EQ(revision.KeyText_(), L"Report");
    ASSERT_EQ(revision.Data_().GetLength(), 3);
    // The first of the old bytes 7, 8, 9. The new content is the single byte 5, so this proves
    // that the revision was copied before the content was replaced.
    EXPECT_EQ(revision.Data_().GetData()[0], 7);
    EXPECT_EQ(revision.FullText_(), L"alpha beta");
    EXPECT_EQ(revision.Tags_(), L"big tree, red");

    Item now;
    ASSERT_EQ(Db().ReadItem(item.ItemId_(), now, -1).mResult, RESULT_OK);
    ASSERT_EQ(now.Data_().GetLength(), 1);
    EXPECT_EQ(now.KeyText_(), L"Report"); // the title bit was not in the mask
    // Both rows are titled "Report"; the status 4 narrows the search to the revision.
    EXPECT_EQ(Find(Db(), L"report", TITLE, 4), std::vector<uint32_t>{revisionId});

    // A revision together with new index texts: the revision keeps the old ones.
    changed.FullText_() = L"omega";
    uint32_t second = 0;
    ASSERT_EQ(Db().WriteItem(changed, 0x10 | 0x20, true, second).mResult, RESULT_OK);
    ASSERT_NE(second, 0u);
    // Searched over any status: if the revision had been copied after the new text was stored, its
    // id would appear here too.
    EXPECT_EQ(Find(Db(), L"omega", FULL_TEXT, -1), std::vector<uint32_t>{item.ItemId_()});
    // Two hits, the first revision and this one: at the second write the item still had "alpha
    // beta" stored, because the first write's mask left the full text out.
    EXPECT_EQ(Find(Db(), L"alpha", FULL_TEXT, 4).size(), 2u);

    // The flag without the content bit makes no revision.
    uint32_t none = 42;
    ASSERT_EQ(Db().WriteItem(changed, 0x1, true, none).mResult, RESULT_OK);
    // The 42 is replaced by 0, so a caller can tell from the id alone whether a revision was made.
    EXPECT_EQ(none, 0u);
    std::set<uint32_t> revisions;
    ASSERT_EQ(Db().GetChildren(item.ItemId_(), revisions, IItem::REVISION).mResult, RESULT_OK);
    EXPECT_EQ(revisions, (std::set<uint32_t>{revisionId, second}));
}

TEST_F(ItemsFacadeTest, CreateRevisionCopiesTheStoredItemWithTheGivenTimes)
{
    Item item = MakeItem(L"Draft");
    ASSERT_EQ(Db().AddItem(item).mResult, RESULT_OK);
    SharedLog log;
    NamedSubscriber listener("s", log);
    Db().AddSubscriber(&listener);
    // Only the two times differ from the stored item. The revision must take these from the given
    // object, and its full text must match what is stored.
    Item given = item;
    given.TimeCreated_() = 5;
    given.TimeModified_() = 6;
    Item revision;
    ASSERT_EQ(Db().CreateRevision(given, revision).mResult, RESULT_OK);
    // Creating a revision directly publishes no add event, although it adds a row to Items.
    EXPECT_TRUE(log.lines.empty());
    // The backend was given the listener's address, and the listener is destroyed before the
    // fixture's database, so it has to be taken off the list first.
    Db().RemoveSubscriber(&listener);
    EXPECT_EQ(revision.Status_(), IItem::REVISION);
    EXPECT_EQ(revision.ParentId_(), item.ItemId_());
    Item read;
    ASSERT_EQ(Db().ReadItem(revision.ItemId_(), read, -1).mResult, RESULT_OK);
    EXPECT_EQ(read.TimeCreated_(), 5);
    EXPECT_EQ(read.TimeModified_(), 6);
    EXPECT_EQ(read.FullText_(), L"alpha beta");
    Item deleted = item;
    deleted.Status_() = IItem::DELETED;
    EXPECT_EQ(Db().CreateRevision(deleted, revision).mResult, ERR_STATUS);
}

// ---- Events ----

TEST_F(ItemsFacadeTest, SubscribersHearEachChangeInRegistrationOrder)
{
    SharedLog log;
    NamedSubscriber first("1", log);
    NamedSubscriber second("2", log);
    Db().AddSubscriber(&first);
    Db().AddSubscriber(&second);

    Item item = MakeItem(L"x");
    ASSERT_EQ(Db().AddItem(item).mResult, RESULT_OK);
    uint32_t revision = 0;
    // 0x5 is the title bit 0x1 plus the icon bit 0x4. The event carries the mask as given, which
    // gives the "5" in the expected lines.
    ASSERT_EQ(Db().WriteItem(item, 0x5, false, revision).mResult, RESULT_OK);
    const std::string id = std::to_string(item.ItemId_());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"1 add " + id, "2 add " + id, "1 write " + id + " 5",
                                                   "2 write " + id + " 5"}));

    // Failures publish nothing.
    log.lines.clear();
    Item orphan = MakeItem(L"o", 999);
    EXPECT_EQ(Db().AddItem(orphan).mResult, ERR_PARENT_NOT_FOUND);
    EXPECT_EQ(Db().WriteItem(item, 0, false, revision).mResult, ERR_WRITE_MASK);
    EXPECT_TRUE(log.lines.empty());

    // Inside another operation's transaction an add is silent and a write is heard at once.
    Db().GetTransaction().BeginTransaction();
    Item nested = MakeItem(L"nested");
    ASSERT_EQ(Db().AddItem(nested).mResult, RESULT_OK);
    EXPECT_TRUE(log.lines.empty());
    ASSERT_EQ(Db().WriteItem(nested, 0x1, false, revision).mResult, RESULT_OK);
    const std::string nestedId = std::to_string(nested.ItemId_());
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"1 write " + nestedId + " 1", "2 write " + nestedId + " 1"}));
    Db().GetTransaction().Commit();
    // Still the two write lines: the commit does not deliver the add that was silent inside the
    // transaction. Whoever opens the outer transaction must announce such items itself.
    EXPECT_EQ(log.lines.size(), 2u);

    Db().RemoveSubscriber(&first);
    Db().RemoveSubscriber(&second);
}

// The schema questions of a read are asked once per open; whatever changes the schema must make the
// next read ask again, or a column added since would be left out and one rolled back would be named.
class SchemaCacheTest : public ::testing::Test
{
protected:
    // A file made before the optional columns IsTemplate and SortingOrder existed (the first add
    // brings SortingOrder; IsTemplate waits for a write of the template flag).
    void SetUp() override
    {
        sqlite3* raw = CDbBackendTestAccess::OpenConnectionForTesting(mDir.File("old.kvd"));
        CDbUtil::ExecSql(
            L"CREATE TABLE DatabaseVersionInfo (VersionMaj INTEGER NOT NULL UNIQUE, "
            L"VersionMin INTEGER NOT NULL UNIQUE); "
            L"INSERT INTO DatabaseVersionInfo VALUES (0, 3); "
            L"CREATE TABLE Items (ItemId INTEGER PRIMARY KEY, ParentId INTEGER NOT NULL, KeyText TEXT, "
            L"Formatting TEXT, Icon INTEGER,TimeCreated INTEGER,TimeModified INTEGER, Author TEXT, "
            L"Status INTEGER, DataType TEXT, SeqNumber INTEGER); "
            L"CREATE TABLE Blobs (ItemId INTEGER PRIMARY KEY, TheData BLOB); "
            L"CREATE VIRTUAL TABLE FullTextTbl USING FTS3 (ItemId INTEGER PRIMARY KEY, FullText TEXT); "
            L"CREATE VIRTUAL TABLE StringsTbl USING FTS3 (ItemId INTEGER PRIMARY KEY, Tags TEXT, "
            L"KeyText TEXT);",
            raw);
        CDbBackendTestAccess::CloseConnectionForTesting(raw);
        ASSERT_EQ(mDb.OpenDatabase(mDir.WFile("old.kvd"), L"").mResult, RESULT_OK);
        mItem = MakeItem(L"first");
        ASSERT_EQ(mDb.AddItem(mItem).mResult, RESULT_OK);
    }

    // True when the file has no IsTemplate column: the read leaves it out and the sentinel stays.
    bool ReadIsTemplate()
    {
        Item read;
        // Starts as true because the item is stored with the flag false: false afterwards means
        // the column was read, true means it was left out. The tags bit 0x10 leaves the read a
        // field to fetch when the column is missing.
        read.IsTemplate_() = true;
        EXPECT_EQ(mDb.ReadItem(mItem.ItemId_(), read, 0x200 | 0x10).mResult, RESULT_OK);
        return read.IsTemplate_();
    }

    // Asks the second user of the schema answers, the list of searchable columns, so the tests can
    // check that it changes together with the reads.
    bool Searchable(const std::wstring& column)
    {
        std::vector<CDbBackend::AttrInfo> info;
        EXPECT_EQ(mDb.GetAttrInfo(info).mResult, RESULT_OK);
        return std::any_of(info.begin(), info.end(),
                           [&](const CDbBackend::AttrInfo& a) { return a.mColumn == column; });
    }

    // Members are destroyed in reverse order, so the backend goes before the directory that holds
    // its file.
    TempDir mDir;
    CDbBackend mDb;
    Item mItem;
};

TEST_F(SchemaCacheTest, LaterReadsAndSearchesAskTheSchemaNothing)
{
    Item read;
    ASSERT_EQ(mDb.ReadItem(mItem.ItemId_(), read, -1).mResult, RESULT_OK);
    CAttrConditionString byTitle(L"KeyText", L"Items", L"first", CAttrConditionString::EQUAL);
    std::vector<Item> found;
    ASSERT_EQ(mDb.Search2(byTitle, found).mResult, RESULT_OK);

    // Capturing starts only after one read and one search have asked their schema questions;
    // started earlier, the counts of 0 below could not hold.
    CapturedLog log(mDir);
    ASSERT_EQ(mDb.ReadItem(mItem.ItemId_(), read, -1).mResult, RESULT_OK);
    found.clear();
    ASSERT_EQ(mDb.Search2(byTitle, found).mResult, RESULT_OK);
    EXPECT_EQ(found.size(), 1u);
    EXPECT_EQ(read.KeyText_(), L"first");
    EXPECT_EQ(read.Tags_(), L"big tree, red");
    EXPECT_EQ(log.Count("PRAGMA table_info"), 0u);
    EXPECT_EQ(log.Count("sqlite_master"), 0u);
    // Every statement run is still logged, the kept read's with its item id.
    EXPECT_EQ(log.Count("SQL: SELECT"), 2u);
    EXPECT_EQ(log.Count("?1=" + std::to_string(mItem.ItemId_())), 1u);
}

// Alternates items, a missing id and a second mask, then repeats the round. A statement that kept
// its old id or was not reset after a look-up without a row would return the wrong title or fail.
TEST_F(SchemaCacheTest, TheKeptReadStatementServesEveryItemAndHoldsNothingOpen)
{
    Item second = MakeItem(L"second");
    ASSERT_EQ(mDb.AddItem(second).mResult, RESULT_OK);
    for (int round = 0; round < 2; ++round)
    {
        Item read;
        ASSERT_EQ(mDb.ReadItem(mItem.ItemId_(), read, -1).mResult, RESULT_OK);
        EXPECT_EQ(read.KeyText_(), L"first");
        ASSERT_EQ(mDb.ReadItem(second.ItemId_(), read, -1).mResult, RESULT_OK);
        EXPECT_EQ(read.KeyText_(), L"second");
        EXPECT_EQ(mDb.ReadItem(9999, read, -1).mResult, ERR_NOT_FOUND);
        ASSERT_EQ(mDb.ReadItem(second.ItemId_(), read, 0x2).mResult, RESULT_OK);
        EXPECT_EQ(read.KeyText_(), L"second");
    }
    // Statements left running would make these fail.
    EXPECT_EQ(mDb.Vacuum().mResult, RESULT_OK);
    EXPECT_EQ(mDb.CloseDatabase().mResult, RESULT_OK);
}

TEST_F(SchemaCacheTest, AnAddedColumnIsReadAndARolledBackOneIsLeftOut)
{
    EXPECT_TRUE(ReadIsTemplate()); // the file has no such column yet
    EXPECT_FALSE(Searchable(L"IsTemplate"));

    // The write adds the column inside a caller's transaction, which then rolls back.
    uint32_t revision = 0;
    // The stored flag must be false, because ReadIsTemplate tells a present column by the true
    // value being overwritten.
    mItem.IsTemplate_() = false;
    mDb.GetTransaction().BeginTransaction();
    ASSERT_EQ(mDb.WriteItem(mItem, 0x80, false, revision).mResult, RESULT_OK);
    // The read runs on the connection that made the change, so it has to see the new column before
    // any commit.
    EXPECT_FALSE(ReadIsTemplate());
    EXPECT_TRUE(Searchable(L"IsTemplate"));
    // SQLite undoes schema changes with the transaction, so the column is gone again. An answer
    // kept from inside the transaction would make the next read name a column that does not exist.
    mDb.GetTransaction().Rollback();
    EXPECT_TRUE(ReadIsTemplate());
    EXPECT_FALSE(Searchable(L"IsTemplate"));

    // Added for good this time.
    ASSERT_EQ(mDb.WriteItem(mItem, 0x80, false, revision).mResult, RESULT_OK);
    EXPECT_FALSE(ReadIsTemplate());
    EXPECT_TRUE(Searchable(L"IsTemplate"));

    // A new open starts from the file.
    ASSERT_EQ(mDb.CloseDatabase().mResult, RESULT_OK);
    ASSERT_EQ(mDb.OpenDatabase(mDir.WFile("old.kvd"), L"").mResult, RESULT_OK);
    EXPECT_FALSE(ReadIsTemplate());
}

} // namespace
} // namespace Korvel::Testing
