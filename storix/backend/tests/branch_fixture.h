// An opened database with a small outline holding every status, a subscriber that records the
// events, and helpers to name items and look at their rows.
//
//   root (0)
//   ├── P             normal
//   │   ├── c1        normal
//   │   ├── c2        deleted
//   │   │   └── c2a   normal
//   │   ├── c3        normal
//   │   │   └── r3    revision of c3
//   │   └── rP        revision of P
//   ├── D             deleted
//   ├── T             normal
//   └── Q             normal
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "db_backend.h"
#include "db_items.h"
#include "db_tokens.h"
#include "opened_database.h"

namespace Korvel::Testing
{

// Every event as one line of text, in publication order.
class EventRecorder : public ISubscriber
{
public:
    void DbEvent_OnAddItem(const IItem& item) override { Add("add " + std::to_string(item.ItemId_())); }
    void DbEvent_OnDeleteBranch(uint32_t rootId, const std::set<uint32_t>& ids) override
    {
        Add("delete " + std::to_string(rootId) + Ids(ids));
    }
    void DbEvent_OnUndeleteBranch(uint32_t rootId) override { Add("undelete " + std::to_string(rootId)); }
    void DbEvent_OnPurgeBranch(uint32_t rootId, const std::set<uint32_t>& ids) override
    {
        Add("purge " + std::to_string(rootId) + Ids(ids));
    }
    void DbEvent_OnMoveBranch(uint32_t itemId, uint32_t newParentId) override
    {
        Add("move " + std::to_string(itemId) + " " + std::to_string(newParentId));
    }
    void DbEvent_OnCopyBranch(const Item& newRoot) override
    {
        Add("copy " + std::to_string(newRoot.ItemId_()));
    }
    void DbEvent_OnShiftBranch(uint32_t itemId, ShiftMode mode) override
    {
        Add("shift " + std::to_string(itemId) + " " + std::to_string(static_cast<int>(mode)));
    }
    void DbEvent_OnProgress(uint32_t percent) override { Add("progress " + std::to_string(percent)); }
    void DbEvent_OnAddIcon(uint32_t iconId) override { Add("addicon " + std::to_string(iconId)); }
    void DbEvent_OnRemoveIcon(uint32_t iconId) override { Add("removeicon " + std::to_string(iconId)); }

    std::vector<std::string> mEvents;

private:
    void Add(const std::string& line) { mEvents.push_back(line); }
    static std::string Ids(const std::set<uint32_t>& ids)
    {
        std::string text = " {";
        for (uint32_t id : ids)
            text += (text.size() > 2 ? "," : "") + std::to_string(id);
        return text + "}";
    }
};

// A database with its own file, items added through the tables (no events), and named items.
class OutlineDatabase
{
public:
    explicit OutlineDatabase(const std::string& name = "outline.kvd") : mDb(name)
    {
        Backend().AddSubscriber(&mEvents);
    }
    ~OutlineDatabase() { Backend().RemoveSubscriber(&mEvents); }

    CDbBackend& Backend() { return mDb.Backend(); }
    OpenedDatabase& Db() { return mDb; }

    uint32_t Add(const std::wstring& name, uint32_t parent, IItem::Status status = IItem::NORMAL,
                 uint32_t icon = 0)
    {
        Item item;
        item.ParentId_() = parent;
        item.KeyText_() = name;
        item.Status_() = status;
        item.IconId_() = icon;
        item.Author_() = L"O'Brien";
        item.DataType_() = L"RTF|1B1E8529-0049-8D23-99EB-DAFFC20225D4";
        item.FullText_() = L"text of " + name;
        item.Tags_() = L"tag" + name;
        const std::string bytes = "content of " + WideToUtf8(name);
        item.Data_().SetData(reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<int32_t>(bytes.size()));
        Backend().GetItems()->AddItem(item);
        Backend().GetTokens()->AddItem(item);
        mIds[name] = item.ItemId_();
        mNames[item.ItemId_()] = name;
        return item.ItemId_();
    }
    uint32_t Add(const std::wstring& name, const std::wstring& parent, IItem::Status status = IItem::NORMAL)
    {
        return Add(name, Id(parent), status);
    }
    // The outline of the picture above.
    void AddOutline()
    {
        Add(L"P", 0);
        Add(L"D", 0, IItem::DELETED);
        Add(L"T", 0);
        Add(L"Q", 0);
        Add(L"c1", L"P");
        Add(L"c2", L"P", IItem::DELETED);
        Add(L"c2a", L"c2");
        Add(L"c3", L"P");
        Add(L"r3", L"c3", IItem::REVISION);
        Add(L"rP", L"P", IItem::REVISION);
    }

    uint32_t Id(const std::wstring& name) const { return mIds.at(name); }
    std::string Ids(const std::wstring& blankSeparated) const
    {
        std::set<uint32_t> ids;
        std::wistringstream in(blankSeparated);
        std::wstring name;
        while (in >> name)
            ids.insert(Id(name));
        std::string text;
        for (uint32_t id : ids)
            text += (text.empty() ? "" : ",") + std::to_string(id);
        return "{" + text + "}";
    }
    std::string S(const std::wstring& name) const { return std::to_string(Id(name)); }

    std::wstring Text(const std::wstring& sql) { return mDb.Text(sql); }
    // "title:status" of the parent's children of every status in sibling order, blank-separated,
    // with the children of each in brackets.
    std::wstring Tree(uint32_t parent)
    {
        std::wstring text;
        CSqliteQuery query(mDb.Db());
        query.Prepare(L"SELECT ItemId, KeyText, Status FROM Items WHERE ParentId=" + std::to_wstring(parent) +
                      L" AND ItemId!=0 ORDER BY SeqNumber");
        std::vector<std::pair<uint32_t, std::wstring>> rows;
        while (query.Execute().mResult == RESULT_ROW)
        {
            uint32_t id = 0, status = 0;
            std::wstring title;
            query.GetRowUInt(0, id);
            query.GetRowText(1, title);
            query.GetRowUInt(2, status);
            rows.emplace_back(id, title + (status == 1 ? L"" : L":" + std::to_wstring(status)));
        }
        for (const auto& row : rows)
        {
            text += (text.empty() ? L"" : L" ") + row.second;
            const std::wstring below = Tree(row.first);
            if (!below.empty())
                text += L"[" + below + L"]";
        }
        return text;
    }
    // Every row of Items, Blobs and the index tables, to show that a refused operation changed nothing.
    std::wstring Snapshot()
    {
        return Text(L"SELECT ifnull(group_concat(r, ';'), '') FROM (SELECT "
                    L"ItemId||','||ParentId||','||Status||','||"
                    L"SeqNumber||','||Icon AS r FROM Items ORDER BY ItemId)") +
               L"|" + Text(L"SELECT count(*) FROM Blobs") + L"|" + Text(L"SELECT count(*) FROM FullTextTbl") +
               L"|" + Text(L"SELECT count(*) FROM StringsTbl");
    }

    EventRecorder mEvents;

private:
    OpenedDatabase mDb;
    std::map<std::wstring, uint32_t> mIds;
    std::map<uint32_t, std::wstring> mNames;
};

// Switches an error simulation point on for one scope.
class SimulatedError
{
public:
    explicit SimulatedError(unsigned point) : mPoint(point)
    {
        CSimErrors::Instance().SetSimulateErrorOn(point);
    }
    ~SimulatedError() { CSimErrors::Instance().SetSimulateErrorOff(mPoint); }

private:
    unsigned mPoint;
};

} // namespace Korvel::Testing
