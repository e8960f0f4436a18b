// The statement layer on a real database file: stepping and reading rows, statement operations, the
// blob binding, the existence test, upper2, and what reaches the statement log.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <variant>
#include <vector>

#include "records.h"
#include "sqlite_query.h"
#include "temp_database.h"

using namespace Korvel;
using Korvel::Testing::CapturedLog;
using Korvel::Testing::RaisedBy;
using Korvel::Testing::TempDatabase;

// Runs the statement layer against a temporary database that the fixture owns, and gtest builds a
// new fixture for each test, so no table or row carries over from one to the next. A test usually
// creates its tables through mDb.Exec, drives CSqliteQuery or the static CDbUtil operations on the
// same connection, and checks the outcome through mDb.Scalar. Failures arrive in two ways: as a
// returned Result, or raised, in which case RaisedBy turns them into a Result to compare. Log
// checks depend on order, as a CapturedLog has to be made before the statements whose lines it
// should hold. The parameterized suite at the end compares the log line of a statement run with
// bound values with that of the same statement written out.
class SqliteQueryTest : public ::testing::Test
{
protected:
    TempDatabase mDb;
};

// The row count is one line written when the statement is done, not a line for each row: three
// rows give a single "SQL_ROW: 3".
TEST_F(SqliteQueryTest, ExecuteReturnsRowsThenDoneAndLogsTheRowCount)
{
    mDb.Exec(L"CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1); INSERT INTO t VALUES (2); INSERT INTO t "
             L"VALUES (3);");
    CapturedLog log(mDb.Dir());
    CSqliteQuery query(mDb.Db());
    query.Prepare(L"SELECT a FROM t");
    EXPECT_EQ(query.Execute().mResult, RESULT_ROW);
    EXPECT_EQ(query.Execute().mResult, RESULT_ROW);
    EXPECT_EQ(query.Execute().mResult, RESULT_ROW);
    EXPECT_EQ(query.Execute().mResult, RESULT_DONE);
    EXPECT_EQ(log.Count("SQL_ROW: 3"), 1u);
    EXPECT_EQ(log.Count("SQL_DONE"), 1u);

    // A result without rows logs SQL_DONE but no row count, not even a zero. The count of one
    // SQL_DONE also needs this capture to leave out the line that the first query logged.
    CapturedLog empty(mDb.Dir());
    CSqliteQuery none(mDb.Db());
    none.Prepare(L"SELECT a FROM t WHERE a > 10");
    EXPECT_EQ(none.Execute().mResult, RESULT_DONE);
    EXPECT_EQ(empty.Count("SQL_ROW: "), 0u);
    EXPECT_EQ(empty.Count("SQL_DONE"), 1u);
}

TEST_F(SqliteQueryTest, ExecuteWithoutStatementReturnsNotPrepared)
{
    CSqliteQuery unprepared(mDb.Db());
    EXPECT_EQ(unprepared.Execute().mResult, ERR_NOT_PREPARED);
    EXPECT_EQ(unprepared.Finalize().mResult, ERR_NOT_PREPARED);

    // Blank text is no error to the engine, which simply yields no statement. Prepare therefore
    // passes, and Execute answers as if Prepare had not been called.
    CSqliteQuery blank(mDb.Db());
    blank.Prepare(L"   ");
    EXPECT_EQ(blank.Execute().mResult, ERR_NOT_PREPARED);
}

TEST_F(SqliteQueryTest, PrepareOfInvalidSqlRaisesEngineErrorWithMessage)
{
    CSqliteQuery query(mDb.Db());
    // Prepare has no Result to check here; the error leaves it as an exception, which a caller has
    // to catch.
    const Result r = RaisedBy([&] { query.Prepare(L"SELEC nonsense"); });
    EXPECT_EQ(r.mResult, ERR_ENGINE);
    EXPECT_EQ(r.mEngineCode, 1); // SQLITE_ERROR
    // The assertion ends the test here, so that no std::string is built from a message that isn't
    // there.
    ASSERT_TRUE(r.HasEngineMessage());
    EXPECT_NE(std::string(r.EngineMessage()).find("syntax error"), std::string::npos);
}

