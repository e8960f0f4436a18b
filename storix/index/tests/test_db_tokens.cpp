// The index tables on a real database file: the rows an item gets, what a write, a revision, a copy and
// a purge do to them, and the lists read back from them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "db_items.h"
#include "db_tokens.h"
#include "locale_scope.h"
#include "opened_database.h"
#include "search_conditions.h"
#include "sqlite_query.h"
#include "temp_database.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{
// Adds items to a real database file, calls the index object directly and compares the rows it
// leaves with expected stored forms. Add inserts the Items row first, because that gives the item
// the id its index rows carry, and then the index rows. The checks read the content tables by
// plain SQL, so they do not depend on the retrieval methods under test. One test goes through the
// facade instead, to cover adding and searching together.
class DbTokensTest : public ::testing::Test
{
protected:
    CDbTokens& Tokens() { return *mDb.Backend().GetTokens(); }

    // An item with its Items row (the index rows need its id) and its index rows.
    Item Add(const std::wstring& title, const std::wstring& tags, const std::wstring& fullText, uint32_t parent = 0)
    {
        Item item;
        item.KeyText_() = title;
        item.Tags_() = tags;
        item.FullText_() = fullText;
        item.ParentId_() = parent;
        mDb.Backend().GetItems()->AddItem(item);
        Tokens().AddItem(item);
        return item;
    }

    std::wstring Stored(const wchar_t* column, const wchar_t* table, uint32_t id)
    {
        // FTS3 names the columns of a content table by position and name, so ItemId, the first
        // column, is "c0ItemId" there.
        return mDb.Text(std::wstring(L"SELECT ") + column + L" FROM " + table + L" WHERE c0ItemId=" +
                        std::to_wstring(id));
    }
    std::wstring FullText(uint32_t id) { return Stored(L"c1FullText", L"FullTextTbl_content", id); }
    std::wstring Tags(uint32_t id) { return Stored(L"c1Tags", L"StringsTbl_content", id); }
    std::wstring Title(uint32_t id) { return Stored(L"c2KeyText", L"StringsTbl_content", id); }
    std::wstring Rows(const wchar_t* table, uint32_t id)
    {
        // Counts through the FTS3 table itself, where the column keeps its plain name.
        return mDb.Text(std::wstring(L"SELECT count(*) FROM ") + table + L" WHERE ItemId=" + std::to_wstring(id));
    }

    OpenedDatabase mDb;
};
} // namespace

TEST_F(DbTokensTest, EmptyItemGetsOneRowInEachTableWithEmptyTexts)
{
    // The rows must exist even without texts, since a later write is an UPDATE and would change
    // nothing for an item without a row.
    const Item item = Add(L"", L"", L"");
    EXPECT_EQ(Rows(L"FullTextTbl", item.ItemId_()), L"1");
    EXPECT_EQ(Rows(L"StringsTbl", item.ItemId_()), L"1");
    EXPECT_EQ(FullText(item.ItemId_()), L"");
    EXPECT_EQ(Tags(item.ItemId_()), L"");
    EXPECT_EQ(Title(item.ItemId_()), L"");
}

TEST_F(DbTokensTest, StopWordsFilterFullTextsButNeverTitlesOrTags)
{
    Tokens().SetStopWords(WordSet{L"the"});
    const Item item = Add(L"The end", L"the, Work, My  Project, work", L"The cat's cat, THE end.");
    // Lower-cased and split, the text gives the, cat's, cat, the, end. The stop word goes, and
    // "cat" sorts before "cat's" as its prefix.
    EXPECT_EQ(FullText(item.ItemId_()), L"cat cat's end");
    EXPECT_EQ(Title(item.ItemId_()), L"end the");
    // "Work" and "work" become one tag only after lower-casing, and the two blanks in "My
    // Project" become a single "_".
    EXPECT_EQ(Tags(item.ItemId_()), L"my_project the work");

    // Stop words meet lower-cased words exactly: a capital never matches.
    Tokens().SetStopWords(WordSet{L"The"});
    const Item other = Add(L"", L"", L"The cat's cat, THE end.");
    EXPECT_EQ(FullText(other.ItemId_()), L"cat cat's end the");
}

