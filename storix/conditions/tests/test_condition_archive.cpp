// The condition archive: the exact text that the Windows program writes for a small tree, round trips
// of every class through the wide-text and binary archives, UTF-16 lengths, and a tree kept inside
// another record as the host keeps it.
#include "condition_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_wiarchive.hpp>
#include <boost/archive/text_woarchive.hpp>

#include "condition_test_support.h"
#include "golden_archive.h"

using namespace Korvel;
using Korvel::Testing::DumpLines;
using Korvel::Testing::kGoldenText;
using Korvel::Testing::MakeGoldenTree;

namespace
{

// A failed save is recorded without ending the test, and the caller still receives whatever the
// text then holds. Later comparisons run on that, so the first message is the one to read.
std::wstring SaveText(const ISearchCondition& condition)
{
    std::wstring text;
    const Result r = SaveConditionText(condition, text);
    EXPECT_FALSE(IsError(r)) << r.mResult;
    return text;
}

// The caller owns the tree. A failed load is recorded here but does not end the test, so callers
// check the pointer with an ASSERT before they dereference it.
std::unique_ptr<ISearchCondition> LoadText(const std::wstring& text)
{
    std::unique_ptr<ISearchCondition> root;
    const Result r = LoadConditionText(text, root);
    EXPECT_FALSE(IsError(r)) << r.mResult << " " << LogUtf8(r.mText);
    return root;
}

// Shows that writer and reader agree with one another, not which bytes lie between them;
// WritesAndReadsTheWindowsBytes fixes those for one condition.
std::unique_ptr<ISearchCondition> BinaryRoundTrip(const ISearchCondition& condition)
{
    std::string bytes;
    EXPECT_FALSE(IsError(SaveConditionBinary(condition, bytes)));
    std::unique_ptr<ISearchCondition> root;
    const Result r = LoadConditionBinary(bytes, root);
    EXPECT_FALSE(IsError(r)) << r.mResult << " " << LogUtf8(r.mText);
    return root;
}

} // namespace

TEST(ConditionArchiveGolden, WritesTheWindowsText)
{
    // Compared as one string, so class ids, object ids, blanks and line breaks are fixed too.
    // Another order of operands in MakeGoldenTree would shift the ids and break this.
    EXPECT_EQ(SaveText(*MakeGoldenTree()), kGoldenText);
}

TEST(ConditionArchiveGolden, ReadsTheWindowsTextIntoTheSameTree)
{
    const std::unique_ptr<ISearchCondition> read = LoadText(kGoldenText);
    ASSERT_NE(read, nullptr);
    // The trees are compared by what Dump logs, not member by member. DumpLines opens its own
    // capture and closes it before returning, so the two logs do not mix.
    EXPECT_EQ(DumpLines(*read), DumpLines(*MakeGoldenTree()));
    EXPECT_EQ(read->GetNeededAttr(), std::vector<std::wstring>({L"Items.KeyText"}));
    // And writes it back byte for byte.
    EXPECT_EQ(SaveText(*read), kGoldenText);
}

TEST(ConditionArchiveGolden, TextConditionRebuildsItsInnerCompoundFromTheModes)
{
    const std::unique_ptr<ISearchCondition> read = LoadText(kGoldenText);
    ASSERT_NE(read, nullptr);
    // A cast to a reference throws std::bad_cast when the tree has another shape, which fails the
    // test, so no null checks are needed here.
    auto& root = dynamic_cast<CCompoundCondition&>(*read);
    auto& text = dynamic_cast<CTextSearchCondition&>(*root.GetOperands()[0]);
    // For a text condition the archive holds just the query and the mask ("7 cat dog 17"), so
    // these partials were built while loading. 17 is 16 + 1, two bits set, which gives two
    // partials: full text first, then data type.
    const auto& partials = text.GetCompound().GetOperands();
    ASSERT_EQ(partials.size(), 2u);
    EXPECT_EQ(dynamic_cast<CTextSearchPartialCondition&>(*partials[0]).GetSearchMode(), FULL_TEXT);
    EXPECT_EQ(dynamic_cast<CTextSearchPartialCondition&>(*partials[1]).GetSearchMode(), DATA_TYPE);
    EXPECT_EQ(dynamic_cast<CTextSearchPartialCondition&>(*partials[1]).GetQueryText(), L"cat dog");
}