TEST_F(SqliteQueryTest, ColByNameIsExactAndTakesTheFirstOfRepeatedNames)
{
    // One row in each table makes the cross join below exactly one row.
    mDb.Exec(L"CREATE TABLE a (ItemId INTEGER, x TEXT); CREATE TABLE b (ItemId INTEGER, y TEXT);"
             L"INSERT INTO a VALUES (1, 'one'); INSERT INTO b VALUES (2, 'two');");
    CSqliteQuery query(mDb.Db());
    // Both ItemId columns come back under the bare name "ItemId", at positions 1 and 2. The lookup
    // must settle on 1, so a join has to select the wanted id first or give it an alias.
    query.Prepare(L"SELECT a.x, a.ItemId, b.ItemId, b.y FROM a, b");
    ASSERT_EQ(query.Execute().mResult, RESULT_ROW);
    EXPECT_EQ(query.ColByName(L"ItemId"), 1);
    EXPECT_EQ(query.ColByName(L"y"), 3);
    // SQLite compares column names without regard to case, but this lookup doesn't: the spelling
    // must match the name in the result. A name that isn't found gives -1 and raises nothing.
    EXPECT_EQ(query.ColByName(L"itemid"), -1);
    EXPECT_EQ(query.ColByName(L"missing"), -1);
}

TEST_F(SqliteQueryTest, NullsAndNegativeTimesReadAsSpecified)
{
    mDb.Exec(L"CREATE TABLE t (n INTEGER, s TEXT, tm INTEGER); INSERT INTO t VALUES (NULL, NULL, -1);");
    CSqliteQuery query(mDb.Db());
    query.Prepare(L"SELECT n, s, tm FROM t");
    ASSERT_EQ(query.Execute().mResult, RESULT_ROW);
    // Starting at 7 tells a NULL read as 0 apart from a variable that was left alone.
    uint32_t n = 7;
    query.GetRowUInt(0, n);
    EXPECT_EQ(n, 0u);
    std::wstring s = L"kept";
    // The strict text reader refuses NULL, while the readers below turn it into an empty text.
    EXPECT_EQ(RaisedBy([&] { query.GetRowText(1, s); }).mResult, ERR_UNICODE);
    // The readers of item columns take a NULL left by another program as empty text.
    query.GetRowTextOrEmpty(1, s);
    EXPECT_EQ(s, L"");
    std::wstring byName = L"kept";
    StringFromSqliteResult(query, L"s", byName);
    EXPECT_EQ(byName, L"");

    int64_t signedTime = 0;
    // The same stored -1 is read in two ways. The timestamp reader keeps the sign, whereas the
    // unsigned reader takes the low 32 bits, so -1 becomes 2^32 - 1 = 4294967295 even in a 64-bit
    // variable.
    query.GetRowTimestamp(2, signedTime);
    EXPECT_EQ(signedTime, -1);
    int64_t unsignedTime = 0;
    UintFromSqliteResult(query, L"tm", unsignedTime);
    EXPECT_EQ(unsignedTime, 4294967295LL);
    // A column missing from the result is different from a NULL in it: the variable keeps its
    // value, here 42.
    int64_t untouched = 42;
    UintFromSqliteResult(query, L"absent", untouched);
    EXPECT_EQ(untouched, 42);
}

TEST_F(SqliteQueryTest, ItemFromRowFillsPresentColumnsAndConvertsStoredTags)
{
    CSqliteQuery query(mDb.Db());
    // Stored tags are separated by spaces, with an underscore for a space inside a tag.
    // 'my_project work' is thus two tags, and becomes "my project, work" in the item.
    query.Prepare(L"SELECT 9 AS ItemId, 'T\u00eftle' AS KeyText, 'my_project work' AS Tags, 1 AS IsTemplate, "
                  L"4 AS Status");
    ASSERT_EQ(query.Execute().mResult, RESULT_ROW);
    Item item;
    // These two fields have no column in the SELECT, so values set beforehand show whether loading
    // a partial row overwrites them.
    item.Author_() = L"unchanged";
    item.ParentId_() = 77;
    item.FromSqliteResult(query);
    EXPECT_EQ(item.ItemId_(), 9u);
    EXPECT_EQ(item.LoadedId_(), 9u);
    EXPECT_EQ(item.KeyText_(), L"T\u00eftle");
    EXPECT_EQ(item.Tags_(), L"my project, work");
    EXPECT_TRUE(item.IsTemplate_());
    EXPECT_EQ(item.Status_(), IItem::REVISION);
    EXPECT_EQ(item.Author_(), L"unchanged");
    EXPECT_EQ(item.ParentId_(), 77u);

    // The tag conversion may touch only tags that came from the row. Without a Tags column "a_b c"
    // must stay as it is; converting it anyway would give "a b, c". LoadedId_ still ends up as the
    // id the item already had.
    CSqliteQuery noTags(mDb.Db());
    noTags.Prepare(L"SELECT 'x' AS KeyText");
    ASSERT_EQ(noTags.Execute().mResult, RESULT_ROW);
    Item tagged;
    tagged.ItemId_() = 5;
    tagged.Tags_() = L"a_b c";
    tagged.FromSqliteResult(noTags);
    EXPECT_EQ(tagged.Tags_(), L"a_b c");
    EXPECT_EQ(tagged.LoadedId_(), 5u);
}

