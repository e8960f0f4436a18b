// Rows of the index are written as SQL text with literal values; every prepared text has its
// apostrophes doubled by PrepareFulltext, and the statement layer refuses a text holding U+0000.
#include "db_tokens.h"

#include "logger.h"
#include "raise.h"
#include "sql_text.h"
#include "sqlite_query.h"

namespace Korvel
{
namespace
{
std::wstring PreparedFullText(const IItem& item, const WordSet& stopWords)
{
    std::wstring prepared;
    PrepareFulltext(item.FullText_(), prepared, &stopWords, true);
    return prepared;
}

// Tags keep their delimiters: a tag is whatever the user typed between commas.
std::wstring PreparedTags(const IItem& item)
{
    std::wstring tags = item.Tags_();
    PrepareTags(tags);
    std::wstring prepared;
    PrepareFulltext(tags, prepared, nullptr, false);
    return prepared;
}

// Titles are never filtered by stop words.
std::wstring PreparedTitle(const IItem& item)
{
    std::wstring prepared;
    PrepareFulltext(item.KeyText_(), prepared, nullptr, true);
    return prepared;
}

// A prepared text as its literal stores it: the preparation doubles every quote for the statement text.
std::wstring UnescapeQuotes(const std::wstring& prepared)
{
    std::wstring text;
    text.reserve(prepared.size());
    for (size_t i = 0; i < prepared.size(); ++i)
    {
        text += prepared[i];
        if (prepared[i] == L'\'' && i + 1 < prepared.size() && prepared[i + 1] == L'\'')
            ++i;
    }
    return text;
}

// The index on the item ids of a table's content rows, for files whose docids are not the item ids.
std::wstring ItemIdIndex(const std::wstring& table)
{
    return table + L"ItemIdIndex";
}

// The docids of the content rows whose item id is one of ids, one step along the item id index per id.
// Each id is looked for as a number and as its text: another program may have stored either, and a
// comparison that converts one to the other could not use the index.
std::wstring RowsOfIds(const std::wstring& table, const std::vector<std::wstring>& ids)
{
    std::wstring list;
    for (const std::wstring& id : ids)
        list += (list.empty() ? L"" : L", ") + id + L", CAST(" + id + L" AS TEXT)";
    return L"(SELECT docid FROM " + table + L"_content WHERE c0ItemId IN (" + list + L"))";
}
bool TouchesIndex(int32_t writeMask)
{
    return (writeMask & (CDbTokens::WRITE_KEYTEXT | CDbTokens::WRITE_FULLTEXT | CDbTokens::WRITE_TAGS)) != 0;
}
} // namespace

CDbTokens::CDbTokens(CDbBackend& backend, sqlite3* connection) : mBackend(backend), mConnection(connection)
{
    KV_ENTRY("Korvel::CDbTokens::CDbTokens");
}

void CDbTokens::CreateTables()
{
    KV_ENTRY("Korvel::CDbTokens::CreateTables");
    CDbUtil::ExecSql(L"CREATE VIRTUAL TABLE FullTextTbl USING FTS3 (ItemId INTEGER PRIMARY KEY, FullText TEXT); "
                     L"CREATE VIRTUAL TABLE StringsTbl USING FTS3 (ItemId INTEGER PRIMARY KEY, Tags TEXT, "
                     L"KeyText TEXT); ",
                     mConnection);
    mBackend.ClearSchemaCache();
}

void CDbTokens::AddItem(const IItem& item)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbTokens::AddItem", L"item.ItemId_()=" + std::to_wstring(item.ItemId_()));
    SettleHeld();
    InsertRows(item.ItemId_(), PreparedFullText(item, mStopWords), PreparedTags(item), PreparedTitle(item));
}

void CDbTokens::AddItemHeld(const IItem& item)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbTokens::AddItemHeld",
                         L"item.ItemId_()=" + std::to_wstring(item.ItemId_()));
    SettleHeld();
    // Rows found otherwise than by docid are written at once, as ever.
    if (!IsKeyedByDocid(L"FullTextTbl") || !IsKeyedByDocid(L"StringsTbl"))
    {
        AddItem(item);
        return;
    }
    mHeld =
        HeldRows{item.ItemId_(), PreparedFullText(item, mStopWords), PreparedTags(item), PreparedTitle(item)};
}

void CDbTokens::SettleHeld()
{
    if (!mHeld)
        return;
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbTokens::SettleHeld", L"itemId=" + std::to_wstring(mHeld->itemId));
    // Held until they are in, so that a failure leaves them for the batch's commit to try again.
    InsertRows(mHeld->itemId, mHeld->fullText, mHeld->tags, mHeld->title);
    mHeld.reset();
}

