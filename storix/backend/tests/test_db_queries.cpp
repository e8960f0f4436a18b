// The facade's read-only queries: argument checks, forwarding, searches, stop words and attributes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "db_backend.h"
#include "db_backend_testing.h"
#include "opened_database.h"
#include "records.h"
#include "search_conditions.h"
#include "sqlite_query.h"

namespace Korvel::Testing
{
namespace
{

// A status condition that refuses every row once the statement has found it.
class RefuseEveryRow : public CItemStatusCondition
{
public:
    // The mask -1 lets rows of different statuses through, normal, deleted and revision alike, as
    // the status test below shows, so an empty result has to come from FilterResult and not from
    // the mask.
    RefuseEveryRow() : CItemStatusCondition(-1) {}
    bool FilterResult(const CSqliteQuery&) const override { return false; }
};

// The members are public because KeptLevelTest's case lambdas work on a QueriesTest from outside
// the class and call Add, Db and mDb directly. GoogleTest builds a new fixture for each test, so
// changes made by one test do not reach the next.
class QueriesTest : public ::testing::Test
{
public:
    // P (normal) with children c1 (normal), c2 (deleted) and a revision of P; Q (normal) with c3.
    void SetUp() override
    {
        // A parent has to be added before its children, since its id is an argument of their Add.
        // The order also fixes the sibling order: P comes before Q at the root, which the
        // neighbour and preview tests rely on.
        P = Add(L"Parent", 0, L"cats and dogs", L"home, work");
        c1 = Add(L"Child one", P, L"cats", L"home");
        c2 = Add(L"Child two", P, L"dogs", L"work");
        Q = Add(L"Other", 0, L"cats", L"x");
        c3 = Add(L"Child three", Q, L"fish", L"home");
        Item p;
        EXPECT_EQ(Db().ReadItem(P, p, -1).mResult, RESULT_OK);
        const unsigned char bytes[] = {1, 2, 3, 4};
        // These four bytes are what BlobSize expects back as size 4; the other items get no data
        // and report 0.
        p.Data_().SetData(bytes, 4);
        // With true as the third argument the call stores a revision and puts its id in rP. The
        // revision becomes a child of P that mask -1 returns and mask 1 leaves out.
        EXPECT_EQ(Db().WriteItem(p, 0x10, true, rP).mResult, RESULT_OK);
        // DeleteBranch changes the status but keeps the row: c2 still exists and is still found
        // with mask -1. PurgeBranch is what removes it.
        EXPECT_EQ(Db().DeleteBranch(c2).mResult, RESULT_OK);
    }

    // Returns the id that AddItem wrote back into the item. The check is EXPECT and not ASSERT
    // because a fatal assertion can stand only in a function that returns void.
    uint32_t Add(const std::wstring& title, uint32_t parent, const std::wstring& fullText,
                 const std::wstring& tags)
    {
        Item item;
        item.KeyText_() = title;
        item.ParentId_() = parent;
        item.FullText_() = fullText;
        item.Tags_() = tags;
        EXPECT_EQ(Db().AddItem(item).mResult, RESULT_OK);
        return item.ItemId_();
    }

    CDbBackend& Db() { return mDb.Backend(); }

