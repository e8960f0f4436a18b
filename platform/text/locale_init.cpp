/*
 * Sets the process's LC_CTYPE to a UTF-8 locale, trying the user's own first and fixed names after
 * it.
 */
#include "locale_init.h"

#include <clocale>
#include <initializer_list>
#include <cstring>
#include <langinfo.h>

namespace Korvel
{

bool EnsureUtf8Locale()
{
    // A successful setlocale may still give another encoding.
    auto isUtf8 = [] {
        const char* codeset = nl_langinfo(CODESET);
        return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    };
    if (std::setlocale(LC_CTYPE, "") && isUtf8())
        return true;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_CTYPE, name) && isUtf8())
            return true;
    return false;
}

} // namespace Korvel
