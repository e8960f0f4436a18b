// Compile bodies for programs that build the condition classes without the back end (the archive
// reader under the sanitizers): they only read and write trees, so compiling is refused.
#include "search_conditions.h"

#include "raise.h"

namespace Korvel
{

#define KV_NO_COMPILE(Class)                                                                                 \
    std::wstring Class::Compile(CSearchConditionInfo&, const CDbBackend&) const                              \
    {                                                                                                        \
        KV_RAISE(Result(ERR_NOT_IMPLEMENTED));                                                               \
    }

KV_NO_COMPILE(CTextSearchPartialCondition)
KV_NO_COMPILE(CTextSearchCondition)
KV_NO_COMPILE(CItemStatusCondition)
KV_NO_COMPILE(CBranchCondition)
KV_NO_COMPILE(CAttrConditionLong)
KV_NO_COMPILE(CAttrConditionString)
KV_NO_COMPILE(CCompoundCondition)

#undef KV_NO_COMPILE

} // namespace Korvel