    // SetUp uses this backend without opening it, so the database has to be open as soon as the
    // member is constructed.
    OpenedDatabase mDb;
    uint32_t P = 0, c1 = 0, c2 = 0, Q = 0, c3 = 0, rP = 0;
};

TEST_F(QueriesTest, StatusMasksAreCheckedAsSignedNumbers)
{
    std::set<uint32_t> ids;
    // 0 selects no status and 8 is out of range, so both are refused before the set is touched. -1
    // has to pass, although read as an unsigned number it would be far above 8.
    EXPECT_EQ(Db().GetChildren(P, ids, 0).mResult, ERR_STATUS);
    EXPECT_EQ(Db().GetChildren(P, ids, 8).mResult, ERR_STATUS);
    EXPECT_TRUE(ids.empty());
    ASSERT_EQ(Db().GetChildren(P, ids, -1).mResult, RESULT_OK);
    EXPECT_EQ(ids, (std::set<uint32_t>{c1, c2, rP}));
    // Emptied so that c1, already present from the previous call, cannot pass for a result of the
    // next one.
    ids.clear();
    ASSERT_EQ(Db().GetChildren(P, ids, 1).mResult, RESULT_OK);
    EXPECT_EQ(ids, (std::set<uint32_t>{c1}));

    std::vector<uint32_t> all;
    ASSERT_EQ(Db().GetAllItems(1, all).mResult, RESULT_OK);
    // The ids are compared as a set, so the test does not depend on the order in which they are
    // listed.
    EXPECT_EQ(std::set<uint32_t>(all.begin(), all.end()), (std::set<uint32_t>{P, c1, Q, c3}));
    // 9 is 8 + 1: a valid status bit does not rescue a mask that also carries one out of range.
    EXPECT_EQ(Db().GetAllItems(9, all).mResult, ERR_STATUS);

    std::vector<uint32_t> found;
    EXPECT_EQ(Db().Search(L"cats", found, FULL_TEXT, 0, {}).mResult, ERR_STATUS);
    EXPECT_TRUE(found.empty());
}

TEST_F(QueriesTest, TreeQueriesForwardToTheItemsTable)
{
    std::set<uint32_t> branch;
    ASSERT_EQ(Db().GetBranch(0, branch, 1).mResult, RESULT_OK);
    // The root's own id 0 is not part of its branch, and mask 1 drops the deleted c2 and the
    // revision rP.
    EXPECT_EQ(branch, (std::set<uint32_t>{P, c1, Q, c3}));
    std::vector<uint32_t> chain;
    ASSERT_EQ(Db().GetParentChain(c3, chain).mResult, RESULT_OK);
    // The chain runs upwards from the direct parent and ends with the root: c3 itself is absent,
    // then come Q and 0. The order is part of the result, hence the comparison of vectors.
    EXPECT_EQ(chain, (std::vector<uint32_t>{Q, 0}));
    uint32_t upper = 0;
    ASSERT_EQ(Db().GetUpperNeighbour(Q, upper, 1).mResult, RESULT_OK);
    EXPECT_EQ(upper, P);
    // P is the first item of its level. That has a result code of its own, so callers can tell it
    // from a failure and must not read the id in that case.
    EXPECT_EQ(Db().GetUpperNeighbour(P, upper, 1).mResult, RESULT_NO_NEIGHBOUR);
    std::vector<Item> preview;
    ASSERT_EQ(Db().PreviewChildren(0, preview, 1).mResult, RESULT_OK);
    // Fatal on purpose: the lines below index into the vector.
    ASSERT_EQ(preview.size(), 2u);
    EXPECT_EQ(preview[0].ItemId_(), P);
    EXPECT_TRUE(preview[0].HasChildren_());
    bool has = false;
    ASSERT_EQ(Db().HasChildren(c1, IItem::NORMAL, has).mResult, RESULT_OK);
    EXPECT_FALSE(has);
    // The statement kept from the last ask answers the next parent.
    ASSERT_EQ(Db().HasChildren(P, IItem::NORMAL, has).mResult, RESULT_OK);
    EXPECT_TRUE(has);
    std::set<uint32_t> none;
    // An unknown parent is an error, whereas an existing parent without matching children gives
    // RESULT_OK and an empty set.
    EXPECT_EQ(Db().GetChildren(999, none, 1).mResult, ERR_NOT_FOUND);
}

TEST_F(QueriesTest, ItemExistsForTheRootDeletedItemsAndNotPurgedOnes)
{
    EXPECT_TRUE(Db().ItemExists(0));
    EXPECT_TRUE(Db().ItemExists(c2));
    EXPECT_TRUE(Db().ItemExists(rP));
    // After the purge the row is gone, which is the difference from c2's earlier state of being
    // deleted but present.
    ASSERT_EQ(Db().PurgeBranch(c2).mResult, RESULT_OK);
    EXPECT_FALSE(Db().ItemExists(c2));
    CDbBackend closed;
    // The root is answered without a file, so even a backend that was never opened says true. The
    // method returns a bool and has no way to report ERR_NOT_OPEN, so other ids give false.
    EXPECT_TRUE(closed.ItemExists(0));
    EXPECT_FALSE(closed.ItemExists(1));
}

TEST_F(QueriesTest, BlobSize)
{
    // Starts at 99 so that the 0 expected for c1 must have been written by the call.
    uint32_t size = 99;
    ASSERT_EQ(Db().GetBlobSize(c1, size).mResult, RESULT_OK);
    EXPECT_EQ(size, 0u);
    ASSERT_EQ(Db().GetBlobSize(P, size).mResult, RESULT_OK);
    EXPECT_EQ(size, 4u);
    // Asked singly, an unknown id is an error; the query for many ids below just leaves it out.
    EXPECT_EQ(Db().GetBlobSize(999, size).mResult, ERR_NOT_FOUND);

    // Many at once give what one at a time gives; an item without a content row gets no entry, a
    // repeated id one entry, and more ids than one statement takes are all answered.
    std::map<uint32_t, uint32_t> sizes;
    ASSERT_EQ(Db().GetBlobSizes({c1, P, 999, P}, sizes).mResult, RESULT_OK);
    EXPECT_EQ(sizes, (std::map<uint32_t, uint32_t>{{c1, 0u}, {P, 4u}}));
    // 1199 unknown ids followed by P. P stands last so that an implementation that splits the list
    // into several statements is caught if it answers just the first part.
    std::vector<uint32_t> many(1200, 999);
    many.back() = P;
    sizes.clear();
    ASSERT_EQ(Db().GetBlobSizes(many, sizes).mResult, RESULT_OK);
    EXPECT_EQ(sizes, (std::map<uint32_t, uint32_t>{{P, 4u}}));
    sizes.clear();
    ASSERT_EQ(Db().GetBlobSizes({}, sizes).mResult, RESULT_OK);
    EXPECT_TRUE(sizes.empty());
}

TEST_F(QueriesTest, SearchInBranchesAndModes)
{
    std::vector<uint32_t> ids;
    ASSERT_EQ(Db().Search(L"cats", ids, FULL_TEXT, 1, {}).mResult, RESULT_OK);
    // "cats" is in the full text of P, c1 and Q. P's revision is kept out by status mask 1.
    EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()), (std::set<uint32_t>{P, c1, Q}));
    ids.clear();
    // A branch includes its top item: P matches along with c1 below it, while Q lies outside and
    // drops out.
    ASSERT_EQ(Db().Search(L"cats", ids, FULL_TEXT, 1, {P}).mResult, RESULT_OK);
    EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()), (std::set<uint32_t>{P, c1}));
    ids.clear();
    // Two branches are searched together. P has the tag too but is in neither; c1 matches as the
    // top of its branch, and c3 matches below Q, whose own tag is x.
    ASSERT_EQ(Db().Search(L"home", ids, TAGS, 1, {c1, Q}).mResult, RESULT_OK);
    EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()), (std::set<uint32_t>{c1, c3}));
    ids.clear();
    // The lower-case word finds titles beginning with "Child", so case does not matter here. Mask
    // -1 brings in the deleted c2.
    ASSERT_EQ(Db().Search(L"child", ids, TITLE, -1, {}).mResult, RESULT_OK);
    EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()), (std::set<uint32_t>{c1, c2, c3}));
    ids.clear();
    // A mode the compiler does not know is a failure, not an empty result.
    EXPECT_EQ(Db().Search(L"cats", ids, static_cast<SearchMode>(5), 1, {}).mResult, ERR_MISSING_OPERAND);
}

