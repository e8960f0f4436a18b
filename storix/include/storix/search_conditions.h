// Search conditions: a search is a tree of these objects. The host builds trees (quick search, search
// dialog, query editor), keeps them in its result pages and its saved workspace, and hands them to the
// back end, which compiles a tree into SQL and then asks the tree, row by row, whether a result row
// belongs to the result. How trees are archived is in condition_archive.h.
//
// Ownership: a compound owns its operands, a text condition owns its inner compound; everything else is
// held by value. A tree belongs to whoever created its root. Nothing here validates operators, modes,
// masks or names: the compiler reports values out of range when the tree is compiled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "search_mode.h"
#include "storix_api.h"

namespace boost
{
namespace serialization
{
class access;
} // namespace serialization
} // namespace boost

namespace Korvel
{

class CSqliteQuery;
class CSearchConditionInfo;
class CDbBackend;
class CCompoundCondition;

class STORIX_API ISearchCondition
{
public:
    ISearchCondition() = default;
    ISearchCondition(const ISearchCondition& other) = default;
    ISearchCondition& operator=(const ISearchCondition& other) = default;
    virtual ~ISearchCondition();

    // The condition as an SQL boolean expression over rows of Items; may add statements, views, columns
    // and tables to the context. Failures are thrown as Result.
    virtual std::wstring Compile(CSearchConditionInfo& info, const CDbBackend& db) const = 0;
    // Asked once for every result row while the query stands on it: true keeps the row.
    virtual bool FilterResult(const CSqliteQuery& query) const = 0;
    // A new, independent copy of the whole condition, owned by the caller.
    virtual ISearchCondition* Clone() const = 0;
    // Writes the condition to the log.
    virtual void Dump() const = 0;

    // Columns ("Table.Column") that result rows must carry and tables to join; only the root's lists
    // are consulted for columns. Entries keep their order, duplicates included; they are checked when
    // the tree is compiled. The forms without an argument empty the list.
    ISearchCondition& NeedAttr(const std::wstring& attr);
    ISearchCondition& NeedAttr();
    ISearchCondition& NeedTable(const std::wstring& table);
    ISearchCondition& NeedTable();
    const std::vector<std::wstring>& GetNeededAttr() const;
    const std::vector<std::wstring>& GetNeededTables() const;

protected:
    std::vector<std::wstring> mNeededAttrs;
    std::vector<std::wstring> mNeededTables;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// One search text in one mode.
class STORIX_API CTextSearchPartialCondition : public ISearchCondition
{
public:
    CTextSearchPartialCondition() = default;
    CTextSearchPartialCondition(const std::wstring& text, SearchMode mode);
    CTextSearchPartialCondition(const CTextSearchPartialCondition& other) = default;
    CTextSearchPartialCondition& operator=(const CTextSearchPartialCondition& other) = default;

    std::wstring Compile(CSearchConditionInfo& info, const CDbBackend& db) const override;
    bool FilterResult(const CSqliteQuery& query) const override;
    ISearchCondition* Clone() const override;
    void Dump() const override;

    std::wstring GetQueryText() const { return mFtsQuery; }
    SearchMode GetSearchMode() const { return mMode; }
    void SetQueryText(const std::wstring& text) { mFtsQuery = text; }
    void SetSearchMode(SearchMode mode) { mMode = mode; }

protected:
    std::wstring mFtsQuery;
    SearchMode mMode = FULL_TEXT;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// One search text in a set of modes: bit i of the mode set stands for SearchMode i (bits 0 to 4 count).
// It is compiled as an inner OR of one partial condition per set bit, which always exists and always
// follows the text and the mode set.
class STORIX_API CTextSearchCondition : public ISearchCondition
{
public:
    CTextSearchCondition();
    CTextSearchCondition(const std::wstring& text, uint32_t modes);
    CTextSearchCondition(const CTextSearchCondition& other);
    CTextSearchCondition& operator=(const CTextSearchCondition& other);
    ~CTextSearchCondition() override;

    std::wstring Compile(CSearchConditionInfo& info, const CDbBackend& db) const override;
    bool FilterResult(const CSqliteQuery& query) const override;
    ISearchCondition* Clone() const override;
    void Dump() const override;

    std::wstring GetQueryText() const { return mFtsQuery; }
    uint32_t GetSearchMode() const { return mModes; }
    // Also passes the text to every partial condition of the inner compound.
    void SetQueryText(const std::wstring& text);
    // Rebuilds the inner compound.
    void SetSearchMode(uint32_t modes);
    // The inner OR, for reading only.
    const CCompoundCondition& GetCompound() const { return *mCompCond; }

protected:
    std::wstring mFtsQuery;
    uint32_t mModes = 1;
    CCompoundCondition* mCompCond = nullptr;

private:
    void InitCompoundCond();

    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Item states: 1 normal, 2 deleted (in the recycle bin), 4 revision; the mask is any combination.
class STORIX_API CItemStatusCondition : public ISearchCondition
{
public:
    CItemStatusCondition() = default;
    explicit CItemStatusCondition(int32_t status);
    CItemStatusCondition(const CItemStatusCondition& other) = default;
    CItemStatusCondition& operator=(const CItemStatusCondition& other) = default;

    std::wstring Compile(CSearchConditionInfo& info, const CDbBackend& db) const override;
    bool FilterResult(const CSqliteQuery& query) const override;
    ISearchCondition* Clone() const override;
    void Dump() const override;

