// tags_bench: the tags pane on a database with many distinct tags (5,000 by default) over many items
// (100,000), each step timed beside the back end's own work for the same tags, with their ratio: the
// pane built (all tags read and listed), the filter changed as a user types it, one tag selected, the
// union and the intersection of 50 tags, and the refresh after a tags write. Every step runs with the log
// discarded and with the log written to a file as the program ships, and the table shows the cost of the
// log as a ratio. Needs an X display.
//
//     xvfb-run -a build/bin/tags_bench [--items 100000] [--tags 5000] [--log <file>]
//         [--log-modes both|discarded|file]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "storix/db_backend.h"
#include "item_tree.h"
#include "locale_init.h"
#include "log_modes.h"
#include "logger.h"
#include "pane_bench.h"
#include "storix/records.h"
#include "storix/search_conditions.h"
#include "tags_frame.h"
#include "utf.h"

using namespace Korvel;
using namespace Korvel::Bench;

namespace
{

std::wstring TagName(size_t i)
{
    return L"tag " + std::to_wstring(i);
}

// Item i carries three tags spread over the whole set, so every tag is used; the items lie in 100
// folders, as an outline's do.
void Build(CDbBackend& db, size_t items, size_t tags)
{
    db.GetTransaction().BeginTransaction();
    const std::vector<uint32_t> folders = AddHundredFolders(db);
    for (size_t i = 0; i < items; ++i)
    {
        Item item;
        item.ParentId_() = folders[i % folders.size()];
        item.KeyText_() = L"Note " + std::to_wstring(i);
        item.Tags_() =
            TagName(i % tags) + L", " + TagName((i * 7 + 1) % tags) + L", " + TagName((i * 13 + 2) % tags);
        Ok(db.AddItem(item), "AddItem");
    }
    db.GetTransaction().Commit();
}

struct Line
{
    std::string step;
    size_t rows;
    double pane;
    double backend;
    std::string reference;
};
// The lines of the pass with the log discarded, and of the pass with the log written to a file.
std::vector<Line> gLines[2];
LogMode gMode = LogDiscarded;

void Report(const std::string& step, size_t rows, double pane, double backend, const std::string& reference)
{
    gLines[gMode].push_back({step, rows, pane, backend, reference});
    std::fprintf(stderr, "  %-40s %7zu %10.2f %10.2f\n", step.c_str(), rows, pane, backend);
}

size_t Rows(CTagsFrame* pane)
{
    CItemTree* list = pane->GetItemList();
    return list->GetKvRoot().IsOk() ? list->GetChildrenCount(list->GetKvRoot(), false) : 0;
}

void Choose(wxRadioButton* button)
{
    button->SetValue(true);
    wxCommandEvent click(wxEVT_RADIOBUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// The back end's own exact-tag searches for the tags, one each, as the union needs them; the ids found.
double BackendSearches(CDbBackend& db, const std::vector<std::wstring>& tags, size_t& found)
{
    std::set<uint32_t> ids;
    const double ms = Ms(
        [&]
        {
            for (const std::wstring& tag : tags)
            {
                std::vector<uint32_t> part;
                Ok(db.Search(tag, part, EXACT_TAG, IItem::NORMAL, {}), "Search");
                ids.insert(part.begin(), part.end());
            }
        });
    found = ids.size();
    return ms;
}

void Run(size_t items, size_t tagCount, wxFrame* frame)
{
    TempFolder dir("tags_bench");
    const std::wstring path = Utf8ToWide(dir.File("tags.kvd"));
    CDbBackend db;
    Ok(db.OpenDatabase(path, L""), "OpenDatabase");
    std::fprintf(stderr, "building %zu items with %zu tags...\n", items, tagCount);
    Build(db, items, tagCount);

    WordSet all;
    const double refTags = Ms([&] { Ok(db.GetAllTags(all), "GetAllTags"); });

    CTagsFrame* pane = nullptr;
    const double build = Ms(
        [&]
        {
            pane = new CTagsFrame(frame, &db);
            pane->SetSize(frame->GetClientSize());
            pane->Update();
        });
    Report("pane built: every tag read and listed", all.size(), build, refTags, "GetAllTags");

    // The filter as the user types "tag 12", one keystroke at a time, against a re-read of the tags.
    const std::wstring typed = L"tag 12";
    for (size_t n = 1; n <= typed.size(); ++n)
    {
        const wxString text = typed.substr(0, n);
        const double ms = Ms(
            [&]
            {
                pane->GetFilter()->SetValue(text);
                pane->GetTagList()->Update();
            });
        Report("filter \"" + text.ToStdString() + "\"",
               static_cast<size_t>(pane->GetTagList()->GetItemCount()), ms, refTags, "GetAllTags");
    }
    pane->GetFilter()->SetValue("");

    wxListCtrl* list = pane->GetTagList();
    std::vector<std::wstring> fifty;
    for (long i = 0; i < 50 && i < list->GetItemCount(); ++i)
        fifty.push_back(list->GetItemText(i * (list->GetItemCount() / 50)).ToStdWstring());

    size_t found = 0;
    const double one = Ms([&] { pane->JumpToTag(fifty.front()); });
    const double refOne = BackendSearches(db, {fifty.front()}, found);
    Report("one tag selected", Rows(pane), one, refOne, "Search(EXACT_TAG) x 1");

    // Selected under Intersection, so that each selection step runs one search; the union is then
    // timed as the rebuild that the radio button starts.
    Choose(pane->GetIntersectionButton());
    for (long i = 0; i < list->GetItemCount(); ++i)
    {
        if (std::find(fifty.begin(), fifty.end(), list->GetItemText(i).ToStdWstring()) != fifty.end())
            list->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    Pump();
    const double refUnion = BackendSearches(db, fifty, found);
    const double unionMs = Ms([&] { Choose(pane->GetUnionButton()); });
    if (Rows(pane) != found)
        throw std::runtime_error("the union lists " + std::to_string(Rows(pane)) +
                                 " items, the back end found " + std::to_string(found));
    Report("union of 50 tags", Rows(pane), unionMs, refUnion, "Search(EXACT_TAG) x 50");
    const double interMs = Ms([&] { Choose(pane->GetIntersectionButton()); });
    Report("intersection of 50 tags", Rows(pane), interMs, refUnion, "Search(EXACT_TAG) x 50");
    Choose(pane->GetUnionButton());

    // A burst of tags writes costs one refresh at idle.
    const double refresh = Ms(
        [&]
        {
            for (uint32_t id = 1; id <= 100; ++id)
            {
                Item item;
                item.ItemId_() = id;
                item.Tags_() = fifty[id % 50] + L", fresh";
                uint32_t revision = 0;
                Ok(db.WriteItem(item, 0x40, true, revision), "WriteItem");
            }
            Pump();
        });
    const double refRefresh = Ms(
                                  [&]
                                  {
                                      WordSet again;
                                      Ok(db.GetAllTags(again), "GetAllTags");
                                  }) +
                              BackendSearches(db, fifty, found);
    Report("100 tags writes, then the refresh", Rows(pane), refresh, refRefresh,
           "GetAllTags + Search(EXACT_TAG) x 50");

    pane->Destroy();
    Pump();
    db.CloseDatabase();
}

} // namespace

int main(int argc, char** argv)
{
    const size_t items = Argument(argc, argv, "--items", 100000);
    const size_t tags = Argument(argc, argv, "--tags", 5000);
    LogModes modes("tags_bench");
    if (!modes.Choose(argc, argv))
    {
        std::fprintf(
            stderr,
            "usage: tags_bench [--items N] [--tags N] [--log <file>] [--log-modes both|discarded|file]\n");
        return 2;
    }
    BenchSession session("tags_bench", argv[0], wxSize(900, 600));
    if (!session.Started())
        return 1;
    wxFrame* frame = session.Frame();

    std::fprintf(stderr, "  %-40s %7s %10s %10s\n", "step", "rows", "pane ms", "backend ms");
    int status = 0;
    try
    {
        modes.ForEach(
            [&](LogMode mode)
            {
                gMode = mode;
                Run(items, tags, frame);
            });
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "tags_bench: %s\n", e.what());
        status = 1;
    }
    std::printf("| step (%zu items, %zu tags) | rows | pane (ms) | back end (ms) | ratio | pane, log to a "
                "file (ms) | "
                "back end, log to a file (ms) | ratio | log cost (pane) | log cost (back end) | back end "
                "reference |\n",
                items, tags);
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    const size_t rows = std::max(gLines[0].size(), gLines[1].size());
    for (size_t i = 0; i < rows; ++i)
    {
        const Line* d = i < gLines[0].size() ? &gLines[0][i] : nullptr;
        const Line* f = i < gLines[1].size() ? &gLines[1][i] : nullptr;
        const Line& l = d ? *d : *f;
        std::printf("| %s | %zu | %.2f | %.2f | %.1f | %.2f | %.2f | %.1f | %.2f | %.2f | %s |\n",
                    l.step.c_str(), l.rows, d ? d->pane : 0.0, d ? d->backend : 0.0,
                    d ? ratio(d->pane, d->backend) : 0.0, f ? f->pane : 0.0, f ? f->backend : 0.0,
                    f ? ratio(f->pane, f->backend) : 0.0, d && f ? LogModes::Cost(f->pane, d->pane) : 0.0,
                    d && f ? LogModes::Cost(f->backend, d->backend) : 0.0, l.reference.c_str());
    }
    return status;
}