TEST_F(QueriesTest, Search2KeepsOnlyTheRowsTheTreeAccepts)
{
    RefuseEveryRow refuse;
    std::vector<Item> items;
    // Refusing rows is not a failure: the call succeeds and the vector stays empty.
    EXPECT_EQ(Db().Search2(refuse, items).mResult, RESULT_OK);
    EXPECT_TRUE(items.empty());
    CDbBackend closed;
    EXPECT_EQ(closed.Search2(refuse, items).mResult, ERR_NOT_OPEN);
}

TEST_F(QueriesTest, StopWordsLeaveStoredTextsAndSearches)
{
    // GetStopWords hands out a pointer to the backend's own set, not a copy. It must not be used
    // after the backend is gone.
    const WordSet* words = nullptr;
    ASSERT_EQ(Db().GetStopWords(words).mResult, RESULT_OK);
    ASSERT_NE(words, nullptr);
    EXPECT_TRUE(words->empty());
    ASSERT_EQ(Db().SetStopWords(WordSet{L"the", L"cats"}).mResult, RESULT_OK);
    EXPECT_EQ(*words, (WordSet{L"cats", L"the"})); // the same set, changed in place

    // Added after the stop words were set, so "The cats sleep" keeps only "sleep" in its full
    // text. The title goes in with the same words and stays whole.
    const uint32_t added = Add(L"The cats", 0, L"The cats sleep", L"");
    Item read;
    ASSERT_EQ(Db().ReadItem(added, read, 0x80).mResult, RESULT_OK);
    EXPECT_EQ(read.FullText_(), L"sleep");
    std::vector<uint32_t> ids;
    ASSERT_EQ(Db().Search(L"cats", ids, FULL_TEXT, 1, {}).mResult, RESULT_OK);
    // P, c1 and Q were stored with "cats" before it became a stop word, and yet the search no
    // longer returns them.
    EXPECT_TRUE(ids.empty());
    // Stop words do not apply to titles, so the same words find the new item here.
    ASSERT_EQ(Db().Search(L"The cats", ids, TITLE, 1, {}).mResult, RESULT_OK);
    EXPECT_EQ(ids, std::vector<uint32_t>{added});

    CDbBackend closed;
    // A copy of a valid pointer, to show that a failed call leaves the caller's pointer as it was.
    const WordSet* untouched = words;
    EXPECT_EQ(closed.GetStopWords(untouched).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(untouched, words);
    EXPECT_EQ(closed.SetStopWords(WordSet{}).mResult, ERR_NOT_OPEN);
}

TEST_F(QueriesTest, TagsTemplatesAndAttributes)
{
    WordSet tags;
    ASSERT_EQ(Db().GetAllTags(tags).mResult, RESULT_OK);
    // Tag texts are split at the commas and trimmed: "home, work" gives two words. A tag used by
    // several items appears once.
    EXPECT_EQ(tags, (WordSet{L"home", L"work", L"x"}));

    Item item;
    ASSERT_EQ(Db().ReadItem(Q, item, -1).mResult, RESULT_OK);
    item.IsTemplate_() = true;
    uint32_t none = 0;
    // With false no revision is made; the last argument just has to be supplied.
    ASSERT_EQ(Db().WriteItem(item, 0x80, false, none).mResult, RESULT_OK);
    std::vector<uint32_t> templates;
    ASSERT_EQ(Db().GetAllTemplates(templates).mResult, RESULT_OK);
    EXPECT_EQ(templates, std::vector<uint32_t>{Q});

    std::vector<CDbBackend::AttrInfo> info;
    ASSERT_EQ(Db().GetAttrInfo(info).mResult, RESULT_OK);
    // Guards the index size() - 2 below. Only the first and the last two entries are pinned, so a
    // further column in the middle does not break the test.
    ASSERT_GE(info.size(), 3u);
    EXPECT_EQ(info.front().mTable, L"Items");
    EXPECT_EQ(info.front().mColumn, L"ItemId");
    EXPECT_EQ(info[info.size() - 2].mTable + L"." + info[info.size() - 2].mColumn, L"FullTextTbl.FullText");
    EXPECT_EQ(info.back().mTable + L"." + info.back().mColumn, L"StringsTbl.Tags");

    std::vector<std::wstring> names;
    ASSERT_EQ(Db().GetAttrEnum(L"SortingOrder", names).mResult, RESULT_OK);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Sort manually", L"Sort alphabetically",
                                                L"Sort by modification time"}));
    names.clear();
    // The attribute name is case-sensitive. A name that does not match and an attribute without
    // named values both succeed and add nothing, so callers have to look at the list and not at
    // the result.
    EXPECT_EQ(Db().GetAttrEnum(L"sortingorder", names).mResult, RESULT_OK);
    EXPECT_EQ(Db().GetAttrEnum(L"Icon", names).mResult, RESULT_OK);
    EXPECT_TRUE(names.empty());
}

