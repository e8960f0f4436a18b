// Read-only walks of the outline: children, branches, the preview of a tree row's children, ancestors,
// the sibling above an item, and the templates. The branch operations collect their rows through
// GetBranch before they change anything.
#include "db_items.h"

#include <algorithm>

#include "logger.h"
#include "raise.h"
#include "sql_text.h"
#include "sqlite_query.h"

namespace Korvel
{
namespace
{
// The deepest level a walk may list below its start. It bounds the recursion (one open statement
// and one stack frame per level) and ends any walk over a cycle of parent ids in a damaged file.
const uint32_t kMaxBranchDepth = 200;

// Steps the query to its end; the engine's failure is raised.
template <typename OnRow> void ForEachRow(CSqliteQuery& query, OnRow onRow)
{
    Result step;
    while ((step = query.Execute()).mResult == RESULT_ROW)
        onRow();
    if (step.mResult != RESULT_DONE)
        KV_RAISE(step);
}
} // namespace

void CDbItems::GetChildren(uint32_t parentId, std::set<uint32_t>& ids, int32_t statusMask)
{
    // Asked for every item an export or a tree visits: the facade's entry line, with the id, stands for it.
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbItems::GetChildren", L"parentId=" + std::to_wstring(parentId) +
                                                              L", statusMask=" + std::to_wstring(statusMask));
    if (parentId != 0 && !ExistsKept(parentId))
        KV_RAISE(Result(ERR_NOT_FOUND));
    GetAllChildren(parentId, ids, GenerateStatusQuery(statusMask), false, 0);
}

void CDbItems::GetBranch(uint32_t rootId, std::set<uint32_t>& ids, int32_t statusMask)
{
    KV_ENTRY_ARGS("Korvel::CDbItems::GetBranch",
                  L"rootId=" + std::to_wstring(rootId) + L", statusMask=" + std::to_wstring(statusMask));
    if (rootId != 0 && !ExistsKept(rootId))
        KV_RAISE(Result(ERR_NOT_FOUND));
    GetAllChildren(rootId, ids, GenerateStatusQuery(statusMask), true, 0);
}

void CDbItems::GetAllChildren(uint32_t parentId, std::set<uint32_t>& ids, const std::wstring& statusCondition,
                              bool recursive, uint32_t depth)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbItems::GetAllChildren",
                         L"parentId=" + std::to_wstring(parentId) + L", depth=" + std::to_wstring(depth));
    if (depth > kMaxBranchDepth)
        KV_RAISE(Result(ERR_RECURSION));
    const auto take = [&](CSqliteQuery& query)
    {
        uint32_t id = 0;
        query.GetRowUInt(0, id);
        if (id == 0)
            KV_RAISE(Result(ERR_INTERNAL));
        ids.insert(id);
        return id;
    };
    // An export and the tree ask for one level of every item they visit, and a walk asks for every item
    // of the branch: the statement is kept per status condition with the parent bound. The outer level's
    // statement stays open while a child's level is read, so each depth has a copy of its own.
    const CKeptRun query(mBackend.KeptStatementLoggingNumbers(
        L"SELECT ItemId FROM items WHERE ParentId=?1" + statusCondition, recursive ? depth : 0));
    query->BindInt(1, parentId);
    ForEachRow(*query,
               [&]
               {
                   const uint32_t id = take(*query);
                   if (recursive)
                       GetAllChildren(id, ids, statusCondition, recursive, depth + 1);
               });
}

bool CDbItems::ExistsKept(uint32_t itemId)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbItems::ExistsKept", L"itemId=" + std::to_wstring(itemId));
    if (itemId == 0)
    {
        KV_LOG(LOG_DEBUG) << "Return true";
        return true;
    }
    const CKeptRun query(mBackend.KeptStatementLoggingNumbers(L"SELECT ItemId FROM items WHERE ItemId=?1"));
    query->BindInt(1, itemId);
    const bool exists = query->Execute().mResult == RESULT_ROW;
    KV_LOG(LOG_DEBUG) << (exists ? "Return true" : "Return false");
    return exists;
}

