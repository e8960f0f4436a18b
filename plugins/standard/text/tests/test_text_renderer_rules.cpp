// The text views' rules without a window: the printed page's margins, the plain-text search with its
// whole-word test, replace-all that always ends, the hits of a highlight with the question after 200, the
// size box's parsing, the formatting commands and the toolbar's pressed states, and the clipboard ranks.
#include "text_renderer_rules.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace Korvel;
using namespace Korvel::RichEdit;

namespace
{

// A page size with the printable rectangle expected for it, all in twips. Right and bottom are
// positions on the page, not margin widths.
struct AreaCase
{
    int32_t width;
    int32_t height;
    PrintArea area;
};

class PrintAreaTest : public ::testing::TestWithParam<AreaCase>
{
};

TEST_P(PrintAreaTest, MarginsOnlyBeyondTheThresholds)
{
    const AreaCase& c = GetParam();
    const PrintArea area = ComputePrintArea(c.width, c.height);
    EXPECT_EQ(area.left, c.area.left);
    EXPECT_EQ(area.top, c.area.top);
    EXPECT_EQ(area.right, c.area.right);
    EXPECT_EQ(area.bottom, c.area.bottom);
}

// Width and height are judged apart, and a size equal to its threshold still prints to the edge.
// At 3601 wide, 1080 comes off each side, so right is 3601 - 1080 = 2521. At 4321 high, 1440 comes
// off top and bottom, so bottom is 4321 - 1440 = 2881.
INSTANTIATE_TEST_SUITE_P(Pages, PrintAreaTest,
                         ::testing::Values(AreaCase{3600, 4320, {0, 0, 3600, 4320}},
                                           AreaCase{3601, 4320, {1080, 0, 2521, 4320}},
                                           AreaCase{3600, 4321, {0, 1440, 3600, 2881}},
                                           // A4 at its twips: margins on every side.
                                           AreaCase{11906, 16838, {1080, 1440, 10826, 15398}}));

TEST(PrintAreaTest, DotsBecomeTwipsByMultiplyThenDivide)
{
    // 4960 x 1440 / 600 = 11904. Dividing first would cut 4960 / 600 to 8 and give 11520.
    EXPECT_EQ(DotsToTwips(4960, 600), 11904); // A4 width at 600 dpi
    // 1 x 1440 / 3 = 480, where dividing first would give 0.
    EXPECT_EQ(DotsToTwips(1, 3), 480);
    EXPECT_EQ(DotsToTwips(7, 1440), 7);
    // A resolution of 0 yields 0 instead of a division by zero.
    EXPECT_EQ(DotsToTwips(100, 0), 0);
}

// A search in a text from the caret, step after step as the find dialog's Find Next does it.
std::vector<long> Steps(const std::wstring& text, const std::wstring& pattern, int flags, long caret)
{
    // One search object serves the whole run, because it remembers in mPosition where the last hit
    // was. The caret passed in stays the same on each call.
    CPlainTextSearch search;
    std::vector<long> starts;
    long start = 0, end = 0;
    // The limit of 20 is well above the hits any case expects, so a search that never reports its
    // end fails the comparison instead of looping forever.
    while (starts.size() < 20 && search.FindNext(text, pattern, flags, caret, start, end))
    {
        // The end is exclusive. Ignoring case must not alter the length of a match either.
        EXPECT_EQ(end - start, static_cast<long>(pattern.size()));
        starts.push_back(start);
    }
    EXPECT_EQ(search.mPosition, -1) << "the search starts at the caret again after its end";
    return starts;
}

struct SearchCase
{
    const wchar_t* text;
    const wchar_t* pattern;
    // Without kFindDown the search runs upwards from the caret.
    int flags;
    long caret;
    // Expected starts in the order they are found, so an upward search lists them from high to
    // low.
    std::vector<long> starts;
};

class PlainTextSearchTest : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P(PlainTextSearchTest, FindsEachMatchOnceThenReportsTheEdge)
{
    const SearchCase& c = GetParam();
    EXPECT_EQ(Steps(c.text, c.pattern, c.flags, c.caret), c.starts);
}

// In "concatenate cat" the match at 3 has letters on both sides and is passed over, while the one
// at 12 counts because a blank precedes it and the text ends after it. Punctuation bounds a word
// too, as "(cat)" shows. Downwards the next try begins one character after the last start, giving
// 0, 1, 2 in "aaaa"; upwards it must end by the last start, giving 2, 0. An empty pattern finds
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, PlainTextSearchTest,
    ::testing::Values(SearchCase{L"cat dog cat", L"cat", kFindDown, 0, {0, 8}},
                      // Downwards a match at the caret is found first; overlapping matches are all found.
                      SearchCase{L"aaaa", L"aa", kFindDown, 0, {0, 1, 2}},
                      SearchCase{L"cat dog cat", L"cat", kFindDown, 1, {8}},
                      // Upwards from the end: the last match first, each next one ending before the one
                      // found, and a match at the very start ends the search.
                      SearchCase{L"cat dog cat", L"cat", 0, 11, {8, 0}},
                      SearchCase{L"aaaa", L"aa", 0, 4, {2, 0}},
                      SearchCase{L"Cat CAT cat", L"CAT", kFindDown | kFindMatchCase, 0, {4}},
                      SearchCase{L"Cat CAT cat", L"cat", kFindDown, 0, {0, 4, 8}},
                      SearchCase{L"ÄRGER ärger", L"ärger", kFindDown, 0, {0, 6}},
                      // Whole words: both ends of the match are checked.
                      SearchCase{L"concatenate cat", L"cat", kFindDown | kFindWholeWord, 0, {12}},
                      SearchCase{L"ab c", L"b", kFindDown | kFindWholeWord, 0, {}},
                      SearchCase{L"b cab", L"b", kFindDown | kFindWholeWord, 0, {0}},
                      SearchCase{L"cat, (cat) cats", L"cat", kFindDown | kFindWholeWord, 0, {0, 6}},
                      SearchCase{L"cats cat", L"cat", kFindWholeWord, 8, {5}},
                      SearchCase{L"text", L"", kFindDown, 0, {}}, SearchCase{L"", L"a", kFindDown, 0, {}}));

