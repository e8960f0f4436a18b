// The windows' colours come from the desktop theme, in its light form and (the same program run a second
// time with GTK_THEME=Adwaita:dark) its dark one: links, selections and pictures stay visible in both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "gui_pump.h"
#include "screenshot.h"
#include "temp_dir.h"
#include "theme_colours.h"

namespace Korvel::Theme
{
namespace
{

wxColour System(wxSystemColour which)
{
    return wxSystemSettings::GetColour(which);
}

// A 16 x 16 picture of black strokes on a masked background, as the toolbars' own pictures are drawn.
wxBitmap LineArt()
{
    const wxColour transparent(255, 0, 255);
    wxBitmap bitmap(16, 16, 24);
    {
        wxMemoryDC dc(bitmap);
        if (wxGraphicsContext* gc = dc.GetGraphicsContext())
            gc->SetAntialiasMode(wxANTIALIAS_NONE);
        dc.SetBackground(wxBrush(transparent));
        dc.Clear();
        dc.SetPen(wxPen(*wxBLACK, 2));
        dc.DrawLine(2, 2, 14, 14);
        dc.DrawLine(2, 14, 14, 2);
    }
    bitmap.SetMask(new wxMask(bitmap, transparent));
    return bitmap;
}

double MeanVisibleLuminance(const wxBitmap& bitmap)
{
    const wxImage image = bitmap.ConvertToImage();
    double sum = 0;
    long n = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (!image.IsTransparent(x, y))
            {
                sum += Luminance(Rgb{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)});
                ++n;
            }
    return n ? sum / n : -1;
}

bool DarkRequested()
{
    const char* theme = std::getenv("GTK_THEME");
    return theme && std::string(theme).find(":dark") != std::string::npos;
}

TEST(ThemeColours, TheRunIsInTheThemeItAskedFor)
{
    EXPECT_EQ(IsDark(), DarkRequested());
    EXPECT_EQ(IsDark(), Luminance(ToRgb(System(wxSYS_COLOUR_WINDOW))) <
                            Luminance(ToRgb(System(wxSYS_COLOUR_WINDOWTEXT))));
}

TEST(ThemeColours, LinksAreTheThemesAndReadOnItsBackgrounds)
{
    for (wxSystemColour background : {wxSYS_COLOUR_BTNFACE, wxSYS_COLOUR_WINDOW})
    {
        const wxColour link = LinkColour(System(background));
        EXPECT_EQ(link, System(wxSYS_COLOUR_HOTLIGHT)) << background;
        EXPECT_GE(Contrast(ToRgb(link), ToRgb(System(background))), kLinkContrast) << background;
    }
}

TEST(ThemeColours, SelectionsAreTheThemesAndStandOutFromTheList)
{
    const wxColour list = System(wxSYS_COLOUR_LISTBOX);
    const SelectionColours focused = Selection(true, list);
    EXPECT_EQ(focused.back, System(wxSYS_COLOUR_HIGHLIGHT));
    EXPECT_EQ(focused.text, System(wxSYS_COLOUR_HIGHLIGHTTEXT));
    const SelectionColours quiet = Selection(false, list);
    EXPECT_TRUE(quiet.back == System(wxSYS_COLOUR_BTNSHADOW) || quiet.back == System(wxSYS_COLOUR_HIGHLIGHT));
    EXPECT_GE(Contrast(ToRgb(quiet.back), ToRgb(list)), kSelectionContrast);
    EXPECT_GE(Contrast(ToRgb(quiet.text), ToRgb(quiet.back)), 3.0);
    EXPECT_GE(Contrast(ToRgb(focused.text), ToRgb(focused.back)), 3.0);
}

TEST(ThemeColours, LineArtShowsOnTheToolbarAndItsDisabledFormLooksDisabled)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    const wxBitmap art = LineArt();
    const wxBitmap shown = Themed(art);
    const Rgb face = ToRgb(System(wxSYS_COLOUR_BTNFACE));
    const double faceLuminance = Luminance(face);
    // The strokes stand out from the toolbar's background in either theme.
    EXPECT_GE((std::max(MeanVisibleLuminance(shown), faceLuminance) + 0.05) /
                  (std::min(MeanVisibleLuminance(shown), faceLuminance) + 0.05),
              3.0);
    if (!IsDark())
        EXPECT_DOUBLE_EQ(MeanVisibleLuminance(shown), MeanVisibleLuminance(art))
            << "light themes keep the art";
    // The disabled form lies nearer to the background than the enabled one.
    const wxBitmap disabled = Disabled(shown);
    EXPECT_LT(std::abs(MeanVisibleLuminance(disabled) - faceLuminance),
              std::abs(MeanVisibleLuminance(shown) - faceLuminance));
}

// A small window in the theme of the run, kept as a screenshot to look at: a link on the window's
// background, a selected and an unselected row, and a tool picture enabled and disabled.
TEST(ThemeColours, AWindowInTheThemeIsShownAndKeptAsAScreenshot)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "theme", wxDefaultPosition, wxSize(320, 140));
    auto* panel = new wxPanel(frame);
    auto* link = new wxStaticText(panel, wxID_ANY, "A link on the window", wxPoint(10, 10));
    link->SetForegroundColour(LinkColour(panel->GetBackgroundColour()));
    const SelectionColours selected = Selection(false, System(wxSYS_COLOUR_LISTBOX));
    auto* row = new wxStaticText(panel, wxID_ANY, " A selected row without the focus ", wxPoint(10, 40));
    row->SetBackgroundColour(selected.back);
    row->SetForegroundColour(selected.text);
    const wxBitmap art = Themed(LineArt());
    new wxStaticBitmap(panel, wxID_ANY, art, wxPoint(10, 75));
    new wxStaticBitmap(panel, wxID_ANY, Disabled(art), wxPoint(40, 75));
    frame->Show();
    Testing::PumpEvents();
    EXPECT_EQ(link->GetForegroundColour(), System(wxSYS_COLOUR_HOTLIGHT));
    // Kept where screenshots are asked for; else written into the test's own folder, which goes with it.
    const wxString name = IsDark() ? "dark" : "light";
    Testing::TempDir folder;
    const wxString path = std::getenv("KORVEL_TEST_SCREENSHOTS")
                              ? Testing::ScreenshotPath(name)
                              : wxString::FromUTF8(folder.File(name.ToStdString() + ".png"));
    EXPECT_TRUE(Testing::SaveScreenshot(*frame, path));
    frame->Destroy();
    Testing::PumpEvents();
}

} // namespace
} // namespace Korvel::Theme
