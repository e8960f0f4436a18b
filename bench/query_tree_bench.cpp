// query_tree_bench: the query editor's tree built and rebuilt for a query of 200 conditions (20 groups of
// nine text, status, branch, icon, date and text-attribute conditions under an AND root), beside building
// the condition objects alone, with the ratios. The branch rows read their item's title, as in use; every
// editor change rebuilds the tree whole, so the rebuild is what a keystroke costs. Every step runs with the
// log discarded and with the log written to a file as the program ships, with the cost of the log as a
// ratio. Needs an X display.
//
//     xvfb-run -a build/bin/query_tree_bench [--conditions 200] [--runs 20] [--log <file>]
//         [--log-modes both|discarded|file]
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include <wx/frame.h>

#include "host_conditions.h"
#include "kv_app.h"
#include "log_modes.h"
#include "pane_bench.h"
#include "query_edit_dialog.h"
#include "query_tree.h"
#include "storix/db_backend.h"
#include "storix/records.h"
#include "storix/search_conditions.h"
#include "utf.h"

using namespace Korvel;
using namespace Korvel::Bench;

namespace
{

// An AND root of groups of nine until `count` conditions (groups included) are made.
CCompoundCondition* MakeQuery(size_t count, uint32_t branchItem)
{
    auto* root = new CCompoundCondition(CCompoundCondition::AND);
    size_t made = 0;
    while (made < count)
    {
        auto* group = new CCompoundCondition(made % 2 ? CCompoundCondition::OR : CCompoundCondition::AND);
        root->Append(group);
        ++made;
        for (int i = 0; i < 9 && made < count; ++i, ++made)
        {
            switch (i % 6)
            {
            case 0:
                group->Append(new CTextSearchCondition(L"budget " + std::to_wstring(made), 11));
                break;
            case 1:
                group->Append(new CItemStatusCondition(3));
                break;
            case 2:
                group->Append(new CBranchCondition(branchItem, true));
                break;
            case 3:
                group->Append(new CIconCondition());
                break;
            case 4:
                group->Append(new CDateCondition(L"TimeCreated", LocalMidnightOf(2012, 1, 1)));
                break;
            default:
                group->Append(
                    new CAttrConditionString(L"Author", L"Items", L"Max", CAttrConditionString::CONTAINS));
                break;
            }
        }
    }
    return root;
}

// The median of the runs of the work, in milliseconds.
double Median(size_t runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (size_t i = 0; i < runs; ++i)
        times.push_back(Ms(work));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Times
{
    double objects = 0, build = 0, rebuild = 0;
};

// The three steps, each the median of the runs, with the log where gLogFile points.
Times Measure(BenchSession& session, size_t count, size_t runs, CCompoundCondition* query,
              uint32_t branchItem)
{
    Times t;
    t.objects = Median(runs, [&] { delete MakeQuery(count, branchItem); });

    t.rebuild = [&]
    {
        std::vector<double> builds;
        auto* page = new CQueryEditPage(session.Frame(), &gDb);
        page->SetSize(session.Frame()->GetClientSize());
        Pump();
        for (size_t i = 0; i < runs; ++i)
        {
            // A fresh tree each time: the first build of an editor that was just opened.
            auto* fresh = new CQueryTree(session.Frame(), &gDb);
            fresh->AddColumn("Search condition", "SearchCondition", 300);
            fresh->AddColumn("Delete", "Delete", 64);
            builds.push_back(Ms([&] { fresh->SetCondition(query, nullptr); }));
            fresh->Destroy();
            Pump();
        }
        std::sort(builds.begin(), builds.end());
        t.build = builds[builds.size() / 2];
        page->SetCondition(query);
        Pump();
        const double ms = Median(runs,
                                 [&]
                                 {
                                     page->OnConditionChanged(query);
                                     page->Update();
                                 });
        page->Destroy();
        Pump();
        return ms;
    }();
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    const size_t count = Argument(argc, argv, "--conditions", 200);
    const size_t runs = std::max<size_t>(1, Argument(argc, argv, "--runs", 20));
    LogModes modes("query_tree_bench");
    if (!modes.Choose(argc, argv))
    {
        std::fprintf(stderr, "usage: query_tree_bench [--conditions N] [--runs N] [--log <file>] "
                             "[--log-modes both|discarded|file]\n");
        return 2;
    }
    BenchSession session("query_tree_bench", argv[0], wxSize(900, 700));
    if (!session.Started())
        return 1;
    int status = 0;
    try
    {
        TempFolder dir("query_tree_bench");
        Ok(gDb.OpenDatabase(Utf8ToWide(dir.File("query.kvd")), L""), "OpenDatabase");
        Item branch;
        branch.KeyText_() = L"Projects";
        Ok(gDb.AddItem(branch), "AddItem");

        std::unique_ptr<CCompoundCondition> query(MakeQuery(count, branch.ItemId_()));
        Times times[2];
        modes.ForEach([&](LogMode mode)
                      { times[mode] = Measure(session, count, runs, query.get(), branch.ItemId_()); });
        std::printf(
            "| step (%zu conditions, median of %zu) | time (ms) | ratio to the objects alone | time, log "
            "to a file (ms) | ratio | log cost |\n",
            count, runs);
        std::printf("|---|---|---|---|---|---|\n");
        const auto row = [&](const char* step, double Times::*field)
        {
            const Times& d = times[LogDiscarded];
            const Times& f = times[LogToFile];
            std::printf("| %s | %.3f | %.1f | %.3f | %.1f | %.2f |\n", step, d.*field,
                        d.objects > 0 ? d.*field / d.objects : 0.0, f.*field,
                        f.objects > 0 ? f.*field / f.objects : 0.0, LogModes::Cost(f.*field, d.*field));
        };
        row("condition objects built and deleted", &Times::objects);
        row("query tree built", &Times::build);
        row("query tree rebuilt (one editor change)", &Times::rebuild);
        query.reset();
        gDb.CloseDatabase();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "query_tree_bench: %s\n", e.what());
        status = 1;
    }
    return status;
}