// Replace-all over a plain string, as the views run it over their control.
struct ReplaceOutcome
{
    std::wstring text;
    int count;
};

// The text is taken by value and edited in place. Both callbacks hold it by reference, so each new
// search runs over the text as already replaced, with its positions shifted by the earlier
// replacements.
ReplaceOutcome ReplaceAllIn(std::wstring text, const std::wstring& pattern, const std::wstring& replacement,
                            int flags, long caret)
{
    CPlainTextSearch search;
    int calls = 0;
    // ReplaceAll gets the replacement's length, the direction and the search's own position, which
    // is what it takes to carry on beyond the inserted text rather than inside it.
    const int count = ReplaceAll(
        [&](long& start, long& end)
        {
            // A loop that never ends fails here instead of hanging.
            if (++calls > 1000)
                return false;
            return search.FindNext(text, pattern, flags, caret, start, end);
        },
        [&](long start, long end) { text.replace(start, end - start, replacement); },
        static_cast<long>(replacement.size()), (flags & kFindDown) != 0, search.mPosition);
    // The guard in the find callback returns false on call 1001, which looks like an ordinary end
    // of the search. Only this check on the counter tells the two apart.
    EXPECT_LE(calls, 1000) << "replace-all did not end";
    return {text, count};
}

struct ReplaceCase
{
    const wchar_t* text;
    const wchar_t* pattern;
    const wchar_t* replacement;
    int flags;
    // Replacing starts here and does not wrap round: "aaaa" from caret 2 downwards becomes "aabb"
    // with a count of 2.
    long caret;
    const wchar_t* result;
    int count;
};

class ReplaceAllTest : public ::testing::TestWithParam<ReplaceCase>
{
};

TEST_P(ReplaceAllTest, ReplacesEveryMatchFromTheCaretAndEnds)
{
    const ReplaceCase& c = GetParam();
    const ReplaceOutcome outcome = ReplaceAllIn(c.text, c.pattern, c.replacement, c.flags, c.caret);
    EXPECT_EQ(outcome.text, c.result);
    EXPECT_EQ(outcome.count, c.count);
}

// After the first "cat" at 0 becomes "bobcat", the search has to resume at 6. Resuming at 1 would
// find the "cat" inside the new word at 3 and go on without end. The second match, once at 8, is
// by then at 11. The upward cases need the same care on the other side, since the inserted text
// must not be searched again from its end.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReplaceAllTest,
    ::testing::Values(ReplaceCase{L"aaaa", L"a", L"b", kFindDown, 0, L"bbbb", 4},
                      ReplaceCase{L"aaaa", L"a", L"b", kFindDown, 2, L"aabb", 2},
                      ReplaceCase{L"dog", L"cat", L"x", kFindDown, 0, L"dog", 0},
                      // The replacement holds the search text: each original match is replaced once.
                      ReplaceCase{L"cat and cat", L"cat", L"bobcat", kFindDown, 0, L"bobcat and bobcat", 2},
                      ReplaceCase{L"a", L"a", L"aa", kFindDown, 0, L"aa", 1},
                      ReplaceCase{L"cat and cat", L"cat", L"bobcat", 0, 11, L"bobcat and bobcat", 2},
                      ReplaceCase{L"aaa", L"a", L"aa", 0, 3, L"aaaaaa", 3},
                      ReplaceCase{L"Cat cat", L"cat", L"", kFindDown, 0, L" ", 2}));

