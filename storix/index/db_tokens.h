// The full-text and tag index: two tables of the engine's FTS3 module. FullTextTbl holds each item's
// full-text words, StringsTbl its tags and title words; StringsTbl is also the only stored copy of an
// item's tags. Every item, revisions and copies included, has one row in each, inserted when the item
// is added, updated when it is written and deleted when its branch is purged.
//
// In an FTS3 table every column is plain text, so ItemId is an ordinary column (not the row id); the
// texts are read back from the tables' content tables "FullTextTbl_content" and "StringsTbl_content".
//
// Finding an item's row by the ItemId column scans the whole table, which would make every write and
// read of one item cost in proportion to the database. So the rows this back end inserts carry the
// item id as their docid too, and an item's row is looked up by docid in a table where every row
// follows that rule. Files written by another program have rows with engine-chosen docids: opened for
// writing, such a table's content rows get an index on their item ids (made once, kept by the engine
// from then on, rows and docids left as they are), and its rows are found through it; opened read-only
// without that index, it gets a map from item id to docid in the connection's temporary database, built
// at its first lookup. Where the index cannot be made, the rows are found by the ItemId column. The
// tables' own format is the same either way.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "db_backend.h"
#include "index_text.h"
#include "records.h"
#include "sqlite_engine.h"
#include "storix_api.h"

namespace Korvel
{

class STORIX_API CDbTokens
{
public:
    // The bits of an item write mask that touch the index.
    enum IndexWriteBits : int32_t
    {
        WRITE_KEYTEXT = 0x1,
        WRITE_FULLTEXT = 0x20,
        WRITE_TAGS = 0x40,
    };

    CDbTokens(CDbBackend& backend, sqlite3* connection);
    CDbTokens(const CDbTokens&) = delete;
    CDbTokens& operator=(const CDbTokens&) = delete;

    // The two tables of a new file. Raises ERR_ENGINE (1027), also when they exist.
    void CreateTables();
    // The rows of an item that has its id. Raises ERR_ENGINE (1027) or ERR_UNICODE (1031).
    void AddItem(const IItem& item);
    // AddItem for an item added directly inside a batch: where both tables are keyed by docid, the rows
    // are held (one item at a time) until the item's first index write, which writes them once with
    // its texts, or until SettleHeld. An update of a row inserted just before makes the full-text
    // engine write out all its pending terms as a new segment, so importing items that were added
    // empty and then written cost a segment and its merges per item.
    void AddItemHeld(const IItem& item);
    // Inserts the held rows as they were added. The facade calls it before every operation other than
    // the adds, the non-index reads and the writes of the held item, and before a batch commits.
    // Raises as AddItem.
    void SettleHeld();
    // Forgets the held rows; after a rollback, which took the item's own rows with it.
    void DropHeld() { mHeld.reset(); }
    bool IsHeld(uint32_t itemId) const { return mHeld && mHeld->itemId == itemId; }
    bool HasHeld() const { return mHeld.has_value(); }
    // The update of the columns the mask names, from prepared texts. Raises ERR_WRITE_MASK (1047) when
    // the mask names none of title, full text and tags.
    std::wstring GenerateUpdateQuery(const std::wstring& fullText, const std::wstring& tags,
                                     const std::wstring& title, uint32_t itemId, int32_t writeMask);
    // Stores the texts the mask names; a revision (item id not 0) first gets the item's stored texts.
    // Raises ERR_ENGINE (1027) or ERR_UNICODE (1031).
    void WriteItem(IItem& revision, const IItem& item, int32_t writeMask);
    // The rows of a new revision or copy: the source's stored full text and tags, its own title.
    // Raises ERR_ENGINE (1027) or ERR_UNICODE (1031).
    void CreateRevision(IItem& revision, uint32_t sourceId);
    void CopyItem(IItem& copy, uint32_t sourceId);
    // Words left out of stored full texts (compared with lower-cased words).
    void SetStopWords(const WordSet& stopWords);
    const WordSet& GetStopWords() const { return mStopWords; }
    // Deletes the rows of the branch's items. Raises ERR_ROOT (1035) for the root, ERR_NOT_FOUND (1032)
    // when the root does not exist, ERR_ENGINE (1027).
    void PurgeBranch(uint32_t rootId, const std::set<uint32_t>& itemIds);
    // One stored column of an item; the text stays unchanged when the item has no row. Raises
    // ERR_ENGINE (1027) or ERR_UNICODE (1031).
    void RetrieveFullTextField(const std::wstring& column, uint32_t itemId, std::wstring& text,
                               const std::wstring& table);
    // The stored full text and tags (either may be null, not both: ERR_INTERNAL (1024)). Raises
    // ERR_ENGINE (1027) or ERR_UNICODE (1031).
    void RetrieveFullText(uint32_t itemId, std::wstring* fullText, std::wstring* tags);
    // Adds the tags of normal items (not of deleted items or revisions) to the set. Raises ERR_ENGINE
    // (1027) or ERR_UNICODE (1031).
    void GetAllTags(WordSet& tags);
    // Appends the searchable columns: FullTextTbl.FullText, StringsTbl.Tags. Raises ERR_ENGINE (1027) or
    // ERR_UNICODE (1031).
    void GetAttrInfo(std::vector<CDbBackend::AttrInfo>& info);
    // Merges the full-text table's segments. Raises ERR_ENGINE (1027).
    void Optimize();

