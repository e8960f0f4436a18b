// The manual order of siblings: reading the largest, the adjacent and a given sequence number, and the
// shift that exchanges two siblings' numbers.
#include "db_items.h"

#include "logger.h"
#include "raise.h"
#include "sql_text.h"
#include "sqlite_query.h"

namespace Korvel
{

CDbItems_Seq::CDbItems_Seq(sqlite3* connection, const CDbBackend& backend)
    : mConnection(connection), mBackend(backend)
{
    KV_ENTRY("Korvel::CDbItems_Seq::CDbItems_Seq");
}

void CDbItems_Seq::ReadItem(uint32_t itemId, IItem& item, int32_t readMask)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbItems_Seq::ReadItem", L"itemId=" + std::to_wstring(itemId));
    const Result r = mBackend.ReadItem(itemId, item, readMask);
    if (IsError(r))
        KV_RAISE(r);
}

uint32_t CDbItems_Seq::GetMaxSeqNumberOfChildren(uint32_t parentId)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbItems_Seq::GetMaxSeqNumberOfChildren", L"itemId=" + std::to_wstring(parentId));
    // Every add asks it, so the statement is kept with the parent as its parameter.
    const CKeptRun query(mBackend.KeptStatement(L"SELECT max(SeqNumber) FROM items WHERE ParentId=?1"));
    query->BindInt(1, parentId);
    const Result r = query->Execute();
    if (r.mResult == RESULT_ROW)
    {
        uint32_t max = 0;
        query->GetRowUInt(0, max); // NULL, for a parent without children, reads 0
        KV_LOG(LOG_DEBUG) << "returns " << max;
        return max;
    }
    if (r.mResult == RESULT_DONE)
        KV_RAISE(Result(ERR_INTERNAL));
    return 0;
}

bool CDbItems_Seq::Exists(uint32_t itemId)
{
    // CDbUtil::ItemExists with a kept statement: adds and writes ask for every item.
    if (itemId == 0)
        return true;
    const CKeptRun query(mBackend.KeptStatement(L"SELECT ItemId FROM items WHERE ItemId=?1"));
    query->BindInt(1, itemId);
    return query->Execute().mResult == RESULT_ROW;
}

bool CDbItems_Seq::GetAdjacentSeqNum(ShiftMode mode, uint32_t parentId, uint32_t seqNumber,
                                     int32_t statusMask, uint32_t& adjacent)
{
    // One statement of a placing read: its lines are debug lines, the operation logs its own.
    KV_DETAIL_ENTRY("Korvel::CDbItems_Seq::GetAdjacentSeqNum");
    std::wstring sql;
    if (mode == UP)
    {
        KV_LOG(LOG_DEBUG) << "Shift mode is up";
        sql = L"SELECT SeqNumber FROM items WHERE ParentId=" + std::to_wstring(parentId) + L" AND SeqNumber<" +
              std::to_wstring(seqNumber) + GenerateStatusQuery(statusMask) + L" ORDER BY SeqNumber DESC LIMIT 1";
    }
    else if (mode == DOWN)
    {
        KV_LOG(LOG_DEBUG) << "Shift mode is down";
        sql = L"SELECT SeqNumber FROM items WHERE ParentId=" + std::to_wstring(parentId) + L" AND SeqNumber>" +
              std::to_wstring(seqNumber) + GenerateStatusQuery(statusMask) + L" ORDER BY SeqNumber LIMIT 1";
    }
    else
    {
        KV_RAISE(Result(ERR_SHIFT_MODE));
    }
    CSqliteQuery query(mConnection);
    query.Prepare(sql);
    // The nearest sibling is one step along the (ParentId, SeqNumber) index, however many siblings
    // lie before it.
    const Result r = query.Execute();
    if (r.mResult == RESULT_ROW)
    {
        uint32_t number = 0;
        query.GetRowUInt(0, number);
        KV_LOG(LOG_DEBUG) << "Adjacent seq number is " << number;
        adjacent = number;
        return true;
    }
    if (r.mResult == RESULT_DONE)
    {
        KV_LOG(LOG_DEBUG) << "No results from query. This is topmost (bottommost) item. Return false.";
        return false;
    }
    KV_RAISE(r);
}

uint32_t CDbItems_Seq::FindItemBySeqNo(uint32_t parentId, uint32_t seqNo)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbItems_Seq::FindItemBySeqNo",
                         L"parent=" + std::to_wstring(parentId) + L", seqNo=" + std::to_wstring(seqNo));
    CSqliteQuery query(mConnection);
    query.Prepare(L"SELECT ItemId FROM items WHERE ParentId=" + std::to_wstring(parentId) +
                  L" AND SeqNumber=" + std::to_wstring(seqNo));
    if (query.Execute().mResult != RESULT_ROW)
        KV_RAISE(Result(ERR_INTERNAL));
    uint32_t id = 0;
    query.GetRowUInt(0, id);
    KV_LOG(LOG_DEBUG) << "return " << id;
    return id;
}

void CDbItems_Seq::ExchangeSeqNumbers(uint32_t itemA, uint32_t itemB, uint32_t seqA, uint32_t seqB)
{
    KV_ENTRY("Korvel::CDbItems_Seq::ExchangeSeqNumbers");
    KV_LOG(LOG_DETAIL) << "Parameters: " << itemA << ", " << itemB << ", " << seqA << ", " << seqB;
    CDbUtil::ExecSql(L"UPDATE Items SET SeqNumber=" + std::to_wstring(seqB) + L" WHERE ItemId=" +
                         std::to_wstring(itemA) + L"; " + L"UPDATE Items SET SeqNumber=" +
                         std::to_wstring(seqA) + L" WHERE ItemId=" + std::to_wstring(itemB) + L"; ",
                     mConnection);
}

bool CDbItems_Seq::ShiftBranch(uint32_t itemId, ShiftMode mode)
{
    KV_ENTRY_ARGS("Korvel::CDbItems_Seq::ShiftBranch",
                  L"itemId=" + std::to_wstring(itemId) + L", mode=" + std::to_wstring(mode));
    Item item;
    ReadItem(itemId, item, 0x21);
    uint32_t neighbourSeq = 0;
    // Only normal siblings count: deleted ones and revisions keep their numbers.
    if (!GetAdjacentSeqNum(mode, item.ParentId_(), item.SeqNumber_(), IItem::NORMAL, neighbourSeq))
    {
        KV_LOG(LOG_DETAIL) << "Can't shift";
        return false;
    }
    const uint32_t neighbour = FindItemBySeqNo(item.ParentId_(), neighbourSeq);
    ExchangeSeqNumbers(itemId, neighbour, item.SeqNumber_(), neighbourSeq);
    return true;
}

} // namespace Korvel
