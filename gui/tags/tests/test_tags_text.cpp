// The tags text read and written (blanks, case, repeats, commas, letters outside the BMP), and the text
// rules of the tag entry: the current tag, completion candidates, inline completion, the clicked tag.
#include "tags_text.h"

#include <gtest/gtest.h>

namespace Korvel
{
namespace
{

struct SplitCase
{
    const wchar_t* text;
    std::vector<std::wstring> tags; // in set order
    const wchar_t* joined;
};

class SplitJoinTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitJoinTest, SplitGivesTheSetAndJoinWritesIt)
{
    const SplitCase& c = GetParam();
    TagSet tags;
    SplitTags(c.text, nullptr, tags);
    EXPECT_EQ(std::vector<std::wstring>(tags.begin(), tags.end()), c.tags) << "text: " << c.text;
    EXPECT_EQ(JoinTags(tags), c.joined);
    // A written text reads back as the same set.
    TagSet again;
    SplitTags(JoinTags(tags), nullptr, again);
    EXPECT_EQ(again, tags);
}

INSTANTIATE_TEST_SUITE_P(
    TagsText, SplitJoinTest,
    ::testing::Values(
        // blanks around and inside, repeats, case, empty parts
        SplitCase{L" b , a,,a , ,B", {L"B", L"a", L"b"}, L"B, a, b, "}, SplitCase{L"", {}, L""},
        SplitCase{L",", {}, L""}, SplitCase{L" , ", {}, L""}, SplitCase{L",,,", {}, L""},
        // every ASCII white space is trimmed; spaces inside a tag stay
        SplitCase{L"\t my tag \r\n,\v\fx", {L"my tag", L"x"}, L"my tag, x, "},
        // a non-ASCII blank is part of the tag
        SplitCase{L"\u00a0a", {L"\u00a0a"}, L"\u00a0a, "},
        // case-sensitive: two tags
        SplitCase{L"Work, work, WORK", {L"WORK", L"Work", L"work"}, L"WORK, Work, work, "},
        // a written text: the trailing ", " adds nothing
        SplitCase{L"a, b, ", {L"a", L"b"}, L"a, b, "},
        // what "Add" writes to an item without tags
        SplitCase{L", x, ", {L"x"}, L"x, "},
        // outside the BMP: U+1F600 sorts before U+FFFD in UTF-16 code units, after it by code point
        SplitCase{L"\uFFFD, \U0001F600 smile,\U00020000",
                  {L"\U0001F600 smile", L"\U00020000", L"\uFFFD"},
                  L"\U0001F600 smile, \U00020000, \uFFFD, "}));

TEST(TagsTextTest, SplitLeavesOutExcludedTagsExactlyAndAddsToTheSet)
{
    TagSet tags{L"kept"};
    const TagSet exclude{L"b", L"A"};
    SplitTags(L"a, b, B, c", &exclude, tags);
    EXPECT_EQ(tags, (TagSet{L"B", L"a", L"c", L"kept"}));
}

TEST(TagsTextTest, AddWritesTheOldTextAndTheSelectionUnnormalised)
{
    EXPECT_EQ(AppendTagsText(L"", JoinTagLabels({L"x"})), L", x, ");
    EXPECT_EQ(AppendTagsText(L"a, b, ", JoinTagLabels({L"x", L"y"})), L"a, b, , x, y, ");
    EXPECT_EQ(JoinTagLabels({}), L"");
}

TEST(TagsTextTest, CommonTagsAreThoseEveryTextCarries)
{
    EXPECT_EQ(CommonTags({L"a, b, ", L"b, c", L"b"}), std::vector<std::wstring>{L"b"});
    // A tag twice in one text counts once for it.
    EXPECT_TRUE(CommonTags({L"a, a", L"b"}).empty());
    EXPECT_TRUE(CommonTags({L"", L""}).empty());
    EXPECT_EQ(CommonTags({L"z, a"}), (std::vector<std::wstring>{L"a", L"z"}));
}

struct CurrentTagCase
{
    const wchar_t* text;
    long caret;
    bool found;
    long start;
    const wchar_t* tag;
};

class CurrentTagTest : public ::testing::TestWithParam<CurrentTagCase>
{
};

TEST_P(CurrentTagTest, TheTagBeforeTheCaret)
{
    const CurrentTagCase& c = GetParam();
    const std::optional<CurrentTag> current = FindCurrentTag(c.text, c.caret);
    ASSERT_EQ(current.has_value(), c.found) << c.text << " @" << c.caret;
    if (!c.found)
        return;
    EXPECT_EQ(current->mStart, c.start);
    EXPECT_EQ(current->mEnd, c.caret);
    EXPECT_EQ(current->mTag, c.tag);
}

INSTANTIATE_TEST_SUITE_P(TagsText, CurrentTagTest,
                         ::testing::Values(CurrentTagCase{L"home, wo", 8, true, 6, L"wo"},
                                           // only spaces between the comma and the caret
                                           CurrentTagCase{L"home,  ", 7, false, 0, L""},
                                           CurrentTagCase{L"home,", 5, false, 0, L""},
                                           CurrentTagCase{L"", 0, false, 0, L""},
                                           CurrentTagCase{L"work", 0, false, 0, L""},
                                           // text behind the caret is not part of it
                                           CurrentTagCase{L"workshop", 2, true, 0, L"wo"},
                                           CurrentTagCase{L"a,  b c, d", 7, true, 4, L"b c"},
                                           // only spaces are skipped, not tabs
                                           CurrentTagCase{L"a,\tb", 4, true, 2, L"\tb"},
                                           CurrentTagCase{L"x, \U0001F600a", 5, true, 3, L"\U0001F600a"}));

TEST(TagsTextTest, CandidatesAreTheTagsThatBeginWithThePrefixInOrder)
{
    const TagSet tags{L"home", L"work", L"workshop", L"Work", L"wo", L"x\U0001F600", L"x\uFFFD"};
    EXPECT_EQ(CompletionCandidates(tags, L"w"), (std::vector<std::wstring>{L"wo", L"work", L"workshop"}));
    EXPECT_EQ(CompletionCandidates(tags, L"works"), std::vector<std::wstring>{L"workshop"});
    EXPECT_EQ(CompletionCandidates(tags, L"work"), (std::vector<std::wstring>{L"work", L"workshop"}));
    EXPECT_TRUE(CompletionCandidates(tags, L"z").empty());
    EXPECT_EQ(CompletionCandidates(tags, L"x"), (std::vector<std::wstring>{L"x\U0001F600", L"x\uFFFD"}));
}

TEST(TagsTextTest, InlineCompletionInsertsTheRestAtTheCaretAndSelectsIt)
{
    const std::wstring text = L"a, h, b";
    const CurrentTag current = *FindCurrentTag(text, 4);
    const InlineCompletion c = CompleteInline(text, current, L"home");
    EXPECT_EQ(c.mText, L"a, home, b");
    EXPECT_EQ(c.mSelectFrom, 4);
    EXPECT_EQ(c.mSelectTo, 7);
}

TEST(TagsTextTest, AChosenTagReplacesTheCurrentTagAndTheCaretFollowsIt)
{
    const std::wstring text = L"home, w";
    const ChosenCompletion c = ReplaceCurrentTag(text, *FindCurrentTag(text, 7), L"workshop");
    EXPECT_EQ(c.mText, L"home, workshop");
    EXPECT_EQ(c.mCaret, 14);
}

TEST(TagsTextTest, TheClickedTagLiesBetweenCommasTrimmed)
{
    const std::wstring text = L"home,  workshop ,x";
    EXPECT_EQ(TagAtCharacter(text, 9), L"workshop");
    EXPECT_EQ(TagAtCharacter(text, 0), L"home");
    EXPECT_EQ(TagAtCharacter(text, 17), L"x");
    EXPECT_EQ(TagAtCharacter(text, 4), L"");  // the comma
    EXPECT_EQ(TagAtCharacter(text, 18), L""); // behind the last character
    EXPECT_EQ(TagAtCharacter(L"a,  ,b", 3), L"");
}

TEST(TagsTextTest, TheFilterIsACaseSensitiveSubstringSearch)
{
    const std::vector<std::wstring> cache{L"OR", L"color", L"home", L"work"};
    EXPECT_EQ(FilterTags(cache, L"or"), (std::vector<std::wstring>{L"color", L"work"}));
    EXPECT_EQ(FilterTags(cache, L""), cache);
    EXPECT_TRUE(FilterTags(cache, L"zz").empty());
}

} // namespace
} // namespace Korvel