// ---- A file written by another program: NULL in the columns this program always fills ----

struct NullColumnsCase
{
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const wchar_t* assignments; // the SET clause that empties the columns
    // This flag and the next tell ExpectEmptied which values to expect. They are kept by hand and
    // have to agree with the assignments.
    bool textsNull;
    bool numbersNull;
};

// GoogleTest prints a parameter with this operator; without it a failure would show the raw bytes
// of the struct.
std::ostream& operator<<(std::ostream& out, const NullColumnsCase& c)
{
    return out << c.name;
}

class ForeignNullColumnsTest : public ::testing::TestWithParam<NullColumnsCase>
{
protected:
    // A, B and C at the root, b1, b2 and b3 under B; B and b2 get the NULLs.
    void SetUp() override
    {
        CDbBackend maker;
        ASSERT_EQ(maker.OpenDatabase(mDir.WFile("foreign.kvd"), L"").mResult, RESULT_OK);
        // The order of insertion gives the sibling order A, B, C that the test expects. B's id
        // must be known before the second loop can use it as the parent.
        for (const wchar_t* title : {L"A", L"B", L"C"})
            mIds[title] = Add(maker, title, 0);
        for (const wchar_t* title : {L"b1", L"b2", L"b3"})
            mIds[title] = Add(maker, title, mIds[L"B"]);
        // The backend lets go of the file before the raw connection changes it, and the test body
        // later opens it with a new backend.
        ASSERT_EQ(maker.CloseDatabase().mResult, RESULT_OK);

        sqlite3* raw = CDbBackendTestAccess::OpenConnectionForTesting(mDir.File("foreign.kvd"));
        // If B were 2 and b2 were 5, the statement would end in WHERE ItemId IN (2, 5). Having one
        // emptied item at the root and one below it covers both levels of the tree.
        CDbUtil::ExecSql(std::wstring(L"UPDATE Items SET ") + GetParam().assignments + L" WHERE ItemId IN (" +
                             std::to_wstring(mIds[L"B"]) + L", " + std::to_wstring(mIds[L"b2"]) + L")",
                         raw);
        CDbBackendTestAccess::CloseConnectionForTesting(raw);
    }

