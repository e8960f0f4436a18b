// Main of every GUI test program: one toolkit application for the whole program, started before the first
// test and ended after the last, with an event loop kept active so that tests can pump events, and with the
// dialog hook and the assertion handler in place. Listing the tests needs no display, so the build can
// discover them without one; running them needs an X display (the test command gives them Xvfb).
//
// The application object is a plain one, unless the test program makes its own with
// wxIMPLEMENT_APP_NO_MAIN; its OnInit runs before the first test and OnExit after the last.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/toplevel.h>

#include "dialog_script.h"
#include "gui_pump.h"
#include "locale_init.h"
#include "test_process.h"
#include "toolkit_asserts.h"

namespace
{

class TestApp : public wxApp
{
public:
    // No command line of its own: the arguments are GoogleTest's.
    bool OnInit() override { return true; }
};

wxAppConsole* CreateTestApp()
{
    return new TestApp;
}

bool ListingOnly()
{
#ifdef GTEST_FLAG_GET
    return GTEST_FLAG_GET(list_tests);
#else
    return ::testing::GTEST_FLAG(list_tests);
#endif
}

void DestroyTopLevelWindows()
{
    // Destroying a window may destroy others: work on a copy of the list.
    const std::vector<wxWindow*> windows(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    for (wxWindow* window : windows)
        window->Destroy();
    Korvel::Testing::PumpEvents();
}

// Each test starts without the windows that an earlier one left open.
class WindowSweeper : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override { DestroyTopLevelWindows(); }
};

} // namespace

int main(int argc, char** argv)
{
    Korvel::Testing::PrepareTestProcess();
    ::testing::InitGoogleTest(&argc, argv);
    if (ListingOnly())
        return Korvel::Testing::FinishTestProcess(RUN_ALL_TESTS());

    // Choosers and themes must not reach for the desktop's settings daemon or accessibility bus, which
    // Xvfb does not have: they would only warn, and a test must never change the user's settings.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    if (!wxApp::GetInitializerFunction())
        wxApp::SetInitializerFunction(&CreateTestApp);
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "the toolkit cannot start: GUI tests need an X display (xvfb-run)\n");
        return Korvel::Testing::FinishTestProcess(1);
    }
    // The toolkit takes the locale from the environment; the program runs under a UTF-8 one whatever it is.
    Korvel::EnsureUtf8Locale();
    Korvel::Testing::FailTestsOnToolkitAssertions();
    Korvel::Testing::InstallDialogHook();

    std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
    wxEventLoopBase::SetActive(loop.get());
    int status = 1;
    if (wxTheApp->CallOnInit())
    {
        ::testing::UnitTest::GetInstance()->listeners().Append(new WindowSweeper);
        status = RUN_ALL_TESTS();
        DestroyTopLevelWindows();
        wxTheApp->OnExit();
    }
    else
        std::fprintf(stderr, "the application's OnInit failed\n");
    wxEventLoopBase::SetActive(nullptr);
    loop.reset();
    wxEntryCleanup();
    return Korvel::Testing::FinishTestProcess(status);
}
