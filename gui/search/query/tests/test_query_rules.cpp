// The query editor's rules: the sentence of each condition, the Add menu's offers and what each entry
// makes, and the never-empty check boxes.
#include "query_rules.h"

#include <gtest/gtest.h>

#include "host_conditions.h"
#include "storix/search_conditions.h"

namespace Korvel
{
namespace
{

// Hands its argument back unchanged, so whatever QueryRowLook passes through it appears in the
// expected texts exactly as the condition holds it.
std::wstring Same(const std::wstring& id)
{
    return id;
}

// Succeeds for id 7 alone, but fills both title and error for every id. The text under test
// therefore shows which field the rule picked: 7 must give 'Plans', and 8 must give "Error: Object
// not found."
BranchTitle Titled(uint32_t id)
{
    BranchTitle t;
    t.ok = id == 7;
    t.title = L"Plans";
    t.error = L"Object not found.";
    return t;
}

// Ignores the time it is given, so the expected sentences depend on neither the time zone nor the
// locale of the machine.
std::wstring Day(int64_t)
{
    return L"01/01/2012";
}

// One row of the table: a factory for the condition and the look it must get. A factory is kept
// rather than an object because the table is built when the suite is set up, while each test run
// makes and deletes its own condition. With known false, only that flag is compared.
struct RowCase
{
    const char* name;
    std::function<ISearchCondition*()> make;
    std::wstring text;
    RowColour colour;
    bool bold;
    bool known;
};

class QueryRowText : public ::testing::TestWithParam<RowCase>
{
};

TEST_P(QueryRowText, ReadsAsASentence)
{
    const RowCase& c = GetParam();
    // The factory returns a raw pointer that nobody else holds; the unique_ptr deletes it on the
    // early return below as well.
    std::unique_ptr<ISearchCondition> condition(c.make());
    const RowLook look = QueryRowLook(*condition, Same, Titled, Day);
    EXPECT_EQ(look.known, c.known);
    // The look of a condition the rules cannot read is left open, so text, colour and bold in such
    // rows, for example the true in UnknownOperator, are never compared.
    if (!c.known)
        return;
    EXPECT_EQ(look.text, c.text);
    EXPECT_EQ(look.colour, c.colour);
    EXPECT_EQ(look.bold, c.bold);
}

// The operands are there to make the count in the sentence 2; their own status values do not show
// in the compound's row.
CCompoundCondition* TwoOperands(CCompoundCondition::Operator op)
{
    auto* c = new CCompoundCondition(op);
    c->Append(new CItemStatusCondition(1));
    c->Append(new CItemStatusCondition(2));
    return c;
}

// Search modes and statuses are sums of bits. Mode 11 is 1 + 2 + 8 and names content, tags and
// title; 4 | 8 names the title alone, since bit 4 adds no word. Status 7 is 1 + 2 + 4: normal,
// deleted, revision. The last argument turns each case's name into the test's name, so names must
// be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Conditions, QueryRowText,
    ::testing::Values(
        RowCase{"EmptyAnd", [] { return new CCompoundCondition(CCompoundCondition::AND); },
                L"All of the following 0 conditions ('And')", RowColour::Default, true, true},
        RowCase{"OrOfTwo", [] { return TwoOperands(CCompoundCondition::OR); },
                L"Any of the following 2 conditions ('Or')", RowColour::Default, true, true},
        RowCase{"UnknownOperator",
                [] { return new CCompoundCondition(static_cast<CCompoundCondition::Operator>(9)); }, L"",
                RowColour::Default, true, false},
        RowCase{"TextInAllParts", [] { return new CTextSearchCondition(L"x", 11); },
                L"The text 'x' is found in the content, or tags, or title", RowColour::Text, false, true},
        RowCase{"TextExactTagAddsNoWord", [] { return new CTextSearchCondition(L"q%s", 4 | 8); },
                L"The text 'q%s' is found in the title", RowColour::Text, false, true},
        RowCase{"StatusNormal", [] { return new CItemStatusCondition(1); }, L"Item is normal",
                RowColour::Status, false, true},
        RowCase{"StatusAll", [] { return new CItemStatusCondition(7); },
                L"Item is normal, or deleted, or revision", RowColour::Status, false, true},
        RowCase{"BranchNone", [] { return new CBranchCondition(0, true); }, L"Please select a branch.",
                RowColour::Branch, false, true},
        RowCase{"BranchRead", [] { return new CBranchCondition(7, true); }, L"Item is in the branch: 'Plans'",
                RowColour::Branch, false, true},
        RowCase{"BranchUnreadable", [] { return new CBranchCondition(8, false); },
                L"Error: Object not found.", RowColour::Error, false, true},
        RowCase{"IconNone", [] { return new CIconCondition(); }, L"Please select an icon.", RowColour::Default,
                false, true},
        RowCase{"DataTypeNone", [] { return new CDataTypeCondition(); }, L"Please select an item type.",
                RowColour::Default, false, true},
        RowCase{"DateOnOrBefore", [] { return new CDateCondition(L"TimeCreated", 0); },
                L"TimeCreated: on or earlier than 01/01/2012", RowColour::Default, false, true},
        RowCase{"DateBadOperator",
                []
                {
                    // Same condition as in DateOnOrBefore, which reads as a sentence; the operator
                    // 5 alone makes this one unknown.
                    auto* d = new CDateCondition(L"TimeCreated", 0);
                    d->SetOperator(5);
                    return d;
                },
                L"", RowColour::Default, false, false},
        RowCase{"Long", [] { return new CAttrConditionLong(L"SortingOrder", L"Items", 3, CAttrConditionLong::LESS); },
                L"AttrConditionLong: SortingOrder", RowColour::Default, false, true},
        RowCase{"StringEquals",
                [] { return new CAttrConditionString(L"Author", L"Items", L"...", CAttrConditionString::EQUAL); },
                L"Author equals '...'", RowColour::Default, false, true},
        RowCase{"StringNotEqualIsUnknown",
                [] { return new CAttrConditionString(L"Author", L"Items", L"x", CAttrConditionString::NOT_EQUAL); },
                L"", RowColour::Default, false, false}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// Fills just the three fields the tests vary. The type decides which condition a column gets: in
// the tests below type 0 makes a string condition, 3 a long one, 4 a date, and 5 none.
CDbBackend::AttrInfo Attr(int32_t type, const wchar_t* table, const wchar_t* column)
{
    CDbBackend::AttrInfo a;
    a.mType = type;
    a.mTable = table;
    a.mColumn = column;
    return a;
}

// The columns of a database the back end creates, in its order.
std::vector<CDbBackend::AttrInfo> NewDatabaseColumns()
{
    // The order matters, because a column's menu id is 200 plus its index here: TimeCreated at 5
    // is 205, Author at 7 is 207, Data at 12 is 212. Inserting or moving an entry shifts the ids
    // that both menu tests spell out.
    return {Attr(1, L"Items", L"ItemId"),       Attr(1, L"Items", L"ParentId"),    Attr(0, L"Items", L"KeyText"),
            Attr(1, L"Items", L"Formatting"),   Attr(1, L"Items", L"Icon"),        Attr(4, L"Items", L"TimeCreated"),
            Attr(4, L"Items", L"TimeModified"), Attr(0, L"Items", L"Author"),      Attr(2, L"Items", L"IsTemplate"),
            Attr(0, L"Items", L"DataType"),     Attr(3, L"Items", L"SortingOrder"), Attr(1, L"Items", L"Status"),
            Attr(5, L"Blobs", L"Data"),         Attr(0, L"FullTextTbl", L"Text"), Attr(0, L"StringsTbl", L"Tags")};
}

TEST(QueryAddMenu, OffersOnlyTheUsersColumnsNumberedByTheirPlaceInTheList)
{
    std::vector<CDbBackend::AttrInfo> info = NewDatabaseColumns();
    // These two land at indexes 15 and 16. The type 6 column is not offered, yet it still uses up
    // its number, so Rating must come out as 216 and not 215.
    info.push_back(Attr(6, L"Items", L"Strange"));
    info.push_back(Attr(1, L"Items", L"Rating"));
    const std::vector<OfferedAttribute> offers = OfferedAttributes(info);
    ASSERT_EQ(offers.size(), 4u);
    EXPECT_EQ(offers[0].id, 205);
    EXPECT_EQ(offers[0].column, L"TimeCreated");
    EXPECT_EQ(offers[1].id, 206);
    EXPECT_EQ(offers[2].id, 207);
    EXPECT_EQ(offers[2].column, L"Author");
    EXPECT_EQ(offers[3].id, 216);
    EXPECT_EQ(offers[3].column, L"Rating");
}

TEST(QueryAddMenu, EachEntryMakesItsConditionWithItsDefaults)
{
    const std::vector<CDbBackend::AttrInfo> info = NewDatabaseColumns();
    const int64_t today = 1325376000;
    auto text = NewConditionFor(MENU_TEXT, L"budget", info, today);
    // A borrowed view into the object that text owns, valid as long as text lives.
    auto* t = dynamic_cast<CTextSearchCondition*>(text.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetQueryText(), L"budget");
    EXPECT_EQ(t->GetSearchMode(), 11u);
    // A text condition needs words to look for, so an empty query makes nothing, just as
    // cancelling does.
    EXPECT_EQ(NewConditionFor(MENU_TEXT, L"", info, today), nullptr);
    EXPECT_EQ(NewConditionFor(MENU_CANCEL, L"", info, today), nullptr);
    EXPECT_EQ(NewConditionFor(150, L"", info, today), nullptr);
    auto* c = dynamic_cast<CCompoundCondition*>(NewConditionFor(MENU_COMPOUND, L"", info, today).get());
    EXPECT_TRUE(c == nullptr ? false : c->GetOperator() == CCompoundCondition::AND);
    auto status = NewConditionFor(MENU_STATUS, L"", info, today);
    // The cast to a reference throws std::bad_cast when the entry made another kind of condition,
    // so a wrong type fails the test without a separate check.
    EXPECT_EQ(dynamic_cast<CItemStatusCondition&>(*status).GetStatus(), 1);
    auto branch = NewConditionFor(MENU_BRANCH, L"", info, today);
    // Item 0 means that no branch is chosen yet; the row then reads "Please select a branch." as
    // in the BranchNone case.
    EXPECT_EQ(dynamic_cast<CBranchCondition&>(*branch).GetItem(), 0u);
    EXPECT_TRUE(dynamic_cast<CBranchCondition&>(*branch).IsDeep());
    auto icon = NewConditionFor(MENU_ICON, L"", info, today);
    EXPECT_EQ(dynamic_cast<CIconCondition&>(*icon).GetValue(), -1);
    auto type = NewConditionFor(MENU_DATA_TYPE, L"", info, today);
    EXPECT_TRUE(dynamic_cast<CDataTypeCondition&>(*type).GetValue().empty());
    auto created = NewConditionFor(205, L"", info, today);
    // The current time is passed in rather than read from the clock, which lets the test compare
    // the new condition's date exactly.
    EXPECT_EQ(dynamic_cast<CDateCondition&>(*created).GetDate(), today);
    EXPECT_EQ(dynamic_cast<CDateCondition&>(*created).GetColumn(), L"TimeCreated");
    auto author = NewConditionFor(207, L"", info, today);
    EXPECT_EQ(dynamic_cast<CAttrConditionString&>(*author).GetValue(), L"...");
    EXPECT_EQ(dynamic_cast<CAttrConditionString&>(*author).GetOperator(), CAttrConditionString::EQUAL);
    // Index 10 is SortingOrder. OfferedAttributes leaves it out of the menu, but its number still
    // makes a condition here.
    auto order = NewConditionFor(210, L"", info, today);
    EXPECT_EQ(dynamic_cast<CAttrConditionLong&>(*order).GetValue(), 0);
    EXPECT_EQ(NewConditionFor(212, L"", info, today), nullptr) << "a blob column";
    // With 15 columns this is 215, the first number past the end of the list, so it checks the
    // upper bound.
    EXPECT_EQ(NewConditionFor(200 + static_cast<int>(info.size()), L"", info, today), nullptr);
}

// The three box states, the mode they must give, and whether the call must report that it had to
// step in.
struct BoxCase
{
    bool a, b, c;
    uint32_t expected;
    bool rang;
};

class TextEditorBoxes : public ::testing::TestWithParam<BoxCase>
{
};

TEST_P(TextEditorBoxes, NeverLeaveAnEmptyMode)
{
    const BoxCase& p = GetParam();
    // A copy, because TextModeFromBoxes takes this box by reference and may check it again.
    bool content = p.b;
    bool rang = false;
    EXPECT_EQ(TextModeFromBoxes(p.a, content, p.c, rang), p.expected);
    EXPECT_EQ(rang, p.rang);
    // The box may change only in the case that rings; otherwise it must keep the state it came
    // with.
    EXPECT_EQ(content, p.b || p.rang);
}

// Each box alone shows its bit: the first gives 8, the second 1, the third 2, and all three 11.
// With none checked, the second is switched on, which gives 1 and rings.
INSTANTIATE_TEST_SUITE_P(Boxes, TextEditorBoxes,
                         ::testing::Values(BoxCase{true, true, true, 11, false}, BoxCase{true, false, false, 8, false},
                                           BoxCase{false, true, false, 1, false}, BoxCase{false, false, true, 2, false},
                                           BoxCase{false, false, false, 1, true}));

TEST(StatusEditorBoxes, TheLastBoxChecksNormalAgain)
{
    bool normal = false, rang = false;
    EXPECT_EQ(StatusFromBoxes(normal, false, false, rang), 1);
    EXPECT_TRUE(normal);
    EXPECT_TRUE(rang);
    // The first call checked the box, so it is cleared again, while rang is left true on purpose:
    // the second call must reset it itself. Deleted and revision without normal give 2 + 4 = 6.
    normal = false;
    EXPECT_EQ(StatusFromBoxes(normal, true, true, rang), 6);
    EXPECT_FALSE(rang);
    EXPECT_FALSE(normal);
}

TEST(QueryRowColours, RaisedComponentsStopAt255)
{
    // The function adds 80 and caps the sum: 175 is the highest input that still fits exactly, and
    // 250 would give 330.
    EXPECT_EQ(RaisedComponent(0), 80);
    EXPECT_EQ(RaisedComponent(175), 255);
    EXPECT_EQ(RaisedComponent(250), 255);
    // The first letter is raised and the rest are lowered, not just the first one changed.
    EXPECT_EQ(Capitalised(L"cONTAINS"), L"Contains");
}

} // namespace
} // namespace Korvel
