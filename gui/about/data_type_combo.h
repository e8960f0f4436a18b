// The combo in which the search dialog and the data-type condition say which item type they mean: the
// data types of the loaded plug-ins by their display names, after an entry for any type. Read-only. The
// plug-ins are asked again on every query, so the combo keeps nothing of its own.
#pragma once

#include <wx/combobox.h>

namespace Korvel
{

class CDataTypeCombo : public wxComboBox
{
public:
    // "Any item type" (translated), then every data type in the plug-in manager's order; shows the first.
    CDataTypeCombo(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);

    // The type id of the first data type whose display name is the shown text; empty for the any-type
    // entry.
    wxString GetSelectedDataType() const;
    // Shows the display name of the first data type with that id (compared exactly); any other id, the
    // empty one included, shows the any-type entry.
    void SetSelectedDataType(const wxString& typeId);
};

} // namespace Korvel
