// The name checks and the compile context of the compiler.
#include <gtest/gtest.h>

#include "condition_compiler.h"

namespace Korvel::Testing
{
namespace
{

TEST(ValidateLocationTest, LettersDigitsFullStopsAndUnderscores)
{
    // Starts as true so that the check after the empty name proves the flag is written back as
    // false, not left alone.
    bool qualified = true;
    EXPECT_TRUE(ValidateLocation(L"", &qualified));
    EXPECT_FALSE(qualified);
    EXPECT_TRUE(ValidateLocation(L"Items.Key_Text2", &qualified));
    EXPECT_TRUE(qualified);
    EXPECT_TRUE(ValidateLocation(L"\u00c4nderung"));
    EXPECT_FALSE(ValidateLocation(L"Items.Key Text"));
    EXPECT_FALSE(ValidateLocation(L"Items;DROP"));
    EXPECT_FALSE(ValidateLocation(L"a'b"));
}

TEST(CompileContextTest, ViewNamesCountTheViewsNamed)
{
    CSearchConditionInfo info;
    // A context starts at p0, and each call both returns a name and adds it to mViews.
    EXPECT_EQ(info.NewViewName(), L"p0");
    EXPECT_EQ(info.NewViewName(), L"p1");
    EXPECT_EQ(info.mViews.size(), 2u);
}

} // namespace
} // namespace Korvel::Testing
