// The item list of the save-all dialog: one row per item with unsaved edits and two tick columns,
// "Save?" (column 1) and "Make rev?" (column 2). Rows start with "Save?" ticked and "Make rev?" not; a
// click on a tick flips it; a row without "Save?" never keeps "Make rev?".
#pragma once

#include <cstdint>

#include "item_tree.h"

class wxTreeEvent;

namespace Korvel
{

class CSaveAllList : public CItemTree
{
public:
    static constexpr int kWindowId = 10149;
    static constexpr int kSaveColumn = 1;
    static constexpr int kRevisionColumn = 2;
    // The built-in images of a tick.
    static constexpr int kTicked = 5;
    static constexpr int kNotTicked = 4;

    CSaveAllList(CDbBackend* db, wxWindow* parent, const wxPoint& pos, const wxSize& size);

    void SetItemAttributes(const Item& item, int changeMask) override;
    // False for an id not listed.
    bool GetItemCheck(uint32_t itemId, int column) const;
    static int RevertImage(int image) { return image == kTicked ? kNotTicked : kTicked; }
    void ToggleAll(int column, bool value);
    bool IsAnyChecked() const;
    // Flips the tick of a row's column as a click on it does.
    void ToggleCell(const wxTreeItemId& node, int column);

    void OnTreeSelChanged(wxTreeEvent& event);

private:
    // Every node after the root, depth first.
    std::vector<wxTreeItemId> Rows() const;
    void KeepRule(const wxTreeItemId& node);

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
