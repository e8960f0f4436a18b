// The value names of the enumerated attributes.
#include "db_enum.h"

#include "logger.h"

namespace Korvel
{

void CDbEnum::GetAttrEnum(const std::wstring& attr, std::vector<std::wstring>& names) const
{
    KV_ENTRY_ARGS("Korvel::CDbEnum::GetAttrEnum", L"attr=" + attr);
    if (attr == L"SortingOrder")
    {
        names.push_back(L"Sort manually");
        names.push_back(L"Sort alphabetically");
        names.push_back(L"Sort by modification time");
    }
}

} // namespace Korvel