    int32_t GetStatus() const { return mItemStatus; }
    void SetStatus(int32_t status) { mItemStatus = status; }

protected:
    int32_t mItemStatus = 1;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A branch of the tree: the direct children of an item, or (deep) the item and all its descendants.
// The item 0, the root, means no restriction.
class STORIX_API CBranchCondition : public ISearchCondition
{
public:
    CBranchCondition() = default;
    CBranchCondition(uint32_t itemId, bool deep);
    CBranchCondition(const CBranchCondition& other) = default;
    CBranchCondition& operator=(const CBranchCondition& other) = default;

    std::wstring Compile(CSearchConditionInfo& info, const CDbBackend& db) const override;
    bool FilterResult(const CSqliteQuery& query) const override;
    ISearchCondition* Clone() const override;
    void Dump() const override;

    uint32_t GetItem() const { return mSearchIn; }
    bool IsDeep() const { return mDeep; }
    void SetItem(uint32_t itemId) { mSearchIn = itemId; }
    void SetDeep(bool deep) { mDeep = deep; }

protected:
    uint32_t mSearchIn = 0;
    bool mDeep = false;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A numeric column compared with a value. The values are 32-bit in the database and in archives; the
// interface takes long as the host passes it.
class STORIX_API CAttrConditionLong : public ISearchCondition
{
public:
    enum Operator : int32_t
    {
        EQUAL = 1,
        NOT_EQUAL = 2,
        LESS = 3,
        LESS_OR_EQUAL = 4,
        GREATER = 5,
        GREATER_OR_EQUAL = 6,
        BETWEEN = 7, // from the value to the second value, both included
    };

    CAttrConditionLong() = default;
    CAttrConditionLong(const std::wstring& attr, const std::wstring& table, long value, Operator op,
                       long value2 = 0);
    CAttrConditionLong(const CAttrConditionLong& other) = default;
    CAttrConditionLong& operator=(const CAttrConditionLong& other) = default;

    std::wstring Compile(CSearchConditionInfo& info, const CDbBackend& db) const override;
    bool FilterResult(const CSqliteQuery& query) const override;
    ISearchCondition* Clone() const override;
    void Dump() const override;

    std::wstring GetAttr() const { return mAttr; }
    std::wstring GetTable() const { return mTable; }
    long GetValue() const { return mVal; }
    long GetValue2() const { return mVal2; }
    Operator GetOperator() const { return mOp; }
    void SetValue(long value) { mVal = static_cast<int32_t>(value); }
    void SetValue2(long value) { mVal2 = static_cast<int32_t>(value); }
    void SetOperator(Operator op) { mOp = op; }

protected:
    Operator mOp = static_cast<Operator>(0);
    std::wstring mAttr;  // column, unqualified
    std::wstring mTable;
    int32_t mVal = 0;
    int32_t mVal2 = 0; // upper bound of BETWEEN; ignored by the other operators

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A text column compared with a text; every operator ignores letter case.
class STORIX_API CAttrConditionString : public ISearchCondition
{
public:
    enum Operator : int32_t
    {
        EQUAL = 1,
        NOT_EQUAL = 2,
        CONTAINS = 3,
    };

    CAttrConditionString() = default;
    CAttrConditionString(const std::wstring& attr, const std::wstring& table, const std::wstring& value,
                         Operator op);
    CAttrConditionString(const CAttrConditionString& other) = default;
    CAttrConditionString& operator=(const CAttrConditionString& other) = default;

    std::wstring Compile(CSearchConditionInfo& info, const CDbBackend& db) const override;
    bool FilterResult(const CSqliteQuery& query) const override;
    ISearchCondition* Clone() const override;
    void Dump() const override;

    std::wstring GetAttr() const { return mAttr; }
    std::wstring GetTable() const { return mTable; }
    std::wstring GetValue() const { return mVal; }
    Operator GetOperator() const { return mOp; }
    void SetValue(const std::wstring& value) { mVal = value; }
    void SetOperator(Operator op) { mOp = op; }

protected:
    Operator mOp = static_cast<Operator>(0);
    std::wstring mAttr;
    std::wstring mTable;
    std::wstring mVal;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// AND or OR of sub-conditions, in the order appended. Not copyable: duplicate it with Clone, which
// leaves the copy's needed-lists empty.
class STORIX_API CCompoundCondition : public ISearchCondition
{
public:
    enum Operator : int32_t
    {
        AND = 1,
        OR = 2,
    };

    CCompoundCondition() = default;
    explicit CCompoundCondition(Operator op);
    CCompoundCondition(const CCompoundCondition&) = delete;
    CCompoundCondition& operator=(const CCompoundCondition&) = delete;
    ~CCompoundCondition() override;

    std::wstring Compile(CSearchConditionInfo& info, const CDbBackend& db) const override;
    // Asks the operands in order and stops at the first that decides: an AND of none keeps the row,
    // an OR of none drops it.
    bool FilterResult(const CSqliteQuery& query) const override;
    ISearchCondition* Clone() const override;
    // No line of its own: each operand's Dump in order.
    void Dump() const override;

    Operator GetOperator() const { return mOp; }
    void SetOperator(Operator op) { mOp = op; }
    std::vector<ISearchCondition*>& GetOperands() { return mOperands; }
    const std::vector<ISearchCondition*>& GetOperands() const { return mOperands; }
    // Takes ownership of the condition and adds it at the end.
    void Append(ISearchCondition* condition);
    // Deletes the condition and takes it out of this compound or of a compound nested in it (first
    // match, direct operands first). Returns false, deleting nothing, when it is not found. The inner
    // compounds of text conditions are not searched.
    bool Remove(ISearchCondition* condition);

protected:
    Operator mOp = static_cast<Operator>(0);
    std::vector<ISearchCondition*> mOperands;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace Korvel
