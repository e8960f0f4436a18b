// The two-way id map keeps both directions equal and refuses what would break that.
#include "kv_wx_map.h"

#include <gtest/gtest.h>

namespace Korvel
{
namespace
{

using IconMap = CKvWxMap<unsigned, int>;

TEST(KvWxMap, LooksUpBothWaysAndAnswersEmptyForUnknownIds)
{
    IconMap m;
    m.AddKvWxPair(7, 12);
    m.AddKvWxPair(9, 6);
    EXPECT_EQ(m.GetWxId(7), 12);
    EXPECT_EQ(m.GetKvId(6), 9u);
    EXPECT_TRUE(m.TestWxId(9));
    EXPECT_FALSE(m.TestWxId(8));
    // Unknown ids give 0 in both directions. As 0 can also be a real image index, TestWxId is what
    // tells the two apart.
    EXPECT_EQ(m.GetWxId(8), 0);
    EXPECT_EQ(m.GetKvId(99), 0u);
}

TEST(KvWxMap, RefusesADuplicateOnEitherSide)
{
    IconMap m;
    m.AddKvWxPair(1, 10);
    m.AddKvWxPair(1, 11);
    // A pair is refused whole if either side is taken, so id 2 gets no entry.
    m.AddKvWxPair(2, 10);
    EXPECT_EQ(m.PairCount(), 1u);
    EXPECT_EQ(m.GetWxId(1), 10);
    EXPECT_FALSE(m.TestWxId(2));
}

TEST(KvWxMap, DeletesByEitherSideAndIgnoresMissingPairs)
{
    IconMap m;
    m.AddKvWxPair(1, 10);
    m.AddKvWxPair(2, 20);
    m.DeleteWxKvPair(10);
    m.DeleteKvWxPair(2);
    m.DeleteKvWxPair(3);
    m.DeleteWxKvPair(30);
    EXPECT_EQ(m.PairCount(), 0u);
    // Id 1 and 20 can be paired again only because deletion cleared both directions.
    m.AddKvWxPair(1, 20);
    EXPECT_EQ(m.GetKvId(20), 1u);
    m.Clear();
    EXPECT_FALSE(m.TestWxId(1));
}

} // namespace
} // namespace Korvel
