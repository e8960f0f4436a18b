// A small outline with every status among the children, for the tree queries and the branch
// operations, and helpers to name its items and to look at the whole Items table.
//
//   root (0)
//   ├── Pä            normal
//   │   ├── c1        normal
//   │   ├── c2        deleted
//   │   │   └── c2a   normal
//   │   ├── c3        normal
//   │   │   └── r3    revision of c3
//   │   └── rP        revision of Pä
//   ├── D             deleted
//   ├── T             normal
//   └── Q             normal
#pragma once

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "items_fixture.h"

namespace Korvel::Testing
{

class TreeFixture : public ItemsFixture
{
protected:
    void SetUp() override
    {
        ItemsFixture::SetUp();
        AddNamed(L"Pä", 0);
        AddNamed(L"D", 0, IItem::DELETED);
        AddNamed(L"T", 0);
        AddNamed(L"Q", 0);
        AddNamed(L"c1", L"Pä");
        AddNamed(L"c2", L"Pä", IItem::DELETED);
        AddNamed(L"c2a", L"c2");
        AddNamed(L"c3", L"Pä");
        AddNamed(L"r3", L"c3", IItem::REVISION);
        AddNamed(L"rP", L"Pä", IItem::REVISION);
    }

    uint32_t AddNamed(const std::wstring& name, uint32_t parent, IItem::Status status = IItem::NORMAL)
    {
        const uint32_t id = Add(parent, name, status);
        mIds[name] = id;
        mNames[id] = name;
        return id;
    }
    uint32_t AddNamed(const std::wstring& name, const std::wstring& parent,
                      IItem::Status status = IItem::NORMAL)
    {
        return AddNamed(name, Id(parent), status);
    }
    uint32_t Id(const std::wstring& name) const { return mIds.at(name); }

    // The names of the ids as a set, so that containers of any order compare with a literal list.
    template <typename Container> std::set<std::wstring> Names(const Container& ids) const
    {
        std::set<std::wstring> names;
        for (uint32_t id : ids)
        {
            const auto found = mNames.find(id);
            names.insert(found == mNames.end() ? L"#" + std::to_wstring(id) : found->second);
        }
        return names;
    }
    static std::set<std::wstring> Split(const std::wstring& blankSeparated)
    {
        std::set<std::wstring> names;
        std::wistringstream in(blankSeparated);
        std::wstring name;
        while (in >> name)
            names.insert(name);
        return names;
    }

    // Every row of Items and Blobs, for checking that a refused operation changed nothing.
    std::wstring Snapshot()
    {
        return mDb.Scalar(
                   L"SELECT group_concat(r, ';') FROM (SELECT ItemId||','||ParentId||','||Status||','||"
                   L"SeqNumber||','||ifnull(IsTemplate,'-') AS r FROM Items ORDER BY ItemId)") +
               L"|" +
               mDb.Scalar(
                   L"SELECT group_concat(ItemId, ',') FROM (SELECT ItemId FROM Blobs ORDER BY ItemId)");
    }
    IItem::Status StatusOf(const std::wstring& name)
    {
        return static_cast<IItem::Status>(std::stoi(Column(Id(name), L"Status")));
    }

    std::map<std::wstring, uint32_t> mIds;
    std::map<uint32_t, std::wstring> mNames;
};

} // namespace Korvel::Testing
