// The English message of every result code, as the user sees it. The host constructs CResultInfo
// objects directly; a module asks the back end's object factory for an IResultInfo.
#pragma once

#include <string>

#include "results.h"
#include "storix_api.h"

namespace Korvel
{

class STORIX_API CResultInfo : public IResultInfo
{
public:
    // The English message of the result; never fails.
    std::wstring GetDescription(const Result& result) const override;
    void Delete() override;
};

} // namespace Korvel
