// The back end's side of each workload, through CDbBackend's public operations. The item operations
// of the facade are used where the facade has them; until then (a build of the back end that lacks
// one) the same calls of its table objects inside its own transaction stand in, and the table of
// results says so.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "db_backend.h"
#include "db_items.h"
#include "db_tokens.h"
#include "records.h"
#include "search_conditions.h"

namespace Korvel::Bench
{

template <typename B, typename = void> struct HasAddItem : std::false_type
{
};
template <typename B>
struct HasAddItem<B, std::void_t<decltype(std::declval<B&>().AddItem(std::declval<IItem&>()))>> : std::true_type
{
};

template <typename B, typename = void> struct HasWriteItem : std::false_type
{
};
template <typename B>
struct HasWriteItem<B, std::void_t<decltype(std::declval<B&>().WriteItem(std::declval<const IItem&>(), int32_t(),
                                                                         bool(), std::declval<uint32_t&>()))>>
    : std::true_type
{
};

template <typename B, typename = void> struct HasGetChildren : std::false_type
{
};
template <typename B>
struct HasGetChildren<B, std::void_t<decltype(std::declval<B&>().GetChildren(
                             uint32_t(), std::declval<std::set<uint32_t>&>(), int32_t()))>> : std::true_type
{
};

template <typename B, typename = void> struct HasSearch : std::false_type
{
};
template <typename B>
struct HasSearch<B, std::void_t<decltype(std::declval<B&>().Search(
                        std::declval<const std::wstring&>(), std::declval<std::vector<uint32_t>&>(), SearchMode(),
                        int32_t(), std::declval<const std::set<uint32_t>&>()))>> : std::true_type
{
};

constexpr bool kFacadeAdd = HasAddItem<CDbBackend>::value;
constexpr bool kFacadeWrite = HasWriteItem<CDbBackend>::value;
constexpr bool kFacadeChildren = HasGetChildren<CDbBackend>::value;
constexpr bool kFacadeSearch = HasSearch<CDbBackend>::value;

// Runs the table objects' work the way an operation does: in the re-entrant transaction, rolled back
// on a failure, which is returned.
template <typename Work> Result InTransaction(CDbBackend& db, Work work)
{
    try
    {
        db.GetTransaction().BeginTransaction();
        work();
        db.GetTransaction().Commit();
        return Result(RESULT_OK);
    }
    catch (const Result& failure)
    {
        db.GetTransaction().Rollback();
        return failure;
    }
}

template <typename B = CDbBackend> Result AddItem(B& db, IItem& item)
{
    if constexpr (HasAddItem<B>::value)
        return db.AddItem(item);
    else
        return InTransaction(db,
                             [&]
                             {
                                 db.GetItems()->AddItem(item);
                                 db.GetTokens()->AddItem(item);
                             });
}

template <typename B = CDbBackend> Result WriteItem(B& db, const IItem& item, int32_t mask)
{
    if constexpr (HasWriteItem<B>::value)
    {
        uint32_t revision = 0;
        return db.WriteItem(item, mask, false, revision);
    }
    else
        return InTransaction(db,
                             [&]
                             {
                                 Item revision;
                                 db.GetItems()->WriteItem(item, mask, false, revision);
                                 db.GetTokens()->WriteItem(revision, item, mask);
                             });
}

template <typename B = CDbBackend> Result GetChildren(B& db, uint32_t parent, std::set<uint32_t>& ids)
{
    if constexpr (HasGetChildren<B>::value)
        return db.GetChildren(parent, ids, IItem::NORMAL);
    else
    {
        try
        {
            db.GetItems()->GetChildren(parent, ids, IItem::NORMAL);
            return Result(RESULT_OK);
        }
        catch (const Result& failure)
        {
            return failure;
        }
    }
}

// Not available (code 1024) until the facade has Search.
template <typename B = CDbBackend>
Result Search(B& db, const std::wstring& text, SearchMode mode, std::vector<uint32_t>& ids)
{
    if constexpr (HasSearch<B>::value)
        return db.Search(text, ids, mode, IItem::NORMAL, std::set<uint32_t>());
    else
        return Result(ERR_INTERNAL);
}

} // namespace Korvel::Bench
