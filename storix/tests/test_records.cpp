// Item, blob and icon records: what copies share, what assignment copies, and the fixed blob hash.
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

#include "records.h"

using namespace Korvel;

namespace
{
// The bytes often come from a temporary string that dies right after the call, so the tests rely
// on SetData making its own copy. The length is passed separately, so zero bytes inside the string
// count as data.
CBlob BlobOf(const std::string& bytes)
{
    CBlob b;
    b.SetData(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    return b;
}

std::string BytesOf(const CBlob& b)
{
    return std::string(reinterpret_cast<const char*>(b.GetData()), static_cast<size_t>(b.GetLength()));
}

// Sets every attribute that ExpectSameAttributes compares, so that a field forgotten by a copy,
// move or assignment shows up as a difference. A new attribute needs a line in both helpers to be
// covered.
Item SampleItem()
{
    Item item;
    item.ItemId_() = 7;
    item.ParentId_() = 3;
    item.KeyText_() = L"Title \u00C4 \U0001F600";
    item.Formatting_() = L"b";
    item.IconId_() = 9;
    item.TimeCreated_() = 1600000000;
    item.TimeModified_() = 1700000000;
    item.Author_() = L"me";
    item.Status_() = IItem::REVISION;
    item.DataType_() = L"RTF|1B1E8529-0049-8D23-99EB-DAFFC20225D4";
    item.Data_() = BlobOf("payload");
    item.Tags_() = L"a, b";
    item.FullText_() = L"words";
    item.HasChildren_() = true;
    item.IsTemplate_() = true;
    item.SortingOrder_() = 2;
    item.SeqNumber_() = 5;
    item.LoadedId_() = 7;
    return item;
}

// Blobs are compared by content, so shared and separately copied bytes both pass; tests that care
// about sharing ask SharesDataWith themselves. The zero blob size is left out because assignment
// does not carry it over. The checks are EXPECTs, so one run reports every differing attribute.
void ExpectSameAttributes(const IItem& a, const IItem& b)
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
    EXPECT_EQ(BytesOf(a.Data_()), BytesOf(b.Data_()));
    EXPECT_EQ(a.Tags_(), b.Tags_());
    EXPECT_EQ(a.FullText_(), b.FullText_());
    EXPECT_EQ(a.HasChildren_(), b.HasChildren_());
    EXPECT_EQ(a.IsTemplate_(), b.IsTemplate_());
    EXPECT_EQ(a.SortingOrder_(), b.SortingOrder_());
    EXPECT_EQ(a.SeqNumber_(), b.SeqNumber_());
    EXPECT_EQ(a.LoadedId_(), b.LoadedId_());
}
} // namespace

TEST(ItemTest, NewItemIsNormalAndOtherwiseEmpty)
{
    const Item item;
    EXPECT_EQ(item.Status_(), IItem::NORMAL);
    EXPECT_EQ(item.ItemId_(), 0u);
    EXPECT_EQ(item.ParentId_(), IItem::ROOT);
    EXPECT_TRUE(item.KeyText_().empty());
    EXPECT_EQ(item.Data_().GetData(), nullptr);
    EXPECT_EQ(item.Data_().GetLength(), 0);
    EXPECT_EQ(item.TimeCreated_(), 0);
    EXPECT_FALSE(item.HasChildren_());
    EXPECT_FALSE(item.IsTemplate_());
    EXPECT_EQ(item.SeqNumber_(), 0u);
    EXPECT_EQ(item.LoadedId_(), 0u);
}

// Copy construction shares the buffer, and SetData on the copy must detach it instead of writing
// into the common bytes. The source therefore still reads "payload" with length 7 after the copy
// was given two bytes.
TEST(ItemTest, CopySharesBytesUntilTheCopySetsItsOwn)
{
    const Item source = SampleItem();
    Item copy(source);
    ExpectSameAttributes(copy, source);
    EXPECT_TRUE(copy.Data_().SharesDataWith(source.Data_()));

    const unsigned char other[] = {1, 2};
    copy.Data_().SetData(other, 2);
    EXPECT_EQ(BytesOf(source.Data_()), "payload");
    EXPECT_EQ(source.Data_().GetLength(), 7);
}

