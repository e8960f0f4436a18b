// The simple search: the record that the toolbar's search box, File > Search... and "Search in this
// branch..." fill (the search dialog edits it), and the condition tree it stands for. Also the texts
// that a result page reads back from any tree: its caption and the words to highlight in a shown hit.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace Korvel
{

class ISearchCondition;

struct SearchParams
{
    std::wstring mQuery;
    // The main window's search opens the search dialog on the record first.
    bool mShowDialog = false;
    // The branch searched (its root and every descendant); 0 the whole database.
    uint32_t mBranchId = 0;
    bool mSearchTitles = true;
    bool mSearchTags = true;
    bool mSearchContent = true;
    bool mSearchNormal = true;
    bool mSearchDeleted = false;
    bool mSearchRevisions = false;
    // The data type id hits must have; empty any type.
    std::wstring mDataType;
    // The result page's pane name; empty lets the main window choose, "_new" a new page.
    std::wstring mTargetWindow;

    // A new tree, owned by the caller: an AND of the item states, the text in the chosen parts and,
    // when set, the branch (deep) and the data type, in that order.
    ISearchCondition* ToNewSearchCondition() const;
};

// The query text of the first text condition of the tree, depth first; empty when it has none.
std::wstring GetFullTextSearchQueryFrom(const ISearchCondition* condition);
// Adds the words of every text condition of the tree: the pieces between " (),*;" longer than two
// characters, without the operators OR, AND and NOT.
void GetFullTextSearchQueryFrom(const ISearchCondition* condition, std::set<std::wstring>& words);

} // namespace Korvel
