// The value names of the enumerated attributes, as the host lists them (the sort order of an item's
// children). One per open database, like the table objects.
#pragma once

#include <string>
#include <vector>

namespace Korvel
{

class CDbBackend;

class CDbEnum
{
public:
    explicit CDbEnum(const CDbBackend& backend) : mBackend(backend) {}
    CDbEnum(const CDbEnum&) = delete;
    CDbEnum& operator=(const CDbEnum&) = delete;

    // Appends the names of the attribute's values in value order ("SortingOrder", compared exactly);
    // nothing for any other attribute.
    void GetAttrEnum(const std::wstring& attr, std::vector<std::wstring>& names) const;

private:
    const CDbBackend& mBackend;
};

} // namespace Korvel
