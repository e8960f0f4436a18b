// The pages of the e-mail view as text: the header block exactly, what its rows hold and leave out, and
// every text of the message escaped, so that markup in a subject, an address or a body shows as written.
#include <gtest/gtest.h>

#include "email_page_rules.h"

namespace Korvel
{
namespace
{

EmailHeaderFields Fields()
{
    EmailHeaderFields fields;
    fields.subject = L"Lunch";
    fields.from = L"Ann <ann@example.org>";
    fields.to = L"bob@example.org";
    fields.sent = L"01.03.2022 10:20";
    return fields;
}

size_t Count(const std::wstring& text, const std::wstring& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(EmailPageRules, TheHeaderBlockIsLaidOutAsTheViewShowsIt)
{
    std::wstring page = L"x";
    AppendEmailHeaderBlock(page, Fields(), EmailHeaderLabels());
    // A label never wraps within its cell.
    const std::wstring label =
        L"<tr> <td style=\"vertical-align: top; width: 80px; white-space: nowrap; font-weight: bold;\">&nbsp; ";
    const std::wstring value = L":<br> </td> <td style=\"vertical-align: top;\">";
    EXPECT_EQ(page,
              L"x<table style=\"text-align: left; width: 100%; font-family: sans-serif; font-size: 10pt; \" "
              L"border=\"0\" cellpadding=\"0\" cellspacing=\"3\"> <tbody> <tr> <td colspan=\"2\" "
              L"rowspan=\"1\" style=\"vertical-align: top;\"> <h4><span style=\"color: rgb(47, 0, 142)\">"
              L"&nbsp; Lunch</span><br> </h3> </td> </tr> " +
                  label + L"From" + value + L"Ann &lt;ann@example.org&gt;<br> </td> </tr> " + label + L"To" +
                  value + L"bob@example.org<br> </td> </tr> " + label + L"Sent" + value +
                  L"01.03.2022 10:20<br> </td> </tr> " + label + L"Received" + value +
                  L"<br> </td> </tr> </tbody> </table><BR><BR>");
}

// CC and BCC have rows only when they hold something; Sent and Received always have theirs.
TEST(EmailPageRules, RowsForCopiesOnlyWhenThereAreAny)
{
    struct Case
    {
        std::wstring cc;
        std::wstring bcc;
        size_t rows;
    };
    for (const Case& c : {Case{L"", L"", 4}, Case{L"c@example.org", L"", 5}, Case{L"", L"b@example.org", 5},
                          Case{L"c@example.org", L"b@example.org", 6}})
    {
        EmailHeaderFields fields = Fields();
        fields.cc = c.cc;
        fields.bcc = c.bcc;
        fields.sent.clear();
        EmailHeaderLabels labels;
        labels.cc = L"Kopie";
        labels.bcc = L"Blind";
        std::wstring page;
        AppendEmailHeaderBlock(page, fields, labels);
        EXPECT_EQ(Count(page, L"font-weight: bold;\">&nbsp; "), c.rows) << c.cc << L"|" << c.bcc;
        EXPECT_EQ(Count(page, L"Kopie:"), c.cc.empty() ? 0u : 1u);
        EXPECT_EQ(Count(page, L"Blind:"), c.bcc.empty() ? 0u : 1u);
        EXPECT_EQ(Count(page, L"Sent:"), 1u);
        EXPECT_EQ(Count(page, L"Received:"), 1u);
    }
}

// A subject like "Fish & chips" or "use &lt;b&gt;" shows as written: the "&" of a field is escaped too, or
// the browser would read the second as "<b>".
TEST(EmailPageRules, EveryTextOfTheMessageShowsAsWritten)
{
    struct Case
    {
        std::wstring text;
        std::wstring escaped;
    };
    for (const Case& c :
         {Case{L"<b>bold</b>", L"&lt;b&gt;bold&lt;/b&gt;"}, Case{L"Fish & chips", L"Fish &amp; chips"},
          Case{L"use &lt;b&gt;", L"use &amp;lt;b&amp;gt;"},
          Case{L"\"quoted\" <x@y>", L"&quot;quoted&quot; &lt;x@y&gt;"},
          Case{L"\U0001F389 \u00FCber", L"\U0001F389 \u00FCber"}})
    {
        EXPECT_EQ(HtmlEscaped(c.text), c.escaped);
        EmailHeaderFields fields;
        fields.subject = c.text;
        fields.from = c.text;
        fields.received = c.text;
        const std::wstring page = PlainTextEmailPage(fields, EmailHeaderLabels(), c.text);
        EXPECT_EQ(Count(page, c.escaped), 4u) << page;
        EXPECT_NE(page.find(L"<pre>" + c.escaped + L"</pre></body></html>"), std::wstring::npos);
    }
}

TEST(EmailPageRules, APlainPageIsTheHeadTheBlockAndTheText)
{
    const std::wstring page = PlainTextEmailPage(Fields(), EmailHeaderLabels(), L"line 1\nline <2>");
    std::wstring expected = kEmailPageHead;
    AppendEmailHeaderBlock(expected, Fields(), EmailHeaderLabels());
    expected += L"<pre>line 1\nline &lt;2&gt;</pre></body></html>";
    EXPECT_EQ(page, expected);
    EXPECT_EQ(
        page.rfind(L"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
                   L"</head><body>",
                   0),
        0u);
}

TEST(EmailPageRules, TheExplanationKeepsItsParagraphsAndItsQuotesAsText)
{
    EXPECT_EQ(EmailExplanationPage(L"one <two>\n\nthree 'x'"),
              std::wstring(kEmailPageHead) + L"one &lt;two&gt;<br><br>three 'x'</body></html>");
}

// The block goes into the script as one string literal: a subject that tries to end the string or the
// script stays inside it.
TEST(EmailPageRules, TheInsertScriptCarriesTheBlockAsOneEscapedString)
{
    EmailHeaderFields fields = Fields();
    fields.subject = L"\");alert(1);(\"\\ </script>\u2028";
    const std::wstring script = InsertHeaderBlockScript(fields, EmailHeaderLabels());
    EXPECT_EQ(script.find(L"\");alert(1)"), std::wstring::npos) << script;
    EXPECT_EQ(script.find(L"</script>"), std::wstring::npos);
    EXPECT_EQ(script.find(L'\u2028'), std::wstring::npos);
    EXPECT_NE(script.find(L"insertAdjacentHTML('afterbegin',\""), std::wstring::npos);
    EXPECT_NE(script.find(L"window.korvelEmailHeader"), std::wstring::npos);
}

} // namespace
} // namespace Korvel
