// webpage_save_bench: a web page saved from a server on 127.0.0.1 into an item, beside "wget -p -k" of the
// same page and objects.
//
// The page is shaped like a real one: a page of text with pictures, scripts and three style sheets, one
// of which pulls in another with @import, the sheets naming pictures and fonts with url(). Each round
// imports it into a new item of a temporary database as the view does (the document's first Load, which
// finds the item new, then Import of the address) and loads the stored page again as the view does to
// show it, and then runs "wget -p -k" into an empty folder, one right after the other. Printed: the
// median and the spread of each, the ratio, the write transactions the import committed (each a
// durable commit: journal and file synced), and the import's time taken apart by the steps its progress
// names. The database and wget's folder are made under $TMPDIR (else /tmp), which should be on a disk,
// not in memory, for the commits to cost what they cost.
//
// Usage: xvfb-run -a webpage_save_bench [--objects 40] [--rounds 9] [--log-modes both|discarded|file]
// [--log FILE].
// The wget row is left out, with a message, when wget is not installed.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "html_document.h"
#include "i_application.h"
#include "i_init_structs.h"
#include "log_modes.h"
#include "pane_bench.h"
#include "loopback_server.h"
#include "webpage_site.h"
#include "standard_types.h"
#include "storix/db_backend.h"

using namespace Korvel;