// The column numbers are looked up once per statement: every row of it fills its own item, and a query
// prepared again reads the new statement's columns, wherever they stand.
TEST_F(SqliteQueryTest, ItemsFromEveryRowAndFromAStatementPreparedAgainReadTheirOwnColumns)
{
    // The column order differs from that of the later SELECT, and the rows include a NULL tag
    // text, a NULL title and a negative time.
    mDb.Exec(L"CREATE TABLE t (Tags TEXT, KeyText TEXT, ItemId INTEGER, TimeCreated INTEGER); "
             L"INSERT INTO t VALUES ('a_b', 'one', 1, 10); INSERT INTO t VALUES (NULL, 'two', 2, -1); "
             L"INSERT INTO t VALUES ('c', NULL, 3, 30);");
    CSqliteQuery query(mDb.Db());
    query.Prepare(L"SELECT * FROM t ORDER BY ItemId");
    struct Expected
    {
        uint32_t id;
        std::wstring title;
        std::wstring tags;
        int64_t created;
    };
    // Expected values after conversion: 'a_b' reads as "a b", NULL as empty text, and the time -1
    // as 4294967295.
    const std::vector<Expected> rows = {
        {1, L"one", L"a b", 10}, {2, L"two", L"", 4294967295LL}, {3, L"", L"c", 30}};
    for (const Expected& row : rows)
    {
        ASSERT_EQ(query.Execute().mResult, RESULT_ROW);
        // A new item for each row keeps a value of the previous row from hiding a column that
        // wasn't read.
        Item item;
        item.Author_() = L"unchanged";
        item.FromSqliteResult(query);
        EXPECT_EQ(item.ItemId_(), row.id);
        EXPECT_EQ(item.KeyText_(), row.title);
        EXPECT_EQ(item.Tags_(), row.tags);
        EXPECT_EQ(item.TimeCreated_(), row.created);
        EXPECT_EQ(item.Author_(), L"unchanged");
    }
    EXPECT_EQ(query.Execute().mResult, RESULT_DONE);

    // The same object gets a statement with another layout. If the old positions survived, Tags
    // would still be read from column 0, which now holds Status, and the item would get "4"
    // instead of keeping "kept".
    query.Prepare(L"SELECT 4 AS Status, 'again' AS KeyText, 9 AS ItemId");
    EXPECT_EQ(query.ColByName(L"ItemId"), 2);
    EXPECT_EQ(query.ColByName(L"Tags"), -1);
    ASSERT_EQ(query.Execute().mResult, RESULT_ROW);
    Item again;
    again.Tags_() = L"kept";
    again.FromSqliteResult(query);
    EXPECT_EQ(again.ItemId_(), 9u);
    EXPECT_EQ(again.KeyText_(), L"again");
    EXPECT_EQ(again.Status_(), IItem::REVISION);
    EXPECT_EQ(again.Tags_(), L"kept");
    // There is no TimeCreated column now, so the field stays at the 0 of a new item.
    EXPECT_EQ(again.TimeCreated_(), 0);
}