void CDbItems::ReserveForChildren(uint32_t parentId, std::vector<Item>& children)
{
    // A record is large: growing the vector row by row moved every record read so far at each doubling and
    // touched fresh memory twice, a large share of a big folder's read.
    const CKeptRun query(mBackend.KeptStatementLoggingNumbers(L"SELECT COUNT(*) FROM items WHERE ParentId=?1"));
    query->BindInt(1, parentId);
    uint32_t rows = 0;
    if (query->Execute().mResult == RESULT_ROW)
        query->GetRowUInt(0, rows);
    children.reserve(children.size() + rows);
}

void CDbItems::PreviewChildren(uint32_t parentId, std::vector<Item>& children, int32_t statusMask,
                               bool withHasChildren)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbItems::PreviewChildren", L"parentId=" + std::to_wstring(parentId) +
                                                                  L", statusMask=" +
                                                                  std::to_wstring(statusMask));
    CSqliteQuery query(mConnection);
    // Whether each child has children of its own comes in the same statement: one query per child
    // cost more than reading the children. Still, the check is a look-up per child, a large share of a
    // big folder's read, so a caller that asks later for the rows it shows goes without it. The rows
    // come in sequence order along the sibling index.
    const std::wstring hasChildren = withHasChildren
                                         ? L"EXISTS (SELECT 1 FROM items WHERE items.ParentId=Child.ItemId" +
                                               GenerateStatusQuery(statusMask) + L")"
                                         : L"0";
    // Each value read is a call into the engine under its lock, the largest share of a row: texts another
    // program left NULL come as empty from the statement itself, so each text is read in one call, and
    // a mask of one status names the status of every row it finds.
    query.Prepare(
        L"SELECT Child.ItemId, IFNULL(Child.KeyText, ''), IFNULL(Child.Formatting, ''), Child.Icon, "
        L"Child.TimeCreated, Child.TimeModified, IFNULL(Child.Author, ''), Child.Status, "
        L"IFNULL(Child.DataType, ''), Child.SeqNumber, " +
        hasChildren + L" FROM items AS Child WHERE Child.ParentId=" + std::to_wstring(parentId) +
        GenerateStatusQuery(statusMask, L"Child") + L" ORDER BY Child.SeqNumber, Child.ItemId");
    const bool oneStatus =
        statusMask == IItem::NORMAL || statusMask == IItem::DELETED || statusMask == IItem::REVISION;
    ReserveForChildren(parentId, children);
    ForEachRow(query,
               [&]
               {
                   // Filled where it stays: moving a record of six texts and a blob costs a share of the
                   // row. A row that fails to read leaves nothing behind.
                   Item& child = children.emplace_back();
                   try
                   {
                       query.GetRowUInt(0, child.ItemId_());
                       query.GetRowText(1, child.KeyText_());
                       query.GetRowText(2, child.Formatting_());
                       query.GetRowUInt(3, child.IconId_());
                       query.GetRowTimestamp(4, child.TimeCreated_());
                       query.GetRowTimestamp(5, child.TimeModified_());
                       query.GetRowText(6, child.Author_());
                       uint32_t status = static_cast<uint32_t>(statusMask);
                       if (!oneStatus)
                           query.GetRowUInt(7, status);
                       child.Status_() = static_cast<IItem::Status>(status);
                       query.GetRowText(8, child.DataType_());
                       query.GetRowUInt(9, child.SeqNumber_());
                       if (withHasChildren)
                       {
                           uint32_t has = 0;
                           query.GetRowUInt(10, has);
                           child.HasChildren_() = has != 0;
                       }
                       child.ParentId_() = parentId;
                   }
                   catch (...)
                   {
                       children.pop_back();
                       throw;
                   }
               });
    // Numbers that read as unsigned in another order (negative ones another program stored) are sorted
    // here; sorting rows that are in order already would copy every one of them.
    const auto bySequence = [](const Item& a, const Item& b) { return a.SeqNumber_() < b.SeqNumber_(); };
    if (!std::is_sorted(children.begin(), children.end(), bySequence))
        std::stable_sort(children.begin(), children.end(), bySequence);
}

