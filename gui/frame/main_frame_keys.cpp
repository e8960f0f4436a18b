#include "main_frame_keys.h"

#include <wx/accel.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "about_dlg.h"
#include "command_table.h"
#include "custom_keys_dlg.h"
#include "item_view_notebook.h"
#include "customizable_menu_item.h"
#include "global_hotkey_dispatcher.h"
#include "logger.h"
#include "main_frame.h"
#include "main_tree.h"
#include "menu_keystroke.h"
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

// Whether the keyboard focus is in the main tree's rows (not in its rename field).
bool FocusInMainTree(CKvMainFrame& frame)
{
    CMainTree* tree = frame.GetMainTree();
    for (wxWindow* window = wxWindow::FindFocus(); tree && window; window = window->GetParent())
    {
        if (window == tree)
            return true;
        if (wxDynamicCast(window, wxTextCtrl))
            return false;
    }
    return false;
}

// The controls with the focus take some command keystrokes for their own use: the tree moves its focus
// with Ctrl and the arrows, a text view takes every key it is given. The command table's keystrokes come
// first in the main tree, and the function keys (which type nothing) wherever the focus is in the window.
void OnCharHook(CKvMainFrame& frame, wxKeyEvent& event)
{
    event.Skip();
    const int keyCode = event.GetKeyCode();
    const bool functionKey = keyCode >= WXK_F1 && keyCode <= WXK_F24;
    const bool inTree = FocusInMainTree(frame);
    if (!functionKey && !inTree)
        return;
    // Tab leaves the tree for the item's view, as F7 does; the toolkit's own Tab stays in the tree pane.
    if (inTree && keyCode == WXK_TAB && AcceleratorFlags(event) == wxACCEL_NORMAL)
    {
        if (CItemViewNotebook* view = frame.GetItemView())
        {
            event.Skip(false);
            view->SetFocusToRenderer();
        }
        return;
    }
    // The entries show the state of the commands as of the last idle time.
    frame.DoUpdateUI();
    wxMenuItem* entry = EnabledMenuEntryOfKeystroke(frame.GetMenuBar(), keyCode, AcceleratorFlags(event));
    if (!entry)
        return;
    event.Skip(false);
    // The command may rebuild the menu it came from (the template entries are rebuilt at idle time).
    const int id = entry->GetId();
    SendMenuCommand(&frame, *entry);
    // Showing an item gives its view the focus (a shifted item is selected anew, for one); a keystroke
    // struck in the tree leaves it there unless the command moves the focus on purpose.
    if (inTree && id != ID_FOCUS_ITEM_VIEW && frame.GetMainTree())
    {
        wxWindow* view = frame.GetItemView();
        for (wxWindow* window = wxWindow::FindFocus(); view && window; window = window->GetParent())
        {
            if (window == view)
            {
                frame.GetMainTree()->GetMainWindow()->SetFocus();
                break;
            }
        }
    }
}

void OnMenu_Tools_CustomKeys(CKvMainFrame& frame)
{
    KV_ENTRY("USR: Korvel::CKvMainFrame::OnMenu_Tools_CustomKeys");
    // The global hot keys are given up here, so that their keystrokes reach the dialog, and taken again
    // after it in every case, as they are stored then.
    CGlobalHotkeyDispatcher* hotkeys = frame.GetHotkeyDispatcher();
    if (hotkeys)
        hotkeys->UnregisterHotkeys();
    {
        CCustomKeysDlg dialog(&frame, _("Customize keyboard shortcuts..."));
        if (dialog.ShowModal() == wxID_OK)
        {
            wxBusyCursor busy;
            RefreshMenuKeystrokes(frame);
        }
    }
    if (hotkeys)
        hotkeys->ReregisterHotkeys();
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
    frame.Bind(wxEVT_CHAR_HOOK, [&frame](wxKeyEvent& event) { OnCharHook(frame, event); });
    frame.Bind(
        wxEVT_MENU, [&frame](wxCommandEvent&) { OnMenu_Tools_CustomKeys(frame); }, ID_CUSTOM_KEYS);
    frame.Bind(
        wxEVT_MENU, [&frame](wxCommandEvent&) { OnMenu_Help_About(frame); }, ID_ABOUT);
}

} // namespace Korvel
