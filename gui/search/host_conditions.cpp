// The host's own condition classes, their archive form and the one registration of their export keys.
#include "host_conditions.h"

#include <utility>

#include <boost/archive/text_wiarchive.hpp>
#include <boost/archive/text_woarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>

#include "logger.h"

namespace Korvel
{

namespace
{

DataTypeNameSource& NameSource()
{
    static DataTypeNameSource source;
    return source;
}

constexpr int64_t kLastSecondOfDay = 86399;

} // namespace

CAddNewCondition gAddNewCondition;

int64_t LocalMidnight(int64_t time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

int64_t LocalMidnightOf(int year, int month, int day)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

// ---------------------------------------------------------------------------------------------------

CIconCondition::CIconCondition() : CAttrConditionLong(L"Icon", L"Items", -1, CAttrConditionLong::EQUAL, 0) {}

ISearchCondition* CIconCondition::Clone() const
{
    return new CIconCondition(*this);
}

// The attribute fields are written here rather than through the attribute condition's own base part:
// boost cannot read a class that an archive first met as a base part and later meets through a pointer,
// so a workspace holding an icon condition and a plain numeric condition would not read back.
template <class Archive> void CIconCondition::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<ISearchCondition>(*this);
    ar& mOp;
    CUtf16String attr(mAttr);
    CUtf16String table(mTable);
    ar& attr;
    ar& table;
    ar& mVal;
    ar& mVal2;
}

// ---------------------------------------------------------------------------------------------------

void SetDataTypeNameSource(DataTypeNameSource source)
{
    NameSource() = std::move(source);
}

CDataTypeCondition::CDataTypeCondition(const std::wstring& typeId)
    : CAttrConditionString(L"DataType", L"Items", typeId, CAttrConditionString::EQUAL)
{
    SetDataType(typeId);
}

ISearchCondition* CDataTypeCondition::Clone() const
{
    return new CDataTypeCondition(*this);
}

void CDataTypeCondition::SetDataType(const std::wstring& typeId)
{
    KV_ENTRY_ARGS("Korvel::CDataTypeCondition::SetDataType", L"uuid.wc_str()=" + typeId);
    SetValue(typeId);
    if (!NameSource())
        return;
    const std::wstring name = NameSource()(typeId);
    if (!name.empty())
        mDataTypeName = name;
}

template <class Archive> void CDataTypeCondition::serialize(Archive& ar, const unsigned int)
{
    // The attribute fields by hand, for the reason given with CIconCondition.
    ar& boost::serialization::base_object<ISearchCondition>(*this);
    ar& mOp;
    CUtf16String attr(mAttr);
    CUtf16String table(mTable);
    CUtf16String value(mVal);
    ar& attr;
    ar& table;
    ar& value;
    if constexpr (Archive::is_loading::value)
        SetDataType(GetValue());
}

// ---------------------------------------------------------------------------------------------------

CDateCondition::CDateCondition(const std::wstring& column, int64_t date) : mCol(column), mDate(date)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDateCondition::CDateCondition", L"column=" + column + L", date=" +
                                                                       std::to_wstring(date) + L", op=" +
                                                                       std::to_wstring(mOp));
}

CAttrConditionLong CDateCondition::ToAttrCondition() const
{
    int64_t first = mDate;
    const std::time_t t = static_cast<std::time_t>(mDate);
    std::tm local{};
    localtime_r(&t, &local);
    if (local.tm_hour != 0 || local.tm_min != 0 || local.tm_sec != 0)
    {
        KV_LOG(LOG_UNEXPECTED) << "Assert failed: h==0 && m==0 && s==0";
        first = LocalMidnight(mDate);
    }
    // The attribute conditions hold 32-bit values: days outside their range are clamped to its ends
    // rather than wrapped around to another century.
    const int64_t lowest = INT32_MIN;
    const int64_t highest = static_cast<int64_t>(INT32_MAX) - kLastSecondOfDay;
    const long start = static_cast<long>(first < lowest ? lowest : first > highest ? highest : first);
    const long last = start + kLastSecondOfDay;
    switch (mOp)
    {
    case ON_DAY:
        return CAttrConditionLong(mCol, L"Items", start, CAttrConditionLong::BETWEEN, last);
    case ON_OR_BEFORE:
        return CAttrConditionLong(mCol, L"Items", last, CAttrConditionLong::LESS_OR_EQUAL, 0);
    default:
        return CAttrConditionLong(mCol, L"Items", start, CAttrConditionLong::GREATER_OR_EQUAL, 0);
    }
}

std::wstring CDateCondition::Compile(CSearchConditionInfo& info, const CDbBackend& db) const
{
    KV_ENTRY("Korvel::CDateCondition::Compile");
    const CAttrConditionLong test = ToAttrCondition();
    return test.Compile(info, db);
}

bool CDateCondition::FilterResult(const CSqliteQuery&) const
{
    return true;
}

ISearchCondition* CDateCondition::Clone() const
{
    return new CDateCondition(*this);
}

void CDateCondition::Dump() const
{
    KV_LOG(LOG_DETAIL) << L"mOp=" << std::to_wstring(mOp) << L", mCol=" << mCol << L", mDate="
                       << std::to_wstring(mDate);
}

template <class Archive> void CDateCondition::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<ISearchCondition>(*this);
    CUtf16String column(mCol);
    ar& column;
    ar& mDate;
    ar& mOp;
}

// ---------------------------------------------------------------------------------------------------

std::wstring CAddNewCondition::Compile(CSearchConditionInfo&, const CDbBackend&) const
{
    return std::wstring();
}

bool CAddNewCondition::FilterResult(const CSqliteQuery&) const
{
    return false;
}

ISearchCondition* CAddNewCondition::Clone() const
{
    return nullptr;
}

void CAddNewCondition::Dump() const
{
    KV_ENTRY("Korvel::CAddNewCondition::Dump");
}

} // namespace Korvel

// The one registration of the host's export keys, for every archive whose header is included above.
BOOST_CLASS_EXPORT_IMPLEMENT(Korvel::CIconCondition)
BOOST_CLASS_EXPORT_IMPLEMENT(Korvel::CDataTypeCondition)
BOOST_CLASS_EXPORT_IMPLEMENT(Korvel::CDateCondition)