TEST_F(SqliteQueryTest, DestructorRunsItsStatementEvenWhenItFails)
{
    mDb.Exec(L"CREATE TABLE t (a INTEGER);");
    {
        // The inner scope matters: the registered statement runs when the query is destroyed, so
        // the table can be checked only after the closing brace.
        CSqliteQuery query(mDb.Db());
        // This statement is prepared but never stepped, and the DROP must still go through when
        // the object that holds it is destroyed.
        query.Prepare(L"SELECT 1");
        query.OnDestrExecSql(L"DROP TABLE t;");
    }
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM sqlite_master WHERE name='t'"), L"0");
    {
        CSqliteQuery query(mDb.Db());
        // Dropping a missing table is an engine error. Destructors are noexcept by default, so an
        // exception leaving this one would end the whole test program. The query was also never
        // prepared, which must not keep the registered statement from being tried.
        query.OnDestrExecSql(L"DROP TABLE no_such_table;");
    } // must not throw
}

TEST_F(SqliteQueryTest, ExecSqlRaisesOrIgnoresEngineErrors)
{
    // Without the last argument an engine error is raised, along with the engine's code and
    // message.
    const Result r = RaisedBy([&] { CDbUtil::ExecSql(L"INSERT INTO nowhere VALUES (1);", mDb.Db()); });
    EXPECT_EQ(r.mResult, ERR_ENGINE);
    EXPECT_EQ(r.mEngineCode, 1);
    ASSERT_TRUE(r.HasEngineMessage());
    EXPECT_NE(std::string(r.EngineMessage()).find("no such table"), std::string::npos);
    // With true as the last argument the same failure is swallowed; RaisedBy then has nothing to
    // catch and gives RESULT_OK. A caller using this mode can't tell that the statement failed.
    EXPECT_EQ(RaisedBy([&] { CDbUtil::ExecSql(L"INSERT INTO nowhere VALUES (1);", mDb.Db(), true); }).mResult,
              RESULT_OK);
}

TEST_F(SqliteQueryTest, TextWithU0000IsRefusedInsteadOfCuttingTheStatement)
{
    mDb.Exec(L"CREATE TABLE t (s TEXT);");
    // The U+0000 is appended as a single character, because a wide literal converted to
    // std::wstring would end at it and the rest would be lost before the call.
    std::wstring sql = L"INSERT INTO t VALUES ('ab";
    sql += L'\0';
    sql += L"'); DROP TABLE t; --')";
    // ERR_UNICODE rather than ERR_ENGINE shows that the text was refused before parsing. Cut at
    // the U+0000, it would have reached the engine as an unfinished literal and failed with a
    // syntax error.
    EXPECT_EQ(RaisedBy([&] { CDbUtil::ExecSql(sql, mDb.Db()); }).mResult, ERR_UNICODE);
    CSqliteQuery query(mDb.Db());
    EXPECT_EQ(RaisedBy([&] { query.Prepare(sql); }).mResult, ERR_UNICODE);
    CBlob blob;
    // Passing true allows the empty blob, so the only thing left to refuse is the statement text.
    EXPECT_EQ(RaisedBy([&] { CDbUtil::BindBlobAndExecute(sql, mDb.Db(), blob, true); }).mResult, ERR_UNICODE);
    // Nothing on either side of the U+0000 has run: no row was inserted and the table is still
    // there.
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM t"), L"0");
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM sqlite_master WHERE name='t'"), L"1");
}

TEST_F(SqliteQueryTest, ExecSqlOnMultipleItemsHandles5000IdsInOneStatement)
{
    mDb.Exec(L"CREATE TABLE Items (ItemId INTEGER PRIMARY KEY, Status INTEGER);");
    // The recursive query makes ids 1 to 6000, so 1000 rows lie outside the set and must survive
    // both operations.
    mDb.Exec(L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<6000) "
             L"INSERT INTO Items SELECT i, 1 FROM n;");
    std::set<uint32_t> ids;
    // The unsigned counter leaves the loop when it reaches 0. The ids go in backwards, yet
    // std::set hands them out in ascending order, which is why the logged list begins with 1,2,3.
    for (uint32_t id = 5000; id >= 1; --id)
        ids.insert(id);
    CapturedLog log(mDb.Dir());
    // The caller's text has to end where another condition can follow, after "WHERE " or "AND ".
    // The function appends the ItemId IN (...) list itself.
    CDbUtil::ExecSqlOnMultipleItems(L"UPDATE Items SET Status=2 WHERE Status!=4 AND ", mDb.Db(), ids);
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM Items WHERE Status=2"), L"5000");
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM Items WHERE Status=1"), L"1000");
    EXPECT_NE(log.Text().find("WHERE Status!=4 AND ItemId IN (1,2,3,"), std::string::npos);

    CDbUtil::ExecSqlOnMultipleItems(L"DELETE FROM Items WHERE ", mDb.Db(), ids);
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM Items"), L"1000");

    // The index tables are full-text tables whose ItemId is an ordinary column.
    mDb.Exec(L"CREATE VIRTUAL TABLE StringsTbl USING FTS3 (ItemId INTEGER PRIMARY KEY, Tags TEXT);"
             L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<5500) "
             L"INSERT INTO StringsTbl (ItemId, Tags) SELECT i, 'tag' FROM n;");
    // Of 5500 rows the 5000 listed ones go, leaving 500.
    CDbUtil::ExecSqlOnMultipleItems(L"DELETE FROM StringsTbl WHERE ", mDb.Db(), ids);
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM StringsTbl"), L"500");
    EXPECT_EQ(RaisedBy(
                  [&] {
                      CDbUtil::ExecSqlOnMultipleItems(L"DELETE FROM Nowhere WHERE ", mDb.Db(), {7, 5});
                  })
                  .mResult,
              ERR_ENGINE);
}

