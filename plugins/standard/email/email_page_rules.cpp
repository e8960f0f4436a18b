#include "email_page_rules.h"

#include "script_text.h"

namespace Korvel
{

namespace
{

// The label's cell keeps its text on one line: a longer label ("Received:" in bold) would otherwise
// wrap its end below the value's first line.
const wchar_t* const kLabelCell =
    L"<tr> <td style=\"vertical-align: top; width: 80px; white-space: nowrap; font-weight: bold;\">&nbsp; ";
const wchar_t* const kValueCell = L":<br> </td> <td style=\"vertical-align: top;\">";
const wchar_t* const kRowEnd = L"<br> </td> </tr> ";

void AppendRow(std::wstring& page, const std::wstring& label, const std::wstring& value)
{
    page += kLabelCell;
    page += HtmlEscaped(label);
    page += kValueCell;
    page += HtmlEscaped(value);
    page += kRowEnd;
}

} // namespace

const wchar_t* const kEmailPageHead =
    L"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"></head><body>";

std::wstring HtmlEscaped(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size() + text.size() / 8);
    for (const wchar_t c : text)
    {
        switch (c)
        {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'"':
            out += L"&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void AppendEmailHeaderBlock(std::wstring& page, const EmailHeaderFields& fields,
                            const EmailHeaderLabels& labels)
{
    page += L"<table style=\"text-align: left; width: 100%; font-family: sans-serif; font-size: 10pt; \" "
            L"border=\"0\" cellpadding=\"0\" cellspacing=\"3\"> <tbody> <tr> <td colspan=\"2\" rowspan=\"1\" "
            L"style=\"vertical-align: top;\"> <h4><span style=\"color: rgb(47, 0, 142)\">&nbsp; ";
    page += HtmlEscaped(fields.subject);
    page += L"</span><br> </h3> </td> </tr> ";
    // The From and To rows are always there.
    AppendRow(page, labels.from, fields.from);
    AppendRow(page, labels.to, fields.to);
    if (!fields.cc.empty())
        AppendRow(page, labels.cc, fields.cc);
    if (!fields.bcc.empty())
        AppendRow(page, labels.bcc, fields.bcc);
    AppendRow(page, labels.sent, fields.sent);
    AppendRow(page, labels.received, fields.received);
    page += L"</tbody> </table><BR><BR>";
}

std::wstring PlainTextEmailPage(const EmailHeaderFields& fields, const EmailHeaderLabels& labels,
                                const std::wstring& text)
{
    std::wstring page = kEmailPageHead;
    AppendEmailHeaderBlock(page, fields, labels);
    page += L"<pre>";
    page += HtmlEscaped(text);
    page += L"</pre></body></html>";
    return page;
}

std::wstring EmailExplanationPage(const std::wstring& explanation)
{
    std::wstring page = kEmailPageHead;
    for (const wchar_t c : HtmlEscaped(explanation))
    {
        if (c == L'\n')
            page += L"<br>";
        else
            page += c;
    }
    page += L"</body></html>";
    return page;
}

std::wstring InsertHeaderBlockScript(const EmailHeaderFields& fields, const EmailHeaderLabels& labels)
{
    std::wstring block;
    AppendEmailHeaderBlock(block, fields, labels);
    // The mark lives in the page's own window object, so it goes with the page: a reload or another page
    // gets the block again, a second run on the same page does not add a second one.
    return L"(function(){if(!document.body)return 'no body';"
           L"if(window.korvelEmailHeader)return 'present';"
           L"document.body.insertAdjacentHTML('afterbegin'," +
           Browser::ScriptStringLiteral(block) + L");window.korvelEmailHeader=true;return 'inserted';})()";
}

} // namespace Korvel
