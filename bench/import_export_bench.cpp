// import_export_bench: a folder tree of many small files (10,000 by default, in folders of 100) imported
// into a new database by the files importer, exported again to disk folders by the folder exporter and
// to a new database by the database exporter, each timed beside a plain "cp -r" of the same tree, with
// the ratio; the same at a tenth of the size shows whether the time grows with the number of files
// alone. korvel.kvp is loaded from the build's plugins folder, as the program loads it. Needs an X
// display (the importer and the exporter show their progress dialogs). Everything runs with the log
// discarded and again with the log written to a file, as the program ships, and the table shows both
// with the cost of the log as a ratio. A second table gives the processor time of each step (user and
// system, this process for the program's steps, the child for cp -r) beside cp's, which a loaded machine
// disturbs less than the wall time.
//
//     xvfb-run -a build/bin/import_export_bench [--files 10000] [--log-modes both|discarded|file] [--log FILE]
//         [--keep FOLDER]   (each exported tree copied there, to compare two builds' files)
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <wx/arrstr.h>

#include "files_exporter.h"
#include "files_importer.h"
#include "i_application.h"
#include "i_init_structs.h"
#include "kvdb_exporter.h"
#include "log_modes.h"
#include "logger.h"
#include "pane_bench.h"
#include "plugin_manager.h"
#include "run_captured.h"
#include "storix/db_backend.h"
#include "utf.h"

using namespace Korvel;
using namespace Korvel::Bench;

