/*
 * Lists the data types of the loaded plug-ins by display name and translates between the shown
 * name and the type id in both directions. Both lookups walk the plug-in manager's list from the
 * start and take the first match, so the shown text is the only state between them.
 */
#include "data_type_combo.h"

#include <wx/intl.h>

#include "logger.h"
#include "plugin_manager.h"

namespace Korvel
{

CDataTypeCombo::CDataTypeCombo(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxComboBox(parent, id, wxEmptyString, position, size, 0, nullptr, wxCB_DROPDOWN | wxCB_READONLY)
{
    KV_ENTRY("Korvel::CDataTypeCombo::CDataTypeCombo");
    Append(_("Any item type"));
    for (const auto& [info, library] : CPluginManager::Instance()->GetPluginsByFlavor(FLAVOR_DATATYPE))
        Append(info.mDisplayName);
    SetSelection(0);
}

wxString CDataTypeCombo::GetSelectedDataType() const
{
    KV_ENTRY("Korvel::CDataTypeCombo::GetSelectedDataType");
    const wxString text = wxComboBox::GetValue();
    for (const auto& [info, library] : CPluginManager::Instance()->GetPluginsByFlavor(FLAVOR_DATATYPE))
    {
        if (info.mDisplayName == text)
            return info.mTypeId;
    }
    // Also the answer when the plug-in behind the shown name is no longer listed.
    return wxString();
}

void CDataTypeCombo::SetSelectedDataType(const wxString& typeId)
{
    KV_ENTRY_ARGS("Korvel::CDataTypeCombo::SetSelectedDataType", L"s.c_str()=" + typeId.ToStdWstring());
    for (const auto& [info, library] : CPluginManager::Instance()->GetPluginsByFlavor(FLAVOR_DATATYPE))
    {
        if (info.mTypeId == typeId)
        {
            SetValue(info.mDisplayName);
            return;
        }
    }
    // Must be the same translated text the constructor appended, as a read-only combo takes only
    // texts of its list.
    SetValue(_("Any item type"));
}

} // namespace Korvel
