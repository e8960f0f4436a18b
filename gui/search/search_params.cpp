// The simple search's record as a condition tree, and the texts read back from trees.
#include "search_params.h"

#include "host_conditions.h"
#include "logger.h"
#include "storix/search_conditions.h"

namespace Korvel
{

namespace
{

// The search-mode bits of the text condition.
constexpr uint32_t kModeFullText = 1u << FULL_TEXT;
// The enumerators are bit positions, not masks, hence the shift.
constexpr uint32_t kModeTags = 1u << TAGS;
constexpr uint32_t kModeTitle = 1u << TITLE;

} // namespace

// Builds a new AND tree that the caller owns: status first, then text, then branch and type if
// they are set.
ISearchCondition* SearchParams::ToNewSearchCondition() const
{
    KV_ENTRY_ARGS("Korvel::SearchParams::ToNewSearchCondition", L"mQuery=" + mQuery);
    auto* root = new CCompoundCondition(CCompoundCondition::AND);
    // Normal and revisions without deleted give 1 + 4 = 5. With no box checked the value stays 0;
    // that is not refused here but by the dialog's check.
    int32_t status = 0;
    if (mSearchNormal)
        status |= 1;
    if (mSearchDeleted)
        status |= 2;
    if (mSearchRevisions)
        status |= 4;
    root->Append(new CItemStatusCondition(status));
    uint32_t modes = 0;
    if (mSearchContent)
        modes |= kModeFullText;
    if (mSearchTags)
        modes |= kModeTags;
    if (mSearchTitles)
        modes |= kModeTitle;
    root->Append(new CTextSearchCondition(mQuery, modes));
    // Branch 0 and an empty type mean no restriction, so they add no operand.
    if (mBranchId != 0)
        root->Append(new CBranchCondition(mBranchId, true));
    if (!mDataType.empty())
        root->Append(new CDataTypeCondition(mDataType));
    return root;
}

// Searches depth first and returns the first non-empty query text in operand order, or an empty
// string if there is none.
std::wstring GetFullTextSearchQueryFrom(const ISearchCondition* condition)
{
    if (const auto* compound = dynamic_cast<const CCompoundCondition*>(condition))
    {
        for (const ISearchCondition* operand : compound->GetOperands())
        {
            std::wstring text = GetFullTextSearchQueryFrom(operand);
            if (!text.empty())
                return text;
        }
        return std::wstring();
    }
    if (const auto* text = dynamic_cast<const CTextSearchCondition*>(condition))
        return text->GetQueryText();
    return std::wstring();
}

// Unlike the overload above, this visits every operand and gathers single words; the set drops
// repeats.
void GetFullTextSearchQueryFrom(const ISearchCondition* condition, std::set<std::wstring>& words)
{
    if (const auto* compound = dynamic_cast<const CCompoundCondition*>(condition))
    {
        for (const ISearchCondition* operand : compound->GetOperands())
            GetFullTextSearchQueryFrom(operand, words);
        return;
    }
    const auto* text = dynamic_cast<const CTextSearchCondition*>(condition);
    if (!text)
        return;
    const std::wstring query = text->GetQueryText();
    const std::wstring delimiters = L" (),*;";
    size_t start = 0;
    // After a trailing delimiter start equals the size; substr then gives an empty piece, and the
    // loop ends.
    while (start <= query.size())
    {
        const size_t end = query.find_first_of(delimiters, start);
        const std::wstring piece =
            query.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        // Pieces of one or two characters and the operators in capitals are dropped: "morph* AND
        // (db OR plans)" leaves morph and plans.
        if (piece.size() > 2 && piece != L"OR" && piece != L"AND" && piece != L"NOT")
            words.insert(piece);
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
}

} // namespace Korvel
