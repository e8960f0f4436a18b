// The known non-text extensions: exact lookups in four fixed sets, filled once.
#include <gtest/gtest.h>

#include <string>

#include "file_extensions.h"

using namespace Korvel;

namespace
{

// One row of the lookup table: the text handed to the lookup and whether one of the four sets must
// hold it.
struct ExtensionCase
{
    const char* extension;
    bool known;
};

class NonTextExtension : public ::testing::TestWithParam<ExtensionCase>
{
};

TEST_P(NonTextExtension, IsLookedUpExactly)
{
    EXPECT_EQ(IsKnownNonTextFile(wxString::FromUTF8(GetParam().extension)), GetParam().known);
}

// A false row does not mean that such a file is text: pdf and doc simply stand in no set. The last
// rows differ from the accepted "jpg" by case, a dot or a blank, so a caller has to bring an
// extension into its bare lower-case form before asking.
INSTANTIATE_TEST_SUITE_P(Extensions, NonTextExtension,
                         ::testing::Values(ExtensionCase{"jpg", true}, ExtensionCase{"zip", true},
                                           ExtensionCase{"exe", true}, ExtensionCase{"mp3", true},
                                           ExtensionCase{"raw", true}, ExtensionCase{"cpt", true},
                                           ExtensionCase{"acd-bak", true}, ExtensionCase{"dl_", true},
                                           ExtensionCase{"zfsendtotarget", true}, ExtensionCase{"txt", false},
                                           ExtensionCase{"pdf", false}, ExtensionCase{"doc", false},
                                           ExtensionCase{"htm", false}, ExtensionCase{"svg", false},
                                           ExtensionCase{"JPG", false}, ExtensionCase{".jpg", false},
                                           ExtensionCase{" jpg", false}, ExtensionCase{"", false}));

TEST(NonTextExtensions, SetsHaveTheirFixedContentAndAreFilledOnce)
{
    FillNonTextExtensionSets();
    // The second call must change nothing; the counts below are taken after both.
    FillNonTextExtensionSets();
    EXPECT_EQ(gImageExtensions.size(), 365u);
    EXPECT_EQ(gArchiveExtensions.size(), 192u);
    EXPECT_EQ(gExecutableExtensions.size(), 2u);
    EXPECT_EQ(gAudioVideoExtensions.size(), 749u);
    std::set<wxString> all;
    for (const auto* set :
         {&gImageExtensions, &gArchiveExtensions, &gExecutableExtensions, &gAudioVideoExtensions})
        all.insert(set->begin(), set->end());
    // The four sizes add up to 365 + 192 + 2 + 749 = 1308, so 30 entries are repeats across sets.
    // Moving an extension between sets can leave this union unchanged while the single sizes
    // shift.
    EXPECT_EQ(all.size(), 1278u);
    // cpt stands in three sets; raw in the image and the audio and video sets.
    EXPECT_TRUE(gImageExtensions.count("cpt") && gArchiveExtensions.count("cpt") &&
                gAudioVideoExtensions.count("cpt"));
    EXPECT_TRUE(gImageExtensions.count("raw") && gAudioVideoExtensions.count("raw") &&
                !gArchiveExtensions.count("raw"));
    // The ends of the sort order are pinned as well, so an entry sorting before "001" or after
    // "zvr" shows up here.
    EXPECT_EQ(*gImageExtensions.begin(), "001");
    EXPECT_EQ(*gAudioVideoExtensions.rbegin(), "zvr");
}

} // namespace
