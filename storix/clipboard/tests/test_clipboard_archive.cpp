// The "KorvelItems" block: the exact bytes the Windows build exchanges, round trips of text and
// contents, and a reader that refuses damaged or hostile blocks without touching the record. This file
// also runs in a program built with AddressSanitizer and UndefinedBehaviorSanitizer.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "clipboard_archive.h"

using namespace Korvel;

namespace
{

using Bytes = std::vector<uint8_t>;

// Pairs up hex digits, so callers may put spaces between fields but must pass an even number of
// digits. Traced: "5e" keeps 5 in high, then 'e' gives 14 and the pushed byte is 5 * 16 + 14 = 94,
// which is 0x5E.
Bytes Hex(const std::string& text)
{
    Bytes bytes;
    // -1 means that no first digit is waiting. A digit is 0 to 15, so the sign alone tells the two
    // states apart.
    int high = -1;
    for (char c : text)
    {
        // The cast is needed because isspace and isdigit are undefined for a negative char.
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (high < 0)
            high = digit;
        else
        {
            bytes.push_back(static_cast<uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    return bytes;
}

// 4 + 22 + 2 + 4 + 4 = 36 bytes, so the record's preamble starts at offset 36. The golden strings
// below are built from this one during static initialization, which runs in order of definition
// within a source file, so it has to stay above them.
const std::string HEADER = "16000000"                                     // signature length 22
                           "73657269616c697a6174696f6e3a3a61726368697665" // "serialization::archive"
                           "0900"                                         // library version 9
                           "04 04 04 08"                                  // int, long, float, double
                           "01000000";                                    // byte order

// Fields not set here keep the defaults of Item. The golden blocks depend on those: an item whose
// status is not touched is expected as Status 1, with zero times, empty texts and false flags.
Item MakeItem(uint32_t id, uint32_t parentId, const std::wstring& title, uint32_t seq)
{
    Item item;
    item.ItemId_() = id;
    item.ParentId_() = parentId;
    item.KeyText_() = title;
    item.SeqNumber_() = seq;
    return item;
}

// The length travels as int32_t, the type that CBlob counts in; the largest sample of these tests
// has 70000 bytes. An empty vector gives length 0, possibly with a null pointer.
void SetData(Item& item, const Bytes& data)
{
    item.Data_().SetData(data.data(), static_cast<int32_t>(data.size()));
}

// Does not check the shape, so the tests can also build branches that HasValidShape refuses.
// Index() has to follow the assignment because it records the positions of the items that are in
// mAllItems at that moment.
CClipboardBranch MakeBranch(std::vector<Item> items)
{
    CClipboardBranch branch;
    branch.mAllItems = std::move(items);
    branch.Index();
    return branch;
}

Icon MakeIcon(uint32_t id, const Bytes& image)
{
    Icon icon;
    icon.GetIconId() = id;
    icon.GetImage().SetData(image.data(), static_cast<int32_t>(image.size()));
    return icon;
}

// Fills the record through SetArchivedState, the same door that the reader uses, so a built record
// and a read one get their state and their parent index in the same way.
CClipboardObject MakeRecord(std::vector<CClipboardBranch> branches, std::vector<Icon> icons,
                            std::wstring path)
{
    CClipboardObject record;
    record.SetArchivedState(std::move(branches), std::move(icons), std::move(path));
    return record;
}

// One item without children and without icon.
CClipboardObject OneItemRecord()
{
    Item item = MakeItem(5, 0, L"A", 1);
    // 1600000000 is 0x5F5E1000, so the little-endian bytes are 00 10 5e 5f followed by four zero
    // bytes.
    item.TimeCreated_() = 1600000000;
    // Needs more than 32 bits, with different halves: the low word 1 comes first in the block and
    // the high word 2 after it. A time cut to 32 bits or written with its halves swapped would
    // change the bytes.
    item.TimeModified_() = 0x0000000200000001;
    item.Author_() = L"me";
    item.DataType_() = L"T|x";
    SetData(item, {0x00, 0xFF});
    // HasChildren stays false, so the two flags differ. Writing the fields in the wrong order
    // would therefore show up at offsets 160 and 165.
    item.IsTemplate_() = true;
    item.SortingOrder_() = 2;
    return MakeRecord({MakeBranch({item})}, {}, L"/d.kvd");
}

// 199 bytes in all. The first object of a class carries a preamble, and with one branch, one item
// and one blob that applies to all of them here. The offsets below are counted by hand from this
// layout, so a change to the length of any field moves all the offsets after it.
const std::string ONE_ITEM = HEADER + "01 00000000 00000000"  // record: tracking 1, version 0, object id 0
                                      "00 00000000"           // vector of branches
                                      "01000000 00000000"     // 1 branch, item version 0
                                      "00 00000000"           // branch
                                      "00 00000000"           // vector of items
                                      "01000000 00000000"     // 1 item, item version 0
                                      "00 00000000"           // item
                                      "05000000"              // ItemId 5
                                      "00000000"              // ParentId 0
                                      "01000000 4100"         // KeyText "A"
                                      "00000000"              // Formatting ""
                                      "00000000"              // IconId 0
                                      "00105e5f 00000000"     // TimeCreated 1600000000
                                      "01000000 02000000"     // TimeModified 0x200000001
                                      "02000000 6d006500"     // Author "me"
                                      "01000000"              // Status 1
                                      "03000000 54007c007800" // DataType "T|x"
                                      "00 00000000"           // blob (first of the block)
                                      "02000000 00ff"         // Data: 2 bytes
                                      "00000000"              // Tags ""
                                      "00000000"              // FullText ""
                                      "00"                    // HasChildren false
                                      "01000000"              // SeqNumber 1
                                      "01"                    // IsTemplate true
                                      "02000000"              // SortingOrder 2
                                      "00 00000000"           // vector of icons
                                      "00000000 00000000"     // 0 icons, item version 0
                                      "06000000 2f0064002e006b0076006400"; // source path "/d.kvd"

// Offsets of fields in ONE_ITEM.
constexpr size_t RECORD_TRACKING_AT = 36;
// The record's preamble takes 5 bytes from offset 36: one tracking byte and four of class version.
constexpr size_t OBJECT_ID_AT = 41;
// The object id ends at 45 and the preamble of the vector of branches takes 5 bytes more.
constexpr size_t BRANCH_COUNT_AT = 50;
constexpr size_t BRANCH_ITEM_VERSION_AT = 54;
// One past the branch's tracking byte at 58.
constexpr size_t BRANCH_CLASS_VERSION_AT = 59;
// The preambles of the branch (58 to 62) and of its vector of items (63 to 67) come before the
// count.
constexpr size_t ITEM_COUNT_AT = 68;
// The item's preamble starts at 76, its id at 81 and the parent id 4 bytes later.
constexpr size_t PARENT_ID_AT = 85;
constexpr size_t KEY_TEXT_COUNT_AT = 89;
// The blob preamble occupies 141 to 145, because this is the first blob of the block. The contents
// start at 150.
constexpr size_t BLOB_COUNT_AT = 146;
constexpr size_t HAS_CHILDREN_AT = 160;
// HasChildren takes 1 byte at 160 and SeqNumber 4 bytes from 161.
constexpr size_t IS_TEMPLATE_AT = 165;
constexpr size_t ICON_COUNT_AT = 175;
// The 4 bytes of count are followed by 6 units of 2 bytes, which end the block at 199.
constexpr size_t PATH_COUNT_AT = 183;

// Two branches (a root with a child, and a deleted root alone) whose items share one icon.
CClipboardObject TwoBranchRecord()
{
    // The root's parent 0 is not an id in the branch, as HasValidShape demands; the child hangs
    // below it through ParentId 10.
    Item root = MakeItem(10, 0, L"R", 1);
    root.IconId_() = 3;
    SetData(root, {'A', 'B', 'C'});
    // Set by hand: neither the writer nor HasValidShape compares this flag with the items that are
    // present.
    root.HasChildren_() = true;
    // Left without contents on purpose of the format: its blob is a bare count of 0, since the
    // root's blob has already taken the preamble.
    Item child = MakeItem(11, 10, L"c", 1);
    child.IconId_() = 3;
    Item deleted = MakeItem(12, 0, L"", 2);
    // Goes into the block as the number 2. The reader keeps any status, so a deleted root survives
    // the trip.
    deleted.Status_() = IItem::DELETED;
    SetData(deleted, {0x01});
    deleted.IsTemplate_() = true;
    deleted.SortingOrder_() = 3;
    return MakeRecord({MakeBranch({root, child}), MakeBranch({deleted})},
                      {MakeIcon(3, {0x89, 'P', 'N', 'G'})}, L"");
}

// Shows that preambles are counted over the whole block and not per branch: the second item, the
// second branch with its vector of items, and the later blobs including the icon's image have
// none. The block is 346 bytes long.
const std::string TWO_BRANCHES = HEADER + "01 00000000 00000000"              // record
                                          "00 00000000"                       // vector of branches
                                          "02000000 00000000"                 // 2 branches
                                          "00 00000000"                       // first branch
                                          "00 00000000"                       // first vector of items
                                          "02000000 00000000"                 // 2 items
                                          "00 00000000"                       // first item
                                          "0a000000 00000000"                 // ItemId 10, ParentId 0
                                          "01000000 5200"                     // KeyText "R"
                                          "00000000 03000000"                 // Formatting "", IconId 3
                                          "0000000000000000 0000000000000000" // times
                                          "00000000 01000000 00000000" // Author "", Status 1, DataType ""
                                          "00 00000000"                // first blob
                                          "03000000 414243"            // Data "ABC"
                                          "00000000 00000000"          // Tags, FullText
                                          "01 01000000 00 00000000"    // HasChildren .. SortingOrder
                                          // second item: no preamble, and its empty blob neither
                                          "0b000000 0a000000" // ItemId 11, ParentId 10
                                          "01000000 6300"     // KeyText "c"
                                          "00000000 03000000" // Formatting "", IconId 3
                                          "0000000000000000 0000000000000000"
                                          "00000000 01000000 00000000"
                                          "00000000" // Data: empty
                                          "00000000 00000000"
                                          "00 01000000 00 00000000"
                                          // second branch and its vector of items: no preamble
                                          "01000000 00000000" // 1 item
                                          "0c000000 00000000" // ItemId 12, ParentId 0
                                          "00000000"          // KeyText ""
                                          "00000000 00000000" // Formatting "", IconId 0
                                          "0000000000000000 0000000000000000"
                                          "00000000 02000000 00000000" // Author "", Status 2, DataType ""
                                          "01000000 01"                // Data: 1 byte
                                          "00000000 00000000"
                                          "00 02000000 01 03000000" // SeqNumber 2, IsTemplate, SortingOrder 3
                                          "00 00000000"             // vector of icons
                                          "01000000 00000000"       // 1 icon
                                          "00 00000000"             // first icon
                                          "03000000"                // icon id 3
                                          "04000000 89504e47"       // image; an item blob came first
                                          "00000000";               // source path ""

// The first item's fields start at 81 and take 80 bytes: the minimum of 70, plus 2 for the title's
// one unit, 5 for the blob preamble and 3 for the contents. The second item has no preamble, so
// its id follows directly.
constexpr size_t CHILD_ID_AT = 161;

// No branch, one icon: the icon's image is the first blob and takes the preamble.
CClipboardObject IconOnlyRecord()
{
    return MakeRecord({}, {MakeIcon(7, {0x00})}, L"p");
}

// 96 bytes. Both vectors write their own preamble even when empty, but the classes branch, vector
// of items and item do not appear at all.
const std::string ICON_ONLY = HEADER + "01 00000000 00000000"
                                       "00 00000000 00000000 00000000" // vector of branches, empty
                                       "00 00000000 01000000 00000000" // vector of icons, 1 icon
                                       "00 00000000 07000000"          // icon 7
                                       "00 00000000 01000000 00"       // image: first blob
                                       "01000000 7000";                // source path "p"

// Uses EXPECT because the ASSERT macros need a function that returns void. WriteClipboardArchive
// swaps its result in only on success, so after a failure this returns an empty vector and the
// caller's comparison fails as well.
Bytes Write(const CClipboardObject& record)
{
    Bytes bytes;
    const Result result = WriteClipboardArchive(record, bytes);
    EXPECT_FALSE(IsError(result)) << result.mResult;
    return bytes;
}

// Compares the fields that the archive carries. The ASSERT on the length leaves this function
// only; the caller goes on with its next item.
void ExpectSameItem(const Item& a, const Item& b)
{
    EXPECT_EQ(a.ItemId_(), b.ItemId_());
    EXPECT_EQ(a.ParentId_(), b.ParentId_());
    EXPECT_EQ(a.KeyText_(), b.KeyText_());
    EXPECT_EQ(a.Formatting_(), b.Formatting_());
    EXPECT_EQ(a.IconId_(), b.IconId_());
    EXPECT_EQ(a.TimeCreated_(), b.TimeCreated_());
    EXPECT_EQ(a.TimeModified_(), b.TimeModified_());
    EXPECT_EQ(a.Author_(), b.Author_());
    EXPECT_EQ(a.Status_(), b.Status_());
    EXPECT_EQ(a.DataType_(), b.DataType_());
    ASSERT_EQ(a.Data_().GetLength(), b.Data_().GetLength());
    EXPECT_EQ(Bytes(a.Data_().GetData(), a.Data_().GetData() + a.Data_().GetLength()),
              Bytes(b.Data_().GetData(), b.Data_().GetData() + b.Data_().GetLength()));
    EXPECT_EQ(a.Tags_(), b.Tags_());
    EXPECT_EQ(a.FullText_(), b.FullText_());
    EXPECT_EQ(a.HasChildren_(), b.HasChildren_());
    EXPECT_EQ(a.SeqNumber_(), b.SeqNumber_());
    EXPECT_EQ(a.IsTemplate_(), b.IsTemplate_());
    EXPECT_EQ(a.SortingOrder_(), b.SortingOrder_());
}

// Compares archived state only: neither the parent index nor the map of pasted ids is looked at.
// The sizes are asserted first because the loops index b with positions of a and would otherwise
// read past its end.
void ExpectSameRecord(const CClipboardObject& a, const CClipboardObject& b)
{
    ASSERT_EQ(a.GetBranches().size(), b.GetBranches().size());
    for (size_t i = 0; i < a.GetBranches().size(); ++i)
    {
        const auto& itemsA = a.GetBranches()[i].mAllItems;
        const auto& itemsB = b.GetBranches()[i].mAllItems;
        ASSERT_EQ(itemsA.size(), itemsB.size());
        for (size_t j = 0; j < itemsA.size(); ++j)
            ExpectSameItem(itemsA[j], itemsB[j]);
    }
    ASSERT_EQ(a.GetIcons().size(), b.GetIcons().size());
    for (size_t i = 0; i < a.GetIcons().size(); ++i)
    {
        const CBlob& imageA = a.GetIcons()[i].GetImage();
        const CBlob& imageB = b.GetIcons()[i].GetImage();
        EXPECT_EQ(a.GetIcons()[i].GetIconId(), b.GetIcons()[i].GetIconId());
        ASSERT_EQ(imageA.GetLength(), imageB.GetLength());
        EXPECT_EQ(Bytes(imageA.GetData(), imageA.GetData() + imageA.GetLength()),
                  Bytes(imageB.GetData(), imageB.GetData() + imageB.GetLength()));
    }
    EXPECT_EQ(a.GetSourceDb(), b.GetSourceDb());
}

// Writes the golden blocks as the fuzz target's seeds when KORVEL_CLIPBOARD_CORPUS_DIR names a folder.
void WriteSeed(const std::string& name, const Bytes& bytes)
{
    const char* folder = std::getenv("KORVEL_CLIPBOARD_CORPUS_DIR");
    // Unset and empty both mean that no seeds are wanted, which keeps an ordinary test run from
    // writing files.
    if (!folder || !*folder)
        return;
    // A stream does not throw by default, so a folder that cannot be written loses the seed but
    // does not fail the test.
    std::ofstream file(std::string(folder) + "/" + name + ".bin", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Pairs a record with its bytes. make is a function and not a stored record, so each use of it in
// the test starts from a freshly built one.
struct GoldenCase
{
    const char* name;
    CClipboardObject (*make)();
    const std::string* hex;
};

class ClipboardArchiveGoldenTest : public ::testing::TestWithParam<GoldenCase>
{
};

} // namespace

// Tests writer and reader separately against bytes written by hand. A round trip alone would not
// notice a mistake that both sides share, such as two swapped fields.
TEST_P(ClipboardArchiveGoldenTest, WritesExactlyTheseBytesAndReadsThemBack)
{
    const GoldenCase& golden = GetParam();
    const Bytes expected = Hex(*golden.hex);
    // Seeds come from the expected bytes and not from the writer, so a broken writer cannot change
    // the corpus.
    WriteSeed(golden.name, expected);

    EXPECT_EQ(Write(golden.make()), expected);

    CClipboardObject read;
    // Stops here on failure, since the comparison below would then run on an empty record.
    ASSERT_FALSE(IsError(ReadClipboardArchive(expected, read)));
    ExpectSameRecord(read, golden.make());
    // Writes the record that the reader built, which is a different path from writing the one that
    // make() built.
    EXPECT_EQ(Write(read), expected);
}

INSTANTIATE_TEST_SUITE_P(Blocks, ClipboardArchiveGoldenTest,
                         ::testing::Values(GoldenCase{"one_item", OneItemRecord, &ONE_ITEM},
                                           GoldenCase{"two_branches_icon", TwoBranchRecord, &TWO_BRANCHES},
                                           GoldenCase{"icon_only", IconOnlyRecord, &ICON_ONLY}),
                         [](const auto& info) { return std::string(info.param.name); });

// GetChildren answers from the index, which SetArchivedState builds for the branches it receives.
// If that step were lost, the items would still compare equal but the paste would find no
// children.
TEST(ClipboardArchiveTest, ReadBranchesAreIndexedForThePaste)
{
    CClipboardObject read;
    ASSERT_FALSE(IsError(ReadClipboardArchive(Hex(TWO_BRANCHES), read)));
    // GetChildren appends to the vector, so it has to start empty. The pointers lead into the
    // items of read and are good only while that record keeps them.
    std::vector<const Item*> children;
    ASSERT_TRUE(read.GetBranches()[0].GetChildren(10, children));
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->ItemId_(), 11u);
    EXPECT_EQ(read.GetBranches()[1].GetOriginalBranchRoot().Status_(), IItem::DELETED);
}

// U+1F600 minus 0x10000 is 0xF600. Its upper ten bits, 0x3D, give the unit D83D and its lower ten,
// 0x200, give DE00, so the bytes are 3d d8 00 de. On Linux the wide string holds a single element
// here, and a count of 1 would be wrong.
TEST(ClipboardArchiveTest, TitleOutsideTheBmpIsCountedInUtf16Units)
{
    Item item = MakeItem(1, 0, L"\U0001F600", 1);
    const Bytes bytes = Write(MakeRecord({MakeBranch({item})}, {}, L""));
    // The title follows the item's preamble (5 bytes) and its two ids (8 bytes): one character, 2 units.
    const Bytes expected = Hex("02000000 3dd8 00de");
    // Checked before the iterators below are formed, because a range past the end of the vector
    // would be undefined behaviour.
    ASSERT_GT(bytes.size(), 89u + expected.size());
    EXPECT_EQ(Bytes(bytes.begin() + 89, bytes.begin() + 89 + expected.size()), expected);
}

namespace
{

// text goes into all six text fields of the item and into the source path; data serves as the
// item's contents and as the icon's image.
struct RoundTripCase
{
    const char* name;
    std::wstring text;
    Bytes data;
};

class ClipboardArchiveRoundTripTest : public ::testing::TestWithParam<RoundTripCase>
{
};

// 7 has no factor in common with 256, so any 256 bytes in a row contain each value exactly once.
// For example, position 37 gives 259, stored as 3. A shorter vector holds only some of the values.
Bytes AllByteValues(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    return bytes;
}

} // namespace

TEST_P(ClipboardArchiveRoundTripTest, EveryTextFieldAndTheContentsComeBackUnchanged)
{
    const RoundTripCase& sample = GetParam();
    // The ids have their top bit set, so a detour through a signed or narrower type would show.
    // The parent differs from the item's own id, otherwise the writer would refuse the branch.
    Item item = MakeItem(0xFFFFFFFF, 0x80000000, sample.text, 0xFFFFFFFE);
    item.Formatting_() = sample.text;
    item.Author_() = sample.text;
    item.DataType_() = sample.text;
    item.Tags_() = sample.text;
    item.FullText_() = sample.text;
    // The extremes of the signed time: INT64_MIN has just the top bit set and -1 has all 64. Both
    // pass through uint64_t on the way out and back.
    item.TimeCreated_() = INT64_MIN;
    item.TimeModified_() = -1;
    item.Status_() = IItem::REVISION;
    SetData(item, sample.data);
    const CClipboardObject record = MakeRecord({MakeBranch({item})}, {MakeIcon(9, sample.data)},
                                               L"/home/\u00FC/" + sample.text + L".kvd");

    CClipboardObject read;
    ASSERT_FALSE(IsError(ReadClipboardArchive(Write(record), read)));
    ExpectSameRecord(read, record);
}

// U+10000 and U+10FFFF are the first and last characters that need surrogate pairs (D800 DC00 and
// DBFF DFFF). U+E000 and U+FFFF lie above the surrogate range but inside the BMP and must stay
// single units. The 70000 bytes of the last sample need more than 16 bits of length: 0x11170.
INSTANTIATE_TEST_SUITE_P(
    Samples, ClipboardArchiveRoundTripTest,
    ::testing::Values(
        RoundTripCase{"Empty", L"", {}}, RoundTripCase{"Latin", L"Gr\u00FC\u00DFe \u00C4", {0x00}},
        RoundTripCase{"CyrillicAndCjk", L"\u041F\u0440\u0438\u0432\u0435\u0442 \u65E5\u672C", {0, 0, 0}},
        RoundTripCase{"OutsideTheBmp", L"a\U0001F600\U00010000\U0010FFFF", {0xFF, 0x00, 0xFF}},
        RoundTripCase{"HighBmpBesideSurrogates", L"\uFFFF\uE000\U0001F601", AllByteValues(70000)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipboardArchiveTest, BytesAfterTheSourcePathAreIgnoredAndOlderVersionsAccepted)
{
    Bytes bytes = Hex(ONE_ITEM);
    // Low byte of the u16 version. The reader refuses only numbers above 9 and reads the body in
    // the same way for all others.
    bytes[26] = 8; // library version 8
    // Trailing bytes can only loosen the checks against the bytes left, so the fields before them
    // read as usual. The reader logs the rest and still succeeds.
    bytes.insert(bytes.end(), {0xDE, 0xAD, 0x00});
    CClipboardObject read;
    ASSERT_FALSE(IsError(ReadClipboardArchive(bytes, read)));
    ExpectSameRecord(read, OneItemRecord());
}

TEST(ClipboardArchiveTest, WriterRefusesBranchesThatNoReaderAcceptsAndLeavesTheBufferAlone)
{
    const Bytes before = {1, 2, 3};
    // In order: a branch without items, id 4 used twice, and a root 4 whose parent 5 is itself in
    // the branch, so that a walk down would come round again.
    const CClipboardObject records[] = {
        MakeRecord({MakeBranch({})}, {}, L""),
        MakeRecord({MakeBranch({MakeItem(4, 0, L"a", 1), MakeItem(4, 0, L"b", 2)})}, {}, L""),
        MakeRecord({MakeBranch({MakeItem(4, 5, L"a", 1), MakeItem(5, 4, L"b", 2)})}, {}, L""),
    };
    for (const CClipboardObject& record : records)
    {
        Bytes bytes = before;
        // The header is already written when the branch is refused, but into a local buffer that
        // is swapped into the caller's only at the end.
        EXPECT_EQ(WriteClipboardArchive(record, bytes).mResult, ERR_INTERNAL);
        EXPECT_EQ(bytes, before);
    }
}

// Damaged and hostile blocks. The record to read into holds something first; every refusal must keep it.
namespace
{

// Little-endian, like the block: 0x01000000 becomes 00 00 00 01. There is no bounds check, so the
// caller must make sure that at + 4 does not exceed the size.
void PutU32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The inverse of PutU32. The cast comes before the shift because a byte of 0x80 or more, promoted
// to int, would be shifted into the sign bit.
uint32_t GetU32(const Bytes& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

CClipboardObject FilledRecord()
{
    CClipboardObject record = IconOnlyRecord();
    // The map of pasted ids is not part of the archive, so it is given an entry to make a reset of
    // it visible.
    record.RecordPastedId(1, 2);
    return record;
}

// Expects a text result, the kind that the reader raises for faults in the data. An empty reason
// accepts any message, for callers that cannot foresee which check strikes first.
void ExpectRefusedAndUnchanged(const Bytes& bytes, const std::string& reason)
{
    CClipboardObject record = FilledRecord();
    const Result result = ReadClipboardArchive(bytes, record);
    ASSERT_EQ(result.mResult, ERR_TEXT);
    if (!reason.empty())
    {
        // Widens char by char, which is right only for ASCII; the reasons passed in are plain
        // English fragments.
        const std::wstring wide(reason.begin(), reason.end());
        EXPECT_NE(result.mText.find(wide), std::wstring::npos)
            << std::string(result.mText.begin(), result.mText.end());
    }
    // Compares the archived state through its written bytes; the next line covers the map of
    // pasted ids, which those bytes leave out.
    EXPECT_EQ(Write(record), Write(FilledRecord()));
    EXPECT_EQ(record.GetIdsMap(), FilledRecord().GetIdsMap());
}

// damage is a plain function pointer, so the lambdas in the table must not capture anything. It
// changes the bytes of golden after they are converted from hex.
struct MalformedCase
{
    const char* name;
    const std::string* golden;
    void (*damage)(Bytes&);
    const char* reason; // a piece of the message that names the fault
};

class ClipboardArchiveMalformedTest : public ::testing::TestWithParam<MalformedCase>
{
};

// A block whose only branch holds no item; padded so that the branch count still fits the bytes left.
const std::string EMPTY_BRANCH = HEADER +
                                 "01 00000000 00000000"
                                 "00 00000000 01000000 00000000" // 1 branch
                                 "00 00000000 00 00000000"       // branch, vector of items
                                 "00000000 00000000"             // 0 items
                                 "00 00000000 00000000 00000000" // no icons
                                 "00000000" +                    // source path ""
                                 std::string(200, '0');

} // namespace

TEST_P(ClipboardArchiveMalformedTest, IsRefusedAndTheRecordIsUnchanged)
{
    const MalformedCase& sample = GetParam();
    // A fresh copy for each case, so the damage never reaches the shared golden string.
    Bytes bytes = Hex(*sample.golden);
    sample.damage(bytes);
    ExpectRefusedAndUnchanged(bytes, sample.reason);
}

// The count cases sit just above what fits. A branch needs 78 bytes and 199 - 58 = 141 are left,
// so 1 passes and 2 fails. An item needs 70 of the 123 left, so 2 fails. Icons need 8 each of 16,
// so 3 fails. The blob claims 50 bytes where 49 remain, the path 7 units where 6 do. The text
// count 0x80000000 would double to 0 in 32 bits; the reader halves the bytes left instead of
// doubling the count.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ClipboardArchiveMalformedTest,
    ::testing::Values(
        MalformedCase{"SignatureLength", &ONE_ITEM, [](Bytes& b) { b[0] = 21; }, "not the archive"},
        MalformedCase{"Signature", &ONE_ITEM, [](Bytes& b) { b[4] = 'S'; }, "not the archive"},
        MalformedCase{"NewerLibraryVersion", &ONE_ITEM, [](Bytes& b) { b[26] = 10; }, "newer"},
        MalformedCase{"SizeOfInt", &ONE_ITEM, [](Bytes& b) { b[28] = 8; }, "size of int"},
        MalformedCase{"SizeOfLongOf64BitLinux", &ONE_ITEM, [](Bytes& b) { b[29] = 8; }, "size of long"},
        MalformedCase{"SizeOfFloat", &ONE_ITEM, [](Bytes& b) { b[30] = 8; }, "size of float"},
        MalformedCase{"SizeOfDouble", &ONE_ITEM, [](Bytes& b) { b[31] = 4; }, "size of double"},
        MalformedCase{"BigEndian", &ONE_ITEM, [](Bytes& b) { PutU32(b, 32, 0x01000000); }, "byte order"},
        MalformedCase{"RecordNotTracked", &ONE_ITEM, [](Bytes& b) { b[RECORD_TRACKING_AT] = 0; }, "tracking"},
        MalformedCase{"ObjectId", &ONE_ITEM, [](Bytes& b) { b[OBJECT_ID_AT] = 1; }, "object id"},
        MalformedCase{"ClassVersion", &ONE_ITEM, [](Bytes& b) { b[BRANCH_CLASS_VERSION_AT] = 1; },
                      "class version"},
        MalformedCase{"ItemVersion", &ONE_ITEM, [](Bytes& b) { b[BRANCH_ITEM_VERSION_AT] = 1; },
                      "item version"},
        MalformedCase{"BranchCountAboveBytesLeft", &ONE_ITEM, [](Bytes& b) { PutU32(b, BRANCH_COUNT_AT, 2); },
                      "count larger"},
        MalformedCase{"HugeBranchCount", &ONE_ITEM, [](Bytes& b) { PutU32(b, BRANCH_COUNT_AT, 0xFFFFFFFF); },
                      "count larger"},
        MalformedCase{"ItemCountAboveBytesLeft", &ONE_ITEM, [](Bytes& b) { PutU32(b, ITEM_COUNT_AT, 2); },
                      "count larger"},
        MalformedCase{"TextCountTwiceOverflowing", &ONE_ITEM,
                      [](Bytes& b) { PutU32(b, KEY_TEXT_COUNT_AT, 0x80000000); }, "text longer"},
        MalformedCase{"BlobCountOneAboveBytesLeft", &ONE_ITEM,
                      [](Bytes& b)
                      { PutU32(b, BLOB_COUNT_AT, static_cast<uint32_t>(b.size() - BLOB_COUNT_AT - 4 + 1)); },
                      "contents longer"},
        MalformedCase{"HugeBlobCount", &ONE_ITEM, [](Bytes& b) { PutU32(b, BLOB_COUNT_AT, 0xFFFFFFFF); },
                      "contents longer"},
        MalformedCase{"IconCountAboveBytesLeft", &ONE_ITEM, [](Bytes& b) { PutU32(b, ICON_COUNT_AT, 3); },
                      "count larger"},
        MalformedCase{"PathOneUnitLonger", &ONE_ITEM, [](Bytes& b) { PutU32(b, PATH_COUNT_AT, 7); },
                      "text longer"},
        MalformedCase{"HasChildrenTwo", &ONE_ITEM, [](Bytes& b) { b[HAS_CHILDREN_AT] = 2; }, "yes/no"},
        MalformedCase{"IsTemplateFF", &ONE_ITEM, [](Bytes& b) { b[IS_TEMPLATE_AT] = 0xFF; }, "yes/no"},
        MalformedCase{"BranchWithoutItems", &EMPTY_BRANCH, [](Bytes&) {}, "without items"},
        MalformedCase{"RootIsItsOwnParent", &ONE_ITEM, [](Bytes& b) { PutU32(b, PARENT_ID_AT, 5); }, "tree"},
        MalformedCase{"ItemIdTwiceInABranch", &TWO_BRANCHES,
                      [](Bytes& b)
                      {
                          // Makes sure that the offset still points at the child's id. After a
                          // change of the layout the write would otherwise damage another field
                          // without notice.
                          ASSERT_EQ(GetU32(b, CHILD_ID_AT), 11u);
                          PutU32(b, CHILD_ID_AT, 10);
                      },
                      "tree"},
        MalformedCase{"Empty", &ONE_ITEM, [](Bytes& b) { b.clear(); }, "ends early"}),
    [](const auto& info) { return std::string(info.param.name); });

// No proper prefix can pass, because the block ends with a field that must be complete: the path's
// units or, for an empty path, its 4-byte count. The reason is left open since it depends on the
// cut: an early end, a count or a text that no longer fits.
TEST(ClipboardArchiveTest, EveryTruncationOfAValidBlockIsRefused)
{
    for (const std::string* golden : {&ONE_ITEM, &TWO_BRANCHES, &ICON_ONLY})
    {
        const Bytes whole = Hex(*golden);
        for (size_t size = 0; size < whole.size(); ++size)
        {
            SCOPED_TRACE(size);
            // The prefix is copied into its own vector, so a read past the cut leaves that buffer
            // instead of quietly finding the rest of the block, and AddressSanitizer can report
            // it.
            ExpectRefusedAndUnchanged(Bytes(whole.begin(), whole.begin() + size), "");
        }
    }
}

// The two calls fail at different points: size 0 passes the pointer check and then ends early at
// the signature length, while size 100 is stopped by the pointer check before anything is read.
TEST(ClipboardArchiveTest, NullBufferIsRefused)
{
    CClipboardObject record;
    EXPECT_TRUE(IsError(ReadClipboardArchive(nullptr, 0, record)));
    EXPECT_TRUE(IsError(ReadClipboardArchive(nullptr, 100, record)));
    EXPECT_TRUE(record.GetSourceDb().empty());
}

// Seeded random damage of a valid block: the reader either refuses it and keeps the record, or accepts
// something that writes and reads back to the same bytes. Run under the sanitizers, this also shows that
// no damage makes the reader touch memory outside the block.
TEST(ClipboardArchiveTest, RandomDamageIsRefusedOrReadConsistently)
{
    const Bytes golden = Hex(TWO_BRANCHES);
    const Bytes filledBytes = Write(FilledRecord());
    // Edges of the flag, 8-bit, 16-bit and 32-bit ranges, where comparisons and conversions of
    // counts are most likely to tip over.
    const uint32_t interesting[] = {0,      1,      2,          0x7F,       0x80,      0xFF,
                                    0x7FFF, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    // A fixed seed repeats the same rounds on the next run of the same build, so the round number
    // in a failure message is enough to find the damage again.
    std::mt19937 random(20261218);
    // Guards the test itself: if all rounds were refused, the second half of the loop would never
    // have run.
    size_t accepted = 0;
    for (int round = 0; round < 4000; ++round)
    {
        Bytes bytes = golden;
        const int damages = 1 + static_cast<int>(random() % 3);
        // An earlier damage may have removed the last byte, and random() % bytes.size() would then
        // divide by zero.
        for (int d = 0; d < damages && !bytes.empty(); ++d)
        {
            const size_t at = random() % bytes.size();
            switch (random() % 5)
            {
            case 0: // one byte
                bytes[at] = static_cast<uint8_t>(random());
                break;
            case 1: // a 32-bit field
                // A position in the last three bytes has no room for a whole field, so this damage
                // is skipped and the round goes on with the others.
                if (at + 4 <= bytes.size())
                    PutU32(bytes, at, interesting[random() % (sizeof(interesting) / sizeof(interesting[0]))]);
                break;
            case 2: // bytes removed
                // Removes one to eight bytes, fewer when the end is nearer. Everything behind them
                // shifts, so the reader meets later fields at the wrong offset.
                bytes.erase(bytes.begin() + at,
                            bytes.begin() + std::min(bytes.size(), at + 1 + random() % 8));
                break;
            case 3: // bytes inserted
                // Inserts one to eight copies of a single random byte.
                bytes.insert(bytes.begin() + at, 1 + random() % 8, static_cast<uint8_t>(random()));
                break;
            default: // cut short
                // at is below the size, so at least one byte goes; 0 leaves an empty block.
                bytes.resize(at);
                break;
            }
        }

        CClipboardObject record = FilledRecord();
        const Result result = ReadClipboardArchive(bytes, record);
        if (IsError(result))
        {
            // A refusal at any depth, even after branches and icons were read, must leave the old
            // contents, because the reader hands its results over in one step at the end.
            ASSERT_EQ(Write(record), filledBytes) << "round " << round;
            continue;
        }
        ++accepted;
        // Written output is compared with written output and not with the damaged bytes. Those may
        // differ in an accepted block: an older library version is written as 9 again, and
        // trailing bytes are dropped.
        const Bytes once = Write(record);
        CClipboardObject again;
        ASSERT_FALSE(IsError(ReadClipboardArchive(once, again))) << "round " << round;
        ASSERT_EQ(Write(again), once) << "round " << round;
    }
    // Some damage (a changed title unit, a changed time) leaves a readable block; those paths ran too.
    EXPECT_GT(accepted, 0u);
}
