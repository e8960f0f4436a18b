// The rules of the web-page import windows that need no window: when an import button may be used, and
// what the report says about an object that did not come along.
#pragma once

#include <string>

namespace Korvel
{

// An import button is used exactly when its field holds any text (taken as it stands, not trimmed).
inline bool ImportSourceChosen(const std::wstring& fieldText)
{
    return !fieldText.empty();
}

// The notice of a failed object, untranslated: an address of a server ("p://" in it, web and
// file-transfer addresses) was not local; anything else could not be found.
const char* FailedObjectNotice(const std::wstring& object);

// True when the progress window's label must change to show text.
inline bool ProgressLabelChanges(const std::wstring& shown, const std::wstring& text)
{
    return shown != text;
}

} // namespace Korvel
