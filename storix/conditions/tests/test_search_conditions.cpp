// The condition classes: defaults, the inner compound of text conditions, copying and cloning,
// Remove, row filtering and the Dump lines.
#include "search_conditions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "condition_test_support.h"
#include "sqlite_query.h"

using namespace Korvel;
using Korvel::Testing::CProbeCondition;
using Korvel::Testing::DumpLines;

namespace
{

// The modes of the partial conditions inside a text condition, in order, each checked for its text.
std::vector<int> InnerModes(const CTextSearchCondition& condition, const std::wstring& expectedText)
{
    std::vector<int> modes;
    const CCompoundCondition& inner = condition.GetCompound();
    // Checked on each call, so a text condition without any partial must still hold an OR
    // compound.
    EXPECT_EQ(inner.GetOperator(), CCompoundCondition::OR);
    for (const ISearchCondition* operand : inner.GetOperands())
    {
        // An operand of another class is reported and then skipped. The guard is needed because
        // EXPECT_NE does not leave the function, and ASSERT_NE cannot be used in a function that
        // returns a value.
        auto* partial = dynamic_cast<const CTextSearchPartialCondition*>(operand);
        EXPECT_NE(partial, nullptr);
        if (!partial)
            continue;
        EXPECT_EQ(partial->GetQueryText(), expectedText);
        modes.push_back(partial->GetSearchMode());
    }
    return modes;
}

} // namespace

TEST(SearchConditionDefaults, DefaultConstructorsGiveTheDocumentedValues)
{
    const CAttrConditionLong attrLong;
    EXPECT_EQ(attrLong.GetOperator(), 0);
    EXPECT_EQ(attrLong.GetAttr(), L"");
    EXPECT_EQ(attrLong.GetTable(), L"");
    EXPECT_EQ(attrLong.GetValue(), 0);
    EXPECT_EQ(attrLong.GetValue2(), 0);

    const CAttrConditionString attrString;
    EXPECT_EQ(attrString.GetOperator(), 0);
    EXPECT_EQ(attrString.GetValue(), L"");

    EXPECT_EQ(CItemStatusCondition().GetStatus(), 1);
    EXPECT_EQ(CBranchCondition().GetItem(), 0u);
    EXPECT_FALSE(CBranchCondition().IsDeep());
    EXPECT_EQ(CTextSearchPartialCondition().GetSearchMode(), FULL_TEXT);
    EXPECT_EQ(CCompoundCondition().GetOperator(), 0);
    EXPECT_TRUE(CCompoundCondition().GetOperands().empty());

    const CTextSearchCondition text;
    // Mode 1 has only bit 0 set, so a default text condition holds a single FULL_TEXT partial,
    // which carries the empty text.
    EXPECT_EQ(text.GetSearchMode(), 1u);
    EXPECT_EQ(InnerModes(text, L""), std::vector<int>({FULL_TEXT}));
    EXPECT_TRUE(text.GetNeededAttr().empty());
    EXPECT_TRUE(text.GetNeededTables().empty());
}

TEST(SearchConditionDefaults, NeedListsChainKeepOrderAndDuplicatesAndClear)
{
    CItemStatusCondition condition;
    // The calls chain on one condition and the list records each of them: Items.Title stands twice
    // with Items.Author between, so nothing is sorted or merged.
    condition.NeedAttr(L"Items.Title").NeedAttr(L"Items.Author").NeedAttr(L"Items.Title").NeedTable(L"Blobs");
    EXPECT_EQ(condition.GetNeededAttr(),
              std::vector<std::wstring>({L"Items.Title", L"Items.Author", L"Items.Title"}));
    EXPECT_EQ(condition.GetNeededTables(), std::vector<std::wstring>({L"Blobs"}));
    // Called without an argument, each method empties its list instead of adding to it.
    condition.NeedAttr().NeedTable();
    EXPECT_TRUE(condition.GetNeededAttr().empty());
    EXPECT_TRUE(condition.GetNeededTables().empty());
}

// ---------------------------------------------------------------------------------------------------

struct ModesCase
{
    // A bit mask: bits 0 to 4 ask for FULL_TEXT, TAGS, EXACT_TAG, TITLE and DATA_TYPE in this
    // order, and higher bits add no partial.
    uint32_t modes;
    std::vector<int> expected;
};

