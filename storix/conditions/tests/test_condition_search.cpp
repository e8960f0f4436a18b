// Condition trees compiled and run against one database: each tree with the items it must find.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "condition_compiler.h"
#include "search_fixture.h"
#include "sqlite_query.h"
#include "temp_database.h"

namespace Korvel::Testing
{
namespace
{
using Names = std::set<std::string>;
using Make = std::function<ISearchCondition*(const SearchDatabase&)>;

// One row of the suite: a maker for the condition tree and the names of the items it must find.
// The expected names are a set, so the order in which a search returns its items plays no part.
struct SearchCase
{
    const char* name;
    // A maker and not a finished tree, because the rows are built when the suite is registered,
    // before the database exists. Item ids are known only once the test body passes the database
    // in.
    Make make;
    Names expected;
};

// GoogleTest finds this overload by the argument's type and prints the case name when a test
// fails. Without it the failure output would show the raw bytes of the struct.
void PrintTo(const SearchCase& c, std::ostream* os)
{
    *os << c.name;
}

// The condition ANDed with a status condition (normal items unless told).
Make WithStatus(Make inner, int32_t status = 1)
{
    // The inner maker is captured by value, because the one passed in is gone by the time the test
    // calls this lambda.
    return [inner, status](const SearchDatabase& db)
    {
        // The new operands go to the compound with Append, and the test holds nothing but the root
        // in a unique_ptr. A maker must therefore return a fresh tree on each call and keep no
        // pointer to it.
        auto* all = new CCompoundCondition(CCompoundCondition::AND);
        all->Append(inner(db));
        all->Append(new CItemStatusCondition(status));
        return all;
    };
}

// Makes one text part in a single search mode. The words between the quotes follow the query
// syntax of the mode: in full text, capital OR, AND and NOT are operators, while a lower-case or
// is one more word that must be present.
Make Text(const std::wstring& text, SearchMode mode)
{
    return [=](const SearchDatabase&) { return new CTextSearchPartialCondition(text, mode); };
}

// Names the branch root by its item name. For A, the plain form finds the children B and E, while
// the deep form also takes in the root itself and the grandchild C, which lies below B.
Make Branch(const std::string& item, bool deep)
{
    // The name is turned into an id inside the lambda, as the id can be asked for only when the
    // database is there.
    return [=](const SearchDatabase& db) { return new CBranchCondition(db.Id(item), deep); };
}

// The attribute is taken from Items. value2 is the upper bound of BETWEEN and stays 0 for the
// other operators: 5 with value2 7 finds the icons from 5 to 7, both ends included.
Make Long(const wchar_t* attr, long value, CAttrConditionLong::Operator op, long value2 = 0)
{
    return [=](const SearchDatabase&) { return new CAttrConditionLong(attr, L"Items", value, op, value2); };
}

// attr and table are kept as plain pointers in the lambda, which runs much later. Pass string
// literals, since they live as long as the program does.
Make String(const wchar_t* attr, const std::wstring& value, CAttrConditionString::Operator op,
            const wchar_t* table = L"Items")
{
    return [=](const SearchDatabase&)
    {
        auto* condition = new CAttrConditionString(attr, table, value, op);
        // A column outside Items also needs its table asked for, or the statement would name a
        // column of a table it does not read. The conversion to wstring makes this a comparison of
        // text, as comparing the two pointers would compare addresses.
        if (std::wstring(table) != L"Items")
            condition->NeedTable(table);
        return condition;
    };
}

// Takes makers instead of conditions, so compounds can be nested to any depth before a database
// exists. AND of the children of A (B and E) with the deep branch of B (B and C) leaves B alone.
Make Compound(CCompoundCondition::Operator op, std::vector<Make> operands)
{
    return [=](const SearchDatabase& db)
    {
        auto* compound = new CCompoundCondition(op);
        // The operands are made in the order listed and handed to the compound one by one. An
        // empty list gives a compound without operands.
        for (const Make& operand : operands)
            compound->Append(operand(db));
        return compound;
    };
}

// Made at the first use and kept for the whole program (the suites only read it); removed with its
// folder when the tests end, before the program does.
std::unique_ptr<SearchDatabase>& SharedSlot()
{
    // A static inside the function is set up at the first call, so it does not depend on the order
    // in which the globals of different files are initialised.
    static std::unique_ptr<SearchDatabase> db;
    return db;
}

SearchDatabase& Shared()
{
    // The database is made when a test first needs it, not when the program starts, so a run that
    // filters out these suites never builds it. Tests that add items or change settings open a
    // database of their own.
    if (!SharedSlot())
        SharedSlot() = std::make_unique<SearchDatabase>();
    return *SharedSlot();
}

// The object is registered while the globals are initialised, which is before the tests run.
// GoogleTest takes ownership of the environment, so nothing here deletes it.
class SharedDatabaseRemoval : public ::testing::Environment
{
public:
    // Resetting an empty slot does nothing, so this also works when no test asked for the
    // database. After the reset Shared() would make a new one.
    void TearDown() override { SharedSlot().reset(); }
};
::testing::Environment* const kSharedDatabaseRemoval =
    ::testing::AddGlobalTestEnvironment(new SharedDatabaseRemoval);

// Has no state of its own: the parameter supplies the tree, and the database comes from Shared().
class ConditionSearchTest : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P(ConditionSearchTest, FindsExactlyTheExpectedItems)
{
    SearchDatabase& db = Shared();
    // Owns the whole tree and frees it at the end of the test, also when an assertion leaves the
    // test early.
    std::unique_ptr<ISearchCondition> condition(GetParam().make(db));
    std::vector<Item> found;
    // SQLite raises this number at each change of the temporary schema. Read before and after the
    // search, it reveals a view that was created and dropped again, which a count of the remaining
    // views would miss. It must be read before Search2 runs.
    const std::wstring schemaVersion = db.Db().Text(L"PRAGMA temp.schema_version");
    const Result r = db.Backend().Search2(*condition, found);
    // Stops here on an error, because the found items mean nothing then. The engine's message is
    // printed to show which statement was refused.
    ASSERT_EQ(r.mResult, RESULT_OK) << r.mEngineMessage;
    // Compares the whole sets, so one item too many fails the case just as a missing one does.
    EXPECT_EQ(db.Names(found), GetParam().expected);
    // A search creates and drops nothing, so kept statements need not be prepared again.
    EXPECT_EQ(db.Db().Text(L"PRAGMA temp.schema_version"), schemaVersion);
    EXPECT_EQ(db.Db().Text(L"SELECT count(*) FROM sqlite_temp_master WHERE type='view'"), L"0");
}

using SM = SearchMode;
using L = CAttrConditionLong;
using S = CAttrConditionString;
using C = CCompoundCondition;

// The case name becomes part of the test's name, so it must be unique in this list and consist of
// letters, digits and underscores. Related cases share their data: cats in full text gives B and
// E, adding AND dogs leaves E, and NOT dogs leaves B. When an item of the fixture changes, the
// expected sets of all the cases that touch it have to change with it.
INSTANTIATE_TEST_SUITE_P(
    Trees, ConditionSearchTest,
    ::testing::Values(
        SearchCase{"TitleWord", WithStatus(Text(L"cats", TITLE)), {"A"}},
        SearchCase{"TitleWordAnyStatus", WithStatus(Text(L"cats", TITLE), -1), {"A", "R", "D"}},
        SearchCase{"TitleNormalOrRevision", WithStatus(Text(L"Dogs", TITLE), 5), {"A", "R"}},
        SearchCase{"TitlePrefix", WithStatus(Text(L"ele*", TITLE)), {"E"}},
        SearchCase{"TitleNonAsciiInCapitals", WithStatus(Text(L"\u00c4RGER", TITLE)), {"C"}},
        SearchCase{"TitleNoMatch", WithStatus(Text(L"zebra", TITLE)), {}},
        SearchCase{"FullTextWord", WithStatus(Text(L"cats", FULL_TEXT)), {"B", "E"}},
        SearchCase{"FullTextTwoWords", WithStatus(Text(L"quick BROWN", FULL_TEXT)), {"A"}},
        SearchCase{"FullTextPhrase", WithStatus(Text(L"\"brown fox\"", FULL_TEXT)), {"A"}},
        // Stored words are sorted, so a phrase asks for its words in any order.
        SearchCase{"FullTextPhraseInOtherOrder", WithStatus(Text(L"\"fox brown\"", FULL_TEXT)), {"A"}},
        SearchCase{"FullTextAnd", WithStatus(Text(L"cats AND dogs", FULL_TEXT)), {"E"}},
        SearchCase{"FullTextNot", WithStatus(Text(L"cats NOT dogs", FULL_TEXT)), {"B"}},
        SearchCase{"FullTextAndNot", WithStatus(Text(L"cats AND NOT dogs", FULL_TEXT)), {"B"}},
        SearchCase{"FullTextMinus", WithStatus(Text(L"cats -dogs", FULL_TEXT)), {"B"}},
        SearchCase{"FullTextOr", WithStatus(Text(L"cats OR fish", FULL_TEXT)), {"B", "E", "F"}},
        SearchCase{"FullTextLowerOrIsAWord", WithStatus(Text(L"cats or fish", FULL_TEXT)), {}},
        SearchCase{"FullTextOnlyExcluding", WithStatus(Text(L"NOT dogs", FULL_TEXT)), {}},
        SearchCase{"FullTextDanglingOr", WithStatus(Text(L"fish OR", FULL_TEXT)), {"F"}},
        SearchCase{"FullTextAnyStatus", WithStatus(Text(L"cats", FULL_TEXT), -1), {"B", "E", "D"}},
        SearchCase{"FullTextDeletedOnly", WithStatus(Text(L"cats", FULL_TEXT), 2), {"D"}},
        SearchCase{"RevisionKeepsTheFullText", WithStatus(Text(L"fox", FULL_TEXT), 4), {"R"}},
        SearchCase{"TagWord", WithStatus(Text(L"work", TAGS)), {"A", "B"}},
        SearchCase{"TagWithBlankMatchesLongerTag", WithStatus(Text(L"My Project", TAGS)), {"A", "C"}},
        SearchCase{"ExactTagIsWhole", WithStatus(Text(L"my project", EXACT_TAG)), {"A"}},
        SearchCase{"ExactTagsInStoredOrder", WithStatus(Text(L"my project, work", EXACT_TAG)), {"A"}},
        SearchCase{"ExactTagsInTypedOrder", WithStatus(Text(L"Work,My Project", EXACT_TAG)), {"A"}},
        SearchCase{"ExactTagsNotAllPresent", WithStatus(Text(L"work, x", EXACT_TAG)), {}},
        SearchCase{"ExactTagAsteriskIsLiteral", WithStatus(Text(L"c*t", EXACT_TAG)), {"F"}},
        SearchCase{"ExactTagBracketIsLiteral", WithStatus(Text(L"[x]", EXACT_TAG)), {"G"}},
        SearchCase{"ExactTagPlain", WithStatus(Text(L"x", EXACT_TAG)), {"H"}},
        SearchCase{"DataType", WithStatus(Text(L"Text", DATA_TYPE)), {"B", "C", "F"}},
        SearchCase{"DataTypeIsExact", WithStatus(Text(L"text", DATA_TYPE)), {}},
        SearchCase{"DataTypeWithQuotes", WithStatus(Text(L"It's \"odd\"", DATA_TYPE)), {"E"}},
        SearchCase{"StatusNormal",
                   Make([](const SearchDatabase&) { return new CItemStatusCondition(1); }),
                   {"A", "B", "C", "E", "F", "G", "H"}},
        SearchCase{
            "StatusDeleted", Make([](const SearchDatabase&) { return new CItemStatusCondition(2); }), {"D"}},
        SearchCase{
            "StatusRevision", Make([](const SearchDatabase&) { return new CItemStatusCondition(4); }), {"R"}},
        SearchCase{"StatusDeletedOrRevision",
                   Make([](const SearchDatabase&) { return new CItemStatusCondition(6); }),
                   {"D", "R"}},
        SearchCase{"BranchChildren", WithStatus(Branch("A", false)), {"B", "E"}},
        SearchCase{"BranchChildrenWithRevision", WithStatus(Branch("A", false), -1), {"B", "E", "R"}},
        SearchCase{"BranchDeep", WithStatus(Branch("A", true)), {"A", "B", "C", "E"}},
        SearchCase{"BranchDeepLeaf", WithStatus(Branch("C", true)), {"C"}},
        SearchCase{"TwoDeepBranches",
                   WithStatus(Compound(C::OR, {Branch("B", true), Branch("F", true)})),
                   {"B", "C", "F"}},
        SearchCase{
            "AndOfTwoBranches", WithStatus(Compound(C::AND, {Branch("A", false), Branch("B", true)})), {"B"}},
        SearchCase{"IconEqual", WithStatus(Long(L"Icon", 5, L::EQUAL)), {"B"}},
        SearchCase{
            "IconNotEqual", WithStatus(Long(L"Icon", 3, L::NOT_EQUAL)), {"B", "C", "E", "F", "G", "H"}},
        SearchCase{"IconLess", WithStatus(Long(L"Icon", 5, L::LESS)), {"A", "F"}},
        SearchCase{"IconLessOrEqual", WithStatus(Long(L"Icon", 5, L::LESS_OR_EQUAL)), {"A", "B", "F"}},
        SearchCase{"IconGreater", WithStatus(Long(L"Icon", 9, L::GREATER)), {"G", "H"}},
        SearchCase{"IconGreaterOrEqual", WithStatus(Long(L"Icon", 9, L::GREATER_OR_EQUAL)), {"E", "G", "H"}},
        SearchCase{"IconBetween", WithStatus(Long(L"Icon", 5, L::BETWEEN, 7)), {"B", "C"}},
        SearchCase{"CreatedBefore", WithStatus(Long(L"TimeCreated", 2500, L::LESS)), {"A", "B"}},
        SearchCase{"Template", WithStatus(Long(L"IsTemplate", 1, L::EQUAL)), {"H"}},
        SearchCase{"SortingOrder", WithStatus(Long(L"SortingOrder", 2, L::EQUAL)), {"F"}},
        SearchCase{"ParentId", WithStatus(Long(L"ParentId", 0, L::EQUAL)), {"A", "F", "G", "H"}},
        SearchCase{"AuthorEqualIgnoresCase", WithStatus(String(L"Author", L"o'brien", S::EQUAL)), {"B"}},
        SearchCase{"AuthorNotEqualSkipsEmpty",
                   WithStatus(String(L"Author", L"Anna", S::NOT_EQUAL)),
                   {"B", "C", "E"}},
        SearchCase{"AuthorContainsPercent", WithStatus(String(L"Author", L"100%", S::CONTAINS)), {"C"}},
        SearchCase{"AuthorIsAStatement",
                   WithStatus(String(L"Author", L"'); DROP TABLE Items; --", S::EQUAL)),
                   {"E"}},
        SearchCase{
            "AuthorContainsStatementPart", WithStatus(String(L"Author", L"'); drop", S::CONTAINS)), {"E"}},
        SearchCase{"TitleContainsNonAscii", WithStatus(String(L"KeyText", L"\u00e4rg", S::CONTAINS)), {"C"}},
        SearchCase{"DataTypeEqual", WithStatus(String(L"DataType", L"TEXT", S::EQUAL)), {"B", "C", "F"}},
        SearchCase{"TagsColumnContains",
                   WithStatus(String(L"Tags", L"PROJECT", S::CONTAINS, L"StringsTbl")),
                   {"A", "C"}},
        SearchCase{"FullTextColumnContains",
                   WithStatus(String(L"FullText", L"bark", S::CONTAINS, L"FullTextTbl")),
                   {"C"}},
        SearchCase{"AndOfTextAndBranch",
                   WithStatus(Compound(C::AND, {Branch("A", true), Text(L"Text", DATA_TYPE)})),
                   {"B", "C"}},
        SearchCase{"OrOfTitleAndFullText",
                   WithStatus(Compound(C::OR, {Text(L"kitten", TITLE), Text(L"fish", FULL_TEXT)})),
                   {"C", "F"}},
        SearchCase{"NestedAndOr",
                   WithStatus(Compound(C::AND, {Compound(C::OR, {Long(L"Icon", 1, L::EQUAL),
                                                                 Long(L"Icon", 5, L::EQUAL)}),
                                                Text(L"Text", DATA_TYPE)})),
                   {"B", "F"}},
        SearchCase{"AndWithoutCommonItem",
                   WithStatus(Compound(C::AND, {Text(L"fish", FULL_TEXT), Text(L"work", TAGS)})),
                   {}},
        SearchCase{
            "TextConditionInTwoParts",
            WithStatus([](const SearchDatabase&)
                       { return new CTextSearchCondition(L"dogs", (1u << FULL_TEXT) | (1u << TITLE)); }),
            {"A", "C", "E"}}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// Compiling fails with its code and leaves nothing behind.
struct FailureCase
{
    // Also used for the test's name, under the same rules as in SearchCase.
    const char* name;
    Make make;
    // The bare code, not a whole Result, as the text of an engine message is not compared.
    Results expected;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

// A separate fixture, because a value-parameterised suite has one parameter type and this one
// takes FailureCase.
class ConditionFailureTest : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(ConditionFailureTest, FailsWithItsCode)
{
    SearchDatabase& db = Shared();
    std::unique_ptr<ISearchCondition> condition(GetParam().make(db));
    std::vector<Item> found;
    EXPECT_EQ(db.Backend().Search2(*condition, found).mResult, GetParam().expected);
    // A refused search must not hand over some of its items along with the error.
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(db.Db().Text(L"SELECT count(*) FROM sqlite_temp_master WHERE type='view'"), L"0");
    // The nine items are A to H and the revision R, whatever their status. The number shows that
    // no refused name or value reached the table as a statement.
    EXPECT_EQ(db.Db().Text(L"SELECT count(*) FROM Items"), L"9");
}

// Adapts a maker that needs no item id to the Make signature by dropping the database argument.
Make Raw(std::function<ISearchCondition*()> make)
{
    return [make](const SearchDatabase&) { return make(); };
}

// The casts build operator and mode numbers that must be refused. For a compound, 0 counts as a
// missing operator and 3 as an invalid one. Status 8 has none of the bits 1, 2 and 4, and the mask
// 1 shifted by 9 selects no search mode, so no part remains. Item 0 as a branch root gives
// ERR_ENGINE when it stands alone, while a compound of such branches gives ERR_MISSING_OPERAND.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ConditionFailureTest,
    ::testing::Values(
        FailureCase{"StatusZero", Raw([] { return new CItemStatusCondition(0); }), ERR_STATUS},
        FailureCase{"StatusEight", Raw([] { return new CItemStatusCondition(8); }), ERR_STATUS},
        FailureCase{"BranchOfRootAlone", Raw([] { return new CBranchCondition(0, true); }), ERR_ENGINE},
        FailureCase{"CompoundWithoutOperands", Raw([] { return new CCompoundCondition(C::AND); }),
                    ERR_MISSING_OPERAND},
        FailureCase{"CompoundWithoutOperator", Compound(static_cast<C::Operator>(0), {Long(L"Icon", 1, L::EQUAL)}),
                    ERR_MISSING_OPERATOR},
        FailureCase{"CompoundOperatorThree", Compound(static_cast<C::Operator>(3), {Long(L"Icon", 1, L::EQUAL)}),
                    ERR_INVALID_OPERATOR},
        FailureCase{"LongOperatorZero", Long(L"Icon", 1, static_cast<L::Operator>(0)), ERR_INVALID_OPERATOR},
        FailureCase{"LongOperatorEight", Long(L"Icon", 1, static_cast<L::Operator>(8)), ERR_INVALID_OPERATOR},
        FailureCase{"StringOperatorFour", String(L"Author", L"x", static_cast<S::Operator>(4)),
                    ERR_INVALID_OPERATOR},
        FailureCase{"PartialModeFive", Text(L"x", static_cast<SearchMode>(5)), ERR_SEARCH_MODE},
        FailureCase{"PartialModeMinusOne", Text(L"x", static_cast<SearchMode>(-1)), ERR_SEARCH_MODE},
        FailureCase{"TextWithoutModes",
                    Raw([] { return new CTextSearchCondition(L"x", 1u << 9); }), ERR_MISSING_OPERAND},
        // Names of attribute conditions come from stored archives: only listed columns pass.
        FailureCase{"LongTableWithBlank", Raw([] { return new CAttrConditionLong(L"Icon", L"It ems", 1, L::EQUAL); }),
                    ERR_ARGUMENT},
        FailureCase{"LongColumnInjection",
                    Raw([] { return new CAttrConditionLong(L"Icon=1 OR 1", L"Items", 1, L::EQUAL); }), ERR_ARGUMENT},
        FailureCase{"LongUnlistedTable",
                    Raw([] { return new CAttrConditionLong(L"rootpage", L"sqlite_master", 1, L::EQUAL); }),
                    ERR_ARGUMENT},
        FailureCase{"LongUnlistedColumn",
                    Raw([] { return new CAttrConditionLong(L"SeqNumber", L"Items", 1, L::EQUAL); }), ERR_ARGUMENT},
        FailureCase{"LongColumnOfOtherTable",
                    Raw([] { return new CAttrConditionLong(L"Icon", L"Blobs", 1, L::EQUAL); }), ERR_ARGUMENT},
        FailureCase{"StringUnlistedTable",
                    Raw([] { return new CAttrConditionString(L"sql", L"sqlite_master", L"x", S::CONTAINS); }),
                    ERR_ARGUMENT},
        FailureCase{"StringUnlistedColumn",
                    Raw([] { return new CAttrConditionString(L"KeyText", L"StringsTbl", L"x", S::EQUAL); }),
                    ERR_ARGUMENT},
        FailureCase{"StringColumnCaseDiffers",
                    Raw([] { return new CAttrConditionString(L"author", L"Items", L"x", S::EQUAL); }), ERR_ARGUMENT},
        FailureCase{"StringUnlistedJoinTable",
                    Raw(
                        []
                        {
                            // Column, table and operator are all valid here, so the refusal can
                            // come only from the table added in the next line.
                            auto* c = new CAttrConditionString(L"Author", L"Items", L"x", S::EQUAL);
                            c->NeedTable(L"sqlite_master");
                            return c;
                        }),
                    ERR_ARGUMENT},
        FailureCase{"RootNeedsUnqualifiedColumn",
                    Raw(
                        []
                        {
                            auto* c = new CItemStatusCondition(1);
                            // The column exists in Items but is named without its table, and a
                            // needed column has to be given as table and column.
                            c->NeedAttr(L"KeyText");
                            return c;
                        }),
                    ERR_ARGUMENT},
        FailureCase{"RootNeedsUnlistedTable",
                    Raw(
                        []
                        {
                            auto* c = new CItemStatusCondition(1);
                            // Status 1 is valid on its own, which leaves the added table as the
                            // one reason for ERR_ARGUMENT.
                            c->NeedTable(L"sqlite_master");
                            return c;
                        }),
                    ERR_ARGUMENT},
        FailureCase{"RootNeedsColumnWithBlank",
                    Raw(
                        []
                        {
                            auto* c = new CItemStatusCondition(1);
                            // The blank breaks the rule for names, so the search is refused. A
                            // well-formed name of a column that does not exist is treated
                            // differently: it is left out and the search goes on.
                            c->NeedAttr(L"Items.Key Text");
                            return c;
                        }),
                    ERR_ARGUMENT}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A branch of item 0 compiles to an empty text, in both its plain and its deep form. The compound
// skips such operands, and with none left it reports a missing operand instead of producing empty
// brackets.
TEST(ConditionCompileTest, CompoundOfOnlyEmptyOperandsFails)
{
    SearchDatabase& db = Shared();
    CCompoundCondition compound(C::OR);
    compound.Append(new CBranchCondition(0, false));
    compound.Append(new CBranchCondition(0, true));
    std::vector<Item> found;
    EXPECT_EQ(db.Backend().Search2(compound, found).mResult, ERR_MISSING_OPERAND);
}

TEST(ConditionCompileTest, TextsOfTheSimpleConditions)
{
    SearchDatabase& db = Shared();
    // One context serves all the compiles below, so the columns and tables add up across them. The
    // checks at the end of the test rely on that.
    CSearchConditionInfo info;
    // 7 is 1 + 2 + 4, so all three terms appear. Each term starts with a blank of its own, which
    // explains the blank in front and the two blanks after each OR.
    EXPECT_EQ(CItemStatusCondition(7).Compile(info, db.Backend()),
              L" Items.Status=1 OR  Items.Status=2 OR  Items.Status=4");
    // In two's complement the lowest three bits of -8 are 0, so no status is selected and the text
    // is empty.
    EXPECT_EQ(CItemStatusCondition(-8).Compile(info, db.Backend()), L"");
    EXPECT_EQ(CAttrConditionLong(L"Icon", L"Items", 3, L::BETWEEN, 9).Compile(info, db.Backend()),
              L"Items.Icon BETWEEN 3 AND 9");
    // The value is put in capitals to match UPPER2 on the column, its quote is doubled, and a % is
    // set on either side. The value it's 5% becomes IT''S 5%, and its own % stays in front of the
    // closing one, hence the two at the end.
    EXPECT_EQ(CAttrConditionString(L"KeyText", L"Items", L"it's 5%", S::CONTAINS).Compile(info, db.Backend()),
              L"UPPER2(Items.KeyText) LIKE '%IT''S 5%%'");
    // The direct children can be told by their parent id alone, so the plain form needs no view.
    // The check of mViews below depends on this.
    EXPECT_EQ(CBranchCondition(7, false).Compile(info, db.Backend()), L"Items.ParentId=7");
    EXPECT_TRUE(info.mViews.empty());

    CCompoundCondition single(C::AND);
    single.Append(new CBranchCondition(7, false));
    // The brackets stay even around a single operand, so the text can be put into a larger
    // expression without changing how AND and OR bind.
    EXPECT_EQ(single.Compile(info, db.Backend()), L"((Items.ParentId=7))");

    // Columns and tables in code-unit order, whatever order they were added in.
    EXPECT_EQ(CommaSeparatedValues(info.mColumns),
              L"Items.Icon, Items.ItemId, Items.KeyText, Items.ParentId ");
    // The list ends in a blank instead of a comma, and the table stands in it once although
    // several of the conditions above use it.
    EXPECT_EQ(CommaSeparatedValues(info.mTables), L"Items ");
    // An empty list still gives the closing blank, so the result is never an empty text.
    EXPECT_EQ(CommaSeparatedValues({}), L" ");
}

TEST(ConditionCompileTest, DeepBranchesNameTheirViewsInOrder)
{
    SearchDatabase& db = Shared();
    CSearchConditionInfo info;
    // The view name comes from the counter in info. Both branches must be compiled with the same
    // context, or the second would be called p0 as well.
    EXPECT_EQ(CBranchCondition(db.Id("B"), true).Compile(info, db.Backend()), L"Items.ItemId IN p0");
    EXPECT_EQ(CBranchCondition(db.Id("C"), true).Compile(info, db.Backend()), L"Items.ItemId IN p1");
    ASSERT_EQ(info.mCommonTables.size(), 2u);
    // The id lists travel as common tables of the final statement. Nothing is left to run
    // beforehand, which is how these searches avoid touching the temporary schema.
    EXPECT_TRUE(info.mStatements.empty());
    EXPECT_EQ(info.mCommonTables[0].first, L"p0");
    // The branch has been walked already and stands here as a list of ids, the root first: B, then
    // C below it. For C, which has no children, the list holds its own id alone.
    EXPECT_EQ(info.mCommonTables[0].second, L"SELECT Items.ItemId FROM Items WHERE Items.ItemId IN (" +
                                                std::to_wstring(db.Id("B")) + L"," +
                                                std::to_wstring(db.Id("C")) + L")");
    EXPECT_EQ(info.mCommonTables[1].first, L"p1");
    EXPECT_EQ(info.mCommonTables[1].second,
              L"SELECT Items.ItemId FROM Items WHERE Items.ItemId IN (" + std::to_wstring(db.Id("C")) + L")");
}

TEST(ConditionCompileTest, ExactTagViewEscapesThePattern)
{
    SearchDatabase& db = Shared();
    CSearchConditionInfo info;
    // The returned condition text is ignored, as the pattern to check is in the common table that
    // Compile adds to info.
    CTextSearchPartialCondition(L"C*T, it's [a]?", EXACT_TAG).Compile(info, db.Backend());
    ASSERT_EQ(info.mCommonTables.size(), 1u);
    // The tags are put in lower case and the comma between them becomes a blank, while a blank
    // inside a tag becomes an underscore. The signs *, ? and [ are wrapped in brackets so that
    // GLOB takes them literally, and the quote is doubled for SQL. Thus C*T turns into c[*]t, and
    // it's [a]? into it''s_[[]a][?]. The closing bracket needs no wrapping. The blanks at both
    // ends make the match cover whole tags.
    EXPECT_NE(info.mCommonTables[0].second.find(L"GLOB '* c[*]t it''s_[[]a][?] *'"), std::wstring::npos)
        << info.mCommonTables[0].second;
}

TEST(ConditionCompileTest, RootNeededColumnsAreSelectedWhenTheyExist)
{
    SearchDatabase& db = Shared();
    CBranchCondition branch(db.Id("A"), false);
    // Three cases in one chain: a column that exists in the table read, one that does not exist at
    // all, and one of a table that this search does not read. Neither of the last two may make the
    // search fail.
    branch.NeedAttr(L"Items.KeyText").NeedAttr(L"Items.NoSuchColumn").NeedAttr(L"Blobs.TheData");
    std::vector<Item> found;
    ASSERT_EQ(db.Backend().Search2(branch, found).mResult, RESULT_OK);
    // There is no status condition here, so the revision R is found along with the normal children
    // B and E.
    ASSERT_EQ(db.Names(found), (Names{"B", "E", "R"}));
    for (const Item& item : found)
    {
        EXPECT_FALSE(item.KeyText_().empty());
        EXPECT_EQ(item.Data_().GetLength(), 0); // Blobs is not in the FROM list, so its column is left out
    }
}

// Texts that look like SQL are searched for as texts, in every place they can reach a statement.
TEST(ConditionInjectionTest, StatementTextsFindOnlyTheirRowsAndChangeNothing)
{
    SearchDatabase& db = Shared();
    // The names of all the schema objects in one text, taken before the probes and compared after
    // them, so a dropped or an added object would show.
    const std::wstring schema = db.Db().Text(L"SELECT group_concat(name, ',') FROM sqlite_master");
    // This is also the author of item E, so a search for equality has one row to find. The other
    // modes look for it where no item holds it.
    const std::wstring attack = L"'); DROP TABLE Items; --";
    struct Probe
    {
        // The makers capture by reference, which works because attack lives longer than the list
        // of probes.
        std::function<ISearchCondition*()> make;
        Names expected;
    };
    // The value o'brien' OR '1'='1 tells most: if its quote ended the literal, the condition would
    // be true for every row. Taken as a text it equals no author, not even the o'brien of item B.
    const std::vector<Probe> probes = {
        {[&] { return new CAttrConditionString(L"Author", L"Items", attack, S::EQUAL); }, {"E"}},
        {[&] { return new CAttrConditionString(L"Author", L"Items", L"%'; --", S::CONTAINS); }, {}},
        {[&] { return new CAttrConditionString(L"Author", L"Items", L"o'brien' OR '1'='1", S::EQUAL); }, {}},
        {[&] { return new CTextSearchPartialCondition(attack, DATA_TYPE); }, {}},
        {[&] { return new CTextSearchPartialCondition(L"It's \"odd\"", DATA_TYPE); }, {"E"}},
        {[&] { return new CTextSearchPartialCondition(attack, FULL_TEXT); }, {}},
        {[&] { return new CTextSearchPartialCondition(attack, TITLE); }, {}},
        {[&] { return new CTextSearchPartialCondition(attack, TAGS); }, {}},
        {[&] { return new CTextSearchPartialCondition(attack, EXACT_TAG); }, {}},
    };
    for (const Probe& probe : probes)
    {
        // The compound lives on the stack and is built anew for each probe, so nothing carries
        // over from one to the next.
        CCompoundCondition condition(C::AND);
        condition.Append(probe.make());
        condition.Append(new CItemStatusCondition(-1)); // brings the item ids into the rows
        std::vector<Item> found;
        const Result r = db.Backend().Search2(condition, found);
        ASSERT_EQ(r.mResult, RESULT_OK) << r.mEngineMessage;
        EXPECT_EQ(db.Names(found), probe.expected);
    }
    // Checked once after all the probes, as a change made by one of them would still be visible
    // here.
    EXPECT_EQ(db.Db().Text(L"SELECT group_concat(name, ',') FROM sqlite_master"), schema);
    EXPECT_EQ(db.Db().Text(L"SELECT count(*) FROM Items"), L"9");
}

// A branch too deep to walk fails the search instead of giving part of it.
TEST(ConditionBranchDepthTest, BranchBeyondTheWalkLimitFailsTheSearch)
{
    // A database of its own, since the chain would change what the searches in the shared one
    // find.
    OpenedDatabase db("deep.kvd");
    std::vector<uint32_t> chain;
    uint32_t parent = 0;
    // Each item becomes the parent of the next, so the first one heads a branch of 202 levels with
    // one item per level.
    for (int level = 0; level < 202; ++level)
    {
        Item item;
        item.KeyText_() = L"level";
        item.ParentId_() = parent;
        ASSERT_EQ(db.Backend().AddItem(item).mResult, RESULT_OK);
        // AddItem writes the new id into the item, so it can be read only after the call.
        parent = item.ItemId_();
        chain.push_back(parent);
    }
    std::vector<uint32_t> ids;
    // The two searches enclose the limit: from the first item the branch has 202 levels and fails,
    // from the second it has 201 and is found whole.
    EXPECT_EQ(db.Backend().Search(L"level", ids, TITLE, 1, {chain[0]}).mResult, ERR_RECURSION);
    // A caller must not take a cut-off branch for a full result, so no ids come with the error.
    EXPECT_TRUE(ids.empty());
    ASSERT_EQ(db.Backend().Search(L"level", ids, TITLE, 1, {chain[1]}).mResult, RESULT_OK);
    EXPECT_EQ(ids.size(), 201u);
    // A branch root that no longer exists has no items.
    ids.clear();
    ASSERT_EQ(db.Backend().Search(L"level", ids, TITLE, 1, {chain.back() + 1}).mResult, RESULT_OK);
    EXPECT_TRUE(ids.empty());
}

// A search that fails after part of it was compiled and run leaves nothing behind for the next one.
TEST(ConditionCleanupTest, FailedSecondPartLeavesLaterSearchesWorking)
{
    // Uses a fresh database, so an effect of the failed search cannot reach the other suites.
    SearchDatabase db;
    CCompoundCondition failing(C::OR);
    // The first operand is valid and gets compiled before the second fails. The later search asks
    // for the same word, so it would run into anything left behind.
    failing.Append(new CTextSearchPartialCondition(L"fish", FULL_TEXT));
    // The length 5 is given explicitly, because the constructor without it would stop at the zero
    // character and leave the harmless text Te.
    failing.Append(new CTextSearchPartialCondition(std::wstring(L"Te\0xt", 5), DATA_TYPE));
    std::vector<Item> found;
    EXPECT_EQ(db.Backend().Search2(failing, found).mResult, ERR_UNICODE);
    EXPECT_EQ(db.Db().Text(L"SELECT count(*) FROM sqlite_temp_master WHERE type='view'"), L"0");

    std::vector<uint32_t> ids;
    const Result r = db.Backend().Search(L"fish", ids, FULL_TEXT, 1, {});
    ASSERT_EQ(r.mResult, RESULT_OK) << r.mEngineMessage;
    // fish is found in F as usual, so the failed search did not disturb the full-text lookup.
    EXPECT_EQ(ids, std::vector<uint32_t>{db.Id("F")});
}

// A condition that makes views of its own (as a host's condition class may): its statements run before
// the final statement, and the views they made are dropped with the query, also when a later one fails.
class OwnViewsCondition : public ISearchCondition
{
public:
    // The flag chooses between two valid views and a second one that cannot be read.
    explicit OwnViewsCondition(bool secondFails) : mSecondFails(secondFails) {}
    std::wstring Compile(CSearchConditionInfo& info, const CDbBackend&) const override
    {
        // Takes the names from the context, so they cannot clash with those of other conditions in
        // the same tree.
        const std::wstring first = info.NewViewName();
        info.mStatements.push_back(L"CREATE TEMP VIEW " + first + L" AS SELECT ItemId FROM Items");
        const std::wstring second = info.NewViewName();
        // SQLite accepts a view over an unknown column and reports the error when the view is
        // used. Both views therefore exist at the moment the search fails, which is the state the
        // cleanup has to cope with.
        info.mStatements.push_back(L"CREATE TEMP VIEW " + second + L" AS SELECT " +
                                   (mSecondFails ? L"NoSuchColumn" : L"ItemId") + L" FROM Items");
        // The returned text refers to this table and column, so the condition has to register them
        // itself for the final statement.
        info.mTables.insert(L"Items");
        info.mColumns.insert(L"Items.ItemId");
        // SQLite reads IN followed by a view name as a test against the rows of that view, so no
        // inner SELECT is needed.
        return L"Items.ItemId IN " + first + L" AND Items.ItemId IN " + second;
    }
    // Keeps each row, as the statement has already done the selecting.
    bool FilterResult(const CSqliteQuery&) const override { return true; }
    ISearchCondition* Clone() const override { return new OwnViewsCondition(mSecondFails); }
    void Dump() const override {}

private:
    bool mSecondFails;
};

TEST(ConditionCleanupTest, ViewsOfAConditionsOwnStatementsAreDropped)
{
    SearchDatabase db;
    // The failing search comes first on purpose. A new context starts again at p0, so a view left
    // over from it would hold the name that the next search wants to create.
    for (const bool secondFails : {true, false})
    {
        std::vector<Item> found;
        EXPECT_EQ(db.Backend().Search2(OwnViewsCondition(secondFails), found).mResult,
                  secondFails ? ERR_ENGINE : RESULT_OK);
        // Both views list all the items and no status is asked for, so the good search returns all
        // nine.
        EXPECT_EQ(found.size(), secondFails ? 0u : 9u);
        EXPECT_EQ(db.Db().Text(L"SELECT count(*) FROM sqlite_temp_master WHERE type='view'"), L"0");
    }
}

// A search whose text loses a word to the stop words still runs on what is left.
TEST(ConditionStopWordTest, DroppedWordLeavesNoDanglingOperator)
{
    // The stop words are a setting of the database, so the shared one must not be used here.
    SearchDatabase db;
    ASSERT_EQ(db.Backend().SetStopWords(WordSet{L"dogs"}).mResult, RESULT_OK);
    // With dogs dropped, all four texts come down to cats and find B and E. While dogs still
    // counted, the AND would leave E and the NOT would leave B, so the shared result proves that
    // the word and its operator are both gone.
    for (const std::wstring text : {L"cats OR dogs", L"dogs OR cats", L"cats AND dogs", L"cats NOT dogs"})
    {
        CCompoundCondition all(C::AND);
        all.Append(new CTextSearchPartialCondition(text, FULL_TEXT));
        all.Append(new CItemStatusCondition(1));
        std::vector<Item> found;
        const Result r = db.Backend().Search2(all, found);
        ASSERT_EQ(r.mResult, RESULT_OK) << r.mEngineMessage;
        EXPECT_EQ(db.Names(found), (Names{"B", "E"}));
    }
    // Titles keep their stop words.
    std::vector<uint32_t> ids;
    // The same word is a stop word for full text by now, yet a title search must still find A by
    // it.
    ASSERT_EQ(db.Backend().Search(L"dogs", ids, TITLE, 1, {}).mResult, RESULT_OK);
    EXPECT_EQ(ids, std::vector<uint32_t>{db.Id("A")});
}

// An item is found by its own title and by its own full text, typed or pasted as they stand: the
// search text is cut into words at the same delimiters as the stored words, and every word of a
// hyphenated or dashed word, a date or a quoted phrase must be present.
class OwnTextSearchTest : public ::testing::Test
{
protected:
    struct OwnText
    {
        std::wstring title;
        std::wstring fullText;
    };

    // Runs before each test on a new fixture, so every test has its own database. mIds gets one id
    // per text in the same order, which lets the tests use one index for both.
    void SetUp() override
    {
        for (const OwnText& text : kTexts)
        {
            Item item;
            item.KeyText_() = text.title;
            item.FullText_() = text.fullText;
            ASSERT_EQ(mDb.Backend().AddItem(item).mResult, RESULT_OK);
            mIds.push_back(item.ItemId_());
        }
    }

    // Searches the normal items without limiting them to a branch.
    std::vector<uint32_t> Find(const std::wstring& text, SearchMode mode)
    {
        std::vector<uint32_t> ids;
        const Result r = mDb.Backend().Search(text, ids, mode, 1, {});
        // An ASSERT macro can be used only in functions that return nothing, so this one records
        // the failure and carries on.
        EXPECT_EQ(r.mResult, RESULT_OK) << r.mEngineMessage;
        // The order of the results is not part of the check. Sorted ids can be compared with lists
        // written in the order in which the items were added.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Asks whether the item is among the results, so other items may match as well.
    bool Finds(const std::wstring& text, SearchMode mode, uint32_t id)
    {
        const std::vector<uint32_t> ids = Find(text, mode);
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    // The texts mix hyphens, long dashes, curly quotes, a no-break space, line breaks, a tab and a
    // web address. Changing one may alter the results that the second test expects.
    const std::vector<OwnText> kTexts = {
        {L"Caf\u00e9\u2014menu 2024-05-01", L"Write the e-mail today"},
        {L"Re: O'Brien's plan (draft)",
         L"Don't forget: it's the well-known \u201cquote\u201d \u2013 and more\u2026"},
        {L"Meeting\u00a0notes \u2013 10:30",
         L"Price: 12,50 \u20ac / 3.5 kg; see https://example.org/a_b?x=1"},
        {L"\"Brown fox\" jumps", L"the \"quick brown\" fox, over-the-top"},
        {L"x-ray/CT scan", L"Zeile eins\nZeile\u00a0zwei\tEnde"},
    };
    // The file name holds a letter outside ASCII, so opening such a path is exercised too.
    OpenedDatabase mDb{"own text \u00e4.kvd"};
    std::vector<uint32_t> mIds;
};

TEST_F(OwnTextSearchTest, EveryItemIsFoundByItsOwnTitleAndFullText)
{
    // The whole text goes in unchanged, including quotes and dashes that the query syntax could
    // take for operators.
    for (size_t i = 0; i < kTexts.size(); ++i)
    {
        EXPECT_TRUE(Finds(kTexts[i].title, TITLE, mIds[i])) << i;
        EXPECT_TRUE(Finds(kTexts[i].fullText, FULL_TEXT, mIds[i])) << i;
    }
}

TEST_F(OwnTextSearchTest, PartsWithPunctuationAndPhrasesNeedAllTheirWords)
{
    const std::vector<uint32_t> first{mIds[0]};
    EXPECT_EQ(Find(L"Caf\u00e9\u2014menu", TITLE), first);
    EXPECT_EQ(Find(L"2024-05-01", TITLE), first);
    EXPECT_EQ(Find(L"e-mail", FULL_TEXT), first);
    // The asterisk applies to the last word after the cut at the hyphen, and capitals make no
    // difference.
    EXPECT_EQ(Find(L"E-MAIL*", FULL_TEXT), first);
    // The first item holds 2024 and 01 but not 06, so one missing part is enough to rule it out.
    EXPECT_EQ(Find(L"2024-06-01", TITLE), std::vector<uint32_t>{});
    // A phrase needs its words, in any order: the stored words are sorted.
    EXPECT_EQ(Find(L"\"today e-mail\"", FULL_TEXT), first);
    EXPECT_EQ(Find(L"\"fox jumps\"", TITLE), std::vector<uint32_t>{mIds[3]});
    // today is in the first item and fox in the fourth. A phrase needs its words in one and the
    // same item.
    EXPECT_EQ(Find(L"\"today fox\"", FULL_TEXT), std::vector<uint32_t>{});
    // The operators stay: OR between a plain word and one with punctuation takes either.
    EXPECT_EQ(Find(L"x-ray OR Caf\u00e9\u2014menu", TITLE), (std::vector<uint32_t>{mIds[0], mIds[4]}));
    EXPECT_EQ(Find(L"e-mail OR zwei", FULL_TEXT), (std::vector<uint32_t>{mIds[0], mIds[4]}));
    // The one full text with fox also has quick, so the exclusion leaves nothing.
    EXPECT_EQ(Find(L"fox NOT \"quick\"", FULL_TEXT), std::vector<uint32_t>{});
    // The no-break space separates words just as a normal blank does.
    EXPECT_EQ(Find(L"Meeting\u00a0notes", TITLE), std::vector<uint32_t>{mIds[2]});
    EXPECT_EQ(Find(L"o'brien's", TITLE), std::vector<uint32_t>{mIds[1]});
}

// Exact-tag searches for tags made of the engine's query syntax: they find the items that hold the
// tags and fail for none of them.
TEST(ExactTagSyntaxTest, TagsThatLookLikeQuerySyntaxAreSearchedAsTags)
{
    OpenedDatabase db("tags \u00e4.kvd");
    const std::vector<std::pair<std::string, std::wstring>> tagged = {
        {"minus", L"-draft"},        {"quote", L"a\"b"},     {"both", L"work, -draft"}, {"plain", L"draft"},
        {"apostrophe", L"o'neil, x"}, {"signs", L"-, *, \", x"}, {"or", L"OR, NEAR"},      {"star", L"dra*"},
    };
    // Turns the ids found back into readable names for the comparison and the failure output.
    std::map<uint32_t, std::string> names;
    for (const auto& [name, tags] : tagged)
    {
        Item item;
        // All the items share one title, so nothing but the tags can tell them apart.
        item.KeyText_() = L"t";
        item.Tags_() = tags;
        ASSERT_EQ(db.Backend().AddItem(item).mResult, RESULT_OK);
        names[item.ItemId_()] = name;
    }
    // Tags match as a whole: draft finds plain but not minus, whose tag begins with a hyphen. The
    // order typed does not matter, as both orders of work and -draft find the same item.
    const std::vector<std::pair<std::wstring, Names>> searches = {
        {L"-draft", {"minus", "both"}},
        {L"a\"b", {"quote"}},
        {L"work, -draft", {"both"}},
        {L"-draft, work", {"both"}},
        {L"draft", {"plain"}},
        {L"O'Neil", {"apostrophe"}},
        {L"x, -", {"signs"}},
        {L"-, *, x", {"signs"}},
        {L"\", *, -, x", {"signs"}},
        // A tag without a letter or digit gives the engine nothing to look up.
        {L"\"", {}},
        {L"or", {"or"}},
        {L"near, or", {"or"}},
        {L"dra*", {"star"}},
        {L"\"draft", {}},
    };
    for (const auto& [text, expected] : searches)
    {
        std::vector<uint32_t> ids;
        const Result r = db.Backend().Search(text, ids, EXACT_TAG, 1, {});
        // The engine message is read only when there is one. The loop goes on after a failure, so
        // one run reports all the texts that go wrong.
        EXPECT_EQ(r.mResult, RESULT_OK) << WideToUtf8(text) << ": "
                                        << (r.HasEngineMessage() ? r.EngineMessage() : "");
        Names found;
        // at() throws for an id that was not added above, where the index operator would quietly
        // insert an empty name.
        for (const uint32_t id : ids)
            found.insert(names.at(id));
        EXPECT_EQ(found, expected) << WideToUtf8(text);
    }
}

// The searches of an encrypted database keep its content out of the log: the condition dumps show the
// length of each text, and engine failures show what they quote of a statement masked. A plain
// database logs them as they stand.
TEST(EncryptedSearchLogTest, ConditionTextsAndQuotedEngineMessagesAreMasked)
{
    // Parts of the texts searched for below. Classified-Word is looked for by its first word
    // alone, so it is recognised even when the log shows the text already cut at the hyphen.
    const std::vector<std::string> secrets = {"Classified", "Hidden-Author", "Secret-Tag", "Quoted-Secret",
                                              "Stepped-Secret", "Near-Secret"};
    // The same steps run with and without encryption. The plain run shows that the texts do reach
    // the log when nothing masks them, which gives their absence in the other run its meaning.
    for (const std::wstring password : {L"pw", L""})
    {
        SCOPED_TRACE(password.empty() ? "plain" : "encrypted");
        TempDir logDir;
        // Declared after the folder it writes to, so it is destroyed first and the folder can be
        // removed.
        CapturedLog log(logDir);
        {
            // The inner block closes the queries and the database before the log is read, so
            // messages from closing are searched as well.
            OpenedDatabase db("log \u00e4.kvd", password);
            CCompoundCondition all(CCompoundCondition::AND);
            all.Append(new CTextSearchPartialCondition(L"Classified-Word", FULL_TEXT));
            all.Append(new CAttrConditionString(L"Author", L"Items", L"Hidden-Author", S::CONTAINS));
            all.Append(new CTextSearchPartialCondition(L"Secret-Tag", EXACT_TAG));
            std::vector<Item> found;
            ASSERT_EQ(db.Backend().Search2(all, found).mResult, RESULT_OK);

            // The OR lacks its right side, so the engine rejects the MATCH text and quotes it in
            // its message.
            EXPECT_THROW(
                db.Exec(L"SELECT ItemId FROM FullTextTbl WHERE FullText MATCH 'Quoted-Secret OR'"), Result);
            CSqliteQuery stepped(db.Db());
            // Preparing succeeds, because the MATCH text is examined only when the statement runs.
            // The error thus arrives as the result of Execute and not as an exception.
            stepped.Prepare(L"SELECT ItemId FROM FullTextTbl WHERE FullText MATCH 'Stepped-Secret OR'");
            EXPECT_EQ(stepped.Execute().mResult, ERR_ENGINE);
            CSqliteQuery near(db.Db());
            // Two literals in a row are a syntax error, so this one fails while preparing.
            // Together the three statements cover the separate ways an engine message can arise.
            EXPECT_THROW(near.Prepare(L"SELECT 1 FROM Items WHERE KeyText = 'a' 'Near-Secret'"), Result);
        }
        const std::string text = log.Text();
        // These three checks hold for both runs. They prove that the dump and both kinds of engine
        // message were logged, so a secret cannot be absent merely because nothing was written.
        EXPECT_NE(text.find("mFtsQuery="), std::string::npos);
        EXPECT_NE(text.find("malformed MATCH expression"), std::string::npos);
        EXPECT_NE(text.find("syntax error"), std::string::npos);
        for (const std::string& secret : secrets)
        {
            if (password.empty())
                EXPECT_NE(text.find(secret), std::string::npos) << secret;
            else
                EXPECT_EQ(text.find(secret), std::string::npos) << secret;
        }
    }
}

} // namespace
} // namespace Korvel::Testing