bool CDbItems::HasChildren(uint32_t parentId, int32_t statusMask, std::shared_ptr<CSqliteQuery>* kept)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbItems::HasChildren", L"parentId=" + std::to_wstring(parentId) +
                                                              L", statusMask=" + std::to_wstring(statusMask));
    std::shared_ptr<CSqliteQuery> query = kept ? *kept : nullptr;
    if (query)
        query->Rerun();
    else
    {
        query = std::make_shared<CSqliteQuery>(mConnection);
        query->Prepare(L"SELECT ItemId FROM items WHERE ParentId=?1" + GenerateStatusQuery(statusMask) +
                       L" LIMIT 1");
        if (kept)
            *kept = query;
    }
    // An idle kept statement must hold no read lock.
    struct ResetAfterUse
    {
        CSqliteQuery& query;
        ~ResetAfterUse() { query.Reset(); }
    } resetAfterUse{*query};
    query->BindInt(1, parentId);
    const Result step = query->Execute();
    if (step.mResult == RESULT_ROW)
        return true;
    if (step.mResult == RESULT_DONE)
        return false;
    KV_RAISE(step);
}

void CDbItems::GetAllItems(int32_t statusMask, std::vector<uint32_t>& ids)
{
    KV_ENTRY_ARGS("Korvel::CDbItems::GetAllItems", L"statusMask=" + std::to_wstring(statusMask));
    CSqliteQuery query(mConnection);
    query.Prepare(L"SELECT ItemId FROM items WHERE 1=1 " + GenerateStatusQuery(statusMask));
    ForEachRow(query,
               [&]
               {
                   uint32_t id = 0;
                   query.GetRowUInt(0, id);
                   ids.push_back(id);
               });
}

void CDbItems::GetParentChain(uint32_t itemId, std::vector<uint32_t>& ids)
{
    KV_ENTRY_ARGS("Korvel::CDbItems::GetParentChain", L"itemId=" + std::to_wstring(itemId));
    uint32_t current = itemId;
    // An item at level n below the root has n entries; the bound is the one of GetBranch, so that a
    // cycle of parent ids fails instead of looping.
    for (uint32_t entries = 0;; ++entries)
    {
        if (entries == kMaxBranchDepth)
            KV_RAISE(Result(ERR_RECURSION));
        Item item;
        ReadItem(current, item, 0x1);
        KV_LOG(LOG_DEBUG) << "Adding to result: " << item.ParentId_();
        ids.push_back(item.ParentId_());
        if (item.ParentId_() == 0)
            return;
        current = item.ParentId_();
    }
}

void CDbItems::GetUpperNeighbour(uint32_t itemId, uint32_t& neighbourId, int32_t statusMask)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbItems::GetUpperNeighbour", L"itemId=" + std::to_wstring(itemId) +
                                                                    L", itemStatus=" +
                                                                    std::to_wstring(statusMask));
    Item item;
    ReadItem(itemId, item, 0x21);
    uint32_t adjacent = 0;
    if (!GetAdjacentSeqNum(UP, item.ParentId_(), item.SeqNumber_(), statusMask, adjacent))
    {
        KV_LOG(LOG_DEBUG) << "This is an edge item";
        KV_RAISE(Result(RESULT_NO_NEIGHBOUR));
    }
    neighbourId = FindItemBySeqNo(item.ParentId_(), adjacent);
    KV_LOG(LOG_DEBUG) << "OK; return " << neighbourId;
}

void CDbItems::GetAllTemplates(std::vector<uint32_t>& ids)
{
    KV_ENTRY("Korvel::CDbItems::GetAllTemplates");
    CSqliteQuery query(mConnection);
    query.Prepare(L"SELECT ItemId FROM Items WHERE IsTemplate=1 AND Status=1");
    ForEachRow(query,
               [&]
               {
                   uint32_t id = 0;
                   query.GetRowUInt(0, id);
                   ids.push_back(id);
               });
}

} // namespace Korvel
