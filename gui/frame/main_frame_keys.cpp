#include "main_frame_keys.h"

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "about_dlg.h"
#include "command_table.h"
#include "custom_keys_dlg.h"
#include "customizable_menu_item.h"
#include "logger.h"
#include "main_frame.h"
#include "menu_layout.h"

namespace Korvel
{

namespace
{

CCustomKeys::Keystroke KeystrokeOf(const DefaultKey& key)
{
    if (key.IsEmpty())
        return CCustomKeys::Keystroke();
    CCustomKeys::Keystroke keystroke(key.mKey);
    keystroke.ctrl = key.mCtrl;
    keystroke.alt = key.mAlt;
    keystroke.shift = key.mShift;
    return keystroke;
}

void RefreshMenu(wxMenu* menu)
{
    if (!menu)
        return;
    for (size_t n = 0; n < menu->GetMenuItemCount(); ++n)
    {
        wxMenuItem* item = menu->FindItemByPosition(n);
        if (auto* customizable = dynamic_cast<CCustomizableMenuItem*>(item))
            customizable->UpdateKeystroke(CCustomKeys::Keystroke());
        // The entries of a submenu (the keyboard-focus commands of View) are customisable as well.
        if (item && item->IsSubMenu())
            RefreshMenu(item->GetSubMenu());
    }
}

void OnMenu_Tools_CustomKeys(CKvMainFrame& frame)
{
    KV_ENTRY("USR: Korvel::CKvMainFrame::OnMenu_Tools_CustomKeys");
    // The global hot keys are to be given up here, so that their keystrokes reach the dialog, and taken
    // again after it in every case; this build has none.
    CCustomKeysDlg dialog(&frame, _("Customize keyboard shortcuts..."));
    if (dialog.ShowModal() == wxID_OK)
    {
        wxBusyCursor busy;
        RefreshMenuKeystrokes(frame);
    }
}

void OnMenu_Help_About(CKvMainFrame& frame)
{
    KV_ENTRY("USR: Korvel::CKvMainFrame::OnMenu_Help_About");
    CAboutDlg dialog(&frame, _("About..."));
    dialog.ShowModal();
}

} // namespace

void RegisterMenuKeyCategories()
{
    for (const CommandCategory& category : CommandCategories())
        CCustomKeys::Instance()->RegisterCategoryTitle(category.mName,
                                                       wxGetTranslation(category.mTitle).ToStdWstring());
}

wxMenuItem* MakeCommandMenuItem(wxMenu* menu, const MenuLine& line, const wxString& label,
                                const wxString& help, wxItemKind kind, const wxBitmap& picture)
{
    return new CCustomizableMenuItem(menu, line.mCategory, line.mId, line.mCommandName, label.ToStdWstring(),
                                     kind, KeystrokeOf(line.mKey), help, nullptr, picture);
}

void RefreshMenuKeystrokes(CKvMainFrame& frame)
{
    KV_ENTRY("Korvel::CKvMainFrame::RefreshMenuKeystrokes");
    for (wxMenu* menu :
         {frame.GetFileMenu(), frame.GetItemsMenu(), frame.GetViewMenu(), frame.GetToolsMenu()})
        RefreshMenu(menu);
}

void BindKeysAndAboutCommands(CKvMainFrame& frame)
{
    frame.Bind(
        wxEVT_MENU, [&frame](wxCommandEvent&) { OnMenu_Tools_CustomKeys(frame); }, ID_CUSTOM_KEYS);
    frame.Bind(
        wxEVT_MENU, [&frame](wxCommandEvent&) { OnMenu_Help_About(frame); }, ID_ABOUT);
}

} // namespace Korvel
