// The query editor's rules without a window: row sentences, the Add menu's offers and new conditions,
// and the check-box rules of the text and status editors.
#include "query_rules.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "host_conditions.h"
#include "storix/search_conditions.h"

namespace Korvel
{

namespace
{

// The format's "%s" or "%d" placeholders replaced by the arguments in turn, in one pass, so that a
// placeholder inside an argument (a typed query) stays as typed.
std::wstring Format(const std::wstring& format, const std::vector<std::wstring>& args)
{
    // The arguments are taken by position, whatever letter follows the percent sign, so a
    // translated format must keep its placeholders in the order of the original. "Item is %s" with
    // one argument "deleted" gives "Item is deleted".
    std::wstring out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i)
    {
        // A placeholder left over after the last argument, a percent sign at the very end and one
        // before another letter are all copied unchanged. The length test must come before the
        // look at the next character.
        if (next < args.size() && format[i] == L'%' && i + 1 < format.size() &&
            (format[i + 1] == L's' || format[i + 1] == L'd'))
        {
            out += args[next++];
            // Steps over the letter of the placeholder; the loop's own increment steps over the
            // percent sign.
            ++i;
        }
        else
            out += format[i];
    }
    return out;
}

std::wstring Format(const std::wstring& format, const std::wstring& a)
{
    return Format(format, std::vector<std::wstring>{a});
}

bool IsSkippedColumn(const std::wstring& column)
{
    // The comparison is exact and case-sensitive, so a column whose name differs only in case
    // would be offered in the menu.
    static const wchar_t* const kSkipped[] = {L"Status",     L"ItemId", L"ParentId",   L"KeyText",     L"Formatting",
                                              L"Icon",       L"IsTemplate", L"DataType", L"SortingOrder"};
    for (const wchar_t* name : kSkipped)
        if (column == name)
            return true;
    return false;
}

RowLook Compound(const CCompoundCondition& c, const Translate& tr)
{
    RowLook look;
    look.bold = true;
    // The count covers the direct operands only; a nested compound counts as one, and the tree's
    // "+" row is not an operand.
    const std::wstring count = std::to_wstring(c.GetOperands().size());
    if (c.GetOperator() == CCompoundCondition::AND)
        look.text = Format(tr(L"All of the following %d conditions"), count) + L" ('" +
                    Capitalised(tr(L"and")) + L"')";
    else if (c.GetOperator() == CCompoundCondition::OR)
        look.text = Format(tr(L"Any of the following %d conditions"), count) + L" ('" +
                    Capitalised(tr(L"or")) + L"')";
    else
        look.known = false;
    // For any other operator the text stays empty and known is false, which makes the tree refuse
    // the row.
    return look;
}

} // namespace

std::wstring Capitalised(const std::wstring& word)
{
    std::wstring out = word;
    // Letters after the first are lowered too, so "AND" and "and" both become "And" whatever case
    // the translation uses.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = i == 0 ? static_cast<wchar_t>(std::towupper(out[i])) : static_cast<wchar_t>(std::towlower(out[i]));
    return out;
}

std::wstring JoinParts(const std::vector<std::wstring>& words, const Translate& tr)
{
    std::wstring out;
    for (size_t i = 0; i < words.size(); ++i)
    {
        // The separator goes in front of every word but the first: one word stays bare, and three
        // give "content, or tags, or title". An empty list gives an empty string.
        if (i > 0)
            out += L", " + tr(L"or") + L" ";
        out += words[i];
    }
    return out;
}

unsigned char RaisedComponent(unsigned char component)
{
    // The sum is computed as int, so it is capped before it is narrowed: 200 + 80 = 280 becomes
    // 255, where an unsigned char alone would wrap to 24.
    return static_cast<unsigned char>(std::min(255, component + 80));
}

