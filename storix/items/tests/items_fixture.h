// A new database file with the items tables, and helpers to add items and look at their rows.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "db_items.h"
#include "records.h"
#include "temp_database.h"

namespace Korvel::Testing
{

class ItemsFixture : public ::testing::Test
{
protected:
    void SetUp() override { mItems.CreateTables(); }

    uint32_t Add(uint32_t parent, const std::wstring& title, IItem::Status status = IItem::NORMAL)
    {
        Item item;
        item.ParentId_() = parent;
        item.KeyText_() = title;
        item.Status_() = status;
        item.DataType_() = L"RTF|1B1E8529-0049-8D23-99EB-DAFFC20225D4";
        mItems.AddItem(item);
        return item.ItemId_();
    }
    std::wstring Column(uint32_t id, const std::wstring& column)
    {
        return mDb.Scalar(L"SELECT " + column + L" FROM Items WHERE ItemId=" + std::to_wstring(id));
    }
    uint32_t Seq(uint32_t id) { return static_cast<uint32_t>(std::stoul(Column(id, L"SeqNumber"))); }
    // A chain of the given number of levels below the parent; returns the deepest item.
    uint32_t Chain(uint32_t parent, int levels)
    {
        mDb.Exec(L"BEGIN");
        for (int level = 1; level <= levels; ++level)
            parent = Add(parent, L"level " + std::to_wstring(level));
        mDb.Exec(L"COMMIT");
        return parent;
    }
    // Titles of a parent's normal children in sibling order, separated by blanks.
    std::wstring Order(uint32_t parent)
    {
        return mDb.Scalar(
            L"SELECT group_concat(KeyText, ' ') FROM (SELECT KeyText FROM Items WHERE ParentId=" +
            std::to_wstring(parent) + L" AND Status=1 ORDER BY SeqNumber)");
    }

    TempDatabase mDb;
    CDbItems mItems{mDb.Db(), mDb.Backend()};
};

} // namespace Korvel::Testing
