// What the search pages and their lists ask of the main window: whether views hold unsaved changes,
// showing a hit, and the clipboard and delete commands on a list's selection. The main window installs
// itself at start-up; with none installed (a page in a test of its own) the requests do nothing.
#pragma once

#include <cstdint>

#include <wx/arrstr.h>

#include "results.h"

namespace Korvel
{

class CItemTree;

class ISearchHost
{
public:
    virtual ~ISearchHost() = default;
    virtual bool IsAnyDirty() = 0;
    // Shows a live hit and highlights the words in its view (when "HighlightSearch" asks for it).
    virtual Result JumpToItem_SearchResult(const wxArrayString& words, uint32_t itemId) = 0;
    // Selects the item in the main tree; 0 the root.
    virtual Result JumpToItem(uint32_t itemId) = 0;
    virtual void CopyOrCut(CItemTree* list, bool cut) = 0;
    virtual void DeleteItems(CItemTree* list, bool permanent) = 0;
};

// The installed host; null when none. GUI thread only.
ISearchHost* GetSearchHost();
void SetSearchHost(ISearchHost* host);

} // namespace Korvel
