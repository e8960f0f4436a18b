/*
 * Builds the entry's label from its command and the keystroke in the CCustomKeys singleton, once
 * at construction and again at each UpdateKeystroke call.
 */
#include "customizable_menu_item.h"

#include <wx/menu.h>

#include "kv_app.h"

namespace Korvel
{

CCustomizableMenuItem::CCustomizableMenuItem(wxMenu* parentMenu, const std::wstring& category, int id,
                                             const std::wstring& commandName, const std::wstring& label,
                                             wxItemKind kind, const CCustomKeys::Keystroke& defaultKeystroke,
                                             const wxString& help, wxMenu* subMenu, const wxBitmap& picture)
    : wxMenuItem(parentMenu, id, label, help, kind, subMenu), mCommand{category, label, commandName}
{
    // Runs in the body because it needs mCommand, whose fields are in the order category, label,
    // id, unlike the constructor's parameters. It replaces the plain label given to the base
    // class.
    UpdateKeystroke(defaultKeystroke);
    if (!gTestMode && picture.IsOk())
        SetBitmap(picture);
}

CCustomizableMenuItem::~CCustomizableMenuItem() = default;

void CCustomizableMenuItem::UpdateKeystroke(const CCustomKeys::Keystroke& defaultKeystroke)
{
    SetItemLabel(CCustomKeys::Instance()->GetCustomizedMenuTitle(mCommand, defaultKeystroke));
}

} // namespace Korvel
