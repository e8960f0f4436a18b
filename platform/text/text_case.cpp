#include "text_case.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace Korvel
{
namespace
{
// The classification and case tables of a UTF-8 locale of our own, taken once: the process locale is
// the host's choice (often "C", where no letter beyond ASCII is one), and the stored index must not
// change with it. Without any UTF-8 locale on the system the process locale serves.
locale_t OwnLocale()
{
    static const locale_t own = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        {
            const locale_t made = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
            if (made)
                return made;
        }
        return static_cast<locale_t>(nullptr);
    }();
    return own;
}
} // namespace

wchar_t ToLowerChar(wchar_t c)
{
    const locale_t own = OwnLocale();
    const wint_t w = static_cast<wint_t>(c);
    return static_cast<wchar_t>(own ? towlower_l(w, own) : std::towlower(w));
}

wchar_t ToUpperChar(wchar_t c)
{
    const locale_t own = OwnLocale();
    const wint_t w = static_cast<wint_t>(c);
    return static_cast<wchar_t>(own ? towupper_l(w, own) : std::towupper(w));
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
    const locale_t own = OwnLocale();
    const wint_t w = static_cast<wint_t>(c);
    return (own ? iswalnum_l(w, own) : std::iswalnum(w)) != 0;
}

bool IsSpaceChar(wchar_t c)
{
    const locale_t own = OwnLocale();
    const wint_t w = static_cast<wint_t>(c);
    return (own ? iswspace_l(w, own) : std::iswspace(w)) != 0;
}

} // namespace Korvel
