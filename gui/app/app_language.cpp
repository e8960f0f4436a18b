/*
 * Turns the language number kept in the settings into the toolkit's identifier by searching one
 * fixed table, and hands the same table to the settings' choice. A stored number must stay with
 * its language, as existing settings hold it, while the toolkit's side of a row may change.
 */
#include "app_language.h"

#include <wx/language.h>

namespace Korvel
{

namespace
{

// By the stored numbers, which are the older toolkit's numbering.
const LanguageRow kLanguages[] = {
    {L"Default (system)", 0, wxLANGUAGE_DEFAULT},
    {L"Dutch/Nederlands", 56, wxLANGUAGE_DUTCH},
    {L"English", 58, wxLANGUAGE_ENGLISH},
    {L"German/Deutsch", 89, wxLANGUAGE_GERMAN},
    {L"Italian/Italiano", 110, wxLANGUAGE_ITALIAN},
    {L"Norwegian/Norsk", 145, wxLANGUAGE_NORWEGIAN_BOKMAL},
    {L"Polish/Polski", 151, wxLANGUAGE_POLISH},
    {L"Portuguese/Portugu\u00eas", 152, wxLANGUAGE_PORTUGUESE},
    {L"Slovak/Sloven\u010dina", 175, wxLANGUAGE_SLOVAK},
    {L"Spanish/Espa\u00f1ol", 178, wxLANGUAGE_SPANISH},
    {L"Ukrainian/\u0423\u043a\u0440\u0430\u0457\u043d\u0441\u044c\u043a\u0430", 217, wxLANGUAGE_UKRAINIAN},
};

} // namespace

int ToolkitLanguage(long storedLanguage)
{
    for (const LanguageRow& language : kLanguages)
    {
        if (language.mStored == storedLanguage)
            return language.mToolkit;
    }
    // A number without a row, such as 57, ends here.
    return wxLANGUAGE_DEFAULT;
}

const LanguageRow* LanguageRows(size_t& count)
{
    count = sizeof(kLanguages) / sizeof(kLanguages[0]);
    return kLanguages;
}

} // namespace Korvel
