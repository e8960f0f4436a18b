// The simple search's record as a condition tree: its shape for each field, what it finds on a real
// database, and the caption and highlight words read back from trees.
#include "search_params.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "host_conditions.h"
#include "search_test_db.h"
#include "storix/search_conditions.h"

namespace Korvel
{
namespace
{

using Testing::SearchTestDatabase;

struct ShapeCase
{
    const char* name;
    // Applied to a default record whose query is already "budget", so a case states only what
    // differs from the defaults.
    std::function<void(SearchParams&)> change;
    // A sum of bits, one for each state searched: 1 for normal items, 2 for deleted ones, 4 for
    // revisions.
    int32_t status;
    // Also a sum of bits: titles give 8, tags and content together 3, and all three parts 11.
    uint32_t modes;
    uint32_t branch;         // 0: no branch condition
    const wchar_t* dataType; // null: no data-type condition
};

class SearchParamsShape : public ::testing::TestWithParam<ShapeCase>
{
};

// The operands are read by position, so a change in the order in which the tree is built fails
// here even if it would find the same items.
TEST_P(SearchParamsShape, IsAnAndOfStatusTextThenBranchThenType)
{
    const ShapeCase& c = GetParam();
    SearchParams params;
    params.mQuery = L"budget";
    c.change(params);
    // The caller owns the new tree, hence the unique_ptr.
    std::unique_ptr<ISearchCondition> tree(params.ToNewSearchCondition());
    auto* root = dynamic_cast<CCompoundCondition*>(tree.get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetOperator(), CCompoundCondition::AND);
    const auto& operands = root->GetOperands();
    // Each optional condition adds one operand: 2 for the defaults, 3 with a branch or a type, 4
    // with both. It is an ASSERT because the lines below index into the operands.
    ASSERT_EQ(operands.size(), 2u + (c.branch != 0) + (c.dataType != nullptr));
    auto* status = dynamic_cast<CItemStatusCondition*>(operands[0]);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetStatus(), c.status);
    auto* text = dynamic_cast<CTextSearchCondition*>(operands[1]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetQueryText(), L"budget");
    EXPECT_EQ(text->GetSearchMode(), c.modes);
    // The place of the first optional operand. A branch moves it on, so the type is expected at 2
    // without a branch and at 3 with one.
    size_t next = 2;
    if (c.branch != 0)
    {
        auto* branch = dynamic_cast<CBranchCondition*>(operands[next++]);
        ASSERT_NE(branch, nullptr);
        EXPECT_EQ(branch->GetItem(), c.branch);
        // The branch has to take in all levels below the item, not just its direct children.
        EXPECT_TRUE(branch->IsDeep());
    }
    if (c.dataType)
    {
        auto* type = dynamic_cast<CDataTypeCondition*>(operands[next]);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->GetValue(), c.dataType);
    }
}

