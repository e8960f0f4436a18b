// The raw engine side of the benchmarks. Each operation binds its values to statements prepared once
// per connection and does the least the schema needs: the same rows, the same stored text forms.
#include "raw_engine.h"

#include <sqlcipher/sqlite3.h>

#include <ctime>
#include <functional>
#include <stdexcept>
#include <unordered_map>

#include "index_text.h"
#include "utf.h"

namespace Korvel::Bench
{
namespace
{
// Items are stored as rows in four tables that share one id: the item itself, its data, and two
// full-text tables. Writes turn the text into its stored form first and then run cached
// statements, which are reset after use so that the next caller can bind them again. Single-item
// writes open no transaction and leave Begin and Commit to the caller, while the operations that
// change a branch open their own and so must not be called inside another. Branch reads list a
// parent before its children, and writing a branch back depends on that order.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS Items (ItemId INTEGER PRIMARY KEY, ParentId INTEGER NOT NULL, KeyText TEXT, "
    "Formatting TEXT, Icon INTEGER,TimeCreated INTEGER,TimeModified INTEGER, Author TEXT, Status INTEGER, "
    "IsTemplate INTEGER, SortingOrder INTEGER, DataType TEXT, SeqNumber INTEGER); "
    "CREATE INDEX IF NOT EXISTS ItemsParentIdIndex ON Items(ParentId); "
    "CREATE INDEX IF NOT EXISTS ItemsParentSeqIndex ON Items(ParentId, SeqNumber); "
    "CREATE TABLE IF NOT EXISTS Blobs (ItemId INTEGER PRIMARY KEY, TheData BLOB); "
    "CREATE VIRTUAL TABLE FullTextTbl USING FTS3 (ItemId INTEGER PRIMARY KEY, FullText TEXT); "
    "CREATE VIRTUAL TABLE StringsTbl USING FTS3 (ItemId INTEGER PRIMARY KEY, Tags TEXT, KeyText TEXT); ";

// Row and done are normal results of a step, so they pass along with OK. Anything else becomes an
// exception with the connection's latest message.
void Check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so callers may pass a temporary such as the result
// of WideToUtf8.
void BindText(sqlite3_stmt* s, int i, const std::string& text)
{
    sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* s, int i)
{
    // The text is fetched before its byte count, so that the count is that of the UTF-8 form. NULL
    // reads as an empty string.
    const unsigned char* text = sqlite3_column_text(s, i);
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(s, i)) : std::string();
}

// The stored forms, as the index writes them.
std::string StoredFullText(const std::wstring& text)
{
    std::wstring out;
    WordSet none;
    PrepareFulltext(text, out, &none, true);
    return WideToUtf8(out);
}
std::string StoredTags(const std::wstring& text)
{
    // PrepareTags rewrites its argument in place, hence the copy.
    std::wstring tags = text;
    PrepareTags(tags);
    std::wstring out;
    PrepareFulltext(tags, out, nullptr, false);
    return WideToUtf8(out);
}
// This form goes only into the KeyText of StringsTbl; Items.KeyText keeps the title as it was
// given.
std::string StoredTitle(const std::wstring& text)
{
    std::wstring out;
    PrepareFulltext(text, out, nullptr, true);
    return WideToUtf8(out);
}

// Steps a statement that returns no rows and resets it.
void Run(sqlite3_stmt* s, sqlite3* db)
{
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
    {
    }
    // Resetting before the check leaves the statement ready for its next use even when the check
    // throws. The bindings survive a reset, so callers bind their parameters anew each time.
    sqlite3_reset(s);
    Check(rc, db, "step");
}
} // namespace

RawDb::RawDb(const std::string& path)
{
    Check(sqlite3_open(path.c_str(), &mDb), mDb, "open");
    // Commits as durable as the back end's.
    Check(sqlite3_exec(mDb, "PRAGMA synchronous = FULL; ", nullptr, nullptr, nullptr), mDb, "pragma");
    // The two FTS tables are created without IF NOT EXISTS, so the path must name a database that
    // does not have them yet; otherwise the constructor throws.
    Check(sqlite3_exec(mDb, kSchema, nullptr, nullptr, nullptr), mDb, "schema");
}