void CDbTokens::InsertRows(uint32_t itemId, const std::wstring& fullText, const std::wstring& tags,
                           const std::wstring& title)
{
    const std::wstring id = std::to_wstring(itemId);
    // In a docid-keyed table a row left behind by an item that no longer exists gives way to the new
    // item of the same id, rather than failing the add. Its insert is kept, as every add runs it, with
    // the prepared texts bound as the literals stored them.
    if (IsKeyedByDocid(L"FullTextTbl"))
    {
        const CKeptRun insert(mBackend.KeptStatement(
            L"INSERT OR REPLACE INTO FullTextTbl (docid, ItemId, FullText) VALUES (?1, ?1, ?2)"));
        insert->BindInt(1, itemId);
        insert->BindText(2, UnescapeQuotes(fullText));
        insert.Done();
    }
    else
        CDbUtil::ExecSql(L"INSERT INTO FullTextTbl (ItemId, FullText) VALUES (" + id + L", '" + fullText + L"'); ",
                         mConnection);
    if (IsKeyedByDocid(L"StringsTbl"))
    {
        const CKeptRun insert(mBackend.KeptStatement(
            L"INSERT OR REPLACE INTO StringsTbl (docid, ItemId, Tags, KeyText) VALUES (?1, ?1, ?2, ?3)"));
        insert->BindInt(1, itemId);
        insert->BindText(2, UnescapeQuotes(tags));
        insert->BindText(3, UnescapeQuotes(title));
        insert.Done();
    }
    else
        CDbUtil::ExecSql(L"INSERT INTO StringsTbl (ItemId, Tags, KeyText) VALUES (" + id + L", '" + tags + L"', '" +
                             title + L"'); ",
                         mConnection);
}

std::wstring CDbTokens::GenerateUpdateQuery(const std::wstring& fullText, const std::wstring& tags,
                                            const std::wstring& title, uint32_t itemId, int32_t writeMask)
{
    KV_DETAIL_ENTRY("Korvel::CDbTokens::GenerateUpdateQuery");
    const std::wstring byItemId = L"ItemId=" + std::to_wstring(itemId);
    return UpdateQuery(fullText, tags, title, writeMask, byItemId, byItemId);
}

std::wstring CDbTokens::UpdateQuery(const std::wstring& fullText, const std::wstring& tags,
                                    const std::wstring& title, int32_t writeMask, const std::wstring& fullTextRow,
                                    const std::wstring& stringsRow)
{
    KV_DETAIL_ENTRY("Korvel::CDbTokens::UpdateQuery");
    if (!TouchesIndex(writeMask))
        KV_RAISE(Result(ERR_WRITE_MASK));
    std::wstring sql;
    if (writeMask & WRITE_FULLTEXT)
        sql += L"UPDATE FullTextTbl SET FullText='" + fullText + L"' WHERE " + fullTextRow + L"; ";
    if (writeMask & (WRITE_TAGS | WRITE_KEYTEXT))
    {
        sql += L"UPDATE StringsTbl SET ";
        if (writeMask & WRITE_TAGS)
            sql += L" Tags='" + tags + L"'";
        if (writeMask & WRITE_KEYTEXT)
        {
            if (writeMask & WRITE_TAGS)
                sql += L", ";
            sql += L" Keytext='" + title + L"'";
        }
        sql += L" WHERE " + stringsRow;
    }
    return sql;
}

void CDbTokens::WriteItem(IItem& revision, const IItem& item, int32_t writeMask)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbTokens::WriteItem", L"item.ItemId_()=" + std::to_wstring(item.ItemId_()) +
                                                      L", writeMask=" + std::to_wstring(writeMask));
    if (!TouchesIndex(writeMask))
    {
        KV_LOG(LOG_DETAIL) << "Nothing to write in db_tokens";
        return;
    }
    if (IsHeld(item.ItemId_()) && revision.ItemId_() == 0)
    {
        // The held rows are written once, with the texts the mask names in place of those added.
        HeldRows held = *mHeld;
        mHeld.reset();
        if (writeMask & WRITE_FULLTEXT)
            held.fullText = PreparedFullText(item, mStopWords);
        if (writeMask & WRITE_TAGS)
            held.tags = PreparedTags(item);
        if (writeMask & WRITE_KEYTEXT)
            held.title = PreparedTitle(item);
        InsertRows(held.itemId, held.fullText, held.tags, held.title);
        return;
    }
    SettleHeld();
    // Before the update, so that the revision keeps the texts stored until now.
    if (revision.ItemId_() != 0)
        CreateRevision(revision, item.ItemId_());
    std::wstring fullText;
    std::wstring tags;
    std::wstring title;
    if (writeMask & WRITE_FULLTEXT)
        fullText = PreparedFullText(item, mStopWords);
    if (writeMask & WRITE_TAGS)
        tags = PreparedTags(item);
    if (writeMask & WRITE_KEYTEXT)
        title = PreparedTitle(item);
    const std::wstring id = std::to_wstring(item.ItemId_());
    const std::wstring fullTextRow = (writeMask & WRITE_FULLTEXT) ? ItemRows(L"FullTextTbl", id) : L"";
    const std::wstring stringsRow = (writeMask & (WRITE_TAGS | WRITE_KEYTEXT)) ? ItemRows(L"StringsTbl", id) : L"";
    CDbUtil::ExecSql(UpdateQuery(fullText, tags, title, writeMask, fullTextRow, stringsRow), mConnection);
}