TEST_F(DbTokensTest, StoredTextsAreFoundByTheFullTextEngine)
{
    const Item item = Add(L"Gr\u00fc\u00dfe aus K\u00f6ln", L"Reise", L"Caf\u00e9 au lait");
    // MATCH looks words up in the engine's term index, which comparing the stored text would not
    // exercise.
    EXPECT_EQ(mDb.Text(L"SELECT ItemId FROM FullTextTbl WHERE FullText MATCH 'caf\u00e9'"),
              std::to_wstring(item.ItemId_()));
    EXPECT_EQ(mDb.Text(L"SELECT ItemId FROM StringsTbl WHERE KeyText MATCH 'k\u00f6ln'"),
              std::to_wstring(item.ItemId_()));
    EXPECT_EQ(mDb.Text(L"SELECT ItemId FROM StringsTbl WHERE Tags MATCH 'reise'"), std::to_wstring(item.ItemId_()));
}

// A host that never sets a locale (or sets "C") stores and finds non-ASCII words as every other does.
TEST_F(DbTokensTest, TheIndexDoesNotDependOnTheProcessLocale)
{
    LocaleScope plain("C");
    CDbBackend& db = mDb.Backend();
    Item item;
    item.KeyText_() = L"K\u00e4se \u00dcbung";
    item.Tags_() = L"\u00c4pfel";
    item.FullText_() = L"Gr\u00fc\u00dfe";
    ASSERT_EQ(db.AddItem(item).mResult, RESULT_OK);
    EXPECT_EQ(Title(item.ItemId_()), L"k\u00e4se \u00fcbung");
    EXPECT_EQ(Tags(item.ItemId_()), L"\u00e4pfel");
    EXPECT_EQ(FullText(item.ItemId_()), L"gr\u00fc\u00dfe");

    std::vector<uint32_t> ids;
    ASSERT_EQ(db.Search(L"\u00dcBUNG", ids, TITLE, 1, {}).mResult, RESULT_OK);
    EXPECT_EQ(ids, std::vector<uint32_t>{item.ItemId_()});
    // Both searches expect the same item, so a hit left over from the first could hide a failure
    // of the second.
    ids.clear();
    ASSERT_EQ(db.Search(L"GR\u00dc\u00dfE", ids, FULL_TEXT, 1, {}).mResult, RESULT_OK);
    EXPECT_EQ(ids, std::vector<uint32_t>{item.ItemId_()});
    // upper2, the engine side of attribute conditions, maps alike.
    EXPECT_EQ(mDb.Text(L"SELECT upper2(KeyText) FROM Items WHERE ItemId=" + std::to_wstring(item.ItemId_())),
              L"K\u00c4SE \u00dcBUNG");
}

TEST_F(DbTokensTest, RetrieveFullTextReadsStoredFormsAndLeavesMissingRowsAlone)
{
    const Item item = Add(L"t", L"Work, a_b", L"it's Bob's");
    std::wstring fullText = L"unchanged";
    std::wstring tags = L"unchanged";
    Tokens().RetrieveFullText(item.ItemId_(), &fullText, &tags);
    // Apostrophes are doubled only inside the SQL literal, so they come back single.
    EXPECT_EQ(fullText, L"bob's it's");
    // Tags come back in stored form here, with "_" still in place and not as a comma list.
    EXPECT_EQ(tags, L"a_b work");

    fullText = L"unchanged";
    tags = L"unchanged";
    // No item has this id, so no row is found and both markers must survive.
    Tokens().RetrieveFullText(item.ItemId_() + 100, &fullText, &tags);
    EXPECT_EQ(fullText, L"unchanged");
    EXPECT_EQ(tags, L"unchanged");
    Tokens().RetrieveFullText(item.ItemId_(), nullptr, &tags);
    EXPECT_EQ(tags, L"a_b work");
    EXPECT_EQ(RaisedBy([&] { Tokens().RetrieveFullText(item.ItemId_(), nullptr, nullptr); }).mResult, ERR_INTERNAL);
}

