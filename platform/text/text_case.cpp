#include "text_case.h"

#include <cwctype>

namespace Korvel
{

wchar_t ToLowerChar(wchar_t c)
{
    return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

wchar_t ToUpperChar(wchar_t c)
{
    return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}

std::wstring ToLowerText(const std::wstring& text)
{
    std::wstring out(text);
    for (auto& c : out)
        c = ToLowerChar(c);
    return out;
}

std::wstring ToUpperText(const std::wstring& text)
{
    std::wstring out(text);
    for (auto& c : out)
        c = ToUpperChar(c);
    return out;
}

bool IsLetterOrDigit(wchar_t c)
{
    return std::iswalnum(static_cast<wint_t>(c)) != 0;
}

} // namespace Korvel
