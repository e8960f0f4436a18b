// How an item's index rows are found: by docid in a file whose rows all carry the item id as docid
// (every file this back end made), by the ItemId column in a file with rows that do not (written by
// another program). Both kinds must read, write, revise and purge the same rows; only the plan differs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "child_process.h"
#include "db_items.h"
#include "db_tokens.h"
#include "opened_database.h"
#include "search_conditions.h"
#include "sqlite_query.h"
#include "temp_database.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{
enum class FileKind
{
    MadeHere,
    MadeElsewhere,
};

// The engine's plan of a statement, its detail column joined with "; ".
std::wstring PlanOf(sqlite3* connection, const std::wstring& sql)
{
    CSqliteQuery query(connection);
    query.Prepare(L"EXPLAIN QUERY PLAN " + sql);
    std::wstring plan;
    while (query.Execute().mResult == RESULT_ROW)
    {
        std::wstring detail;
        query.GetRowText(3, detail);
        plan += detail + L"; ";
    }
    return plan;
}

class TokenKeysTest : public ::testing::TestWithParam<FileKind>
{
protected:
    void SetUp() override
    {
        // Three items whose rows were inserted in reverse order with docids the engine chose, as a
        // program that writes only the ItemId column leaves them: docid 1 holds item 3 and so on.
        for (const wchar_t* title : {L"first", L"second", L"third"})
            mOld.push_back(AddItemRow(title));
        if (GetParam() == FileKind::MadeElsewhere)
        {
            for (auto it = mOld.rbegin(); it != mOld.rend(); ++it)
            {
                const std::wstring id = std::to_wstring(it->ItemId_());
                mDb.Exec(L"INSERT INTO FullTextTbl (ItemId, FullText) VALUES (" + id + L", 'word" + id + L"')");
                mDb.Exec(L"INSERT INTO StringsTbl (ItemId, Tags, KeyText) VALUES (" + id + L", 'old_tag', '" +
                         it->KeyText_() + L"')");
            }
        }
        else
        {
            for (Item& item : mOld)
            {
                item.FullText_() = L"word" + std::to_wstring(item.ItemId_());
                item.Tags_() = L"Old Tag";
                Tokens().AddItem(item);
            }
        }
    }

    CDbTokens& Tokens() { return *mDb.Backend().GetTokens(); }

    Item AddItemRow(const std::wstring& title, uint32_t parent = 0)
    {
        Item item;
        item.KeyText_() = title;
        item.ParentId_() = parent;
        mDb.Backend().GetItems()->AddItem(item);
        return item;
    }

    std::wstring Stored(const wchar_t* column, const wchar_t* table, uint32_t id)
    {
        return mDb.Text(std::wstring(L"SELECT ") + column + L" FROM " + table + L" WHERE c0ItemId=" +
                        std::to_wstring(id));
    }
    // Every row of an index table with each of its columns, in item id order.
    std::wstring Contents(const std::wstring& table)
    {
        const std::wstring columns = table == L"FullTextTbl" ? L"ItemId || ':' || FullText"
                                                             : L"ItemId || ':' || Tags || ':' || KeyText";
        return mDb.Text(L"SELECT group_concat(row, '|') FROM (SELECT typeof(ItemId) || " + columns +
                        L" AS row FROM " + table + L" ORDER BY ItemId)");
    }
    std::wstring Rows(const wchar_t* table, uint32_t id)
    {
        return mDb.Text(std::wstring(L"SELECT count(*) FROM ") + table + L" WHERE ItemId=" + std::to_wstring(id));
    }

    OpenedDatabase mDb;
    std::vector<Item> mOld;
};