namespace
{

using Clock = std::chrono::steady_clock;

class CBenchApplication : public IApplication
{
public:
    explicit CBenchApplication(IDbBackend* db) : mDb(db) {}
    IDbBackend* GetDbBackend() override { return mDb; }
    ISettings* GetSettings() override { return nullptr; }
    IPluginManager* GetPluginManager() override { return nullptr; }
    Result JumpToItem(uint32_t) override { return Result(RESULT_OK); }
    Result ShowItemSelector(uint32_t*) override { return Result(RESULT_OK); }
    IDbBackend* mDb;
};

// The time of the first report of each step, by the step's text without its numbers.
class CStepClock : public IProgressSubscriber
{
public:
    explicit CStepClock(Clock::time_point start) : mStart(start) {}
    void OnProgress(const wxString& text, int) override
    {
        std::string step;
        for (const char c : std::string(text.utf8_str()))
            if (!(c >= '0' && c <= '9'))
                step += c;
        if (mSteps.empty() || mSteps.back().first != step)
            mSteps.emplace_back(step, std::chrono::duration<double>(Clock::now() - mStart).count());
    }
    Clock::time_point mStart;
    std::vector<std::pair<std::string, double>> mSteps;
};

// The engine's count of the write transactions committed to the database file (its header's change
// counter), read from the file itself.
int Commits(const std::string& database)
{
    unsigned char counter[4] = {};
    const int fd = ::open(database.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const bool read = ::pread(fd, counter, sizeof counter, 24) == static_cast<ssize_t>(sizeof counter);
    ::close(fd);
    return read ? (counter[0] << 24 | counter[1] << 16 | counter[2] << 8 | counter[3]) : -1;
}

int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

void RemoveTree(const std::string& path)
{
    ::nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

double Seconds(const Clock::time_point& start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool HaveWget()
{
    return std::system("wget --version >/dev/null 2>&1") == 0;
}

struct ImportRun
{
    bool ok = false;
    double import = 0, load = 0;
    int commits = 0;
    std::vector<std::pair<std::string, double>> steps;
};

ImportRun ImportOnce(const std::string& base, const std::string& url, int round)
{
    ImportRun run;
    CDbBackend db;
    const std::string database = base + "/bench" + std::to_string(round) + ".kvd";
    if (IsError(db.OpenDatabase(std::wstring(database.begin(), database.end()), L"")))
        return run;
    Item item;
    item.KeyText_() = L"-";
    item.DataType_() = kTypeHtml;
    db.AddItem(item);
    CBenchApplication application(&db);
    DocumentInitStruct init;
    init.mApplication = &application;
    init.mItemId = item.ItemId_();
    {
        const int commitsBefore = Commits(database);
        const auto start = Clock::now();
        CStepClock steps(start);
        CHtmlDocument document(&init);
        document.SetProgressSubscriber(&steps);
        run.ok = !IsError(document.Load()) && document.mIsNew &&
                 !IsError(document.Import(wxString::FromUTF8(url))) && document.mFailedObjects.empty();
        run.import = Seconds(start);
        run.commits = Commits(database) - commitsBefore;
        run.steps = steps.mSteps;
        if (!run.ok)
            std::fprintf(stderr, "import failed (%zu objects missing)\n", document.mFailedObjects.size());
    }
    if (run.ok)
    {
        // The view then loads the stored page to show it.
        const auto start = Clock::now();
        CHtmlDocument shown(&init);
        run.ok = !IsError(shown.Load()) && !shown.mIsNew;
        run.load = Seconds(start);
    }
    db.CloseDatabase();
    ::unlink(database.c_str());
    return run;
}

double WgetOnce(const std::string& base, const std::string& url, int round)
{
    const std::string folder = base + "/wget" + std::to_string(round);
    ::mkdir(folder.c_str(), 0700);
    const std::string command = "wget -q -p -k -e robots=off -P '" + folder + "' '" + url + "'";
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = Seconds(start);
    RemoveTree(folder);
    return status == 0 ? seconds : -1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    size_t objects = 40;
    int rounds = 9;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (!std::strcmp(argv[i], "--objects"))
            objects = std::max<size_t>(10, std::strtoul(argv[i + 1], nullptr, 10));
        else if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    // The document shows a busy cursor while it unpacks a page, as in the program: a display is needed.
    Bench::BenchSession session("webpage_save_bench", argv[0], wxSize(400, 300));
    if (!session.Started())
        return 1;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/webpage_save_bench.XXXXXX";
    if (!::mkdtemp(base.data()))
        return 1;
    setenv("TMPDIR", base.c_str(), 1);
    Bench::LogModes modes("webpage_save_bench", std::string(), base);
    if (!modes.Choose(argc, argv))
        return 1;

    Testing::LoopbackHttpServer server(true);
    MakeSite(server, objects);
    const std::string url = server.Url("/doc/page.html");
    const bool wget = HaveWget();
    std::printf("page with %zu objects (pictures, scripts, fonts, three style sheets with url() and an "
                "@import) on 127.0.0.1, %d rounds\n",
                objects, rounds);
    if (!wget)
        std::printf("wget is not installed: the row beside wget -p -k is left out\n");

    std::map<Bench::LogMode, double> medians;
    int failures = 0;
    modes.ForEach(
        [&](Bench::LogMode mode)
        {
            std::vector<double> imports, loads, wgets;
            std::vector<int> commits;
            std::map<std::string, std::vector<double>> stepStarts;
            std::vector<std::string> stepOrder;
            for (int round = 0; round < rounds; ++round)
            {
                const ImportRun run = ImportOnce(base, url, round);
                if (!run.ok)
                {
                    ++failures;
                    continue;
                }
                imports.push_back(run.import);
                loads.push_back(run.load);
                commits.push_back(run.commits);
                for (const auto& [step, at] : run.steps)
                {
                    if (!stepStarts.count(step))
                        stepOrder.push_back(step);
                    stepStarts[step].push_back(at);
                }
                if (wget)
                {
                    const double seconds = WgetOnce(base, url, round);
                    if (seconds < 0)
                        ++failures;
                    else
                        wgets.push_back(seconds);
                }
            }
            if (imports.empty())
                return;
            auto spread = [](std::vector<double> v)
            {
                std::sort(v.begin(), v.end());
                return std::make_pair(v.front(), v.back());
            };
            const double import = Median(imports), load = Median(loads);
            medians[mode] = import;
            std::sort(commits.begin(), commits.end());
            std::printf("[log %s]\n", Bench::LogModes::Name(mode));
            std::printf("  import into an item      %7.4f s median (%.4f .. %.4f), %d..%d commits\n", import,
                        spread(imports).first, spread(imports).second, commits.front(), commits.back());
            std::printf("  load again for the view  %7.4f s median (%.4f .. %.4f)\n", load,
                        spread(loads).first, spread(loads).second);
            if (!wgets.empty())
            {
                const double reference = Median(wgets);
                std::printf("  wget -p -k               %7.4f s median (%.4f .. %.4f)\n", reference,
                            spread(wgets).first, spread(wgets).second);
                std::vector<double> ratios;
                for (size_t i = 0; i < std::min(imports.size(), wgets.size()); ++i)
                    ratios.push_back(imports[i] / wgets[i]);
                std::printf("  ratio import / wget      %7.2f median (%.2f .. %.2f round by round)\n",
                            import / reference, spread(ratios).first, spread(ratios).second);
                std::printf("  ratio import+load / wget %7.2f\n", (import + load) / reference);
            }
            std::printf("  steps (median start after the import began):\n");
            for (const std::string& step : stepOrder)
                std::printf("    %7.4f s  %s\n", Median(stepStarts[step]), step.c_str());
        });
    if (medians.count(Bench::LogDiscarded) && medians.count(Bench::LogToFile))
        std::printf("cost of the log (import, to a file / discarded): %.2f\n",
                    Bench::LogModes::Cost(medians[Bench::LogToFile], medians[Bench::LogDiscarded]));
    RemoveTree(base);
    return failures ? 1 : 0;
}
