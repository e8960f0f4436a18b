// Rows of the index are written as SQL text with literal values; every prepared text has its
// apostrophes doubled by PrepareFulltext, and the statement layer refuses a text holding U+0000.
#include "db_tokens.h"

#include "logger.h"
#include "raise.h"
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
}

void CDbTokens::AddItem(const IItem& item)
{
    KV_ENTRY_ARGS("Korvel::CDbTokens::AddItem", L"item.ItemId_()=" + std::to_wstring(item.ItemId_()));
    const std::wstring fullText = PreparedFullText(item, mStopWords);
    const std::wstring tags = PreparedTags(item);
    const std::wstring title = PreparedTitle(item);
    const std::wstring id = std::to_wstring(item.ItemId_());
    CDbUtil::ExecSql(L"INSERT INTO FullTextTbl (ItemId, FullText) VALUES (" + id + L", '" + fullText + L"'); ",
                     mConnection);
    CDbUtil::ExecSql(L"INSERT INTO StringsTbl (ItemId, Tags, KeyText) VALUES (" + id + L", '" + tags + L"', '" +
                         title + L"'); ",
                     mConnection);
}

std::wstring CDbTokens::GenerateUpdateQuery(const std::wstring& fullText, const std::wstring& tags,
                                            const std::wstring& title, uint32_t itemId, int32_t writeMask)
{
    KV_ENTRY("Korvel::CDbTokens::GenerateUpdateQuery");
    if (!TouchesIndex(writeMask))
        KV_RAISE(Result(ERR_WRITE_MASK));
    const std::wstring id = std::to_wstring(itemId);
    std::wstring sql;
    if (writeMask & WRITE_FULLTEXT)
        sql += L"UPDATE FullTextTbl SET FullText='" + fullText + L"' WHERE ItemId=" + id + L"; ";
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
        sql += L" WHERE ItemId=" + id;
    }
    return sql;
}

void CDbTokens::WriteItem(IItem& revision, const IItem& item, int32_t writeMask)
{
    KV_ENTRY_ARGS("Korvel::CDbTokens::WriteItem", L"item.ItemId_()=" + std::to_wstring(item.ItemId_()) +
                                                      L", writeMask=" + std::to_wstring(writeMask));
    if (!TouchesIndex(writeMask))
    {
        KV_LOG(LOG_DETAIL) << "Nothing to write in db_tokens";
        return;
    }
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
    CDbUtil::ExecSql(GenerateUpdateQuery(fullText, tags, title, item.ItemId_(), writeMask), mConnection);
}

void CDbTokens::CreateRevision(IItem& revision, uint32_t sourceId)
{
    KV_ENTRY_ARGS("Korvel::CDbTokens::CreateRevision", L"sourceId=" + std::to_wstring(sourceId));
    RetrieveFullText(sourceId, &revision.FullText_(), &revision.Tags_());
    UnprepareTags(revision.Tags_());
    AddItem(revision);
}

void CDbTokens::CopyItem(IItem& copy, uint32_t sourceId)
{
    KV_ENTRY_ARGS("Korvel::CDbTokens::CopyItem", L"sourceId=" + std::to_wstring(sourceId));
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
    if (rootId == IItem::ROOT)
        KV_RAISE(Result(ERR_ROOT));
    if (!CDbUtil::ItemExists(rootId, mConnection))
        KV_RAISE(Result(ERR_NOT_FOUND));
    CDbUtil::ExecSqlOnMultipleItems(L"DELETE FROM FullTextTbl WHERE ", mConnection, itemIds);
    CDbUtil::ExecSqlOnMultipleItems(L"DELETE FROM StringsTbl WHERE ", mConnection, itemIds);
}

void CDbTokens::RetrieveFullTextField(const std::wstring& column, uint32_t itemId, std::wstring& text,
                                      const std::wstring& table)
{
    KV_ENTRY_ARGS("Korvel::CDbTokens::RetrieveFullTextField", L"itemId=" + std::to_wstring(itemId));
    CSqliteQuery query(mConnection);
    query.Prepare(L"SELECT " + column + L" FROM " + table + L" WHERE c0ItemId=" + std::to_wstring(itemId));
    const Result step = query.Execute();
    if (step.mResult == RESULT_ROW)
        query.GetRowText(0, text);
    else if (step.mResult != RESULT_DONE)
        KV_RAISE(step);
}

void CDbTokens::RetrieveFullText(uint32_t itemId, std::wstring* fullText, std::wstring* tags)
{
    KV_ENTRY_ARGS("Korvel::CDbTokens::RetrieveFullText", L"itemId=" + std::to_wstring(itemId));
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
    CSqliteQuery query(mConnection);
    query.Prepare(L"SELECT DISTINCT StringsTbl.Tags FROM StringsTbl, Items WHERE StringsTbl.ItemId=Items.ItemId "
                  L"AND Items.Status=" +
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
        CSqliteQuery query(mConnection);
        query.Prepare(std::wstring(L"PRAGMA table_info(") + table + L")");
        Result step;
        while ((step = query.Execute()).mResult == RESULT_ROW)
        {
            std::wstring name;
            std::wstring type;
            StringFromSqliteResult(query, L"name", name);
            StringFromSqliteResult(query, L"type", type);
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
        if (step.mResult != RESULT_DONE)
            KV_RAISE(step);
    }
}

void CDbTokens::Optimize()
{
    KV_ENTRY("Korvel::CDbTokens::Optimize");
    CDbUtil::ExecSql(L"SELECT optimize(FullTextTbl) FROM FullTextTbl LIMIT 1;", mConnection);
}

} // namespace Korvel
