/*
 * Checks the script texts as plain strings, without a browser: a table of inputs with their exact
 * literals, and the array of terms inside the whole marking script.
 */
#include <gtest/gtest.h>

#include <string>

#include "script_text.h"

namespace Korvel::Browser
{
namespace
{

struct LiteralCase
{
    std::wstring text;
    std::wstring literal;
};

class ScriptStringLiteralTest : public ::testing::TestWithParam<LiteralCase>
{
};

TEST_P(ScriptStringLiteralTest, WritesTheTextSoItCannotLeaveItsString)
{
    EXPECT_EQ(ScriptStringLiteral(GetParam().text), GetParam().literal);
}

// The text with the embedded zero is built with its length, 9, because a constructor from the bare
// pointer would stop at the zero. The last case is one code point that must come out as two
// escapes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptStringLiteralTest,
    ::testing::Values(LiteralCase{L"", L"\"\""}, LiteralCase{L"plain words", L"\"plain words\""},
                      LiteralCase{L"it's \"quoted\"", L"\"it's \\\"quoted\\\"\""},
                      LiteralCase{L"a\\b", L"\"a\\\\b\""},
                      LiteralCase{L"</script><b>&amp;",
                                  L"\"\\u003C/script\\u003E\\u003Cb\\u003E\\u0026amp;\""},
                      LiteralCase{L"line\nnext\r\ttab", L"\"line\\nnext\\r\\ttab\""},
                      LiteralCase{std::wstring(L"nul\0bell\x07", 9), L"\"nul\\u0000bell\\u0007\""},
                      LiteralCase{L"sep\x2028para\x2029", L"\"sep\\u2028para\\u2029\""},
                      LiteralCase{L"\x00E9t\x00E9", L"\"\x00E9t\x00E9\""},
                      LiteralCase{L"\U0001F600", L"\"\\uD83D\\uDE00\""}));

TEST(HighlightScriptTest, EveryTermGoesInAsAStringLiteral)
{
    // The third term tries to close its string and the call around it; its quotes must arrive
    // escaped.
    const std::wstring script = HighlightScript({L"a'b", L"</script>", L"x\")+alert(1)+(\""});
    EXPECT_NE(script.find(L"[\"a'b\",\"\\u003C/script\\u003E\",\"x\\\")+alert(1)+(\\\"\"]"),
              std::wstring::npos);
    // This searches the whole script, so its fixed part must not hold a closing tag either.
    EXPECT_EQ(script.find(L"</script>"), std::wstring::npos);
}

} // namespace
} // namespace Korvel::Browser