RowLook QueryRowLook(const ISearchCondition& condition, const Translate& tr, const BranchTitleSource& branch,
                     const DateText& date)
{
    RowLook look;
    // The class of the condition is found by trying one cast after another, and the first match
    // decides. A new condition class needs its own branch here, or its row falls through to the
    // end and is refused.
    if (const auto* c = dynamic_cast<const CCompoundCondition*>(&condition))
        return Compound(*c, tr);
    if (const auto* c = dynamic_cast<const CTextSearchCondition*>(&condition))
    {
        std::vector<std::wstring> parts;
        // The mode is a bit mask, built the same way by TextModeFromBoxes: 1 is content, 2 is
        // tags, 8 is title. Mode 10 therefore reads "tags, or title"; a bit outside these three
        // adds no word.
        const uint32_t modes = c->GetSearchMode();
        if (modes & 1)
            parts.push_back(tr(L"content"));
        if (modes & 2)
            parts.push_back(tr(L"tags"));
        if (modes & 8)
            parts.push_back(tr(L"title"));
        const std::wstring format = tr(L"The text '%s' is found in the %s");
        look.text = Format(format, {c->GetQueryText(), JoinParts(parts, tr)});
        look.colour = RowColour::Text;
        return look;
    }
    if (const auto* c = dynamic_cast<const CItemStatusCondition*>(&condition))
    {
        // The bits match StatusFromBoxes: 1 normal, 2 deleted, 4 revision. A mask of 5 reads
        // "normal, or revision".
        std::vector<std::wstring> parts;
        if (c->GetStatus() & 1)
            parts.push_back(tr(L"normal"));
        if (c->GetStatus() & 2)
            parts.push_back(tr(L"deleted"));
        if (c->GetStatus() & 4)
            parts.push_back(tr(L"revision"));
        look.text = Format(tr(L"Item is %s"), JoinParts(parts, tr));
        look.colour = RowColour::Status;
        return look;
    }
    if (const auto* c = dynamic_cast<const CBranchCondition*>(&condition))
    {
        look.colour = RowColour::Branch;
        // Item 0 means that no branch is chosen yet, the state in which NewConditionFor creates
        // the condition. It is answered before the title source is asked, so no lookup is made for
        // it.
        if (c->GetItem() == 0)
        {
            look.text = tr(L"Please select a branch.");
            return look;
        }
        // Without a title source the default BranchTitle has ok false, so the row becomes an error
        // row with an empty description rather than a call through an empty function.
        const BranchTitle title = branch ? branch(c->GetItem()) : BranchTitle{};
        if (title.ok)
            look.text = tr(L"Item is in the branch") + L": '" + title.title + L"'";
        else
        {
            look.text = tr(L"Error") + L": " + title.error;
            look.colour = RowColour::Error;
        }
        return look;
    }
    if (const auto* c = dynamic_cast<const CIconCondition*>(&condition))
    {
        look.text = c->GetValue() == -1 ? tr(L"Please select an icon.")
                                        : Format(tr(L"Item has icon #%d"), std::to_wstring(c->GetValue()));
        return look;
    }
    if (const auto* c = dynamic_cast<const CDataTypeCondition*>(&condition))
    {
        look.text = c->GetValue().empty() ? tr(L"Please select an item type.")
                                          : Format(tr(L"Item type is %s"), c->GetDataTypeName());
        return look;
    }
    if (const auto* c = dynamic_cast<const CDateCondition*>(&condition))
    {
        std::wstring op;
        switch (c->GetOperator())
        {
        case CDateCondition::ON_DAY:
            op = tr(L"on");
            break;
        case CDateCondition::ON_OR_BEFORE:
            op = tr(L"on or earlier than");
            break;
        case CDateCondition::ON_OR_AFTER:
            op = tr(L"on or later than");
            break;
        default:
            // An operator without a sentence gives up the whole row, since a date without its
            // relation would mislead the reader.
            look.known = false;
            return look;
        }
        look.text = c->GetColumn() + L": " + op + L" " + (date ? date(c->GetDate()) : std::wstring());
        return look;
    }
    if (const auto* c = dynamic_cast<const CAttrConditionLong*>(&condition))
    {
        look.text = L"AttrConditionLong: " + c->GetAttr();
        return look;
    }
    if (const auto* c = dynamic_cast<const CAttrConditionString*>(&condition))
    {
        std::wstring op;
        if (c->GetOperator() == CAttrConditionString::EQUAL)
            op = tr(L"equals");
        else if (c->GetOperator() == CAttrConditionString::CONTAINS)
            op = tr(L"contains");
        else
        {
            look.known = false;
            return look;
        }
        look.text = c->GetAttr() + L" " + op + L" '" + c->GetValue() + L"'";
        return look;
    }
    look.known = false;
    return look;
}

