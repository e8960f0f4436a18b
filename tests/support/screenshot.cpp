/*
 * Copies a window's rectangle from the screen into a bitmap and saves it as PNG, and builds file
 * names from the running test.
 */
#include "screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/window.h>

#include "gui_pump.h"

namespace Korvel::Testing
{

bool SaveScreenshot(wxWindow& window, const wxString& pngPath)
{
    // Registered once; the toolkit then owns the handler.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    window.Update();
    PumpEvents();
    const wxSize size = window.GetSize();
    if (size.x <= 0 || size.y <= 0 || !window.IsShownOnScreen())
        return false;
    // Read back from the screen: the window's own surface cannot be read on this toolkit.
    wxBitmap picture(size);
    {
        // The inner scope ends the memory DC, which releases the bitmap before it is converted.
        wxMemoryDC target(picture);
        wxScreenDC screen;
        const wxPoint origin = window.GetScreenPosition();
        target.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
    }
    return picture.IsOk() && picture.ConvertToImage().SaveFile(pngPath, wxBITMAP_TYPE_PNG);
}

wxString ScreenshotPath(const wxString& name)
{
    const char* folder = std::getenv("KORVEL_TEST_SCREENSHOTS");
    if (!folder || !*folder)
        folder = std::getenv("TMPDIR");
    wxString file;
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
        file = wxString::FromUTF8(test->test_suite_name()) + "." + wxString::FromUTF8(test->name()) + "-";
    file += name + ".png";
    // Parameterised tests have slashes in their names.
    file.Replace("/", "_", true);
    // The folder is joined after the replacement and keeps its slashes. Suite Sizes/Grid, test
    // Fits/0 and name main give Sizes_Grid.Fits_0-main.png.
    return wxString::FromUTF8(folder && *folder ? folder : "/tmp") + "/" + file;
}

} // namespace Korvel::Testing