TEST_P(TokenKeysTest, WritesRevisionsReadsAndPurgesMeetTheItemsOwnRows)
{
    Item added = AddItemRow(L"added");
    added.FullText_() = L"new words";
    added.Tags_() = L"Fresh";
    Tokens().AddItem(added);

    // Item 1's row has docid 3 in a file made elsewhere: a docid lookup would hit item 3.
    Item& first = mOld.front();
    first.KeyText_() = L"Renamed";
    first.FullText_() = L"rewritten text";
    first.Tags_() = L"Work";
    Item revision = AddItemRow(L"revision", first.ItemId_());
    Tokens().WriteItem(revision, first, CDbTokens::WRITE_KEYTEXT | CDbTokens::WRITE_FULLTEXT | CDbTokens::WRITE_TAGS);

    const uint32_t firstId = first.ItemId_();
    const uint32_t thirdId = mOld.back().ItemId_();
    EXPECT_EQ(Stored(L"c2KeyText", L"StringsTbl_content", firstId), L"renamed");
    EXPECT_EQ(Stored(L"c1FullText", L"FullTextTbl_content", firstId), L"rewritten text");
    EXPECT_EQ(Stored(L"c1FullText", L"FullTextTbl_content", thirdId), L"word" + std::to_wstring(thirdId));
    EXPECT_EQ(Stored(L"c2KeyText", L"StringsTbl_content", thirdId), L"third");
    EXPECT_EQ(Stored(L"c1FullText", L"FullTextTbl_content", revision.ItemId_()),
              L"word" + std::to_wstring(firstId));

    std::wstring fullText;
    std::wstring tags;
    Tokens().RetrieveFullText(thirdId, &fullText, &tags);
    EXPECT_EQ(fullText, L"word" + std::to_wstring(thirdId));
    EXPECT_EQ(tags, L"old_tag");
    Tokens().RetrieveFullText(added.ItemId_(), &fullText, &tags);
    EXPECT_EQ(fullText, L"new words");
    EXPECT_EQ(tags, L"fresh");

    // The facade's read and search join the index tables by the same key.
    for (const Item* expected : {&first, &mOld.back(), &added})
    {
        Item read;
        ASSERT_EQ(mDb.Backend().ReadItem(expected->ItemId_(), read, 0x10 | 0x80).mResult, RESULT_OK);
        std::wstring storedText;
        std::wstring storedTags;
        Tokens().RetrieveFullText(expected->ItemId_(), &storedText, &storedTags);
        EXPECT_EQ(read.FullText_(), storedText);
        UnprepareTags(storedTags);
        EXPECT_EQ(read.Tags_(), storedTags);
    }
    std::vector<uint32_t> found;
    ASSERT_EQ(mDb.Backend().Search(L"word" + std::to_wstring(thirdId), found, FULL_TEXT, IItem::NORMAL, {}).mResult,
              RESULT_OK);
    EXPECT_EQ(found, std::vector<uint32_t>{thirdId});
    found.clear();
    ASSERT_EQ(mDb.Backend().Search(L"work", found, TAGS, IItem::NORMAL, {}).mResult, RESULT_OK);
    EXPECT_EQ(found, std::vector<uint32_t>{firstId});

    WordSet allTags;
    Tokens().GetAllTags(allTags);
    EXPECT_EQ(allTags, (WordSet{L"fresh", L"old tag", L"work"}));

    Tokens().PurgeBranch(firstId, {firstId, revision.ItemId_()});
    EXPECT_EQ(Rows(L"FullTextTbl", firstId), L"0");
    EXPECT_EQ(Rows(L"StringsTbl", revision.ItemId_()), L"0");
    EXPECT_EQ(Rows(L"FullTextTbl", thirdId), L"1");
    EXPECT_EQ(Rows(L"StringsTbl", thirdId), L"1");
    EXPECT_EQ(Rows(L"FullTextTbl", added.ItemId_()), L"1");
}

