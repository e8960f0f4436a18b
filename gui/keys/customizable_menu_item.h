// The menu entry of every customisable command of the main window: it keeps its command and shows the
// label with the keystroke in force behind a tab, which the toolkit reads as the entry's accelerator,
// so the keystroke both shows and works.
#pragma once

#include <wx/bitmap.h>
#include <wx/menuitem.h>

#include "custom_keys.h"

class wxMenu;

namespace Korvel
{

class CCustomizableMenuItem : public wxMenuItem
{
public:
    // The picture is set outside test mode only, and only when it is a valid bitmap. The caller appends
    // the entry to the parent menu, which owns it.
    CCustomizableMenuItem(wxMenu* parentMenu, const std::wstring& category, int id,
                          const std::wstring& commandName, const std::wstring& label, wxItemKind kind,
                          const CCustomKeys::Keystroke& defaultKeystroke, const wxString& help,
                          wxMenu* subMenu, const wxBitmap& picture);
    ~CCustomizableMenuItem() override;

    // Shows the keystroke that CCustomKeys holds for the command now (the default when it holds none).
    void UpdateKeystroke(const CCustomKeys::Keystroke& defaultKeystroke);

    const CCustomKeys::Command& GetCommand() const { return mCommand; }

private:
    CCustomKeys::Command mCommand;
};

} // namespace Korvel