TEST(ConditionArchiveGolden, LoadingATextConditionLogsTheReplacementOfItsCompound)
{
    // Must exist before the load, since it redirects the log. It runs at the default LOG_DEBUG,
    // while DumpLines captures at LOG_DETAIL to leave debug lines out.
    Korvel::Testing::CLogCapture capture;
    const std::unique_ptr<ISearchCondition> read = LoadText(kGoldenText);
    ASSERT_NE(read, nullptr);
    const std::vector<std::string> lines = capture.Lines();
    // One line is expected because the golden tree holds a single CTextSearchCondition; adding
    // another to MakeGoldenTree would raise the count.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "delete old"), 1);
}

TEST(ConditionArchiveUtf16, NonBmpCharactersCountTwoUnits)
{
    // U+1F600 is one wchar_t here and a surrogate pair on Windows, where the length 4 was counted.
    const std::wstring query = L"a\U0001F600b";
    const CTextSearchPartialCondition condition(query, TAGS);
    // After the key come tracking 1 and version 0, then nine zeros: the object id, the class
    // headers of the base and of the string list (two numbers each), and two empty lists, written
    // as count and item version. Then follow the length, 1 + 2 + 1 = 4 units, the text, and the
    // mode, 1 for TAGS.
    const std::wstring expected = L"22 serialization::archive 9 0 35 Korvel::CTextSearchPartialCondition 1 0\n"
                                  L"0 0 0 0 0 0 0 0 0 4 a\U0001F600b 1\n";
    EXPECT_EQ(SaveText(condition), expected);

    const std::unique_ptr<ISearchCondition> read = LoadText(expected);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(dynamic_cast<CTextSearchPartialCondition&>(*read).GetQueryText(), query);
    EXPECT_EQ(dynamic_cast<CTextSearchPartialCondition&>(*read).GetSearchMode(), TAGS);

    // Text that still holds the UTF-16 units reads as the same character.
    const std::wstring asUnits = L"22 serialization::archive 9 0 35 Korvel::CTextSearchPartialCondition 1 0\n"
                                 L"0 0 0 0 0 0 0 0 0 4 a\xD83D\xDE00" L"b 1\n";
    // The literal is cut before "b" because b is a hex digit and would otherwise be drawn into the
    // escape. The text holds four wchar_t against three in the query, so the reader must join the
    // pair.
    const std::unique_ptr<ISearchCondition> fromUnits = LoadText(asUnits);
    ASSERT_NE(fromUnits, nullptr);
    EXPECT_EQ(dynamic_cast<CTextSearchPartialCondition&>(*fromUnits).GetQueryText(), query);

    const std::unique_ptr<ISearchCondition> binary = BinaryRoundTrip(condition);
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(dynamic_cast<CTextSearchPartialCondition&>(*binary).GetQueryText(), query);
}

TEST(ConditionArchiveUtf16, EmptyTextsAndTextsWithBlanksAndLineBreaks)
{
    // The value begins and ends with a blank and contains a double blank and a line break. A
    // reader that skips or stops at white space would lose part of it; the length 25 tells where
    // it ends.
    CAttrConditionString condition(L"", L"Items", L" two  blanks\nand a break ", CAttrConditionString::EQUAL);
    // Needed names are free text to the archive: an empty column name and a table name with a
    // blank must come back too.
    condition.NeedAttr(L"").NeedTable(L"x y");
    const std::wstring text = SaveText(condition);
    // Starts with operator 1 (EQUAL) and length 0 for the empty column name. The two blanks after
    // that 0 are the one that follows a length and the one before the next number, with no text
    // between them.
    EXPECT_NE(text.find(L" 1 0  5 Items 25  two  blanks\nand a break \n"), std::wstring::npos) << LogUtf8(text);
    const std::unique_ptr<ISearchCondition> read = LoadText(text);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(DumpLines(*read), DumpLines(condition));
    EXPECT_EQ(read->GetNeededAttr(), condition.GetNeededAttr());
    EXPECT_EQ(read->GetNeededTables(), condition.GetNeededTables());
}