TEST_F(SqliteQueryTest, BindBlobStoresBytesZeroBlobsAndNulls)
{
    mDb.Exec(L"CREATE TABLE Blobs (ItemId INTEGER PRIMARY KEY, TheData BLOB);");
    CBlob zeros;
    // A zero blob is given by its size alone, without any data: 10 bytes read back as 20 hex
    // zeros.
    zeros.SetZeroBlobSize(10);
    // The SQL names the parameter as ?001, which SQLite reads as parameter number 1.
    CDbUtil::BindBlobAndExecute(L"INSERT INTO Blobs VALUES (1, ?001);", mDb.Db(), zeros, false);
    EXPECT_EQ(mDb.Scalar(L"SELECT hex(TheData) FROM Blobs WHERE ItemId=1"), L"00000000000000000000");

    CBlob bytes;
    const unsigned char data[] = {1, 2, 3, 4, 5};
    bytes.SetData(data, 5);
    CapturedLog log(mDb.Dir());
    CDbUtil::BindBlobAndExecute(L"INSERT INTO Blobs VALUES (2, ?001);", mDb.Db(), bytes, false);
    EXPECT_EQ(mDb.Scalar(L"SELECT hex(TheData) FROM Blobs WHERE ItemId=2"), L"0102030405");
    EXPECT_EQ(log.Count("Bound blob size=5"), 1u);
    // The log shows the first four bytes as one little-endian number: 1 + 2*256 + 3*65536 +
    // 4*16777216 = 67305985. The fifth byte plays no part.
    EXPECT_EQ(log.Count("Blob first 4 bytes: 67305985"), 1u);

    // The last argument decides what an empty blob means. With false it is refused with
    // ERR_POINTER and no row is written; with true it is stored as NULL.
    CBlob empty;
    EXPECT_EQ(
        RaisedBy(
            [&]
            { CDbUtil::BindBlobAndExecute(L"INSERT INTO Blobs VALUES (3, ?001);", mDb.Db(), empty, false); })
            .mResult,
        ERR_POINTER);
    EXPECT_EQ(mDb.Scalar(L"SELECT count(*) FROM Blobs WHERE ItemId=3"), L"0");
    CDbUtil::BindBlobAndExecute(L"INSERT INTO Blobs VALUES (3, ?001);", mDb.Db(), empty, true);
    EXPECT_EQ(mDb.Scalar(L"SELECT typeof(TheData) FROM Blobs WHERE ItemId=3"), L"null");

    // Row 3 exists since the NULL insert above, so the primary key rejects a second one.
    const Result dup = RaisedBy(
        [&] { CDbUtil::BindBlobAndExecute(L"INSERT INTO Blobs VALUES (3, ?001);", mDb.Db(), bytes, true); });
    EXPECT_EQ(dup.mResult, ERR_ENGINE);
    EXPECT_EQ(dup.mEngineCode, 19); // SQLITE_CONSTRAINT
}

