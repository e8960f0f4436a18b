// The choices among the theme's colours: links and selections keep a readable contrast, dark line art
// turns light for dark backgrounds, disabled pictures fade toward the toolbar's own brightness.
#include <gtest/gtest.h>

#include "theme_rules.h"

using namespace Korvel::Theme;

namespace
{

constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0};
// The light and dark desktop themes' own colours.
constexpr Rgb kLightWindow{255, 255, 255}, kLightFace{241, 240, 238}, kLightShadow{205, 199, 194},
    kLightHighlight{53, 132, 228}, kLightLink{27, 106, 203};
constexpr Rgb kDarkWindow{45, 45, 45}, kDarkFace{51, 51, 51}, kDarkShadow{27, 27, 27},
    kDarkHighlight{21, 83, 158}, kDarkLink{53, 132, 228};
constexpr Rgb kNavy{0, 0, 128};

// The ratio adds 0.05 to both luminances, so white on black gives 1.05 / 0.05 = 21 and equal
// colours give 1.
TEST(Contrast, RunsFromOneToTwentyOneWhicheverColourComesFirst)
{
    EXPECT_DOUBLE_EQ(Contrast(kWhite, kWhite), 1.0);
    EXPECT_NEAR(Contrast(kBlack, kWhite), 21.0, 1e-9);
    EXPECT_DOUBLE_EQ(Contrast(kDarkLink, kDarkFace), Contrast(kDarkFace, kDarkLink));
}

// The chosen colour is computed while the case list is built, so the test body only compares it
// with the expected one. The name serves both the failure message and the test's own name, and
// must stay unique once its spaces become underscores.
struct PickCase
{
    const char* name;
    Rgb chosen;
    Rgb expected;
};

class ThemeChoice : public ::testing::TestWithParam<PickCase>
{
};

TEST_P(ThemeChoice, KeepsTheThemesColourWhileItReads)
{
    EXPECT_EQ(GetParam().chosen, GetParam().expected) << GetParam().name;
}

// Each rule is tried where it keeps its first choice and where it falls back. The light theme's
// shadow marks an unfocused selection, but the dark one, grey 27 on a window of grey 45, is too
// close and gives way to the highlight. Dark grey line art is expected as its complement: 255 - 46
// = 209, 255 - 52 = 203, 255 - 54 = 201. Red and yellow must come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThemeChoice,
    ::testing::Values(PickCase{"light link", LinkColour(kLightLink, kBlack, kLightFace), kLightLink},
                      PickCase{"dark link", LinkColour(kDarkLink, kWhite, kDarkFace), kDarkLink},
                      // A navy link on dark grey does not read: the text colour stands in.
                      PickCase{"navy on dark", LinkColour(kNavy, kWhite, kDarkFace), kWhite},
                      PickCase{"light unfocused selection",
                               UnfocusedSelection(kLightShadow, kLightHighlight, kLightWindow), kLightShadow},
                      PickCase{"dark unfocused selection",
                               UnfocusedSelection(kDarkShadow, kDarkHighlight, kDarkWindow), kDarkHighlight},
                      PickCase{"text on highlight", ReadableOn(kDarkHighlight, Rgb{46, 52, 54}, kWhite),
                               kWhite},
                      PickCase{"text on light shadow", ReadableOn(kLightShadow, Rgb{46, 52, 54}, kWhite),
                               (Rgb{46, 52, 54})},
                      PickCase{"black line", ForDarkBackground(kBlack), kWhite},
                      PickCase{"dark grey line", ForDarkBackground(Rgb{46, 52, 54}), (Rgb{209, 203, 201})},
                      PickCase{"red stays", ForDarkBackground(Rgb{220, 30, 30}), (Rgb{220, 30, 30})},
                      PickCase{"yellow stays", ForDarkBackground(Rgb{255, 240, 0}), (Rgb{255, 240, 0})}),
    [](const ::testing::TestParamInfo<PickCase>& info)
    {
        // Test names may hold only letters, digits and underscores, so "light link" becomes
        // "light_link". The cast matters because isalnum is undefined for negative char values.
        std::string name = info.param.name;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(ThemePictures, OnlyDarkArtIsTurnedAndDisabledPicturesFadeTowardTheirBackground)
{
    EXPECT_TRUE(IsDarkLineArt(Luminance(kBlack)));
    EXPECT_TRUE(IsDarkLineArt(Luminance(Rgb{46, 52, 54})));
    EXPECT_FALSE(IsDarkLineArt(Luminance(Rgb{170, 210, 240})));
    // An even grey is expected to give its own channel value, 255 for white and 51 for the dark
    // face. The light face has three different channels, so only a lower bound is checked.
    EXPECT_EQ(DisabledBrightness(kWhite), 255);
    EXPECT_EQ(DisabledBrightness(kDarkFace), 51);
    EXPECT_GT(DisabledBrightness(kLightFace), 230);
}

} // namespace
