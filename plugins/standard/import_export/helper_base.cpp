/*
 * Wraps the back end's object factories and answers whether an item lies in a branch, which the
 * importer helper asks before it adds or purges.
 */
#include "helper_base.h"

#include <algorithm>

#include "logger.h"

namespace Korvel
{

void CHelperBase::CreateItemObject(CAutoDeletePtr<IItem>& holder) const
{
    holder.reset(mDb ? mDb->CreateItemObject() : nullptr);
}

void CHelperBase::CreateIconObject(CAutoDeletePtr<IIcon>& holder) const
{
    holder.reset(mDb ? mDb->CreateIconObject() : nullptr);
}

void CHelperBase::CreateResultInfo(CAutoDeletePtr<IResultInfo>& holder) const
{
    holder.reset(mDb ? mDb->CreateResultInfo() : nullptr);
}

std::wstring CHelperBase::GetDescription(const Result& result) const
{
    CAutoDeletePtr<IResultInfo> info;
    CreateResultInfo(info);
    return info ? info->GetDescription(result) : std::wstring();
}

// An item counts as inside its own branch. mDb is used unchecked once the ids differ, so callers
// must test it first.
bool CHelperBase::LiesInBranchOf(uint32_t itemId, uint32_t ancestor) const
{
    if (itemId == ancestor)
        return true;
    // Without an open database the chain is empty, and the id counts as outside.
    std::vector<uint32_t> chain;
    mDb->GetParentChain(itemId, chain);
    return std::find(chain.begin(), chain.end(), ancestor) != chain.end();
}

} // namespace Korvel
