// Reading archives that did not come from us: every malformed archive gives a failure, no tree, no
// leak and no large allocation. Built with the address and undefined-behaviour sanitizers; the leak
// checker runs when the program ends.
#include "condition_archive.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "golden_archive.h"

using namespace Korvel;
using Korvel::Testing::kGoldenText;
using Korvel::Testing::MakeGoldenTree;

// An allocation above this is a failure of its own: no valid condition archive needs one.
extern "C" const char* __asan_default_options()
{
    // The sanitizer's runtime calls this function for its defaults at start-up. With
    // allocator_may_return_null=0 a request above 64 MB ends the program with a report instead of
    // giving null, so a huge count that reaches the allocator cannot pass unnoticed as an ordinary
    // load failure.
    return "max_allocation_size_mb=64:allocator_may_return_null=0:detect_leaks=1";
}

namespace
{

// Ends in a blank, so that a class id or a damaged value can follow at once. 22 is the length of
// the signature.
const std::wstring kHeader = L"22 serialization::archive 9 ";
// Stops after the object id and the class headers of the base and the string list. A case goes on
// with the two lists, count and item version each, then text length, text and mode.
const std::wstring kPartialHead = L"0 35 Korvel::CTextSearchPartialCondition 1 0\n0 0 0 0 0";
// Reaches further than kPartialHead: its nine zeros include both empty lists. A case goes on with
// the operator, the operand list's class header (0 0), the operand count and the item version.
const std::wstring kCompoundHead = L"0 26 Korvel::CCompoundCondition 1 0\n0 0 0 0 0 0 0 0 0";
// Class id 4 is the next free one in a compound archive: 0 is the compound, 1 the base, 2 the
// string list and 3 the operand list.
const std::wstring kStatusClass = L"4 28 Korvel::CItemStatusCondition 1 0\n";

// n compounds nested in one another, the innermost empty.
std::wstring NestedCompounds(int n)
{
    // Starts with the root's operator and the operand list's class header, which is not repeated
    // further in. A pass of the loop adds count 1, item version 0, class id 0 for another
    // compound, its object id i, two empty lists and its operator; the last " 0 0" closes the
    // innermost with no operands. For n = 2 the loop runs once and writes object id 1.
    std::wstring text = kHeader + kCompoundHead + L" 1 0 0";
    for (int i = 1; i < n; ++i)
        text += L" 1 0 0\n" + std::to_wstring(i) + L" 0 0 0 0 1";
    text += L" 0 0\n";
    return text;
}

Result Load(const std::wstring& text, std::unique_ptr<ISearchCondition>& root)
{
    root.reset(new CItemStatusCondition(3)); // must be emptied by a failing load
    return LoadConditionText(text, root);
}

struct MalformedCase
{
    const char* name;
    std::wstring text;
};

// Prints the name alone, since the text of a deeply nested case would flood the output.
void PrintTo(const MalformedCase& c, std::ostream* os)
{
    *os << c.name;
}

class MalformedTextArchive : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(MalformedTextArchive, FailsWithATextAndLeavesNoTree)
{
    std::unique_ptr<ISearchCondition> root;
    const Result r = Load(GetParam().text, root);
    // The cases fail in different places, in the header, a class key, a count or an operand, yet
    // the caller must see the same outcome: ERR_TEXT, a message and an emptied pointer.
    EXPECT_EQ(r.mResult, ERR_TEXT);
    EXPECT_FALSE(r.mText.empty());
    EXPECT_EQ(root, nullptr);
}

// Cases share the valid heads, so a refusal comes from the damaged part. 4000000000 fits in an
// unsigned 32-bit count but not in a signed one; 1048577 is 2^20 + 1. In CountSplitsACharacter the
// length 1 covers half of a character of two units. OperandIsTheRoot names object 0 again, which
// would make a cycle, and OperandSharedTwice names object 1 twice, which would give one condition
// two owners.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedTextArchive,
    ::testing::Values(
        MalformedCase{"Empty", L""},
        MalformedCase{"NotAnArchive", L"hello world"},
        MalformedCase{"WrongSignature", L"22 serialization::archivX 9 " + kCompoundHead + L" 1 0 0 0 0\n"},
        MalformedCase{"HugeSignatureLength", L"4000000000 serialization::archive 9 0"},
        MalformedCase{"NegativeSignatureLength", L"-1 serialization::archive 9 0"},
        MalformedCase{"FutureLibraryVersion", L"22 serialization::archive 19 " + kCompoundHead + L" 1 0 0 0 0\n"},
        MalformedCase{"UnknownClassKey", kHeader + L"0 26 Korvel::CUnknownXCondition 1 0\n0 0 0 0 0 0 0 0 0 1 0 0 0 0\n"},
        MalformedCase{"AbstractBaseKey", kHeader + L"0 24 Korvel::ISearchCondition 1 0\n0 0 0 0 0 0 0 0 0\n"},
        MalformedCase{"HugeClassNameLength", kHeader + L"0 4000000000 Korvel::CCompoundCondition 1 0\n0"},
        MalformedCase{"ClassNameLongerThanText", kHeader + L"0 120 Korvel::CCompoundCondition"},
        MalformedCase{"NullRoot", kHeader + L"-1\n"},
        MalformedCase{"UnknownClassId", kHeader + L"7\n0 0 0 0 0 0 0 0 0\n"},
        MalformedCase{"HugeStringCount", kHeader + kPartialHead + L" 0 0 0 0 4000000000 abc 1\n"},
        MalformedCase{"StringCountBeyondText", kHeader + kPartialHead + L" 0 0 0 0 50 abc 1\n"},
        MalformedCase{"StringCountAboveLimit", kHeader + kPartialHead + L" 0 0 0 0 1048577 abc 1\n"},
        MalformedCase{"NegativeStringCount", kHeader + kPartialHead + L" 0 0 0 0 -1 abc 1\n"},
        MalformedCase{"NoBlankAfterStringCount", kHeader + kPartialHead + L" 0 0 0 0 3abc 1\n"},
        MalformedCase{"CountSplitsACharacter", kHeader + kPartialHead + L" 0 0 0 0 1 \U0001F600 1\n"},
        MalformedCase{"HugeListCount", kHeader + kPartialHead + L" 4000000000 0 0 0 1 x 1\n"},
        MalformedCase{"ListCountBeyondText", kHeader + kPartialHead + L" 1000 0 1 a 0 0 1 x 1\n"},
        MalformedCase{"HugeOperandCount", kHeader + kCompoundHead + L" 1 0 0 4000000000 0\n"},
        MalformedCase{"OperandCountBeyondText", kHeader + kCompoundHead + L" 1 0 0 5 0 " + kStatusClass + L"1 0 0 0 0 1\n"},
        MalformedCase{"NullOperand", kHeader + kCompoundHead + L" 1 0 0 1 0 -1\n"},
        MalformedCase{"OperandIsTheRoot", kHeader + kCompoundHead + L" 1 0 0 1 0 0\n0\n"},
        MalformedCase{"OperandSharedTwice", kHeader + kCompoundHead + L" 1 0 0 2 0 " + kStatusClass + L"1 0 0 0 0 1 4\n1\n"},
        MalformedCase{"DepthFlagTwo", kHeader + L"0 24 Korvel::CBranchCondition 1 0\n0 0 0 0 0 0 0 0 0 7 2\n"},
        MalformedCase{"DepthFlagNotANumber", kHeader + L"0 24 Korvel::CBranchCondition 1 0\n0 0 0 0 0 0 0 0 0 7 x\n"},
        MalformedCase{"StatusOutOfRange", kHeader + L"0 28 Korvel::CItemStatusCondition 1 0\n0 0 0 0 0 0 0 0 0 99999999999\n"},
        MalformedCase{"NestedTooDeep", NestedCompounds(kMaxConditionDepth + 1)},
        MalformedCase{"NestedFarTooDeep", NestedCompounds(5000)}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// Fixes the limit as inclusive, with the root counted: kMaxConditionDepth compounds are read,
// while NestedTooDeep has one more and is refused.
TEST(DamagedTextArchive, NestingUpToTheLimitIsRead)
{
    std::unique_ptr<ISearchCondition> root;
    EXPECT_FALSE(IsError(LoadConditionText(NestedCompounds(kMaxConditionDepth), root)));
    EXPECT_NE(root, nullptr);
}

TEST(DamagedTextArchive, EveryTruncationOfAValidArchiveFails)
{
    // Only the final line break may go.
    for (size_t length = 0; length + 1 < kGoldenText.size(); ++length)
    {
        std::unique_ptr<ISearchCondition> root;
        const Result r = Load(kGoldenText.substr(0, length), root);
        EXPECT_EQ(r.mResult, ERR_TEXT) << "length " << length;
        EXPECT_EQ(root, nullptr) << "length " << length;
    }
    // The last number may end at the end of the text, so the archive without its line break is
    // still complete.
    std::unique_ptr<ISearchCondition> root;
    EXPECT_FALSE(IsError(Load(kGoldenText.substr(0, kGoldenText.size() - 1), root)));
}

TEST(DamagedTextArchive, AnyChangedCharacterFailsCleanlyOrGivesATree)
{
    // The digits alter counts, lengths and ids, the blank and the line break split numbers, "-"
    // turns them negative, "x" is no number, and the last one counts as two UTF-16 units where one
    // stood.
    const wchar_t replacements[] = {L'0', L'9', L' ', L'-', L'\n', L'x', L'\U0001F600'};
    for (size_t i = 0; i < kGoldenText.size(); ++i)
    {
        for (wchar_t replacement : replacements)
        {
            std::wstring text = kGoldenText;
            text[i] = replacement;
            std::unique_ptr<ISearchCondition> root;
            const Result r = Load(text, root);
            // Some changes leave a valid archive, such as "xat dog" for "cat dog", so success is
            // allowed. What must hold is that an error and a null root come together.
            EXPECT_EQ(IsError(r), root == nullptr) << "position " << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------------

std::string GoldenBinary()
{
    std::string bytes;
    EXPECT_FALSE(IsError(SaveConditionBinary(*MakeGoldenTree(), bytes)));
    return bytes;
}

TEST(DamagedBinaryArchive, EveryTruncationFails)
{
    const std::string bytes = GoldenBinary();
    // Runs through to the last byte, unlike the text test, because the binary form has no closing
    // line break that could be spared.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        // Starts with a condition in place, so that the null check shows that the failing load
        // emptied the pointer.
        std::unique_ptr<ISearchCondition> root(new CItemStatusCondition(3));
        const Result r = LoadConditionBinary(bytes.substr(0, length), root);
        EXPECT_EQ(r.mResult, ERR_TEXT) << "length " << length;
        EXPECT_EQ(root, nullptr) << "length " << length;
    }
    std::unique_ptr<ISearchCondition> root;
    EXPECT_FALSE(IsError(LoadConditionBinary(bytes, root)));
}

TEST(DamagedBinaryArchive, AnyChangedByteFailsCleanlyOrGivesATree)
{
    // 0xFF and 0x7F in a count's top byte ask for billions of entries or characters.
    const std::string bytes = GoldenBinary();
    // The smallest values, the largest byte without the sign bit, the sign bit alone and all bits
    // set. As the top byte of a 4-byte count, 0x7F asks for at least 2130706432 entries.
    const unsigned char replacements[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        for (unsigned char replacement : replacements)
        {
            std::string changed = bytes;
            changed[i] = static_cast<char>(replacement);
            std::unique_ptr<ISearchCondition> root;
            const Result r = LoadConditionBinary(changed, root);
            EXPECT_EQ(IsError(r), root == nullptr) << "position " << i;
        }
    }
}

} // namespace