// A search over a fixed list of hits for each term, for the highlight's collection.
struct FakeHits
{
    std::vector<std::vector<long>> starts; // per term
    // The term whose list is being read, set by the callback that begins a term.
    size_t term = 0;
    size_t next = 0;
    // How often the user would have been asked whether to go on.
    int questions = 0;
};

// Runs the collection over the fake lists. The words are all alike, so a term is known only by the
// order in which the collection begins it. That needs one begin per term, before its first find,
// and at least as many lists in the fake as there are terms.
SearchHits Collect(FakeHits& fake, size_t terms, bool goOn)
{
    std::vector<std::wstring> words(terms, L"w");
    size_t index = 0;
    return CollectSearchHits(
        words,
        [&](const std::wstring&)
        {
            fake.term = index++;
            fake.next = 0;
        },
        [&](long& start, long& end)
        {
            const auto& list = fake.starts[fake.term];
            if (fake.next >= list.size())
                return false;
            // Each hit is one character long, so a start of 3 gives the range {3, 4}.
            start = list[fake.next++];
            end = start + 1;
            return true;
        },
        [&]()
        {
            ++fake.questions;
            // The same answer is given to every question of a run.
            return goOn;
        });
}

// Makes n hits in a row: Count(10, 3) is 10, 11, 12.
std::vector<long> Count(long from, size_t n)
{
    std::vector<long> v;
    for (size_t i = 0; i < n; ++i)
        v.push_back(from + static_cast<long>(i));
    return v;
}

TEST(CollectSearchHitsTest, TheHitAfterTwoHundredAsksAndNoEndsThatTermOnly)
{
    FakeHits fake;
    fake.starts = {Count(1000, 250), Count(0, 3), {}};
    // The first term has 250 hits: 200 are kept, the next one asks, and the refusal drops the
    // rest. The third term has no hits and so never asks.
    const SearchHits hits = Collect(fake, 3, false);
    EXPECT_EQ(hits.ranges.size(), kHitsBeforeQuestion);
    // The second term asked again at its first hit and was refused as well.
    EXPECT_EQ(fake.questions, 2);
    // The second term's hit at 0 was refused, so it does not count as the earliest although it
    // lies before 1000.
    EXPECT_EQ(hits.earliest.first, 1000);
}

TEST(CollectSearchHitsTest, YesKeepsEveryHitAndAsksOnce)
{
    FakeHits fake;
    fake.starts = {Count(10, 201), Count(0, 5)};
    // The question comes at hit 201 of the first term. The yes also covers the five hits of the
    // second, hence 201 + 5 = 206 ranges and one question.
    const SearchHits hits = Collect(fake, 2, true);
    EXPECT_EQ(hits.ranges.size(), 206u);
    EXPECT_EQ(fake.questions, 1);
    EXPECT_EQ(hits.earliest.first, 0);
}

TEST(CollectSearchHitsTest, OfEqualStartsTheFirstFoundIsTheEarliestAndNoHitsLeaveNone)
{
    FakeHits fake;
    fake.starts = {{7, 3}, {3}};
    const SearchHits hits = Collect(fake, 2, true);
    // Ranges stay in the order found, 7, 3, 3, and a place hit by two terms is kept twice. The
    // earliest goes by position in the text, not by order of finding.
    ASSERT_EQ(hits.ranges.size(), 3u);
    EXPECT_EQ(hits.earliest, (std::pair<int32_t, int32_t>{3, 4}));
    EXPECT_EQ(hits.ranges[1], hits.earliest);

    FakeHits none;
    none.starts = {{}, {}};
    // A start of -1 marks that there is no hit to go to.
    EXPECT_EQ(Collect(none, 2, true).earliest.first, -1);
}

struct SizeCase
{
    const wchar_t* text;
    bool valid;
    // Looked at only when the text is valid.
    int32_t twips;
};

class ParseFontSizeTest : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(ParseFontSizeTest, OnlyAPositiveNumberOfPointsIsASize)
{
    const SizeCase& c = GetParam();
    // A value no parse can produce, which shows that a refused text leaves the caller's size as it
    // was.
    int32_t twips = -7;
    EXPECT_EQ(ParseFontSize(c.text, twips), c.valid) << std::string(c.text, c.text + wcslen(c.text));
    EXPECT_EQ(twips, c.valid ? c.twips : -7);
}