RawDb::~RawDb()
{
    // sqlite3_close refuses a connection that still has unfinalized statements, so these go first.
    for (auto& entry : mStatements)
        sqlite3_finalize(entry.second);
    sqlite3_close(mDb);
}

// Returns the one prepared statement for this text, preparing it on first use. Callers with the
// same text share it, so a caller must finish stepping and reset it before anything else,
// including its own recursion, asks for it again.
sqlite3_stmt* RawDb::Stmt(const char* sql)
{
    // Few statements: a linear search by text address keeps the lookup out of the figures.
    for (auto& entry : mStatements)
        if (entry.first.data() == sql || entry.first == sql)
            return entry.second;
    sqlite3_stmt* s = nullptr;
    Check(sqlite3_prepare_v2(mDb, sql, -1, &s, nullptr), mDb, sql);
    mStatements.emplace_back(sql, s);
    return s;
}

// SQLite does not nest BEGIN: a second one before Commit fails and throws.
void RawDb::Begin()
{
    Run(Stmt("BEGIN"), mDb);
}

void RawDb::Commit()
{
    Run(Stmt("COMMIT"), mDb);
}

// Gives the number after the highest among the parent's children of any status: 1, 2 and 5 give 6.
// Without children max is NULL, which reads as 0, so the first child gets 1.
uint32_t RawDb::NextSeq(uint32_t parentId)
{
    sqlite3_stmt* s = Stmt("SELECT max(SeqNumber) FROM Items WHERE ParentId=?");
    sqlite3_bind_int64(s, 1, parentId);
    Check(sqlite3_step(s), mDb, "max");
    const uint32_t seq = static_cast<uint32_t>(sqlite3_column_int64(s, 0)) + 1;
    sqlite3_reset(s);
    return seq;
}

// Fills a row from the given text and the current time, leaving the other fields at their
// defaults. Outside a transaction each of the inserts behind it commits by itself, so callers
// adding many items should wrap them in Begin and Commit.
uint32_t RawDb::Add(uint32_t parentId, const ItemText& text, int32_t zeroBlobSize)
{
    RawRow row;
    row.title = WideToUtf8(text.title);
    row.created = row.modified = static_cast<int64_t>(time(nullptr));
    row.data = text.data;
    row.tags = StoredTags(text.tags);
    row.fullText = StoredFullText(text.fullText);
    return InsertRow(row, parentId, StoredTitle(text.title), zeroBlobSize);
}