TEST_F(SqliteQueryTest, ItemExistsKnowsTheRootAndRowsOnly)
{
    mDb.Exec(L"CREATE TABLE Items (ItemId INTEGER PRIMARY KEY); INSERT INTO Items VALUES (4);");
    // Id 0 stands for the root and counts as existing although the table has no such row.
    EXPECT_TRUE(CDbUtil::ItemExists(0, mDb.Db()));
    EXPECT_TRUE(CDbUtil::ItemExists(4, mDb.Db()));
    EXPECT_FALSE(CDbUtil::ItemExists(5, mDb.Db()));
    mDb.Exec(L"DELETE FROM Items WHERE ItemId=4;");
    // Id 4 was found a moment ago, so the answer has to come from the table again and not from a
    // remembered result.
    EXPECT_FALSE(CDbUtil::ItemExists(4, mDb.Db()));
}

TEST_F(SqliteQueryTest, Upper2UpperCasesBeyondAsciiAndGivesNullForEmpty)
{
    EXPECT_EQ(mDb.Scalar(L"SELECT upper2('abc')"), L"ABC");
    // The mapping goes character by character, so the sharp s, which has no single capital here,
    // stays instead of growing into SS. SQLite ignores case in function names, so UPPER2 finds
    // upper2.
    EXPECT_EQ(mDb.Scalar(L"SELECT UPPER2('stra\u00dfe \u00e4\u00f6\u00fc \u0436')"),
              L"STRA\u00dfE \u00c4\u00d6\u00dc \u0416");
    // The emoji is two UTF-16 units in the engine's text and must come back whole after the
    // conversion to wide text and back.
    EXPECT_EQ(mDb.Scalar(L"SELECT upper2('a\U0001F600b')"), L"A\U0001F600B");
    // upper2Func returns without setting a result for empty or NULL input, and SQLite treats that
    // as NULL.
    EXPECT_EQ(mDb.Scalar(L"SELECT typeof(upper2(''))"), L"null");
    EXPECT_EQ(mDb.Scalar(L"SELECT typeof(upper2(NULL))"), L"null");
}

TEST_F(SqliteQueryTest, StatementLogIsCutAt256AndMasksLiteralsWhenEncrypted)
{
    mDb.Exec(L"CREATE TABLE t (ItemId INTEGER, s TEXT, b BLOB);");
    const std::wstring secret = L"Top secret title";
    {
        CapturedLog log(mDb.Dir());
        CDbUtil::ExecSql(L"INSERT INTO t (s) VALUES ('" + secret + L"');", mDb.Db());
        EXPECT_NE(log.Text().find("SQL: INSERT INTO t (s) VALUES ('Top secret title');"), std::string::npos);

        const std::wstring longSql = L"SELECT '" + std::wstring(300, L'x') + L"'";
        CSqliteQuery q(mDb.Db());
        q.Prepare(longSql);
        // The limit of 256 counts the statement without its "SQL: " prefix: the 8 characters of
        // "SELECT '" leave room for 248 of the 300 x, and then the line ends.
        EXPECT_NE(log.Text().find("SQL: SELECT '" + std::string(248, 'x') + "\n"), std::string::npos);
    }

    mDb.Backend().SetEncrypted(true);
    {
        // Four routes bring statement text to the log, namely ExecSql, Prepare,
        // ExecSqlOnMultipleItems and BindBlobAndExecute. One search over the whole capture covers
        // them together.
        CapturedLog log(mDb.Dir());
        CDbUtil::ExecSql(L"INSERT INTO t (s) VALUES ('" + secret + L"');", mDb.Db());
        CSqliteQuery q(mDb.Db());
        q.Prepare(L"SELECT * FROM t WHERE s='" + secret + L"'");
        CDbUtil::ExecSqlOnMultipleItems(L"DELETE FROM t WHERE s='" + secret + L"' AND ", mDb.Db(), {1});
        CBlob blob;
        const unsigned char bytes[] = {'T', 'o', 'p', ' '};
        blob.SetData(bytes, 4);
        CDbUtil::BindBlobAndExecute(L"INSERT INTO t (s, b) VALUES ('" + secret + L"', ?1);", mDb.Db(), blob,
                                    false);
        const std::string text = log.Text();
        EXPECT_EQ(text.find("secret"), std::string::npos) << text;
        // A masked literal keeps its quotes, with an ellipsis (three UTF-8 bytes) as its content,
        // and is followed by its length: "Top secret title" has 16 characters.
        EXPECT_NE(text.find("VALUES ('\xE2\x80\xA6'(16));"), std::string::npos) << text;
        // The leading bytes of a blob are content as well, so that line is dropped altogether on
        // an encrypted database.
        EXPECT_EQ(text.find("Blob first 4 bytes"), std::string::npos) << text;
    }
    mDb.Backend().SetEncrypted(false);
}