// ---------------------------------------------------------------------------------------------------

struct RoundTripCase
{
    // Becomes part of the test's name, so it must be unique in the list and made of letters,
    // digits or underscores.
    const char* name;
    // GoogleTest copies its parameters; a function can be copied and makes a fresh condition for
    // each run, which the caller owns.
    std::function<ISearchCondition*()> make;
};

// GoogleTest finds this by the argument's type; without it the parameter would be printed as raw
// bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConditionRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
protected:
    // Borrows the read tree without taking it over. The ASSERT leaves this helper and not the
    // test, so a null result from the text archive does not keep the binary one from being
    // checked.
    static void ExpectSame(const ISearchCondition& original, const ISearchCondition* read)
    {
        ASSERT_NE(read, nullptr);
        // The class is polymorphic, so typeid gives the type of the object itself. A condition
        // read back as another class with the same dump is caught here.
        EXPECT_EQ(typeid(*read), typeid(original));
        EXPECT_EQ(DumpLines(*read), DumpLines(original));
        EXPECT_EQ(read->GetNeededAttr(), original.GetNeededAttr());
        EXPECT_EQ(read->GetNeededTables(), original.GetNeededTables());
    }
};

TEST_P(ConditionRoundTrip, TextAndBinaryArchivesGiveBackTheSameCondition)
{
    std::unique_ptr<ISearchCondition> original(GetParam().make());
    // Items.Title and Blobs are asked for twice. The read lists are compared with the original's
    // own, so the test holds whether or not repeats are kept, as long as both archives restore the
    // same lists.
    original->NeedAttr(L"Items.Title").NeedAttr(L"Items.Author").NeedAttr(L"Items.Title");
    original->NeedTable(L"Blobs").NeedTable(L"Blobs");

    const std::unique_ptr<ISearchCondition> fromText = LoadText(SaveText(*original));
    ExpectSame(*original, fromText.get());
    const std::unique_ptr<ISearchCondition> fromBinary = BinaryRoundTrip(*original);
    ExpectSame(*original, fromBinary.get());
}