TEST_P(TokenKeysTest, EveryRowLookupIsOneStepAlongAnIndex)
{
    const bool keyed = GetParam() == FileKind::MadeHere;
    EXPECT_EQ(Tokens().ItemKeyColumn(L"FullTextTbl"), keyed ? L"docid" : L"ItemId");
    EXPECT_EQ(Tokens().ItemKeyColumn(L"StringsTbl", true), keyed ? L"docid" : L"c0ItemId");

    // FTS3 plans index 1 for a docid lookup and index 0 for a scan of every row; in a file made elsewhere
    // the docids come from the item id index of the content table.
    Item item = mOld.front();
    item.FullText_() = L"changed";
    Item noRevision;
    CapturedLog log(mDb.Dir());
    Tokens().WriteItem(noRevision, item, CDbTokens::WRITE_FULLTEXT);
    const std::string id = std::to_string(item.ItemId_());
    const std::string where =
        keyed ? "WHERE docid=" + id
              : "WHERE docid IN (SELECT docid FROM FullTextTbl_content WHERE c0ItemId IN (" + id + ", CAST(" + id;
    EXPECT_EQ(log.Count(where), 1u) << log.Text();
    const std::wstring byIndex = L"docid IN (SELECT docid FROM FullTextTbl_content WHERE c0ItemId IN (1, '1'))";
    const std::wstring update =
        L"UPDATE FullTextTbl SET FullText='' WHERE " + (keyed ? std::wstring(L"docid=1") : byIndex);
    std::wstring plan = PlanOf(mDb.Db(), update);
    EXPECT_NE(plan.find(L"VIRTUAL TABLE INDEX 1:"), std::wstring::npos) << plan;
    if (!keyed)
        EXPECT_NE(plan.find(L"USING COVERING INDEX FullTextTblItemIdIndex"), std::wstring::npos) << plan;
    plan = PlanOf(mDb.Db(), L"SELECT Tags FROM Items, StringsTbl WHERE Items.ItemId=1 AND " +
                                Tokens().ItemJoin(L"StringsTbl"));
    EXPECT_NE(plan.find(L"VIRTUAL TABLE INDEX 1:"), std::wstring::npos) << plan;
    plan = PlanOf(mDb.Db(), L"SELECT c1FullText FROM FullTextTbl_content WHERE " +
                                Tokens().ItemKeyColumn(L"FullTextTbl", true) + L"=1");
    EXPECT_EQ(plan.find(L"SCAN"), std::wstring::npos) << plan;

    // Within an open the kind of a file lasts: new rows of a file made elsewhere never make it look keyed.
    Item added = AddItemRow(L"added");
    Tokens().AddItem(added);
    EXPECT_EQ(Tokens().IsKeyedByDocid(L"FullTextTbl"), keyed);
    EXPECT_EQ(Tokens().IsKeyedByDocid(L"StringsTbl"), keyed);

    // The next open for writing keeps every row as it is, docids included (rewriting the rows of a large
    // file re-tokenized every text, for seconds), and finds them through the index as before.
    const std::wstring rowsSql = L"SELECT group_concat(docid || ':' || c0ItemId, ',') FROM FullTextTbl_content";
    const std::wstring rows = mDb.Text(rowsSql);
    const std::wstring fullTexts = Contents(L"FullTextTbl");
    const std::wstring strings = Contents(L"StringsTbl");
    const std::wstring schemaSql = L"SELECT group_concat(sql, '|') FROM (SELECT sql FROM sqlite_master WHERE "
                                   L"name LIKE '%Tbl%' ORDER BY name)";
    const std::wstring schema = mDb.Text(schemaSql);
    EXPECT_EQ(schema.find(L"ItemIdIndex") != std::wstring::npos, !keyed) << schema;
    ASSERT_EQ(mDb.Backend().CloseDatabase().mResult, RESULT_OK);
    ASSERT_EQ(mDb.Backend().OpenDatabase(mDb.WPath(), L"").mResult, RESULT_OK);
    EXPECT_EQ(mDb.Text(schemaSql), schema);
    EXPECT_EQ(mDb.Text(rowsSql), rows);
    EXPECT_EQ(Tokens().IsKeyedByDocid(L"FullTextTbl"), keyed);
    EXPECT_EQ(Contents(L"FullTextTbl"), fullTexts);
    EXPECT_EQ(Contents(L"StringsTbl"), strings);
    std::vector<uint32_t> found;
    ASSERT_EQ(mDb.Backend().Search(L"changed", found, FULL_TEXT, IItem::NORMAL, {}).mResult, RESULT_OK);
    EXPECT_EQ(found, std::vector<uint32_t>{item.ItemId_()});
    EXPECT_EQ(mDb.Text(L"PRAGMA integrity_check"), L"ok");
}