// GoogleTest finds this overload through the namespace of the type and uses it to print a
// parameter in its messages. Without it the raw bytes of the struct would be shown.
void PrintTo(const ModesCase& c, std::ostream* os)
{
    *os << c.modes;
}

class TextConditionModes : public ::testing::TestWithParam<ModesCase>
{
};

TEST_P(TextConditionModes, InnerCompoundHasOnePartialPerSetBitInAscendingOrder)
{
    const ModesCase& c = GetParam();
    const CTextSearchCondition made(L"cat", c.modes);
    EXPECT_EQ(InnerModes(made, L"cat"), c.expected);

    // Starting with a FULL_TEXT partial shows that the setter replaces the old partials instead of
    // adding to them: for modes 0 none may remain. GetSearchMode still returns the mask as it was
    // given, including bits that yield no partial.
    CTextSearchCondition changed(L"cat", 1);
    changed.SetSearchMode(c.modes);
    EXPECT_EQ(changed.GetSearchMode(), c.modes);
    EXPECT_EQ(InnerModes(changed, L"cat"), c.expected);
}

// 17 is 16 + 1, so bits 0 and 4 give FULL_TEXT and DATA_TYPE. 32 sets only bit 5 and gives
// nothing. 0xFFFFFFE4 ends in the bits 11100100, of which only bit 2 lies in the range 0 to 4, so
// EXACT_TAG alone remains. The mask is also the test's name suffix, so two cases with the same
// mask would clash.
INSTANTIATE_TEST_SUITE_P(
    Modes, TextConditionModes,
    ::testing::Values(ModesCase{17, {FULL_TEXT, DATA_TYPE}}, ModesCase{0, {}}, ModesCase{32, {}},
                      ModesCase{31, {FULL_TEXT, TAGS, EXACT_TAG, TITLE, DATA_TYPE}},
                      ModesCase{0xFFFFFFE4u, {EXACT_TAG}}),
    [](const ::testing::TestParamInfo<ModesCase>& info) { return "Modes" + std::to_string(info.param.modes); });

TEST(TextCondition, SetQueryTextReachesEveryPartialAndRebuiltPartialsCarryTheCurrentText)
{
    CTextSearchCondition condition(L"old", 17);
    // The new text has to reach the partials that already exist, since no mode changes here and
    // nothing else would refresh them.
    condition.SetQueryText(L"new");
    EXPECT_EQ(condition.GetQueryText(), L"new");
    EXPECT_EQ(InnerModes(condition, L"new"), std::vector<int>({FULL_TEXT, DATA_TYPE}));

    // 6 is 2 + 4, so both old partials give way to TAGS and EXACT_TAG. The new ones must take the
    // text set last, not the one given to the constructor.
    condition.SetSearchMode(6);
    EXPECT_EQ(InnerModes(condition, L"new"), std::vector<int>({TAGS, EXACT_TAG}));
}

TEST(TextCondition, RebuildingLogsTheReplacementOfTheOldCompound)
{
    CTextSearchCondition condition(L"x", 1);
    // Created after the condition, so that the count covers the setter and not the construction.
    // The lines are read before the condition is destroyed, which keeps its destructor out as
    // well.
    Korvel::Testing::CLogCapture capture;
    condition.SetSearchMode(2);
    const std::vector<std::string> lines = capture.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "delete old"), 1);
}

