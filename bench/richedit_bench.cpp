// richedit_bench: loading and saving a large rich text beside the reader's own tokenizer alone on the same
// bytes, at three sizes, so that the ratio and the cost per megabyte as the document grows can be read off
// one run. The document is made here: paragraphs of formatted text with links, and PNG pictures of noise
// (which does not compress), in the proportions of the full size: 2,000 paragraphs and 50 pictures in 5 MB.
//
// Steps, for each size:
//   tokenize   the tokenizer over the whole text, nothing kept
//   read       RTF to the editor's document (tree, formats, pictures decoded from hex)
//   load       read, then the document into the toolkit's rich-text buffer (each picture checked to load)
//   save       the buffer back to a document and to RTF
//
// Then, under a display, first the memory: a short text (60 paragraphs) and then a text of 40,000 short
// paragraphs (5 MB) each shown in a fresh control and laid out, with the process's resident memory before,
// shown, laid out and at its peak, the heap the text holds, and the resident growth per MB of RTF.
// Then the long text in the editing control on a shown frame:
//   show       the RTF set into the control and the control painted (what is on screen laid out)
//   laid out   the event loop run until the rest of the text is laid out, in slices between its events
//   find       every hit of a word found one search after the other, as find next does
//   highlight  the hits marked and the control painted
//   replace    the first 100 hits of another word replaced one after the other as one edit, as replace
//              all does
// each with the log discarded and with the log going to a file as shipped, and the ratio of the two.
// Then keys pressed through the window system on a fresh control with the long text and with a short one
// (60 of the same paragraphs), each timed from the press to its result drawn: Ctrl+End, a letter typed
// there, Return there and Backspace joining the new paragraph again, and Ctrl+Home, while the long text is
// still being laid out and the same once it is, whether Ctrl+End showed the true end, and the process's
// resident memory with the text shown and once it is laid out; the ratio long / short beside them.
//
// --layout-only: instead of all that, the background layout alone at a quarter of --paragraphs and at all of
// them, with repeated words and with words that never repeat, beside the toolkit's layout of the whole
// smaller text at once on the window's own context; seconds per MB at both sizes and their ratio, and the
// processor time of a second of events once the text is laid out.
//
// Usage: richedit_bench [--runs N] [--paragraphs 40000] [--control-only] [--show-only] [--memory-only]
// [--keys-only] [--layout-only]. The first part needs no display; --control-only leaves it out, --show-only
// also the control's steps after the show, --memory-only everything after the memory rows, --keys-only
// everything but the keys. The best of the runs is reported.
#include "logger.h"
#include "rtf_buffer.h"
#include "rtf_ctrl.h"
#include "rtf_document.h"
#include "rtf_tree.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>
#include <wx/richtext/richtextbuffer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <random>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Korvel::RichEdit;
using Korvel::gLogFile;