    // The fields that ExpectEmptied checks get values other than 0 and empty, so that a 0 or an
    // empty text read back can only come from the NULL.
    static uint32_t Add(CDbBackend& db, const std::wstring& title, uint32_t parent)
    {
        Item item;
        item.KeyText_() = title;
        item.Formatting_() = L"bold";
        item.Author_() = L"someone";
        item.DataType_() = L"text";
        item.IconId_() = 7;
        item.TimeCreated_() = 1000;
        item.TimeModified_() = 2000;
        item.SortingOrder_() = 1;
        item.FullText_() = L"findable";
        item.ParentId_() = parent;
        EXPECT_EQ(db.AddItem(item).mResult, RESULT_OK);
        return item.ItemId_();
    }

    // What a reader must give for an emptied item: empty texts and 0 for the emptied numbers.
    void ExpectEmptied(const IItem& item, const std::wstring& title) const
    {
        const NullColumnsCase& c = GetParam();
        // The helper runs for several items, so a failure has to name the one it was checking.
        SCOPED_TRACE(WideToUtf8(title));
        // Both directions are checked: in the "Texts" case the title must be empty while the icon
        // is still 7, and in the "Numbers" case the title stays and the icon is 0.
        EXPECT_EQ(item.KeyText_(), c.textsNull ? L"" : title);
        EXPECT_EQ(item.Formatting_(), c.textsNull ? L"" : L"bold");
        EXPECT_EQ(item.Author_(), c.textsNull ? L"" : L"someone");
        EXPECT_EQ(item.DataType_(), c.textsNull ? L"" : L"text");
        EXPECT_EQ(item.IconId_(), c.numbersNull ? 0u : 7u);
        EXPECT_EQ(item.TimeCreated_(), c.numbersNull ? 0 : 1000);
        EXPECT_EQ(item.TimeModified_(), c.numbersNull ? 0 : 2000);
    }

    // Gives the ids in listing order for a comparison in one line, and leaves the full items in
    // the caller's vector for closer checks.
    std::vector<uint32_t> PreviewIds(CDbBackend& db, uint32_t parent, std::vector<Item>& preview)
    {
        EXPECT_EQ(db.PreviewChildren(parent, preview, 1).mResult, RESULT_OK);
        std::vector<uint32_t> ids;
        for (const Item& item : preview)
            ids.push_back(item.ItemId_());
        return ids;
    }

    TempDir mDir;
    // Keyed by title. Looking up an unknown title with [] would insert 0, which is the root's id,
    // so the titles must match those used in SetUp.
    std::map<std::wstring, uint32_t> mIds;
};

