// The pages that the e-mail view shows or changes: the block of the message's header fields above its text,
// the page built for a plain-text message, and the script that puts the block into a loaded HTML page. Every
// text from the message is escaped for where it goes. Toolkit-free.
#pragma once

#include <string>

namespace Korvel
{

// The header fields as the block shows them; the labels come translated.
struct EmailHeaderFields
{
    std::wstring subject;
    std::wstring from;
    std::wstring to;
    std::wstring cc;
    std::wstring bcc;
    std::wstring sent;
    std::wstring received;
};

struct EmailHeaderLabels
{
    std::wstring from = L"From";
    std::wstring to = L"To";
    std::wstring cc = L"CC";
    std::wstring bcc = L"BCC";
    std::wstring sent = L"Sent";
    std::wstring received = L"Received";
};

// "&", "<", ">" and '"' as character references, so that the text shows as it is wherever it is put in a
// page, between elements or inside a quoted attribute.
std::wstring HtmlEscaped(const std::wstring& text);

// The start of every page the view builds: a head that says UTF-8, and the body's start.
extern const wchar_t* const kEmailPageHead;

// The block of the subject, the sender, the recipients (CC and BCC only when there are any) and the two dates
// (always, also empty), appended to the page.
void AppendEmailHeaderBlock(std::wstring& page, const EmailHeaderFields& fields,
                            const EmailHeaderLabels& labels);

// The whole page of a plain-text message: the head, the header block and the text preformatted.
std::wstring PlainTextEmailPage(const EmailHeaderFields& fields, const EmailHeaderLabels& labels,
                                const std::wstring& text);

// The page shown for an item that holds no message yet: the explanation, escaped, lines as breaks.
std::wstring EmailExplanationPage(const std::wstring& explanation);

// A script that puts the block at the start of the loaded page's body, once for each loaded page (a second
// run in the same page does nothing). Its result is "inserted", "present" or "no body".
std::wstring InsertHeaderBlockScript(const EmailHeaderFields& fields, const EmailHeaderLabels& labels);

} // namespace Korvel
