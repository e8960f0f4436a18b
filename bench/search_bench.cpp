// search_bench: a search result page filled with 10,000 hits of a 100,000-item database, beside the back
// end's Search2 for the same condition (the page's own columns), with their ratio; and, for scale, the
// same hits read once more item by item, which is what the page must not do. A new page is filled, and a
// page is run again on the same hits, as it runs after every change that makes it stale, also with the
// Size column shown. Two untimed rounds warm the engine's cache; each step is then timed `--runs` times
// and the fastest shown. The Size column is also shown from the header menu on a listed page. Both are
// measured twice, with the log discarded and with the log written to a file as the program ships, and the
// table shows the cost of the log as a ratio. Needs an X display.
//
//     xvfb-run -a build/bin/search_bench [--items 100000] [--hits 10000] [--runs 9] [--keep FILE]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "kv_app.h"
#include "pane_bench.h"
#include "search_params.h"
#include "search_result_frame.h"
#include "search_results_list.h"
#include "storix/db_backend.h"
#include "storix/records.h"
#include "storix/search_conditions.h"
#include "utf.h"

using namespace Korvel;
using namespace Korvel::Bench;

namespace
{

// Every (items / hits)-th item's title holds the searched word; the items lie in 100 folders.
void Build(CDbBackend& db, size_t items, size_t hits)
{
    db.GetTransaction().BeginTransaction();
    const std::vector<uint32_t> folders = AddHundredFolders(db);
    const size_t step = hits ? items / hits : items + 1;
    for (size_t i = 0; i < items; ++i)
    {
        Item item;
        item.ParentId_() = folders[i % folders.size()];
        item.KeyText_() = (i % step == 0 ? L"Quarterly budget " : L"Note ") + std::to_wstring(i);
        item.Author_() = L"Bench";
        Ok(db.AddItem(item), "AddItem");
    }
    db.GetTransaction().Commit();
}

// The page's condition: titles only, so that the hits are exactly the marked items.
ISearchCondition* Query()
{
    SearchParams params;
    params.mQuery = L"budget";
    params.mSearchTags = false;
    params.mSearchContent = false;
    return params.ToNewSearchCondition();
}

// The fastest of `runs` timings of the work: on a busy machine the others measure its load too. `beside`
// runs untimed after each timing.
double FastestMs(size_t runs, const std::function<void()>& work, const std::function<void()>& beside = {})
{
    double fastest = 0;
    for (size_t i = 0; i < std::max<size_t>(runs, 1); ++i)
    {
        const double ms = Ms(work);
        fastest = i == 0 ? ms : std::min(fastest, ms);
        if (beside)
            beside();
    }
    return fastest;
}

// One log mode's timings.
struct Timings
{
    double newPage = 0;
    double again = 0;
    double withSize = 0;
    double showSize = 0;
    double search = 0;
    double reread = 0;
    double opened = 0;
};

void CheckHits(const CSearchResultFrame& page, size_t hits)
{
    if (page.GetHitCount() != hits)
        throw std::runtime_error("the page lists " + std::to_string(page.GetHitCount()) + " hits, not " +
                                 std::to_string(hits));
}

// The page filled and the back end's search, on the open database, with the log as it is now set: a new
// page filled, and a page run again on the same hits (as it runs after every change that makes it stale).
Timings Measure(wxFrame* frame, size_t hits, size_t runs)
{
    Timings t;
    // The same columns as the page asks for, searched by the back end alone.
    std::unique_ptr<ISearchCondition> reference;
    for (size_t i = 0; i < std::max<size_t>(runs, 1); ++i)
    {
        auto* fresh = new CSearchResultFrame(frame, "Search results 2");
        fresh->SetSize(frame->GetClientSize());
        Pump();
        const double ms = Ms(
            [&]
            {
                fresh->DoSearch(Query(), 0);
                fresh->Update();
            });
        t.newPage = i == 0 ? ms : std::min(t.newPage, ms);
        CheckHits(*fresh, hits);
        if (!reference)
        {
            reference.reset(Query());
            reference->NeedAttr();
            for (const std::wstring& attr : fresh->GetCurrentQuery()->GetNeededAttr())
                reference->NeedAttr(attr);
        }
        fresh->Destroy();
        Pump();
    }

    // A page made for the search as it runs, from its creation to its rows drawn and the events it
    // raised handled: what the new-page row leaves out.
    for (size_t i = 0; i < std::max<size_t>(runs, 1); ++i)
    {
        CSearchResultFrame* opened = nullptr;
        const double ms = Ms(
            [&]
            {
                opened = new CSearchResultFrame(frame, "Search results 3");
                opened->SetSize(frame->GetClientSize());
                opened->DoSearch(Query(), 0);
                opened->Update();
                Pump();
            });
        t.opened = i == 0 ? ms : std::min(t.opened, ms);
        CheckHits(*opened, hits);
        opened->Destroy();
        Pump();
    }

    auto* page = new CSearchResultFrame(frame, "Search results 1");
    page->SetSize(frame->GetClientSize());
    page->DoSearch(Query(), 0);
    Pump();

    t.again = FastestMs(runs,
                        [&]
                        {
                            page->DoSearch(Query(), 0);
                            page->Update();
                        });
    CheckHits(*page, hits);
    // The Size column (hidden unless the user shows it) has the sizes of the rows in view read.
    CSearchResultsList* list = page->GetResultsList();
    // Shown as the user's menu does, and hidden again before the page stores its columns.
    const int sizeColumn = list->ColByIname(L"Size");
    list->CTreeListCtrl::SetColumnShown(sizeColumn, true);
    t.withSize = FastestMs(runs,
                           [&]
                           {
                               page->DoSearch(Query(), 0);
                               page->Update();
                           });
    CheckHits(*page, hits);
    // Shown from the header menu on a page listed with it hidden, as its click does; hidden and listed
    // again untimed.
    list->CTreeListCtrl::SetColumnShown(sizeColumn, false);
    page->DoSearch(Query(), 0);
    t.showSize = FastestMs(
        runs,
        [&]
        {
            list->CTreeListCtrl::SetColumnShown(sizeColumn, true);
            list->OnColumnShow("Size", true);
            page->Update();
        },
        [&]
        {
            list->CTreeListCtrl::SetColumnShown(sizeColumn, false);
            page->DoSearch(Query(), 0);
        });
    page->Destroy();
    Pump();
    std::vector<Item> found;
    t.search = FastestMs(runs,
                         [&]
                         {
                             found.clear();
                             Ok(gDb.Search2(*reference, found), "Search2");
                         });
    t.reread = Ms(
        [&]
        {
            for (const Item& hit : found)
            {
                Item again;
                Ok(gDb.ReadItem(hit.ItemId_(), again,
                                ItemRead::kProperties | ItemRead::kStatus | ItemRead::kDataType),
                   "ReadItem");
            }
        });
    return t;
}

// The text after the option's name, empty without it.
std::string Option(int argc, char** argv, const std::string& name)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name)
            return argv[i + 1];
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    const size_t items = Argument(argc, argv, "--items", 100000);
    const size_t hits = Argument(argc, argv, "--hits", 10000);
    const size_t runs = Argument(argc, argv, "--runs", 9);
    BenchSession session("search_bench", argv[0], wxSize(900, 700));
    if (!session.Started())
        return 1;
    int status = 0;
    try
    {
        TempFolder dir("search_bench");
        // --keep FILE: the database is built into FILE once and opened from there by later runs (a
        // million items take minutes to build); the caller removes it.
        const std::string kept = Option(argc, argv, "--keep");
        const bool reuse = !kept.empty() && std::filesystem::exists(kept);
        Ok(gDb.OpenDatabase(Utf8ToWide(kept.empty() ? dir.File("search.kvd") : kept), L""), "OpenDatabase");
        if (!reuse)
        {
            std::fprintf(stderr, "building %zu items, %zu of them hits...\n", items, hits);
            Build(gDb, items, hits);
        }

        // Untimed: the first pages and searches warm the engine's cache and the allocator.
        Measure(session.Frame(), hits, 2);
        const Timings discarded = Measure(session.Frame(), hits, runs);
        const std::string logPath = dir.File("korvel.log");
        gLogFile.Open(Utf8ToWide(logPath));
        const Timings logged = Measure(session.Frame(), hits, runs);
        gLogFile.Open(L"NUL");
        gDb.CloseDatabase();

        const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        std::printf(
            "| step (%zu items, fastest of %zu) | hits | page (ms) | Search2 (ms) | ratio | page, log to a "
            "file (ms) | Search2, log to a file (ms) | ratio | log cost (page) | one more read per hit "
            "(ms) |\n",
            items, runs);
        std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
        const auto row = [&](const char* step, double Timings::*page)
        {
            std::printf("| %s | %zu | %.2f | %.2f | %.1f | %.2f | %.2f | %.1f | %.2f | %.2f |\n", step, hits,
                        discarded.*page, discarded.search, ratio(discarded.*page, discarded.search),
                        logged.*page, logged.search, ratio(logged.*page, logged.search),
                        ratio(logged.*page, discarded.*page), discarded.reread);
        };
        row("result page made, filled and drawn", &Timings::opened);
        row("result page filled (a new page)", &Timings::newPage);
        row("result page run again (the same hits)", &Timings::again);
        row("  the same with the Size column shown", &Timings::withSize);
        row("the Size column shown from the header menu", &Timings::showSize);
    }
    catch (const std::exception& e)
    {
        gLogFile.Open(L"NUL");
        std::fprintf(stderr, "search_bench: %s\n", e.what());
        status = 1;
    }
    return status;
}