// Branch 7 and type "x|1" can be made up, since these cases look only at the tree and open no
// database.
INSTANTIATE_TEST_SUITE_P(
    Fields, SearchParamsShape,
    ::testing::Values(ShapeCase{"Defaults", [](SearchParams&) {}, 1, 11, 0, nullptr},
                      ShapeCase{"BranchSeven", [](SearchParams& p) { p.mBranchId = 7; }, 1, 11, 7, nullptr},
                      ShapeCase{"BranchAndType",
                                [](SearchParams& p)
                                {
                                    p.mBranchId = 7;
                                    p.mDataType = L"x|1";
                                },
                                1, 11, 7, L"x|1"},
                      ShapeCase{"TypeOnly", [](SearchParams& p) { p.mDataType = L"x|1"; }, 1, 11, 0, L"x|1"},
                      ShapeCase{"AllStates",
                                [](SearchParams& p)
                                {
                                    p.mSearchDeleted = true;
                                    // Normal items stay on by default, so the status is 1 + 2 + 4
                                    // = 7.
                                    p.mSearchRevisions = true;
                                },
                                7, 11, 0, nullptr},
                      ShapeCase{"DeletedOnly",
                                [](SearchParams& p)
                                {
                                    // Must be switched off explicitly; otherwise the status would
                                    // be 3 and normal items would be found too.
                                    p.mSearchNormal = false;
                                    p.mSearchDeleted = true;
                                },
                                2, 11, 0, nullptr},
                      ShapeCase{"TitlesOnly",
                                [](SearchParams& p)
                                {
                                    p.mSearchTags = false;
                                    p.mSearchContent = false;
                                },
                                1, 8, 0, nullptr},
                      ShapeCase{"TagsAndContent", [](SearchParams& p) { p.mSearchTitles = false; }, 1, 3, 0,
                                nullptr}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

// Each field of the record, run through the back end on a real database.
struct FindCase
{
    const char* name;
    // Gets the outline as well, because item ids are known only after the database has been
    // filled: the branch case looks up A's id here.
    std::function<void(SearchParams&, const SearchTestDatabase&)> change;
    std::set<std::string> expected;
};

class SearchParamsFinds : public ::testing::TestWithParam<FindCase>
{
};

TEST_P(SearchParamsFinds, TheItemsTheFieldsAskFor)
{
    CDbBackend db;
    // Fills the database and closes it when destroyed, so it has to come after the db it refers
    // to.
    SearchTestDatabase outline(db);
    SearchParams params;
    params.mQuery = L"budget";
    // Runs after the query is set, so that a case can replace "budget" with a word of its own.
    GetParam().change(params, outline);
    std::unique_ptr<ISearchCondition> tree(params.ToNewSearchCondition());
    std::vector<Item> hits;
    ASSERT_EQ(db.Search2(*tree, hits).mResult, RESULT_OK);
    EXPECT_EQ(outline.Names(hits), GetParam().expected);
}

// By default A and D match by title, B by content and C by its tag, while E and R are left out for
// their state. The branch of A includes A itself and reaches C two levels down. The data type is
// matched without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Fields, SearchParamsFinds,
    ::testing::Values(
        FindCase{"Defaults", [](SearchParams&, const SearchTestDatabase&) {}, {"A", "B", "C", "D"}},
        FindCase{"TitlesOnly",
                 [](SearchParams& p, const SearchTestDatabase&)
                 {
                     p.mSearchTags = false;
                     // With titles alone, B and C drop out, as "budget" stands only in B's content
                     // and C's tags. E has the word in its title but is in the recycle bin.
                     p.mSearchContent = false;
                 },
                 {"A", "D"}},
        FindCase{"TagsOnly",
                 [](SearchParams& p, const SearchTestDatabase&)
                 {
                     p.mSearchTitles = false;
                     p.mSearchContent = false;
                 },
                 {"C"}},
        FindCase{"ContentOnly",
                 [](SearchParams& p, const SearchTestDatabase&)
                 {
                     p.mSearchTitles = false;
                     p.mSearchTags = false;
                 },
                 {"B"}},
        FindCase{
            "OtherQuery", [](SearchParams& p, const SearchTestDatabase&) { p.mQuery = L"quarterly"; }, {"A"}},
        FindCase{"Branch",
                 [](SearchParams& p, const SearchTestDatabase& o) { p.mBranchId = o.Id("A"); },
                 {"A", "B", "C"}},
        FindCase{"DataType",
                 [](SearchParams& p, const SearchTestDatabase&) { p.mDataType = Testing::kTextType; },
                 {"B", "C", "D"}},
        FindCase{"DataTypeInOtherCase",
                 [](SearchParams& p, const SearchTestDatabase&)
                 { p.mDataType = L"rtf|1b1e8529-0049-8d23-99eb-daffc20225d4"; },
                 {"A"}},
        FindCase{"DeletedOnly",
                 [](SearchParams& p, const SearchTestDatabase&)
                 {
                     p.mSearchNormal = false;
                     p.mSearchDeleted = true;
                 },
                 {"E"}},
        FindCase{"RevisionsOnly",
                 [](SearchParams& p, const SearchTestDatabase&)
                 {
                     p.mSearchNormal = false;
                     // R is found because the revision keeps A's title, "Budget plan".
                     p.mSearchRevisions = true;
                 },
                 {"R"}},
        FindCase{"EveryState",
                 [](SearchParams& p, const SearchTestDatabase&)
                 {
                     p.mSearchDeleted = true;
                     // Both switches are added to the normal state, so the four default hits are
                     // joined by E and R.
                     p.mSearchRevisions = true;
                 },
                 {"A", "B", "C", "D", "E", "R"}},
        FindCase{
            "NothingMatches", [](SearchParams& p, const SearchTestDatabase&) { p.mQuery = L"zebra"; }, {}}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return info.param.name; });

TEST(FullTextSearchQuery, TheCaptionIsTheFirstTextOfTheTreeDepthFirst)
{
    CCompoundCondition root(CCompoundCondition::AND);
    root.Append(new CItemStatusCondition(1));
    auto* nested = new CCompoundCondition(CCompoundCondition::OR);
    // Stands before the text in the nested group to show that conditions without a text are passed
    // over and do not end the search.
    nested->Append(new CBranchCondition(3, true));
    nested->Append(new CTextSearchCondition(L"inner words", 1));
    root.Append(nested);
    // Nearer to the root but later in order. A search level by level would return "outer"; depth
    // first, the nested group is finished before it.
    root.Append(new CTextSearchCondition(L"outer", 1));
    EXPECT_EQ(GetFullTextSearchQueryFrom(&root), L"inner words");
    CCompoundCondition noText(CCompoundCondition::AND);
    noText.Append(new CItemStatusCondition(1));
    // A tree without a text condition and a null tree both give an empty text, so callers need no
    // check of their own.
    EXPECT_EQ(GetFullTextSearchQueryFrom(&noText), L"");
    EXPECT_EQ(GetFullTextSearchQueryFrom(nullptr), L"");
}

TEST(FullTextSearchQuery, WordsAreLongPiecesWithoutOperatorsFromEveryTextCondition)
{
    CCompoundCondition root(CCompoundCondition::AND);
    // Brackets, blanks and the asterisk part the words and are dropped, and so are AND and OR,
    // which leaves "personal", "database" and "manager".
    root.Append(new CTextSearchCondition(L"personal AND (database* OR manager)", 1));
    // Semicolons and commas part words too. "ab" and "or" are too short with two letters, and NOT
    // is an operator only in capitals, so the three letters of "not" remain. The character beyond
    // the 16-bit range must stay whole inside its word.
    root.Append(new CTextSearchCondition(L"ab;or;NOT;not,z\U0001F600z", 1));
    std::set<std::wstring> words;
    // The words of both conditions are added to the one set, which sorts them and keeps a repeated
    // word once.
    GetFullTextSearchQueryFrom(&root, words);
    EXPECT_EQ(words, (std::set<std::wstring>{L"database", L"manager", L"not", L"personal", L"z\U0001F600z"}));
}

} // namespace
} // namespace Korvel
