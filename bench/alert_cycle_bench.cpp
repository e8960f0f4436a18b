// alert_cycle_bench: one check of the reminders' alert cycle with nothing due, at 10, 100, 1,000 and
// 10,000 reminders among the items of a 100,000-item database: the time of a cycle and the item writes
// (each one a commit) it makes, beside the time of loading and saving every reminder once, which is what
// a cycle that stored every reminder would add each 45 s. Needs an X display.
//
//     xvfb-run -a build/bin/alert_cycle_bench [--items 100000] [--cycles 5]
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "i_application.h"
#include "i_plugin_manager.h"
#include "pane_bench.h"
#include "reminder_extension.h"
#include "reminder_test_manager.h"
#include "tz.h"
#include "utf.h"

using namespace Korvel;
using namespace Korvel::Bench;

namespace
{

CDbBackend gDb;

class CBenchApplication : public IApplication
{
public:
    IDbBackend* GetDbBackend() override { return &gDb; }
    ISettings* GetSettings() override { return nullptr; }
    IPluginManager* GetPluginManager() override { return &mManager; }
    Result JumpToItem(uint32_t) override { return Result(RESULT_OK); }
    Result ShowItemSelector(uint32_t*) override { return Result(RESULT_OK); }
    Korvel::Testing::CReminderManager mManager;
};

class CWriteCounter : public ISubscriber
{
public:
    void DbEvent_OnWriteItem(const Item&, int) override { ++mWrites; }
    long mWrites = 0;
};

CBenchApplication gApp;

// Daily reminders at 09:00, stored as the editor stores them.
std::vector<uint32_t> AddReminders(size_t count, uint32_t parent)
{
    std::vector<uint32_t> ids;
    gDb.GetTransaction().BeginTransaction();
    for (size_t i = 0; i < count; ++i)
    {
        Item item;
        item.ParentId_() = parent;
        item.KeyText_() = L"Reminder " + std::to_wstring(i);
        item.DataType_() = kReminderDataType;
        Ok(gDb.AddItem(item), "AddItem");
        DocumentInitStruct init;
        init.mApplication = &gApp;
        init.mItemId = item.ItemId_();
        CReminderDocument doc(&init);
        Ok(doc.Load(), "Load");
        doc.mMode = CReminderDocument::DAILY;
        doc.SetDateTime(wxDateTime(1, wxDateTime::Jan, 2026, 9, 0));
        Ok(doc.Save(false), "Save");
        ids.push_back(item.ItemId_());
    }
    gDb.GetTransaction().Commit();
    return ids;
}

} // namespace

int main(int argc, char** argv)
{
    const size_t items = Argument(argc, argv, "--items", 100000);
    const size_t cycles = Argument(argc, argv, "--cycles", 5);
    BenchSession session("alert_cycle_bench", argv[0], wxSize(400, 300));
    if (!session.Started())
        return 1;
    // Nothing is due: 07:00 UTC for reminders at 09:00.
    tz::SetClockForTests([] { return tz::CivilSeconds(2026, 3, 10, 7, 0, 0) * 1000; });
    int status = 0;
    try
    {
        TempFolder dir("alert_cycle_bench");
        Ok(gDb.OpenDatabase(Utf8ToWide(dir.File("cycle.kvd")), L""), "OpenDatabase");
        std::fprintf(stderr, "building %zu items...\n", items);
        gDb.GetTransaction().BeginTransaction();
        const std::vector<uint32_t> folders = AddHundredFolders(gDb);
        for (size_t i = 0; i < items; ++i)
        {
            Item item;
            item.ParentId_() = folders[i % folders.size()];
            item.KeyText_() = L"Note " + std::to_wstring(i);
            Ok(gDb.AddItem(item), "AddItem");
        }
        gDb.GetTransaction().Commit();
        CWriteCounter counter;
        gDb.AddSubscriber(&counter);
        ExtensionInitStruct init;
        init.GetApplication() = &gApp;
        init.GetMainWindow() = session.Frame();
        CReminderExtension ext(&init);
        std::printf("%-10s %14s %16s %20s\n", "reminders", "cycle ms", "writes/cycle", "store-all ms/cycle");
        size_t made = 0;
        std::vector<uint32_t> all;
        for (size_t target : {10, 100, 1000, 10000})
        {
            const std::vector<uint32_t> added = AddReminders(target - made, folders[0]);
            all.insert(all.end(), added.begin(), added.end());
            made = target;
            ext.OnTimer(); // the first cycle stores each new reminder's next occurrence
            counter.mWrites = 0;
            const double ms = Ms(
                                  [&]
                                  {
                                      for (size_t c = 0; c < cycles; ++c)
                                          ext.OnTimer();
                                  }) /
                              static_cast<double>(cycles);
            const double writes = static_cast<double>(counter.mWrites) / static_cast<double>(cycles);
            // What storing every reminder each cycle costs on top: a load and a save of each.
            const double storeAll = Ms(
                [&]
                {
                    for (uint32_t id : all)
                    {
                        DocumentInitStruct docInit;
                        docInit.mApplication = &gApp;
                        docInit.mItemId = id;
                        CReminderDocument doc(&docInit);
                        Ok(doc.Load(), "Load");
                        Ok(doc.Save(false), "Save");
                    }
                });
            if (!ext.TimerRunning())
                throw std::runtime_error("the cycle stopped");
            std::printf("%-10zu %14.1f %16.1f %20.1f\n", target, ms, writes, storeAll);
        }
        gDb.RemoveSubscriber(&counter);
        gDb.CloseDatabase();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "alert_cycle_bench: %s\n", e.what());
        status = 1;
    }
    tz::SetClockForTests(nullptr);
    return status;
}
