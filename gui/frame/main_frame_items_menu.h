// What the Items commands of the main window share: the selection rule and the copy of the Items menu
// that the main tree's context menu shows. The handlers themselves are members of CKvMainFrame
// (main_frame_items_menu.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class wxMenu;

namespace Korvel
{

class CItemTree;

// The item ids of the list's selected nodes in the order the list reports them, the root (item id 0)
// left out.
std::vector<uint32_t> SelectedItemIds(const CItemTree& list);

// A menu holding a copy of every entry of the menu, submenus included: the same id, label, help text,
// kind and picture, the same enabled state and, for check entries, the same check mark.
std::unique_ptr<wxMenu> CopyMenuEntries(const wxMenu& menu);

} // namespace Korvel