void CDbTokens::CreateRevision(IItem& revision, uint32_t sourceId)
{
    KV_ENTRY_ARGS("Korvel::CDbTokens::CreateRevision", L"sourceId=" + std::to_wstring(sourceId));
    SettleHeld();
    RetrieveFullText(sourceId, &revision.FullText_(), &revision.Tags_());
    UnprepareTags(revision.Tags_());
    AddItem(revision);
}

void CDbTokens::CopyItem(IItem& copy, uint32_t sourceId)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbTokens::CopyItem", L"sourceId=" + std::to_wstring(sourceId));
    SettleHeld();
    RetrieveFullText(sourceId, &copy.FullText_(), &copy.Tags_());
    UnprepareTags(copy.Tags_());
    AddItem(copy);
}

void CDbTokens::SetStopWords(const WordSet& stopWords)
{
    KV_ENTRY("Korvel::CDbTokens::SetStopWords");
    mStopWords = stopWords;
}

void CDbTokens::PurgeBranch(uint32_t rootId, const std::set<uint32_t>& itemIds)
{
    KV_ENTRY_ARGS("Korvel::CDbTokens::PurgeBranch", L"rootId=" + std::to_wstring(rootId));
    SettleHeld();
    if (rootId == IItem::ROOT)
        KV_RAISE(Result(ERR_ROOT));
    if (!CDbUtil::ItemExists(rootId, mConnection))
        KV_RAISE(Result(ERR_NOT_FOUND));
    DeleteRows(L"FullTextTbl", itemIds);
    DeleteRows(L"StringsTbl", itemIds);
}

void CDbTokens::DeleteRows(const std::wstring& table, const std::set<uint32_t>& itemIds)
{
    KV_ENTRY("Korvel::CDbTokens::DeleteRows");
    const KeyState state = CheckKeys(table);
    if (state == KeyState::INDEXED)
    {
        std::vector<std::wstring> ids;
        for (const uint32_t id : itemIds)
            ids.push_back(std::to_wstring(id));
        CDbUtil::ExecSql(L"DELETE FROM " + table + L" WHERE docid IN " + RowsOfIds(table, ids), mConnection);
        return;
    }
    if (state != KeyState::DOCID)
    {
        CDbUtil::ExecSqlOnMultipleItems(L"DELETE FROM " + table + L" WHERE ", mConnection, itemIds);
        return;
    }
    // One IN list, as ExecSqlOnMultipleItems builds it, over the docid: the engine then deletes row by
    // row through the index instead of scanning the table once per statement.
    CDbUtil::ExecSql(L"DELETE FROM " + table + L" WHERE docid IN (" + IdList(itemIds) + L")", mConnection);
}

void CDbTokens::RetrieveFullTextField(const std::wstring& column, uint32_t itemId, std::wstring& text,
                                      const std::wstring& table)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbTokens::RetrieveFullTextField", L"itemId=" + std::to_wstring(itemId));
    SettleHeld();
    static const std::wstring contentSuffix = L"_content";
    std::wstring key = L"c0ItemId";
    if (table.size() > contentSuffix.size() &&
        table.compare(table.size() - contentSuffix.size(), contentSuffix.size(), contentSuffix) == 0)
        key = ItemKeyColumn(table.substr(0, table.size() - contentSuffix.size()), true);
    CSqliteQuery query(mConnection);
    query.Prepare(L"SELECT " + column + L" FROM " + table + L" WHERE " + key + L"=" + std::to_wstring(itemId));
    const Result step = query.Execute();
    if (step.mResult == RESULT_ROW)
        query.GetRowText(0, text);
    else if (step.mResult != RESULT_DONE)
        KV_RAISE(step);
}

