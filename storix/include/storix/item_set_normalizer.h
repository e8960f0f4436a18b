// Reduces a selection of items to the roots of its branches, so that a copy or cut takes no item
// twice: an id that lies inside the branch of another selected id is dropped, whatever the order in
// which the two were added.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "results.h"
#include "storix_api.h"

namespace Korvel
{

class CDbBackend;

class STORIX_API CItemSetNormalizer
{
public:
    explicit CItemSetNormalizer(CDbBackend& db) : mDb(&db) {}

    // Adds the id and, to the set of all children, its descendants of every status. 0, or the failure of the
    // walk (ERR_NOT_FOUND (1032) for a missing item, ERR_RECURSION (1034) for a branch deeper than 200
    // levels).
    Result AddItem(uint32_t itemId);
    // Appends the added ids that are no descendant of another added id, in the order added; an id
    // added twice comes out twice.
    void GetResult(std::vector<uint32_t>& roots) const;
    const std::set<uint32_t>& GetAllChildren() const { return mAllChildren; }

private:
    CDbBackend* mDb;
    std::vector<uint32_t> mAdded;
    std::set<uint32_t> mAllChildren;
};

} // namespace Korvel
