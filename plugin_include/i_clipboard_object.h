// The record of copied branches as the modules hold it: made by the back end's object factory,
// filled by the host, pasted by the back end, released with Delete.
#pragma once

#include <cstdint>
#include <map>

namespace Korvel
{

class IClipboardObject
{
public:
    enum CopyMode : int32_t
    {
        ITEM_ONLY = 0,     // each chosen item alone
        ENTIRE_BRANCH = 1, // each chosen item with all its descendants
    };

    virtual ~IClipboardObject() = default;
    // Copy and Cut, which fill the record from an open database, are members of CClipboardObject:
    // they need the back end, and the record's codec is built and tested without it.
    virtual std::map<uint32_t, uint32_t> GetIdsMap() const = 0;
    virtual void Delete() = 0;
};

} // namespace Korvel
