// highlight_bench: marking 1,000 hits of a word in a 1 MB page shown in the browser, beside finding the same
// hits in the page's text alone (one regular expression over the body's text, in the same page), and the
// ratio of the two. Both run with the log discarded and with the log written to a file as the program
// ships, with the cost of the log as a ratio. Needs an X display (run it under xvfb-run).
//
// Usage: highlight_bench [--hits 1000] [--size-mb 1] [--runs 3] [--log-modes both|discarded|file]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "browser_view.h"
#include "log_modes.h"
#include "search_highlight.h"

namespace
{

// Control runs from main, which fills these four settings, through wxEntry to BenchApp, whose
// OnInit builds the window and queues Run. Run makes the page once and calls Round for each run in
// each chosen log mode, keeping the fastest times. The settings are not written again once wxEntry
// is called, so MakePage, Run and Round all see the same values.
int gHits = 1000;
int gSizeMb = 1;
int gRuns = 3;
std::string gLogModes = "both";

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Paragraphs of filler words with the hits spread evenly through them.
wxString MakePage()
{
    const size_t target = static_cast<size_t>(gSizeMb) * 1024 * 1024;
    const wxString filler = "<p>lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod</p>";
    const size_t paragraphs = target / filler.length();
    // With the defaults the 76-character filler gives 1048576 / 76 = 13797 paragraphs, and 13797 /
    // 1000 = 13, so hits stand at paragraphs 0, 13, 26 up to 12987.
    const size_t every = paragraphs / static_cast<size_t>(gHits);
    wxString page = "<html><body>";
    page.reserve(target + 4096);
    int placed = 0;
    for (size_t i = 0; i < paragraphs; ++i)
    {
        // Rounding down leaves 1062 multiples of 13 below 13797, so the count of placed hits is
        // what stops at 1000.
        if (placed < gHits && i % every == 0)
        {
            // The capital N differs from the "needle" searched for, so a hit counts only when case
            // is ignored.
            page += "<p>the Needle is here</p>";
            ++placed;
        }
        else
            page += filler;
    }
    return page + "<p id='ready'>end</p></body></html>";
}

// Polls for the closing "ready" paragraph for at most 60 seconds. Yield handles pending events
// meanwhile, because the load advances only through them.
bool WaitForPage(wxWebView* view)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    wxString text;
    while (std::chrono::steady_clock::now() < limit)
    {
        wxTheApp->Yield(true);
        // The order matters: no script runs while the view is busy, and text is compared only
        // after a script that succeeded.
        if (!view->IsBusy() &&
            view->RunScript(
                "(function(){var e=document.getElementById('ready');return e?e.textContent:'';})()", &text) &&
            text == "end")
            return true;
        usleep(5000);
    }
    return false;
}

class BenchApp : public wxApp
{
public:
    bool OnInit() override
    {
        // The last argument 0 keeps a value the user has already set. This comes before
        // CreateBrowser so that WebKit finds it when it starts its processes.
        if (geteuid() == 0)
            setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "highlight_bench", wxDefaultPosition, wxSize(800, 600));
        m_view = Korvel::Browser::CreateBrowser(frame);
        if (!m_view)
        {
            std::fprintf(stderr, "no browser\n");
            return false;
        }
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        // Deferred until the event loop runs, since OnInit has to return first and ExitMainLoop
        // needs a loop to end.
        CallAfter(
            [this, frame]
            {
                m_status = Run();
                frame->Destroy();
                ExitMainLoop();
            });
        return true;
    }

    int OnExit() override { return m_status; }
    // The value returned here becomes the exit code through wxEntry, so the result of Run replaces
    // that of the base class.
    int OnRun() override
    {
        wxApp::OnRun();
        return m_status;
    }

private:
    int Run()
    {
        const wxString page = MakePage();
        std::printf("page: %.2f MB, %d hits of \"needle\", best of %d runs\n", page.length() / 1048576.0,
                    gHits, gRuns);
        wxArrayString terms;
        terms.Add("needle");
        // Seconds, indexed by LogMode: 0 for discarded, 1 for the file. The huge start value lets
        // the first measured time win.
        double bestMark[2] = {1e9, 1e9};
        double bestFind[2] = {1e9, 1e9};
        Korvel::Bench::LogModes modes("highlight_bench");
        modes.Choose(gLogModes);
        int status = 0;
        modes.ForEach(
            [&](Korvel::Bench::LogMode mode)
            {
                // A failed round ends this loop and also keeps the next mode from running any.
                for (int run = 0; run < gRuns && status == 0; ++run)
                    status = Round(page, terms, bestFind[mode], bestMark[mode]);
            });
        if (status != 0)
            return status;
        std::printf("%-40s %12s %12s %8s\n", "", "discarded", "to a file", "log cost");
        const auto row = [&](const char* step, const double* best)
        {
            std::printf("%-40s %9.2f ms %9.2f ms %8.2f\n", step, best[0] * 1000, best[1] * 1000,
                        Korvel::Bench::LogModes::Cost(best[1], best[0]));
        };
        row("finding the hits in the text alone", bestFind);
        row("marking the hits (HighlightSearchHtml)", bestMark);
        std::printf("%-40s %12.1f %12.1f\n", "ratio marking / finding", bestMark[0] / bestFind[0],
                    bestMark[1] / bestFind[1]);
        return 0;
    }

    // One load of the page, the hits found in its text and then marked; the best times kept.
    int Round(const wxString& page, const wxArrayString& terms, double& bestFind, double& bestMark)
    {
        m_view->SetPage(page, "about:blank");
        if (!WaitForPage(m_view))
        {
            std::fprintf(stderr, "the page did not load\n");
            return 1;
        }
        wxString found;
        auto start = std::chrono::steady_clock::now();
        // match gives null when nothing is found, hence the empty array, which makes the count 0.
        // The time includes the script's trip to the page and back.
        m_view->RunScript("String((document.body.textContent.match(/needle/giu) || []).length)", &found);
        bestFind = std::min(bestFind, Seconds(std::chrono::steady_clock::now() - start));

        start = std::chrono::steady_clock::now();
        const int marked = Korvel::HighlightSearchHtml(m_view, terms);
        bestMark = std::min(bestMark, Seconds(std::chrono::steady_clock::now() - start));
        // Both counts must equal the hits placed, or the times would compare different work.
        if (marked != gHits || found != wxString::Format("%d", gHits))
        {
            std::fprintf(stderr, "marked %d, found %s, expected %d\n", marked, found.utf8_str().data(),
                         gHits);
            return 1;
        }
        return 0;
    }

    wxWebView* m_view = nullptr;
    // Starts as failure, so only a completed Run yields 0.
    int m_status = 1;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (!std::strcmp(argv[i], "--hits"))
            gHits = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--size-mb"))
            gSizeMb = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs"))
            gRuns = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--log-modes"))
            gLogModes = argv[i + 1];
    }
    // atoi gives 0 for text that is no number, so such values end here too.
    if (gHits < 1 || gSizeMb < 1 || gRuns < 1 || !Korvel::Bench::LogModes::IsChoice(gLogModes))
    {
        std::fprintf(
            stderr,
            "usage: highlight_bench [--hits N] [--size-mb N] [--runs N] [--log-modes both|discarded|file]\n");
        return 2;
    }
    // wxWidgets gets the program name alone, as its own command line parsing would not know the
    // benchmark's options.
    int fake = 1;
    char* args[] = {argv[0], nullptr};
    return wxEntry(fake, args);
}
