// storix_bench: the back end's operations beside the same work done directly on the engine, at 1,000,
// 10,000 and 100,000 items. Each figure is the median of several runs; the ratio is back end / engine.
//
//   storix_bench [--sizes 1000,10000,100000] [--runs 5] [--blob-mb 100] [--siblings 10000] [--dir <folder>]
//                [--log <file>] [--log-modes both|discarded|file]
//
// Everything runs twice, as the tests run (the log discarded) and as the program ships (the log written to
// a file, --log or one in the folder), and the table shows both with the cost of the log as a ratio. Both
// sides commit with synchronous = FULL; one row shows what that costs against OFF.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_content.h"
#include "clipboard_object.h"
#include "db_backend.h"
#include "incremental_blob.h"
#include "log_modes.h"
#include "logger.h"
#include "raw_engine.h"
#include "search_conditions.h"
#include "sync_counter.h"
#include <sqlcipher/sqlite3.h>
#include "utf.h"

using namespace Korvel;
using namespace Korvel::Bench;
using Korvel::Testing::SyncCounter;

namespace
{
using Clock = std::chrono::steady_clock;

// Times one call of the work on the steady clock, which a change of the system time can't move. If
// the work throws, the exception passes through and no figure comes back.
double Seconds(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The median of runs of the work, each divided by the operations it did.
double Median(int runs, double perRun, const std::function<void()>& work)
{
    // The work runs again on whatever the run before it left behind, so writes pile up across
    // runs. After sorting, the element at size / 2 is taken: with 5 runs that is index 2, the
    // middle one; with 4 runs it is also index 2, the upper of the two middle ones. runs must be
    // at least 1 or there is no element to return; main sees to that. A perRun of 1 gives the time
    // of the whole run.
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(Seconds(work) / perRun);
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Turns a failed Result into an exception, which main catches to end the whole benchmark, so no
// figure is reported for work that failed. It is also called inside timed work, where success
// costs one test; the message is built on failure alone.
void Ok(const Result& r, const char* what)
{
    if (IsError(r))
        throw std::runtime_error(std::string(what) + " failed with " + std::to_string(r.mResult) + " (engine " +
                                 std::to_string(r.mEngineCode) + ")");
}

// One row of one pass. Both figures are already scaled to the unit by the caller and must share
// it, because FormatTable divides one by the other. In a few rows the raw figure is not the
// engine's but another storix measurement, and the note then says so.
struct Line
{
    std::string workload;
    size_t items;
    double storix;
    double raw;
    std::string unit;
    std::string note;
};
// The lines of the pass with the log discarded, and of the pass with the log written to a file.
std::vector<Line> gLines[2];
// Indexes gLines, so the pass with the log discarded must have the value 0 and the pass with the
// file the value 1. main sets it before the pass reports its first row.
LogMode gPass = LogDiscarded;

// Keeps the row for the table and prints it at once to stderr as progress. The table goes to
// stdout at the end, so redirecting stdout gives the table alone.
void Report(const std::string& workload, size_t items, double storix, double raw, const std::string& unit,
            const std::string& note = "")
{
    // FormatTable pairs the rows of the two passes by position, so both passes must report the
    // same rows in the same order. A condition that skips a row must therefore give the same
    // answer in both.
    gLines[gPass].push_back({workload, items, storix, raw, unit, note});
    std::fprintf(stderr, "  %-38s %7zu  %10.3f %10.3f %s\n", workload.c_str(), items, storix, raw, unit.c_str());
}

std::string Ratio(double a, double b)
{
    char text[32];
    if (b > 0)
        std::snprintf(text, sizeof text, "%.2f", a / b);
    else
        std::snprintf(text, sizeof text, "-");
    return text;
}

// One row per workload: each pass that ran, and the cost of the log (storix with the log written to a
// file / storix with the log discarded).
std::string FormatTable()
{
    std::ostringstream out;
    char buffer[768];
    std::snprintf(buffer, sizeof buffer, "| %-38s | %7s | %10s | %10s | %6s | %10s | %10s | %6s | %6s | %-5s | %s\n",
                  "workload", "items", "storix", "raw engine", "ratio", "storix log", "raw log", "ratio", "log x",
                  "unit", "note");
    out << buffer;
    // The separator needs one group of dashes per column, so a new column has to be added to the
    // header, to this line and to the row format below.
    out << "|---|---|---|---|---|---|---|---|---|---|---|\n";
    // When one pass alone was chosen, the other list is empty and its columns are filled with
    // dashes.
    const size_t rows = std::max(gLines[0].size(), gLines[1].size());
    for (size_t i = 0; i < rows; ++i)
    {
        const Line* d = i < gLines[0].size() ? &gLines[0][i] : nullptr;
        const Line* f = i < gLines[1].size() ? &gLines[1][i] : nullptr;
        // At least one of the two pointers is set, because i is below the longer list's size. The
        // name, unit and note come from the discarded pass when it has the row.
        const Line& l = d ? *d : *f;
        // The dash text fills two columns at once, since the row format takes both figures of a
        // pass as one string.
        char discarded[64] = "- | -";
        char written[64] = "- | -";
        if (d)
            std::snprintf(discarded, sizeof discarded, "%10.3f | %10.3f", d->storix, d->raw);
        if (f)
            std::snprintf(written, sizeof written, "%10.3f | %10.3f", f->storix, f->raw);
        // The "log x" column compares storix with itself: 12.0 ms with the file against 10.0 ms
        // without gives 1.20. The strings Ratio returns live until the end of this statement, so
        // their c_str() pointers hold for the whole snprintf call.
        std::snprintf(buffer, sizeof buffer, "| %-38s | %7zu | %s | %6s | %s | %6s | %6s | %-5s | %s\n",
                      l.workload.c_str(), l.items, discarded, d ? Ratio(d->storix, d->raw).c_str() : "-", written,
                      f ? Ratio(f->storix, f->raw).c_str() : "-", d && f ? Ratio(f->storix, d->storix).c_str() : "-",
                      l.unit.c_str(), l.note.c_str());
        out << buffer;
    }
    return out.str();
}

// One database of each kind, filled with the same items in folders of 100 (a folder and 99 items in
// it). The first item is the root of the branch workloads and holds the first 100 folders, so that the
// branch has 10,000 items below its root in every database of 10,001 items or more. Later, a parent
// with 10,000 direct children is added for the children and copy workloads.
struct Databases
{
    std::unique_ptr<CDbBackend> storix;
    std::unique_ptr<RawDb> raw;
    // Each side hands out its own ids, so every id is kept in a pair and must be used on its own
    // side alone.
    uint32_t branchStorix = 0;
    uint32_t branchRaw = 0;
    // The folder that AddEach adds to: the item at position 1, or the first item when there is no
    // other.
    uint32_t folderStorix = 0;
    uint32_t folderRaw = 0;
    // Zero until AddFlatParent has run. The database of SavesOnBatchedIndex leaves all six of
    // these at zero and uses the id lists alone.
    uint32_t flatStorix = 0;
    uint32_t flatRaw = 0;
    std::vector<uint32_t> idsStorix; // the same positions hold the same item in both
    std::vector<uint32_t> idsRaw;
};

// The mask tells WriteItem which fields to write: the callers pass 0x1 after changing the title
// and 0x20 after changing the full text. The revision passed by reference is dropped, as no later
// step uses it.
Result Write(CDbBackend& db, const Item& item, int32_t mask)
{
    uint32_t revision = 0;
    return db.WriteItem(item, mask, false, revision);
}

// Builds an item without an id; callers read ItemId_() once AddItem has succeeded. A parent of 0
// puts the item at the root.
Item MakeItem(const ItemText& text, uint32_t parent)
{
    Item item;
    item.KeyText_() = text.title;
    item.Tags_() = text.tags;
    item.FullText_() = text.fullText;
    item.ParentId_() = parent;
    item.Data_().SetData(reinterpret_cast<const unsigned char*>(text.data.data()),
                         static_cast<int32_t>(text.data.size()));
    return item;
}

// Adds count items through the back end in one outer transaction and the same to the engine in one
// transaction; returns the seconds of each.
std::pair<double, double> Fill(Databases& db, ContentGenerator& content, size_t count)
{
    // The texts are made before either clock starts, so generating them is in neither figure and
    // both sides store the same content.
    std::vector<ItemText> texts;
    texts.reserve(count);
    for (size_t i = 0; i < count; ++i)
        texts.push_back(content.Next());
    // Positions of the parents: -1 is the root.
    std::vector<int64_t> parentOf(count, -1);
    // Position 0 stays at the root. Position 1 has block 0 and offset 0, so it is a folder below
    // position 0; positions 2 to 100 have offsets 1 to 99 and all get position 1 as parent.
    // Position 101 is the next folder. Position 10,001 has block 100, so it and the folders after
    // it stay at the root, which leaves positions 1 to 10,000 in the branch.
    for (size_t position = 1; position < count; ++position)
    {
        const size_t block = (position - 1) / 100;
        const size_t offset = (position - 1) % 100;
        if (offset != 0)
            parentOf[position] = static_cast<int64_t>(position - offset);
        else if (block < 100)
            parentOf[position] = 0; // a folder of the branch
    }
    const double storix = Seconds(
        [&]
        {
            db.storix->GetTransaction().BeginTransaction();
            for (size_t i = 0; i < count; ++i)
            {
                // A parent's position is lower than its child's, so its id is already in the list
                // when the child needs it. Adding in another order would read past the end of the
                // list.
                Item item = MakeItem(texts[i], parentOf[i] < 0 ? 0 : db.idsStorix[parentOf[i]]);
                Ok(db.storix->AddItem(item), "AddItem");
                db.idsStorix.push_back(item.ItemId_());
            }
            // The commit lies inside the timed work, so the cost of making the whole batch durable
            // is part of the figure.
            db.storix->GetTransaction().Commit();
        });
    const double raw = Seconds(
        [&]
        {
            db.raw->Begin();
            for (size_t i = 0; i < count; ++i)
                db.idsRaw.push_back(db.raw->Add(parentOf[i] < 0 ? 0 : db.idsRaw[parentOf[i]], texts[i]));
            db.raw->Commit();
        });
    // Needs at least one item. The ids are those of positions 0 and 1; with a single item the
    // minimum makes the folder the same item as the branch root.
    db.branchStorix = db.idsStorix.front();
    db.branchRaw = db.idsRaw.front();
    db.folderStorix = db.idsStorix.at(std::min<size_t>(1, count - 1));
    db.folderRaw = db.idsRaw.at(std::min<size_t>(1, count - 1));
    return {storix, raw};
}

// The parent with many direct children (10,000 unless --siblings says otherwise), in one transaction on
// each side; returns the seconds of each. Each add under it reads the largest sequence number among its
// children, which must cost the same however many there are.
std::pair<double, double> AddFlatParent(Databases& db, ContentGenerator& content, size_t children)
{
    // One text more than there are children: index 0 is the parent, indexes 1 to children are the
    // items below it.
    std::vector<ItemText> texts;
    for (size_t i = 0; i <= children; ++i)
        texts.push_back(content.Next());
    const double storix = Seconds(
        [&]
        {
            db.storix->GetTransaction().BeginTransaction();
            Item flat = MakeItem(texts[0], 0);
            Ok(db.storix->AddItem(flat), "AddItem");
            // The ids of the parent and its children stay out of idsStorix and idsRaw, so the
            // positions drawn at random by other steps don't reach them.
            db.flatStorix = flat.ItemId_();
            for (size_t i = 1; i <= children; ++i)
            {
                Item item = MakeItem(texts[i], db.flatStorix);
                Ok(db.storix->AddItem(item), "AddItem");
            }
            db.storix->GetTransaction().Commit();
        });
    const double raw = Seconds(
        [&]
        {
            db.raw->Begin();
            db.flatRaw = db.raw->Add(0, texts[0]);
            for (size_t i = 1; i <= children; ++i)
                db.raw->Add(db.flatRaw, texts[i]);
            db.raw->Commit();
        });
    return {storix, raw};
}

// Runs the workloads of one log pass. RunSize and Blob don't depend on each other: each creates
// its own files in mDir, measures, reports and removes them. main builds a new object per pass, so
// the generators for extra items start over and both passes add the same sequence.
class Benchmark
{
public:
    Benchmark(std::string dir, int runs, size_t siblings) : mDir(std::move(dir)), mRuns(runs), mSiblings(siblings)
    {
    }

    // Fill must come first, as the later steps find their items through its id lists, and
    // AddFlatParent must come before Children and Branches, which use its parent. The steps share
    // one pair of databases that grows as they run, so the later rows are measured on somewhat
    // more than n items. Both sides grow by the same number of items.
    void RunSize(size_t n)
    {
        std::fprintf(stderr, "%zu items:\n", n);
        Databases db;
        const std::string base = mDir + "/n" + std::to_string(n);
        // Clears what a run that ended early may have left in the folder; otherwise the old items
        // would be opened and added to. A missing file makes remove fail, which is ignored.
        std::remove((base + ".kvd").c_str());
        std::remove((base + ".raw").c_str());
        db.storix = std::make_unique<CDbBackend>();
        Ok(db.storix->OpenDatabase(Utf8ToWide(base + ".kvd"), L""), "OpenDatabase");
        db.raw = std::make_unique<RawDb>(base + ".raw");
        ContentGenerator content(7);
        const auto [addStorix, addRaw] = Fill(db, content, n);
        // This is the time of the whole batch in milliseconds, not of one item, so it grows with
        // n.
        Report("AddItem, bulk (one transaction)", n, addStorix * 1e3, addRaw * 1e3, "ms");
        // 100 adds a run, divided by 100 and scaled to microseconds: a run of 0.05 s is 500 us/op.
        // C++ leaves open which of the two arguments is evaluated first, which does no harm
        // because each side has its own database and its own generator.
        Report("AddItem, each its own transaction", n,
               Median(mRuns, 100, [&] { AddEach(db, content, 100, true); }) * 1e6,
               Median(mRuns, 100, [&] { AddEach(db, content, 100, false); }) * 1e6, "us/op");

        Reads(db, n);
        Writes(db, n, content);
        Saves(db, n, content);
        SavesOnBatchedIndex(n, base);
        Searches(db, n, content);
        // This step closes and reopens the storix database, so from here on db.storix works on a
        // new connection.
        WrittenElsewhere(db, n, base);
        const auto [flatStorix, flatRaw] = AddFlatParent(db, content, mSiblings);
        // The time also covers the adding of the parent itself, one add in 10,001 with the
        // default. main keeps mSiblings at 1 or more, so the division holds.
        Report("AddItem under one parent, bulk", n, flatStorix / static_cast<double>(mSiblings) * 1e6,
               flatRaw / static_cast<double>(mSiblings) * 1e6, "us/op",
               std::to_string(mSiblings) + " siblings, one transaction");
        // Every run leaves its 100 items under the parent, hence the "+" in the note: with 5 runs
        // it has 10,500 children when Children reads it.
        Report("AddItem under that parent, own transaction", n,
               Median(mRuns, 100, [&] { AddEachUnder(db, db.flatStorix, 100, true); }) * 1e6,
               Median(mRuns, 100, [&] { AddEachUnder(db, db.flatRaw, 100, false); }) * 1e6, "us/op",
               std::to_string(mSiblings) + "+ siblings");
        Children(db, n);
        // Smaller databases hold too little of the branch to compare, so they have no branch rows.
        // The test depends on n alone, which keeps the two passes' rows aligned.
        if (n >= 10000)
            Branches(db, n);
        // Both databases are closed before their files go. The paste files exist only if Branches
        // ran, and its databases were closed when it returned; for smaller sizes these two
        // removals simply fail.
        Ok(db.storix->CloseDatabase(), "CloseDatabase");
        db.raw.reset();
        std::remove((base + ".kvd").c_str());
        std::remove((base + ".raw").c_str());
        std::remove((base + ".paste.kvd").c_str());
        std::remove((base + ".paste.raw").c_str());
    }

    // Measures reads and writes inside one large value, apart from the item counts, so it runs
    // once per pass and reports 1 item.
    void Blob(int megabytes)
    {
        const std::string base = mDir + "/blob";
        std::remove((base + ".kvd").c_str());
        std::remove((base + ".raw").c_str());
        CDbBackend storix;
        Ok(storix.OpenDatabase(Utf8ToWide(base + ".kvd"), L""), "OpenDatabase");
        RawDb raw(base + ".raw");
        // Widened before the shift so that the product can't overflow an int: 100 MB gives
        // 104,857,600 bytes. The sizes passed on below are 32-bit, so megabytes may be at most
        // 2047.
        const int64_t total = static_cast<int64_t>(megabytes) << 20;
        ContentGenerator content(3);
        ItemText text = content.Next();
        Item item = MakeItem(text, 0);
        item.Data_() = CBlob();
        // SQLite's incremental blob calls overwrite bytes in place and can't make a value longer,
        // so the item gets its full size as zeros first. The raw side does the same through the
        // third argument of Add.
        item.Data_().SetZeroBlobSize(static_cast<int32_t>(total));
        Ok(storix.AddItem(item), "AddItem");
        raw.Begin();
        const uint32_t rawId = raw.Add(0, text, static_cast<int32_t>(total));
        raw.Commit();
        // 65,536 bytes, 16 of which make 1 MB, so 100 MB takes 1,600 pieces and the last ends
        // exactly at the end of the value. A piece size that doesn't divide 1 MB would run past
        // it.
        std::string chunk(64 * 1024, 'x');
        const double mb = static_cast<double>(megabytes);
        // Divided by megabytes instead of operations: a pass of 0.5 s over 100 MB is 5 ms/MB.
        Report("incremental blob write, 64 KiB pieces", 1, Median(mRuns, mb, [&] { BlobPass(storix, item.ItemId_(), chunk, total, true); }) * 1e3,
               Median(mRuns, mb, [&] { raw.BlobWrite(rawId, chunk, total); }) * 1e3, "ms/MB",
               std::to_string(megabytes) + " MB");
        // Must follow the write row, so that it reads the bytes written there and not the zeros
        // the item was created with. Reading overwrites chunk, which is not needed for writing any
        // more.
        Report("incremental blob read, 64 KiB pieces", 1, Median(mRuns, mb, [&] { BlobPass(storix, item.ItemId_(), chunk, total, false); }) * 1e3,
               Median(mRuns, mb, [&] { raw.BlobRead(rawId, chunk, total); }) * 1e3, "ms/MB",
               std::to_string(megabytes) + " MB");
        Ok(storix.CloseDatabase(), "CloseDatabase");
        std::remove((base + ".kvd").c_str());
        std::remove((base + ".raw").c_str());
    }

private:
    void AddEach(Databases& db, ContentGenerator& content, size_t count, bool storix)
    {
        // The generator advances for both sides alike: each side adds its own next items.
        ContentGenerator& source = storix ? mStorixExtra : mRawExtra;
        (void)content;
        // Without an outer transaction each AddItem is a transaction of its own; the raw side
        // matches it with an explicit one around each Add. The new ids are not recorded, so the
        // random picks of later steps still fall on the items of Fill.
        for (size_t i = 0; i < count; ++i)
        {
            const ItemText text = source.Next();
            if (storix)
            {
                Item item = MakeItem(text, db.folderStorix);
                Ok(db.storix->AddItem(item), "AddItem");
            }
            else
            {
                db.raw->Begin();
                db.raw->Add(db.folderRaw, text);
                db.raw->Commit();
            }
        }
    }

    // Does the work of AddEach below a parent the caller names. The parent must be an id of the
    // side that storix selects: flatStorix with true, flatRaw with false.
    void AddEachUnder(Databases& db, uint32_t parent, size_t count, bool storix)
    {
        ContentGenerator& source = storix ? mStorixExtra : mRawExtra;
        for (size_t i = 0; i < count; ++i)
        {
            const ItemText text = source.Next();
            if (storix)
            {
                Item item = MakeItem(text, parent);
                Ok(db.storix->AddItem(item), "AddItem");
            }
            else
            {
                db.raw->Begin();
                db.raw->Add(parent, text);
                db.raw->Commit();
            }
        }
    }

    void Reads(Databases& db, size_t n)
    {
        // The positions are drawn before the clock starts and used on both sides, so both read the
        // same items in the same order. Every run repeats the same picks, so later runs may find
        // their pages already in the cache.
        const size_t count = 1000;
        std::vector<size_t> picks;
        ContentGenerator random(11);
        for (size_t i = 0; i < count; ++i)
            picks.push_back(random.Random(static_cast<uint32_t>(n)));
        const double storix = Median(mRuns, count,
                                     [&]
                                     {
                                         for (size_t p : picks)
                                         {
                                             // A new item for each read, so that nothing is
                                             // carried over from the one before; making and
                                             // destroying it is part of the figure.
                                             Item item;
                                             Ok(db.storix->ReadItem(db.idsStorix[p], item, -1), "ReadItem");
                                         }
                                     });
        const double raw = Median(mRuns, count,
                                  [&]
                                  {
                                      for (size_t p : picks)
                                      {
                                          RawRow row;
                                          db.raw->Read(db.idsRaw[p], row);
                                      }
                                  });
        Report("ReadItem -1 (all), random items", n, storix * 1e6, raw * 1e6, "us/op");
    }

    // A copy of the back end's file whose index rows another program wrote (docids not the item ids):
    // its first open for writing indexes their item ids once, and from then on reads cost what they cost on the
    // back end's own file, which the raw column shows here.
    void WrittenElsewhere(Databases& db, size_t n, const std::string& base)
    {
        const std::string own = base + ".kvd";
        const std::string elsewhere = base + ".elsewhere.kvd";
        // Closed first, so that the copy is taken of a finished file that no connection is writing
        // to.
        Ok(db.storix->CloseDatabase(), "CloseDatabase");
        {
            // The block ends the streams' lives before the next step opens the copy, which flushes
            // the last bytes of it to the file.
            std::ifstream from(own, std::ios::binary);
            std::ofstream to(elsewhere, std::ios::binary | std::ios::trunc);
            to << from.rdbuf();
        }
        RewriteIndexRowsElsewhere(elsewhere);
        CDbBackend other;
        const double openElsewhere =
            Seconds([&] { Ok(other.OpenDatabase(Utf8ToWide(elsewhere), L""), "OpenDatabase"); });
        // Besides giving the figure to compare with, this open puts db.storix back in service for
        // the reads below and the steps after this one.
        const double openOwn =
            Seconds([&] { Ok(db.storix->OpenDatabase(Utf8ToWide(own), L""), "OpenDatabase"); });
        Report("first open, file written elsewhere", n, openElsewhere * 1e3, openOwn * 1e3, "ms",
               "raw column: storix's own file; indexes the rows' item ids once");

        const size_t count = 1000;
        std::vector<size_t> picks;
        ContentGenerator random(17);
        for (size_t i = 0; i < count; ++i)
            picks.push_back(random.Random(static_cast<uint32_t>(n)));
        // The same picks and the same id list serve both files: the copy was taken after the items
        // were added, so it holds them under the same ids.
        auto reads = [&](CDbBackend& backend)
        {
            return Median(mRuns, count,
                          [&]
                          {
                              for (size_t p : picks)
                              {
                                  Item item;
                                  Ok(backend.ReadItem(db.idsStorix[p], item, -1), "ReadItem");
                              }
                          });
        };
        const double readElsewhere = reads(other);
        const double readOwn = reads(*db.storix);
        Report("ReadItem -1, file written elsewhere", n, readElsewhere * 1e6, readOwn * 1e6, "us/op",
               "raw column: storix's own file");
        // Closed before its file is removed. db.storix stays open for the caller.
        Ok(other.CloseDatabase(), "CloseDatabase");
        std::remove(elsewhere.c_str());
    }

    void Writes(Databases& db, size_t n, ContentGenerator& content)
    {
        const size_t count = 200;
        ContentGenerator random(13);
        std::vector<size_t> picks;
        for (size_t i = 0; i < count; ++i)
            picks.push_back(random.Random(static_cast<uint32_t>(n)));
        // The items are read once, untimed, and kept in memory, so the timed loops below measure
        // writing without a read before it.
        std::vector<Item> items(count);
        for (size_t i = 0; i < count; ++i)
            Ok(db.storix->ReadItem(db.idsStorix[picks[i]], items[i], -1), "ReadItem");
        // 0x1 writes the title and 0x20 the full text. The two rows are separate because the texts
        // differ in length and so in the index work they cause.
        for (int32_t mask : {0x1, 0x20})
        {
            int round = 0;
            const double storix = Median(mRuns, count,
                                         [&]
                                         {
                                             ++round;
                                             for (Item& item : items)
                                             {
                                                 // A word chosen by the round goes in front, so the
                                                 // text changes from run to run. The title keeps 40
                                                 // characters of the old one, so it can't grow beyond
                                                 // the word, a space and those 40; substr from 0
                                                 // accepts shorter titles as well. The full text is
                                                 // not cut and gains one word a run.
                                                 if (mask == 0x1)
                                                     item.KeyText_() = content.Word(round) + L" " + item.KeyText_().substr(0, 40);
                                                 else
                                                     item.FullText_() = content.Word(round) + L" " + item.FullText_();
                                                 Ok(Write(*db.storix, item, mask), "WriteItem");
                                             }
                                         });
            round = 0;
            const double raw = Median(mRuns, count,
                                      [&]
                                      {
                                          ++round;
                                          // The engine stores the texts that the last storix run
                                          // left in items, so the storix measurement has to come
                                          // first.
                                          for (size_t i = 0; i < count; ++i)
                                          {
                                              db.raw->Begin();
                                              if (mask == 0x1)
                                                  db.raw->WriteTitle(db.idsRaw[picks[i]], items[i].KeyText_());
                                              else
                                                  db.raw->WriteFullText(db.idsRaw[picks[i]], items[i].FullText_());
                                              db.raw->Commit();
                                          }
                                      });
            Report(mask == 0x1 ? "WriteItem title (own transaction)" : "WriteItem full text (own transaction)", n,
                   storix * 1e6, raw * 1e6, "us/op");
        }

        // What durable commits cost: the same title writes with synchronous = OFF on both sides (as
        // before), beside the rows above (FULL, as shipped).
        {
            // The setting belongs to a connection, so it is made on both. SQLite doesn't change it
            // inside a transaction, and none is open here.
            sqlite3_exec(db.storix->GetConnection(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
            sqlite3_exec(db.raw->Db(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
            // Starts well above the rounds used before, which began at 1, so that the words are
            // picked by other numbers than in the title row.
            int round = 100;
            const double storix = Median(mRuns, count,
                                         [&]
                                         {
                                             ++round;
                                             for (Item& item : items)
                                             {
                                                 item.KeyText_() = content.Word(round) + L" " + item.KeyText_().substr(0, 40);
                                                 Ok(Write(*db.storix, item, 0x1), "WriteItem");
                                             }
                                         });
            const double raw = Median(mRuns, count,
                                      [&]
                                      {
                                          for (size_t i = 0; i < count; ++i)
                                          {
                                              db.raw->Begin();
                                              db.raw->WriteTitle(db.idsRaw[picks[i]], items[i].KeyText_());
                                              db.raw->Commit();
                                          }
                                      });
            // Must be put back before the steps that follow, whose rows on these connections are
            // meant to show durable commits.
            sqlite3_exec(db.storix->GetConnection(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
            sqlite3_exec(db.raw->Db(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
            Report("WriteItem title, synchronous OFF", n, storix * 1e6, raw * 1e6, "us/op",
                   "not shipped: what FULL costs");
        }

        // The first write after an open also checks, once per index table, whether every row of the
        // file is keyed by docid: a pass over the table's rows.
        const std::wstring path = db.storix->GetDbPath();
        std::vector<double> first;
        std::vector<double> second;
        // A loop of its own instead of Median, because one open yields two figures: the first
        // write after it and the second.
        for (int run = 0; run < mRuns; ++run)
        {
            // The check is made once per open, so the database is closed and opened again for
            // every run; without that, only the first run would contain it.
            Ok(db.storix->CloseDatabase(), "CloseDatabase");
            Ok(db.storix->OpenDatabase(path, L""), "OpenDatabase");
            // Takes another item in each run and starts over after 200 runs.
            Item& item = items[static_cast<size_t>(run) % count];
            // Both writes store the same unchanged item with the same mask, so what separates
            // their times is the work done once after an open. 0x61 holds the two masks used above
            // and 0x40.
            first.push_back(Seconds([&] { Ok(Write(*db.storix, item, 0x61), "WriteItem"); }));
            second.push_back(Seconds([&] { Ok(Write(*db.storix, item, 0x61), "WriteItem"); }));
        }
        // The lists are sorted separately, so the two medians may come from different runs.
        std::sort(first.begin(), first.end());
        std::sort(second.begin(), second.end());
        Report("first WriteItem 0x61 after an open", n, first[first.size() / 2] * 1e3,
               second[second.size() / 2] * 1e3, "ms", "raw column: the second write (no check)");
    }

    // A save of one edited item as the text views make it (new words and a new title, each save its own
    // commit), many times over: the syncs and the time of each save, their mean and their worst, beside
    // the same writes on the engine. A save that also merges the index's segments shows as a worst case
    // of many syncs and a long time.
    void Saves(Databases& db, size_t n, ContentGenerator& content, const std::string& built = "one commit")
    {
        // Without the counter there is nothing to report. Its state comes from the one Install in
        // main, so both passes skip these rows or both have them.
        if (!SyncCounter::Installed())
            return;
        const size_t count = 400;
        ContentGenerator random(17);
        std::vector<size_t> picks;
        for (size_t i = 0; i < count; ++i)
            picks.push_back(random.Random(static_cast<uint32_t>(n)));
        // The sums give the means and the two maxima give the worst save. A median would hide the
        // rare slow save that these rows are there to show.
        struct Tally
        {
            double seconds = 0;
            double slowest = 0;
            uint64_t syncs = 0;
            uint64_t mostSyncs = 0;
        };
        const auto measure = [&](const std::function<void(size_t)>& save)
        {
            Tally tally;
            for (size_t i = 0; i < count; ++i)
            {
                // The counter keeps running, so the syncs of one save are the difference between
                // its values after and before.
                const uint64_t before = SyncCounter::Syncs();
                const double s = Seconds([&] { save(i); });
                const uint64_t syncs = SyncCounter::Syncs() - before;
                tally.seconds += s;
                tally.slowest = std::max(tally.slowest, s);
                tally.syncs += syncs;
                tally.mostSyncs = std::max(tally.mostSyncs, syncs);
            }
            return tally;
        };
        // Two words per save, made before the timing: save 2 takes the words numbered 2 and 17 (2
        // * 7 + 3).
        std::vector<std::wstring> words(count);
        for (size_t i = 0; i < count; ++i)
            words[i] = content.Word(static_cast<int>(i)) + L" " + content.Word(static_cast<int>(i * 7 + 3));
        const Tally storix = measure(
            [&](size_t i)
            {
                Item item;
                Ok(db.storix->ReadItem(db.idsStorix[picks[i]], item, -1), "ReadItem");
                // The cut to 40 characters keeps the title short even when the same item is picked
                // more than once.
                item.KeyText_() = words[i] + L" " + item.KeyText_().substr(0, 40);
                item.FullText_() = words[i] + L" " + item.FullText_();
                Ok(Write(*db.storix, item, ItemWrite::kKeyText | ItemWrite::kFullText), "WriteItem");
            });
        const Tally raw = measure(
            [&](size_t i)
            {
                // Title and full text go into one transaction, to match the single WriteItem that
                // stores both fields on the other side.
                db.raw->Begin();
                db.raw->WriteTitle(db.idsRaw[picks[i]], words[i] + L" title");
                db.raw->WriteFullText(db.idsRaw[picks[i]], words[i] + L" full text");
                db.raw->Commit();
            });
        const double per = static_cast<double>(count);
        const std::string note = std::to_string(count) + " saves, index built in " + built;
        // The mean over the saves: 1,200 syncs in 400 saves give 3.000.
        Report("save of an edited item: syncs, mean", n, static_cast<double>(storix.syncs) / per,
               static_cast<double>(raw.syncs) / per, "syncs", note);
        Report("save of an edited item: syncs, most", n, static_cast<double>(storix.mostSyncs),
               static_cast<double>(raw.mostSyncs), "syncs", note);
        Report("save of an edited item: time, mean", n, storix.seconds / per * 1e3, raw.seconds / per * 1e3, "ms",
               note);
        Report("save of an edited item: time, slowest", n, storix.slowest * 1e3, raw.slowest * 1e3, "ms", note);
    }

    // The saves again on databases whose index was written in commits of 400 items, as imports and
    // day-to-day edits write it: its segments lie in many levels, and a save that fills one merges it
    // inside its commit. The build itself is not timed (and runs with synchronous = OFF).
    void SavesOnBatchedIndex(size_t n, const std::string& base)
    {
        // A separate pair of databases, so the rows of the caller's databases are not affected by
        // this build.
        Databases db;
        std::remove((base + ".batched.kvd").c_str());
        std::remove((base + ".batched.raw").c_str());
        db.storix = std::make_unique<CDbBackend>();
        Ok(db.storix->OpenDatabase(Utf8ToWide(base + ".batched.kvd"), L""), "OpenDatabase");
        db.raw = std::make_unique<RawDb>(base + ".batched.raw");
        // Set after the opens, since it holds for a connection and not for the file.
        sqlite3_exec(db.storix->GetConnection(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        sqlite3_exec(db.raw->Db(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        // Started with the same number as the generator in RunSize, so that the two indexes differ
        // by how they were committed and not by their kind of content.
        ContentGenerator content(7);
        const size_t batch = 400;
        // 1,000 items make three commits, of 400, 400 and 200; the minimum in the inner loop cuts
        // the last one short. 100,000 items make 250.
        for (size_t at = 0; at < n; at += batch)
        {
            std::vector<ItemText> texts;
            for (size_t i = at; i < std::min(n, at + batch); ++i)
                texts.push_back(content.Next());
            db.storix->GetTransaction().BeginTransaction();
            for (const ItemText& text : texts)
            {
                Item item = MakeItem(text, 0);
                Ok(db.storix->AddItem(item), "AddItem");
                // Saves draws positions below n, so both id lists must have n entries, in the same
                // order, when the build is done.
                db.idsStorix.push_back(item.ItemId_());
            }
            db.storix->GetTransaction().Commit();
            db.raw->Begin();
            for (const ItemText& text : texts)
                db.idsRaw.push_back(db.raw->Add(0, text));
            db.raw->Commit();
        }
        // Needed before Saves: with OFF SQLite asks for no syncs, and the syncs are what Saves
        // counts.
        sqlite3_exec(db.storix->GetConnection(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        sqlite3_exec(db.raw->Db(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        Saves(db, n, content, "commits of " + std::to_string(batch));
        Ok(db.storix->CloseDatabase(), "CloseDatabase");
        db.raw.reset();
        std::remove((base + ".batched.kvd").c_str());
        std::remove((base + ".batched.raw").c_str());
    }

    void Searches(Databases& db, size_t n, ContentGenerator& content)
    {
        // One query in two forms: text and mode for the back end, column and match for the engine.
        // The two must ask for the same thing or the ratio means nothing.
        struct Case
        {
            const char* name;
            SearchMode mode;
            std::wstring text;
            std::string column;
            std::string match;
        };
        const std::wstring titleWord = content.Word(17);
        const std::wstring word = content.Word(23);
        // Four characters of a word; the star added in the table below makes it a prefix query on
        // both sides.
        const std::wstring prefix = content.Word(29).substr(0, 4);
        const std::vector<Case> cases = {
            {"Search title word", TITLE, titleWord, "StringsTbl.KeyText", WideToUtf8(titleWord)},
            {"Search full-text word", FULL_TEXT, word, "FullTextTbl.FullText", WideToUtf8(word)},
            {"Search full-text prefix", FULL_TEXT, prefix + L"*", "FullTextTbl.FullText", WideToUtf8(prefix) + "*"},
            {"Search tag", TAGS, L"tag7", "StringsTbl.Tags", "tag7"},
        };
        for (const Case& c : cases)
        {
            // One untimed search on each side gives the number of hits for the note. It also comes
            // before the timed runs, so the first of these doesn't bear the cost of a cold start
            // alone.
            std::vector<uint32_t> rawIds;
            db.raw->Search(c.column, c.match, rawIds);
            const double raw = Median(mRuns, 1,
                                      [&]
                                      {
                                          // A new list for every run, so that results don't add up
                                          // from run to run.
                                          std::vector<uint32_t> ids;
                                          db.raw->Search(c.column, c.match, ids);
                                      });
            std::vector<uint32_t> storixIds;
            Ok(db.storix->Search(c.text, storixIds, c.mode, IItem::NORMAL, {}), "Search");
            const double storix = Median(mRuns, 1,
                                         [&]
                                         {
                                             std::vector<uint32_t> ids;
                                             Ok(db.storix->Search(c.text, ids, c.mode, IItem::NORMAL, {}), "Search");
                                         });
            std::string note = std::to_string(rawIds.size()) + " hits";
            // A difference in hits doesn't stop the benchmark but is shown in the note, since
            // times for unequal results can't be compared directly.
            if (storixIds.size() != rawIds.size())
                note += ", storix " + std::to_string(storixIds.size());
            Report(c.name, n, storix * 1e3, raw * 1e3, "ms", note);
        }
    }

    void Children(Databases& db, size_t n)
    {
        // Set inside the timed work and read after it, so the note shows the number the last run
        // really returned.
        size_t count = 0;
        const double storix = Median(mRuns, 1,
                                     [&]
                                     {
                                         std::set<uint32_t> ids;
                                         Ok(db.storix->GetChildren(db.flatStorix, ids, IItem::NORMAL), "GetChildren");
                                         count = ids.size();
                                     });
        const double raw = Median(mRuns, 1,
                                  [&]
                                  {
                                      std::set<uint32_t> ids;
                                      db.raw->Children(db.flatRaw, ids);
                                  });
        Report("GetChildren of the many-child parent", n, storix * 1e3, raw * 1e3, "ms",
               std::to_string(count) + " children");

        // What a tree row needs of each child, beside the least a reader can do: its id and title.
        size_t rows = 0;
        const double preview = Median(mRuns, 1,
                                      [&]
                                      {
                                          std::vector<Item> children;
                                          Ok(db.storix->PreviewChildren(db.flatStorix, children, IItem::NORMAL),
                                             "PreviewChildren");
                                          rows = children.size();
                                      });
        const double plain = Median(mRuns, 1,
                                    [&]
                                    {
                                        std::vector<std::pair<uint32_t, std::wstring>> children;
                                        db.raw->IdsAndTitles(db.flatRaw, children);
                                    });
        Report("PreviewChildren of the many-child parent", n, preview * 1e3, plain * 1e3, "ms",
               std::to_string(rows) + " children; raw: ids and titles");
    }

    // Copy, delete, undelete and purge of the copy of the branch, then the copy and the paste of the
    // branch into a second database.
    void Branches(Databases& db, size_t n)
    {
        std::vector<double> copyS, delS, undelS, purgeS, copyR, delR, undelR, purgeR;
        for (int run = 0; run < mRuns; ++run)
        {
            // The id of the copy is found by comparing the root's children before and after
            // CopyBranch, both read outside the timing. If the root had 1 and 10,002 before and
            // has 1, 10,002 and 20,500 after, the copy is 20,500.
            std::set<uint32_t> before;
            Ok(db.storix->GetChildren(0, before, IItem::NORMAL), "GetChildren");
            copyS.push_back(Seconds([&] { Ok(db.storix->CopyBranch(db.branchStorix, 0), "CopyBranch"); }));
            std::set<uint32_t> after;
            Ok(db.storix->GetChildren(0, after, IItem::NORMAL), "GetChildren");
            uint32_t copy = 0;
            for (uint32_t id : after)
                if (!before.count(id))
                    copy = id;
            // The order matters: the copy is deleted, brought back and then purged. The purge ends
            // the run with the copy gone, so the next run starts from the same branch and the
            // database doesn't grow by a copy a run.
            delS.push_back(Seconds([&] { Ok(db.storix->DeleteBranch(copy), "DeleteBranch"); }));
            undelS.push_back(Seconds([&] { Ok(db.storix->UndeleteBranch(copy), "UndeleteBranch"); }));
            purgeS.push_back(Seconds([&] { Ok(db.storix->PurgeBranch(copy), "PurgeBranch"); }));

            // The raw copy returns its new id itself, so no search for it is needed.
            uint32_t rawCopy = 0;
            copyR.push_back(Seconds([&] { rawCopy = db.raw->CopyBranch(db.branchRaw, 0); }));
            // Status 2 stands for deleted and 1 for normal, matching DeleteBranch and
            // UndeleteBranch on the other side.
            delR.push_back(Seconds([&] { db.raw->SetBranchStatus(rawCopy, 2); }));
            undelR.push_back(Seconds([&] { db.raw->SetBranchStatus(rawCopy, 1); }));
            purgeR.push_back(Seconds([&] { db.raw->PurgeBranch(rawCopy); }));
        }
        // Takes the list by value, so sorting leaves the caller's alone, and returns milliseconds.
        auto median = [](std::vector<double> v)
        {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2] * 1e3;
        };
        // The root itself isn't counted: 10,000 items give 9,999, and 100,000 items give 10,000
        // because the branch ends there.
        const std::string items = std::to_string(std::min<size_t>(n - 1, 10000)) + " items below the root";
        Report("CopyBranch", n, median(copyS), median(copyR), "ms", items);
        Report("DeleteBranch", n, median(delS), median(delR), "ms", items);
        Report("UndeleteBranch", n, median(undelS), median(undelR), "ms", items);
        Report("PurgeBranch", n, median(purgeS), median(purgeR), "ms", items);

        const std::string base = mDir + "/n" + std::to_string(n);
        std::remove((base + ".paste.kvd").c_str());
        std::remove((base + ".paste.raw").c_str());
        // The second databases stay open over all runs, and what was pasted is not removed between
        // them.
        CDbBackend target;
        Ok(target.OpenDatabase(Utf8ToWide(base + ".paste.kvd"), L""), "OpenDatabase");
        RawDb rawTarget(base + ".paste.raw");
        std::vector<double> copyClipS, pasteS, copyClipR, pasteR;
        for (int run = 0; run < mRuns; ++run)
        {
            // A new clipboard object for every run. Copying reads the source and pasting writes
            // the target, so the two halves are timed apart; the raw side does the same with rows
            // as the carrier.
            CClipboardObject clip;
            copyClipS.push_back(Seconds([&] { Ok(clip.Copy(*db.storix, {db.branchStorix}, IClipboardObject::ENTIRE_BRANCH, nullptr), "Copy"); }));
            pasteS.push_back(Seconds([&] { Ok(target.Paste(clip, 0, nullptr), "Paste"); }));
            std::vector<RawRow> rows;
            copyClipR.push_back(Seconds([&] { db.raw->ReadBranch(db.branchRaw, rows); }));
            pasteR.push_back(Seconds([&] { rawTarget.WriteBranch(rows, 0); }));
        }
        Report("Copy of the branch (clipboard record)", n, median(copyClipS), median(copyClipR), "ms", items);
        Report("Paste into a second database", n, median(pasteS), median(pasteR), "ms",
               items + ", target grows by one copy a run");

        // One parent with all its children pasted: each pasted child is added below the same parent.
        {
            CClipboardObject clip;
            Ok(clip.Copy(*db.storix, {db.flatStorix}, IClipboardObject::ENTIRE_BRANCH, nullptr), "Copy");
            // Measured once and not as a median, and after the pastes above, so the target already
            // holds their copies.
            const double paste = Seconds([&] { Ok(target.Paste(clip, 0, nullptr), "Paste"); });
            std::vector<RawRow> rows;
            db.raw->ReadBranch(db.flatRaw, rows);
            const double write = Seconds([&] { rawTarget.WriteBranch(rows, 0); });
            Report("Paste of the many-child parent", n, paste * 1e3, write * 1e3, "ms",
                   std::to_string(mSiblings) + " siblings under one parent");
        }
        Ok(target.CloseDatabase(), "CloseDatabase");
    }

    // One pass over the whole value, from opening the blob to closing it, so both belong to the
    // figure. total must be a multiple of the chunk's size and below 2 GiB, because the offsets
    // are passed as int.
    void BlobPass(CDbBackend& db, uint32_t itemId, std::string& chunk, int64_t total, bool write)
    {
        CIncrementalBlob blob;
        Ok(db.OpenIncrementalBlob(itemId, write, blob), "OpenIncrementalBlob");
        for (int64_t at = 0; at < total; at += static_cast<int64_t>(chunk.size()))
        {
            if (write)
                Ok(blob.Write(chunk.data(), static_cast<int>(chunk.size()), static_cast<int>(at)), "Write");
            else
                Ok(blob.Read(&chunk[0], static_cast<int>(chunk.size()), static_cast<int>(at)), "Read");
        }
        // The result is checked here too, so an error that shows up at the close isn't lost.
        Ok(blob.Close(), "Close");
    }

    // Without a slash at the end, as the file names add their own.
    std::string mDir;
    int mRuns;
    size_t mSiblings;
    // One generator per side, both started with 99, so that each side gets the same sequence of
    // extra items no matter which side is measured first.
    ContentGenerator mStorixExtra{99};
    ContentGenerator mRawExtra{99};
};

// "1000,10000" gives 1000 and 10000. An empty text gives no sizes, which leaves the blob rows
// alone; a part without a number, as between two commas, makes stoul throw.
std::vector<size_t> ParseSizes(const std::string& text)
{
    std::vector<size_t> sizes;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        sizes.push_back(std::stoul(part));
    return sizes;
}
} // namespace

// Returns 0 when the table was printed, 1 when the folder could not be made or a step failed, and
// 2 for arguments it doesn't accept.
int main(int argc, char** argv)
{
    std::vector<size_t> sizes = {1000, 10000, 100000};
    int runs = 5;
    int blobMb = 100;
    std::string dir;
    std::string logPath;
    std::string logModes = "both";
    size_t siblings = 10000;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // An option that comes last without its value matches no branch below and ends in the
        // usage text.
        const bool hasValue = i + 1 < argc;
        // The increment inside the brackets consumes the value. Numbers of runs and siblings below
        // 1 are raised to 1, which Median and the division by siblings rely on; a blob size of 0
        // or less leaves the blob rows out. A log mode is checked before it is consumed, so an
        // unknown one leads to the usage text.
        if (arg == "--sizes" && hasValue)
            sizes = ParseSizes(argv[++i]);
        else if (arg == "--runs" && hasValue)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--blob-mb" && hasValue)
            blobMb = std::atoi(argv[++i]);
        else if (arg == "--dir" && hasValue)
            dir = argv[++i];
        else if (arg == "--log" && hasValue)
            logPath = argv[++i];
        else if (arg == "--log-modes" && hasValue && LogModes::IsChoice(argv[i + 1]))
            logModes = argv[++i];
        else if (arg == "--siblings" && hasValue)
            siblings = std::max<size_t>(1, std::stoul(argv[++i]));
        else
        {
            std::fprintf(stderr, "usage: storix_bench [--sizes 1000,10000,100000] [--runs 5] [--blob-mb 100] "
                                 "[--siblings 10000] [--dir <folder>] [--log <file>] "
                                 "[--log-modes both|discarded|file]\n");
            return 2;
        }
    }
    // Before any connection opens: each one keeps the file layer it was opened with.
    SyncCounter::Install();
    // Marks a folder made here, which is removed at the end; one given with --dir is left in
    // place.
    bool ownDir = false;
    if (dir.empty())
    {
        // An array and not a pointer to a literal, because mkdtemp writes the final name over the
        // six X characters.
        char pattern[] = "/tmp/storix_bench.XXXXXX";
        if (!mkdtemp(pattern))
            return 1;
        dir = pattern;
        ownDir = true;
    }
    try
    {
        // Its own log file lies in the folder, and is gone before the folder is removed.
        LogModes modes("storix_bench", logPath, dir);
        modes.Choose(logModes);
        modes.ForEach(
            [&](LogMode mode)
            {
                // Set first, so that the rows of this pass land in its own list.
                gPass = mode;
                Benchmark bench(dir, runs, siblings);
                for (size_t n : sizes)
                    bench.RunSize(n);
                if (blobMb > 0)
                    bench.Blob(blobMb);
            });
    }
    catch (const std::exception& failure)
    {
        // The table is not printed after a failure, but the rows measured until then are already
        // on stderr.
        std::fprintf(stderr, "storix_bench: %s\n", failure.what());
        return 1;
    }
    // rmdir removes an empty folder alone, so a file still lying in it keeps the folder, and that
    // result is ignored.
    if (ownDir)
        rmdir(dir.c_str());
    std::printf("%s", FormatTable().c_str());
    return 0;
}