// Expects row.tags, row.fullText and keyText already in their stored forms and writes them
// unchanged. The row's own itemId, parentId and seqNumber are ignored: the id comes from SQLite,
// the parent from the argument and the number from NextSeq.
uint32_t RawDb::InsertRow(const RawRow& row, uint32_t parentId, const std::string& keyText, int32_t zeroBlobSize)
{
    sqlite3_stmt* s = Stmt("INSERT INTO Items (ParentId, KeyText, Formatting, Icon, TimeCreated, TimeModified, "
                           "Author, Status, DataType, SortingOrder, SeqNumber) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    sqlite3_bind_int64(s, 1, parentId);
    BindText(s, 2, row.title);
    BindText(s, 3, row.formatting);
    sqlite3_bind_int64(s, 4, row.icon);
    sqlite3_bind_int64(s, 5, row.created);
    sqlite3_bind_int64(s, 6, row.modified);
    BindText(s, 7, row.author);
    sqlite3_bind_int64(s, 8, row.status);
    BindText(s, 9, row.dataType);
    sqlite3_bind_int64(s, 10, row.sortingOrder);
    sqlite3_bind_int64(s, 11, NextSeq(parentId));
    Run(s, mDb);
    // Must be read before the next insert, which would replace it with its own row id.
    const int64_t id = sqlite3_last_insert_rowid(mDb);

    s = Stmt("INSERT INTO Blobs (ItemId, TheData) VALUES (?, ?)");
    sqlite3_bind_int64(s, 1, id);
    // A positive size reserves that many zero bytes in place of row.data. BlobWrite can fill them
    // later, as incremental blob access cannot change a blob's length.
    if (zeroBlobSize > 0)
        sqlite3_bind_zeroblob(s, 2, zeroBlobSize);
    else
        sqlite3_bind_blob(s, 2, row.data.data(), static_cast<int>(row.data.size()), SQLITE_TRANSIENT);
    Run(s, mDb);
    // FTS3 ignores the declared column types, so its ItemId is plain text without a usable key.
    // Setting docid to the item's id is what lets reads, updates and deletes find the row
    // directly.
    s = Stmt("INSERT INTO FullTextTbl (docid, ItemId, FullText) VALUES (?, ?, ?)");
    sqlite3_bind_int64(s, 1, id);
    sqlite3_bind_int64(s, 2, id);
    BindText(s, 3, row.fullText);
    Run(s, mDb);
    s = Stmt("INSERT INTO StringsTbl (docid, ItemId, Tags, KeyText) VALUES (?, ?, ?, ?)");
    sqlite3_bind_int64(s, 1, id);
    sqlite3_bind_int64(s, 2, id);
    BindText(s, 3, row.tags);
    BindText(s, 4, keyText);
    Run(s, mDb);
    return static_cast<uint32_t>(id);
}

// Overwrites all fields of row, so a used one may be passed again. The left joins still return an
// item that has no data or index rows, with those fields empty; an unknown id throws.
void RawDb::Read(uint32_t itemId, RawRow& row)
{
    sqlite3_stmt* s = Stmt(
        "SELECT Items.ItemId, Items.ParentId, Items.KeyText, Items.Formatting, Items.Icon, Items.TimeCreated, "
        "Items.TimeModified, Items.Author, Items.Status, Items.DataType, Items.SortingOrder, Items.SeqNumber, "
        "Blobs.TheData, StringsTbl.Tags, FullTextTbl.FullText FROM Items LEFT JOIN Blobs ON "
        "Blobs.ItemId=Items.ItemId LEFT JOIN StringsTbl ON StringsTbl.docid=Items.ItemId LEFT JOIN FullTextTbl ON "
        "FullTextTbl.docid=Items.ItemId WHERE Items.ItemId=?");
    sqlite3_bind_int64(s, 1, itemId);
    if (sqlite3_step(s) != SQLITE_ROW)
    {
        sqlite3_reset(s);
        throw std::runtime_error("no item " + std::to_string(itemId));
    }
    row.itemId = sqlite3_column_int64(s, 0);
    row.parentId = sqlite3_column_int64(s, 1);
    row.title = ColumnText(s, 2);
    row.formatting = ColumnText(s, 3);
    row.icon = sqlite3_column_int64(s, 4);
    row.created = sqlite3_column_int64(s, 5);
    row.modified = sqlite3_column_int64(s, 6);
    row.author = ColumnText(s, 7);
    row.status = sqlite3_column_int64(s, 8);
    row.dataType = ColumnText(s, 9);
    row.sortingOrder = sqlite3_column_int64(s, 10);
    row.seqNumber = sqlite3_column_int64(s, 11);
    // SQLite returns a null pointer for a NULL or zero-length blob, so the length is then set to
    // 0.
    const void* blob = sqlite3_column_blob(s, 12);
    row.data.assign(static_cast<const char*>(blob), blob ? sqlite3_column_bytes(s, 12) : 0);
    row.tags = ColumnText(s, 13);
    row.fullText = ColumnText(s, 14);
    sqlite3_reset(s);
}

// The title lives in two places, plain in Items and prepared in StringsTbl, and both must change
// together for searches to match what is shown. The modification time is left as it was.
void RawDb::WriteTitle(uint32_t itemId, const std::wstring& title)
{
    sqlite3_stmt* s = Stmt("UPDATE Items SET KeyText=? WHERE ItemId=?");
    BindText(s, 1, WideToUtf8(title));
    sqlite3_bind_int64(s, 2, itemId);
    Run(s, mDb);
    s = Stmt("UPDATE StringsTbl SET KeyText=? WHERE docid=?");
    BindText(s, 1, StoredTitle(title));
    sqlite3_bind_int64(s, 2, itemId);
    Run(s, mDb);
}

void RawDb::WriteFullText(uint32_t itemId, const std::wstring& fullText)
{
    sqlite3_stmt* s = Stmt("UPDATE FullTextTbl SET FullText=? WHERE docid=?");
    BindText(s, 1, StoredFullText(fullText));
    sqlite3_bind_int64(s, 2, itemId);
    Run(s, mDb);
}

// Takes the table from the part of column before the dot: "StringsTbl.Tags" searches StringsTbl
// for matches in Tags. Names cannot be bound as parameters, so column becomes part of the SQL,
// while match is bound. Hits are appended to ids, which is not cleared.
void RawDb::Search(const std::string& column, const std::string& match, std::vector<uint32_t>& ids)
{
    const std::string table = column.substr(0, column.find('.'));
    const std::string sql = "SELECT Items.ItemId FROM Items, " + table + " WHERE " + column + " MATCH ? AND " +
                            table + ".docid=Items.ItemId AND Items.Status=1";
    sqlite3_stmt* s = nullptr;
    // The text is built anew on each call, so the cached statement is found by content.
    for (auto& entry : mStatements)
        if (entry.first == sql)
            s = entry.second;
    if (!s)
    {
        Check(sqlite3_prepare_v2(mDb, sql.c_str(), -1, &s, nullptr), mDb, sql.c_str());
        mStatements.emplace_back(sql, s);
    }
    BindText(s, 1, match);
    while (sqlite3_step(s) == SQLITE_ROW)
        ids.push_back(static_cast<uint32_t>(sqlite3_column_int64(s, 0)));
    sqlite3_reset(s);
}

void RawDb::Children(uint32_t parentId, std::set<uint32_t>& ids)
{
    sqlite3_stmt* s = Stmt("SELECT ItemId FROM Items WHERE ParentId=? AND Status=1");
    sqlite3_bind_int64(s, 1, parentId);
    while (sqlite3_step(s) == SQLITE_ROW)
        ids.insert(static_cast<uint32_t>(sqlite3_column_int64(s, 0)));
    sqlite3_reset(s);
}

// There is no ORDER BY, so callers must not rely on the order of the rows.
void RawDb::IdsAndTitles(uint32_t parentId, std::vector<std::pair<uint32_t, std::wstring>>& rows)
{
    sqlite3_stmt* s = Stmt("SELECT ItemId, KeyText FROM Items WHERE ParentId=? AND Status=1");
    sqlite3_bind_int64(s, 1, parentId);
    while (sqlite3_step(s) == SQLITE_ROW)
        rows.emplace_back(static_cast<uint32_t>(sqlite3_column_int64(s, 0)), Utf8ToWide(ColumnText(s, 1)));
    sqlite3_reset(s);
}

// Appends the branch depth first, siblings by SeqNumber: root 1 with children 2 and 3, and 4 under
// 2, gives 1, 2, 4, 3. The root is added whatever its status, but a child whose status is not 1 is
// left out with everything below it.
void RawDb::Branch(uint32_t rootId, std::vector<uint32_t>& ids)
{
    ids.push_back(rootId);
    std::vector<uint32_t> children;
    sqlite3_stmt* s = Stmt("SELECT ItemId FROM Items WHERE ParentId=? AND Status=1 ORDER BY SeqNumber");
    sqlite3_bind_int64(s, 1, rootId);
    while (sqlite3_step(s) == SQLITE_ROW)
        children.push_back(static_cast<uint32_t>(sqlite3_column_int64(s, 0)));
    // All children are collected and the statement reset before the recursion, which binds and
    // steps the same cached statement.
    sqlite3_reset(s);
    for (uint32_t child : children)
        Branch(child, ids);
}

// Unlike Branch, follows children of any status and in no set order, so that status changes and
// purges reach the entire subtree.
void RawDb::WholeBranch(uint32_t rootId, std::vector<uint32_t>& ids)
{
    ids.push_back(rootId);
    std::vector<uint32_t> children;
    sqlite3_stmt* s = Stmt("SELECT ItemId FROM Items WHERE ParentId=?");
    sqlite3_bind_int64(s, 1, rootId);
    while (sqlite3_step(s) == SQLITE_ROW)
        children.push_back(static_cast<uint32_t>(sqlite3_column_int64(s, 0)));
    sqlite3_reset(s);
    for (uint32_t child : children)
        WholeBranch(child, ids);
}

// Copies within the engine by INSERT from SELECT, so no text or data passes through this program.
// The root is copied whatever its status, below it only children with status 1. newParent must lie
// outside the branch, because a source's children are read after its copy has been inserted.
uint32_t RawDb::CopyBranch(uint32_t rootId, uint32_t newParent)
{
    // A std::function, because the lambda has to call itself by name.
    std::function<uint32_t(uint32_t, uint32_t)> copy = [&](uint32_t source, uint32_t parent) -> uint32_t
    {
        sqlite3_stmt* s = Stmt("INSERT INTO Items (ParentId, KeyText, Formatting, Icon, TimeCreated, TimeModified, "
                               "Author, Status, DataType, SortingOrder, SeqNumber) SELECT ?, KeyText, Formatting, "
                               "Icon, TimeCreated, TimeModified, Author, Status, DataType, SortingOrder, ? FROM "
                               "Items WHERE ItemId=?");
        sqlite3_bind_int64(s, 1, parent);
        sqlite3_bind_int64(s, 2, NextSeq(parent));
        sqlite3_bind_int64(s, 3, source);
        Run(s, mDb);
        const int64_t id = sqlite3_last_insert_rowid(mDb);
        s = Stmt("INSERT INTO Blobs (ItemId, TheData) SELECT ?, TheData FROM Blobs WHERE ItemId=?");
        sqlite3_bind_int64(s, 1, id);
        sqlite3_bind_int64(s, 2, source);
        Run(s, mDb);
        s = Stmt("INSERT INTO FullTextTbl (docid, ItemId, FullText) SELECT ?, ?, FullText FROM FullTextTbl "
                 "WHERE docid=?");
        sqlite3_bind_int64(s, 1, id);
        sqlite3_bind_int64(s, 2, id);
        sqlite3_bind_int64(s, 3, source);
        Run(s, mDb);
        s = Stmt("INSERT INTO StringsTbl (docid, ItemId, Tags, KeyText) SELECT ?, ?, Tags, KeyText FROM "
                 "StringsTbl WHERE docid=?");
        sqlite3_bind_int64(s, 1, id);
        sqlite3_bind_int64(s, 2, id);
        sqlite3_bind_int64(s, 3, source);
        Run(s, mDb);
        std::vector<uint32_t> children;
        s = Stmt("SELECT ItemId FROM Items WHERE ParentId=? AND Status=1 ORDER BY SeqNumber");
        sqlite3_bind_int64(s, 1, source);
        while (sqlite3_step(s) == SQLITE_ROW)
            children.push_back(static_cast<uint32_t>(sqlite3_column_int64(s, 0)));
        sqlite3_reset(s);
        // Going through the children in SeqNumber order lets NextSeq number the copies 1, 2, 3 in
        // the same order, whatever gaps the source had.
        for (uint32_t child : children)
            copy(child, static_cast<uint32_t>(id));
        return static_cast<uint32_t>(id);
    };
    Begin();
    const uint32_t id = copy(rootId, newParent);
    Commit();
    return id;
}

void RawDb::SetBranchStatus(uint32_t rootId, int32_t status)
{
    Begin();
    std::vector<uint32_t> ids;
    WholeBranch(rootId, ids);
    // Items with status 4 keep it, though their descendants are still changed: statuses 1, 4, 1
    // set to 3 become 3, 4, 3.
    sqlite3_stmt* s = Stmt("UPDATE Items SET Status=? WHERE ItemId=? AND Status!=4");
    for (uint32_t id : ids)
    {
        sqlite3_bind_int(s, 1, status);
        sqlite3_bind_int64(s, 2, id);
        Run(s, mDb);
    }
    Commit();
}

void RawDb::PurgeBranch(uint32_t rootId)
{
    Begin();
    std::vector<uint32_t> ids;
    // The ids are gathered before the first delete, since the parent links that lead to them are
    // in Items, the first table emptied.
    WholeBranch(rootId, ids);
    for (const char* sql : {"DELETE FROM Items WHERE ItemId=?", "DELETE FROM Blobs WHERE ItemId=?",
                            "DELETE FROM FullTextTbl WHERE docid=?", "DELETE FROM StringsTbl WHERE docid=?"})
    {
        sqlite3_stmt* s = Stmt(sql);
        for (uint32_t id : ids)
        {
            sqlite3_bind_int64(s, 1, id);
            Run(s, mDb);
        }
    }
    Commit();
}

// The rows come out in Branch's order, parents first, as WriteBranch needs them.
void RawDb::ReadBranch(uint32_t rootId, std::vector<RawRow>& rows)
{
    std::vector<uint32_t> ids;
    Branch(rootId, ids);
    rows.resize(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        Read(ids[i], rows[i]);
}

// Inserts the rows as new items and maps old ids to new ones. If root 10 becomes 50, a later row
// with parent 10 goes under 50. A parent that has not appeared earlier in rows makes at() throw.
void RawDb::WriteBranch(const std::vector<RawRow>& rows, uint32_t parentId)
{
    Begin();
    std::unordered_map<int64_t, uint32_t> newIds;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const RawRow& row = rows[i];
        const uint32_t parent = i == 0 ? parentId : newIds.at(row.parentId);
        // A row carries its title in plain form, so the stored one is made again here; tags and
        // full text were read in stored form and go back as they are.
        newIds[row.itemId] = InsertRow(row, parent, StoredTitle(Utf8ToWide(row.title)));
    }
    Commit();
}

// Writes the same chunk over and over until total is reached. The blob must already have its full
// size, and total should be a multiple of the non-empty chunk, since whole chunks are written and
// one running past the end fails: chunks of 4 fill 12 bytes in three writes.
void RawDb::BlobWrite(uint32_t itemId, const std::string& chunk, int64_t total)
{
    sqlite3_blob* blob = nullptr;
    Check(sqlite3_blob_open(mDb, "main", "Blobs", "TheData", itemId, 1, &blob), mDb, "blob open");
    for (int64_t at = 0; at < total; at += static_cast<int64_t>(chunk.size()))
        Check(sqlite3_blob_write(blob, chunk.data(), static_cast<int>(chunk.size()), static_cast<int>(at)), mDb,
              "blob write");
    sqlite3_blob_close(blob);
}

// The size the caller gave chunk sets the piece read at a time. Each piece overwrites the one
// before, so only the last remains.
void RawDb::BlobRead(uint32_t itemId, std::string& chunk, int64_t total)
{
    sqlite3_blob* blob = nullptr;
    Check(sqlite3_blob_open(mDb, "main", "Blobs", "TheData", itemId, 0, &blob), mDb, "blob open");
    for (int64_t at = 0; at < total; at += static_cast<int64_t>(chunk.size()))
        Check(sqlite3_blob_read(blob, &chunk[0], static_cast<int>(chunk.size()), static_cast<int>(at)), mDb,
              "blob read");
    sqlite3_blob_close(blob);
}

// Gives the index rows docids that differ from their item ids, and drops the index on parent and
// sequence number. Without an explicit docid FTS numbers rows as they arrive, and they arrive by
// descending ItemId: items 1, 2, 3 get docids 3, 2, 1. Queries that take docid for the item's id,
// as those of RawDb do, no longer meet the right rows afterwards.
void RewriteIndexRowsElsewhere(const std::string& path)
{
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    const char* sql =
        "BEGIN; DROP INDEX IF EXISTS ItemsParentSeqIndex; "
        "CREATE TEMP TABLE f AS SELECT ItemId, FullText FROM FullTextTbl; DELETE FROM FullTextTbl; "
        "INSERT INTO FullTextTbl (ItemId, FullText) SELECT ItemId, FullText FROM temp.f "
        "ORDER BY ItemId DESC; "
        "CREATE TEMP TABLE s AS SELECT ItemId, Tags, KeyText FROM StringsTbl; DELETE FROM StringsTbl; "
        "INSERT INTO StringsTbl (ItemId, Tags, KeyText) SELECT ItemId, Tags, KeyText FROM temp.s "
        "ORDER BY ItemId DESC; "
        "COMMIT;";
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
    {
        // The message belongs to the connection, so it is copied before closing, which also rolls
        // back the unfinished transaction.
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error("rewriting the index rows: " + message);
    }
    sqlite3_close(db);
}

} // namespace Korvel::Bench
