// treelist_bench: the tree-list control's costs beside the toolkit's own tree control doing the same work, at
// several sizes, so that both the ratio and the cost per row as rows grow can be read off one run. Each step
// ends with the window laid out and painted, since both controls defer that work.
//
// Steps, for n rows:
//   insert     n rows appended under one parent
//   select     every row selected and scrolled into view, top to bottom (painted every 1,000 rows)
//   delete     every row deleted one by one, first row first
//   lazy       n / 1,000 parents with an expander, each expanded one by one; its expanding handler adds
//              1,000 children, and the window is painted after each expansion
//
// Usage: treelist_bench [--sizes 10000,100000] [--runs N]   (needs an X display; bench/treelist_bench.sh
// gives it Xvfb). The best of the runs is reported.
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tree_list_ctrl.h"

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int kLazyChildren = 1000;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void Pump()
{
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
    {
        while (loop->Pending())
            loop->Dispatch();
        loop->ProcessIdle();
    }
}

// Lays out and paints what is pending: idle handling lays out, Update paints.
void Settle(wxWindow* window)
{
    window->Update();
    Pump();
    window->Update();
}

struct StepTimes
{
    double insert = 0, select = 0, remove = 0, lazy = 0;
};

// The same work on either control: both offer these members under these names.
template <class Tree> StepTimes Measure(wxFrame* frame, Tree* tree, size_t rows)
{
    StepTimes t;
    wxTreeItemId root = tree->AddRoot("root");
    std::vector<wxTreeItemId> ids;
    ids.reserve(rows);
    auto start = Clock::now();
    for (size_t i = 0; i < rows; ++i)
        ids.push_back(tree->AppendItem(root, wxString::Format("Row %zu with a title of ordinary length", i)));
    Settle(frame);
    t.insert = Seconds(start);

    start = Clock::now();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        tree->SelectItem(ids[i]);
        tree->EnsureVisible(ids[i]);
        if (i % 1000 == 999)
            Settle(frame);
    }
    Settle(frame);
    t.select = Seconds(start);

    start = Clock::now();
    for (const wxTreeItemId& id : ids)
        tree->Delete(id);
    Settle(frame);
    t.remove = Seconds(start);
    tree->DeleteAllItems();

    root = tree->AddRoot("root");
    const size_t parents = std::max<size_t>(rows / kLazyChildren, 1);
    std::vector<wxTreeItemId> lazy;
    for (size_t i = 0; i < parents; ++i)
    {
        lazy.push_back(tree->AppendItem(root, wxString::Format("Parent %zu", i)));
        tree->SetItemHasChildren(lazy.back());
    }
    Settle(frame);
    auto fill = [tree](wxTreeEvent& event)
    {
        const wxTreeItemId parent = event.GetItem();
        if (tree->GetChildrenCount(parent, false) == 0)
        {
            for (int k = 0; k < kLazyChildren; ++k)
                tree->AppendItem(parent, wxString::Format("Child %d of a lazily loaded parent", k));
        }
    };
    tree->Bind(wxEVT_TREE_ITEM_EXPANDING, fill);
    start = Clock::now();
    for (const wxTreeItemId& parent : lazy)
    {
        tree->Expand(parent);
        Settle(frame);
    }
    t.lazy = Seconds(start);
    tree->DeleteAllItems();
    Settle(frame);
    return t;
}

template <class Tree> StepTimes Best(size_t rows, int runs, const std::function<Tree*(wxFrame*)>& make)
{
    StepTimes best;
    for (int run = 0; run < runs; ++run)
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "treelist_bench", wxDefaultPosition, wxSize(800, 600));
        Tree* tree = make(frame);
        frame->Show();
        Settle(frame);
        const StepTimes t = Measure(frame, tree, rows);
        frame->Destroy();
        Pump();
        if (run == 0)
            best = t;
        best.insert = std::min(best.insert, t.insert);
        best.select = std::min(best.select, t.select);
        best.remove = std::min(best.remove, t.remove);
        best.lazy = std::min(best.lazy, t.lazy);
    }
    return best;
}

void PrintLine(size_t rows, const char* step, double ours, double theirs, size_t perRows)
{
    std::printf("%8zu  %-8s %10.1f %9.2f %12.1f %9.2f %8.2f\n", rows, step, ours * 1e3, ours * 1e6 / perRows,
                theirs * 1e3, theirs * 1e6 / perRows, theirs > 0 ? ours / theirs : 0.0);
}

class BenchApp : public wxApp
{
public:
    bool OnInit() override
    {
        for (int i = 1; i < argc; ++i)
        {
            const wxString arg = argv[i];
            if (arg == "--sizes" && i + 1 < argc)
            {
                mSizes.clear();
                for (const wxString& part : wxSplit(argv[++i], ','))
                    mSizes.push_back(std::strtoul(part.utf8_str(), nullptr, 10));
            }
            else if (arg == "--runs" && i + 1 < argc)
                mRuns = std::max(1, std::atoi(argv[++i].utf8_str()));
            else
            {
                std::fprintf(stderr, "usage: treelist_bench [--sizes 10000,100000] [--runs N]\n");
                return false;
            }
        }
        CallAfter(&BenchApp::Run);
        return true;
    }

private:
    void Run()
    {
        std::printf(
            "CTreeListCtrl beside wxTreeCtrl (the toolkit's own tree), best of %d run(s); times in ms,\n"
            "cost per row in microseconds; ratio = CTreeListCtrl / wxTreeCtrl\n\n",
            mRuns);
        std::printf("%8s  %-8s %10s %9s %12s %9s %8s\n", "rows", "step", "treelist", "us/row", "wxTreeCtrl",
                    "us/row", "ratio");
        const long style = wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_HIDE_ROOT;
        for (size_t rows : mSizes)
        {
            const StepTimes ours =
                Best<Korvel::CTreeListCtrl>(rows, mRuns,
                                            [style](wxFrame* frame)
                                            {
                                                auto* tree = new Korvel::CTreeListCtrl(
                                                    frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
                                                tree->AddColumn("Title", "Label", 300);
                                                tree->AddColumn("Type", "Type", 80);
                                                return tree;
                                            });
            const StepTimes theirs = Best<wxTreeCtrl>(
                rows, mRuns,
                [style](wxFrame* frame)
                { return new wxTreeCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, style); });
            PrintLine(rows, "insert", ours.insert, theirs.insert, rows);
            PrintLine(rows, "select", ours.select, theirs.select, rows);
            PrintLine(rows, "delete", ours.remove, theirs.remove, rows);
            const size_t lazyRows = std::max<size_t>(rows / kLazyChildren, 1) * kLazyChildren;
            PrintLine(rows, "lazy", ours.lazy, theirs.lazy, lazyRows);
            std::fflush(stdout);
        }
        ExitMainLoop();
    }

    std::vector<size_t> mSizes{10000, 100000};
    int mRuns = 1;
};

} // namespace

wxIMPLEMENT_APP(BenchApp);
