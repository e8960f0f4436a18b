// Hyperlink fields in RTF text (see rtf_links.h).
#include "rtf_links.h"

#include "utf.h"

#include <regex>

namespace Korvel::RichEdit
{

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

std::wstring FindRtfHyperlink(const std::string& utf8Rtf)
{
    static const std::regex pattern(
        R"re(fldinst\s*\{\s*hyperlink\s*"([^"]*)"\s*\}\s*\}\s*\{\s*\\fldrslt\{([^}]*)\})re",
        std::regex::icase | std::regex::ECMAScript);
    std::smatch match;
    if (!std::regex_search(utf8Rtf, match, pattern))
        return std::wstring();
    const std::string escaped = match[1].str();
    std::string address;
    for (size_t i = 0; i < escaped.size(); ++i)
    {
        if (escaped[i] == '\\' && i + 1 < escaped.size() &&
            (escaped[i + 1] == '\\' || escaped[i + 1] == '{' || escaped[i + 1] == '}'))
            ++i;
        address += escaped[i];
    }
    return Utf8ToWide(address);
}

std::wstring StripHyperlinkInstructions(const std::wstring& text)
{
    static const std::wregex pattern(LR"re(HYPERLINK\s*"[^"]*")re",
                                     std::regex::icase | std::regex::ECMAScript);
    return std::regex_replace(text, pattern, L"");
}

} // namespace Korvel::RichEdit
