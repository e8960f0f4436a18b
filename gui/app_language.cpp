/*
 * Translates the language number kept in the settings into the toolkit's constant by searching a
 * fixed table from the start. Stored numbers thus stay independent of the toolkit's numbering.
 */
#include "app_language.h"

#include <wx/language.h>

namespace Korvel
{

namespace
{

struct StoredLanguage
{
    long mStored;
    wxLanguage mToolkit;
};

// The languages the settings dialog offers, by their stored numbers.
constexpr StoredLanguage kLanguages[] = {
    {0, wxLANGUAGE_DEFAULT},   {56, wxLANGUAGE_DUTCH},       {58, wxLANGUAGE_ENGLISH},
    {89, wxLANGUAGE_GERMAN},   {110, wxLANGUAGE_ITALIAN},    {145, wxLANGUAGE_NORWEGIAN_BOKMAL},
    {151, wxLANGUAGE_POLISH},  {152, wxLANGUAGE_PORTUGUESE}, {175, wxLANGUAGE_SLOVAK},
    {178, wxLANGUAGE_SPANISH}, {217, wxLANGUAGE_UKRAINIAN},
};

} // namespace

int ToolkitLanguage(long storedLanguage)
{
    for (const StoredLanguage& language : kLanguages)
    {
        if (language.mStored == storedLanguage)
            return language.mToolkit;
    }
    // Unlisted numbers, 57 or -1 for example, end here and select the system's language.
    return wxLANGUAGE_DEFAULT;
}

} // namespace Korvel
