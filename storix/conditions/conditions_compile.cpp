// Compiling the search conditions into SQL.
#include "search_conditions.h"

#include "logger.h"
#include "raise.h"

namespace Korvel
{

// The condition compiler fills these bodies.

std::wstring CTextSearchPartialCondition::Compile(CSearchConditionInfo&, const CDbBackend&) const
{
    KV_ENTRY("Korvel::CTextSearchPartialCondition::Compile");
    KV_RAISE(Result(ERR_NOT_IMPLEMENTED));
}

std::wstring CTextSearchCondition::Compile(CSearchConditionInfo&, const CDbBackend&) const
{
    KV_ENTRY("Korvel::CTextSearchCondition::Compile");
    KV_RAISE(Result(ERR_NOT_IMPLEMENTED));
}

std::wstring CItemStatusCondition::Compile(CSearchConditionInfo&, const CDbBackend&) const
{
    KV_ENTRY("Korvel::CItemStatusCondition::Compile");
    KV_RAISE(Result(ERR_NOT_IMPLEMENTED));
}

std::wstring CBranchCondition::Compile(CSearchConditionInfo&, const CDbBackend&) const
{
    KV_ENTRY("Korvel::CBranchCondition::Compile");
    KV_RAISE(Result(ERR_NOT_IMPLEMENTED));
}

std::wstring CAttrConditionLong::Compile(CSearchConditionInfo&, const CDbBackend&) const
{
    KV_ENTRY("Korvel::CAttrConditionLong::Compile");
    KV_RAISE(Result(ERR_NOT_IMPLEMENTED));
}

std::wstring CAttrConditionString::Compile(CSearchConditionInfo&, const CDbBackend&) const
{
    KV_ENTRY("Korvel::CAttrConditionString::Compile");
    KV_RAISE(Result(ERR_NOT_IMPLEMENTED));
}

std::wstring CCompoundCondition::Compile(CSearchConditionInfo&, const CDbBackend&) const
{
    KV_ENTRY("Korvel::CCompoundCondition::Compile");
    KV_RAISE(Result(ERR_NOT_IMPLEMENTED));
}

} // namespace Korvel
