// The record of copied branches as the modules hold it: made by the back end's object factory,
// filled by the host, pasted by the back end, released with Delete.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "results.h"

namespace Korvel
{

class IDbBackend;
class IDbProgressSubscriber;

class IClipboardObject
{
public:
    enum CopyMode : int32_t
    {
        ITEM_ONLY = 0,     // each chosen item alone
        ENTIRE_BRANCH = 1, // each chosen item with all its descendants
    };

    virtual ~IClipboardObject() = default;
    // Cut is a member of CClipboardObject only: it needs the back end itself, and the record's codec is
    // built and tested without it.
    virtual std::map<uint32_t, uint32_t> GetIdsMap() const = 0;
    virtual void Delete() = 0;
    // Fills the record from the database open in db, as the back end's own copy does, for a module that
    // holds the back end only through its interfaces (a branch export). Defined in i_db_backend.h: the
    // back end fills the record (IDbBackend::CopyIntoClipboardObject).
    Result Copy(const IDbBackend& db, const std::vector<uint32_t>& ids, CopyMode mode,
                IDbProgressSubscriber* subscriber);
};

} // namespace Korvel