TEST(TextCondition, CopiesOwnTheirInnerCompoundAndOutliveTheSource)
{
    auto source = std::make_unique<CTextSearchCondition>(L"dog", 17);
    source->NeedAttr(L"Items.Title");
    CTextSearchCondition copy(*source);
    // Begins with another text and another mode, 8 for TITLE, so that the assignment has to
    // replace existing content.
    CTextSearchCondition assigned(L"other", 8);
    assigned = *source;
    EXPECT_NE(&copy.GetCompound(), &source->GetCompound());
    EXPECT_NE(&assigned.GetCompound(), &source->GetCompound());

    // From here on a copy that shared the compound of the source would read freed memory. The
    // address checks above need the source alive and so come first.
    source.reset();
    EXPECT_EQ(InnerModes(copy, L"dog"), std::vector<int>({FULL_TEXT, DATA_TYPE}));
    EXPECT_EQ(InnerModes(assigned, L"dog"), std::vector<int>({FULL_TEXT, DATA_TYPE}));
    EXPECT_EQ(assigned.GetNeededAttr(), std::vector<std::wstring>({L"Items.Title"}));

    // The reference makes this a self-assignment without the warning some compilers give for
    // assigning a name to itself. An assignment that deleted its own compound before copying from
    // it would lose the partials here.
    const CTextSearchCondition& self = assigned;
    assigned = self;
    EXPECT_EQ(InnerModes(assigned, L"dog"), std::vector<int>({FULL_TEXT, DATA_TYPE}));
}

// ---------------------------------------------------------------------------------------------------

TEST(ConditionClone, CloneOfATreeIsDeepAndSurvivesTheSource)
{
    auto source = std::make_unique<CCompoundCondition>(CCompoundCondition::AND);
    source->Append(new CTextSearchCondition(L"cat", 17));
    // The raw pointer is kept only to compare addresses later. The tree owns the operand once it
    // is appended, so the test must not delete it.
    auto* nested = new CCompoundCondition(CCompoundCondition::OR);
    nested->Append(new CBranchCondition(42, true));
    nested->Append(new CAttrConditionString(L"Author", L"Items", L"Ann", CAttrConditionString::CONTAINS));
    source->Append(nested);
    source->Append(new CAttrConditionLong(L"ItemId", L"Items", 5, CAttrConditionLong::BETWEEN, 9));

    // Taken now because the source no longer exists when the clone is compared with it.
    const std::vector<std::string> before = DumpLines(*source);
    std::unique_ptr<ISearchCondition> clone(source->Clone());
    auto* cloned = dynamic_cast<CCompoundCondition*>(clone.get());
    ASSERT_NE(cloned, nullptr);
    // Operand 1 is the nested compound, after the text condition. A shallow clone would hold the
    // same pointer. The comparison has to run before the reset, which deletes the nested compound.
    EXPECT_NE(cloned->GetOperands()[1], nested);
    source.reset();
    EXPECT_EQ(DumpLines(*clone), before);
}

TEST(ConditionClone, CompoundCloneDropsNeededListsOtherClonesKeepThem)
{
    CCompoundCondition compound(CCompoundCondition::AND);
    compound.NeedAttr(L"Items.Title").NeedTable(L"Blobs");
    compound.Append(new CItemStatusCondition(3));
    std::unique_ptr<ISearchCondition> compoundClone(compound.Clone());
    // A compound's clone starts with empty lists, so a caller that relies on needed attributes or
    // tables must add them again.
    EXPECT_TRUE(compoundClone->GetNeededAttr().empty());
    EXPECT_TRUE(compoundClone->GetNeededTables().empty());

    CItemStatusCondition status(7);
    // The repeated attribute checks that the clone takes the list as it is, duplicates included.
    status.NeedAttr(L"Items.Title").NeedAttr(L"Items.Title").NeedTable(L"Blobs");
    std::unique_ptr<ISearchCondition> statusClone(status.Clone());
    EXPECT_EQ(statusClone->GetNeededAttr(), status.GetNeededAttr());
    EXPECT_EQ(statusClone->GetNeededTables(), status.GetNeededTables());
    // The cast to a reference throws std::bad_cast if the clone has another class, which
    // GoogleTest reports as a failure of this test.
    EXPECT_EQ(dynamic_cast<CItemStatusCondition&>(*statusClone).GetStatus(), 7);

    CTextSearchCondition text(L"a", 3);
    text.NeedTable(L"Icons");
    std::unique_ptr<ISearchCondition> textClone(text.Clone());
    EXPECT_EQ(textClone->GetNeededTables(), std::vector<std::wstring>({L"Icons"}));
    EXPECT_NE(&dynamic_cast<CTextSearchCondition&>(*textClone).GetCompound(), &text.GetCompound());
}

// ---------------------------------------------------------------------------------------------------

