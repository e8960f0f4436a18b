// The interface language. The setting "Language" keeps the toolkit's language numbers as the program
// has always stored them (the numbering of wxWidgets 2.9, 0 for the system's language), so that stored
// settings keep their meaning; the toolkit of this build numbers its languages differently, and every
// stored number is turned into its identifier here.
#pragma once

#include <cstddef>

namespace Korvel
{

// One language the settings offer: its name as shown (the same in every language), the number the
// setting stores, and the toolkit's identifier.
struct LanguageRow
{
    const wchar_t* mDisplayName;
    long mStored;
    int mToolkit;
};

// The stored number of English, which test mode uses whatever the setting says.
constexpr long kStoredLanguageEnglish = 58;

// The toolkit's language identifier (a wxLanguage) for a stored language number: the system's language
// for 0 and for a number the language choice never stores.
int ToolkitLanguage(long storedLanguage);

// The languages of the settings' choice, in the order shown; the first is the system's language (0).
const LanguageRow* LanguageRows(size_t& count);

} // namespace Korvel