void CDbTokens::RetrieveFullText(uint32_t itemId, std::wstring* fullText, std::wstring* tags)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbTokens::RetrieveFullText", L"itemId=" + std::to_wstring(itemId));
    SettleHeld();
    if (!fullText && !tags)
        KV_RAISE(Result(ERR_INTERNAL));
    if (tags)
        RetrieveFullTextField(L"c1Tags", itemId, *tags, L"StringsTbl_content");
    if (fullText)
        RetrieveFullTextField(L"c1FullText", itemId, *fullText, L"FullTextTbl_content");
}

void CDbTokens::GetAllTags(WordSet& tags)
{
    KV_ENTRY("Korvel::CDbTokens::GetAllTags");
    SettleHeld();
    CSqliteQuery query(mConnection);
    query.Prepare(L"SELECT DISTINCT StringsTbl.Tags FROM StringsTbl, Items WHERE StringsTbl." +
                  ItemKeyColumn(L"StringsTbl") + L"=Items.ItemId AND Items.Status=" +
                  std::to_wstring(static_cast<int32_t>(IItem::NORMAL)));
    Result step;
    while ((step = query.Execute()).mResult == RESULT_ROW)
    {
        std::wstring stored;
        query.GetRowText(0, stored);
        WordSet words;
        ToUniqueTokens(stored, L' ', &words, nullptr);
        for (std::wstring word : words)
        {
            UnprepareTags(word);
            tags.insert(std::move(word));
        }
    }
    if (step.mResult != RESULT_DONE)
        KV_RAISE(step);
}

void CDbTokens::GetAttrInfo(std::vector<CDbBackend::AttrInfo>& info)
{
    KV_ENTRY("Korvel::CDbTokens::GetAttrInfo");
    for (const wchar_t* table : {L"FullTextTbl", L"StringsTbl"})
    {
        for (const CDbUtil::TableColumn& column : CDbUtil::ReadTableColumns(table, mConnection))
        {
            const std::wstring& name = column.name;
            std::wstring type = column.type;
            // FTS3 declares its columns without types: every one holds text.
            if (type.empty())
                type = L"text";
            if (name == L"ItemId" || name == L"KeyText")
                continue;
            CDbBackend::AttrInfo attr;
            attr.mType = CDbBackend::AttrInfo::TypeFromString(type);
            attr.mTable = table;
            attr.mColumn = name;
            info.push_back(attr);
        }
    }
}

void CDbTokens::Optimize()
{
    KV_ENTRY("Korvel::CDbTokens::Optimize");
    CDbUtil::ExecSql(L"SELECT optimize(FullTextTbl) FROM FullTextTbl LIMIT 1;", mConnection);
}

namespace
{
std::wstring MapTable(const std::wstring& table)
{
    return L"temp." + table + L"_ItemRows";
}

} // namespace

CDbTokens::KeyState& CDbTokens::StateOf(const std::wstring& table)
{
    if (table == L"FullTextTbl")
        return mFullTextKey;
    if (table == L"StringsTbl")
        return mStringsKey;
    KV_RAISE(Result(ERR_INTERNAL));
}

CDbTokens::KeyState CDbTokens::CheckKeys(const std::wstring& table)
{
    KV_DETAIL_ENTRY("Korvel::CDbTokens::CheckKeys");
    KeyState& state = StateOf(table);
    if (state != KeyState::UNCHECKED)
        return state;
    // IS NOT compares types too: an item id stored as text never matched an integer id before
    // either, so such a row keeps the table on the old lookups. Within one open nothing can make a
    // keyed table unkeyed: only this back end writes the file, and only keyed rows.
    CSqliteQuery query(mConnection);
    query.Prepare(L"SELECT 1 FROM " + table + L"_content WHERE docid IS NOT c0ItemId LIMIT 1");
    const Result step = query.Execute();
    if (step.mResult != RESULT_ROW && step.mResult != RESULT_DONE)
        KV_RAISE(step);
    if (step.mResult == RESULT_DONE)
        state = KeyState::DOCID;
    else if (HasItemIdIndex(table))
        state = KeyState::INDEXED;
    else if (!mReadOnly && MakeItemIdIndex(table))
        state = KeyState::INDEXED;
    else if (mReadOnly)
    {
        // Nothing writes a read-only file while it is open, so the map stays true for the whole open.
        // Of rows that share an item id the first one counts, as the join on ItemId found it first.
        CDbUtil::ExecSql(L"CREATE TEMP TABLE IF NOT EXISTS " + table +
                             L"_ItemRows (ItemId INTEGER PRIMARY KEY, RowId INTEGER); DELETE FROM " +
                             MapTable(table) + L"; INSERT OR IGNORE INTO " + MapTable(table) +
                             L" (ItemId, RowId) SELECT CAST(ItemId AS INTEGER), docid FROM " + table +
                             L" WHERE ItemId=CAST(ItemId AS INTEGER) ORDER BY docid",
                         mConnection);
        state = KeyState::MAPPED;
    }
    else
        state = KeyState::SCAN;
    KV_LOG(LOG_DETAIL) << table
                       << (state == KeyState::DOCID     ? L" rows are keyed by docid"
                           : state == KeyState::INDEXED ? L" rows are found through the item id index"
                           : state == KeyState::MAPPED  ? L" rows are found through a map"
                                                        : L" rows are found by ItemId");
    return state;
}

