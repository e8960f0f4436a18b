// Item order, sorted placement from the keys the nodes know, node pictures and column texts.
#include "item_tree_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <ctime>

#include "storix/records.h"

namespace Korvel
{
namespace
{

// Builds a record with just the fields that ordering looks at, the title, the modified time and
// the sequence number; the rest keep their defaults.
Item Titled(const std::wstring& title, int64_t modified = 0, uint32_t seq = 0)
{
    Item item;
    item.KeyText_() = title;
    item.TimeModified_() = modified;
    item.SeqNumber_() = seq;
    return item;
}

struct LessCase
{
    // Mode 1 compares titles and 2 modified times. The other values tried, 0, -1 and 7, compare
    // sequence numbers.
    int mMode;
    Item mX;
    Item mY;
    // True only if mX comes strictly before mY, so equal keys give false whichever way round they
    // are.
    bool mLess;
};

class ItemSortLessTable : public ::testing::TestWithParam<LessCase>
{
};

TEST_P(ItemSortLessTable, OrdersByTheModesKey)
{
    const LessCase& c = GetParam();
    EXPECT_EQ(ItemSortLess(c.mX, c.mY, c.mMode), c.mLess);
}

// "_" has code 0x5F, below "a" (0x61) but above "A" (0x41), so its row would fail if titles were
// raised to capitals instead of lowered. Times are signed, so -5 comes before 3. Sequence numbers
// are unsigned: 0xFFFFFFFF is the largest, not -1, and does not come before 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ItemSortLessTable,
    ::testing::Values(LessCase{1, Titled(L"apple"), Titled(L"Banana"), true},
                      LessCase{1, Titled(L"B"), Titled(L"a"), false},
                      LessCase{1, Titled(L"a"), Titled(L"A"), false},   // equal keys are not ordered
                      LessCase{1, Titled(L"Ab"), Titled(L"abc"), true}, // a beginning sorts first
                      LessCase{1, Titled(L"\u00c4rger"), Titled(L"\u00e4rmel"), true},
                      LessCase{1, Titled(L"_"), Titled(L"a"), true}, // by character code after lowering
                      LessCase{2, Titled(L"z", -5), Titled(L"a", 3), true},
                      LessCase{2, Titled(L"a", 3), Titled(L"b", 3), false},
                      LessCase{0, Titled(L"z", 0, 1), Titled(L"a", 0, 2), true},
                      LessCase{-1, Titled(L"a", 0, 0xFFFFFFFFu), Titled(L"a", 0, 1), false},
                      LessCase{7, Titled(L"a", 0, 1), Titled(L"b", 0, 2), true}));

// Siblings as a list under a sorted parent: inserting uses SortedInsertIndex over their keys.
class SortedSiblings
{
public:
    explicit SortedSiblings(int mode) : mMode(mode) {}
    // Returns the index used, or nothing when a key could not be had, in which case the list stays
    // as it was.
    std::optional<size_t> Insert(const Item& item)
    {
        // Stands in for the lookup of a sibling's key. It counts every request, failed ones too,
        // so tests can check how far the search went.
        auto keyOf = [this](size_t i) -> std::optional<NodeSortKey>
        {
            ++mReads;
            if (mFailAt && *mFailAt == i)
                return std::nullopt;
            return mKeys[i];
        };
        const std::optional<size_t> at = SortedInsertIndex(item, mMode, mKeys.size(), keyOf);
        // An index equal to the size is valid and appends. The new key is marked as known for both
        // title and time, so later insertions in either mode can use it.
        if (at)
            mKeys.insert(mKeys.begin() + static_cast<long>(*at),
                         NodeSortKey{true, item.KeyText_(), true, item.TimeModified_()});
        return at;
    }
    std::vector<std::wstring> Titles() const
    {
        std::vector<std::wstring> t;
        for (const NodeSortKey& k : mKeys)
            t.push_back(k.mTitle);
        return t;
    }
    int mMode;
    // Open to the tests, which fill it directly to get an order that insertion would not produce.
    std::vector<NodeSortKey> mKeys;
    // Index of the sibling whose key cannot be had; empty when all can.
    std::optional<size_t> mFailAt;
    int mReads = 0;
};

TEST(SortedInsertIndex, EqualTitlesKeepTheirOrderOfInsertion)
{
    SortedSiblings s(ItemProperties::SORT_ALPHA);
    s.Insert(Titled(L"b"));
    s.Insert(Titled(L"A"));
    // The walk passes "A", which is equal and so does not sort after "a", and stops at "b", giving
    // index 1.
    s.Insert(Titled(L"a"));
    EXPECT_EQ(s.Titles(), (std::vector<std::wstring>{L"A", L"a", L"b"}));
}

TEST(SortedInsertIndex, UnderADateSortedParentTimeZeroGoesLastWithoutLookingAndTheOldestFirst)
{
    SortedSiblings s(ItemProperties::SORT_DATEMOD);
    s.Insert(Titled(L"mid", 200));
    s.Insert(Titled(L"new", 300));
    // The first two insertions may have read keys, so the count starts again here.
    s.mReads = 0;
    // Time 0 goes to the end, index 2, without asking for a single key.
    EXPECT_EQ(s.Insert(Titled(L"zero", 0)), 2u);
    EXPECT_EQ(s.mReads, 0);
    EXPECT_EQ(s.Insert(Titled(L"old", 100)), 0u);
    EXPECT_EQ(s.Titles(), (std::vector<std::wstring>{L"old", L"mid", L"new", L"zero"}));
}

TEST(SortedInsertIndex, StopsAtTheFirstSiblingThatSortsAfterIt)
{
    // Not sorted any more (a sibling renamed in place): the walk from the first still decides.
    SortedSiblings s(ItemProperties::SORT_ALPHA);
    // Each key has a known title and an unknown time, which is enough for sorting by title.
    s.mKeys = {{true, L"m", false, 0}, {true, L"c", false, 0}, {true, L"z", false, 0}};
    // "m" sorts after "d", so the walk ends at index 0 after one read. A halving search could
    // start at "c" and end at 2 instead.
    EXPECT_EQ(s.Insert(Titled(L"d")), 0u);
    EXPECT_EQ(s.mReads, 1);
}

TEST(SortedInsertIndex, AFailedKeyInsertsNothing)
{
    SortedSiblings s(ItemProperties::SORT_ALPHA);
    s.Insert(Titled(L"a"));
    s.Insert(Titled(L"b"));
    // "c" gets past "a" and then needs the key at index 1. The failure there is passed on, and the
    // two siblings stay as they are.
    s.mFailAt = 1;
    EXPECT_EQ(s.Insert(Titled(L"c")), std::nullopt);
    EXPECT_EQ(s.mKeys.size(), 2u);
}

TEST(SortedInsertIndexInOrder, FindsTheSamePlaceAsTheWalkOverOrderedSiblings)
{
    // Titles from a small alphabet, so that equal keys (in either letter case) are common.
    std::mt19937 random(5);
    const wchar_t letters[] = L"aAbB";
    for (int round = 0; round < 200; ++round)
    {
        for (int mode : {ItemProperties::SORT_ALPHA, ItemProperties::SORT_DATEMOD})
        {
            std::vector<NodeSortKey> keys;
            // From 0 to 11 siblings, so empty lists are covered too.
            const size_t n = random() % 12;
            for (size_t i = 0; i < n; ++i)
            {
                const std::wstring title{letters[random() % 4], letters[random() % 4]};
                // Times run from 0 to 4, which brings in equal times and the special time 0.
                keys.push_back({true, title, true, static_cast<int64_t>(random() % 5)});
            }
            // The search by pointers relies on siblings already in order, so they are sorted with
            // the comparison that goes with the mode.
            std::sort(keys.begin(), keys.end(),
                      [mode](const NodeSortKey& a, const NodeSortKey& b) { return SortKeyLess(a, b, mode); });
            // The pointers are taken after sorting, and the keys are not changed after that, so
            // they stay valid.
            std::vector<const NodeSortKey*> pointers;
            for (const NodeSortKey& k : keys)
                pointers.push_back(&k);
            const Item item = Titled(std::wstring{letters[random() % 4], letters[random() % 4]},
                                     static_cast<int64_t>(random() % 5));
            // The plain walk is the reference. Its lookup cannot fail here, so it must return an
            // index.
            const std::optional<size_t> walked = SortedInsertIndex(
                item, mode, keys.size(), [&](size_t i) -> std::optional<NodeSortKey> { return keys[i]; });
            ASSERT_TRUE(walked);
            EXPECT_EQ(SortedInsertIndexInOrder(item, mode, pointers), *walked);
        }
    }
}

TEST(NodeSortKey, KnowsWhatEachModeNeeds)
{
    const NodeSortKey titleOnly{true, L"x", false, 0};
    EXPECT_TRUE(titleOnly.KnownFor(ItemProperties::SORT_ALPHA));
    EXPECT_FALSE(titleOnly.KnownFor(ItemProperties::SORT_DATEMOD));
}

// One row: the status and icon id of an item, the image indexes found for it, and the picture
// expected.
struct ImageCase
{
    int32_t mStatus;
    uint32_t mIcon;
    // Empty when no image is loaded for the icon id.
    std::optional<int> mIconIndex;
    int mImage;
    // The picture of the item's data type, when its module gives one.
    std::optional<int> mDataTypeIndex = std::nullopt;
};

class MainImageTable : public ::testing::TestWithParam<ImageCase>
{
};

TEST_P(MainImageTable, StatusWinsOverIconAndAMissingImageShowsTheHouse)
{
    const ImageCase& c = GetParam();
    EXPECT_EQ(MainImageIndex(c.mStatus, c.mIcon, c.mIconIndex, c.mDataTypeIndex), c.mImage);
}

// With status 1, icon 5 shows its image 8, or 0 if that is missing, even when the data type offers
// 9. The 9 is used only with icon id 0. Status 2 and 4 give 2 and 3 whatever else is set.
INSTANTIATE_TEST_SUITE_P(Table, MainImageTable,
                         ::testing::Values(ImageCase{1, 0, std::nullopt, 1}, ImageCase{1, 5, 8, 8},
                                           ImageCase{1, 5, std::nullopt, 0}, ImageCase{2, 5, 8, 2},
                                           ImageCase{4, 5, 8, 3}, ImageCase{2, 0, std::nullopt, 2},
                                           ImageCase{4, 0, std::nullopt, 3},
                                           // Without an icon of its own an item shows its data type's.
                                           ImageCase{1, 0, std::nullopt, 9, 9}, ImageCase{1, 5, 8, 8, 9},
                                           ImageCase{1, 5, std::nullopt, 0, 9},
                                           ImageCase{2, 0, std::nullopt, 2, 9},
                                           ImageCase{4, 0, std::nullopt, 3, 9}));

// Groups are counted from the right, so 1234567 splits into 1, 234 and 567. The last group gets
// its blank too, while 123456 gets none in front.
TEST(FormatBlobSize, PutsABlankAfterEveryGroupOfThree)
{
    EXPECT_EQ(FormatBlobSize(0), L"0 ");
    EXPECT_EQ(FormatBlobSize(999), L"999 ");
    EXPECT_EQ(FormatBlobSize(1000), L"1 000 ");
    EXPECT_EQ(FormatBlobSize(1234567), L"1 234 567 ");
    EXPECT_EQ(FormatBlobSize(123456), L"123 456 ");
}

TEST(TypeColumnText, ANamedPluginWinsElseTheIdsNamePart)
{
    // Knows a single id, and its name is written with a small "t", so the result shows whether the
    // name or the id's own "Plain Text" was used.
    auto names = [](const std::wstring& id) -> std::optional<std::wstring>
    {
        if (id == L"Plain Text|49F238EA-38B0-1744-CD64-1947630FA367")
            return std::wstring(L"Plain text");
        return std::nullopt;
    };
    EXPECT_EQ(TypeColumnText(L"Plain Text|49F238EA-38B0-1744-CD64-1947630FA367", names), L"Plain text");
    EXPECT_EQ(TypeColumnText(L"RTF|1B1E8529-0049-8D23-99EB-DAFFC20225D4", names), L"RTF");
    // A null lookup is allowed and leaves the id to decide; without a bar the whole id is the
    // name.
    EXPECT_EQ(TypeColumnText(L"NoBar", nullptr), L"NoBar");
}

TEST(FormatItemTime, UsesDayAbbreviatedMonthYearAndMinutesInLocalTime)
{
    const char* saved = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer from getenv. The pointer
    // itself is then only tested for null, to tell an unset variable from an empty one.
    const std::string savedTz = saved ? saved : "";
    setenv("TZ", "UTC", 1);
    // The C library takes over the changed variable here; the second call does the same after
    // restoring it. The checks between do not abort the test, so the restoring is reached even if
    // one fails.
    tzset();
    EXPECT_EQ(FormatItemTime(0), L"01.Jan.1970 00:00");
    EXPECT_EQ(FormatItemTime(1700000000), L"14.Nov.2023 22:13");
    if (saved)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
} // namespace Korvel