TEST(CompoundRemove, RemovesANestedConditionAndDeletesIt)
{
    // Declared before the tree and therefore destroyed after it, because the probes count their
    // destruction through this pointer.
    int destroyed = 0;
    CCompoundCondition root(CCompoundCondition::AND);
    auto* middle = new CCompoundCondition(CCompoundCondition::OR);
    auto* inner = new CCompoundCondition(CCompoundCondition::AND);
    auto* target = new CProbeCondition(true, nullptr, &destroyed);
    inner->Append(new CItemStatusCondition(1));
    inner->Append(target);
    inner->Append(new CBranchCondition(3, false));
    middle->Append(inner);
    root.Append(new CItemStatusCondition(2));
    root.Append(middle);

    // The target sits two compounds below the root, in root, middle, inner, so Remove has to
    // descend through nested compounds to find it. Afterwards target dangles, while inner stays
    // valid because it is still part of the tree.
    EXPECT_TRUE(root.Remove(target));
    EXPECT_EQ(destroyed, 1);
    // ASSERT stops the test here, since the next lines index both remaining operands. They keep
    // their order: the status condition and then the branch condition.
    ASSERT_EQ(inner->GetOperands().size(), 2u);
    EXPECT_NE(dynamic_cast<CItemStatusCondition*>(inner->GetOperands()[0]), nullptr);
    EXPECT_NE(dynamic_cast<CBranchCondition*>(inner->GetOperands()[1]), nullptr);
}

TEST(CompoundRemove, APointerOutsideTheTreeIsNotFoundAndNothingIsDeleted)
{
    int destroyed = 0;
    CCompoundCondition root(CCompoundCondition::AND);
    root.Append(new CProbeCondition(true, nullptr, &destroyed));
    CTextSearchCondition text(L"x", 3);
    root.Append(new CTextSearchCondition(text));
    // Lives on the stack and was never appended, so a Remove that deleted its argument without
    // finding it would corrupt memory.
    CProbeCondition outside(true, nullptr, &destroyed);

    EXPECT_FALSE(root.Remove(&outside));
    // The inner compound of a text condition is not searched.
    auto* textInTree = static_cast<CTextSearchCondition*>(root.GetOperands()[1]);
    // Mode 3 is 1 + 2, so the text condition holds two partials and this is the first. Both must
    // still be there after the failed Remove.
    ISearchCondition* partial = textInTree->GetCompound().GetOperands()[0];
    EXPECT_FALSE(root.Remove(partial));
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(root.GetOperands().size(), 2u);
    EXPECT_EQ(textInTree->GetCompound().GetOperands().size(), 2u);
}

// ---------------------------------------------------------------------------------------------------

struct FilterCase
{
    const char* name;
    CCompoundCondition::Operator op;
    // One probe is appended for each entry, in this order, and gives the entry as its answer.
    std::vector<bool> answers;
    bool expected;
    // How many probes are asked before the result is settled; a number below the size of answers
    // shows an early stop.
    int expectedAsked;
};

void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.name;
}

class CompoundFilter : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(CompoundFilter, AsksOperandsInOrderAndStopsAtTheFirstThatDecides)
{
    const FilterCase& c = GetParam();
    // All probes of the compound share this counter, so it gives the total number of questions,
    // not one per probe.
    int asked = 0;
    CCompoundCondition compound(c.op);
    for (bool answer : c.answers)
        compound.Append(new CProbeCondition(answer, &asked));
    // No database is needed, because the answers come from the probes and not from a row.
    CSqliteQuery query(nullptr);
    EXPECT_EQ(compound.FilterResult(query), c.expected);
    EXPECT_EQ(asked, c.expectedAsked);
}

