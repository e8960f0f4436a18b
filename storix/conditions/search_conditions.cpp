// Construction, copying, cloning, row filtering and dumping of the search conditions.
#include "search_conditions.h"

#include <memory>

#include "logger.h"
#include "raise.h"

namespace Korvel
{

// CCompoundCondition deletes its operands through pointers to this base, so destruction has to
// dispatch to the derived class.
ISearchCondition::~ISearchCondition() = default;

// Appends without looking for duplicates and returns the condition itself, so that calls can be
// chained.
ISearchCondition& ISearchCondition::NeedAttr(const std::wstring& attr)
{
    KV_DETAIL_ENTRY("Korvel::ISearchCondition::NeedAttr");
    mNeededAttrs.push_back(attr);
    return *this;
}

// Called without a name, NeedAttr empties the list instead of adding to it.
ISearchCondition& ISearchCondition::NeedAttr()
{
    KV_DETAIL_ENTRY("Korvel::ISearchCondition::NeedAttr");
    mNeededAttrs.clear();
    return *this;
}

// The name is stored unchecked. The attribute conditions test it when they compile: a name that
// fails raises ERR_ARGUMENT there, and each accepted one becomes a join to Items, so a name added
// twice is joined twice.
ISearchCondition& ISearchCondition::NeedTable(const std::wstring& table)
{
    KV_DETAIL_ENTRY("Korvel::ISearchCondition::NeedTable");
    mNeededTables.push_back(table);
    return *this;
}

ISearchCondition& ISearchCondition::NeedTable()
{
    KV_DETAIL_ENTRY("Korvel::ISearchCondition::NeedTable");
    mNeededTables.clear();
    return *this;
}

const std::vector<std::wstring>& ISearchCondition::GetNeededAttr() const
{
    return mNeededAttrs;
}

// Gives a reference to the member itself: later NeedTable calls show through it, and it must not
// outlive the condition.
const std::vector<std::wstring>& ISearchCondition::GetNeededTables() const
{
    return mNeededTables;
}

// ---------------------------------------------------------------------------------------------------

CTextSearchPartialCondition::CTextSearchPartialCondition(const std::wstring& text, SearchMode mode)
    : mFtsQuery(text), mMode(mode)
{
}

// The MATCH or comparison that Compile writes has already selected the rows, so none is turned
// away afterwards.
bool CTextSearchPartialCondition::FilterResult(const CSqliteQuery&) const
{
    return true;
}

// The caller owns the copy, usually by handing it on to a compound's Append.
ISearchCondition* CTextSearchPartialCondition::Clone() const
{
    KV_DETAIL_ENTRY("Korvel::CTextSearchPartialCondition::Clone");
    return new CTextSearchPartialCondition(*this);
}

void CTextSearchPartialCondition::Dump() const
{
    KV_DETAIL_ENTRY("Korvel::CTextSearchPartialCondition::Dump");
    // The search text is content of the database, kept out of the log while that is encrypted.
    KV_LOG(LOG_DETAIL) << L"mFtsQuery=" << (IsLogContentMasked() ? MaskedForLog(mFtsQuery) : mFtsQuery)
                       << L", mMode=" << static_cast<int>(mMode);
}

// ---------------------------------------------------------------------------------------------------

CTextSearchCondition::CTextSearchCondition()
{
    // InitCompoundCond deletes whatever mCompCond points to, so the pointer must already be null
    // here.
    InitCompoundCond();
}

CTextSearchCondition::CTextSearchCondition(const std::wstring& text, uint32_t modes)
    : mFtsQuery(text), mModes(modes)
{
    InitCompoundCond();
}

// The compound is cloned, not shared, because each condition deletes its own in the destructor.
// The cast holds since a compound's Clone makes a CCompoundCondition.
CTextSearchCondition::CTextSearchCondition(const CTextSearchCondition& other)
    : ISearchCondition(other), mFtsQuery(other.mFtsQuery), mModes(other.mModes),
      mCompCond(static_cast<CCompoundCondition*>(other.mCompCond->Clone()))
{
}

CTextSearchCondition& CTextSearchCondition::operator=(const CTextSearchCondition& other)
{
    // Saves work only: as the clone is made before the old compound is deleted, self-assignment
    // would come out right without it.
    if (this == &other)
        return *this;
    // Clone first: should it fail, this condition keeps its own compound.
    std::unique_ptr<CCompoundCondition> compound(static_cast<CCompoundCondition*>(other.mCompCond->Clone()));
    ISearchCondition::operator=(other);
    mFtsQuery = other.mFtsQuery;
    mModes = other.mModes;
    // From here on nothing can throw, so mCompCond is never left pointing to the deleted compound.
    delete mCompCond;
    mCompCond = compound.release();
    return *this;
}

CTextSearchCondition::~CTextSearchCondition()
{
    delete mCompCond;
}

// Builds the compound anew from mFtsQuery and mModes, with one partial condition for each mode bit
// that is set. They are joined by OR, so an item found in one mode is enough. Pointers to the
// earlier operands are invalid afterwards.
void CTextSearchCondition::InitCompoundCond()
{
    KV_DETAIL_ENTRY("Korvel::CTextSearchCondition::InitCompoundCond");
    std::unique_ptr<CCompoundCondition> compound(new CCompoundCondition(CCompoundCondition::OR));
    for (uint32_t mode = 0; mode <= DATA_TYPE; ++mode)
    {
        // Bit n stands for the mode of value n: mModes 5 (binary 101) gives operands for the modes
        // 0 and 2. Bits above DATA_TYPE are ignored, and with no usable bit the compound stays
        // empty, which its Compile refuses with ERR_MISSING_OPERAND.
        if (mModes & (1u << mode))
            compound->Append(new CTextSearchPartialCondition(mFtsQuery, static_cast<SearchMode>(mode)));
    }
    // Null when a constructor calls; set when SetSearchMode does. The old compound goes only after
    // the new one is complete.
    if (mCompCond)
    {
        KV_LOG(LOG_DETAIL) << L"delete old";
        delete mCompCond;
    }
    mCompCond = compound.release();
}

void CTextSearchCondition::SetQueryText(const std::wstring& text)
{
    KV_ENTRY("Korvel::CTextSearchCondition::SetQueryText");
    mFtsQuery = text;
    // Each operand holds its own copy of the text, so changing mFtsQuery alone would leave the
    // compiled search as it was. The unchecked cast relies on InitCompoundCond putting nothing but
    // partial conditions into this compound.
    for (ISearchCondition* operand : mCompCond->GetOperands())
        static_cast<CTextSearchPartialCondition*>(operand)->SetQueryText(text);
}

void CTextSearchCondition::SetSearchMode(uint32_t modes)
{
    KV_ENTRY("Korvel::CTextSearchCondition::SetSearchMode");
    // Must be set before the rebuild, which reads it. The current query text carries over.
    mModes = modes;
    InitCompoundCond();
}

bool CTextSearchCondition::FilterResult(const CSqliteQuery& query) const
{
    return mCompCond->FilterResult(query);
}

ISearchCondition* CTextSearchCondition::Clone() const
{
    KV_DETAIL_ENTRY("Korvel::CTextSearchCondition::Clone");
    return new CTextSearchCondition(*this);
}

void CTextSearchCondition::Dump() const
{
    KV_DETAIL_ENTRY("Korvel::CTextSearchCondition::Dump");
    KV_LOG(LOG_DETAIL) << L"mModes=" << static_cast<unsigned>(mModes);
    mCompCond->Dump();
}

// ---------------------------------------------------------------------------------------------------

CItemStatusCondition::CItemStatusCondition(int32_t status) : mItemStatus(status)
{
}

// The status test is wholly in the SQL from Compile, which accepts combinations of the bits 1, 2
// and 4.
bool CItemStatusCondition::FilterResult(const CSqliteQuery&) const
{
    return true;
}

ISearchCondition* CItemStatusCondition::Clone() const
{
    KV_DETAIL_ENTRY("Korvel::CItemStatusCondition::Clone");
    return new CItemStatusCondition(*this);
}

void CItemStatusCondition::Dump() const
{
    KV_DETAIL_ENTRY("Korvel::CItemStatusCondition::Dump");
    KV_LOG(LOG_DETAIL) << L"mItemStatus=" << static_cast<int>(mItemStatus);
}

// ---------------------------------------------------------------------------------------------------

CBranchCondition::CBranchCondition(uint32_t itemId, bool deep) : mSearchIn(itemId), mDeep(deep)
{
}

// Also fits the item id 0, for which Compile gives an empty text that a compound skips: no
// restriction at all.
bool CBranchCondition::FilterResult(const CSqliteQuery&) const
{
    return true;
}

ISearchCondition* CBranchCondition::Clone() const
{
    KV_DETAIL_ENTRY("Korvel::CBranchCondition::Clone");
    return new CBranchCondition(*this);
}

void CBranchCondition::Dump() const
{
    KV_DETAIL_ENTRY("Korvel::CBranchCondition::Dump");
    KV_LOG(LOG_DETAIL) << L"mSearchIn=" << static_cast<unsigned>(mSearchIn) << L", mDeep=" << (mDeep ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------------

CAttrConditionLong::CAttrConditionLong(const std::wstring& attr, const std::wstring& table, long value,
                                       Operator op, long value2)
    : mOp(op), mAttr(attr), mTable(table), mVal(static_cast<int32_t>(value)),
      mVal2(static_cast<int32_t>(value2))
{
}

bool CAttrConditionLong::FilterResult(const CSqliteQuery&) const
{
    return true;
}

ISearchCondition* CAttrConditionLong::Clone() const
{
    KV_DETAIL_ENTRY("Korvel::CAttrConditionLong::Clone");
    return new CAttrConditionLong(*this);
}

void CAttrConditionLong::Dump() const
{
    KV_DETAIL_ENTRY("Korvel::CAttrConditionLong::Dump");
    // mVal2 is logged for every operator, though Compile uses it with BETWEEN only.
    KV_LOG(LOG_DETAIL) << L"mOp=" << static_cast<int>(mOp) << L", mAttr=" << mAttr << L", mTable=" << mTable
                       << L", mVal=" << static_cast<int>(mVal) << L", mVal2=" << static_cast<int>(mVal2);
}

// ---------------------------------------------------------------------------------------------------

CAttrConditionString::CAttrConditionString(const std::wstring& attr, const std::wstring& table,
                                           const std::wstring& value, Operator op)
    : mOp(op), mAttr(attr), mTable(table), mVal(value)
{
}

bool CAttrConditionString::FilterResult(const CSqliteQuery&) const
{
    return true;
}

ISearchCondition* CAttrConditionString::Clone() const
{
    KV_DETAIL_ENTRY("Korvel::CAttrConditionString::Clone");
    return new CAttrConditionString(*this);
}

void CAttrConditionString::Dump() const
{
    KV_DETAIL_ENTRY("Korvel::CAttrConditionString::Dump");
    KV_LOG(LOG_DETAIL) << L"mOp=" << static_cast<int>(mOp) << L", mAttr=" << mAttr << L", mTable=" << mTable
                       << L", mVal=" << (IsLogContentMasked() ? MaskedForLog(mVal) : mVal);
}

// ---------------------------------------------------------------------------------------------------

CCompoundCondition::CCompoundCondition(Operator op) : mOp(op)
{
}

// Deleting the operands takes nested compounds down with them, so a condition may stand in one
// compound only, and only once.
CCompoundCondition::~CCompoundCondition()
{
    for (ISearchCondition* operand : mOperands)
        delete operand;
}

// Takes ownership: the condition must come from new and must not be null, since the loops over the
// operands call through each pointer untested.
void CCompoundCondition::Append(ISearchCondition* condition)
{
    // Should the vector fail to grow, the condition is still deleted: the caller has handed it over.
    std::unique_ptr<ISearchCondition> owned(condition);
    mOperands.push_back(condition);
    owned.release();
}

// Looks for this very object, not an equal one, first among the direct operands and then down
// through nested compounds. On true the object is deleted and the caller's pointer is dead; on
// false nothing has changed.
bool CCompoundCondition::Remove(ISearchCondition* condition)
{
    KV_ENTRY("Korvel::CCompoundCondition::Remove");
    for (auto it = mOperands.begin(); it != mOperands.end(); ++it)
    {
        if (*it == condition)
        {
            delete *it;
            // Erasing invalidates the iterator, so the loop has to be left at once.
            mOperands.erase(it);
            return true;
        }
    }
    for (ISearchCondition* operand : mOperands)
    {
        // Only compounds are descended into; the partial conditions inside a CTextSearchCondition
        // are not reached. A nested compound that loses its last operand stays in place, and its
        // Compile then raises ERR_MISSING_OPERAND.
        auto* compound = dynamic_cast<CCompoundCondition*>(operand);
        if (compound && compound->Remove(condition))
            return true;
    }
    return false;
}

// Stops at the first operand that decides: for OR one that keeps the row, for AND one that rejects
// it. With the answers false, true, true an OR ends at the second operand and an AND at the first.
bool CCompoundCondition::FilterResult(const CSqliteQuery& query) const
{
    for (const ISearchCondition* operand : mOperands)
    {
        const bool keep = operand->FilterResult(query);
        if (mOp == OR && keep)
            return true;
        if (mOp == AND && !keep)
            return false;
    }
    // No operand has decided: under AND all kept the row, under OR none did. Without operands AND
    // therefore keeps the row and OR rejects it.
    return mOp != OR;
}

ISearchCondition* CCompoundCondition::Clone() const
{
    KV_DETAIL_ENTRY("Korvel::CCompoundCondition::Clone");
    // The needed-lists stay behind on purpose: a copy of a compound starts without them.
    std::unique_ptr<CCompoundCondition> copy(new CCompoundCondition(mOp));
    // Copies the whole tree, as nested compounds clone their own operands. If one Clone throws,
    // the unique_ptr deletes the copies made so far.
    for (const ISearchCondition* operand : mOperands)
        copy->Append(operand->Clone());
    return copy.release();
}

void CCompoundCondition::Dump() const
{
    KV_DETAIL_ENTRY("Korvel::CCompoundCondition::Dump");
    // Goes depth first in the order of appending; the operator of the compound itself is not
    // logged.
    for (const ISearchCondition* operand : mOperands)
        operand->Dump();
}

} // namespace Korvel
