// One opened database with a small outline whose items differ in every searchable part, shared by
// the search tests. Items are named by letter; the names map to their ids.
//
//   A  "Cats and Dogs"   full text "The quick brown fox jumps"  tags "Work, My Project"  RTF
//   ├── B "Dog house"     "cats sleep all day"      "work"            Text   author O'Brien
//   │   └── C "Kitten Ärger" "dogs bark loudly"    "my project x"    Text   author "100% sure"
//   ├── E "Elephant"      "cats and dogs together"  "cat, t"          It's "odd"
//   └── R  revision of A (status 4)
//   F "Fish"              "fish swim"               "c*t"             Text   sorting order 2
//   G "Gecko"             "lizards"                 "[x]"
//   H "Hidden"            ""                        "x"               template
//   D "Deleted cats"      "cats deleted"            "work"            (in the recycle bin)
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "db_backend.h"
#include "opened_database.h"
#include "search_conditions.h"

namespace Korvel::Testing
{

struct FixtureItem
{
    std::string name;
    std::string parent; // "" for the root
    std::wstring title;
    std::wstring fullText;
    std::wstring tags;
    std::wstring dataType;
    uint32_t icon;
    std::wstring author;
    int64_t created;
};

class SearchDatabase
{
public:
    SearchDatabase()
    {
        const std::vector<FixtureItem> items = {
            {"A", "", L"Cats and Dogs", L"The quick brown fox jumps", L"Work, My Project", L"RTF", 3, L"Anna",
             1000},
            {"B", "A", L"Dog house", L"cats sleep all day", L"work", L"Text", 5, L"O'Brien", 2000},
            {"C", "B", L"Kitten \u00c4rger", L"dogs bark loudly", L"my project x", L"Text", 7, L"100% sure",
             3000},
            {"E", "A", L"Elephant", L"cats and dogs together", L"cat, t", L"It's \"odd\"", 9,
             L"'); DROP TABLE Items; --", 4000},
            {"F", "", L"Fish", L"fish swim", L"c*t", L"Text", 1, L"", 5000},
            {"G", "", L"Gecko", L"lizards", L"[x]", L"", 11, L"", 6000},
            {"H", "", L"Hidden", L"", L"x", L"", 12, L"", 7000},
            {"D", "", L"Deleted cats", L"cats deleted", L"work", L"", 13, L"", 8000},
        };
        CDbBackend& db = mDb.Backend();
        for (const FixtureItem& f : items)
        {
            Item item;
            item.ParentId_() = f.parent.empty() ? 0 : mIds.at(f.parent);
            item.KeyText_() = f.title;
            item.FullText_() = f.fullText;
            item.Tags_() = f.tags;
            item.DataType_() = f.dataType;
            item.IconId_() = f.icon;
            item.Author_() = f.author;
            item.TimeCreated_() = f.created;
            item.TimeModified_() = f.created;
            EXPECT_EQ(db.AddItem(item).mResult, RESULT_OK) << f.name;
            mIds[f.name] = item.ItemId_();
        }
        Item f;
        EXPECT_EQ(db.ReadItem(Id("F"), f, -1).mResult, RESULT_OK);
        f.SortingOrder_() = 2;
        uint32_t none = 0;
        EXPECT_EQ(db.WriteItem(f, 0x100, false, none).mResult, RESULT_OK);
        Item h;
        EXPECT_EQ(db.ReadItem(Id("H"), h, -1).mResult, RESULT_OK);
        h.IsTemplate_() = true;
        EXPECT_EQ(db.WriteItem(h, 0x80, false, none).mResult, RESULT_OK);
        Item a;
        EXPECT_EQ(db.ReadItem(Id("A"), a, -1).mResult, RESULT_OK);
        const unsigned char bytes[] = {1, 2, 3};
        a.Data_().SetData(bytes, 3);
        uint32_t revision = 0;
        EXPECT_EQ(db.WriteItem(a, 0x10, true, revision).mResult, RESULT_OK);
        mIds["R"] = revision;
        EXPECT_EQ(db.DeleteBranch(Id("D")).mResult, RESULT_OK);
    }

    CDbBackend& Backend() { return mDb.Backend(); }
    OpenedDatabase& Db() { return mDb; }
    uint32_t Id(const std::string& name) const { return mIds.at(name); }

    // The names of the items, sorted.
    std::set<std::string> Names(const std::vector<Item>& items) const
    {
        std::set<std::string> names;
        for (const Item& item : items)
        {
            std::string name = "?" + std::to_string(item.ItemId_());
            for (const auto& [n, id] : mIds)
            {
                if (id == item.ItemId_())
                    name = n;
            }
            names.insert(name);
        }
        return names;
    }

private:
    OpenedDatabase mDb{"search \u00e4.kvd"};
    std::map<std::string, uint32_t> mIds;
};

} // namespace Korvel::Testing
