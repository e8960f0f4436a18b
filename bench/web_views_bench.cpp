// web_views_bench: the memory that open browser views hold, nine views shown one after another in one tab
// (each parked, hidden under another window, when the next is shown, as the item view does) beside one
// view alone in the same run, and the ratio of the two. The memory is the sum of the proportional set
// sizes of the program and of its web processes, so that pages they share count once; the web processes
// are counted too. The browser layer writes no log, so one log mode is all there is. Needs an X display
// (run it under xvfb-run).
//
// Usage: web_views_bench [--views 9] [--size-kb 200]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/webview.h>

#include "ie_html_win.h"
#include "web_processes.h"

namespace
{

int gViews = 9;
int gSizeKb = 200;

// A message-like page: a styled table and paragraphs of text, told apart by its number.
wxString MakePage(int number)
{
    const size_t target = static_cast<size_t>(gSizeKb) * 1024;
    wxString page =
        wxString::Format("<html><head><style>body{font-family:sans-serif} td{border:1px solid #ccc}"
                         "</style></head><body><h1>message %d</h1><table>",
                         number);
    for (int row = 0; row < 50; ++row)
        page += wxString::Format("<tr><td>row %d</td><td>value %d</td></tr>", row, row * number);
    page += "</table>";
    while (page.length() < target)
        page += "<p>lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor</p>";
    return page + wxString::Format("<p id='ready'>%d</p></body></html>", number);
}

bool WaitForPage(wxWebView* view, int number)
{
    const wxString expected = wxString::Format("%d", number);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    wxString text;
    while (std::chrono::steady_clock::now() < limit)
    {
        wxTheApp->Yield(true);
        if (!view->IsBusy() &&
            view->RunScript(
                "(function(){var e=document.getElementById('ready');return e?e.textContent:'';})()", &text) &&
            text == expected)
            return true;
        usleep(5000);
    }
    return false;
}

// Events handled for a while, so that what a load left running settles before memory is read.
void Settle(int milliseconds)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < limit)
    {
        wxTheApp->Yield(true);
        usleep(10000);
    }
}

double MiB(long kib)
{
    return kib / 1024.0;
}

class BenchApp : public wxApp
{
public:
    bool OnInit() override
    {
        if (geteuid() == 0)
            setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);
        m_frame = new wxFrame(nullptr, wxID_ANY, "web_views_bench", wxDefaultPosition, wxSize(800, 600));
        m_tab = new wxPanel(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(800, 600));
        m_parking = new wxPanel(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(1, 1));
        m_parking->Hide();
        m_frame->Show();
        CallAfter(
            [this]
            {
                m_status = Run();
                m_frame->Destroy();
                ExitMainLoop();
            });
        return true;
    }

    int OnExit() override { return m_status; }
    int OnRun() override
    {
        wxApp::OnRun();
        return m_status;
    }

private:
    int Run()
    {
        Settle(500);
        const long bare = Korvel::BrowserTesting::ProgramAndWebProcessesKiB();
        long ofOne = 0;
        long programOfOne = 0;
        size_t processesOfOne = 0;
        for (int i = 1; i <= gViews; ++i)
        {
            auto* window = Korvel::CIeHtmlWin::New(m_tab, wxPoint(0, 0), wxSize(800, 600));
            if (!window)
            {
                std::fprintf(stderr, "no browser\n");
                return 1;
            }
            if (m_shown)
            {
                m_shown->Hide();
                m_shown->Reparent(m_parking);
            }
            m_shown = window;
            window->GetBrowser()->SetPage(MakePage(i), "about:blank");
            if (!WaitForPage(window->GetBrowser(), i))
            {
                std::fprintf(stderr, "page %d did not load\n", i);
                return 1;
            }
            if (i == 1)
            {
                Settle(1500);
                ofOne = Korvel::BrowserTesting::ProgramAndWebProcessesKiB();
                processesOfOne = Korvel::BrowserTesting::WebProcesses().size();
                programOfOne = Korvel::BrowserTesting::ProportionalSetKiB(getpid());
            }
        }
        Settle(1500);
        const long ofMany = Korvel::BrowserTesting::ProgramAndWebProcessesKiB();
        const size_t processesOfMany = Korvel::BrowserTesting::WebProcesses().size();
        const long programOfMany = Korvel::BrowserTesting::ProportionalSetKiB(getpid());

        std::printf("web_views_bench: pages of %d KB, memory as PSS of the program and its web processes\n",
                    gSizeKb);
        const auto row = [](const char* step, long total, long over, long program, size_t processes)
        {
            std::printf("%-28s %8.1f MiB %8.1f MiB %8.1f MiB %8.1f MiB %6zu\n", step, MiB(total), MiB(over),
                        MiB(program), MiB(total - program), processes);
        };
        std::printf("%-28s %12s %12s %12s %12s %6s\n", "", "total", "over bare", "program", "web procs",
                    "procs");
        row("program, no view", bare, 0, bare, 0);
        row("one view shown", ofOne, ofOne - bare, programOfOne, processesOfOne);
        const std::string many = std::to_string(gViews) + " views, " + std::to_string(gViews - 1) + " parked";
        row(many.c_str(), ofMany, ofMany - bare, programOfMany, processesOfMany);
        std::printf("%-28s %12.2f %12.2f\n", "ratio many / one", ofOne ? double(ofMany) / ofOne : 0.0,
                    ofOne > bare ? double(ofMany - bare) / double(ofOne - bare) : 0.0);
        return 0;
    }

    wxFrame* m_frame = nullptr;
    wxPanel* m_tab = nullptr;
    wxPanel* m_parking = nullptr;
    Korvel::CIeHtmlWin* m_shown = nullptr;
    int m_status = 1;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (!std::strcmp(argv[i], "--views"))
            gViews = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--size-kb"))
            gSizeKb = std::atoi(argv[i + 1]);
    }
    if (gViews < 1 || gSizeKb < 1)
    {
        std::fprintf(stderr, "usage: web_views_bench [--views N] [--size-kb N]\n");
        return 2;
    }
    int fake = 1;
    char* args[] = {argv[0], nullptr};
    return wxEntry(fake, args);
}
