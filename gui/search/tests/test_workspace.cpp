// The workspace archive: the exact text of the Windows program both ways (a non-BMP tag and query
// counted in UTF-16 units), the host's own conditions under their keys, and damaged texts that give
// back nothing and leave the record as it was.
#include "workspace.h"

#include <gtest/gtest.h>

#include <memory>

#include "host_conditions.h"
#include "storix/search_conditions.h"

namespace Korvel
{
namespace
{

// Tabs 12 and 40 (40 selected), the tags pane shown on "work", no search page.
const std::wstring kPlainText =
    L"22 serialization::archive 9 0 0 0 0 0 0 2 0 12 40 40 1 4 work 18 layout2|name=Tags|\n";

// One page holding an AND of a status and a text condition on "notes \U0001F600" (auto refresh on), the
// tab 7 selected, the tags pane hidden; the tag and the layout hold characters beyond the BMP.
const std::wstring kPageText =
    L"22 serialization::archive 9 0 0 0 0 1 0 0 0 3 26 Korvel::CCompoundCondition 1 0\n"
    L"0 0 0 0 0 0 0 0 0 1 0 0 2 0 7 28 Korvel::CItemStatusCondition 1 0\n"
    L"1 0 0 0 0 1 8 28 Korvel::CTextSearchCondition 1 0\n"
    L"2 0 0 0 0 8 notes \U0001F600 11 1 1 0 7 7 0 0  9 la\U0001F600out2|\n";

// Builds the record whose saved form is kPlainText. Its list of searches stays empty, so the text
// has a count of 0 there and no page header. The layout is counted as 18 units, the trailing bar
// included.
Workspace PlainWorkspace()
{
    Workspace w;
    w.mOpenItems = {12, 40};
    w.mCurrentItem = 40;
    w.mShowTags = true;
    w.mSelectedTag = L"work";
    w.mPerspective = L"layout2|name=Tags|";
    return w;
}

// Builds the condition tree spelled out in kPageText and hands its root to the caller. The query
// counts as 8 units there: five letters, a blank and two for the character beyond the BMP.
std::unique_ptr<CCompoundCondition> PageTree()
{
    auto root = std::make_unique<CCompoundCondition>(CCompoundCondition::AND);
    root->Append(new CItemStatusCondition(1));
    root->Append(new CTextSearchCondition(L"notes \U0001F600", 11));
    return root;
}

// Each direction is held against the fixed text, not against the other direction, so a mistake
// made alike in writing and reading cannot cancel itself out.
TEST(WorkspaceText, APlainWorkspaceIsWrittenAndReadAsTheWindowsProgramDoes)
{
    std::wstring text;
    ASSERT_EQ(SaveWorkspaceText(PlainWorkspace(), text).mResult, RESULT_OK);
    EXPECT_EQ(text, kPlainText);
    Workspace read;
    // Reads the constant rather than the text just written, so this half does not depend on the
    // saving half.
    ASSERT_EQ(LoadWorkspaceText(kPlainText, read).mResult, RESULT_OK);
    EXPECT_TRUE(read.mSearches.empty());
    EXPECT_EQ(read.mOpenItems, (std::vector<uint32_t>{12, 40}));
    EXPECT_EQ(read.mCurrentItem, 40u);
    EXPECT_TRUE(read.mShowTags);
    EXPECT_EQ(read.mSelectedTag, L"work");
    EXPECT_EQ(read.mPerspective, L"layout2|name=Tags|");
}

TEST(WorkspaceText, APageWithItsConditionAndTextsBeyondTheBmpRoundTrips)
{
    // The record only borrows the tree, so this owner has to outlive the save below.
    std::unique_ptr<CCompoundCondition> tree = PageTree();
    Workspace w;
    w.mSearches.push_back({tree.get(), true});
    w.mOpenItems = {7};
    w.mCurrentItem = 7;
    // Nine UTF-16 units: two letters, two units for the character beyond the BMP, then five more
    // characters.
    w.mPerspective = L"la\U0001F600out2|";
    std::wstring text;
    ASSERT_EQ(SaveWorkspaceText(w, text).mResult, RESULT_OK);
    EXPECT_EQ(text, kPageText);

    Workspace read;
    ASSERT_EQ(LoadWorkspaceText(kPageText, read).mResult, RESULT_OK);
    ASSERT_EQ(read.mSearches.size(), 1u);
    // Loaded conditions belong to the caller. Taking this one before the next ASSERT, which leaves
    // the test when it fails, keeps it from leaking.
    std::unique_ptr<ISearchCondition> restored(read.mSearches[0].mCondition);
    EXPECT_TRUE(read.mSearches[0].mAutoRefresh);
    auto* root = dynamic_cast<CCompoundCondition*>(restored.get());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetOperands().size(), 2u);
    auto* textCondition = dynamic_cast<CTextSearchCondition*>(root->GetOperands()[1]);
    ASSERT_NE(textCondition, nullptr);
    EXPECT_EQ(textCondition->GetQueryText(), L"notes \U0001F600");
    // An empty tag is its length 0 followed by no characters, which is why two blanks stand before
    // the 9 in kPageText.
    EXPECT_EQ(read.mSelectedTag, L"");
    EXPECT_FALSE(read.mShowTags);
    EXPECT_EQ(read.mPerspective, L"la\U0001F600out2|");
    // Written again, it is the same text.
    std::wstring again;
    // The record still points at the tree held by restored, which must therefore stay alive until
    // this save is done.
    ASSERT_EQ(SaveWorkspaceText(read, again).mResult, RESULT_OK);
    EXPECT_EQ(again, kPageText);
}

// Has no fixed text to compare with: it looks for the keys in the output and then checks class and
// values of each condition after reading it back.
TEST(WorkspaceText, PagesWithTheHostsOwnConditionsAreSavedUnderTheirKeys)
{
    auto tree = std::make_unique<CCompoundCondition>(CCompoundCondition::AND);
    tree->Append(new CDataTypeCondition(L"Plain Text|49F238EA-38B0-1744-CD64-1947630FA367"));
    auto* icon = new CIconCondition;
    icon->SetValue(5);
    tree->Append(icon);
    auto* date = new CDateCondition(L"TimeCreated", 1325372400);
    date->SetOperator(CDateCondition::ON_DAY);
    tree->Append(date);
    // A plain number condition on the icon column, put beside the CIconCondition to show that the
    // two are not mixed up on reading.
    tree->Append(new CAttrConditionLong(L"Icon", L"Items", 6, CAttrConditionLong::EQUAL));
    Workspace w;
    w.mSearches.push_back({tree.get(), false});
    // A page without a condition is legal. As the second page it also covers an entry that is
    // written without a class header, since only the first one carries it.
    w.mSearches.push_back({nullptr, true});
    std::wstring text;
    ASSERT_EQ(SaveWorkspaceText(w, text).mResult, RESULT_OK);
    for (const wchar_t* key :
         {L"Korvel::CDataTypeCondition", L"Korvel::CIconCondition", L"Korvel::CDateCondition"})
        EXPECT_NE(text.find(key), std::wstring::npos) << key;

    Workspace read;
    const Result loaded = LoadWorkspaceText(text, read);
    // The failure text is wide, so it is narrowed character by character for the test's message.
    ASSERT_EQ(loaded.mResult, RESULT_OK) << std::string(loaded.mText.begin(), loaded.mText.end());
    ASSERT_EQ(read.mSearches.size(), 2u);
    // The null pointer comes back as null, which leaves only the first page's condition to be
    // owned here.
    EXPECT_EQ(read.mSearches[1].mCondition, nullptr);
    std::unique_ptr<ISearchCondition> restored(read.mSearches[0].mCondition);
    auto* root = dynamic_cast<CCompoundCondition*>(restored.get());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetOperands().size(), 4u);
    auto* type = dynamic_cast<CDataTypeCondition*>(root->GetOperands()[0]);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetValue(), L"Plain Text|49F238EA-38B0-1744-CD64-1947630FA367");
    auto* iconRead = dynamic_cast<CIconCondition*>(root->GetOperands()[1]);
    ASSERT_NE(iconRead, nullptr);
    EXPECT_EQ(iconRead->GetValue(), 5);
    auto* dateRead = dynamic_cast<CDateCondition*>(root->GetOperands()[2]);
    ASSERT_NE(dateRead, nullptr);
    EXPECT_EQ(dateRead->GetColumn(), L"TimeCreated");
    EXPECT_EQ(dateRead->GetDate(), 1325372400);
    EXPECT_EQ(dateRead->GetOperator(), CDateCondition::ON_DAY);
    auto* plain = dynamic_cast<CAttrConditionLong*>(root->GetOperands()[3]);
    ASSERT_NE(plain, nullptr);
    // The class has to survive, not only the column and number: this condition must not come back
    // as the host's icon class.
    EXPECT_EQ(dynamic_cast<CIconCondition*>(plain), nullptr);
    EXPECT_EQ(plain->GetValue(), 6);
}

