// The PDF window in a shown frame: the first page is drawn at once, pages come into sight as the window
// scrolls (by the keyboard too), the width of the window is the width of the pages, and a file that cannot
// be read is said in place of pages.
#include "pdf_view.h"

#include <fstream>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include "gui_pump.h"
#include "pdf_test_writer.h"
#include "temp_dir.h"

namespace Korvel
{
namespace
{

using Testing::TempDir;

// Puts the view into a real, shown frame, since painting, resizing and keys reach it as events.
// The frame owns the view, and the temporary folder is a member, so it is removed only after
// TearDown has destroyed the window.
class PdfViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFrame = new wxFrame(nullptr, wxID_ANY, "pdf", wxDefaultPosition, wxSize(500, 400));
        mView = new CPdfView(mFrame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // Proportion 1 with wxEXPAND makes the view fill the frame, so a test resizes the view by
        // resizing the frame.
        sizer->Add(mView, 1, wxEXPAND);
        mFrame->SetSizer(sizer);
        mFrame->Show();
        mFrame->Layout();
        Testing::PumpEvents();
    }
    void TearDown() override
    {
        mFrame->Destroy();
        // Destroy on a frame may only queue the deletion; running the events here completes it
        // before the next test.
        Testing::PumpEvents();
    }

    // Looks at the last paint alone, so a page drawn earlier and since scrolled away gives false.
    bool Painted(int page)
    {
        const auto& pages = mView->PagesPainted();
        return std::find(pages.begin(), pages.end(), page) != pages.end();
    }

    TempDir mDir;
    wxFrame* mFrame = nullptr;
    CPdfView* mView = nullptr;
};

TEST_F(PdfViewTest, TheFirstPageIsDrawnAndLaterPagesAsTheyScrollIntoSight)
{
    const std::string path = mDir.File("twenty.pdf");
    ASSERT_TRUE(PdfTest::WritePdf(path, 20));
    std::string error;
    ASSERT_TRUE(mView->Open(path, error)) << error;
    mView->Update();
    ASSERT_TRUE(Testing::PumpUntil([&] { return Painted(0); }));
    // At a width of 484 an A4 page is about 685 rows tall, so a window 400 high cannot reach page
    // 5 from the top.
    EXPECT_FALSE(Painted(5));
    EXPECT_EQ(0, mView->FirstShownPage());
    EXPECT_EQ(mView->GetClientSize().GetWidth() - 2 * Pdf::CPdfLayout::kMargin, mView->Layout().PageWidth());

    mView->ShowPage(12);
    ASSERT_TRUE(Testing::PumpUntil([&] { return Painted(12); }));
    EXPECT_EQ(12, mView->FirstShownPage());
    EXPECT_FALSE(Painted(0));
    EXPECT_NE(std::string::npos, mView->Document().TextOfPage(12).find("Page 13 of the test document"));

    // The End key, struck for real, reaches the last page.
    mView->SetFocus();
    // The simulated key goes to whichever window has the focus, so the focus change must be
    // handled first.
    Testing::PumpEvents();
    wxUIActionSimulator input;
    input.Char(WXK_END);
    ASSERT_TRUE(Testing::PumpUntil([&] { return Painted(19); }));
}

TEST_F(PdfViewTest, AWiderWindowDrawsWiderPagesAndKeepsThePageInSight)
{
    const std::string path = mDir.File("ten.pdf");
    ASSERT_TRUE(PdfTest::WritePdf(path, 10));
    std::string error;
    ASSERT_TRUE(mView->Open(path, error));
    mView->ShowPage(4);
    ASSERT_TRUE(Testing::PumpUntil([&] { return Painted(4); }));
    const int narrow = mView->Layout().PageWidth();
    mFrame->SetSize(wxSize(800, 400));
    // The new size arrives as an event, so the layout is awaited before it is measured.
    ASSERT_TRUE(Testing::PumpUntil([&] { return mView->Layout().PageWidth() > narrow; }));
    EXPECT_EQ(mView->GetClientSize().GetWidth() - 2 * Pdf::CPdfLayout::kMargin, mView->Layout().PageWidth());
    // The row offset cannot simply be kept: with pages 484 wide page 4 starts at row 2780, but at
    // 784 wide that row lies in page 2.
    EXPECT_EQ(4, mView->FirstShownPage());
}

TEST_F(PdfViewTest, AFileThatIsNoPdfIsSaidAndAnotherFileCanStillBeShown)
{
    const std::string bad = mDir.File("bad.pdf");
    std::ofstream(bad) << "no PDF here";
    std::string error;
    EXPECT_FALSE(mView->Open(bad, error));
    EXPECT_FALSE(error.empty());
    Testing::PumpEvents();
    // The events above have let the window paint, and that paint must not have drawn a page.
    EXPECT_TRUE(mView->PagesPainted().empty());

    const std::string good = mDir.File("good.pdf");
    ASSERT_TRUE(PdfTest::WritePdf(good, 2));
    ASSERT_TRUE(mView->Open(good, error));
    mView->Refresh();
    ASSERT_TRUE(Testing::PumpUntil([&] { return Painted(0); }));
    mView->Close();
    EXPECT_FALSE(mView->Document().IsOpen());
}

} // namespace
} // namespace Korvel
