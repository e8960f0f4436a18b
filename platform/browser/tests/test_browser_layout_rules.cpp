#include <gtest/gtest.h>

#include "browser_layout_rules.h"

namespace Korvel::Browser
{
namespace
{

TEST(BrowserPlacementTest, TwoPixelsBeyondTheClientAreaOnEverySide)
{
    const Placement place = BrowserPlacement(300, 200);
    EXPECT_EQ(place.x, -2);
    EXPECT_EQ(place.y, -2);
    EXPECT_EQ(place.width, 304);
    EXPECT_EQ(place.height, 204);

    const Placement empty = BrowserPlacement(0, 0);
    EXPECT_EQ(empty.width, 4);
    EXPECT_EQ(empty.height, 4);
    // A window not yet laid out may report a negative size: the browser still gets a real one.
    const Placement unset = BrowserPlacement(-1, -5);
    EXPECT_EQ(unset.width, 4);
    EXPECT_EQ(unset.height, 4);
}

} // namespace
} // namespace Korvel::Browser