std::vector<OfferedAttribute> OfferedAttributes(const std::vector<CDbBackend::AttrInfo>& info)
{
    std::vector<OfferedAttribute> offers;
    for (size_t i = 0; i < info.size(); ++i)
    {
        // The filter here and the type switch in NewConditionFor must agree: a column type offered
        // here needs a condition there.
        const CDbBackend::AttrInfo& a = info[i];
        if (IsSkippedColumn(a.mColumn) || a.mTable == L"StringsTbl" || a.mTable == L"FullTextTbl" ||
            a.mType == CDbBackend::AttrInfo::TYPE_BLOB || a.mType == CDbBackend::AttrInfo::TYPE_UNKNOWN)
            continue;
        // The id comes from the position in the full list, not among the offers, because
        // NewConditionFor indexes the full list with it. With three columns of which the second is
        // skipped, the ids are 200 and 202.
        offers.push_back({MENU_FIRST_ATTRIBUTE + static_cast<int>(i), a.mColumn});
    }
    return offers;
}

std::unique_ptr<ISearchCondition> NewConditionFor(int menuId, const std::wstring& text,
                                                  const std::vector<CDbBackend::AttrInfo>& info, int64_t today)
{
    switch (menuId)
    {
    case MENU_COMPOUND:
        return std::make_unique<CCompoundCondition>(CCompoundCondition::AND);
    case MENU_TEXT:
        if (text.empty())
            return nullptr;
        // 11 is 8 + 2 + 1, so a new text condition searches titles, tags and content.
        return std::make_unique<CTextSearchCondition>(text, 11);
    case MENU_STATUS:
        // Status 1 is the normal bit alone, the same value that StatusFromBoxes falls back to.
        return std::make_unique<CItemStatusCondition>(1);
    case MENU_BRANCH:
        return std::make_unique<CBranchCondition>(0, true);
    case MENU_ICON:
        return std::make_unique<CIconCondition>();
    case MENU_DATA_TYPE:
        return std::make_unique<CDataTypeCondition>();
    default:
        break;
    }
    // Catches Cancel and every unknown id below 200, and so keeps the subtraction below from going
    // negative and turning into a huge index.
    if (menuId < MENU_FIRST_ATTRIBUTE)
        return nullptr;
    const size_t index = static_cast<size_t>(menuId - MENU_FIRST_ATTRIBUTE);
    if (index >= info.size())
        return nullptr;
    const CDbBackend::AttrInfo& a = info[index];
    switch (a.mType)
    {
    case CDbBackend::AttrInfo::TYPE_BLOB:
    case CDbBackend::AttrInfo::TYPE_UNKNOWN:
        return nullptr;
    case CDbBackend::AttrInfo::TYPE_TEXT:
        // The dots are an ordinary value that fills the quotes in the row until the user types
        // another one.
        return std::make_unique<CAttrConditionString>(a.mColumn, a.mTable, L"...", CAttrConditionString::EQUAL);
    case CDbBackend::AttrInfo::TYPE_DATE_TIME:
        return std::make_unique<CDateCondition>(a.mColumn, today);
    // Every type not named above is treated as a number and starts as a comparison with 0.
    default:
        return std::make_unique<CAttrConditionLong>(a.mColumn, a.mTable, 0, CAttrConditionLong::EQUAL, 0);
    }
}

uint32_t TextModeFromBoxes(bool titles, bool& content, bool tags, bool& rang)
{
    rang = false;
    // An empty mask would select no place to search, so the content box is forced on. The caller
    // must copy content back to its check box, or the box and the returned mode disagree.
    if (!titles && !content && !tags)
    {
        rang = true;
        content = true;
        return 1;
    }
    // Titles and tags without content give 8 + 2 = 10.
    return (titles ? 8u : 0u) | (content ? 1u : 0u) | (tags ? 2u : 0u);
}

int32_t StatusFromBoxes(bool& normal, bool deleted, bool revisions, bool& rang)
{
    rang = false;
    // The same rule as for the text boxes, with normal as the box that is forced on and must be
    // copied back to the window.
    if (!normal && !deleted && !revisions)
    {
        rang = true;
        normal = true;
        return 1;
    }
    // Deleted and revisions without normal give 2 + 4 = 6.
    return (normal ? 1 : 0) | (deleted ? 2 : 0) | (revisions ? 4 : 0);
}

} // namespace Korvel