bool CDbTokens::HasItemIdIndex(const std::wstring& table)
{
    CSqliteQuery query(mConnection);
    query.Prepare(L"SELECT 1 FROM sqlite_master WHERE type='index' AND name='" + ItemIdIndex(table) + L"'");
    const Result step = query.Execute();
    if (step.mResult != RESULT_ROW && step.mResult != RESULT_DONE)
        KV_RAISE(step);
    return step.mResult == RESULT_ROW;
}

bool CDbTokens::MakeItemIdIndex(const std::wstring& table)
{
    KV_ENTRY_ARGS("Korvel::CDbTokens::MakeItemIdIndex", L"table=" + table);
    // An index on the content rows keeps every row, its docid and its tokens as the other program
    // wrote them (re-keying them re-tokenized every text, seconds for a large file), and the full-text
    // engine keeps it up to date like any index of an ordinary table.
    try
    {
        CDbUtil::ExecSql(L"SAVEPOINT ItemIdIndex; CREATE INDEX IF NOT EXISTS " + ItemIdIndex(table) + L" ON " +
                             table + L"_content(c0ItemId); RELEASE ItemIdIndex",
                         mConnection);
        mBackend.ClearSchemaCache();
    }
    catch (const Result&)
    {
        // The file stays as it was; its lookups stay on ItemId.
        CDbUtil::ExecSql(L"ROLLBACK TO ItemIdIndex; RELEASE ItemIdIndex", mConnection, true);
        return false;
    }
    KV_LOG(LOG_MINOR) << table << L" rows indexed by item id";
    return true;
}

bool CDbTokens::IsKeyedByDocid(const std::wstring& table)
{
    KV_DETAIL_ENTRY("Korvel::CDbTokens::IsKeyedByDocid");
    return CheckKeys(table) == KeyState::DOCID;
}

std::wstring CDbTokens::ItemKeyColumn(const std::wstring& table, bool contentTable)
{
    KV_DETAIL_ENTRY("Korvel::CDbTokens::ItemKeyColumn");
    if (IsKeyedByDocid(table))
        return L"docid";
    return contentTable ? L"c0ItemId" : L"ItemId";
}

std::wstring CDbTokens::ItemRows(const std::wstring& table, const std::wstring& id)
{
    KV_DETAIL_ENTRY("Korvel::CDbTokens::ItemRows");
    switch (CheckKeys(table))
    {
    case KeyState::DOCID:
        return L"docid=" + id;
    case KeyState::INDEXED:
        return L"docid IN " + RowsOfIds(table, {id});
    default:
        return L"ItemId=" + id;
    }
}

std::wstring CDbTokens::ItemJoin(const std::wstring& table)
{
    KV_DETAIL_ENTRY("Korvel::CDbTokens::ItemJoin");
    switch (CheckKeys(table))
    {
    case KeyState::DOCID:
        return table + L".docid=Items.ItemId";
    case KeyState::INDEXED:
        // The plus keeps the comparison without affinity, as the index compares.
        return table + L".docid IN " + RowsOfIds(table, {L"+Items.ItemId"});
    case KeyState::MAPPED:
        return table + L".docid=(SELECT RowId FROM " + MapTable(table) + L" WHERE ItemId=Items.ItemId)";
    default:
        return table + L".ItemId=Items.ItemId";
    }
}

void CDbTokens::PrepareKeys(bool readOnly)
{
    KV_ENTRY_ARGS("Korvel::CDbTokens::PrepareKeys", std::wstring(L"readOnly=") + (readOnly ? L"1" : L"0"));
    mReadOnly = readOnly;
    if (readOnly)
        return;
    // Settled inside the open's transaction, so that the item id index of a file written elsewhere is
    // made, or not, with the open.
    for (const wchar_t* table : {L"FullTextTbl", L"StringsTbl"})
    {
        if (mBackend.HasTable(table))
            CheckKeys(table);
    }
}

} // namespace Korvel
