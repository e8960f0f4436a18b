/*
 * A single dropped file becomes a request to the main window to open it, and a double click on the
 * tray icon restores the application's top window. Command pictures go from id to a stock art id,
 * then to wxArtProvider and last through the theme's colouring, with a drawn square stepping in
 * when the provider has nothing. The tray takes its icon from the same provider with the same
 * fallback.
 */
#include "frame_companions.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/utils.h>

#include "command_table.h"
#include "logger.h"
#include "main_frame.h"
#include "theme_colours.h"

namespace Korvel
{

// clang-format off
wxBEGIN_EVENT_TABLE(CTrayIcon, wxTaskBarIcon)
    EVT_TASKBAR_LEFT_DCLICK(CTrayIcon::OnTrayIconDblClick)
wxEND_EVENT_TABLE()
    // clang-format on

    bool CMainFrameFileTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files)
{
    KV_ENTRY("Korvel::CMainFrameFileTarget::OnDropFiles");
    // An empty list is refused as well as several files; false tells the toolkit that the drop was
    // not accepted.
    if (files.size() != 1)
    {
        KV_LOG(LOG_DETAIL) << "Cannot try to open db - selection >1 ";
        wxBell();
        return false;
    }
    KV_LOG(LOG_DETAIL) << "Will try to open db " << files[0].ToStdWstring();
    mOwner->OpenDatabase(files[0].ToStdWstring(), false);
    return true;
}

CTrayIcon::CTrayIcon(CKvMainFrame* owner) : mOwner(owner) {}

void CTrayIcon::SetTooltip(const wxString& tooltip)
{
    // wxTaskBarIcon takes the tooltip only together with an icon, so the icon is set again for
    // each new text. The first call is also what makes the icon appear.
    SetIcon(ProgramIcon(), tooltip);
}

void CTrayIcon::OnTrayIconDblClick(wxTaskBarIconEvent&)
{
    wxWindow* top = wxTheApp->GetTopWindow();
    // Iconize belongs to top-level windows, not to wxWindow; the cast also yields null when there
    // is no top window at all.
    auto* frame = dynamic_cast<wxTopLevelWindow*>(top);
    if (!frame)
        return;
    if (frame->IsIconized())
        frame->Iconize(false);
    frame->Show();
    frame->Raise();
}

namespace
{

// Several commands share one picture. A command without a case here gets the stock missing-image
// picture, so a new command that is to have its own needs a line in this switch.
wxArtID ArtOf(int id)
{
    switch (id)
    {
    case ID_NEW_DATABASE:
        return wxART_NEW;
    case ID_OPEN_DATABASE:
        return wxART_FILE_OPEN;
    case ID_OPEN_DATABASE_RECENT:
        return wxART_GOTO_LAST;
    case ID_SAVE_DATABASE:
        return wxART_FILE_SAVE;
    case ID_CLOSE_DATABASE:
        return wxART_CLOSE;
    case ID_TAGS:
        return wxART_LIST_VIEW;
    case ID_ICONS:
    case ID_ICONS_ITEM:
        return wxART_REPORT_VIEW;
    case ID_RECYCLE_BIN:
        return wxART_DELETE;
    case ID_SEARCH_ADVANCED:
    case ID_SEARCH_COMPLEX:
    case ID_SEARCH_HERE:
        return wxART_FIND;
    case ID_QUIT:
        return wxART_QUIT;
    case ID_DELETE_ITEM:
    case ID_DELETE_ITEM_PERM:
        return wxART_DELETE;
    case ID_SHIFT_UP:
        return wxART_GO_UP;
    case ID_SHIFT_DOWN:
        return wxART_GO_DOWN;
    case ID_CUT:
        return wxART_CUT;
    case ID_COPY:
        return wxART_COPY;
    case ID_PASTE:
    case ID_PASTE_REFERENCE:
        return wxART_PASTE;
    case ID_LABEL_FORMATTING:
        return wxART_EDIT;
    case ID_ADD_REMOVE_TAGS:
        return wxART_ADD_BOOKMARK;
    case ID_IS_TEMPLATE:
        return wxART_COPY;
    case ID_ITEM_BACK:
        return wxART_GO_BACK;
    case ID_ITEM_FORWARD:
        return wxART_GO_FORWARD;
    case ID_EXPAND_ALL:
        return wxART_PLUS;
    case ID_SORT_ALPHA:
    case ID_SORT_DATEMOD:
    case ID_SORT_MANUAL:
        return wxART_GO_DOWN;
    case ID_UNDELETE:
        return wxART_UNDO;
    case ID_SHOW_ITEM_REVISIONS:
        return wxART_REDO;
    case ID_MONITORED_FOLDER_TOGGLE:
        return wxART_FOLDER_OPEN;
    case ID_SETTINGS:
        return wxART_EXECUTABLE_FILE;
    case ID_HELP:
        return wxART_HELP;
    default:
        return wxART_MISSING_IMAGE;
    }
}

wxBitmap PlainSquare(int size)
{
    wxBitmap bitmap(size, size);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxLIGHT_GREY_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, size, size);
    // The bitmap has to be released from the drawing context before others use it, since a bitmap
    // still selected there cannot be drawn or selected elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

} // namespace

wxBitmap CommandPicture(int id, int size)
{
    // The client is a hint about the use: 16 asks for menu art, 24 for toolbar art.
    const wxArtClient client = size <= 16 ? wxART_MENU : wxART_TOOLBAR;
    wxBitmap bitmap = wxArtProvider::GetBitmap(ArtOf(id), client, wxSize(size, size));
    if (!bitmap.IsOk())
        bitmap = PlainSquare(size);
    // The fallback square passes through the theme's colouring too, so both sources are treated
    // alike.
    return Theme::Themed(bitmap);
}

wxIcon ProgramIcon()
{
    wxIcon icon = wxArtProvider::GetIcon(wxART_HELP_BOOK, wxART_FRAME_ICON, wxSize(32, 32));
    if (!icon.IsOk())
        icon.CopyFromBitmap(PlainSquare(32));
    return icon;
}

} // namespace Korvel
