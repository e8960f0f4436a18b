// A small outline in a real temporary database, whose items differ in the part where the word
// "budget" stands, in type and in state; the search tests run their trees on it.
//
//   A "Budget plan"     content "quarterly numbers"  tags "finance"  RTF
//   ├── B "Notes"       content "budget meeting"                      Text
//   │   └── C "Misc"                                 tags "budget"   Text
//   └── R revision of A (status 4)
//   D "Other budget"                                                  Text
//   E "Budget trash"    (in the recycle bin)                          Text
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "storix/db_backend.h"
#include "storix/records.h"
#include "temp_dir.h"

namespace Korvel::Testing
{

inline constexpr const wchar_t* kRtfType = L"RTF|1B1E8529-0049-8D23-99EB-DAFFC20225D4";
inline constexpr const wchar_t* kTextType = L"Plain Text|49F238EA-38B0-1744-CD64-1947630FA367";

class SearchTestDatabase
{
public:
    explicit SearchTestDatabase(CDbBackend& db) : mDb(db)
    {
        EXPECT_EQ(mDb.OpenDatabase(mDir.WFile("search \u00e4.kvd"), L"").mResult, RESULT_OK);
        Add("A", 0, L"Budget plan", L"quarterly numbers", L"finance", kRtfType);
        Add("B", Id("A"), L"Notes", L"budget meeting", L"", kTextType);
        Add("C", Id("B"), L"Misc", L"", L"budget", kTextType);
        Add("D", 0, L"Other budget", L"", L"", kTextType);
        Add("E", 0, L"Budget trash", L"", L"", kTextType);
        Item a;
        EXPECT_EQ(mDb.ReadItem(Id("A"), a, -1).mResult, RESULT_OK);
        const unsigned char bytes[] = {1, 2, 3};
        a.Data_().SetData(bytes, 3);
        uint32_t revision = 0;
        EXPECT_EQ(mDb.WriteItem(a, 0x10, true, revision).mResult, RESULT_OK);
        mIds["R"] = revision;
        EXPECT_EQ(mDb.DeleteBranch(Id("E")).mResult, RESULT_OK);
    }
    ~SearchTestDatabase() { mDb.CloseDatabase(); }

    uint32_t Add(const std::string& name, uint32_t parent, const std::wstring& title,
                 const std::wstring& content, const std::wstring& tags, const std::wstring& type,
                 int64_t created = 0)
    {
        Item item;
        item.ParentId_() = parent;
        item.KeyText_() = title;
        item.FullText_() = content;
        item.Tags_() = tags;
        item.DataType_() = type;
        item.TimeCreated_() = created;
        item.TimeModified_() = created;
        EXPECT_EQ(mDb.AddItem(item).mResult, RESULT_OK) << name;
        mIds[name] = item.ItemId_();
        return item.ItemId_();
    }

    uint32_t Id(const std::string& name) const { return mIds.at(name); }
    // Names an item a test added itself.
    void Name(const std::string& name, uint32_t id) { mIds[name] = id; }
    std::wstring Path() const { return mDir.WFile("search \u00e4.kvd"); }

    // The names of the items, sorted; an unknown id as "?id".
    std::set<std::string> Names(const std::vector<Item>& items) const
    {
        std::set<std::string> names;
        for (const Item& item : items)
            names.insert(NameOf(item.ItemId_()));
        return names;
    }
    std::string NameOf(uint32_t id) const
    {
        for (const auto& [name, known] : mIds)
            if (known == id)
                return name;
        return "?" + std::to_string(id);
    }

private:
    TempDir mDir;
    CDbBackend& mDb;
    std::map<std::string, uint32_t> mIds;
};

} // namespace Korvel::Testing
