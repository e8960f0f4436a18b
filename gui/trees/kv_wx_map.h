// A two-way map between database ids and the ids a list uses for them on screen (tree nodes, image
// indexes). Both directions are hash maps, so a lookup costs the same however many rows a list holds
// (filling a folder of thousands of children looks up and adds pairs for each) and no walk of the tree
// is ever needed to find a node. Invariant: the two maps hold the same pairs, each id at most once.
//
// Violated preconditions are logged as failed assertions and change nothing.
#pragma once

#include <functional>
#include <unordered_map>

#include "host_assert.h"

namespace Korvel
{

template <typename KvId, typename WxId, typename WxHash = std::hash<WxId>> class CKvWxMap
{
public:
    // The database id of a tree-side id; the empty id (after the logged assertion) when it has none.
    KvId GetKvId(const WxId& wxId) const
    {
        auto i = mMapWxKv.find(wxId);
        if (!KV_CHECK(i != mMapWxKv.end(), "i != mMapWxKv.end()"))
            return KvId();
        return i->second;
    }
    // The tree-side id of a database id; the empty value when it has none.
    WxId GetWxId(const KvId& kvId) const
    {
        auto i = mMapKvWx.find(kvId);
        return i == mMapKvWx.end() ? WxId() : i->second;
    }
    bool TestWxId(const KvId& kvId) const { return mMapKvWx.count(kvId) != 0; }
    // Whether a tree-side id has a pair (for callers that must not trip the assertion of GetKvId).
    bool TestKvId(const WxId& wxId) const { return mMapWxKv.count(wxId) != 0; }

    void AddKvWxPair(const KvId& kvId, const WxId& wxId)
    {
        // One descent per map: a folder of thousands of children adds a pair per child.
        const auto kvWx = mMapKvWx.emplace(kvId, wxId);
        if (!KV_CHECK(kvWx.second, "pKvWxCheck.second == true"))
            return;
        if (!KV_CHECK(mMapWxKv.emplace(wxId, kvId).second, "pWxKvCheck.second == true"))
            mMapKvWx.erase(kvWx.first);
    }
    // Removes the pair found by its tree-side id (the node map's way).
    void DeleteWxKvPair(const WxId& wxId)
    {
        auto i = mMapWxKv.find(wxId);
        if (!KV_CHECK(i != mMapWxKv.end(), "i != mMapWxKv.end()"))
            return;
        auto j = mMapKvWx.find(i->second);
        if (!KV_CHECK(j != mMapKvWx.end(), "j != mMapKvWx.end()"))
            return;
        mMapKvWx.erase(j);
        mMapWxKv.erase(i);
    }
    // Removes the pair found by its database id (the icon map's way).
    void DeleteKvWxPair(const KvId& kvId)
    {
        auto j = mMapKvWx.find(kvId);
        if (!KV_CHECK(j != mMapKvWx.end(), "j != mMapKvWx.end()"))
            return;
        auto i = mMapWxKv.find(j->second);
        if (!KV_CHECK(i != mMapWxKv.end(), "i != mMapWxKv.end()"))
            return;
        mMapWxKv.erase(i);
        mMapKvWx.erase(j);
    }
    void Clear()
    {
        mMapKvWx.clear();
        mMapWxKv.clear();
    }
    size_t PairCount() const { return mMapKvWx.size(); }
    // Room for this many pairs in all, so that adding a folder's thousands of pairs grows no map on the way.
    void Reserve(size_t pairs)
    {
        mMapKvWx.reserve(pairs);
        mMapWxKv.reserve(pairs);
    }

protected:
    std::unordered_map<KvId, WxId> mMapKvWx;
    std::unordered_map<WxId, KvId, WxHash> mMapWxKv;
};

} // namespace Korvel
