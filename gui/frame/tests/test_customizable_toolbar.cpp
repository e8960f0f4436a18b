// The customizable toolbar under the harness: the tools a fresh installation shows, the dialog's rows, a
// choice stored and the bar rebuilt from it, the separators of hidden groups, separate toolbars and Cancel.
#include "customizable_toolbar.h"

#include <gtest/gtest.h>

#include <string>

#include <wx/artprov.h>
#include <wx/checklst.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "dialog_script.h"
#include "frame_test_env.h"
#include "gui_pump.h"
#include "settings.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;
using Testing::PressButton;

// Adds, in this order: A, a separator, B and C (both hidden by default), a separator, D.
class CToolHost : public ICustomizableToolbarHost
{
public:
    void ReloadToolbar(CCustomizableToolbar* toolbar) override
    {
        ++mReloads;
        Fill(toolbar);
    }

    void Fill(CCustomizableToolbar* toolbar)
    {
        toolbar->ClearTools();
        const wxBitmap picture = wxArtProvider::GetBitmap(wxART_NEW, wxART_TOOLBAR, wxSize(24, 24));
        toolbar->AddTool(1, "A", "Tool A", true, picture, wxITEM_NORMAL, "", "a");
        toolbar->AddSeparator();
        toolbar->AddTool(2, "B", "Tool B", false, picture, wxITEM_NORMAL, "", "b");
        toolbar->AddTool(3, "C", "Tool C", false, picture, wxITEM_CHECK, "", "c");
        toolbar->AddSeparator();
        toolbar->AddTool(4, "D", "Tool D", true, picture, wxITEM_NORMAL, "", "d");
        toolbar->Realize();
    }

    int mReloads = 0;
};

// The bar as text: tool ids and "-" for separators.
std::string Bar(CCustomizableToolbar& toolbar)
{
    std::string text;
    for (size_t i = 0; i < toolbar.GetToolCount(); ++i)
    {
        const wxAuiToolBarItem* item = toolbar.FindToolByIndex(i);
        if (!text.empty())
            text += ' ';
        text += item->GetKind() == wxITEM_SEPARATOR ? std::string("-") : std::to_string(item->GetId());
    }
    return text;
}

long Stored(const wxString& toolbar, const wxString& command)
{
    long value = -1;
    CSettingsRaw::Instance()->ReadLong(CCustomizableToolbar::VisibilityKey(toolbar, command).ToStdWstring(),
                                       value, false);
    return value;
}

class CustomizableToolbarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Testing::UsePrivateFrameSettings();
        mFrame = new wxFrame(nullptr, wxID_ANY, "toolbar", wxDefaultPosition, wxSize(600, 200));
        mFrame->Show();
    }
    void TearDown() override
    {
        mFrame->Destroy();
        Testing::PumpEvents();
    }

    // A toolbar whose name no other test uses, filled by the host.
    CCustomizableToolbar* Make(const std::string& name)
    {
        auto* toolbar = new CCustomizableToolbar(mFrame, &mHost, name);
        mHost.Fill(toolbar);
        return toolbar;
    }

    // Opens the dialog as the right click does, sets the rows as given and presses the button.
    void Customize(CCustomizableToolbar* toolbar, const std::vector<bool>& rows, int button)
    {
        DialogScript script;
        script.Interact<CCustomToolbarDlg>(
            [&](CCustomToolbarDlg& dialog)
            {
                wxCheckListBox* list = dialog.GetList();
                ASSERT_EQ(list->GetCount(), rows.size());
                for (size_t i = 0; i < rows.size(); ++i)
                    list->Check(i, rows[i]);
                PressButton(dialog, button);
            });
        wxAuiToolBarEvent event;
        toolbar->OnRightClick(event);
    }

    wxFrame* mFrame = nullptr;
    CToolHost mHost;
};

TEST_F(CustomizableToolbarTest, AFreshInstallationShowsTheDefaultToolsAndTheDialogListsThemAll)
{
    CCustomizableToolbar* toolbar = Make("Fresh bar");
    // The hidden group leaves a single separator between its neighbours.
    EXPECT_EQ(Bar(*toolbar), "1 - 4");
    ASSERT_EQ(toolbar->GetTools().size(), 4u);

    DialogScript script;
    script.Interact<CCustomToolbarDlg>(
        [](CCustomToolbarDlg& dialog)
        {
            wxCheckListBox* list = dialog.GetList();
            ASSERT_EQ(list->GetCount(), 4u);
            EXPECT_EQ(list->GetString(1), "Tool B");
            EXPECT_TRUE(list->IsChecked(0));
            EXPECT_FALSE(list->IsChecked(1));
            EXPECT_FALSE(list->IsChecked(2));
            EXPECT_TRUE(list->IsChecked(3));
            PressButton(dialog, wxID_CANCEL);
        },
        "Customize toolbar");
    wxAuiToolBarEvent event;
    toolbar->OnRightClick(event);
    EXPECT_EQ(Stored("Fresh bar", "A"), -1) << "nothing is written until OK";
}

