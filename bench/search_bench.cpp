// search_bench: a search result page filled with 10,000 hits of a 100,000-item database, beside the back
// end's Search2 for the same condition (the page's own columns), with their ratio; and, for scale, the
// same hits read once more item by item, which is what the page must not do. The first run of each
// query warms the engine's cache; the runs after it are timed. Needs an X display.
//
//     xvfb-run -a build/bin/search_bench [--items 100000] [--hits 10000]
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "kv_app.h"
#include "pane_bench.h"
#include "search_params.h"
#include "search_result_frame.h"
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

} // namespace

int main(int argc, char** argv)
{
    const size_t items = Argument(argc, argv, "--items", 100000);
    const size_t hits = Argument(argc, argv, "--hits", 10000);
    BenchSession session("search_bench", argv[0], wxSize(900, 700));
    if (!session.Started())
        return 1;
    int status = 0;
    try
    {
        TempFolder dir("search_bench");
        Ok(gDb.OpenDatabase(Utf8ToWide(dir.File("search.kvd")), L""), "OpenDatabase");
        std::fprintf(stderr, "building %zu items, %zu of them hits...\n", items, hits);
        Build(gDb, items, hits);

        auto* page = new CSearchResultFrame(session.Frame(), "Search results 1");
        page->SetSize(session.Frame()->GetClientSize());
        page->DoSearch(Query(), 0);
        Pump();
        // The same columns as the page asks for, searched by the back end alone.
        std::unique_ptr<ISearchCondition> reference(Query());
        reference->NeedAttr();
        for (const std::wstring& attr : page->GetCurrentQuery()->GetNeededAttr())
            reference->NeedAttr(attr);
        std::vector<Item> found;
        Ok(gDb.Search2(*reference, found), "Search2");

        const double pageMs = Ms(
            [&]
            {
                page->DoSearch(Query(), 0);
                page->Update();
            });
        if (page->GetHitCount() != hits)
            throw std::runtime_error("the page lists " + std::to_string(page->GetHitCount()) + " hits, not " +
                                     std::to_string(hits));
        const double searchMs = Ms(
            [&]
            {
                found.clear();
                Ok(gDb.Search2(*reference, found), "Search2");
            });
        const double rereadMs = Ms(
            [&]
            {
                for (const Item& hit : found)
                {
                    Item again;
                    Ok(gDb.ReadItem(hit.ItemId_(), again, 0x2 | 0x4 | 0x8), "ReadItem");
                }
            });
        std::printf(
            "| step (%zu items) | hits | page (ms) | Search2 (ms) | ratio | one more read per hit (ms) |\n",
            items);
        std::printf("|---|---|---|---|---|---|\n");
        std::printf("| result page filled | %zu | %.2f | %.2f | %.1f | %.2f |\n", page->GetHitCount(), pageMs,
                    searchMs, searchMs > 0 ? pageMs / searchMs : 0.0, rereadMs);
        page->Destroy();
        Pump();
        gDb.CloseDatabase();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "search_bench: %s\n", e.what());
        status = 1;
    }
    return status;
}