// One damaged text and the name that becomes the suffix of its test; googletest wants these names
// unique and made of letters and digits.
struct DamageCase
{
    const char* name;
    std::wstring text;
};

class DamagedWorkspace : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(DamagedWorkspace, RestoresNothingAndLeavesTheRecord)
{
    // Values other than the defaults, so that even a partly overwritten or reset record would be
    // noticed.
    Workspace w;
    w.mCurrentItem = 99;
    w.mSelectedTag = L"kept";
    // Any failure code will do. The loader fills a record of its own and moves it into this one
    // only after the last check, hence the unchanged fields below.
    EXPECT_GE(LoadWorkspaceText(GetParam().text, w).mResult, ERR_FIRST);
    EXPECT_EQ(w.mCurrentItem, 99u);
    EXPECT_EQ(w.mSelectedTag, L"kept");
    EXPECT_TRUE(w.mSearches.empty());
    EXPECT_TRUE(w.mOpenItems.empty());
}

// Changes the first occurrence only. If the pattern is not found, std::wstring::replace throws
// std::out_of_range, so a case that no longer fits the constants cannot pass on as an undamaged
// text.
std::wstring Replace(std::wstring text, const std::wstring& from, const std::wstring& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

// The cases fail at different stages. The signature and version 10 are refused before the archive
// is opened. A count is held against half the text's length: 4000000000 items or 99999 pages
// exceed it and are refused before anything is allocated or read for them. The 30 items stay under
// that limit, 42 for this text, so reading goes on through 12, 40, 40, 1 and 4 and stops at
// "work", which is no number. The last case reads a whole record and fails on the 5 after the line
// break.
INSTANTIATE_TEST_SUITE_P(
    Texts, DamagedWorkspace,
    ::testing::Values(
        DamageCase{"Empty", L""}, DamageCase{"NotAnArchive", L"hello"},
        DamageCase{"OtherSignature", Replace(kPlainText, L"serialization", L"serializatioX")},
        DamageCase{"NewerLibrary", Replace(kPlainText, L"archive 9", L"archive 10")},
        DamageCase{"TruncatedInTheTag", kPlainText.substr(0, kPlainText.find(L"work") + 2)},
        DamageCase{"TruncatedInThePage", kPageText.substr(0, kPageText.size() / 2)},
        DamageCase{"HugeItemCount", Replace(kPlainText, L" 2 0 12 40", L" 4000000000 0 12 40")},
        DamageCase{"ItemCountBeyondTheText", Replace(kPlainText, L" 2 0 12 40", L" 30 0 12 40")},
        DamageCase{"HugePageCount", Replace(kPlainText, L"0 0 0 0 0 0 2", L"0 0 0 0 99999 0 2")},
        DamageCase{"HugeTagLength", Replace(kPlainText, L" 4 work", L" 2000000000 work")},
        DamageCase{"SwitchNeitherZeroNorOne", Replace(kPlainText, L"40 40 1 4", L"40 40 2 4")},
        DamageCase{"UnknownConditionKey", Replace(kPageText, L"28 Korvel::CTextSearchCondition",
                                                  L"28 Korvel::CTextSearchXondition")},
        DamageCase{"ClassIdOutOfRange", Replace(kPageText, L"1 0 0 0 3 26", L"1 0 0 0 77 26")},
        DamageCase{"TrailingText", kPlainText + L"5"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

} // namespace
} // namespace Korvel
