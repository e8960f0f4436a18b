/*
 * Builds a small window that stays on top and gets it painted before its caller blocks. The
 * constructor does layout and placement but leaves the window hidden; ShowAndDraw then shows it
 * and runs the event loop briefly.
 */
#include "file_previewer_wait_dialog.h"

#include <chrono>
#include <thread>

#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "file_previewer_rules.h"
#include "module_pictures.h"
#include "pictures/file_renderer_pictures.h"

namespace Korvel::FilePreview
{

CWaitDlg::CWaitDlg(const wxString& message)
    : wxDialog(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxBORDER_THEME | wxSTAY_ON_TOP),
      mMessage(message)
{
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    const wxBitmap hourglass(
        ImageFromPng(FileRendererPictures::kHourglass32Png, sizeof FileRendererPictures::kHourglass32Png));
    row->Add(new wxStaticBitmap(this, wxID_ANY, hourglass, wxDefaultPosition, wxSize(32, 32)), 0, wxALL, 20);
    row->Add(new wxStaticText(this, wxID_ANY, mMessage), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 20);
    // Must come before GetSize below, since the position depends on the fitted size.
    SetSizerAndFit(row);
    const wxRect screen = wxDisplay(static_cast<unsigned>(0)).GetGeometry();
    const wxSize size = GetSize();
    const Point at =
        WaitWindowPosition(screen.GetWidth(), screen.GetHeight(), size.GetWidth(), size.GetHeight());
    // The screen's origin is added because the first display need not start at 0, 0.
    Move(screen.GetX() + at.x, screen.GetY() + at.y);
}

void CWaitDlg::ShowAndDraw()
{
    Show();
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop)
    {
        // Without a running loop there is nothing to yield to, so only a direct repaint is
        // possible.
        Update();
        return;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (!IsShownOnScreen() && std::chrono::steady_clock::now() < until)
    {
        loop->YieldFor(wxEVT_CATEGORY_UI);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Handles the paint events that came with the window's appearance, or after the time ran out.
    loop->YieldFor(wxEVT_CATEGORY_UI);
    Update();
}

} // namespace Korvel::FilePreview
