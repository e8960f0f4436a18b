// The facade's item operations: adding an item, reading chosen attributes through the search
// compiler, writing chosen attributes (optionally keeping the stored content as a revision) and
// making a revision on request. The changing ones run in the shared transaction and publish after
// the commit.
#include <cwctype>
#include <memory>
#include <string>

#include "condition_compiler.h"
#include "db_backend.h"
#include "db_items.h"
#include "db_tokens.h"
#include "logger.h"
#include "raise.h"
#include "search_conditions.h"
#include "sql_text.h"
#include "sqlite_query.h"
#include "transaction_scope.h"

namespace Korvel
{
namespace
{
// Read mask bits.
enum ReadBits : int32_t
{
    READ_PARENTID = 0x1,
    READ_PROPERTIES = 0x2,
    READ_STATUS = 0x4,
    READ_DATATYPE = 0x8,
    READ_TAGS = 0x10,
    READ_SEQNUMBER = 0x20,
    READ_BLOB = 0x40,
    READ_FULLTEXT = 0x80,
    READ_ITEMID = 0x100,
    READ_ISTEMPLATE = 0x200,
    READ_SORTINGORDER = 0x400,
};

// The columns and tables of each read bit, in the order the bits are listed.
struct ReadColumns
{
    int32_t bit;
    std::vector<const wchar_t*> columns;
    const wchar_t* table; // to join to Items, or null
};

const std::vector<ReadColumns>& ReadTable()
{
    static const std::vector<ReadColumns> table = {
        {READ_PARENTID, {L"Items.ParentId"}, nullptr},
        {READ_PROPERTIES,
         {L"Items.KeyText", L"Items.Formatting", L"Items.Icon", L"Items.TimeCreated", L"Items.TimeModified",
          L"Items.Author"},
         nullptr},
        {READ_STATUS, {L"Items.Status"}, nullptr},
        {READ_DATATYPE, {L"Items.DataType"}, nullptr},
        {READ_TAGS, {L"StringsTbl.Tags"}, L"StringsTbl"},
        {READ_SEQNUMBER, {L"Items.SeqNumber"}, nullptr},
        {READ_BLOB, {L"Blobs.TheData"}, L"Blobs"},
        {READ_FULLTEXT, {L"FullTextTbl.FullText"}, L"FullTextTbl"},
        {READ_ITEMID, {L"Items.ItemId"}, nullptr},
        {READ_ISTEMPLATE, {L"Items.IsTemplate"}, nullptr},
        {READ_SORTINGORDER, {L"Items.SortingOrder"}, nullptr},
    };
    return table;
}

void SimulatedFailure(unsigned point)
{
    if (CSimErrors::Instance().GetSimulateErrorOn(point))
        KV_RAISE(Result(ERR_SIMULATED));
}

// The checks that come before the transaction of an add or a write.
Result CheckLiveItem(const IItem& item)
{
    if (item.Status_() != IItem::NORMAL)
        return Result(ERR_STATUS);
    if (!CheckMetaStringLength(item))
        return Result(ERR_STRING_TOO_LONG);
    return Result(RESULT_OK);
}
} // namespace

Result CDbBackend::AddItem(IItem& item)
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::AddItem", L"item.ItemId_()=" + std::to_wstring(item.ItemId_()) +
                                                       L", item.ParentId_()=" +
                                                       std::to_wstring(item.ParentId_()));
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    const Result checked = CheckLiveItem(item);
    if (IsError(checked))
        return checked;
    bool outermost = false;
    try
    {
        CTransactionScope transaction(mTransaction);
        if (item.KeyText_().empty())
            item.KeyText_() = L"-";
        mItems->AddItem(item);
        SimulatedFailure(CSimErrors::ADD_ITEM);
        outermost = transaction.IsOutermost();
        // Added directly in a batch (an import), the item's index rows wait for its first write.
        if (outermost && mTransaction.IsBatchOpen())
            mTokens->AddItemHeld(item);
        else
            mTokens->AddItem(item);
        transaction.Commit();
    }
    catch (const Result& failure)
    {
        return failure;
    }
    // Inside another operation (a paste, a copy) that operation publishes its own event.
    if (outermost)
        mPublisher.OnAddItem(item);
    return Result(RESULT_OK);
}

Result CDbBackend::AddItem(const IItem& item, uint32_t parentId, IItem& newItem)
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::AddItem", L"item.ItemId_()=" + std::to_wstring(item.ItemId_()) +
                                                       L", parentId=" + std::to_wstring(parentId));
    KV_LOG(LOG_DETAIL) << "This is the const overloaded ADDItem";
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    newItem.Assign(item);
    newItem.ParentId_() = parentId;
    return AddItem(newItem);
}