// A file made elsewhere and opened read-only finds the rows by docid too (through the item id index a
// writable open made, or through a map of its own), and the file stays as it was.
TEST_P(TokenKeysTest, ReadOnlyOpenFindsTheRowsWithoutScanning)
{
    const bool keyed = GetParam() == FileKind::MadeHere;
    const std::wstring fullTexts = Contents(L"FullTextTbl");
    const std::wstring strings = Contents(L"StringsTbl");
    std::vector<uint32_t> ids;
    for (const Item& item : mOld)
        ids.push_back(item.ItemId_());
    // The first read-only open finds no item id index (no writable open made one yet) and maps the rows;
    // the second comes after a writable open and goes through the index.
    for (const bool afterWritableOpen : {false, true})
    {
        SCOPED_TRACE(afterWritableOpen ? "after a writable open" : "first open");
        ASSERT_EQ(mDb.Backend().CloseDatabase().mResult, RESULT_OK);
        const std::string bytes = FileHead(mDb.Path(), 1u << 20);
        ASSERT_EQ(chmod(mDb.Dir().Path().c_str(), 0755), 0);
        ASSERT_EQ(chmod(mDb.Path().c_str(), 0444), 0);
        // Root may write to a 0444 file, so the opener runs as another user.
        const std::wstring path = mDb.WPath();
        const int code = RunInChild(
            [&]
            {
                CDbBackend backend;
                if (backend.OpenDatabase(path, L"").mResult != RESULT_OK || !backend.IsDatabaseReadOnly())
                    return 1;
                for (const uint32_t id : ids)
                {
                    Item read;
                    if (backend.ReadItem(id, read, 0x10 | 0x80).mResult != RESULT_OK ||
                        read.FullText_() != L"word" + std::to_wstring(id) || read.Tags_() != L"old tag")
                        return 2;
                }
                const std::wstring join = backend.GetTokens()->ItemJoin(L"StringsTbl");
                const std::wstring plan =
                    PlanOf(backend.GetConnection(), L"SELECT Tags FROM Items, StringsTbl WHERE "
                                                    L"Items.ItemId=1 AND " +
                                                        join);
                if (plan.find(L"VIRTUAL TABLE INDEX 1:") == std::wstring::npos)
                    return 3;
                if (!keyed && afterWritableOpen && plan.find(L"StringsTblItemIdIndex") == std::wstring::npos)
                    return 6;
                std::vector<uint32_t> found;
                if (backend.Search(L"word" + std::to_wstring(ids.back()), found, FULL_TEXT, IItem::NORMAL, {})
                            .mResult != RESULT_OK ||
                    found != std::vector<uint32_t>{ids.back()})
                    return 4;
                if (backend.GetTokens()->IsKeyedByDocid(L"FullTextTbl") != keyed)
                    return 5;
                return 0;
            },
            true);
        EXPECT_EQ(code, 0);
        ASSERT_EQ(chmod(mDb.Path().c_str(), 0644), 0);
        EXPECT_EQ(FileHead(mDb.Path(), 1u << 20), bytes);
        ASSERT_EQ(mDb.Backend().OpenDatabase(mDb.WPath(), L"").mResult, RESULT_OK);
        EXPECT_EQ(Contents(L"FullTextTbl"), fullTexts);
        EXPECT_EQ(Contents(L"StringsTbl"), strings);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, TokenKeysTest, ::testing::Values(FileKind::MadeHere, FileKind::MadeElsewhere),
                         [](const auto& info)
                         { return std::string(info.param == FileKind::MadeHere ? "MadeHere" : "MadeElsewhere"); });

// Rows that cannot each become their item's row stay as they were, and the open still succeeds.
TEST(TokenKeys, RowsThatCannotBeKeyedAreLeftAsTheyWere)
{
    OpenedDatabase db;
    Item item;
    item.KeyText_() = L"item";
    db.Backend().GetItems()->AddItem(item);
    const std::wstring id = std::to_wstring(item.ItemId_());
    // Two rows for one item in FullTextTbl, an id stored as text in StringsTbl.
    db.Exec(L"INSERT INTO FullTextTbl (docid, ItemId, FullText) VALUES (7, " + id + L", 'one')");
    db.Exec(L"INSERT INTO FullTextTbl (docid, ItemId, FullText) VALUES (8, " + id + L", 'two')");
    db.Exec(L"INSERT INTO StringsTbl (docid, ItemId, Tags, KeyText) VALUES (9, '" + id + L"', '', 'item')");
    const std::wstring before =
        db.Text(L"SELECT group_concat(docid || typeof(c0ItemId) || c1FullText) FROM "
                L"FullTextTbl_content") +
        db.Text(L"SELECT group_concat(docid || typeof(c0ItemId)) FROM StringsTbl_content");
    ASSERT_EQ(db.Backend().CloseDatabase().mResult, RESULT_OK);
    ASSERT_EQ(db.Backend().OpenDatabase(db.WPath(), L"").mResult, RESULT_OK);
    EXPECT_FALSE(db.Backend().GetTokens()->IsKeyedByDocid(L"FullTextTbl"));
    EXPECT_FALSE(db.Backend().GetTokens()->IsKeyedByDocid(L"StringsTbl"));
    EXPECT_EQ(
        db.Text(L"SELECT group_concat(docid || typeof(c0ItemId) || c1FullText) FROM FullTextTbl_content") +
            db.Text(L"SELECT group_concat(docid || typeof(c0ItemId)) FROM StringsTbl_content"),
        before);
    Item read;
    ASSERT_EQ(db.Backend().ReadItem(item.ItemId_(), read, 0x80).mResult, RESULT_OK);
    EXPECT_EQ(read.FullText_(), L"one");
}

// A row that another program left for an item it deleted gives way to the new item with that id.
TEST(TokenKeys, ARowLeftByADeletedItemGivesWayToTheNewItem)
{
    OpenedDatabase db;
    Item item;
    item.KeyText_() = L"new";
    db.Backend().GetItems()->AddItem(item);
    const std::wstring id = std::to_wstring(item.ItemId_());
    db.Exec(L"INSERT INTO FullTextTbl (docid, ItemId, FullText) VALUES (" + id + L", " + id + L", 'stale')");
    db.Exec(L"INSERT INTO StringsTbl (docid, ItemId, Tags, KeyText) VALUES (" + id + L", " + id + L", '', 'stale')");
    item.FullText_() = L"fresh";
    db.Backend().GetTokens()->AddItem(item);
    EXPECT_EQ(db.Text(L"SELECT count(*) FROM FullTextTbl_content"), L"1");
    EXPECT_EQ(db.Text(L"SELECT c1FullText FROM FullTextTbl_content WHERE docid=" + id), L"fresh");
    EXPECT_EQ(db.Text(L"SELECT c2KeyText FROM StringsTbl_content WHERE docid=" + id), L"new");
}
} // namespace