// A point is 20 twips, so 10.5 gives 210, with a comma taken as well as a dot. The result must be
// at least one twip: 0.05 gives 1, but 0.01 would be 0.2 and is refused. At the upper end 1638
// (32760 twips) passes and 1639 (32780) does not. Blanks around the number are allowed, a unit
// after it is not.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseFontSizeTest,
    ::testing::Values(SizeCase{L"12", true, 240}, SizeCase{L" 9 ", true, 180}, SizeCase{L"10.5", true, 210},
                      SizeCase{L"10,5", true, 210}, SizeCase{L"1638", true, 32760},
                      SizeCase{L"0.05", true, 1}, SizeCase{L"0", false, 0}, SizeCase{L"0.0", false, 0},
                      SizeCase{L"0.01", false, 0}, SizeCase{L"-3", false, 0}, SizeCase{L"", false, 0},
                      SizeCase{L"big", false, 0}, SizeCase{L"12pt", false, 0}, SizeCase{L"1639", false, 0},
                      SizeCase{L"99999999999999999999", false, 0}, SizeCase{L".", false, 0}));

TEST(FormatCommandTest, TogglesTurnAnEffectOnOrOffByTheSelectionsFormat)
{
    CharFormat plain;
    CharFormat bold;
    bold.dwEffects = CFE_BOLD | CFE_UNDERLINE;
    const ParaFormat para;
    FormatChange on = FormatCommandChange(CMD_BOLD, plain, para);
    EXPECT_EQ(on.kind, FormatChange::Kind::Char);
    // The mask names just the effect being toggled, so applying the change leaves the selection's
    // other effects alone. The effect bit then says on or off.
    EXPECT_EQ(on.charFormat.dwMask, CFM_BOLD);
    EXPECT_EQ(on.charFormat.dwEffects, CFE_BOLD);
    FormatChange off = FormatCommandChange(CMD_BOLD, bold, para);
    EXPECT_EQ(off.charFormat.dwEffects, 0u);
    EXPECT_EQ(FormatCommandChange(CMD_UNDERLINE, bold, para).charFormat.dwEffects, 0u);
    // The selection's bold and underline are not carried into the change.
    EXPECT_EQ(FormatCommandChange(CMD_STRIKEOUT, bold, para).charFormat.dwEffects, CFE_STRIKEOUT);
    // A command that formats nothing yields no change.
    EXPECT_EQ(FormatCommandChange(CMD_FIND, bold, para).kind, FormatChange::Kind::None);
}

struct ParaCase
{
    int command;
    uint16_t numbering;
    int32_t startIndent;
    FormatChange::Kind kind;
    uint32_t mask;
    uint16_t newNumbering;
    // An offset to add to the present indent, not the new indent itself.
    int32_t indentChange;
};

class ParaCommandTest : public ::testing::TestWithParam<ParaCase>
{
};

TEST_P(ParaCommandTest, ListsAndIndents)
{
    const ParaCase& c = GetParam();
    ParaFormat current;
    current.wNumbering = c.numbering;
    current.dxStartIndent = c.startIndent;
    const FormatChange change = FormatCommandChange(c.command, CharFormat(), current);
    // A wrong kind stops the case here, since the paragraph fields checked below mean something
    // only for a paragraph change.
    ASSERT_EQ(change.kind, c.kind);
    if (c.kind == FormatChange::Kind::None)
        return;
    EXPECT_EQ(change.paraFormat.dwMask, c.mask);
    EXPECT_EQ(change.paraFormat.wNumbering, c.newNumbering);
    EXPECT_EQ(change.paraFormat.dxStartIndent, c.indentChange);
}

// Choosing the list style already in force removes it, while choosing numbering on a bulleted
// paragraph switches straight to numbers. Indents move by 400 twips a step, and an indent of
// exactly 400 can still be taken back to 0.
INSTANTIATE_TEST_SUITE_P(
    Commands, ParaCommandTest,
    ::testing::Values(ParaCase{CMD_NUMBERING, 0, 0, FormatChange::Kind::Para, 0xE020, PFN_ARABIC, 0},
                      ParaCase{CMD_NUMBERING, PFN_ARABIC, 0, FormatChange::Kind::Para, 0xE020, 0, 0},
                      ParaCase{CMD_NUMBERING, PFN_BULLET, 0, FormatChange::Kind::Para, 0xE020, PFN_ARABIC, 0},
                      ParaCase{CMD_BULLETS, 0, 0, FormatChange::Kind::Para, 0x4020, PFN_BULLET, 0},
                      ParaCase{CMD_BULLETS, PFN_BULLET, 0, FormatChange::Kind::Para, 0x4020, 0, 0},
                      ParaCase{CMD_INDENT_RIGHT, 0, 0, FormatChange::Kind::Para, PFM_OFFSETINDENT, 0, 400},
                      ParaCase{CMD_INDENT_LEFT, 0, 400, FormatChange::Kind::Para, PFM_OFFSETINDENT, 0, -400},
                      // Not enough indent to take 400 twips away: nothing changes.
                      ParaCase{CMD_INDENT_LEFT, 0, 200, FormatChange::Kind::None, 0, 0, 0}));

