// Search texts made ready for the full-text engine: their preparation, the engine's query syntax, and
// the MATCH and GLOB texts of an exact-tag search.
#include <gtest/gtest.h>

#include "search_text.h"

namespace Korvel::Testing
{
namespace
{

TEST(PrepareSearchQueryTest, StopWordBecomesBlanksAndLengthStays)
{
    // The set holds lower-case words, and Dogs still matches. Its four letters become four blanks,
    // so the text keeps its 13 characters.
    const WordSet stop{L"dogs"};
    std::wstring text = L"Cats AND Dogs";
    PrepareSearchQuery(text, FULL_TEXT, &stop);
    EXPECT_EQ(text, L"cats AND     ");

    // In TITLE mode the stop words have no effect, but the text is still put into lower case.
    std::wstring title = L"Cats AND Dogs";
    PrepareSearchQuery(title, TITLE, &stop);
    EXPECT_EQ(title, L"cats AND dogs");
}

TEST(PrepareSearchQueryTest, StopWordsCompareOnTwentyCharacters)
{
    const WordSet stop{L"abcdefghijklmnopqrst"};
    // The first word has 25 letters and its first 20 equal the stop word, so it counts as one and
    // all 25 are blanked, not just the compared part.
    std::wstring text = L"abcdefghijklmnopqrstuvwxy keep";
    PrepareSearchQuery(text, FULL_TEXT, &stop);
    EXPECT_EQ(text, std::wstring(25, L' ') + L" keep");

    // With 19 letters the word is only a prefix of the stop word, which is no match.
    std::wstring shorter = L"abcdefghijklmnopqrs";
    PrepareSearchQuery(shorter, FULL_TEXT, &stop);
    EXPECT_EQ(shorter, L"abcdefghijklmnopqrs");
}

TEST(PrepareSearchQueryTest, OperatorsOnlyInCapitalsAndOtherSyntaxUntouched)
{
    const WordSet stop{L"or"};
    std::wstring lower = L"cats or dogs";
    PrepareSearchQuery(lower, FULL_TEXT, &stop);
    EXPECT_EQ(lower, L"cats    dogs");

    // Passing nullptr means no stop words. Words inside quotes and after a minus are lowered too,
    // while the quotes, the minus and the star stay in place.
    std::wstring upper = L"Cats OR \"Big Dogs\" -FISH bir*";
    PrepareSearchQuery(upper, FULL_TEXT, nullptr);
    EXPECT_EQ(upper, L"cats OR \"big dogs\" -fish bir*");

    // A stop word equal to the operator's lower case drops the operator too.
    std::wstring dropped = L"cats OR dogs";
    PrepareSearchQuery(dropped, FULL_TEXT, &stop);
    EXPECT_EQ(dropped, L"cats    dogs");

    // Lower case is not limited to ASCII: the umlaut and the Cyrillic letters change as well.
    std::wstring nonAscii = L"\u00c4RGER \u0416\u0423\u041a";
    PrepareSearchQuery(nonAscii, FULL_TEXT, nullptr);
    EXPECT_EQ(nonAscii, L"\u00e4rger \u0436\u0443\u043a");
}

struct EngineCase
{
    // Text in the form PrepareSearchQuery leaves it: operators in capitals, stop words as runs of
    // blanks.
    const wchar_t* prepared;
    const wchar_t* engine;
};

class EngineQueryTest : public ::testing::TestWithParam<EngineCase>
{
};

TEST_P(EngineQueryTest, TranslatesToTheStandardSyntax)
{
    EXPECT_EQ(ToEngineQuery(GetParam().prepared), GetParam().engine);
}

// AND becomes plain juxtaposition and NOT a minus. An operator that lost its operand to a blanked
// stop word is dropped, and a query with nothing but exclusions becomes empty. Next to OR, the
// words of one term are joined by NEAR with a huge distance, because OR binds tighter than
// juxtaposition: x OR e mail would mean x or e, together with mail. Words cut from a quoted or
// hyphenated term stay in lower case, so they cannot act as operators.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineQueryTest,
    ::testing::Values(EngineCase{L"cats AND dogs", L"cats dogs"}, EngineCase{L"cats NOT dogs", L"cats -dogs"},
                      EngineCase{L"cats AND NOT dogs", L"cats -dogs"},
                      EngineCase{L"cats OR dogs", L"cats OR dogs"}, EngineCase{L"cats OR     ", L"cats"},
                      EngineCase{L"     OR dogs", L"dogs"}, EngineCase{L"cats AND     ", L"cats"},
                      EngineCase{L"cats NOT     ", L"cats"}, EngineCase{L"cats OR AND dogs", L"cats dogs"},
                      EngineCase{L"NOT dogs", L""}, EngineCase{L"-dogs", L""},
                      EngineCase{L"cats OR NOT dogs", L"cats -dogs"},
                      EngineCase{L"\"big AND small\" OR cats",
                                 L"big NEAR/1000000000 and NEAR/1000000000 small OR cats"},
                      EngineCase{L"cats -dogs bir*", L"cats -dogs bir*"},
                      EngineCase{L"cats - * dogs", L"cats dogs"}, EngineCase{L"  ", L""},
                      EngineCase{L"or and not", L"or and not"},
                      // Terms are cut into words where the stored words are cut, and need them all.
                      EngineCase{L"e-mail", L"e mail"},
                      EngineCase{L"caf\u00e9\u2014menu 2024-05-01", L"caf\u00e9 menu 2024 05 01"},
                      EngineCase{L"a\u00a0b\u2009c", L"a b c"}, EngineCase{L"\"fox brown\"", L"fox brown"},
                      EngineCase{L"don't my_tag (x)", L"don't my_tag x"},
                      EngineCase{L"e-mail* bir*", L"e mail* bir*"},
                      EngineCase{L"x OR e-mail", L"x OR e NEAR/1000000000 mail"},
                      EngineCase{L"e-mail OR x y-z", L"e NEAR/1000000000 mail OR x y z"},
                      EngineCase{L"(cats OR dogs)", L"cats OR dogs"}, EngineCase{L"x-OR-NEAR", L"x or near"},
                      // The engine excludes single words only.
                      EngineCase{L"cats -\"dogs\"", L"cats -dogs"}, EngineCase{L"cats -e-mail", L"cats"},
                      EngineCase{L"cats NOT e-mail dogs", L"cats dogs"},
                      EngineCase{L"cats NOT \"x\"", L"cats -x"}));

TEST(SplitChunksTest, WhiteSpaceOutsideQuotesSplits)
{
    // White space includes the tab and the thin space U+2009. The quoted part keeps its two
    // blanks, and the minus and the star stay attached to their word.
    EXPECT_EQ(SplitChunks(L"  a \"b  c\"\u2009d\t-e* "),
              (std::vector<std::wstring>{L"a", L"\"b  c\"", L"d", L"-e*"}));
    // An unclosed quote runs to the end of the text, so the blank after it does not split.
    EXPECT_EQ(SplitChunks(L"x\"open phrase"), (std::vector<std::wstring>{L"x\"open phrase"}));
    EXPECT_TRUE(SplitChunks(L" \u2009 ").empty());
}

TEST(ExactTagMatchTextTest, EachTagIsAPhraseOfTheEnginesTokens)
{
    // Here quotes do not group, and the lone one yields no phrase. Apostrophes, underscores and
    // stars separate words inside a tag, but the non-ASCII dash U+2014 does not, unlike in
    // ToEngineQuery, which cuts at that dash and keeps don't and my_tag whole.
    EXPECT_EQ(ExactTagMatchText(L"-draft a\"b o''neil_x \" c*t k\u00e4se\u2014x"),
              L"\"draft\" \"a b\" \"o neil x\" \"c t\" \"k\u00e4se\u2014x\"");
    EXPECT_EQ(ExactTagMatchText(L""), L"");
    // Tags made only of separators leave no empty phrase behind, so the result is the same as for
    // an empty text.
    EXPECT_EQ(ExactTagMatchText(L"- *"), L"");
}

TEST(EscapeGlobTest, MetaCharactersInBrackets)
{
    // A bracket pair around one character makes GLOB match it literally. The closing bracket needs
    // no such treatment, since it has no special meaning without an open one.
    EXPECT_EQ(EscapeGlob(L"a*b?c[d]e"), L"a[*]b[?]c[[]d]e");
    EXPECT_EQ(EscapeGlob(L"plain"), L"plain");
}

} // namespace
} // namespace Korvel::Testing