    // The column of "FullTextTbl" or "StringsTbl" (or of its content table) that finds an item's row:
    // "docid" when every row of the table has its item id as docid, else "ItemId" ("c0ItemId" for the
    // content table). Raises ERR_ENGINE (1027) when the table cannot be read.
    std::wstring ItemKeyColumn(const std::wstring& table, bool contentTable = false);
    bool IsKeyedByDocid(const std::wstring& table);
    // The condition that joins the table's row of an item to Items ("T.docid=Items.ItemId" or its
    // equivalent through the map or the ItemId column). Raises ERR_ENGINE (1027).
    std::wstring ItemJoin(const std::wstring& table);
    // Called by the open of an existing file, inside its transaction. Opened for writing, a table whose
    // rows are not keyed by item id gets its item id index, unless the engine refuses it (the table is
    // then left as it was). Opened read-only, unkeyed tables without that index get their map at their
    // first lookup. Raises ERR_ENGINE (1027) only when the tables cannot be read.
    void PrepareKeys(bool readOnly);

private:
    // The update of GenerateUpdateQuery with the row conditions of each table.
    std::wstring UpdateQuery(const std::wstring& fullText, const std::wstring& tags, const std::wstring& title,
                             int32_t writeMask, const std::wstring& fullTextRow, const std::wstring& stringsRow);
    // The condition on the table's rows of item id ("docid=5", or the docids found through the item id
    // index, or "ItemId=5").
    std::wstring ItemRows(const std::wstring& table, const std::wstring& id);
    void DeleteRows(const std::wstring& table, const std::set<uint32_t>& itemIds);
    // AddItem's inserts from prepared texts.
    void InsertRows(uint32_t itemId, const std::wstring& fullText, const std::wstring& tags,
                    const std::wstring& title);

    // The rows AddItemHeld holds, as prepared texts.
    struct HeldRows
    {
        uint32_t itemId = 0;
        std::wstring fullText;
        std::wstring tags;
        std::wstring title;
    };
    std::optional<HeldRows> mHeld;

    CDbBackend& mBackend;
    sqlite3* mConnection;
    WordSet mStopWords;
    // How a table finds an item's row, settled at its first lookup in an open.
    enum class KeyState
    {
        UNCHECKED,
        DOCID,  // every row's docid is its item id
        INDEXED, // through the index on the content rows' item ids
        MAPPED,  // through the map of a read-only open of a file without that index
        SCAN,    // by the ItemId column
    };
    KeyState& StateOf(const std::wstring& table);
    KeyState CheckKeys(const std::wstring& table);
    bool HasItemIdIndex(const std::wstring& table);
    bool MakeItemIdIndex(const std::wstring& table);
    bool mReadOnly = false;
    KeyState mFullTextKey = KeyState::UNCHECKED;
    KeyState mStringsKey = KeyState::UNCHECKED;
};

} // namespace Korvel