TEST_P(ForeignNullColumnsTest, AForeignFileWithNullColumnsOpensAndListsEveryItem)
{
    CDbBackend db;
    ASSERT_EQ(db.OpenDatabase(mDir.WFile("foreign.kvd"), L"").mResult, RESULT_OK);
    const uint32_t A = mIds[L"A"], B = mIds[L"B"], C = mIds[L"C"];
    const uint32_t b1 = mIds[L"b1"], b2 = mIds[L"b2"], b3 = mIds[L"b3"];

    // The tree's rows, at the root and below the emptied item; a NULL sequence number sorts first.
    const bool seqNull = GetParam().numbersNull;
    std::vector<Item> root;
    EXPECT_EQ(PreviewIds(db, 0, root),
              seqNull ? (std::vector<uint32_t>{B, A, C}) : (std::vector<uint32_t>{A, B, C}));
    std::vector<Item> below;
    EXPECT_EQ(PreviewIds(db, B, below),
              seqNull ? (std::vector<uint32_t>{b2, b1, b3}) : (std::vector<uint32_t>{b1, b2, b3}));
    ASSERT_EQ(root.size(), 3u);
    ASSERT_EQ(below.size(), 3u);
    // B is at index 0 if its sequence number is NULL and at index 1 between A and C otherwise; b2
    // moves in the same way below.
    ExpectEmptied(root[seqNull ? 0 : 1], L"B");
    EXPECT_TRUE(root[seqNull ? 0 : 1].HasChildren_());
    ExpectEmptied(below[seqNull ? 0 : 1], L"b2");

    std::set<uint32_t> children;
    ASSERT_EQ(db.GetChildren(B, children, 1).mResult, RESULT_OK);
    EXPECT_EQ(children, (std::set<uint32_t>{b1, b2, b3}));

    // Reading the item itself, and finding it.
    Item read;
    // Reads through another path than the preview, and it must turn NULL into the same values.
    ASSERT_EQ(db.ReadItem(b2, read, -1).mResult, RESULT_OK);
    ExpectEmptied(read, L"b2");
    std::vector<uint32_t> found;
    ASSERT_EQ(db.Search(L"findable", found, FULL_TEXT, 1, {}).mResult, RESULT_OK);
    EXPECT_EQ(std::set<uint32_t>(found.begin(), found.end()), (std::set<uint32_t>{A, B, C, b1, b2, b3}));
}

// IsTemplate and SortingOrder are emptied too, though ExpectEmptied does not look at them: they
// must not stop the file from opening or an item from being listed.
INSTANTIATE_TEST_SUITE_P(
    Columns, ForeignNullColumnsTest,
    ::testing::Values(NullColumnsCase{"Texts", L"KeyText=NULL, Formatting=NULL, Author=NULL, DataType=NULL",
                                      true, false},
                      NullColumnsCase{"Numbers",
                                      L"Icon=NULL, TimeCreated=NULL, TimeModified=NULL, IsTemplate=NULL, "
                                      L"SortingOrder=NULL, SeqNumber=NULL",
                                      false, true}),
    [](const ::testing::TestParamInfo<NullColumnsCase>& info) { return std::string(info.param.name); });

TEST(QueriesKeptStatementTest, HasChildrenKeepsNoStatementThatStopsTheFileFromClosingOrAnswersTheNextFile)
{
    TempDir dir;
    // One backend serves both files, so a statement kept from the first would still be around when
    // the second is opened.
    CDbBackend db;
    uint32_t parent = 0;
    for (const char* name : {"first.kvd", "second.kvd"})
    {
        ASSERT_EQ(db.OpenDatabase(dir.WFile(name), L"").mResult, RESULT_OK);
        Item item;
        item.KeyText_() = L"parent";
        ASSERT_EQ(db.AddItem(item).mResult, RESULT_OK);
        // The first file's parent gets a child; the second file's item of the same id has none.
        if (parent == 0)
        {
            parent = item.ItemId_();
            Item child;
            child.ParentId_() = parent;
            ASSERT_EQ(db.AddItem(child).mResult, RESULT_OK);
        }
        // Both new files must hand out the same id. Otherwise an answer left over from the first
        // file could not be told from a correct one.
        ASSERT_EQ(item.ItemId_(), parent);
        bool has = false;
        ASSERT_EQ(db.HasChildren(parent, IItem::NORMAL, has).mResult, RESULT_OK);
        // The expected value is true for the first file and false for the second, so a leftover
        // answer fails in the second round.
        EXPECT_EQ(has, std::string(name) == "first.kvd") << name;
        // SQLite refuses to close a connection while a prepared statement on it is unfinalized, so
        // a kept statement has to be released first.
        EXPECT_EQ(db.CloseDatabase().mResult, RESULT_OK) << name;
    }
}

