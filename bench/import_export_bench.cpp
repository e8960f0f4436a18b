// import_export_bench: a folder tree of many small files (10,000 by default, in folders of 100) imported
// into a new database by the files importer, exported again to disk folders by the folder exporter and
// to a new database by the database exporter, each timed beside a plain "cp -r" of the same tree, with
// the ratio; the same at a tenth of the size shows whether the time grows with the number of files
// alone. korvel.kvp is loaded from the build's plugins folder, as the program loads it. Needs an X
// display (the importer and the exporter show their progress dialogs).
//
//     xvfb-run -a build/bin/import_export_bench [--files 10000]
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
};
std::vector<Line> gLines;

void Run(size_t files, IPluginManager* manager, wxWindow* frame)
{
    TempFolder dir("import_export_bench");
    const std::string tree = dir.File("tree");
    MakeTree(tree, files);
    const double copyMs = Ms([&] { CopyTree(tree, dir.File("copied")); });

    CDbBackend db;
    Ok(db.OpenDatabase(Utf8ToWide(dir.File("bench.kvd")), L""), "OpenDatabase");
    CBenchApplication application(&db, manager);

    ImporterInitStruct importInit;
    importInit.mApplication = &application;
    importInit.mParentWindow = frame;
    CFilesImporter importer(&importInit);
    wxArrayString list;
    list.Add(wxString::FromUTF8(tree));
    gLines.push_back({files, "import the tree", Ms([&] { Ok(importer.Import(&list), "Import"); }), copyMs});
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
    gLines.push_back({files, "export it to folders",
                      Ms([&] { Ok(exporter.ExportTo(wxString::FromUTF8(out), 1), "ExportTo"); }), copyMs});
    CKvDbExporter databaseExporter(&exportInit);
    gLines.push_back(
        {files, "export it to a new database",
         Ms([&]
            { Ok(databaseExporter.DoExport(wxString::FromUTF8(dir.File("copy.kvd")), L""), "DoExport"); }),
         copyMs});
    db.CloseDatabase();
}

} // namespace

int main(int argc, char** argv)
{
    const size_t files = Argument(argc, argv, "--files", 10000);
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
        Run(files / 10, manager, session.Frame());
        Run(files, manager, session.Frame());
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "import_export_bench: %s\n", e.what());
        status = 1;
    }
    CPluginManager::DeleteInstance();
    std::printf("| files | step | time (ms) | per file (ms) | cp -r (ms) | ratio to cp -r |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Line& l : gLines)
        std::printf("| %zu | %s | %.1f | %.3f | %.1f | %.1f |\n", l.files, l.step.c_str(), l.ms,
                    l.ms / static_cast<double>(l.files), l.copyMs, l.copyMs > 0 ? l.ms / l.copyMs : 0.0);
    return status;
}