Result CDbBackend::ReadItem(uint32_t itemId, IItem& item, int32_t readMask) const
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::ReadItem",
                    L"itemId=" + std::to_wstring(itemId) + L", readWhat=" + std::to_wstring(readMask));
    // Only the tags and the full text are read from the index tables.
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION, (readMask & (READ_TAGS | READ_FULLTEXT)) != 0);
        IsError(closed))
        return closed;
    if (readMask == 0 || readMask >= 2048)
        return Result(ERR_READ_MASK);
    try
    {
        // The statement compiled for the mask is kept for the next reads, with the item id bound.
        std::shared_ptr<CSqliteQuery>& kept = mSchema.reads[readMask & 0x7FF];
        if (kept)
            kept->Rerun();
        else
        {
            // The statement serves every id, so it is compiled for id 0 and the id is bound: the
            // condition holds 32 signed bits, which would turn ids from 2^31 on negative.
            CAttrConditionLong byId(L"ItemId", L"Items", 0, CAttrConditionLong::EQUAL);
            // Files made for the items table alone (and files of other programs) may lack the index
            // tables; a read leaves their columns out instead of failing.
            for (const ReadColumns& read : ReadTable())
            {
                if ((readMask & read.bit) == 0 || (read.table && !HasTable(read.table)))
                    continue;
                for (const wchar_t* column : read.columns)
                    byId.NeedAttr(column);
                if (read.table)
                    byId.NeedTable(read.table);
            }
            CSqliteQuery views(mConnection);
            std::wstring sql = ConditionToSql(views, *this, byId);
            // The compiler writes the id as a literal; the kept statement takes it as parameter 1.
            const std::wstring literal = L" WHERE Items.ItemId=0";
            const size_t at = sql.find(literal);
            const size_t end = at + literal.size();
            if (at == std::wstring::npos ||
                (end < sql.size() && std::iswdigit(static_cast<wint_t>(sql[end]))))
                KV_RAISE(Result(ERR_INTERNAL));
            sql.replace(at, literal.size(), L" WHERE Items.ItemId=?1");
            auto prepared = std::make_shared<CSqliteQuery>(mConnection);
            prepared->Prepare(sql);
            kept = prepared;
        }
        const std::shared_ptr<CSqliteQuery> query = kept;
        // An idle kept statement must hold no read lock.
        struct ResetAfterUse
        {
            CSqliteQuery& query;
            ~ResetAfterUse() { query.Reset(); }
        } resetAfterUse{*query};
        query->BindInt(1, itemId);
        Item* target = dynamic_cast<Item*>(&item);
        if (!target)
            KV_RAISE(Result(ERR_TYPECAST));
        const Result step = query->Execute();
        if (step.mResult == RESULT_ROW)
        {
            target->FromSqliteResult(*query);
            return Result(RESULT_OK);
        }
        if (step.mResult == RESULT_DONE)
            KV_RAISE(Result(ERR_NOT_FOUND));
        return step;
    }
    catch (const Result& failure)
    {
        return failure;
    }
}

Result CDbBackend::WriteItem(const IItem& item, int32_t writeMask, bool createRevision, uint32_t& revisionId)
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::WriteItem",
                    L"item.ItemId_()=" + std::to_wstring(item.ItemId_()) + L", writeWhat=" +
                        std::to_wstring(writeMask) + L", createRevision=" + (createRevision ? L"1" : L"0"));
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    // The held rows of this item are written by its index write; a revision copies them.
    const bool keepHeld = !createRevision && mTokens && mTokens->IsHeld(item.ItemId_());
    if (const Result closed = CheckOpen(OpenNeed::TABLES, !keepHeld); IsError(closed))
        return closed;
    const Result checked = CheckLiveItem(item);
    if (IsError(checked))
        return checked;
    try
    {
        CTransactionScope transaction(mTransaction);
        Item revision;
        mItems->WriteItem(item, writeMask, createRevision, revision);
        SimulatedFailure(CSimErrors::WRITE_ITEM);
        revisionId = revision.ItemId_();
        // Every item has its index rows, revisions included: a revision made by a content-only write
        // gets a copy of them too, so that it can be read and found like any other item.
        if (revision.ItemId_() != 0 &&
            (writeMask & (CDbTokens::WRITE_KEYTEXT | CDbTokens::WRITE_FULLTEXT | CDbTokens::WRITE_TAGS)) == 0)
            mTokens->CreateRevision(revision, item.ItemId_());
        mTokens->WriteItem(revision, item, writeMask);
        transaction.Commit();
    }
    catch (const Result& failure)
    {
        return failure;
    }
    const Item* written = dynamic_cast<const Item*>(&item);
    if (written)
        mPublisher.OnWriteItem(*written, writeMask);
    else
    {
        Item copy;
        copy.Assign(item);
        mPublisher.OnWriteItem(copy, writeMask);
    }
    return Result(RESULT_OK);
}

Result CDbBackend::CreateRevision(const IItem& item, IItem& revision)
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::CreateRevision",
                    L"item.ItemId_()=" + std::to_wstring(item.ItemId_()));
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    if (item.Status_() != IItem::NORMAL)
        return Result(ERR_STATUS);
    try
    {
        CTransactionScope transaction(mTransaction);
        mItems->CreateRevision(item, revision);
        mTokens->CreateRevision(revision, item.ItemId_());
        transaction.Commit();
    }
    catch (const Result& failure)
    {
        return failure;
    }
    return Result(RESULT_OK);
}

} // namespace Korvel