// The values sit at the edges. Mode -3 must be read back, not refused; the mask 31 is 16 + 8 + 4 +
// 2 + 1, five bits, and 0 is none; 4294967295 is 2^32 - 1; the BETWEEN case spans the whole signed
// 32-bit range. Its lower end is written as a subtraction because 2147483648 does not fit in an
// int.
INSTANTIATE_TEST_SUITE_P(
    EveryClass, ConditionRoundTrip,
    ::testing::Values(
        RoundTripCase{"Partial", [] { return new CTextSearchPartialCondition(L"K\u00e4se", EXACT_TAG); }},
        RoundTripCase{"PartialModeOutOfRange", [] { return new CTextSearchPartialCondition(L"x", static_cast<SearchMode>(-3)); }},
        RoundTripCase{"Text", [] { return new CTextSearchCondition(L"cats OR dogs", 31); }},
        RoundTripCase{"TextWithoutModes", [] { return new CTextSearchCondition(L"", 0); }},
        RoundTripCase{"Status", [] { return new CItemStatusCondition(-1); }},
        RoundTripCase{"Branch", [] { return new CBranchCondition(4294967295u, true); }},
        RoundTripCase{"AttrLong", [] { return new CAttrConditionLong(L"TimeCreated", L"Items", -2147483647 - 1, CAttrConditionLong::BETWEEN, 2147483647); }},
        RoundTripCase{"AttrString", [] { return new CAttrConditionString(L"Tags", L"Items", L"a, b", CAttrConditionString::NOT_EQUAL); }},
        RoundTripCase{"EmptyCompound", [] { return new CCompoundCondition(CCompoundCondition::OR); }},
        RoundTripCase{"ThreeDeep", [] {
            // An AND over an OR over an AND, with leaves on all three levels. The caller gets just
            // the root, which takes over the nodes appended to it.
            auto* root = new CCompoundCondition(CCompoundCondition::AND);
            auto* second = new CCompoundCondition(CCompoundCondition::OR);
            auto* third = new CCompoundCondition(CCompoundCondition::AND);
            third->Append(new CBranchCondition(12, false));
            third->Append(new CTextSearchCondition(L"deep", 9));
            second->Append(third);
            second->Append(new CItemStatusCondition(4));
            root->Append(second);
            auto* leaf = new CAttrConditionLong(L"ItemId", L"Items", 3, CAttrConditionLong::GREATER);
            // Puts a need on a nested condition, so that a list below the root is not empty in the
            // archive either.
            leaf->NeedTable(L"Blobs");
            root->Append(leaf);
            return root;
        }}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(ConditionArchiveBinary, BranchOnTheLargestIdReadsBackUnchanged)
{
    // The id's four bytes are all 0xFF and the depth flag follows them directly, so a wrong width
    // would show in the flag as well.
    const CBranchCondition branch(4294967295u, true);
    const std::unique_ptr<ISearchCondition> read = BinaryRoundTrip(branch);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(dynamic_cast<CBranchCondition&>(*read).GetItem(), 4294967295u);
    EXPECT_TRUE(dynamic_cast<CBranchCondition&>(*read).IsDeep());
}

TEST(ConditionArchiveBinary, WritesAndReadsTheWindowsBytes)
{
    // A branch condition that needs the column "A\U0001F600", as the 32-bit program writes it.
    CBranchCondition branch(7, true);
    // Two wchar_t here but three UTF-16 units: 41 00 for A, then the pair D83D DE00 as 3D D8 00
    // DE, low byte first.
    branch.NeedAttr(L"A\U0001F600");
    // The length is given because the bytes contain zeros, at which a plain literal would end. Its
    // terms follow the rows: 36 for the header (4 + 22 + 2 + 4 + 4), 28 for the key with its
    // length, 18 for the column (count 4, item version 4, length 4, three units of 2). Whoever
    // changes a row must change its term.
    const std::string expected(
        "\x16\0\0\0" "serialization::archive" "\x09\0" "\x04\x04\x04\x08" "\x01\0\0\0" // header
        "\0\0"                                      // class id 0
        "\x18\0\0\0" "Korvel::CBranchCondition"   // its key
        "\x01" "\0\0\0\0"                          // tracking 1, version 0
        "\0\0\0\0"                                  // object id 0
        "\0" "\0\0\0\0"                            // class header of the base
        "\0" "\0\0\0\0"                            // class header of the string list
        "\x01\0\0\0" "\0\0\0\0" "\x03\0\0\0" "A\0\x3D\xD8\x00\xDE" // one column, 3 UTF-16 units
        "\0\0\0\0" "\0\0\0\0"                     // no tables
        "\x07\0\0\0" "\x01",                       // item 7, deep
        36 + 2 + 28 + 5 + 4 + 5 + 5 + 18 + 8 + 5);
    std::string bytes;
    ASSERT_FALSE(IsError(SaveConditionBinary(branch, bytes)));
    EXPECT_EQ(bytes, expected);

    std::unique_ptr<ISearchCondition> read;
    ASSERT_FALSE(IsError(LoadConditionBinary(expected, read)));
    EXPECT_EQ(DumpLines(*read), DumpLines(branch));
    EXPECT_EQ(read->GetNeededAttr(), branch.GetNeededAttr());
}

TEST(ConditionArchiveBinary, ArchivesOfThe64BitLayoutAreRefused)
{
    // boost's own binary archive on this platform has 8-byte lengths and longs.
    std::ostringstream os;
    {
        boost::archive::binary_oarchive ar(os);
        // Archived through a pointer to the base, as a tree's root is. Saving does not take the
        // object over, hence the delete.
        const ISearchCondition* condition = new CItemStatusCondition(1);
        ar << condition;
        delete condition;
    }
    std::unique_ptr<ISearchCondition> read;
    // A reader of 4-byte lengths takes the 22 and then meets the upper half of the 8-byte length,
    // four zeros, where the signature should start.
    EXPECT_EQ(LoadConditionBinary(os.str(), read).mResult, ERR_TEXT);
}

// ---------------------------------------------------------------------------------------------------
// A tree inside another record, as the host keeps its search pages.

namespace
{

struct SearchPage
{
    // Owned by the page, whose destructor deletes it; loading puts a new tree here. Null stands
    // for a page without a condition.
    ISearchCondition* mCondition = nullptr;
    bool mAutoRefresh = false;
    std::wstring mTitle;

    ~SearchPage() { delete mCondition; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // One function saves and loads, so the order of these lines is the format. The wrappers
        // refer to the members, which is how a load reaches mCondition and mTitle, and they are
        // named variables because loading needs a non-const lvalue.
        CConditionPointer condition(mCondition);
        ar & condition;
        ar & mAutoRefresh;
        CUtf16String title(mTitle);
        ar & title;
    }
};

} // namespace

TEST(ConditionPointerInRecord, ATreeInsideAHostRecordRoundTripsThroughBoostsOwnArchives)
{
    SearchPage page;
    page.mCondition = MakeGoldenTree().release();
    page.mAutoRefresh = true;
    page.mTitle = L"Results \U0001F600";

    std::wostringstream os;
    {
        // The text archive writes its closing line break when it is destroyed, so the block has to
        // end before os.str() is taken.
        boost::archive::text_woarchive ar(os);
        ar << page;
    }
    SearchPage read;
    {
        std::wistringstream is(os.str());
        boost::archive::text_wiarchive ar(is);
        ar >> read;
    }
    ASSERT_NE(read.mCondition, nullptr);
    EXPECT_EQ(DumpLines(*read.mCondition), DumpLines(*page.mCondition));
    EXPECT_TRUE(read.mAutoRefresh);
    EXPECT_EQ(read.mTitle, page.mTitle);

    // The checked archive reads the same text.
    SearchPage checked;
    {
        // Needs its own stream over the text, since the first one has been consumed.
        std::wistringstream is(os.str());
        CCheckedTextWIArchive ar(is);
        ar >> checked;
    }
    ASSERT_NE(checked.mCondition, nullptr);
    EXPECT_EQ(DumpLines(*checked.mCondition), DumpLines(*page.mCondition));
}

TEST(ConditionPointerInRecord, ANullConditionIsWrittenAsMinusOneAndReadBackAsNull)
{
    SearchPage page;
    std::wostringstream os;
    // The header is written separately and boost's own is switched off, so that the text compared
    // below does not depend on the version number of the boost library in use.
    WriteTextArchiveHeader(os);
    {
        boost::archive::text_woarchive ar(os, boost::archive::no_header);
        ar << page;
    }
    // After the header: tracking and version of the page (0 0), -1 for the null pointer, 0 for
    // mAutoRefresh, and length 0 for the title with the blank that follows a length.
    EXPECT_EQ(os.str(), L"22 serialization::archive 9 0 0 -1 0 0 \n");

    SearchPage read;
    // Set to the opposite of the archived value, so that false at the end proves the field was
    // read.
    read.mAutoRefresh = true;
    std::wistringstream is(os.str());
    CCheckedTextWIArchive ar(is);
    ar >> read;
    EXPECT_EQ(read.mCondition, nullptr);
    EXPECT_FALSE(read.mAutoRefresh);
}

TEST(ConditionPointerInRecord, BinaryRecordRoundTrips)
{
    SearchPage page;
    page.mCondition = new CTextSearchCondition(L"t\u00e9", 5);
    page.mTitle = L"x";
    std::ostringstream os;
    {
        CBinaryOArchive ar(os);
        ar << page;
    }
    SearchPage read;
    std::istringstream is(os.str());
    CCheckedBinaryIArchive ar(is);
    ar >> read;
    ASSERT_NE(read.mCondition, nullptr);
    EXPECT_EQ(DumpLines(*read.mCondition), DumpLines(*page.mCondition));
    EXPECT_EQ(read.mTitle, L"x");
}