TEST_F(SqliteQueryTest, ReadTableColumnsListsNamesAndDeclaredTypesInOrder)
{
    mDb.Exec(L"CREATE TABLE typed (a INTEGER, b TEXT, c);");
    const std::vector<CDbUtil::TableColumn> columns = CDbUtil::ReadTableColumns(L"typed", mDb.Db());
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].name + L" " + columns[0].type, L"a INTEGER");
    EXPECT_EQ(columns[1].name + L" " + columns[1].type, L"b TEXT");
    // A column declared without a type gives an empty type text; the bar makes it visible that
    // nothing follows the name.
    EXPECT_EQ(columns[2].name + L"|" + columns[2].type, L"c|");
    // A missing table gives an empty list and no error, so a caller can't tell the two apart by a
    // raised Result.
    EXPECT_TRUE(CDbUtil::ReadTableColumns(L"missing", mDb.Db()).empty());
}

// ---- A kept statement logged with its numbers written in ----

namespace
{
// The "SQL: " lines of a log, each without its time and indent.
std::vector<std::string> StatementLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        // The row count and done lines begin with "SQL_" and don't match this. Cutting from the
        // match on drops the time, without which two runs could not be compared as equal.
        const size_t at = line.find("SQL: ");
        if (at != std::string::npos)
            lines.push_back(line.substr(at));
    }
    return lines;
}

struct BoundLogCase
{
    const char* name;
    // The statement with parameters, and the same with the values of one run written in as literals.
    std::wstring withParameters;
    // Entry i is bound to parameter i + 1. An empty text is not bound as text but marks the place
    // where the test binds its blob.
    std::vector<std::variant<int64_t, std::wstring>> values;
    std::wstring withLiterals;
    bool encrypted;
    // A text or blob bound: the line shows the parameters and none of the content.
    bool contentBound;
};

class BoundLogTest : public SqliteQueryTest, public ::testing::WithParamInterface<BoundLogCase>
{
};
} // namespace

// The statement with literals runs first and supplies the reference line. The kept statement then
// runs twice with bound values, and both of its lines must equal that reference or, when content
// is bound, the statement with its parameters still showing.
TEST_P(BoundLogTest, EachRunLogsTheLineTheStatementWithLiteralsLogged)
{
    const BoundLogCase& c = GetParam();
    mDb.Exec(L"CREATE TABLE t (ItemId INTEGER, ParentId INTEGER, s TEXT, b BLOB);"
             L"INSERT INTO t VALUES (7, 3, 'Top secret title', x'00');");
    mDb.Backend().SetEncrypted(c.encrypted);
    std::vector<std::string> literal;
    {
        CapturedLog log(mDb.Dir());
        CSqliteQuery plain(mDb.Db());
        plain.Prepare(c.withLiterals);
        while (plain.Execute().mResult == RESULT_ROW)
        {
        }
        literal = StatementLines(log.Text());
        ASSERT_EQ(literal.size(), 1u) << log.Text();
    }

    CapturedLog log(mDb.Dir());
    CSqliteQuery kept(mDb.Db());
    // This mode has to be set before Prepare, which would otherwise log the statement at once with
    // its parameters still open.
    kept.LogWithBoundNumbers();
    kept.Prepare(c.withParameters);
    EXPECT_TRUE(StatementLines(log.Text()).empty()) << "the prepare alone logs nothing\n" << log.Text();
    CBlob blob;
    const unsigned char secretBytes[] = {'T', 'o', 'p', ' ', 's', 'e', 'c', 'r', 'e', 't'};
    blob.SetData(secretBytes, sizeof secretBytes);
    // Twice, so that the line comes with every run and not with the prepare.
    for (int run = 0; run < 2; ++run)
    {
        // The reset comes before the binds, because SQLite refuses to bind to a statement that has
        // been stepped and not reset. It must also do no harm in the first round, when nothing has
        // run yet.
        kept.Rerun();
        for (size_t i = 0; i < c.values.size(); ++i)
        {
            const int32_t parameter = static_cast<int32_t>(i + 1);
            if (const int64_t* number = std::get_if<int64_t>(&c.values[i]))
                kept.BindInt(parameter, *number);
            else if (std::get<std::wstring>(c.values[i]).empty())
                kept.BindBlob(parameter, blob, false);
            else
                kept.BindText(parameter, std::get<std::wstring>(c.values[i]));
        }
        while (kept.Execute().mResult == RESULT_ROW)
        {
        }
    }
    kept.Reset();
    const std::vector<std::string> lines = StatementLines(log.Text());
    // The count is asserted before the lines are indexed: one line for each of the two runs, and
    // none from the prepare.
    ASSERT_EQ(lines.size(), 2u) << log.Text();
    EXPECT_EQ(lines[0], lines[1]);
    // When content is bound, the expected line is the one an ordinary Prepare of the same text
    // logs, so even the numbers stay as parameters: ItemId=?2, not ItemId=7.
    if (c.contentBound)
    {
        CapturedLog shown(mDb.Dir());
        CSqliteQuery withParameters(mDb.Db());
        withParameters.Prepare(c.withParameters);
        EXPECT_EQ(lines[0], StatementLines(shown.Text()).at(0));
    }
    else
        EXPECT_EQ(lines[0], literal[0]);
    // In the TextBound case the reference run logged the title in the open. The search holds
    // because this capture was begun after that run.
    if (c.contentBound || c.encrypted)
        EXPECT_EQ(log.Text().find("secret"), std::string::npos) << log.Text();
    mDb.Backend().SetEncrypted(false);
}