namespace
{

using Clock = std::chrono::steady_clock;

std::string NoisePng(std::mt19937& random, int side)
{
    wxImage image(side, side);
    unsigned char* data = image.GetData();
    for (int i = 0; i < side * side * 3; ++i)
        data[i] = static_cast<unsigned char>(random());
    wxMemoryOutputStream stream;
    image.SaveFile(stream, wxBITMAP_TYPE_PNG);
    std::string bytes(stream.GetLength(), '\0');
    stream.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// A document of `paragraphs` paragraphs and `pictures` pictures, about `bytes` long. With `unique`, no word
// is used twice, as in a real text, where no run of text repeats another.
std::string MakeDocument(int paragraphs, int pictures, size_t bytes, std::mt19937& random, bool unique = false)
{
    size_t counter = 0;
    const auto uniqueWord = [&counter]
    {
        std::string word;
        for (size_t n = ++counter; n; n /= 26)
            word += static_cast<char>('a' + n % 26);
        return word;
    };
    const std::string png = NoisePng(random, 100);
    const size_t pictureBytes = png.size() * 2 + png.size() / 64 + 64;
    const size_t textBytes = bytes > pictureBytes * pictures ? bytes - pictureBytes * pictures : 0;
    const size_t perParagraph = std::max<size_t>(40, textBytes / paragraphs);
    static const char* const words[] = {"outline",  "note", "caf\\'e9", "item",
                                        "\\u8364?", "tree", "database"};
    std::string out =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman "
        "Times New Roman;}}{\\colortbl ;\\red255\\green0\\blue0;}\n{\\*\\generator bench}\\viewkind4\\uc1\n";
    const int every = pictures ? std::max(1, paragraphs / pictures) : paragraphs + 1;
    int placed = 0;
    for (int p = 0; p < paragraphs; ++p)
    {
        out += p % 3 ? "\\pard\\li360 " : "\\pard\\qc\\sa120 ";
        const size_t start = out.size();
        for (int w = 0; out.size() - start < perParagraph; ++w)
        {
            if (w % 17 == 5)
                out +=
                    "{\\field{\\*\\fldinst{HYPERLINK \"http://example.org/\"}}{\\fldrslt{\\ul\\cf1 link}}} ";
            else if (w % 9 == 3)
                out += std::string("{\\b ") + (unique ? uniqueWord() : words[w % 7]) + "} ";
            else
                out += (unique ? uniqueWord() : std::string(words[w % 7])) + " ";
        }
        if (p % every == 0 && placed < pictures)
        {
            ++placed;
            out += "{\\pict\\pngblip\\picw100\\pich100\\picwgoal1500\\pichgoal1500\n";
            static const char hex[] = "0123456789abcdef";
            for (size_t i = 0; i < png.size(); ++i)
            {
                out += hex[static_cast<unsigned char>(png[i]) >> 4];
                out += hex[static_cast<unsigned char>(png[i]) & 15];
                if (i % 64 == 63)
                    out += '\n';
            }
            out += "}";
        }
        out += "\\par\n";
    }
    out += "}\n";
    return out;
}

double Best(int runs, const std::function<void()>& step)
{
    double best = 1e30;
    for (int r = 0; r < runs; ++r)
    {
        const auto start = Clock::now();
        step();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

void Pump()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop->Pending())
        loop->Dispatch();
    while (wxTheApp->ProcessIdle())
    {
    }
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

// Replacements of the replace step: each lays out the text after it anew, so all hits of the long text
// would take hours.
constexpr size_t kReplaced = 100;

// --show-only: each round ends after the show step (to profile it alone); --keys-only: the keys alone.
bool gShowOnly = false, gKeysOnly = false;
// --memory-only: the memory rows alone.
bool gMemoryOnly = false;

struct ShowTimes
{
    double show = 0, laidOut = 0, find = 0, highlight = 0, replace = 0;
    size_t hits = 0;
};

// One round of the control's steps on a fresh control; the log goes where gLogFile points.
ShowTimes ShowRound(wxFrame& frame, const std::string& rtf)
{
    ShowTimes t;
    auto* ctrl = new CRtfCtrl(&frame, wxID_ANY, nullptr, nullptr, wxString(), nullptr, wxDefaultPosition,
                              frame.GetClientSize());
    Pump();
    auto start = Clock::now();
    auto lap = [&start]
    {
        const auto now = Clock::now();
        const double s = std::chrono::duration<double>(now - start).count();
        start = now;
        return s;
    };
    if (!ctrl->SetRtf(rtf))
        std::abort();
    ctrl->Update();
    t.show = lap();
    if (gShowOnly)
    {
        ctrl->Destroy();
        Pump();
        return t;
    }
    Pump();
    while (!ctrl->IsFullyLaidOut())
    {
        wxEventLoopBase::GetActive()->Dispatch();
        Pump();
    }
    t.laidOut = lap();
    std::vector<std::pair<int32_t, int32_t>> hits;
    FindTextEx find;
    find.text = L"database";
    find.chrg = {0, -1};
    while (ctrl->Find(find, FR_DOWN))
    {
        hits.emplace_back(find.chrgText.cpMin, find.chrgText.cpMax);
        find.chrg.cpMin = find.chrgText.cpMin + 1;
    }
    t.find = lap();
    t.hits = hits.size();
    ctrl->HighlightRanges(hits);
    ctrl->Update();
    Pump();
    t.highlight = lap();
    ctrl->ClearHighlights();
    lap();
    find.text = L"note";
    find.chrg = {0, -1};
    size_t replaced = 0;
    ctrl->EditAsOne(wxS("Replace all"),
                    [&]
                    {
                        while (replaced < kReplaced && ctrl->Find(find, FR_DOWN))
                        {
                            ctrl->Replace(find.chrgText.cpMin, find.chrgText.cpMax, wxS("memo"));
                            find.chrg.cpMin = find.chrgText.cpMin + 4;
                            ++replaced;
                        }
                    });
    ctrl->Update();
    Pump();
    t.replace = lap();
    // The replaced ones are the first ones.
    if (replaced != kReplaced || ctrl->GetSearchText().rfind(L"memo") > ctrl->GetSearchText().find(L"note"))
    {
        std::fprintf(stderr, "richedit_bench: %zu replaced, \"note\" left at %zu\n", replaced,
                     ctrl->GetSearchText().find(L"note"));
        std::abort();
    }
    ctrl->Destroy();
    Pump();
    return t;
}

// Keys pressed through the window system (as a user's arrive) while the long text is still being laid out
// and again once it is, each timed from the press until its result is drawn; and the process's memory.
struct KeyRow
{
    // Ctrl+End, a letter typed there, Return there (a new paragraph), Backspace at the start of that
    // paragraph (the two joined again), Ctrl+Home.
    double endKey = 0, typed = 0, newParagraph = 0, joined = 0, homeKey = 0;
    bool endReached = true;
    void KeepBest(const KeyRow& other)
    {
        endKey = std::min(endKey, other.endKey);
        typed = std::min(typed, other.typed);
        newParagraph = std::min(newParagraph, other.newParagraph);
        joined = std::min(joined, other.joined);
        homeKey = std::min(homeKey, other.homeKey);
        endReached = endReached && other.endReached;
    }
};

struct KeyTimes
{
    KeyRow during, after; // during the background layout, and once it is done
    bool typedDuring = false;
    double heapShown = 0, heapLaidOut = 0; // MiB more than before the control was made
};

// The heap the program holds, in MiB: the difference before and after a text is loaded is what the text
// costs, which the resident size of a process that freed earlier rounds cannot tell.
double HeapMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The process's resident memory and its high-water mark, in MiB (VmRSS, VmHWM): what the system sees the
// program hold, freed heap that is not given back included.
void ResidentMiB(double& resident, double& peak)
{
    resident = peak = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r"))
    {
        char line[256];
        while (std::fgets(line, sizeof line, status))
        {
            long kb = 0;
            if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1)
                resident = kb / 1024.0;
            else if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
                peak = kb / 1024.0;
        }
        std::fclose(status);
    }
}

struct MemoryRow
{
    double residentBefore = 0, residentShown = 0, residentLaidOut = 0, residentPeak = 0;
    double heapShown = 0, heapLaidOut = 0;
};

// One text set into a fresh control and laid out, with the process's memory at each step. Only the first
// texts a process shows tell its resident memory: later ones reuse what earlier ones freed.
MemoryRow MemoryRound(wxFrame& frame, const std::string& rtf)
{
    MemoryRow m;
    double peak = 0;
    ResidentMiB(m.residentBefore, peak);
    const double heapBefore = HeapMiB();
    auto* ctrl = new CRtfCtrl(&frame, wxID_ANY, nullptr, nullptr, wxString(), nullptr, wxDefaultPosition,
                              frame.GetClientSize());
    Pump();
    if (!ctrl->SetRtf(rtf))
        std::abort();
    ctrl->Update();
    Pump();
    ResidentMiB(m.residentShown, peak);
    m.heapShown = HeapMiB() - heapBefore;
    while (!ctrl->IsFullyLaidOut())
    {
        wxEventLoopBase::GetActive()->Dispatch();
        Pump();
    }
    ResidentMiB(m.residentLaidOut, m.residentPeak);
    m.heapLaidOut = HeapMiB() - heapBefore;
    ctrl->Destroy();
    Pump();
    return m;
}

// The memory the short and then the long text take, first thing in the process, beside the RTF's size.
void PrintMemory(wxFrame& frame, const std::string& longRtf, const std::string& shortRtf)
{
    std::printf("\nmemory, the text shown and laid out in a fresh control, first in the process, log "
                "discarded (MiB)\n");
    std::printf("%-10s %9s %9s %9s %9s %9s %9s %9s %9s\n", "text", "RTF MB", "rss befor", "rss shown",
                "rss laid", "rss peak", "heap shwn", "heap laid", "rss/MB");
    for (int text = 1; text >= 0; --text)
    {
        const std::string& rtf = text == 0 ? longRtf : shortRtf;
        const MemoryRow m = MemoryRound(frame, rtf);
        const double mb = rtf.size() / 1e6;
        std::printf("%-10s %9.2f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f\n", text == 0 ? "long" : "short",
                    mb, m.residentBefore, m.residentShown, m.residentLaidOut, m.residentPeak, m.heapShown,
                    m.heapLaidOut, (m.residentLaidOut - m.residentBefore) / mb);
    }
}

// The last paragraph of the text is on screen.
bool EndIsShown(CRtfCtrl& ctrl)
{
    const wxRichTextParagraph* last = ctrl.GetBuffer().GetParagraphAtPosition(ctrl.GetLastPosition());
    if (!last)
        return false;
    int unitX = 1, unitY = 1;
    ctrl.GetScrollPixelsPerUnit(&unitX, &unitY);
    const int top = ctrl.GetViewStart().y * unitY;
    return last->GetPosition().y + last->GetCachedSize().y >= top &&
           last->GetPosition().y <= top + ctrl.GetClientSize().y;
}

// Presses a key and runs the events until `done`, then draws what changed; the seconds it took.
double TimedKey(CRtfCtrl& ctrl, const std::function<void(wxUIActionSimulator&)>& press,
                const std::function<bool()>& done)
{
    wxUIActionSimulator input;
    const auto start = Clock::now();
    press(input);
    const auto limit = start + std::chrono::seconds(60);
    while (!done() && Clock::now() < limit)
    {
        wxEventLoopBase::GetActive()->Dispatch();
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        while (loop->Pending() && !done())
            loop->Dispatch();
    }
    ctrl.Update();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

KeyRow KeysAtTheEnds(CRtfCtrl& ctrl)
{
    KeyRow row;
    CRtfCtrl* c = &ctrl;
    const auto atEnd = [c] { return c->GetCaretPosition() >= c->GetLastPosition() - 1; };
    const auto atStart = [c] { return c->GetCaretPosition() <= -1 || c->GetInsertionPoint() == 0; };
    row.endKey = TimedKey(
        ctrl, [](wxUIActionSimulator& input) { input.Char(WXK_END, wxMOD_CONTROL); }, atEnd);
    row.endReached = atEnd() && EndIsShown(ctrl);
    long length = ctrl.GetLastPosition();
    row.typed = TimedKey(
        ctrl, [](wxUIActionSimulator& input) { input.Char('x'); },
        [c, length] { return c->GetLastPosition() > length; });
    length = ctrl.GetLastPosition();
    const size_t paragraphs = ctrl.GetBuffer().GetChildCount();
    row.newParagraph = TimedKey(
        ctrl, [](wxUIActionSimulator& input) { input.Char(WXK_RETURN); },
        [c, length] { return c->GetLastPosition() > length; });
    length = ctrl.GetLastPosition();
    row.joined = TimedKey(
        ctrl, [](wxUIActionSimulator& input) { input.Char(WXK_BACK); },
        [c, length] { return c->GetLastPosition() < length; });
    row.endReached = row.endReached && EndIsShown(ctrl) && ctrl.GetBuffer().GetChildCount() == paragraphs;
    row.homeKey = TimedKey(
        ctrl, [](wxUIActionSimulator& input) { input.Char(WXK_HOME, wxMOD_CONTROL); }, atStart);
    return row;
}

KeyTimes KeysRound(wxFrame& frame, const std::string& rtf)
{
    KeyTimes t;
    const double heapBefore = HeapMiB();
    auto* ctrl = new CRtfCtrl(&frame, wxID_ANY, nullptr, nullptr, wxString(), nullptr, wxDefaultPosition,
                              frame.GetClientSize());
    Pump();
    {
        // Without a window manager the keyboard follows the pointer.
        wxUIActionSimulator input;
        input.MouseMove(ctrl->GetScreenRect().GetLeftTop() + wxPoint(200, 200));
    }
    Pump();
    if (!ctrl->SetRtf(rtf))
        std::abort();
    ctrl->SetFocus();
    ctrl->Update();
    t.heapShown = HeapMiB() - heapBefore;
    t.typedDuring = !ctrl->IsFullyLaidOut();
    t.during = KeysAtTheEnds(*ctrl);
    while (!ctrl->IsFullyLaidOut())
    {
        wxEventLoopBase::GetActive()->Dispatch();
        Pump();
    }
    t.heapLaidOut = HeapMiB() - heapBefore;
    t.after = KeysAtTheEnds(*ctrl);
    ctrl->Destroy();
    Pump();
    return t;
}

void PrintKeys(int runs, wxFrame& frame, const std::string& longRtf, const std::string& shortRtf)
{
    std::printf("\nkeys through the window system, pressed to drawn, best of %d, during the background layout "
                "and after it; the heap the text holds (the long RTF is %.2f MB)\n",
                runs, longRtf.size() / 1e6);
    std::printf("%-30s %9s %9s %9s %9s %9s %7s\n", "log / text / layout", "ctrl+end", "letter", "return",
                "backspace", "ctrl+home", "at end");
    const auto print = [](const std::string& label, const KeyRow& k)
    {
        std::printf("%-30s %8.4fs %8.4fs %8.4fs %8.4fs %8.4fs %7s\n", label.c_str(), k.endKey, k.typed,
                    k.newParagraph, k.joined, k.homeKey, k.endReached ? "yes" : "NO");
    };
    const auto ratio = [](const std::string& label, const KeyRow& l, const KeyRow& s)
    {
        std::printf("%-30s %9.2f %9.2f %9.2f %9.2f %9.2f\n", label.c_str(), l.endKey / s.endKey,
                    l.typed / s.typed, l.newParagraph / s.newParagraph, l.joined / s.joined,
                    l.homeKey / s.homeKey);
    };
    KeyTimes rows[2][2];
    for (int mode = 0; mode < 2; ++mode)
    {
        char logName[] = "/tmp/richedit_bench.XXXXXX";
        const int fd = mkstemp(logName);
        if (fd >= 0)
            close(fd);
        gLogFile.Open(mode == 0 || fd < 0 ? std::wstring(L"NUL") : wxString(logName).ToStdWstring());
        const std::string log = mode == 0 ? "discarded" : "to a file";
        for (int text = 0; text < 2; ++text)
        {
            KeyTimes& b = rows[mode][text];
            for (int r = 0; r < runs; ++r)
            {
                const KeyTimes k = KeysRound(frame, text == 0 ? longRtf : shortRtf);
                if (r == 0)
                {
                    b = k;
                    continue;
                }
                b.during.KeepBest(k.during);
                b.after.KeepBest(k.after);
                b.heapShown = std::max(b.heapShown, k.heapShown);
                b.heapLaidOut = std::max(b.heapLaidOut, k.heapLaidOut);
            }
            const std::string name = log + (text == 0 ? ", long" : ", short");
            print(name + ", during", b.during);
            print(name + ", after", b.after);
            std::printf("%-30s heap %.1f MiB shown, %.1f MiB laid out\n", name.c_str(), b.heapShown,
                        b.heapLaidOut);
        }
        gLogFile.Open(L"NUL");
        if (fd >= 0)
            unlink(logName);
        const KeyTimes& l = rows[mode][0];
        const KeyTimes& s = rows[mode][1];
        ratio(log + ", long / short, during", l.during, s.during);
        ratio(log + ", long / short, after", l.after, s.after);
        if (!l.typedDuring)
            std::printf("(the long text was laid out before the first key: its \"during\" rows are not)\n");
    }
}

// The background layout alone, at a quarter of the size and at the full size, with the words of the other
// steps and with words that never repeat; beside it, as the reference, the toolkit laying the whole text
// out at once on the window's own context (what the control did before it laid out in slices on a
// context of its own). The seconds per MB at both sizes show whether the cost stays flat as the text
// grows.
int LayoutOnly(int runs, int paragraphs)
{
    {
        std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
        wxEventLoopBase::SetActive(loop.get());
        wxTheApp->CallOnInit();
        auto* frame = new wxFrame(nullptr, wxID_ANY, "richedit_bench", wxDefaultPosition, wxSize(1000, 800));
        frame->Show();
        Pump();
        std::printf("\nthe background layout, best of %d (the layout writes no log: one log mode)\n", runs);
        std::printf("%-16s %8s %6s %10s %10s %10s %10s %10s %8s %9s\n", "words", "paras", "MB", "show",
                    "laid out", "laid s/MB", "whole", "whole s/MB", "laid/whl", "idle cpu");
        for (int unique = 0; unique < 2; ++unique)
        {
            double perMb[2] = {0, 0};
            for (int size = 0; size < 2; ++size)
            {
                const int count = size == 0 ? std::max(100, paragraphs / 4) : paragraphs;
                std::mt19937 random(11);
                const std::string rtf =
                    MakeDocument(count, 0, static_cast<size_t>(5e6 * count / 40000), random, unique != 0);
                const double mb = rtf.size() / 1e6;
                double show = 1e30, laid = 1e30, whole = 1e30, idle = 0;
                for (int r = 0; r < runs; ++r)
                {
                    auto* ctrl = new CRtfCtrl(frame, wxID_ANY, nullptr, nullptr, wxString(), nullptr,
                                              wxDefaultPosition, frame->GetClientSize());
                    Pump();
                    auto start = Clock::now();
                    if (!ctrl->SetRtf(rtf))
                        std::abort();
                    ctrl->Update();
                    show = std::min(show, std::chrono::duration<double>(Clock::now() - start).count());
                    start = Clock::now();
                    Pump();
                    while (!ctrl->IsFullyLaidOut())
                    {
                        wxEventLoopBase::GetActive()->Dispatch();
                        Pump();
                    }
                    laid = std::min(laid, std::chrono::duration<double>(Clock::now() - start).count());
                    // Once laid out the program idles: the events run for a second and the processor
                    // time they took is counted (a timer or a repaint left running would show here).
                    {
                        timespec cpu0{}, cpu1{};
                        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
                        // As the program's loop runs: it waits for an event, runs those that came and
                        // sends the idle event once they are done.
                        wxEventLoopBase* active = wxEventLoopBase::GetActive();
                        const auto until = Clock::now() + std::chrono::seconds(1);
                        while (Clock::now() < until)
                            if (active->DispatchTimeout(50) > 0)
                            {
                                while (active->Pending())
                                    active->Dispatch();
                                wxTheApp->ProcessIdle();
                            }
                        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
                        idle = std::max(idle, (cpu1.tv_sec - cpu0.tv_sec) * 1e3 +
                                                  (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6);
                    }
                    // The reference on the smaller text only: at the full size it takes minutes.
                    if (size == 0)
                    {
                        wxRichTextBuffer& buffer = ctrl->GetBuffer();
                        const wxRect space(wxPoint(0, 0), ctrl->GetUnscaledSize(ctrl->GetClientSize()));
                        wxClientDC dc(ctrl);
                        ctrl->PrepareDC(dc);
                        dc.SetFont(ctrl->GetFont());
                        wxRichTextDrawingContext context(&buffer);
                        buffer.Invalidate(wxRICHTEXT_ALL);
                        start = Clock::now();
                        buffer.Layout(dc, context, space, space,
                                      wxRICHTEXT_FIXED_WIDTH | wxRICHTEXT_VARIABLE_HEIGHT);
                        whole = std::min(whole, std::chrono::duration<double>(Clock::now() - start).count());
                    }
                    ctrl->Destroy();
                    Pump();
                }
                perMb[size] = laid / mb;
                if (size == 0)
                    std::printf("%-16s %8d %6.2f %9.3fs %9.3fs %10.3f %9.3fs %10.3f %8.2f %6.1fms\n",
                                unique ? "never repeated" : "repeated", count, mb, show, laid, laid / mb, whole,
                                whole / mb, laid / whole, idle);
                else
                    std::printf("%-16s %8d %6.2f %9.3fs %9.3fs %10.3f %10s %10s %8s %6.1fms\n",
                                unique ? "never repeated" : "repeated", count, mb, show, laid, laid / mb, "-",
                                "-", "-", idle);
            }
            std::printf("%-16s %8s %6s %10s %10s %10.2f  (s/MB full size / quarter size)\n", "", "", "", "", "",
                        perMb[1] / std::max(1e-9, perMb[0]));
        }
        frame->Destroy();
        Pump();
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    return 0;
}

// The control's part, on the toolkit started with a display.
int ShowInControl(int runs, int paragraphs)
{
    {
        std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
        wxEventLoopBase::SetActive(loop.get());
        wxTheApp->CallOnInit();
        auto* frame = new wxFrame(nullptr, wxID_ANY, "richedit_bench", wxDefaultPosition, wxSize(1000, 800));
        frame->Show();
        Pump();
        std::mt19937 random(11);
        const std::string rtf =
            MakeDocument(paragraphs, 0, static_cast<size_t>(5e6 * paragraphs / 40000), random);
        const double mb = rtf.size() / 1e6;
        char logName[] = "/tmp/richedit_bench.XXXXXX";
        const int fd = mkstemp(logName);
        if (fd < 0)
            return 1;
        close(fd);
        std::mt19937 shortRandom(11);
        const std::string shortRtf = MakeDocument(60, 0, static_cast<size_t>(5e6 * 60 / 40000), shortRandom);
        gLogFile.Open(L"NUL");
        if (!gKeysOnly)
            PrintMemory(*frame, rtf, shortRtf);
        if (gMemoryOnly)
        {
            frame->Destroy();
            Pump();
            wxTheApp->OnExit();
            wxEntryCleanup();
            return 0;
        }
        if (!gKeysOnly)
        {
            std::printf("\n%.2f MB, %d paragraphs in the control; best of %d\n", mb, paragraphs, runs);
            std::printf("%-22s %10s %10s %10s %10s %10s %8s\n", "log", "show", "laid out", "find", "highlight",
                        "replace", "hits");
            ShowTimes best[2];
            for (int mode = 0; mode < 2; ++mode)
            {
                gLogFile.Open(mode == 0 ? std::wstring(L"NUL") : wxString(logName).ToStdWstring());
                for (int r = 0; r < runs; ++r)
                {
                    const ShowTimes t = ShowRound(*frame, rtf);
                    ShowTimes& b = best[mode];
                    if (r == 0)
                        b = t;
                    b.show = std::min(b.show, t.show);
                    b.laidOut = std::min(b.laidOut, t.laidOut);
                    b.find = std::min(b.find, t.find);
                    b.highlight = std::min(b.highlight, t.highlight);
                    b.replace = std::min(b.replace, t.replace);
                }
                const ShowTimes& b = best[mode];
                std::printf("%-22s %9.3fs %9.3fs %9.3fs %9.3fs %9.3fs %8zu\n",
                            mode == 0 ? "discarded" : "to a file", b.show, b.laidOut, b.find, b.highlight,
                            b.replace, b.hits);
            }
            gLogFile.Open(L"NUL");
            unlink(logName);
            std::printf("%-22s %10.2f %10.2f %10.2f %10.2f %10.2f\n", "file / discarded",
                        best[1].show / best[0].show, best[1].laidOut / std::max(1e-6, best[0].laidOut),
                        best[1].find / best[0].find, best[1].highlight / best[0].highlight,
                        best[1].replace / best[0].replace);
            std::printf("%-22s %8.3fs/MB %8.3fs/MB\n", "per MB", best[0].show / mb, best[0].laidOut / mb);
        }
        else
            unlink(logName);
        if (!gShowOnly)
            PrintKeys(runs, *frame, rtf, shortRtf);
        frame->Destroy();
        Pump();
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    return 0;
}

// The toolkit with a display when there is one, else without windows.
bool StartToolkit(char* argv0, std::unique_ptr<wxInitializer>& console)
{
    int argc = 1;
    char* argv[] = {argv0, nullptr};
    wxApp::SetInitializerFunction(&CreateBenchApp);
    if (getenv("DISPLAY") && wxEntryStart(argc, argv))
        return true;
    console = std::make_unique<wxInitializer>();
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 3, paragraphs = 40000;
    bool controlOnly = false, layoutOnly = false;
    for (int i = 1; i < argc; ++i)
    {
        controlOnly = controlOnly || std::strcmp(argv[i], "--control-only") == 0;
        layoutOnly = layoutOnly || std::strcmp(argv[i], "--layout-only") == 0;
        gShowOnly = gShowOnly || std::strcmp(argv[i], "--show-only") == 0;
        gMemoryOnly = gMemoryOnly || std::strcmp(argv[i], "--memory-only") == 0;
        gKeysOnly = gKeysOnly || std::strcmp(argv[i], "--keys-only") == 0;
    }
    controlOnly = controlOnly || gShowOnly || gMemoryOnly || gKeysOnly || layoutOnly;
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--paragraphs") == 0)
            paragraphs = std::max(100, std::atoi(argv[i + 1]));
    }
    std::unique_ptr<wxInitializer> console;
    const bool display = StartToolkit(argv[0], console);
    if (!display && !console->IsOk())
    {
        std::fprintf(stderr, "richedit_bench: the toolkit did not start\n");
        return 1;
    }
    wxInitAllImageHandlers();
    std::mt19937 random(7);
    std::printf("%-10s %8s %6s %6s %10s %10s %10s %10s %8s %8s %8s\n", "size", "paras", "picts", "MB",
                "tokenize", "read", "load", "save", "read/tok", "load/tok", "save/tok");
    for (double scale : {0.25, 0.5, 1.0})
    {
        if (controlOnly)
            break;
        const int paragraphs = static_cast<int>(2000 * scale);
        const int pictures = static_cast<int>(50 * scale);
        const std::string rtf = MakeDocument(paragraphs, pictures, static_cast<size_t>(5e6 * scale), random);
        const double mb = rtf.size() / 1e6;

        const double tokenize =
            Best(runs,
                 [&]
                 {
                     RtfTokenizer tokenizer(rtf);
                     RtfToken token;
                     std::string error;
                     size_t count = 0;
                     while (tokenizer.Next(token, error) && token.kind != RtfToken::Kind::End)
                         ++count;
                     if (count == 0)
                         std::abort();
                 });
        RtfDocument doc;
        const double read = Best(runs,
                                 [&]
                                 {
                                     std::string error;
                                     if (!ReadRtfDocument(rtf, doc, error))
                                         std::abort();
                                 });
        wxRichTextBuffer buffer;
        const double load = Best(runs,
                                 [&]
                                 {
                                     RtfDocument loaded;
                                     std::string error;
                                     if (!ReadRtfDocument(rtf, loaded, error))
                                         std::abort();
                                     DocumentToBuffer(loaded, buffer);
                                 });
        std::string saved;
        const double save = Best(runs, [&] { saved = WriteRtfDocument(BufferToDocument(buffer)); });
        RtfDocument again;
        std::string error;
        if (!ReadRtfDocument(saved, again, error) || RtfDocumentText(again) != RtfDocumentText(doc))
        {
            std::fprintf(stderr, "richedit_bench: the saved document differs\n");
            return 1;
        }
        char label[32];
        std::snprintf(label, sizeof label, "x%.2f", scale);
        std::printf("%-10s %8d %6d %6.2f %9.3fs %9.3fs %9.3fs %9.3fs %8.1f %8.1f %8.1f\n", label, paragraphs,
                    pictures, mb, tokenize, read, load, save, read / tokenize, load / tokenize,
                    save / tokenize);
        std::printf("%-10s %8s %6s %6s %8.3fs/MB %6.3fs/MB %6.3fs/MB %6.3fs/MB\n", "", "", "", "",
                    tokenize / mb, read / mb, load / mb, save / mb);
    }
    if (!display)
    {
        std::printf("(no display: the control's steps are left out; run under xvfb-run)\n");
        return 0;
    }
    return layoutOnly ? LayoutOnly(runs, paragraphs) : ShowInControl(runs, paragraphs);
}
