/*
 * Picks a failed object's notice by its text alone.
 */
#include "html_import_rules.h"

namespace Korvel
{

const char* FailedObjectNotice(const std::wstring& object)
{
    // Static literals, not to be freed.
    return object.find(L"p://") != std::wstring::npos ? "Object not local." : "Object could not be found.";
}

} // namespace Korvel
