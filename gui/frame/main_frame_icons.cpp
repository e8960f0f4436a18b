// The icons dialog of the main window, for File > Icons and Items > Change icon.
#include <wx/intl.h>

#include "icons_dlg.h"
#include "kv_app.h"
#include "logger.h"
#include "main_frame.h"
#include "main_frame_items_menu.h"
#include "main_tree.h"

namespace Korvel
{

void CKvMainFrame::OnMenu_File_Icons(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_File_Icons");
    if (!gDb.IsDatabaseOpened())
    {
        KV_LOG(LOG_UNEXPECTED) << "Assert failed: gDb.IsDatabaseOpened()";
        return;
    }
    // The root is no item: with only the root selected the dialog opens without "Apply".
    const std::vector<uint32_t> ids =
        GetMainTree() ? SelectedItemIds(*GetMainTree()) : std::vector<uint32_t>();
    CIconsDlg dialog(this, &gDb, ids, _("Database icons"), wxDefaultPosition, wxSize(550, 250));
    dialog.ShowModal();
}

} // namespace Korvel
