// trees_bench: the tree pane on a large outline (100 top-level folders, one with a tenth of the items
// as children), each step timed beside the back end's own read of the same rows, with their ratio:
// the root level shown after constructing the pane and opening the file, expanding the large folder,
// selecting its last child, sorting it by title, and 1,000 added items arriving as database events under
// an expanded parent (one sorted by title, one in manual order); and a folder of 10,000 children (at
// every size) expanded eight times beside a plain read of their ids and titles, the least an expand can
// cost, and a folder as large whose children each have their own times, one of a few data types and
// sometimes a look of their own. Every step runs twice, with the log discarded and with the log written
// to a file as the program ships, and the table shows the cost of the log as a ratio. --expand-only stops
// after the expands (for profiling them). Needs an X display (xvfb-run).
//
//     xvfb-run -a build/bin/trees_bench [--sizes 1000,10000,100000] [--expand-only]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/treebase.h>

#include <sqlcipher/sqlite3.h>

#include "storix/db_backend.h"
#include "locale_init.h"
#include "logger.h"
#include "main_tree.h"
#include "pane_bench.h"
#include "storix/records.h"
#include "tree_pane.h"
#include "utf.h"

// Last: the X headers define short macro names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace Korvel;
using namespace Korvel::Bench;

namespace
{

struct Outline
{
    std::vector<uint32_t> folders;
    uint32_t big = 0;
    size_t bigChildren = 0;
    uint32_t flat = 0;
    // As many children as the flat folder, each with its own times, one of a few data types and now and
    // then a look of its own, as in an outline grown over years.
    uint32_t varied = 0;
};

const size_t kFlatChildren = 10000;
const int kFlatExpands = 8;

// Titles in an order unrelated to their sequence, so that sorting by title moves nodes.
std::wstring Title(std::mt19937& random, size_t i)
{
    return L"Note " + std::to_wstring(random() % 100000) + L" " + std::to_wstring(i);
}

Outline Build(CDbBackend& db, size_t items)
{
    Outline o;
    std::mt19937 random(7);
    db.GetTransaction().BeginTransaction();
    o.folders = AddHundredFolders(db);
    o.big = o.folders.front();
    o.bigChildren = items / 10;
    for (size_t i = 0; i + 100 < items; ++i)
    {
        Item item;
        item.ParentId_() = i < o.bigChildren ? o.big : o.folders[1 + i % 99];
        item.KeyText_() = Title(random, i);
        Ok(db.AddItem(item), "AddItem");
    }
    Item flat;
    flat.KeyText_() = L"Flat folder";
    Ok(db.AddItem(flat), "AddItem");
    o.flat = flat.ItemId_();
    for (size_t i = 0; i < kFlatChildren; ++i)
    {
        Item item;
        item.ParentId_() = o.flat;
        item.KeyText_() = Title(random, i);
        Ok(db.AddItem(item), "AddItem");
    }
    Item varied;
    varied.KeyText_() = L"Varied folder";
    Ok(db.AddItem(varied), "AddItem");
    o.varied = varied.ItemId_();
    const wchar_t* const types[] = {L"RTF|1B1E8529-0049-8D23-99EB-DAFFC20225D4",
                                    L"Text|7F1A3C55-2B0E-4C61-9D2A-51E8A6B0C3F4",
                                    L"File|C0DE5EED-7A2B-4E19-8F61-0D3B2C4A5E6F"};
    for (size_t i = 0; i < kFlatChildren; ++i)
    {
        Item item;
        item.ParentId_() = o.varied;
        item.KeyText_() = Title(random, i);
        item.DataType_() = types[i % 3];
        item.TimeCreated_() = 1500000000 + static_cast<int64_t>(i) * 3671;
        item.TimeModified_() = item.TimeCreated_() + 86400;
        if (i % 10 == 0)
            item.Formatting_() = L"1;1;";
        Ok(db.AddItem(item), "AddItem");
    }
    db.GetTransaction().Commit();
    return o;
}

// The least an expand can cost: the children's ids and titles in one plain statement, no item records.
double PlainReadMs(CDbBackend& db, uint32_t parent, size_t& rows)
{
    sqlite3_stmt* statement = nullptr;
    const std::string sql =
        "SELECT ItemId, KeyText FROM Items WHERE ParentId=" + std::to_string(parent) + " AND Status=1";
    std::vector<std::pair<uint32_t, std::wstring>> children;
    const double ms = Ms(
        [&]
        {
            if (sqlite3_prepare_v2(db.GetConnection(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
                throw std::runtime_error("prepare failed");
            while (sqlite3_step(statement) == SQLITE_ROW)
            {
                const unsigned char* title = sqlite3_column_text(statement, 1);
                children.emplace_back(static_cast<uint32_t>(sqlite3_column_int64(statement, 0)),
                                      Utf8ToWide(title ? reinterpret_cast<const char*>(title) : ""));
            }
            sqlite3_finalize(statement);
        });
    rows = children.size();
    return ms;
}

struct Line
{
    std::string step;
    size_t items;
    size_t rows;
    double tree;
    double backend;
    std::string reference;
};
// The pass with the log discarded, and the pass with the log written to a file.
std::vector<Line> gLines[2];
int gPass = 0;

void Report(const std::string& step, size_t items, size_t rows, double tree, double backend,
            const std::string& reference)
{
    gLines[gPass].push_back({step, items, rows, tree, backend, reference});
    std::fprintf(stderr, "  %-44s %7zu %6zu %10.2f %10.2f\n", step.c_str(), items, rows, tree, backend);
}

// withHasChildren false reads the rows as an expanding tree does.
double PreviewMs(CDbBackend& db, uint32_t parent, bool withHasChildren = true)
{
    std::vector<Item> children;
    return Ms(
        [&] { Ok(db.PreviewChildren(parent, children, IItem::NORMAL, withHasChildren), "PreviewChildren"); });
}

void AddUnder(CDbBackend& db, uint32_t parent, int count, std::mt19937& random)
{
    for (int i = 0; i < count; ++i)
    {
        Item item;
        item.ParentId_() = parent;
        item.KeyText_() = Title(random, static_cast<size_t>(i));
        Ok(db.AddItem(item), "AddItem");
    }
}

bool gExpandOnly = false;

// The point on screen of the node's expander, found by hit-testing across its row; false when the row
// is not on screen.
bool ExpanderOnScreen(CMainTree* tree, const wxTreeItemId& node, wxPoint& point)
{
    wxRect row;
    if (!tree->GetBoundingRect(node, row))
        return false;
    const int y = row.y + row.height / 2;
    for (int x = 0; x < tree->GetClientSize().x; ++x)
    {
        int flags = 0;
        if (tree->HitTest(wxPoint(x, y), flags) == node && (flags & wxTREE_HITTEST_ONITEMBUTTON))
        {
            point = tree->ClientToScreen(wxPoint(x + 2, y));
            return true;
        }
    }
    return false;
}

// A press on the folder's expander as the user makes it, an X event sent through the server on a
// connection of its own (so that nothing in this process stands between the press and its handling),
// to the end of the first paint of its rows: eight times, each on the folder filled anew, sorted. Empty
// when the expander cannot be found or a press does not arrive.
struct PressTimes
{
    std::vector<double> total;   // the press to the end of the first paint of the rows
    std::vector<double> outside; // the same less the expand (from its expanding event to its expanded one)
};

PressTimes ClickExpandMs(CMainTree* tree, uint32_t folderId)
{
    Display* display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor))
    {
        if (display)
            XCloseDisplay(display);
        return {};
    }
    using SteadyClock = std::chrono::steady_clock;
    SteadyClock::time_point expanding, expanded;
    const auto onExpanding = [&](wxTreeEvent& event)
    {
        expanding = SteadyClock::now();
        event.Skip();
    };
    const auto onExpanded = [&](wxTreeEvent& event)
    {
        expanded = SteadyClock::now();
        event.Skip();
    };
    tree->Bind(wxEVT_TREE_ITEM_EXPANDING, onExpanding);
    tree->Bind(wxEVT_TREE_ITEM_EXPANDED, onExpanded);
    const wxTreeItemId folder = tree->GetNode(folderId);
    wxWindow* rows = tree->GetMainWindow();
    bool painted = false;
    const auto onPaint = [&](wxPaintEvent& event)
    {
        if (tree->IsExpanded(folder))
            painted = true;
        event.Skip();
    };
    rows->Bind(wxEVT_PAINT, onPaint);
    PressTimes times;
    for (int run = 0; run < kFlatExpands; ++run)
    {
        // The folder's row at the top, so that its children fill the pane below it.
        tree->ScrollTo(folder);
        tree->Update();
        Pump();
        wxPoint point;
        if (!ExpanderOnScreen(tree, folder, point))
            break;
        XTestFakeMotionEvent(display, -1, point.x, point.y, 0);
        XFlush(display);
        // Longer than a double click's time, so that each press is a click of its own.
        const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
        while (std::chrono::steady_clock::now() < settle)
            Pump();
        painted = false;
        const auto start = std::chrono::steady_clock::now();
        XTestFakeButtonEvent(display, 1, True, 0);
        XFlush(display);
        const auto limit = start + std::chrono::seconds(10);
        while (!(painted && tree->IsExpanded(folder)) && std::chrono::steady_clock::now() < limit)
        {
            wxEventLoopBase* loop = wxEventLoopBase::GetActive();
            if (loop->Pending())
                loop->Dispatch();
            else
                wxTheApp->ProcessIdle();
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
        Pump();
        if (!painted)
            break;
        times.total.push_back(ms);
        times.outside.push_back(ms - std::chrono::duration<double, std::milli>(expanded - expanding).count());
        tree->Collapse(folder);
        tree->DeleteChildren(folder);
        Pump();
    }
    rows->Unbind(wxEVT_PAINT, onPaint);
    tree->Unbind(wxEVT_TREE_ITEM_EXPANDING, onExpanding);
    tree->Unbind(wxEVT_TREE_ITEM_EXPANDED, onExpanded);
    XCloseDisplay(display);
    if (times.total.size() != static_cast<size_t>(kFlatExpands))
        return {};
    std::sort(times.total.begin(), times.total.end());
    std::sort(times.outside.begin(), times.outside.end());
    return times;
}

void Run(size_t items, wxFrame* frame)
{
    TempFolder dir("trees_bench");
    const std::wstring treePath = Utf8ToWide(dir.File("tree.kvd"));
    const std::wstring refPath = Utf8ToWide(dir.File("reference.kvd"));
    Outline outline;
    for (const std::wstring& path : {treePath, refPath})
    {
        CDbBackend db;
        Ok(db.OpenDatabase(path, L""), "OpenDatabase");
        outline = Build(db, items);
        Ok(db.CloseDatabase(), "CloseDatabase");
    }

    // The back end alone, on its own copy of the same outline.
    CDbBackend ref;
    std::vector<Item> rootLevel;
    const double refOpen = Ms(
        [&]
        {
            Ok(ref.OpenDatabase(refPath, L""), "OpenDatabase");
            Ok(ref.PreviewChildren(0, rootLevel, IItem::NORMAL), "PreviewChildren");
        });
    const double refBig = PreviewMs(ref, outline.big);
    size_t plainRows = 0;
    const double refPlain = PlainReadMs(ref, outline.flat, plainRows);
    const double refFlat = PreviewMs(ref, outline.flat);
    const double refFlatAsTree = PreviewMs(ref, outline.flat, false);
    size_t variedRows = 0;
    const double refVariedPlain = PlainReadMs(ref, outline.varied, variedRows);
    std::mt19937 refRandom(11);
    const auto unlessExpandOnly = [](const std::function<void()>& work)
    { return gExpandOnly ? 0.0 : Ms(work); };
    const double refAddBig = unlessExpandOnly([&] { AddUnder(ref, outline.big, 1000, refRandom); });
    const double refAddManual = unlessExpandOnly([&] { AddUnder(ref, outline.folders[1], 1000, refRandom); });
    // What the tree asks of the back end for each item that appears: its upper neighbour and whether it
    // has children.
    std::set<uint32_t> added;
    Ok(ref.GetChildren(outline.folders[1], added, IItem::NORMAL), "GetChildren");
    std::vector<uint32_t> lastAdded(added.begin(), added.end());
    lastAdded.erase(lastAdded.begin(),
                    lastAdded.end() - std::min<long>(1000, static_cast<long>(lastAdded.size())));
    const double refPlacing = unlessExpandOnly(
        [&]
        {
            for (uint32_t id : lastAdded)
            {
                uint32_t upper = 0;
                bool has = false;
                Ok(ref.GetUpperNeighbour(id, upper, IItem::NORMAL), "GetUpperNeighbour");
                Ok(ref.HasChildren(id, IItem::NORMAL, has), "HasChildren");
            }
        });

    // The tree pane.
    CDbBackend db;
    CTreePane* pane = nullptr;
    const double open = Ms(
        [&]
        {
            pane = new CTreePane(&db, frame, 10002, nullptr, wxDefaultPosition, wxSize(500, 700),
                                 wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_MULTIPLE | wxTR_EDIT_LABELS);
            frame->Layout();
            Ok(db.OpenDatabase(treePath, L""), "OpenDatabase");
            pane->Update();
        });
    Report("open: pane, file, root level shown", items, 100, open, refOpen, "open + PreviewChildren(root)");
    CMainTree* tree = pane->GetMainTree();
    const wxTreeItemId big = tree->GetNode(outline.big);

    const double expand = Ms(
        [&]
        {
            tree->Expand(big);
            tree->Update();
        });
    Report("expand the large folder", items, outline.bigChildren, expand, refBig, "PreviewChildren(folder)");

    // One expand is at the mercy of the machine's other work: eight, each filling the folder anew (its
    // rows removed after the collapse, untimed), and the middle and the fastest reported.
    const auto expandEight = [&](uint32_t folderId)
    {
        const wxTreeItemId folder = tree->GetNode(folderId);
        std::vector<double> times;
        for (int run = 0; run < kFlatExpands; ++run)
        {
            times.push_back(Ms(
                [&]
                {
                    tree->Expand(folder);
                    tree->Update();
                }));
            tree->Collapse(folder);
            tree->DeleteChildren(folder);
            Pump();
        }
        std::sort(times.begin(), times.end());
        return times;
    };
    const std::vector<double> expandFlat = expandEight(outline.flat);
    Report("expand the 10,000-child folder (middle of 8)", items, plainRows, expandFlat[kFlatExpands / 2],
           refPlain, "plain read of ids and titles");
    Report("  the fastest of the 8", items, plainRows, expandFlat.front(), refPlain,
           "plain read of ids and titles");
    Report("  its PreviewChildren alone", items, plainRows, refFlat, refPlain,
           "plain read of ids and titles");
    Report("  its PreviewChildren as the tree reads it", items, plainRows, refFlatAsTree, refPlain,
           "plain read of ids and titles");
    // The same seen from outside: the press as an X event to the rows drawn, and the part of it that is
    // not the expand itself (the event's way in, the paint of the rows on screen).
    const PressTimes pressFlat = ClickExpandMs(tree, outline.flat);
    if (pressFlat.total.empty())
        std::fprintf(stderr, "  (no press on the 10,000-child folder's expander could be made)\n");
    else
    {
        Report("press its expander to rows drawn (middle of 8)", items, plainRows,
               pressFlat.total[kFlatExpands / 2], refPlain, "plain read of ids and titles");
        Report("  the fastest of the 8", items, plainRows, pressFlat.total.front(), refPlain,
               "plain read of ids and titles");
        Report("  of it outside the expand (middle of 8)", items, plainRows, pressFlat.outside[kFlatExpands / 2],
               expandFlat[kFlatExpands / 2], "Expand + Update, middle of 8");
    }
    const std::vector<double> expandVaried = expandEight(outline.varied);
    Report("expand a 10,000-child folder of varied items", items, variedRows, expandVaried[kFlatExpands / 2],
           refVariedPlain, "plain read of ids and titles");
    Report("  the fastest of the 8", items, variedRows, expandVaried.front(), refVariedPlain,
           "plain read of ids and titles");
    if (gExpandOnly)
    {
        db.CloseDatabase();
        pane->Destroy();
        Pump();
        return;
    }

    const double select = Ms(
        [&]
        {
            tree->SelectItem(tree->GetLastChild(big), wxTreeItemId(), true, true);
            tree->Update();
        });
    Report("select its last child", items, outline.bigChildren, select, refBig, "PreviewChildren(folder)");

    const double sort = Ms(
        [&]
        {
            tree->SelectItem(big, wxTreeItemId(), true);
            tree->SortBranch(ItemProperties::SORT_ALPHA);
            tree->Update();
        });
    Report("sort it by title", items, outline.bigChildren, sort, refBig, "PreviewChildren(folder)");

    std::mt19937 random(11);
    const double addBig = Ms(
        [&]
        {
            AddUnder(db, outline.big, 1000, random);
            Pump();
        });
    Report("1,000 added under it (sorted by title)", items, 1000, addBig, refAddBig,
           "AddItem x 1000, no tree");

    tree->Expand(tree->GetNode(outline.folders[1]));
    const double addManual = Ms(
        [&]
        {
            AddUnder(db, outline.folders[1], 1000, random);
            Pump();
        });
    Report("1,000 added under a manual folder", items, 1000, addManual, refAddManual,
           "AddItem x 1000, no tree");
    Report("  the back end's placing reads alone", items, 1000, refPlacing, refAddManual,
           "GetUpperNeighbour + HasChildren x 1000 / AddItem x 1000");

    db.CloseDatabase();
    pane->Destroy();
    Pump();
}

std::vector<size_t> ParseSizes(int argc, char** argv)
{
    std::vector<size_t> sizes{1000, 10000, 100000};
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::string(argv[i]) != "--sizes")
            continue;
        sizes.clear();
        std::stringstream list(argv[i + 1]);
        for (std::string part; std::getline(list, part, ',');)
            sizes.push_back(std::stoul(part));
    }
    return sizes;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<size_t> sizes = ParseSizes(argc, argv);
    for (int i = 1; i < argc; ++i)
        gExpandOnly = gExpandOnly || std::string(argv[i]) == "--expand-only";
    BenchSession session("trees_bench", argv[0], wxSize(520, 760));
    if (!session.Started())
        return 1;
    wxFrame* frame = session.Frame();

    std::fprintf(stderr, "  %-44s %7s %6s %10s %10s\n", "step", "items", "rows", "tree ms", "backend ms");
    int status = 0;
    TempFolder logDir("trees_bench_log");
    const std::string logPath = logDir.File("korvel.log");
    try
    {
        for (gPass = 0; gPass < 2; ++gPass)
        {
            std::fprintf(stderr, gPass == 0 ? "log discarded:\n" : "log written to a file:\n");
            gLogFile.Open(gPass == 0 ? std::wstring(L"NUL") : Utf8ToWide(logPath));
            for (size_t n : sizes)
                Run(n, frame);
            gLogFile.Open(L"NUL");
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "trees_bench: %s\n", e.what());
        status = 1;
    }
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf(
        "| step | items | rows | tree (ms) | back end (ms) | ratio | tree, log to a file (ms) | back end, "
        "log to a file (ms) | ratio | log cost (tree) | back end reference |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (size_t i = 0; i < gLines[0].size(); ++i)
    {
        const Line& d = gLines[0][i];
        const Line* f = i < gLines[1].size() ? &gLines[1][i] : nullptr;
        std::printf("| %s | %zu | %zu | %.2f | %.2f | %.1f | %.2f | %.2f | %.1f | %.2f | %s |\n",
                    d.step.c_str(), d.items, d.rows, d.tree, d.backend, ratio(d.tree, d.backend),
                    f ? f->tree : 0.0, f ? f->backend : 0.0, f ? ratio(f->tree, f->backend) : 0.0,
                    f ? ratio(f->tree, d.tree) : 0.0, d.reference.c_str());
    }
    return status;
}