// A vector of search hits moves its items when it grows, rather than copying every text.
static_assert(std::is_nothrow_move_constructible<Item>::value, "Item moves without copying");

TEST(ItemTest, MovedItemKeepsEveryAttribute)
{
    Item source = SampleItem();
    // Taken before the move, since the source's contents cannot be relied on afterwards. This copy
    // shares the source's buffer, so the later SharesDataWith check proves that the move handed
    // over that same buffer instead of duplicating it.
    const Item expected(source);
    const Item moved(std::move(source));
    ExpectSameAttributes(moved, expected);
    EXPECT_TRUE(moved.Data_().SharesDataWith(expected.Data_()));
}

// Assignment differs from copy construction: the target gets bytes of its own, and its zero blob
// size stays what it was, 12 here and not the source's 4096.
TEST(ItemTest, AssignCopiesBytesButKeepsTargetZeroBlobSize)
{
    Item source = SampleItem();
    source.Data_().SetZeroBlobSize(4096);
    Item target;
    target.Data_().SetZeroBlobSize(12);
    target = source;
    ExpectSameAttributes(target, source);
    EXPECT_FALSE(target.Data_().SharesDataWith(source.Data_()));
    EXPECT_EQ(target.Data_().GetZeroBlobSize(), 12);

    Item viaInterface;
    // The casts select the assignment declared by IItem rather than Item's own, and both must
    // behave alike. The zero blob size stays at the 0 of a new item.
    static_cast<IItem&>(viaInterface) = static_cast<const IItem&>(source);
    ExpectSameAttributes(viaInterface, source);
    EXPECT_EQ(viaInterface.Data_().GetZeroBlobSize(), 0);
}

// The expected numbers are fixed, so changing the formula breaks this test even if the new hash is
// consistent with itself. The byte FF is there because it widens to 255 or to -1 depending on
// signedness, which can change the result.
TEST(BlobTest, HashMatchesTheStoredFormula)
{
    EXPECT_EQ(CBlob().Hash(), 0u);
    EXPECT_EQ(BlobOf("abc").Hash(), 0xFB515711u);
    EXPECT_EQ(BlobOf("\xFF").Hash(), 0x9E3779B8u);
}

TEST(BlobTest, AttachTakesOwnershipAndCopiesShareIt)
{
    CBlob blob;
    // Must come from new[] and is not deleted here, because AttachData hands it to the blob. The
    // equal pointers below show that neither attaching nor copying duplicates it.
    auto* buffer = new unsigned char[3]{'a', 'b', 'c'};
    blob.AttachData(buffer, 3);
    EXPECT_EQ(blob.GetData(), buffer);
    const CBlob shared(blob);
    EXPECT_EQ(shared.GetData(), buffer);
    // Emptying one holder gives up only its own share; the other copy must still read the bytes.
    blob.SetData(nullptr, 0);
    EXPECT_EQ(BytesOf(shared), "abc");
    EXPECT_EQ(blob.GetLength(), 0);
}

TEST(IconTest, CopySharesImage)
{
    Icon icon;
    icon.GetIconId() = 4;
    icon.GetImage() = BlobOf("png");
    const Icon copy(icon);
    EXPECT_EQ(copy.GetIconId(), 4u);
    EXPECT_TRUE(copy.GetImage().SharesDataWith(icon.GetImage()));
}

// The switches live in one instance for the whole process, so a point left on would reach whatever
// runs later. That is why point 3 is switched off again before the end.
TEST(SimErrorsTest, PointsAreOffUntilSwitchedOn)
{
    auto& sim = CSimErrors::Instance();
    for (unsigned p = 0; p <= 8; ++p)
        EXPECT_FALSE(sim.GetSimulateErrorOn(p));
    sim.SetSimulateErrorOn(3);
    EXPECT_TRUE(sim.GetSimulateErrorOn(3));
    EXPECT_FALSE(sim.GetSimulateErrorOn(4));
    sim.SetSimulateErrorOff(3);
    // Point 5 was never on; switching it off must be harmless.
    sim.SetSimulateErrorOff(5);
    EXPECT_FALSE(sim.GetSimulateErrorOn(3));
    EXPECT_EQ(&sim, &CSimErrors::Instance());
}