TEST(QueriesClosedTest, EveryQueryNeedsAnOpenDatabase)
{
    CDbBackend db;
    std::set<uint32_t> ids;
    std::vector<uint32_t> list;
    std::vector<Item> items;
    uint32_t value = 0;
    bool flag = false;
    WordSet words;
    std::vector<CDbBackend::AttrInfo> info;
    std::vector<std::wstring> names;
    EXPECT_EQ(db.GetAllItems(1, list).mResult, ERR_NOT_OPEN);
    // Mask 0 would give ERR_STATUS on an open database, so this pins which of the two checks comes
    // first.
    EXPECT_EQ(db.GetChildren(0, ids, 0).mResult, ERR_NOT_OPEN); // before the mask check
    EXPECT_EQ(db.GetBranch(0, ids, 1).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(db.GetParentChain(1, list).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(db.GetUpperNeighbour(1, value, 1).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(db.PreviewChildren(0, items, 1).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(db.HasChildren(0, IItem::NORMAL, flag).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(db.GetBlobSize(1, value).mResult, ERR_NOT_OPEN);
    std::map<uint32_t, uint32_t> sizes;
    EXPECT_EQ(db.GetBlobSizes({1}, sizes).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(db.Search(L"x", list, FULL_TEXT, 1, {}).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(db.GetAllTags(words).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(db.GetAllTemplates(list).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(db.GetAttrInfo(info).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(db.GetAttrEnum(L"SortingOrder", names).mResult, ERR_NOT_OPEN);
    EXPECT_TRUE(names.empty());
}

// ---- The kept statements of one level of children and of the existence check ----

// The children of a parent with status 1 and whether it exists, asked of the file directly.
struct StoredLevel
{
    bool exists = false;
    std::set<uint32_t> children;
};

// The reference that the kept statements are compared with: it builds its SQL anew on each call.
// It runs on the backend's own connection, so it can read an encrypted file as well.
StoredLevel LevelBySql(sqlite3* connection, uint32_t parent)
{
    StoredLevel level;
    // The root has no row to look up and counts as existing. For other ids an empty text means
    // that no row came back.
    level.exists =
        parent == 0 ||
        !QueryText(connection, L"SELECT ItemId FROM Items WHERE ItemId=" + std::to_wstring(parent)).empty();
    CSqliteQuery query(connection);
    query.Prepare(L"SELECT ItemId FROM Items WHERE Status=1 AND ParentId=" + std::to_wstring(parent));
    while (query.Execute().mResult == RESULT_ROW)
    {
        uint32_t id = 0;
        query.GetRowUInt(0, id);
        level.children.insert(id);
    }
    return level;
}

struct KeptLevelCase
{
    const char* name;
    // What happens between the reads; the parents asked about afterwards are P, Q, c1, the root and an
    // id that no file has.
    std::function<void(QueriesTest&)> between;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from QueriesTest.
class KeptLevelTest : public QueriesTest, public ::testing::WithParamInterface<KeptLevelCase>
{
protected:
    void ExpectLevelsAsStored()
    {
        // The ids are numbers from the first file. After another file has been opened they may
        // name other items or none, so the expectation comes from LevelBySql and not from what
        // SetUp created.
        for (uint32_t parent : {0u, P, Q, c1, 999999u})
        {
            SCOPED_TRACE(parent);
            const StoredLevel stored = LevelBySql(Db().GetConnection(), parent);
            std::set<uint32_t> ids;
            const Result r = Db().GetChildren(parent, ids, IItem::NORMAL);
            EXPECT_EQ(r.mResult, stored.exists ? RESULT_OK : ERR_NOT_FOUND);
            EXPECT_EQ(ids, stored.children);
            bool has = false;
            // HasChildren is asked only about parents that exist; GetChildren has already covered
            // the missing ones with ERR_NOT_FOUND.
            if (stored.exists)
            {
                ASSERT_EQ(Db().HasChildren(parent, IItem::NORMAL, has).mResult, RESULT_OK);
                EXPECT_EQ(has, !stored.children.empty());
            }
        }
    }
};

TEST_P(KeptLevelTest, ReadsAfterTheChangeSeeTheFileAsItIsNow)
{
    // This first round is needed so that statements are already kept when the change happens.
    // Without it the second round would prepare new ones and prove nothing.
    ExpectLevelsAsStored();
    GetParam().between(*this);
    ExpectLevelsAsStored();
    // The kept statements hold no lock between reads: another connection can write.
    if (Db().IsDatabaseOpened() && !Db().IsDatabaseEncrypted())
    {
        sqlite3* other = nullptr;
        // Without SQLITE_OPEN_CREATE a wrong path fails here instead of creating an empty file.
        ASSERT_EQ(
            sqlite3_open_v2(WideToUtf8(Db().GetDbPath()).c_str(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        EXPECT_EQ(
            sqlite3_exec(other, "UPDATE Items SET KeyText=KeyText WHERE ItemId=1", nullptr, nullptr, nullptr),
            SQLITE_OK)
            << sqlite3_errmsg(other);
        sqlite3_close(other);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KeptLevelTest,
    ::testing::Values(
        KeptLevelCase{"ChildAddedAndOnePurged",
                      [](QueriesTest& t)
                      {
                          // P's children go from {c1} to the new child alone, and c1 itself turns
                          // from an existing parent into one that is not found.
                          t.Add(L"New child", t.P, L"", L"");
                          ASSERT_EQ(t.Db().PurgeBranch(t.c1).mResult, RESULT_OK);
                      }},
        KeptLevelCase{"ColumnAddedToTheTable",
                      [](QueriesTest& t)
                      {
                          // A schema change outdates statements that were prepared before it, so
                          // the kept ones have to cope with being compiled again.
                          CDbUtil::ExecSql(L"ALTER TABLE Items ADD COLUMN Extra TEXT",
                                           t.Db().GetConnection());
                          t.Add(L"After the column", t.Q, L"", L"");
                      }},
        KeptLevelCase{"ReadInsideABatchThenRolledBack",
                      [](QueriesTest& t)
                      {
                          // The read inside the batch must see the uncommitted child; after the
                          // rollback the same statement must give {c1} for P again.
                          ASSERT_EQ(t.Db().BeginBatch().mResult, RESULT_OK);
                          const uint32_t added = t.Add(L"In the batch", t.P, L"", L"");
                          std::set<uint32_t> ids;
                          ASSERT_EQ(t.Db().GetChildren(t.P, ids, IItem::NORMAL).mResult, RESULT_OK);
                          EXPECT_EQ(ids.count(added), 1u);
                          ASSERT_EQ(t.Db().RollbackBatch().mResult, RESULT_OK);
                      }},
        KeptLevelCase{"EncryptedCopyMadeThenOpened",
                      [](QueriesTest& t)
                      {
                          const std::wstring copy = t.mDb.WPath() + L".encrypted";
                          // The copy is made before either file gets its extra item, so the two
                          // differ afterwards: Q's new child is missing from the copy, and P's
                          // exists only there. A statement still tied to the first file would give
                          // the wrong children.
                          ASSERT_EQ(t.Db().EncryptDatabaseTo(L"pass word", copy, nullptr, nullptr).mResult,
                                    RESULT_OK);
                          t.Add(L"Only in the first", t.Q, L"", L"");
                          ASSERT_EQ(t.Db().CloseDatabase().mResult, RESULT_OK);
                          ASSERT_EQ(t.Db().OpenDatabase(copy, L"pass word").mResult, RESULT_OK);
                          t.Add(L"Only in the copy", t.P, L"", L"");
                      }},
        KeptLevelCase{"AnotherFileOpened",
                      [](QueriesTest& t)
                      {
                          // The new file holds just Top and Below, so most of the ids asked about
                          // afterwards have to be reported as not found even though the first file
                          // knew them.
                          ASSERT_EQ(t.Db().CloseDatabase().mResult, RESULT_OK);
                          ASSERT_EQ(t.Db().OpenDatabase(t.mDb.WPath() + L".other", L"").mResult, RESULT_OK);
                          const uint32_t top = t.Add(L"Top", 0, L"", L"");
                          t.Add(L"Below", top, L"", L"");
                      }}),
    [](const ::testing::TestParamInfo<KeptLevelCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace Korvel::Testing