// One mask with the exact SQL it must produce. The name becomes part of the test's name, so it has
// to be unique and made of letters, digits or underscores.
struct UpdateCase
{
    const char* name;
    int32_t mask;
    std::wstring sql;
};

class GenerateUpdateQueryTest : public DbTokensTest, public ::testing::WithParamInterface<UpdateCase>
{
};

TEST_P(GenerateUpdateQueryTest, UpdatesOnlyTheColumnsOfTheMask)
{
    // Only the SQL text is compared and nothing is run, so no item 5 is needed. Blanks count too,
    // such as the two after SET in the StringsTbl statement.
    EXPECT_EQ(Tokens().GenerateUpdateQuery(L"f", L"t", L"k", 5, GetParam().mask), GetParam().sql);
}

// 0x61 is 0x01 + 0x20 + 0x40, the title, full-text and tag bits, and -1 sets every bit, so both
// must give the same two statements. The full-text statement ends in "; " even when it stands
// alone, because the other one may follow it.
INSTANTIATE_TEST_SUITE_P(
    Masks, GenerateUpdateQueryTest,
    ::testing::Values(
        UpdateCase{"AllThree", 0x61,
                   L"UPDATE FullTextTbl SET FullText='f' WHERE ItemId=5; "
                   L"UPDATE StringsTbl SET  Tags='t',  Keytext='k' WHERE ItemId=5"},
        UpdateCase{"FullTextOnly", 0x20, L"UPDATE FullTextTbl SET FullText='f' WHERE ItemId=5; "},
        UpdateCase{"TagsOnly", 0x40, L"UPDATE StringsTbl SET  Tags='t' WHERE ItemId=5"},
        UpdateCase{"TitleOnly", 0x01, L"UPDATE StringsTbl SET  Keytext='k' WHERE ItemId=5"},
        UpdateCase{"Everything", -1,
                   L"UPDATE FullTextTbl SET FullText='f' WHERE ItemId=5; "
                   L"UPDATE StringsTbl SET  Tags='t',  Keytext='k' WHERE ItemId=5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DbTokensTest, MaskWithoutIndexBitsWritesNothing)
{
    EXPECT_EQ(RaisedBy([&] { Tokens().GenerateUpdateQuery(L"f", L"t", L"k", 5, 0x02); }).mResult, ERR_WRITE_MASK);
    // 0x19E sets several bits but none of 0x01, 0x20 and 0x40, so bits that belong to other parts
    // of an item write must not count.
    EXPECT_EQ(RaisedBy([&] { Tokens().GenerateUpdateQuery(L"f", L"t", L"k", 5, 0x19E); }).mResult, ERR_WRITE_MASK);

    Item item = Add(L"old", L"old", L"old");
    item.KeyText_() = L"new";
    // Never added, so its id is 0, which WriteItem takes as "no revision to fill".
    Item noRevision;
    CapturedLog log(mDb.Dir());
    // Unlike GenerateUpdateQuery, WriteItem does not raise for such a mask: it logs one line and
    // runs no SQL.
    Tokens().WriteItem(noRevision, item, 0x02);
    EXPECT_EQ(log.Count("Nothing to write in db_tokens"), 1u);
    EXPECT_EQ(log.Count("SQL: "), 0u);
    EXPECT_EQ(Title(item.ItemId_()), L"old");
}

TEST_F(DbTokensTest, WriteItemStoresOnlyTheMaskedTexts)
{
    Item item = Add(L"old title", L"old", L"old text");
    item.KeyText_() = L"New Title";
    item.Tags_() = L"New, Tag";
    item.FullText_() = L"new text's";
    Item noRevision;
    // All three texts of the item differ from the stored ones by now, so a write that ignored the
    // mask would show in the title or the full text.
    Tokens().WriteItem(noRevision, item, CDbTokens::WRITE_TAGS);
    EXPECT_EQ(Tags(item.ItemId_()), L"new tag");
    EXPECT_EQ(Title(item.ItemId_()), L"old title");
    EXPECT_EQ(FullText(item.ItemId_()), L"old text");

    Tokens().WriteItem(noRevision, item, CDbTokens::WRITE_KEYTEXT | CDbTokens::WRITE_FULLTEXT);
    EXPECT_EQ(Title(item.ItemId_()), L"new title");
    EXPECT_EQ(FullText(item.ItemId_()), L"new text's");
}

TEST_F(DbTokensTest, RevisionKeepsTheTextsFromBeforeTheWrite)
{
    Tokens().SetStopWords(WordSet{L"and"});
    Item item = Add(L"Title", L"Old Tag, second", L"old words and more");
    Item revision;
    revision.KeyText_() = L"Revision title";
    revision.ParentId_() = item.ItemId_();
    // The revision needs its id before WriteItem, which otherwise would not keep the old texts.
    mDb.Backend().GetItems()->AddItem(revision);

    item.Tags_() = L"fresh";
    item.FullText_() = L"new words";
    // The order inside this call matters: the revision has to get the stored texts before the
    // item's row is overwritten, or it would hold "fresh" and "new words".
    Tokens().WriteItem(revision, item, -1);
    // "and" was dropped when the item was added, and the remaining words are in sorted order:
    // more, old, words.
    EXPECT_EQ(FullText(revision.ItemId_()), L"more old words");
    EXPECT_EQ(Tags(revision.ItemId_()), L"old_tag second");
    EXPECT_EQ(Title(revision.ItemId_()), L"revision title");
    // The revision object also receives the old tags, as a list and in lower case: the stored
    // "old_tag second" becomes "old tag, second".
    EXPECT_EQ(revision.Tags_(), L"old tag, second");
    EXPECT_EQ(FullText(item.ItemId_()), L"new words");
    EXPECT_EQ(Tags(item.ItemId_()), L"fresh");
}

TEST_F(DbTokensTest, CopyGetsTheSourcesTagsAndWordsAndItsOwnTitle)
{
    const Item source = Add(L"Source", L"Work, My  Project, a_b", L"Some words");
    Item copy;
    copy.KeyText_() = L"Copy of it";
    mDb.Backend().GetItems()->AddItem(copy);
    Tokens().CopyItem(copy, source.ItemId_());
    EXPECT_EQ(Tags(copy.ItemId_()), Tags(source.ItemId_()));
    // The source stores "a_b my_project work". The list form turns each "_" into a blank, so the
    // user's own "a_b" reads "a b"; prepared again, it would give "a_b" once more, so list and
    // stored form still agree.
    EXPECT_EQ(copy.Tags_(), L"a b, my project, work");
    EXPECT_EQ(FullText(copy.ItemId_()), L"some words");
    // The title comes from the copy itself, with its words sorted: copy, it, of.
    EXPECT_EQ(Title(copy.ItemId_()), L"copy it of");
}

TEST_F(DbTokensTest, PurgeBranchDeletesTheBranchRowsOnly)
{
    const Item root = Add(L"root", L"", L"a");
    const Item child = Add(L"child", L"", L"b", root.ItemId_());
    const Item other = Add(L"other", L"", L"c");
    // The caller passes the ids of the whole branch, the root's own included.
    Tokens().PurgeBranch(root.ItemId_(), {root.ItemId_(), child.ItemId_()});
    EXPECT_EQ(Rows(L"FullTextTbl", root.ItemId_()), L"0");
    EXPECT_EQ(Rows(L"StringsTbl", child.ItemId_()), L"0");
    EXPECT_EQ(Rows(L"FullTextTbl", other.ItemId_()), L"1");
    EXPECT_EQ(Rows(L"StringsTbl", other.ItemId_()), L"1");

    // The id set also names an existing item, so the refusal must come before any row is deleted;
    // the last check of the test confirms it.
    EXPECT_EQ(RaisedBy([&] { Tokens().PurgeBranch(0, {0, other.ItemId_()}); }).mResult, ERR_ROOT);
    EXPECT_EQ(RaisedBy([&] { Tokens().PurgeBranch(999, {999}); }).mResult, ERR_NOT_FOUND);
    EXPECT_EQ(Rows(L"FullTextTbl", other.ItemId_()), L"1");
}

TEST_F(DbTokensTest, GetAllTagsListsTagsOfNormalItemsOnly)
{
    Add(L"a", L"Work, My  Project", L"");
    Add(L"b", L"work, zeta", L"");
    const Item deleted = Add(L"c", L"binned", L"");
    // Only the Items row changes, and the index still holds "binned". The tag can be left out only
    // by looking at the item's status.
    mDb.Exec(L"UPDATE Items SET Status=2 WHERE ItemId=" + std::to_wstring(deleted.ItemId_()));
    // The preset entry shows that tags are added to the set and do not replace what it holds.
    WordSet tags{L"kept"};
    Tokens().GetAllTags(tags);
    // Tags come back with blanks for "_", and "work", which two items carry, appears once.
    EXPECT_EQ(tags, (WordSet{L"kept", L"my project", L"work", L"zeta"}));
}

TEST_F(DbTokensTest, GetAllTagsIsEmptyWhenEveryTaggedItemIsInTheRecycleBin)
{
    // A normal item without tags has an empty tag text, which must not end up in the set as an
    // empty tag.
    Add(L"a", L"", L"");
    Add(L"b", L"one, two", L"");
    mDb.Exec(L"UPDATE Items SET Status=2 WHERE KeyText='b'");
    WordSet tags;
    Tokens().GetAllTags(tags);
    EXPECT_TRUE(tags.empty());
}

TEST_F(DbTokensTest, AttrInfoListsFullTextAndTagsAsText)
{
    std::vector<CDbBackend::AttrInfo> info;
    Tokens().GetAttrInfo(info);
    // Stops the test here when entries are missing, since the next lines index into the vector.
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info[0].mTable, L"FullTextTbl");
    EXPECT_EQ(info[0].mColumn, L"FullText");
    EXPECT_EQ(info[0].mType, CDbBackend::AttrInfo::TYPE_TEXT);
    EXPECT_EQ(info[1].mTable, L"StringsTbl");
    EXPECT_EQ(info[1].mColumn, L"Tags");
    EXPECT_EQ(info[1].mType, CDbBackend::AttrInfo::TYPE_TEXT);
}

TEST_F(DbTokensTest, OptimizeKeepsEveryRowFindable)
{
    // The first call runs on tables without rows, which must not raise.
    Tokens().Optimize();
    for (int i = 0; i < 30; ++i)
        Add(L"t" + std::to_wstring(i), L"", L"word" + std::to_wstring(i) + L" common");
    Tokens().Optimize();
    // Every item holds "common", so the count drops below 30 if merging loses an entry for any of
    // them.
    EXPECT_EQ(mDb.Text(L"SELECT count(*) FROM FullTextTbl WHERE FullText MATCH 'common'"), L"30");
    EXPECT_EQ(mDb.Text(L"PRAGMA integrity_check"), L"ok");
}

TEST_F(DbTokensTest, CreateTablesOnAFileThatHasThemFails)
{
    // The opened database already has both tables, so creating them again must raise the engine
    // error.
    const Result r = RaisedBy([&] { Tokens().CreateTables(); });
    EXPECT_EQ(r.mResult, ERR_ENGINE);
}
