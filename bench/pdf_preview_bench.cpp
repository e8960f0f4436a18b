// The PDF preview's first page of a long file beside poppler's own command-line renderer drawing the same
// page at the same width: the reader alone (open, every page's size, the first page drawn), and under a
// display the preview window from the open to its first paint. The file is written by the benchmark.
// The PDF layer writes no log lines, so it runs in one log mode.
//
//     pdf_preview_bench [--pages 200] [--runs 9] [--width 864]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "pdf_document.h"
#include "pdf_test_writer.h"
#include "pdf_view.h"

// Each run first times a child process that renders page one, then the reader inside this process
// on the same file, and the printed ratios divide by the child's middle time. The window part
// follows in one toolkit session, with a new view for each run, and is skipped when the toolkit
// cannot start. The temporary folder ties the steps together: it holds the written PDF and the
// child's image until the end of the run.
extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Sorts its own copy and takes the element at half the size: the fifth of nine times, the third of
// four. The list must not be empty, which the floor of one run in main ensures.
double Middle(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Runs the program to its end; false when it could not be started or failed.
bool Run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    // The pointers borrow the strings in args, which outlive the call.
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first argument has to be a full path.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class BenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

wxAppConsole* CreateBenchApp()
{
    return new BenchApp;
}

// ProcessIdle returns true while a handler asks for more idle time, so layout and painting put off
// to idle are done on return.
void Pump()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop && loop->Pending())
        loop->Dispatch();
    while (wxTheApp->ProcessIdle())
    {
    }
}

void Row(const char* name, double ms, double reference)
{
    std::printf("%-44s %9.1f ms   pdftocairo %8.1f ms   ratio %5.2f\n", name, ms, reference, ms / reference);
}

} // namespace

int main(int argc, char** argv)
{
    int pages = 200, runs = 9, width = 864;
    // Stopping one short of the end means an option without a value is ignored. Text that is no
    // number becomes 0 and is raised to the minimum.
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], "--pages") == 0)
            pages = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--width") == 0)
            width = std::max(16, std::atoi(argv[i + 1]));
    }
    // mkdtemp writes the chosen name over the X's, so this must be a writable array, and folder
    // points into it.
    char folderTemplate[] = "/tmp/pdf_preview_bench-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder)
        return 1;
    const std::string pdf = std::string(folder) + "/long.pdf";
    const std::string out = std::string(folder) + "/page";
    if (!Korvel::PdfTest::WritePdf(pdf, pages))
        return 1;
    std::printf("%d pages, first page drawn %d pixels wide, middle of %d runs\n", pages, width, runs);

    std::vector<double> reference, reader, view;
    // A height of -1 lets pdftocairo keep the page's proportions at the given width.
    const std::vector<std::string> command = {"/usr/bin/pdftocairo", "-png", "-f", "1", "-l", "1",
                                              "-scale-to-x", std::to_string(width), "-scale-to-y", "-1", pdf,
                                              out};
    for (int run = 0; run < runs; ++run)
    {
        auto start = Clock::now();
        if (!Run(command))
        {
            std::fprintf(stderr, "pdftocairo failed (Debian's poppler-utils)\n");
            return 1;
        }
        reference.push_back(Ms(start));

        start = Clock::now();
        // A new document for each run makes every sample include a full open. Its destruction
        // falls after the time is taken.
        Korvel::Pdf::CPdfDocument document;
        std::string error;
        if (!document.Open(pdf, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        for (int page = 0; page < document.PageCount(); ++page)
            document.SizeOfPage(page);
        if (document.Draw(0, width).pixels.empty())
            return 1;
        reader.push_back(Ms(start));
    }
    Row("reader: open, page sizes, first page drawn", Middle(reader), Middle(reference));

    int toolkitArgc = 1;
    char* toolkitArgv[] = {argv[0], nullptr};
    wxApp::SetInitializerFunction(&CreateBenchApp);
    if (getenv("DISPLAY") && wxEntryStart(toolkitArgc, toolkitArgv))
    {
        std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
        wxEventLoopBase::SetActive(loop.get());
        wxTheApp->CallOnInit();
        auto* frame = new wxFrame(nullptr, wxID_ANY, "pdf", wxDefaultPosition, wxSize(width + 40, 700));
        frame->Show();
        Pump();
        for (int run = 0; run < runs; ++run)
        {
            auto* shown = new Korvel::CPdfView(frame);
            shown->SetSize(frame->GetClientSize());
            Pump();
            // The view is built, sized and settled before the clock starts, so only opening and
            // painting count.
            const auto start = Clock::now();
            std::string error;
            if (!shown->Open(pdf, error))
                return 1;
            // Update forces the outstanding paint and Pump lets pending events and idle work run,
            // until a page is reported as painted.
            while (shown->PagesPainted().empty())
            {
                shown->Update();
                Pump();
            }
            view.push_back(Ms(start));
            shown->Destroy();
            Pump();
        }
        Row("preview window: open to first page painted", Middle(view), Middle(reference));
        // A top-level window is deleted in idle time, so the pump must come before the toolkit is
        // closed.
        frame->Destroy();
        Pump();
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    else
        std::printf("no display: the preview window's row is left out\n");
    std::system((std::string("rm -rf '") + folder + "'").c_str());
    return 0;
}