namespace
{

class CBenchApplication : public IApplication
{
public:
    CBenchApplication(IDbBackend* db, IPluginManager* manager) : mDb(db), mManager(manager) {}
    IDbBackend* GetDbBackend() override { return mDb; }
    ISettings* GetSettings() override { return nullptr; }
    IPluginManager* GetPluginManager() override { return mManager; }
    Result JumpToItem(uint32_t) override { return Result(RESULT_OK); }
    Result ShowItemSelector(uint32_t* itemId) override { return Result(RESULT_OK); }

private:
    IDbBackend* mDb;
    IPluginManager* mManager;
};

// files small text files in folders of 100, the folders ten to a parent folder.
void MakeTree(const std::string& root, size_t files)
{
    std::filesystem::create_directories(root);
    for (size_t i = 0; i < files; ++i)
    {
        const std::string folder =
            root + "/group " + std::to_string(i / 1000) + "/folder " + std::to_string(i / 100);
        if (i % 100 == 0)
            std::filesystem::create_directories(folder);
        std::ofstream(folder + "/note " + std::to_string(i) + ".txt") << "Note " << i << "\nA few words.\n";
    }
}

// Processor time, user and system, of this process or of its waited-for children.
double CpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The wall time of the work, and its processor time in cpuMs.
double Ms(const std::function<void()>& work, int who, double& cpuMs)
{
    const double before = CpuMs(who);
    const double ms = Bench::Ms(work);
    cpuMs = CpuMs(who) - before;
    return ms;
}

void CopyTree(const std::string& from, const std::string& to)
{
    const Shell::CapturedRun run =
        Shell::RunProgramCaptured(L"/bin/cp", {L"-r", Utf8ToWide(from), Utf8ToWide(to)},
                                  std::chrono::minutes(10), [](const char*, size_t) {});
    if (!run.started || run.exitCode != 0)
        throw std::runtime_error("cp -r failed: " + run.errorText);
}

struct Line
{
    size_t files;
    std::string step;
    double ms;
    double copyMs;
    double cpuMs;
    double copyCpuMs;
};
// The lines of the pass with the log discarded, and of the pass with the log written to a file.
std::vector<Line> gLines[2];
int gPass = 0;
// Where --keep copies each exported folder tree (left empty: nothing is kept), to compare the files of
// two builds.
std::string gKeep;

void Run(size_t files, IPluginManager* manager, wxWindow* frame)
{
    TempFolder dir("import_export_bench");
    const std::string tree = dir.File("tree");
    MakeTree(tree, files);
    double copyCpuMs = 0;
    const double copyMs = Ms([&] { CopyTree(tree, dir.File("copied")); }, RUSAGE_CHILDREN, copyCpuMs);

    CDbBackend db;
    Ok(db.OpenDatabase(Utf8ToWide(dir.File("bench.kvd")), L""), "OpenDatabase");
    CBenchApplication application(&db, manager);

    ImporterInitStruct importInit;
    importInit.mApplication = &application;
    importInit.mParentWindow = frame;
    CFilesImporter importer(&importInit);
    wxArrayString list;
    list.Add(wxString::FromUTF8(tree));
    double cpuMs = 0;
    const double importMs = Ms([&] { Ok(importer.Import(&list), "Import"); }, RUSAGE_SELF, cpuMs);
    gLines[gPass].push_back({files, "import the tree", importMs, copyMs, cpuMs, copyCpuMs});
    if (importer.GetDone() != static_cast<int>(files))
        throw std::runtime_error("not every file was imported");

    std::set<uint32_t> roots;
    Ok(db.GetChildren(0, roots, 1), "GetChildren");
    std::vector<uint32_t> ids(roots.begin(), roots.end());
    ExporterInitStruct exportInit;
    exportInit.mApplication = &application;
    exportInit.mParentWindow = frame;
    exportInit.mItemIds = &ids;
    const std::string out = dir.File("exported");
    std::filesystem::create_directories(out);
    CFilesExporter exporter(&exportInit);
    const double foldersMs =
        Ms([&] { Ok(exporter.ExportTo(wxString::FromUTF8(out), 1), "ExportTo"); }, RUSAGE_SELF, cpuMs);
    gLines[gPass].push_back({files, "export it to folders", foldersMs, copyMs, cpuMs, copyCpuMs});
    if (!gKeep.empty())
        CopyTree(out, gKeep + "/" + std::to_string(files) + "-" + std::to_string(gPass));
    CKvDbExporter databaseExporter(&exportInit);
    const double databaseMs = Ms(
        [&] { Ok(databaseExporter.DoExport(wxString::FromUTF8(dir.File("copy.kvd")), L""), "DoExport"); },
        RUSAGE_SELF, cpuMs);
    gLines[gPass].push_back({files, "export it to a new database", databaseMs, copyMs, cpuMs, copyCpuMs});
    db.CloseDatabase();
}

// a / b as text, "-" without a b.
std::string Ratio(double a, double b)
{
    char text[32] = "-";
    if (b > 0)
        std::snprintf(text, sizeof text, "%.2f", a / b);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    const size_t files = Argument(argc, argv, "--files", 10000);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--keep")
            gKeep = argv[i + 1];
    LogModes modes("import_export_bench");
    if (!modes.Choose(argc, argv))
    {
        std::fprintf(stderr, "import_export_bench: --log-modes takes both, discarded or file\n");
        return 1;
    }
    BenchSession session("import_export_bench", argv[0], wxSize(800, 600));
    if (!session.Started())
        return 1;
    // The module lies in "plugins" beside the program, where the manager looks for it.
    const std::string program = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    wxSetWorkingDirectory(wxString::FromUTF8(program));
    int status = 0;
    try
    {
        CPluginManager* manager = CPluginManager::Instance();
        modes.ForEach(
            [&](LogMode mode)
            {
                gPass = mode;
                Run(files / 10, manager, session.Frame());
                Run(files, manager, session.Frame());
            });
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "import_export_bench: %s\n", e.what());
        status = 1;
    }
    CPluginManager::DeleteInstance();
    // One row per step: each pass that ran beside its own cp -r, and the cost of the log (the time with
    // the log written to a file / the time with the log discarded).
    std::printf(
        "| files | step | log discarded (ms) | per file (ms) | cp -r (ms) | ratio to cp -r | log to a file "
        "(ms) | per file (ms) | cp -r (ms) | ratio to cp -r | log x |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    const size_t rows = std::max(gLines[0].size(), gLines[1].size());
    for (size_t i = 0; i < rows; ++i)
    {
        const Line* d = i < gLines[0].size() ? &gLines[0][i] : nullptr;
        const Line* f = i < gLines[1].size() ? &gLines[1][i] : nullptr;
        const Line& l = d ? *d : *f;
        std::string cells;
        for (const Line* pass : {d, f})
        {
            char text[160] = " - | - | - | - |";
            if (pass)
                std::snprintf(text, sizeof text, " %.1f | %.3f | %.1f | %s |", pass->ms,
                              pass->ms / static_cast<double>(pass->files), pass->copyMs,
                              Ratio(pass->ms, pass->copyMs).c_str());
            cells += text;
        }
        std::printf("| %zu | %s |%s %s |\n", l.files, l.step.c_str(), cells.c_str(),
                    d && f ? Ratio(f->ms, d->ms).c_str() : "-");
    }
    std::printf("\n| files | step | log discarded: cpu (ms) | cp -r cpu (ms) | cpu ratio to cp -r | log to a file: "
                "cpu (ms) | cp -r cpu (ms) | cpu ratio to cp -r |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (size_t i = 0; i < rows; ++i)
    {
        const Line* d = i < gLines[0].size() ? &gLines[0][i] : nullptr;
        const Line* f = i < gLines[1].size() ? &gLines[1][i] : nullptr;
        const Line& l = d ? *d : *f;
        std::string cells;
        for (const Line* pass : {d, f})
        {
            char text[128] = " - | - | - |";
            if (pass)
                std::snprintf(text, sizeof text, " %.1f | %.1f | %s |", pass->cpuMs, pass->copyCpuMs,
                              Ratio(pass->cpuMs, pass->copyCpuMs).c_str());
            cells += text;
        }
        std::printf("| %zu | %s |%s\n", l.files, l.step.c_str(), cells.c_str());
    }
    return status;
}