TEST(ToolStatesTest, PressedToolsFollowTheSelectionsFormats)
{
    CharFormat format;
    format.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD;
    // Strikeout is set here without its bit in the mask, and its tool is still expected to show as
    // pressed: the effect bits decide.
    format.dwEffects = CFE_BOLD | CFE_STRIKEOUT;
    format.szFaceName = L"DejaVu Serif";
    format.yHeight = 250; // 12.5 points shows as 12
    ParaFormat para;
    para.wAlignment = PFA_CENTER;
    para.wNumbering = PFN_ARABIC;
    const FormatToolStates states = ToolStatesFor(format, para);
    EXPECT_EQ(states.faceName, L"DejaVu Serif");
    EXPECT_EQ(states.sizeText, L"12");
    EXPECT_TRUE(states.bold);
    EXPECT_FALSE(states.italic);
    EXPECT_TRUE(states.strikeout);
    EXPECT_TRUE(states.alignCenter);
    EXPECT_FALSE(states.alignLeft || states.alignRight || states.bullets);
    EXPECT_TRUE(states.numbering);

    // A selection of mixed faces and sizes shows empty boxes, never a size of 0.
    CharFormat mixed;
    mixed.dwEffects = 0;
    para.wNumbering = PFN_BULLET;
    const FormatToolStates mixedStates = ToolStatesFor(mixed, para);
    EXPECT_EQ(mixedStates.sizeText, L"");
    EXPECT_EQ(mixedStates.faceName, L"");
    EXPECT_TRUE(mixedStates.bullets);
    EXPECT_FALSE(mixedStates.numbering);
}

TEST(FormatCommandTest, FaceNamesAreCutToThirtyOneCharactersAndColoursGoToTheirMask)
{
    const FormatChange face = FaceChange(std::wstring(40, L'x'));
    EXPECT_EQ(face.charFormat.dwMask, CFM_FACE);
    EXPECT_EQ(face.charFormat.szFaceName.size(), 31u);
    // An empty name, such as the face box shows for a mixed selection, must not become a change of
    // font.
    EXPECT_EQ(FaceChange(L"").kind, FormatChange::Kind::None);
    const FormatChange text = ColourChange(CMD_TEXT_COLOUR, Rgb(1, 2, 3));
    EXPECT_EQ(text.charFormat.dwMask, CFM_COLOR);
    // Red sits in the lowest byte: 1 + (2 << 8) + (3 << 16) = 0x030201.
    EXPECT_EQ(text.charFormat.crTextColor, 0x030201u);
    const FormatChange back = ColourChange(CMD_BACK_COLOUR, Rgb(1, 2, 3));
    EXPECT_EQ(back.charFormat.dwMask, CFM_BACKCOLOR);
    EXPECT_EQ(back.charFormat.crBackColor, 0x030201u);
}

// What the clipboard holds, with the rank each of the two text views gives it. The higher rank
// wins, so the values matter relative to each other.
struct RankCase
{
    ClipboardContent content;
    uint8_t plain;
    uint8_t rich;
};

class ClipboardRankTest : public ::testing::TestWithParam<RankCase>
{
};

TEST_P(ClipboardRankTest, RichTextWinsWhenThereIsRichText)
{
    const RankCase& c = GetParam();
    EXPECT_EQ(PlainTextClipboardRank(c.content), c.plain);
    EXPECT_EQ(RtfClipboardRank(c.content), c.rich);
}

// With the first flag alone the plain view leads, 224 to 128; adding the second swaps the two. The
// third flag alone earns the rich view a low 32 and the plain view nothing, and an empty clipboard
// gives 0 for both.
INSTANTIATE_TEST_SUITE_P(Contents, ClipboardRankTest,
                         ::testing::Values(RankCase{{true, false, false}, 224, 128},
                                           RankCase{{true, true, false}, 128, 224},
                                           RankCase{{false, false, true}, 0, 32},
                                           RankCase{{false, true, false}, 0, 224},
                                           RankCase{{false, false, false}, 0, 0}));

} // namespace
