// The stored forms of titles, tags and full texts: what the index writes and the search compiler meets.
// Prepared texts have their apostrophes doubled (ready for an SQL literal); the stored value is the
// text with them single.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index_text.h"
#include "locale_scope.h"

using namespace Korvel;

namespace
{
// An empty stopWords makes the tests pass a null stop set, not a set without words. The text in
// prepared is in the SQL literal form, so cat's is written there as cat''s.
struct FulltextCase
{
    const char* name;
    std::wstring source;
    std::vector<std::wstring> stopWords;
    bool delimitersToSpaces;
    std::wstring prepared;
};

// GoogleTest prints a failing parameter through this operator. Without it the report would show
// the bytes of the struct instead of the case name.
std::ostream& operator<<(std::ostream& os, const FulltextCase& c)
{
    return os << c.name;
}

class PrepareFulltextTest : public ::testing::TestWithParam<FulltextCase>
{
};

// Traced for "The cat's cat, THE end." with the stop word "the": the comma and the period become
// blanks, lower-casing gives the, cat's, cat, the, end, the stop word drops out twice, and the
// rest is sorted and joined with its apostrophe doubled.
TEST_P(PrepareFulltextTest, StoresDistinctLowerCaseWordsInCodeUnitOrder)
{
    const auto& c = GetParam();
    const WordSet stop(c.stopWords.begin(), c.stopWords.end());
    std::wstring out;
    PrepareFulltext(c.source, out, c.stopWords.empty() ? nullptr : &stop, c.delimitersToSpaces);
    EXPECT_EQ(out, c.prepared);
}

// The stored forms are the same whatever locale the program that loads the library has set.
TEST_P(PrepareFulltextTest, StoresTheSameFormUnderTheCLocale)
{
    const auto& c = GetParam();
    Testing::LocaleScope plain("C");
    const WordSet stop(c.stopWords.begin(), c.stopWords.end());
    std::wstring out;
    PrepareFulltext(c.source, out, c.stopWords.empty() ? nullptr : &stop, c.delimitersToSpaces);
    EXPECT_EQ(out, c.prepared);
}

// The lambda at the end makes the case name part of the test name, so a name must be unique in
// this list and hold no blanks or punctuation. In the case beyond the BMP the sort compares the
// first unit 0xD801 of U+10428 with 0xFF41, which puts the pair first.
INSTANTIATE_TEST_SUITE_P(
    StoredForms, PrepareFulltextTest,
    ::testing::Values(
        FulltextCase{"StopWordDropsLowerCasedWord", L"The cat's cat, THE end.", {L"the"}, true, L"cat cat''s end"},
        // Stop words meet lower-cased words exactly, so a capital never matches.
        FulltextCase{"CapitalStopWordNeverMatches", L"The cat's cat, THE end.", {L"The"}, true,
                     L"cat cat''s end the"},
        FulltextCase{"TitleIsNotFiltered", L"The end", {}, true, L"end the"},
        FulltextCase{"EmptySourceStaysEmpty", L"", {L"the"}, true, L""},
        FulltextCase{"ApostropheAndUnderscoreKept", L"don't stop, my_tag!", {}, true, L"don''t my_tag stop"},
        FulltextCase{"TabsBreaksHyphensPeriodsSeparate", L"b\ta\nc-d.e,a", {}, true, L"a b c d e"},
        FulltextCase{"DelimitersKeptWithoutTheStep", L"a-b a-b c", {}, false, L"a-b c"},
        FulltextCase{"NonAsciiLettersAreLetters", L"\u00C4pfel und \u00C4PFEL", {}, true, L"und \u00E4pfel"},
        FulltextCase{"CyrillicWordLowerCased", L"\u041A\u043E\u0442 \u043A\u043E\u0442", {}, true,
                     L"\u043A\u043E\u0442"},
        // U+FF41 sorts after the surrogate pair of U+10428 in UTF-16, though its code point is lower.
        FulltextCase{"OutsideBmpSortsBeforeHighBmp", L"\uFF21 \U00010400x", {}, true, L"\U00010428x \uFF41"},
        FulltextCase{"OnlyDelimitersGiveEmptyText", L" ,.- ", {}, true, L""}),
    [](const auto& info) { return std::string(info.param.name); });

// The list is what a user types, stored is what both preparing steps make of it, and readBack need
// not equal the list: case, duplicates, order and typed underscores are lost on the way.
struct TagCase
{
    const char* name;
    std::wstring list;
    std::wstring stored;
    std::wstring readBack;
};

std::ostream& operator<<(std::ostream& os, const TagCase& c)
{
    return os << c.name;
}

class StoredTagsTest : public ::testing::TestWithParam<TagCase>
{
};

// The index stores tags as PrepareTags then PrepareFulltext without stop words or the delimiter step,
// and the row reader lists them again with UnprepareTags.
TEST_P(StoredTagsTest, StoresOneWordPerTagAndReadsBackAsList)
{
    // Traced for "Work, My  Project, work": PrepareTags gives "My_Project work Work",
    // PrepareFulltext lowers and merges that to "my_project work", and UnprepareTags lists "my
    // project, work". With the delimiter step on, a tag such as a-b would fall apart into two
    // words.
    const auto& c = GetParam();
    std::wstring tags = c.list;
    PrepareTags(tags);
    std::wstring stored;
    PrepareFulltext(tags, stored, nullptr, false);
    EXPECT_EQ(stored, c.stored);
    UnprepareTags(stored);
    EXPECT_EQ(stored, c.readBack);
}

// An inner blank is stored as an underscore, so the tags "a b" and "a_b" share one stored form and
// both read back with a blank.
INSTANTIATE_TEST_SUITE_P(
    StoredForms, StoredTagsTest,
    ::testing::Values(TagCase{"CaseAndInnerBlanksMerge", L"Work, My  Project, work", L"my_project work",
                              L"my project, work"},
                      TagCase{"TypedUnderscoreReadsBackAsBlank", L"a_b", L"a_b", L"a b"},
                      TagCase{"SurroundingBlanksMerge", L" b,b , B", L"b", L"b"},
                      TagCase{"OnlyBlanksAndCommasGiveEmptyText", L" , ,  ,", L"", L""},
                      TagCase{"EmptyListGivesEmptyText", L"", L"", L""},
                      TagCase{"NonAsciiTagsInCodeUnitOrder", L"\u00DCber Alles, zeta", L"zeta \u00FCber_alles",
                              L"zeta, \u00FCber alles"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrepareTagsTest, KeepsRawTokensThatDifferInBlanksAndJoinsWords)
{
    std::wstring tags = L"Work, My  Project, work";
    PrepareTags(tags);
    // Raw tokens " My  Project" < " work" < "Work" in code-unit order; case is left to PrepareFulltext.
    EXPECT_EQ(tags, L"My_Project work Work");

    // The raw tokens "b" and " b" differ, so both survive the set and only then lose their blanks.
    // The double goes away later, in PrepareFulltext.
    tags = L"b, b";
    PrepareTags(tags);
    EXPECT_EQ(tags, L"b b");
}

struct BoundaryCase
{
    std::wstring text;
    size_t pos;
    // Two bits: 1 for the first character of a word, 2 for the last. A word of one character has
    // both, 3, and 0 stands for an inner character, a blank or a position outside the text.
    int32_t boundary;
};

class WordBoundaryTest : public ::testing::TestWithParam<BoundaryCase>
{
};

TEST_P(WordBoundaryTest, ClassifiesPosition)
{
    const auto& c = GetParam();
    EXPECT_EQ(WordBoundary(c.text, c.pos), c.boundary);
}

// The position may equal the length, as in "ab" at 2 or the empty text at 0, and must then give 0.
// These cases have no names, so GoogleTest numbers them by their place in the list.
INSTANTIATE_TEST_SUITE_P(Positions, WordBoundaryTest,
                         ::testing::Values(BoundaryCase{L"a", 0, 3}, BoundaryCase{L"ab", 0, 1},
                                           BoundaryCase{L"ab", 1, 2}, BoundaryCase{L" a", 0, 0},
                                           BoundaryCase{L" a", 1, 3}, BoundaryCase{L"abc", 1, 0},
                                           BoundaryCase{L"", 0, 0}, BoundaryCase{L"ab", 2, 0},
                                           BoundaryCase{L"a'b", 1, 0}, BoundaryCase{L"x\u00E9", 1, 2}));

TEST(DelimitersToSpacesTest, KeepsApostrophesUnderscoresAndLength)
{
    // Each delimiter becomes exactly one blank and none are merged: the comma and the blank after
    // it leave two blanks, as does \r\n below. Positions in the text therefore stay valid after
    // the call.
    std::wstring text = L"don't stop, my_tag!";
    DelimitersToSpaces(text);
    EXPECT_EQ(text, L"don't stop  my_tag ");

    text = L"a\tb\r\nc-d.\u00E9\U0001D400";
    DelimitersToSpaces(text);
    EXPECT_EQ(text, L"a b  c d \u00E9\U0001D400");
}

TEST(ToUniqueTokensTest, JoinsDistinctTokensWithSingleBlanks)
{
    // The double blank and the trailing one produce empty tokens, which must not reach the result.
    std::wstring text = L"b  a b ";
    ToUniqueTokens(text, L' ', nullptr, nullptr);
    EXPECT_EQ(text, L"a b");
}

TEST(ToUniqueTokensTest, FillsGivenSetAndLeavesTextUnchanged)
{
    // The tokens join what the set already holds, so "z" stays. Only the given separator splits,
    // which is why "a " keeps its blank.
    WordSet tokens{L"z"};
    std::wstring text = L",b,,a ,b,";
    ToUniqueTokens(text, L',', &tokens, nullptr);
    EXPECT_EQ(text, L",b,,a ,b,");
    EXPECT_EQ(tokens, (WordSet{L"a ", L"b", L"z"}));
}

TEST(ToUniqueTokensTest, DropsOnlyExactStopWords)
{
    const WordSet stop{L"the", L"An"};
    std::wstring text = L"the an An then the";
    ToUniqueTokens(text, L' ', nullptr, &stop);
    EXPECT_EQ(text, L"an then");

    // An empty stop set drops nothing, but the tokens are still sorted, so the order changes.
    const WordSet none;
    text = L"the b";
    ToUniqueTokens(text, L' ', nullptr, &none);
    EXPECT_EQ(text, L"b the");
}

TEST(UnprepareTagsTest, UnderscoresBecomeBlanksAndBlanksSeparators)
{
    // A blank made from an underscore must not be taken for a separator: my_project stays one tag.
    // Each underscore gives one blank, so x__y gets two.
    std::wstring tags = L"my_project work x__y";
    UnprepareTags(tags);
    EXPECT_EQ(tags, L"my project, work, x  y");
}
} // namespace