// Without operands AND keeps the row, OR drops it and operator 0 keeps it. OR over false, true,
// false asks two probes and never reaches the third. With operator 9 the first false neither ends
// the walk nor drops the row, whereas AND would have stopped after one question.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompoundFilter,
    ::testing::Values(FilterCase{"AndOfNone", CCompoundCondition::AND, {}, true, 0},
                      FilterCase{"OrOfNone", CCompoundCondition::OR, {}, false, 0},
                      FilterCase{"NoOperatorOfNone", static_cast<CCompoundCondition::Operator>(0), {}, true, 0},
                      FilterCase{"AndStopsAtFirstFalse", CCompoundCondition::AND, {false, true}, false, 1},
                      FilterCase{"AndAllTrue", CCompoundCondition::AND, {true, true, true}, true, 3},
                      FilterCase{"OrStopsAtFirstTrue", CCompoundCondition::OR, {false, true, false}, true, 2},
                      FilterCase{"OrAllFalse", CCompoundCondition::OR, {false, false}, false, 2},
                      FilterCase{"UnknownOperatorAsksAllAndKeeps", static_cast<CCompoundCondition::Operator>(9),
                                 {false, true}, true, 2}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST(ConditionFilter, LeafConditionsKeepEveryRowAndTextConditionsAskTheirInnerOr)
{
    CSqliteQuery query(nullptr);
    EXPECT_TRUE(CItemStatusCondition(1).FilterResult(query));
    EXPECT_TRUE(CBranchCondition(1, true).FilterResult(query));
    EXPECT_TRUE(CAttrConditionLong().FilterResult(query));
    EXPECT_TRUE(CAttrConditionString().FilterResult(query));
    EXPECT_TRUE(CTextSearchPartialCondition().FilterResult(query));
    // Mode 1 gives the inner OR one partial, and that partial keeps the row, so the whole
    // condition does too.
    EXPECT_TRUE(CTextSearchCondition(L"x", 1).FilterResult(query));
    // No mode: an empty OR, which drops the row.
    EXPECT_FALSE(CTextSearchCondition(L"x", 0).FilterResult(query));
}

// ---------------------------------------------------------------------------------------------------

TEST(ConditionDump, EachClassWritesItsLine)
{
    EXPECT_EQ(DumpLines(CBranchCondition(42, true)), std::vector<std::string>({"mSearchIn=42, mDeep=1"}));
    EXPECT_EQ(DumpLines(CItemStatusCondition(-8)), std::vector<std::string>({"mItemStatus=-8"}));
    // The text is wide in the condition but comes out as UTF-8: the letter U+00E4 becomes the two
    // bytes C3 A4. The mode is written as its number, 3 for TITLE.
    EXPECT_EQ(DumpLines(CTextSearchPartialCondition(L"K\u00e4se", TITLE)),
              std::vector<std::string>({"mFtsQuery=K\xc3\xa4se, mMode=3"}));
    EXPECT_EQ(DumpLines(CAttrConditionLong(L"ItemId", L"Items", -5, CAttrConditionLong::BETWEEN, 9)),
              std::vector<std::string>({"mOp=7, mAttr=ItemId, mTable=Items, mVal=-5, mVal2=9"}));
    EXPECT_EQ(DumpLines(CAttrConditionString(L"Author", L"Items", L"Ann", CAttrConditionString::CONTAINS)),
              std::vector<std::string>({"mOp=3, mAttr=Author, mTable=Items, mVal=Ann"}));
}

TEST(ConditionDump, TextAndCompoundConditionsDumpWhatTheyHold)
{
    // The line with the mask comes first, then one line per partial in ascending mode order: 17
    // gives modes 0 and 4. The inner compound adds no line.
    EXPECT_EQ(DumpLines(CTextSearchCondition(L"cat", 17)),
              std::vector<std::string>({"mModes=17", "mFtsQuery=cat, mMode=0", "mFtsQuery=cat, mMode=4"}));

    CCompoundCondition compound(CCompoundCondition::OR);
    compound.Append(new CItemStatusCondition(1));
    auto* nested = new CCompoundCondition(CCompoundCondition::AND);
    // The largest 32-bit unsigned value; a dump that went through a signed type would show -1.
    nested->Append(new CBranchCondition(4294967295u, false));
    compound.Append(nested);
    // A compound writes only the lines of its operands, at whatever depth, so two trees with the
    // same leaves in the same order dump alike even if their operators or nesting differ.
    EXPECT_EQ(DumpLines(compound),
              std::vector<std::string>({"mItemStatus=1", "mSearchIn=4294967295, mDeep=0"}));
    EXPECT_TRUE(DumpLines(CCompoundCondition(CCompoundCondition::AND)).empty());
}