TEST_F(CustomizableToolbarTest, EveryToolHasADisabledPictureFadedTowardTheBar)
{
    CCustomizableToolbar* toolbar = Make("Disabled pictures");
    wxAuiToolBarItem* item = toolbar->FindTool(1);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->GetDisabledBitmapBundle().IsOk()) << "the toolbar's own would fade toward white";
    const wxImage normal = item->GetBitmapFor(toolbar).ConvertToImage();
    const wxImage disabled = item->GetDisabledBitmapFor(toolbar).ConvertToImage();
    ASSERT_EQ(disabled.GetSize(), normal.GetSize());
    EXPECT_NE(std::string(reinterpret_cast<const char*>(disabled.GetData()),
                          disabled.GetWidth() * disabled.GetHeight() * 3),
              std::string(reinterpret_cast<const char*>(normal.GetData()),
                          normal.GetWidth() * normal.GetHeight() * 3));
}

TEST_F(CustomizableToolbarTest, TheChoiceIsStoredForEveryRowAndTheBarRebuiltFromIt)
{
    CCustomizableToolbar* toolbar = Make("Stored bar");
    Customize(toolbar, {true, true, false, false}, wxID_OK);
    EXPECT_EQ(Stored("Stored bar", "A"), 1);
    EXPECT_EQ(Stored("Stored bar", "B"), 1);
    EXPECT_EQ(Stored("Stored bar", "C"), 0);
    EXPECT_EQ(Stored("Stored bar", "D"), 0);
    EXPECT_EQ(mHost.mReloads, 1);
    EXPECT_EQ(Bar(*toolbar), "1 - 2 -");

    // A toolbar made again (the next start) reads the stored choice; D comes back at its place.
    CCustomizableToolbar* again = Make("Stored bar");
    EXPECT_EQ(Bar(*again), "1 - 2 -");
    Customize(again, {true, true, false, true}, wxID_OK);
    EXPECT_EQ(Bar(*again), "1 - 2 - 4");
}

TEST_F(CustomizableToolbarTest, HiddenFirstToolsLeaveTheBarStartingWithASeparator)
{
    CCustomizableToolbar* toolbar = Make("Leading bar");
    Customize(toolbar, {false, false, true, true}, wxID_OK);
    EXPECT_EQ(Bar(*toolbar), "- 3 - 4");
}

TEST_F(CustomizableToolbarTest, CancelWritesNothingAndTwoToolbarsKeepTheirOwnSettings)
{
    CCustomizableToolbar* first = Make("First bar");
    CCustomizableToolbar* second = Make("Second bar");
    Customize(first, {false, false, false, true}, wxID_CANCEL);
    EXPECT_EQ(Stored("First bar", "A"), -1);
    EXPECT_EQ(Bar(*first), "1 - 4");

    Customize(first, {false, true, false, true}, wxID_OK);
    EXPECT_EQ(Bar(*first), "- 2 - 4");
    EXPECT_EQ(Stored("Second bar", "A"), -1);
    mHost.Fill(second);
    EXPECT_EQ(Bar(*second), "1 - 4");
}

// The window's layout gives the bar a size event after every pane change, mostly at the size it has. The
// toolkit's bar lays out and paints itself at once on each; an unchanged size must leave it as it is, and
// a new size, or tools laid out again, must still reach its layout: a control on it stays at the bar's end.
TEST_F(CustomizableToolbarTest, OnlyANewSizeOrNewToolsLayTheBarOutAndPaintItAtOnce)
{
    // A second child, so that the frame does not size its only child to its own client area.
    new wxPanel(mFrame, wxID_ANY, wxPoint(0, 100), wxSize(50, 50));
    CCustomizableToolbar* toolbar = Make("Sized bar");
    auto* box = new wxTextCtrl(toolbar, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(80, 22));
    toolbar->AddControl(box);
    toolbar->Realize();
    toolbar->SetSize(0, 0, 400, 40);
    Testing::PumpEvents();
    int paints = 0;
    toolbar->Bind(wxEVT_PAINT,
                  [&](wxPaintEvent& event)
                  {
                      ++paints;
                      event.Skip();
                  });
    struct Step
    {
        const char* what;
        int width;
        bool realizeFirst;
        bool laidOut;
    };
    const Step steps[] = {
        {"the same size again", 400, false, false},
        {"a wider bar", 520, false, true},
        {"that size once more", 520, false, false},
        {"the tools laid out anew at that size", 520, true, true},
        {"a narrower bar", 450, false, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.realizeFirst)
        {
            toolbar->Realize();
            Testing::PumpEvents();
        }
        // The paints counted are the ones made at once, before any event is pumped. The size event is
        // sent as the window's layout sends it, also when the size did not change.
        paints = 0;
        toolbar->SetSize(0, 0, step.width, 40);
        wxSizeEvent sized(toolbar->GetSize(), toolbar->GetId());
        sized.SetEventObject(toolbar);
        toolbar->ProcessWindowEvent(sized);
        EXPECT_EQ(paints > 0, step.laidOut);
        Testing::PumpEvents();
        EXPECT_EQ(toolbar->GetClientSize().x, step.width);
        EXPECT_TRUE(box->IsShown());
        EXPECT_LT(box->GetRect().GetRight(), step.width) << "the control lies on the bar";
    }
}

} // namespace
} // namespace Korvel
