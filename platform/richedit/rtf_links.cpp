// Hyperlink fields in RTF text (see rtf_links.h).
#include "rtf_links.h"

#include "utf.h"

namespace Korvel::RichEdit
{

// Builds the RTF of a link field, finds such fields in RTF text and cuts their instructions out of
// plain text. Both searches go through FindInstruction, which reports a match as offsets into the
// text that was searched, so a LinkInstruction holds only for that text. FindRtfHyperlink then
// checks what surrounds each match with StartsField and OpensFieldResult and unescapes the address
// of the first one that passes. StripHyperlinkInstructions takes the matches as they come,
// whatever stands around them.
std::string MakeLinkFieldRtf(const std::wstring& shownText, const std::wstring& address)
{
    std::wstring text;
    for (wchar_t c : shownText)
    {
        if (c == L'\\')
            text += L"\\\\";
        else if (c == L'{')
            text += L"\\{";
        else if (c == L'}')
            text += L"\\}";
        else if (c == L'\n')
            text += L"\\par\n";
        else
            text += c;
    }
    std::wstring url;
    for (wchar_t c : address)
    {
        // A quote inside the address would close the quoted part early, so it is written as %22:
        // a"b becomes a%22b, and it stays in that form when the address is read again.
        if (c == L'"')
            url += L"%22";
        else if (c == L'\\' || c == L'{' || c == L'}')
        {
            url += L'\\';
            url += c;
        }
        else
            url += c;
    }
    return WideToUtf8(L"{\\rtf1\\ansi\\deff0\n{\\field{\\*\\fldinst HYPERLINK \"" + url + L"\"}{\\fldrslt{" +
                      text + L"}}}};\n");
}

namespace
{

template <class Char> bool IsBlank(Char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// True when the text holds the lower-case ASCII word at `at`, in any case.
template <class Char>
bool HasWordAt(const std::basic_string<Char>& text, size_t at, const char* lower, size_t length)
{
    // The first test keeps the unsigned subtraction from wrapping when `at` lies past the end.
    if (at > text.size() || text.size() - at < length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        Char c = text[at + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<Char>(c - 'A' + 'a');
        if (c != static_cast<Char>(lower[i]))
            return false;
    }
    return true;
}

template <class Char>
bool FindInstruction(const std::basic_string<Char>& text, size_t from, LinkInstruction& found)
{
    static const char kWord[] = "hyperlink";
    const size_t wordLength = sizeof kWord - 1;
    for (size_t at = from; at < text.size() && text.size() - at >= wordLength; ++at)
    {
        if (!HasWordAt(text, at, kWord, wordLength))
            continue;
        size_t quote = at + wordLength;
        while (quote < text.size() && IsBlank(text[quote]))
            ++quote;
        // A word without a quoted address is no match, and the search goes on at the next
        // character.
        if (quote >= text.size() || text[quote] != '"')
            continue;
        const size_t close = text.find(static_cast<Char>('"'), quote + 1);
        if (close == std::basic_string<Char>::npos)
            return false; // no later instruction can be closed either
        // For HYPERLINK "ab" at offset 0 this gives begin 0, address 11 and addressEnd 13. When
        // nothing is found, `found` keeps its old values.
        found.begin = at;
        found.address = quote + 1;
        found.addressEnd = close;
        return true;
    }
    return false;
}

size_t SkipBlanks(const std::string& text, size_t at)
{
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    return at;
}

// "fldinst", blanks, "{" and blanks just before the instruction.
bool StartsField(const std::string& rtf, size_t instruction)
{
    // Walks backwards from the word; `at` stays one past the character being looked at, so it can
    // reach 0 without wrapping.
    size_t at = instruction;
    while (at > 0 && IsBlank(rtf[at - 1]))
        --at;
    if (at == 0 || rtf[at - 1] != '{')
        return false;
    --at;
    while (at > 0 && IsBlank(rtf[at - 1]))
        --at;
    static const char kKeyword[] = "fldinst";
    const size_t length = sizeof kKeyword - 1;
    return at >= length && HasWordAt(rtf, at - length, kKeyword, length);
}

// After the instruction: blanks, "}", blanks, "}", blanks, "{", blanks, "\fldrslt{", then the shown text
// up to the next "}".
bool OpensFieldResult(const std::string& rtf, size_t at)
{
    for (char expected : {'}', '}', '{'})
    {
        at = SkipBlanks(rtf, at);
        if (at >= rtf.size() || rtf[at] != expected)
            return false;
        ++at;
    }
    at = SkipBlanks(rtf, at);
    static const char kKeyword[] = "\\fldrslt{";
    const size_t length = sizeof kKeyword - 1;
    if (!HasWordAt(rtf, at, kKeyword, length))
        return false;
    return rtf.find('}', at + length) != std::string::npos;
}

} // namespace

bool FindLinkInstruction(const std::string& text, size_t from, LinkInstruction& found)
{
    return FindInstruction(text, from, found);
}

bool FindLinkInstruction(const std::wstring& text, size_t from, LinkInstruction& found)
{
    return FindInstruction(text, from, found);
}

std::wstring FindRtfHyperlink(const std::string& utf8Rtf)
{
    LinkInstruction link;
    // A match outside a proper field is passed over by one character only, so that a word inside
    // its quoted address still gets its turn.
    for (size_t from = 0; FindLinkInstruction(utf8Rtf, from, link); from = link.begin + 1)
    {
        if (!StartsField(utf8Rtf, link.begin) || !OpensFieldResult(utf8Rtf, link.addressEnd + 1))
            continue;
        std::string address;
        address.reserve(link.addressEnd - link.address);
        for (size_t i = link.address; i < link.addressEnd; ++i)
        {
            const char c = utf8Rtf[i];
            if (c == '\\' && i + 1 < link.addressEnd &&
                (utf8Rtf[i + 1] == '\\' || utf8Rtf[i + 1] == '{' || utf8Rtf[i + 1] == '}'))
                ++i;
            address += utf8Rtf[i];
        }
        return Utf8ToWide(address);
    }
    return std::wstring();
}

std::wstring StripHyperlinkInstructions(const std::wstring& text)
{
    std::wstring out;
    size_t copied = 0;
    LinkInstruction link;
    // Going on after the closing quote keeps the removed stretches from overlapping, which the
    // subtraction below relies on.
    for (size_t from = 0; FindLinkInstruction(text, from, link); from = link.addressEnd + 1)
    {
        out.append(text, copied, link.begin - copied);
        copied = link.addressEnd + 1;
    }
    // A match sets `copied` to at least 1, so 0 means that there was none.
    if (copied == 0)
        return text;
    out.append(text, copied, std::wstring::npos);
    return out;
}

} // namespace Korvel::RichEdit
