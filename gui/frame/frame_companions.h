// Small companions of the main window: the drop target of the window itself (a database file dropped on
// the frame is opened), the notification-area icon, and the pictures of the commands.
#pragma once

#include <wx/bitmap.h>
#include <wx/dnd.h>
#include <wx/taskbar.h>

namespace Korvel
{

class CKvMainFrame;

class CMainFrameFileTarget : public wxFileDropTarget
{
public:
    explicit CMainFrameFileTarget(CKvMainFrame* owner) : mOwner(owner) {}
    // One file is opened as the database; several only beep.
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

private:
    CKvMainFrame* mOwner;
};

// A double click brings the main window back from the task bar and to the front.
class CTrayIcon : public wxTaskBarIcon
{
public:
    explicit CTrayIcon(CKvMainFrame* owner);
    // Sets the program's icon with the tooltip.
    void SetTooltip(const wxString& tooltip);

protected:
    void OnTrayIconDblClick(wxTaskBarIconEvent& event);

private:
    CKvMainFrame* mOwner;

    wxDECLARE_EVENT_TABLE();
};

// The picture of a fixed command at the size asked for (16 for menus, 24 for the toolbar), from the
// desktop's icon theme; a plain square where the theme has none, so every tool has a face.
wxBitmap CommandPicture(int id, int size);
// The program's own icon.
wxIcon ProgramIcon();

} // namespace Korvel
