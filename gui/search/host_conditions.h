// The search conditions that only the host knows: items with an icon, of a data type, created or
// modified on, before or after a day, and the placeholder of the query editor's "add" rows. The first
// three compile through the back end's attribute conditions on the Items table, so the back end needs no
// knowledge of them, and they are archived under export keys of their own ("Korvel::CIconCondition",
// "Korvel::CDataTypeCondition", "Korvel::CDateCondition"), so that a search page holding one is saved
// with the workspace like any other. The placeholder is never archived.
//
// Archive fields after the base ISearchCondition: CIconCondition and CDataTypeCondition those of the
// attribute condition they extend, in its order (the data type's display name follows from the id when
// read); CDateCondition the column as a counted UTF-16 text, the day as a
// 64-bit count of seconds since 1970 and the operator as a 32-bit integer.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "storix/condition_archive.h"
#include "storix/search_conditions.h"

namespace Korvel
{

// Items whose icon is the value; a new one has -1, no icon chosen yet.
class CIconCondition : public CAttrConditionLong
{
public:
    CIconCondition();
    CIconCondition(const CIconCondition& other) = default;
    ISearchCondition* Clone() const override;

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& ar, const unsigned int version);
};

// The display name of a data type by its id; empty when no data-type plug-in has that id.
using DataTypeNameSource = std::function<std::wstring(const std::wstring& typeId)>;
// Where CDataTypeCondition finds display names; the host sets it to its plug-in manager at start-up. An
// empty source knows no names.
void SetDataTypeNameSource(DataTypeNameSource source);

// Items of one data type (the id compared without regard to case), with the type's display name.
class CDataTypeCondition : public CAttrConditionString
{
public:
    explicit CDataTypeCondition(const std::wstring& typeId = std::wstring());
    CDataTypeCondition(const CDataTypeCondition& other) = default;
    ISearchCondition* Clone() const override;

    // Sets the id; the name becomes the display name of the plug-in with exactly that id, and stays as
    // it was when there is none.
    void SetDataType(const std::wstring& typeId);
    std::wstring GetDataTypeName() const { return mDataTypeName; }

private:
    std::wstring mDataTypeName;

    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& ar, const unsigned int version);
};

// Items whose creation or modification time falls on a day (0), on or before it (1) or on or after it
// (2; any other value too). The day is a local midnight; a date with a time of day is compiled as the
// day that holds it, after the broken rule is logged.
class CDateCondition : public ISearchCondition
{
public:
    enum Operator : int32_t
    {
        ON_DAY = 0,
        ON_OR_BEFORE = 1,
        ON_OR_AFTER = 2,
    };

    CDateCondition() = default;
    // date: seconds since 1970 of a local midnight.
    CDateCondition(const std::wstring& column, int64_t date);
    CDateCondition(const CDateCondition& other) = default;

    std::wstring Compile(CSearchConditionInfo& info, const CDbBackend& db) const override;
    bool FilterResult(const CSqliteQuery& query) const override;
    ISearchCondition* Clone() const override;
    void Dump() const override;

    std::wstring GetColumn() const { return mCol; }
    int64_t GetDate() const { return mDate; }
    void SetDate(int64_t date) { mDate = date; }
    int32_t GetOperator() const { return mOp; }
    void SetOperator(int32_t op) { mOp = op; }

    // The attribute test the condition compiles to: the column between the day's first and last second
    // (86,399 seconds after the first, also on days when the clocks change), at most the last second or
    // at least the first one. The day is the local day that holds mDate.
    CAttrConditionLong ToAttrCondition() const;

private:
    std::wstring mCol;
    int64_t mDate = 0;
    int32_t mOp = ON_OR_BEFORE;

    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& ar, const unsigned int version);
};

// The mark of the query editor's "  +  " rows: compiles to nothing, keeps no row, has no copy.
class CAddNewCondition : public ISearchCondition
{
public:
    std::wstring Compile(CSearchConditionInfo& info, const CDbBackend& db) const override;
    bool FilterResult(const CSqliteQuery& query) const override;
    ISearchCondition* Clone() const override;
    void Dump() const override;
};

extern CAddNewCondition gAddNewCondition;

// The local midnight that starts the day holding the time, in seconds since 1970.
int64_t LocalMidnight(int64_t time);
// The local midnight of a calendar day (month 1 to 12).
int64_t LocalMidnightOf(int year, int month, int day);

} // namespace Korvel

BOOST_CLASS_EXPORT_KEY2(Korvel::CIconCondition, "Korvel::CIconCondition")
BOOST_CLASS_EXPORT_KEY2(Korvel::CDataTypeCondition, "Korvel::CDataTypeCondition")
BOOST_CLASS_EXPORT_KEY2(Korvel::CDateCondition, "Korvel::CDateCondition")
