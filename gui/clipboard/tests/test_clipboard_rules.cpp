// The clipboard commands' and the drops' decisions without a window: copy modes, the same-database check,
// drop classification and the parents of dropped and imported content.
#include "clipboard_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace Korvel
{
namespace
{

struct CopyModeCase
{
    int operation;
    long setting;
    bool wholeBranches;
};

class CopyModeTest : public ::testing::TestWithParam<CopyModeCase>
{
};

TEST_P(CopyModeTest, CutAlwaysTakesBranchesAndCopyFollowsTheSetting)
{
    const CopyModeCase& c = GetParam();
    EXPECT_EQ(TakesWholeBranches(c.operation, c.setting), c.wholeBranches);
}

// For a copy only the setting 2 takes whole branches, while a cut takes them under the three
// settings tried. The last two rows pass operations that are neither, and expect false even with
// the setting 2, so the setting alone must not decide.
INSTANTIATE_TEST_SUITE_P(Cases, CopyModeTest,
                         ::testing::Values(CopyModeCase{kOperationCopy, 2, true},
                                           CopyModeCase{kOperationCopy, 1, false},
                                           CopyModeCase{kOperationCopy, 0, false},
                                           CopyModeCase{kOperationCopy, 3, false},
                                           CopyModeCase{kOperationCut, 2, true},
                                           CopyModeCase{kOperationCut, 1, true},
                                           CopyModeCase{kOperationCut, 0, true},
                                           CopyModeCase{2, 2, false}, CopyModeCase{-1, 2, false}));

class SameDatabaseTest : public ::testing::Test
{
protected:
    // The directory has to exist before the link inside it is made. Both filesystem calls throw on
    // failure, so a broken setup fails here and not later as a puzzling mismatch.
    void SetUp() override
    {
        mNotes = mDir.WFile("Notes \u00e4.kvd");
        std::ofstream(mDir.File("Notes \u00e4.kvd")) << "x";
        std::filesystem::create_directory(mDir.File("sub"));
        std::filesystem::create_symlink(mDir.File("Notes \u00e4.kvd"), mDir.File("sub/link.kvd"));
    }
    Testing::TempDir mDir;
    std::wstring mNotes;
};

TEST_F(SameDatabaseTest, NamesOfOneFileMatchAndOtherNamesDoNot)
{
    const std::wstring dir = mDir.WFile("");
    EXPECT_TRUE(SameDatabaseFile(mNotes, mNotes));
    EXPECT_TRUE(SameDatabaseFile(mNotes, dir + L"/sub/../Notes \u00e4.kvd"));
    EXPECT_TRUE(SameDatabaseFile(mNotes, dir + L"/./Notes \u00e4.kvd"));
    // The link's own name has nothing in common with the notes file, so the match can only come
    // from following it to its target.
    EXPECT_TRUE(SameDatabaseFile(mNotes, dir + L"/sub/link.kvd"));
    // Letter case makes another file here, existing or not.
    EXPECT_FALSE(SameDatabaseFile(mNotes, dir + L"/notes \u00e4.kvd"));
    // The umlaut is in upper case as well, so a comparison that folds case beyond ASCII would find
    // a match and fail here.
    EXPECT_FALSE(SameDatabaseFile(mNotes, dir + L"/NOTES \u00c4.kvd"));
    EXPECT_FALSE(SameDatabaseFile(mNotes, dir + L"/Other.kvd"));
    // An empty name stands for no file and matches nothing, not even another empty name.
    EXPECT_FALSE(SameDatabaseFile(mNotes, L""));
    EXPECT_FALSE(SameDatabaseFile(L"", L""));
    // Files that do not exist compare by their tidied absolute names.
    EXPECT_TRUE(SameDatabaseFile(dir + L"/gone/a.kvd", dir + L"/gone/x/../a.kvd"));
}

// kind is what the source claimed; expected is what remains once the content has been checked.
struct DropCase
{
    DropKind kind;
    std::wstring text;
    std::string rtf;
    std::vector<std::wstring> files;
    DropKind expected;
};

class ClassifyDropTest : public ::testing::TestWithParam<DropCase>
{
};

TEST_P(ClassifyDropTest, OnlyWebPagesAreFetchedAndEmptyDropsGoNowhere)
{
    const DropCase& c = GetParam();
    ReceivedDrop received;
    received.mKind = c.kind;
    received.mText = c.text;
    received.mRtf = c.rtf;
    received.mFiles = c.files;
    const ReceivedDrop drop = ClassifyDrop(received);
    EXPECT_EQ(drop.mKind, c.expected);
    // The address that falls back to text keeps its text.
    EXPECT_EQ(drop.mText, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyDropTest,
    ::testing::Values(DropCase{DropKind::WebAddress, L"http://example.org/a", "", {}, DropKind::WebAddress},
                      DropCase{DropKind::WebAddress, L"HTTPS://example.org", "", {}, DropKind::WebAddress},
                      DropCase{DropKind::WebAddress, L"file:///home/u/.ssh/id_rsa", "", {}, DropKind::Text},
                      DropCase{DropKind::WebAddress, L"imap://mail/inbox", "", {}, DropKind::Text},
                      DropCase{DropKind::WebAddress, L"javascript:alert(1)", "", {}, DropKind::Text},
                      DropCase{DropKind::WebAddress, L"ftp://example.org/f", "", {}, DropKind::Text},
                      DropCase{DropKind::WebAddress, L"http:///etc/passwd", "", {}, DropKind::Text},
                      DropCase{DropKind::WebAddress, L"httpx://example.org", "", {}, DropKind::Text},
                      DropCase{DropKind::WebAddress, L"", "", {}, DropKind::None},
                      DropCase{DropKind::Files, L"", "", {L"/tmp/a"}, DropKind::Files},
                      DropCase{DropKind::Files, L"", "", {}, DropKind::None},
                      DropCase{DropKind::RichText, L"", "{\\rtf1 x}", {}, DropKind::RichText},
                      DropCase{DropKind::RichText, L"", "", {}, DropKind::None},
                      DropCase{DropKind::Text, L"some text \U0001F600", "", {}, DropKind::Text},
                      DropCase{DropKind::Text, L"", "", {}, DropKind::None},
                      DropCase{DropKind::None, L"", "", {}, DropKind::None}));

using K = DropKind;

// Unlike DropCase it states the expected text separately, since a link's text may be trimmed or
// emptied on the way.
struct LinkCase
{
    DropKind kind;
    std::wstring text;
    std::vector<std::wstring> files;
    DropKind expected;
    std::wstring expectedText;
};

class LinkDropTest : public ::testing::TestWithParam<LinkCase>
{
};

// A link dragged as a list of addresses (the list's first web address in the text, no file) or as a text
// that is the address alone is fetched; files win over an address beside them, and a sentence that holds
// an address stays text.
TEST_P(LinkDropTest, ALinkAsAListOrAsAWholeTextIsAWebAddress)
{
    const LinkCase& c = GetParam();
    ReceivedDrop received;
    received.mKind = c.kind;
    received.mText = c.text;
    received.mFiles = c.files;
    const ReceivedDrop drop = ClassifyDrop(received);
    EXPECT_EQ(drop.mKind, c.expected);
    EXPECT_EQ(drop.mText, c.expectedText);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkDropTest,
    ::testing::Values(
        LinkCase{K::Files, L"https://example.org/a", {}, K::WebAddress, L"https://example.org/a"},
        LinkCase{K::Files, L"https://example.org/a", {L"/tmp/a"}, K::Files, L""},
        LinkCase{K::Files, L"ftp://example.org/a", {}, K::None, L"ftp://example.org/a"},
        LinkCase{K::Text, L"  http://example.org/p?q=1\r\n", {}, K::WebAddress, L"http://example.org/p?q=1"},
        LinkCase{K::Text, L"see http://example.org/p", {}, K::Text, L"see http://example.org/p"},
        LinkCase{K::Text, L"http://example.org/a\nhttp://example.org/b", {}, K::Text,
                 L"http://example.org/a\nhttp://example.org/b"},
        LinkCase{K::Text, L"file:///etc/passwd", {}, K::Text, L"file:///etc/passwd"}));

TEST(UriList, TheFirstWebAddressOfTheList)
{
    EXPECT_EQ(FirstWebAddressInUriList("http://a.org/x\r\n"), L"http://a.org/x");
    // The comment line and the file address are passed over. The list is narrow and the result
    // wide, so the umlaut checks the decoding too.
    EXPECT_EQ(FirstWebAddressInUriList("# a comment\r\nfile:///tmp/a\r\nhttps://b.org/\u00e4\r\n"),
              L"https://b.org/\u00e4");
    EXPECT_EQ(FirstWebAddressInUriList(std::string("https://c.org/\0", 15)), L"https://c.org/");
    EXPECT_EQ(FirstWebAddressInUriList("file:///tmp/a\r\n"), L"");
    EXPECT_EQ(FirstWebAddressInUriList(""), L"");
}

// chosen is an index into offered, not a kind, and nullopt when nothing offered can be used.
struct OfferCase
{
    std::vector<DropKind> offered;
    std::optional<size_t> chosen;
};

class OfferedFormatTest : public ::testing::TestWithParam<OfferCase>
{
};

TEST_P(OfferedFormatTest, TheMostWantedKindWinsWhateverTheSourcesOrder)
{
    EXPECT_EQ(ChooseOfferedFormat(GetParam().offered), GetParam().chosen);
}

// Together the rows fix the rank: web address before files, files before rich text, rich text
// before plain text. In {None, Text, Text} the unusable entry is passed over and the first of two
// equals wins, which gives index 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, OfferedFormatTest,
    ::testing::Values(OfferCase{{K::Text, K::Files, K::WebAddress}, 2u}, OfferCase{{K::Text, K::RichText}, 1u},
                      OfferCase{{K::RichText, K::Files}, 1u}, OfferCase{{K::None, K::Text, K::Text}, 1u},
                      OfferCase{{K::None}, std::nullopt}, OfferCase{{}, std::nullopt}));

TEST(MozUrl, TheAddressIsTheFirstLine)
{
    EXPECT_EQ(WebAddressFromMozUrl(L"http://a.org/x\nA page"), L"http://a.org/x");
    EXPECT_EQ(WebAddressFromMozUrl(L"http://a.org/x\r\nA page"), L"http://a.org/x");
    // The 13 characters of the address and the null after them make 14; the null must not reach
    // the result.
    EXPECT_EQ(WebAddressFromMozUrl(std::wstring(L"http://a.org/\0", 14)), L"http://a.org/");
    EXPECT_EQ(WebAddressFromMozUrl(L""), L"");
}

// A target of 0 is the root and counts as a real target, unlike nullopt, which means that none was
// given.
struct TargetCase
{
    std::optional<uint32_t> target;
    std::vector<uint32_t> selected;
    int mode;
    uint32_t dropParent;
    bool ask;
    uint32_t importParent;
};

class DropParentTest : public ::testing::TestWithParam<TargetCase>
{
};

TEST_P(DropParentTest, TargetThenSingleSelectionThenRoot)
{
    const TargetCase& c = GetParam();
    EXPECT_EQ(ChooseDropTargetItem(c.target, c.selected), c.dropParent);
    const ImportParent parent = ChooseImportParent(c.target, c.selected, c.mode);
    EXPECT_EQ(parent.mAskToSelectOne, c.ask);
    // When the user is to be asked there is no parent yet, so the row's importParent goes
    // unchecked.
    if (!c.ask)
        EXPECT_EQ(parent.mParent, c.importParent);
}

// In the first row the target 7 wins over two selected items; in the second the root wins over the
// selected item 3 because it was given outright. With two selected items and no target,
// ChooseDropTargetItem answers 0 in both modes.
INSTANTIATE_TEST_SUITE_P(Cases, DropParentTest,
                         ::testing::Values(TargetCase{7u, {3, 4}, 0, 7, false, 7},
                                           TargetCase{0u, {3}, 0, 0, false, 0},
                                           TargetCase{std::nullopt, {3}, 0, 3, false, 3},
                                           TargetCase{std::nullopt, {3}, 1, 3, false, 3},
                                           TargetCase{std::nullopt, {}, 0, 0, false, 0},
                                           TargetCase{std::nullopt, {}, 1, 0, false, 0},
                                           // Two selected items: a drop asks, the monitored folder uses the root.
                                           TargetCase{std::nullopt, {3, 4}, 0, 0, true, 0},
                                           TargetCase{std::nullopt, {3, 4}, 1, 0, false, 0}));

TEST(DropTime, TheCLibraryFormWithoutItsLineEnd)
{
    // The text depends on the time zone, so the zone is fixed before the conversion; tzset makes
    // the library take up the changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    // 16 December 2026, 15:02:18 UTC; a day below 10 is padded with a blank.
    EXPECT_EQ(DropTimeText(1797433338), L"Wed Dec 16 15:02:18 2026");
    // This is 777600 seconds before the time above, nine days of 86400 each: the clock time stays
    // and the 16th becomes the 7th.
    EXPECT_EQ(DropTimeText(1796655738), L"Mon Dec  7 15:02:18 2026");
}

} // namespace
} // namespace Korvel
