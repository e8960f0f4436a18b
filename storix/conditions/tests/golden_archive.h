// A small tree over every condition class and the text that the Windows program writes for it.
#pragma once

#include <memory>
#include <string>

#include "storix/search_conditions.h"

namespace Korvel::Testing
{

// An AND root that needs Items.KeyText, over every class once and a nested OR.
inline std::unique_ptr<CCompoundCondition> MakeGoldenTree()
{
    auto root = std::make_unique<CCompoundCondition>(CCompoundCondition::AND);
    root->NeedAttr(L"Items.KeyText");
    root->Append(new CTextSearchCondition(L"cat dog", 17));
    root->Append(new CItemStatusCondition(1));
    root->Append(new CBranchCondition(7, true));
    root->Append(new CAttrConditionLong(L"ItemId", L"Items", 5, CAttrConditionLong::EQUAL));
    root->Append(new CAttrConditionString(L"Author", L"Items", L"Ann", CAttrConditionString::CONTAINS));
    auto* nested = new CCompoundCondition(CCompoundCondition::OR);
    nested->Append(new CTextSearchPartialCondition(L"x", TITLE));
    root->Append(nested);
    return root;
}

// What the Windows program writes for MakeGoldenTree. Class ids: 0 compound, 1 the base, 2 the string
// list, 3 the operand list, then each operand class as met; object ids count the conditions.
inline const std::wstring kGoldenText =
    L"22 serialization::archive 9 0 26 Korvel::CCompoundCondition 1 0\n"
    L"0 0 0 0 0 1 0 13 Items.KeyText 0 0 1 0 0 6 0 4 28 Korvel::CTextSearchCondition 1 0\n"
    L"1 0 0 0 0 7 cat dog 17 5 28 Korvel::CItemStatusCondition 1 0\n"
    L"2 0 0 0 0 1 6 24 Korvel::CBranchCondition 1 0\n"
    L"3 0 0 0 0 7 1 7 26 Korvel::CAttrConditionLong 1 0\n"
    L"4 0 0 0 0 1 6 ItemId 5 Items 5 0 8 28 Korvel::CAttrConditionString 1 0\n"
    L"5 0 0 0 0 3 6 Author 5 Items 3 Ann 0\n"
    L"6 0 0 0 0 2 1 0 9 35 Korvel::CTextSearchPartialCondition 1 0\n"
    L"7 0 0 0 0 1 x 3\n";

} // namespace Korvel::Testing