// The case name becomes part of the test name, so it may hold only letters and digits and must be
// unique. BlobBound uses ?2 before ?1, so values have to follow the parameter numbers and not
// their order in the text.
INSTANTIATE_TEST_SUITE_P(
    Statements, BoundLogTest,
    ::testing::Values(BoundLogCase{"OneId",
                                   L"SELECT ItemId FROM t WHERE ItemId=?1",
                                   {int64_t{7}},
                                   L"SELECT ItemId FROM t WHERE ItemId=7",
                                   false,
                                   false},
                      // Ids are unsigned 32-bit numbers: the largest must not turn negative.
                      BoundLogCase{"LargestId",
                                   L"SELECT ItemId FROM t WHERE ItemId=?1",
                                   {int64_t{4294967295}},
                                   L"SELECT ItemId FROM t WHERE ItemId=4294967295",
                                   false,
                                   false},
                      BoundLogCase{"Negative",
                                   L"SELECT ItemId FROM t WHERE ParentId>?1",
                                   {int64_t{-5}},
                                   L"SELECT ItemId FROM t WHERE ParentId>-5",
                                   false,
                                   false},
                      BoundLogCase{
                          "TwoNumbersAndAConditionAfterThem",
                          L"SELECT ItemId FROM t WHERE ParentId=?1 AND ItemId<?2 AND (ParentId IN (1,3))",
                          {int64_t{3}, int64_t{8}},
                          L"SELECT ItemId FROM t WHERE ParentId=3 AND ItemId<8 AND (ParentId IN (1,3))",
                          false,
                          false},
                      // On an encrypted file the literal texts are masked as they were, the numbers shown.
                      BoundLogCase{"EncryptedWithATextLiteral",
                                   L"SELECT ItemId FROM t WHERE s='Top secret title' AND ItemId=?1",
                                   {int64_t{7}},
                                   L"SELECT ItemId FROM t WHERE s='Top secret title' AND ItemId=7",
                                   true,
                                   false},
                      BoundLogCase{"TextBound",
                                   L"SELECT ItemId FROM t WHERE s=?1 AND ItemId=?2",
                                   {std::wstring(L"Top secret title"), int64_t{7}},
                                   L"SELECT ItemId FROM t WHERE s='Top secret title' AND ItemId=7",
                                   false,
                                   true},
                      BoundLogCase{"BlobBound",
                                   L"SELECT ItemId FROM t WHERE ItemId=?2 AND b<>?1",
                                   {std::wstring(), int64_t{7}},
                                   L"SELECT ItemId FROM t WHERE ItemId=7 AND b<>x'00'",
                                   false,
                                   true}),
    [](const ::testing::TestParamInfo<BoundLogCase>& info) { return std::string(info.param.name); });
