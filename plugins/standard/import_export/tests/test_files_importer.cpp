// The files importer on real temporary folders and databases, with korvel.kvp loaded as in the program:
// a tree with nested folders, empty files, names beyond ASCII and beyond UTF-8, a link loop and files
// that cannot be read becomes the right outline and the right report; the monitored folder's renames
// never replace an earlier file; an 85 MB text file comes in whole; the "Import what?" dialog; Cancel.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <set>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>

#include "dialog_script.h"
#include "file_document.h"
#include "files_importer.h"
#include "files_importer_rules.h"
#include "hint_dialog.h"
#include "html_document.h"
#include "import_export_test_env.h"
#include "progress_dialog.h"
#include "standard_plugins.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

using Rows = std::vector<std::pair<std::wstring, std::wstring>>;

class FilesImporterTest : public ImportExportTest
{
protected:
    // Runs one import of the paths under the parent, as the host does: through the module's factory.
    Result Import(const std::vector<std::string>& paths, bool rename = false, uint32_t parent = 0)
    {
        ImporterInitStruct init;
        init.mApplication = &mApp;
        init.mParentItemId = parent;
        init.mParentWindow = mFrame;
        IImporter* importer = StandardCreateImporter(kTypeImportFiles, &init);
        EXPECT_NE(importer, nullptr);
        if (!importer)
            return Result(ERR_INTERNAL);
        if (rename)
        {
            EXPECT_EQ(importer->SetProperty("RenameFilesAfterImport", &rename).mResult, RESULT_OK);
        }
        wxArrayString list;
        for (const std::string& path : paths)
            list.Add(wxString::FromUTF8(path));
        const Result result = importer->Import(&list);
        importer->Delete();
        return result;
    }

    // Expects the report next and keeps its rows.
    void ExpectReport(DialogScript& script, Rows& rows)
    {
        script.Dialog<CReportDialog>(
            [&rows](CReportDialog& report)
            {
                rows = ReportRows(report);
                return wxID_OK;
            },
            "Import report");
    }
};

// The tree of the first test: everything an import meets on a real disk.
TEST_F(FilesImporterTest, TreeBecomesItsOutlineAndEveryFailureIsReported)
{
    const std::string root = Folder("in/root");
    Folder("in/root/notes/deep");
    WriteFile(root + "/notes/deep/inner.txt", "inner text");
    WriteFile(root + "/notes/a.txt", "alpha\nbeta");
    WriteFile(root + "/notes/empty.txt", "");
    WriteFile(root + "/\xF0\x9F\x8E\xB5 music \xC3\xBC.txt", "notes \xF0\x9F\x8E\xB5");
    WriteFile(root + "/bad\xFF.txt", "not UTF-8 in its name");
    WriteFile(root + "/.hidden.txt", "left out");
    WriteFile(root + "/old.bak", "ignored");
    ASSERT_EQ(symlink(".", (root + "/notes/loop").c_str()), 0);
    ASSERT_EQ(symlink("self", (root + "/self").c_str()), 0);
    ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0600), 0);
    // Unreadable for every user, root too: the kernel refuses the read of address 0.
    ASSERT_EQ(symlink("/proc/self/mem", (root + "/notes/memory.txt").c_str()), 0);
    const bool root_user = geteuid() == 0;
    if (!root_user)
    {
        WriteFile(root + "/locked.txt", "no access");
        chmod((root + "/locked.txt").c_str(), 0);
    }
    else
        std::cout << "Running as root: the row of a file without read permission is left out (the pipe "
                     "and the unreadable memory file stand for it)\n";

    DialogScript script;
    Rows rows;
    ExpectReport(script, rows);
    EXPECT_EQ(Import({root}).mResult, RESULT_OK);

    EXPECT_EQ(Outline(), (std::vector<std::wstring>{
                             L"root",
                             L"  notes",
                             L"    a: alpha\nbeta",
                             L"    deep",
                             L"      inner: inner text",
                             L"    empty: ",
                             L"  \U0001F3B5 music \u00FC: notes \U0001F3B5",
                         }));
    // Nothing else: no empty item stays behind for a file that failed.
    EXPECT_EQ(NormalItemCount(), 7u);

    std::set<std::pair<std::wstring, std::wstring>> failed(rows.begin(), rows.end());
    std::set<std::pair<std::wstring, std::wstring>> expected = {
        {L"bad\uFFFD.txt",
         L"The file name is not valid UTF-8, so it cannot be imported. Rename the file and import it again."},
        {L"loop", L"Infinite recursion."},
        {L"memory.txt", L"Could not read from file. "},
        {L"self", L"Could not read from file. "},
        {L"pipe", L"Could not read from file. "},
    };
    if (!root_user)
        expected.insert({L"locked.txt", L"Could not read from file. "});
    EXPECT_EQ(failed, expected);
}

// Saved web pages become web-page items titled by their pages: an HTML file (its objects are in the
// item, and stay files of their own beside it) and a web archive.
// No ferrix stands beside this test program: an Outlook file is kept as a file item, and the hint says
// what is missing here.
TEST_F(FilesImporterTest, AnOutlookFileWithoutItsConverterIsAFileAndTheHintSaysWhatIsMissing)
{
    const std::string root = Folder("in/outlook");
    WriteFile(root + "/note.msg", "an Outlook file");
    // Its text cannot be read either, which the report says.
    DialogScript script;
    Rows rows;
    ExpectReport(script, rows);
    EXPECT_EQ(Import({root + "/note.msg"}).mResult, RESULT_OK);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, L"note.msg");
    EXPECT_EQ(Outline(), (std::vector<std::wstring>{L"note [" + std::wstring(kTypeFile) + L"]"}));
    CHintDialog* hint = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
    {
        if (auto* found = dynamic_cast<CHintDialog*>(window))
            hint = found;
    }
    ASSERT_NE(hint, nullptr);
    auto* text = dynamic_cast<wxStaticText*>(hint->FindWindow(CHintDialog::kHintTextId));
    ASSERT_NE(text, nullptr);
    const wxString said = text->GetLabel();
    EXPECT_TRUE(said.Contains("ferrix") && said.Contains("msgconvert")) << said;
    EXPECT_FALSE(said.Contains("Outlook is not installed")) << said;
}

TEST_F(FilesImporterTest, SavedPagesBecomeWebPageItems)
{
    const std::string root = Folder("in/saved");
    Folder("in/saved/page_files");
    WriteFile(root + "/page_files/pic.png", "PNG");
    WriteFile(root + "/page.html", "<title>Saved page</title><img src=\"page_files/pic.png\"><p>saved words</p>");
    WriteFile(root + "/old.mht", "MIME-Version: 1.0\r\nContent-Type: text/html\r\n\r\n<p>archived</p>");
    EXPECT_EQ(Import({root}).mResult, RESULT_OK);
    const std::wstring html = std::wstring(L" [") + kTypeHtml + L"]";
    EXPECT_EQ(Outline(), (std::vector<std::wstring>{L"saved", L"  Saved page" + html, L"  old" + html,
                                                    L"  page_files",
                                                    L"    pic [" + std::wstring(kTypeFile) + L"]"}));
}

// The stored files of every web-page item, one text, in the order of their item ids.
std::string StoredPages(IDbBackend& db, IApplication& application, const std::string& scratch)
{
    std::vector<uint32_t> ids;
    db.GetAllItems(1, ids);
    std::sort(ids.begin(), ids.end());
    std::string all;
    for (uint32_t id : ids)
    {
        Item item;
        db.ReadItem(id, item, -1);
        if (item.DataType_() != kTypeHtml)
            continue;
        const std::string folder = scratch + "/" + std::to_string(id);
        std::filesystem::create_directories(folder);
        DocumentInitStruct init;
        init.mApplication = &application;
        init.mItemId = id;
        CHtmlDocument document(&init);
        EXPECT_EQ(document.Export(wxString::FromUTF8(folder)).mResult, RESULT_OK);
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            all += ReadWholeFile(entry.path().string()) + "\n";
        all += "----\n";
    }
    return all;
}

// A page inside an imported folder may take its files from anywhere in that folder, never from outside
// it; the same page imported alone takes only what lies in its own folder.
TEST_F(FilesImporterTest, PagesOfAnImportedFolderTakeFilesOnlyFromInsideIt)
{
    const std::string root = Folder("in/site");
    Folder("in/site/pages");
    Folder("in/site/images");
    WriteFile(root + "/images/x.png", "X picture");
    WriteFile(mDir.File("in/outside.png"), "OUT secret");
    WriteFile(root + "/pages/p.html",
              "<title>Scoped page</title><img src=\"../images/x.png\"><img src=\"../../outside.png\">");
    EXPECT_EQ(Import({root}).mResult, RESULT_OK);
    const std::string inFolder = StoredPages(mDb, mApp, Folder("out/folder"));
    EXPECT_NE(inFolder.find("X picture"), std::string::npos);
    EXPECT_EQ(inFolder.find("OUT secret"), std::string::npos);

    EXPECT_EQ(Import({root + "/pages/p.html"}).mResult, RESULT_OK);
    const std::string both = StoredPages(mDb, mApp, Folder("out/alone"));
    const std::string alone = both.substr(both.find("----\n") + 5);
    EXPECT_NE(alone.find("Scoped page"), std::string::npos);
    EXPECT_EQ(alone.find("X picture"), std::string::npos);
    EXPECT_EQ(alone.find("OUT secret"), std::string::npos);
}

TEST_F(FilesImporterTest, FilesWithoutFullTextAreReportedWithTheirAdvice)
{
    const std::string in = Folder("in/files");
    WriteFile(in + "/data.xyz", std::string("\x01\x02\x03\x00\xFE binary", 12));
    WriteFile(in + "/photo.jpg", std::string("\xFF\xD8\xFF\xE0 not much of a picture", 20));
    {
        DialogScript script;
        Rows rows;
        CReportDialog* shown = nullptr;
        AdvicePanel panel = AdvicePanel::None;
        script.Dialog<CReportDialog>(
            [&](CReportDialog& report)
            {
                rows = ReportRows(report);
                panel = report.GetAdvicePanel();
                shown = &report;
                return wxID_OK;
            });
        EXPECT_EQ(Import({in}).mResult, RESULT_OK);
        // A picture holds no text anyway: only the file of unknown kind is named.
        EXPECT_EQ(rows, (Rows{{L"data.xyz", L"File was imported successfully, but could not be indexed for "
                                            L"searching."}}));
        EXPECT_EQ(panel, AdvicePanel::Generic);
        EXPECT_NE(shown, nullptr);
    }
    EXPECT_EQ(NormalItemCount(), 3u);
    // With that advice turned off, the next such import shows nothing.
    CReportDialog::SetPreference_DoNotShowDialog(PROMPT_INDEX_GENERIC, true);
    DialogScript none;
    EXPECT_EQ(Import({in + "/data.xyz"}).mResult, RESULT_OK);
    EXPECT_EQ(NormalItemCount(), 4u);
}

// The importer as the host makes it: in the loaded module, through the plug-in manager.
TEST_F(FilesImporterTest, ImporterOfTheLoadedModuleImportsAndRenames)
{
    const std::string in = Folder("watched");
    WriteFile(in + "/dropped.txt", "dropped");
    ImporterInitStruct init;
    init.mApplication = &mApp;
    init.mParentWindow = mFrame;
    IImporter* importer = mManager->CreateImporter(kTypeImportFiles, &init);
    ASSERT_NE(importer, nullptr);
    bool rename = true;
    EXPECT_EQ(importer->SetProperty("RenameFilesAfterImport", &rename).mResult, RESULT_OK);
    wxArrayString list;
    list.Add(wxString::FromUTF8(in + "/dropped.txt"));
    EXPECT_EQ(importer->Import(&list).mResult, RESULT_OK);
    importer->Delete();
    EXPECT_EQ(Outline(), (std::vector<std::wstring>{L"dropped: dropped"}));
    EXPECT_TRUE(std::filesystem::exists(in + "/dropped.txt.done"));
}

// True when both files hold the same bytes; read a block at a time.
bool SameBytes(const std::string& a, const std::string& b)
{
    std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
    std::vector<char> one(1 << 20), other(1 << 20);
    while (left && right)
    {
        left.read(one.data(), static_cast<std::streamsize>(one.size()));
        right.read(other.data(), static_cast<std::streamsize>(other.size()));
        if (left.gcount() != right.gcount() ||
            !std::equal(one.begin(), one.begin() + left.gcount(), other.begin()))
            return false;
    }
    return left.eof() && right.eof();
}

// 85 MB of text is more than 750 chunks of the text filter, whose count then passed 100 on its way to the
// progress dialog's gauge: the toolkit's assertion ended the program in the middle of the import, with
// the item's blob reserved as zero bytes and its title still "-". Through the monitored folder's road,
// the import now completes and the file comes back out whole.
TEST_F(FilesImporterTest, AnEightyFiveMegabyteTextFileImportsWhole)
{
    const std::string in = Folder("watched");
    const std::string path = in + "/big.log";
    {
        // Long words: the full-text index takes its time per word.
        std::string block;
        while (block.size() < (1u << 20))
            block += "gamma " + std::string(90, 'x') + " " + std::to_string(block.size()) +
                     std::string(90, 'y') + "\n";
        std::ofstream out(path, std::ios::binary);
        for (int megabyte = 0; megabyte < 85; ++megabyte)
            out << block;
    }
    const uintmax_t size = std::filesystem::file_size(path);
    ASSERT_GT(size, 85u << 20);

    DialogScript none;
    EXPECT_EQ(Import({path}, true).mResult, RESULT_OK);
    std::set<uint32_t> roots;
    mDb.GetChildren(0, roots, 1);
    ASSERT_EQ(roots.size(), 1u);
    const uint32_t id = *roots.begin();
    EXPECT_EQ(Read(id).KeyText_(), L"big");
    EXPECT_EQ(Read(id).DataType_(), kTypeFile);
    const std::string blob = Blob(id);
    ASSERT_GT(blob.size(), 600u);
    EXPECT_EQ(blob.substr(0, 2), std::string("\x01\x00", 2)) << "the header was written";
    EXPECT_NE(blob.find_first_not_of('\0', 600), std::string::npos) << "the chunks were written";

    DocumentInitStruct init;
    init.mApplication = &mApp;
    init.mItemId = id;
    CFileDocument document(&init);
    ASSERT_EQ(document.Load().mResult, RESULT_OK);
    EXPECT_EQ(document.mFileSize, size);
    const std::string out = mDir.File("big out.log");
    ASSERT_EQ(document.Export(wxString::FromUTF8(out)).mResult, RESULT_OK);
    EXPECT_TRUE(SameBytes(path + ".done", out));
    std::vector<uint32_t> found;
    EXPECT_EQ(mDb.Search(L"gamma", found, FULL_TEXT, IItem::NORMAL, {}).mResult, RESULT_OK);
    EXPECT_EQ(found, std::vector<uint32_t>{id});
}

TEST_F(FilesImporterTest, ImportedFoldersShareOneIcon)
{
    const std::string a = Folder("in/a");
    const std::string b = Folder("in/b");
    EXPECT_EQ(Import({a}).mResult, RESULT_OK);
    EXPECT_EQ(Import({b}).mResult, RESULT_OK);
    std::set<uint32_t> roots;
    mDb.GetChildren(0, roots, 1);
    std::set<uint32_t> icons;
    for (uint32_t id : roots)
        icons.insert(Read(id).IconId_());
    EXPECT_EQ(roots.size(), 2u);
    EXPECT_EQ(icons.size(), 1u);
    EXPECT_NE(*icons.begin(), 0u);
}

TEST_F(FilesImporterTest, IgnoredAndMissingTopLevelPaths)
{
    const std::string folder = Folder("in/.git");
    WriteFile(folder + "/config", "x");
    // An ignored folder imports nothing and shows nothing.
    EXPECT_EQ(Import({folder}).mResult, RESULT_OK);
    EXPECT_EQ(NormalItemCount(), 0u);
    EXPECT_EQ(mApp.mStatusTexts, (std::vector<std::wstring>{L"No items were imported."}));
    // A path that is gone by now is reported, and the paths after it are still imported.
    const std::string file = mDir.File("in/kept.txt");
    WriteFile(file, "kept");
    DialogScript script;
    Rows rows;
    ExpectReport(script, rows);
    EXPECT_EQ(Import({mDir.File("in/gone/"), file}).mResult, RESULT_OK);
    EXPECT_EQ(rows, (Rows{{L"gone", L"Could not read from file. "}}));
    // The report said it all: no status line after it.
    EXPECT_EQ(mApp.mStatusTexts.size(), 1u);
    EXPECT_EQ(Outline(), (std::vector<std::wstring>{L"kept: kept"}));
}

// Cancel, pressed while the second file is being imported, ends the import there: what was imported
// stays, and nothing after it is touched. With a batch per file, the subscribers hear each file once it
// is committed, as the user would see it in the tree.
class CCancelAfterItems : public ISubscriber
{
public:
    explicit CCancelAfterItems(size_t items) : mItems(items) {}
    void DbEvent_OnAddItem(const IItem&) override
    {
        if (++mAdded != mItems)
            return;
        // The click as the button delivers it; the import notices it before its next file.
        for (wxWindow* window : wxTopLevelWindows)
        {
            if (auto* progress = dynamic_cast<CProgressDialog_Imp*>(window))
            {
                wxCommandEvent click(wxEVT_BUTTON, CProgressDialog_Imp::kCancelId);
                progress->GetEventHandler()->ProcessEvent(click);
            }
        }
    }
    size_t mItems;
    size_t mAdded = 0;
};

// The batch limits for one test; the shipped ones again afterwards.
class BatchLimits
{
public:
    explicit BatchLimits(size_t files) { CFilesImporter::SetBatchLimits(files, std::chrono::hours(1)); }
    ~BatchLimits() { CFilesImporter::SetBatchLimits(500, std::chrono::milliseconds(300)); }
};

TEST_F(FilesImporterTest, CancelKeepsWhatWasImported)
{
    const std::string in = Folder("in/batch");
    for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt"})
        WriteFile(in + "/" + name, name);
    BatchLimits limits(1);
    CCancelAfterItems cancel(3); // the folder, 1.txt and 2.txt
    mDb.AddSubscriber(&cancel);
    const Result result = Import({in});
    mDb.RemoveSubscriber(&cancel);
    EXPECT_EQ(result.mResult, RESULT_OK);
    EXPECT_EQ(Outline(), (std::vector<std::wstring>{L"batch", L"  1: 1.txt", L"  2: 2.txt"}));
    EXPECT_EQ(mApp.mStatusTexts, (std::vector<std::wstring>{L"Import cancelled after 3 items."}));
}

// An import stopped after its first batch, by Cancel or by a failure of the back end in its second
// batch: the subscribers heard of exactly the items the database holds, each of them whole, exactly
// their files are marked ".done", the files of a lost batch keep their names, and no batch stays open.
enum class Stop
{
    Cancel,
    // The second batch's first write fails inside the back end.
    FailingWrite,
    // The engine refuses the second batch's commit: another reader holds the file.
    RefusedCommit,
};

struct StopCase
{
    const char* name;
    Stop stop;
    int32_t result;
    // The names in the folder afterwards.
    std::set<std::string> names;
};

// Hears the items as they are committed and, at the last one of the first batch, stops the import.
class CStopAfterFirstBatch : public ISubscriber
{
public:
    CStopAfterFirstBatch(Stop stop, size_t firstBatch, const std::wstring& path)
        : mStop(stop), mFirstBatch(firstBatch), mPath(path)
    {
    }
    ~CStopAfterFirstBatch() { Release(); }
    // The failing write and the other reader go.
    void Release()
    {
        CSimErrors::Instance().SetSimulateErrorOff(CSimErrors::WRITE_ITEM);
        if (mReading)
        {
            mReading->Close();
            mReading->Delete();
            mReading = nullptr;
        }
        if (mReader.IsDatabaseOpened())
            mReader.CloseDatabase();
    }
    void DbEvent_OnAddItem(const IItem& item) override
    {
        mHeard.insert(item.ItemId_());
        if (mHeard.size() != mFirstBatch)
            return;
        if (mStop == Stop::Cancel)
            CCancelAfterItems(1).DbEvent_OnAddItem(item);
        else if (mStop == Stop::FailingWrite)
            CSimErrors::Instance().SetSimulateErrorOn(CSimErrors::WRITE_ITEM);
        else if (!IsError(mReader.OpenDatabaseReadOnly(mPath, L"")))
        {
            // An open blob keeps its read of the file going.
            mReading = mReader.CreateIncrementalBlob();
            EXPECT_EQ(mReader.OpenIncrementalBlob(item.ItemId_(), false, *mReading).mResult, RESULT_OK);
        }
    }
    std::set<uint32_t> mHeard;

private:
    Stop mStop;
    size_t mFirstBatch;
    std::wstring mPath;
    CDbBackend mReader;
    IIncrementalBlob* mReading = nullptr;
};

class ImportStopTest : public FilesImporterTest, public ::testing::WithParamInterface<StopCase>
{
};

TEST_P(ImportStopTest, WhatWasHeardOfIsStoredWholeAndMarkedAndNothingElse)
{
    const std::string in = Folder("watched");
    for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt", "6.txt"})
        WriteFile(in + "/" + name, name);
    // Batches of two files: the folder's item and 1.txt and 2.txt, then 3.txt and 4.txt, ...
    BatchLimits limits(2);
    CStopAfterFirstBatch stop(GetParam().stop, 3, mDir.WFile("test.kvd"));
    mDb.AddSubscriber(&stop);
    Result result;
    {
        DialogScript none;
        result = Import({in}, true);
    }
    mDb.RemoveSubscriber(&stop);
    stop.Release();
    EXPECT_EQ(result.mResult, GetParam().result);

    EXPECT_EQ(Outline(), (std::vector<std::wstring>{L"watched", L"  1: 1.txt", L"  2: 2.txt"}));
    std::vector<uint32_t> stored;
    mDb.GetAllItems(IItem::NORMAL, stored);
    EXPECT_EQ(std::set<uint32_t>(stored.begin(), stored.end()), stop.mHeard);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(in))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, GetParam().names);
    // No batch is left open: the next import commits on its own.
    EXPECT_EQ(mDb.GetTransaction().GetDepth(), 0);
    const std::string later = mDir.File("later.txt");
    WriteFile(later, "later");
    EXPECT_EQ(Import({later}).mResult, RESULT_OK);
    EXPECT_EQ(NormalItemCount(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, ImportStopTest,
    ::testing::Values(StopCase{"Cancel",
                               Stop::Cancel,
                               RESULT_OK,
                               {"1.txt.done", "2.txt.done", "3.txt", "4.txt", "5.txt", "6.txt"}},
                      // The item of 3.txt was added in the lost batch and is gone with it; the file failed
                      // (with the refusal of its document's next write in the lost batch).
                      StopCase{"FailingWrite",
                               Stop::FailingWrite,
                               ERR_TRANSACTION,
                               {"1.txt.done", "2.txt.done", "3.txt.failed", "4.txt", "5.txt", "6.txt"}},
                      // 3.txt and 4.txt were imported in the lost batch: they are not marked, so a later
                      // round takes them again.
                      StopCase{"RefusedCommit",
                               Stop::RefusedCommit,
                               ERR_ENGINE,
                               {"1.txt.done", "2.txt.done", "3.txt", "4.txt", "5.txt", "6.txt"}}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// An import that starts while another batch is open (a monitored folder's round while a document of
// another import asks its question) would add its items into that batch and mark its files imported
// before that batch is committed: it touches nothing and says why, and the folder hands the files over
// again.
TEST_F(FilesImporterTest, ImportWhileAnotherBatchIsOpenTouchesNothing)
{
    const std::string in = Folder("watched");
    WriteFile(in + "/x.txt", "x");
    ASSERT_EQ(mDb.BeginBatch().mResult, RESULT_OK);
    {
        DialogScript none;
        EXPECT_EQ(Import({in}, true).mResult, ERR_TRANSACTION);
    }
    EXPECT_EQ(mDb.RollbackBatch().mResult, RESULT_OK);
    EXPECT_EQ(NormalItemCount(), 0u);
    EXPECT_TRUE(std::filesystem::exists(in + "/x.txt"));
    EXPECT_TRUE(mApp.mStatusTexts.empty());
    {
        DialogScript none;
        EXPECT_EQ(Import({in + "/x.txt"}, true).mResult, RESULT_OK);
    }
    EXPECT_EQ(Outline(), (std::vector<std::wstring>{L"x: x"}));
    EXPECT_TRUE(std::filesystem::exists(in + "/x.txt.done"));
}

TEST_F(FilesImporterTest, MonitoredFolderRenamesWithoutReplacingEarlierFiles)
{
    const std::string in = Folder("watched");
    WriteFile(in + "/a.txt", "new a");
    WriteFile(in + "/a.txt.done", "an earlier a");
    WriteFile(in + "/b.txt", "b");
    ASSERT_EQ(mkfifo((in + "/p").c_str(), 0600), 0);
    WriteFile(in + "/p.failed", "an earlier p");
    WriteFile(in + "/p.1.failed", "another earlier p");

    DialogScript script;
    Rows rows;
    ExpectReport(script, rows);
    EXPECT_EQ(Import({in + "/a.txt", in + "/b.txt", in + "/p"}, true).mResult, RESULT_OK);
    EXPECT_EQ(rows, (Rows{{L"p", L"Could not read from file. "}}));

    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(in))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"a.txt.done", "a.txt.1.done", "b.txt.done", "p.failed",
                                            "p.1.failed", "p.2.failed"}));
    EXPECT_EQ(ReadWholeFile(in + "/a.txt.done"), "an earlier a");
    EXPECT_EQ(ReadWholeFile(in + "/a.txt.1.done"), "new a");
    EXPECT_EQ(ReadWholeFile(in + "/p.failed"), "an earlier p");
    EXPECT_EQ(Outline(), (std::vector<std::wstring>{L"a: new a", L"b: b"}));
}

TEST_F(FilesImporterTest, FileThatCannotBeRenamedIsReportedAndNotImportedAgain)
{
    const std::string in = Folder("watched");
    WriteFile(in + "/x.txt", "x");
    // Every name the rename could take is there already.
    WriteFile(in + "/x.txt.done", "");
    for (int counter = 1; counter <= kLastMarkCounter; ++counter)
        WriteFile(in + "/x.txt." + std::to_string(counter) + ".done", "");

    {
        DialogScript script;
        Rows rows;
        ExpectReport(script, rows);
        EXPECT_EQ(Import({in + "/x.txt"}, true).mResult, RESULT_OK);
        EXPECT_EQ(rows, (Rows{{L"x.txt", L"Could not write to file. "}}));
    }
    EXPECT_EQ(Outline(), (std::vector<std::wstring>{L"x: x"}));
    // The monitored folder hands it over again at its next round: it is passed over.
    {
        DialogScript script;
        EXPECT_EQ(Import({in + "/x.txt"}, true).mResult, RESULT_OK);
    }
    EXPECT_EQ(NormalItemCount(), 1u);
    // An import the user asks for still takes it.
    EXPECT_EQ(Import({in + "/x.txt"}, false).mResult, RESULT_OK);
    EXPECT_EQ(NormalItemCount(), 2u);
}

// A monitored folder never follows a symbolic link, wherever it leads: each is named in the report and
// renamed ".failed" itself, and what it leads to stays untouched and unread. A hard link is a file.
TEST_F(FilesImporterTest, MonitoredFolderPassesOverSymbolicLinks)
{
    const std::string in = Folder("watched");
    const std::string outside = Folder("elsewhere");
    WriteFile(outside + "/secret.txt", "secret");
    WriteFile(outside + "/shared.txt", "shared");
    ASSERT_EQ(mkdir((outside + "/inner").c_str(), 0700), 0);
    WriteFile(outside + "/inner/deep.txt", "deep");
    ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), (in + "/file-link.txt").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/inner").c_str(), (in + "/folder-link").c_str()), 0);
    ASSERT_EQ(symlink("/etc/hostname", (in + "/system-link").c_str()), 0);
    ASSERT_EQ(link((outside + "/shared.txt").c_str(), (in + "/hard.txt").c_str()), 0);

    DialogScript script;
    Rows rows;
    ExpectReport(script, rows);
    EXPECT_EQ(
        Import({in + "/file-link.txt", in + "/folder-link", in + "/hard.txt", in + "/system-link"}, true)
            .mResult,
        RESULT_OK);
    const std::wstring passedOver =
        L"A symbolic link: passed over, since a monitored folder imports only what is in it.";
    EXPECT_EQ(
        rows,
        (Rows{{L"file-link.txt", passedOver}, {L"folder-link", passedOver}, {L"system-link", passedOver}}));
    EXPECT_EQ(Outline(), (std::vector<std::wstring>{L"hard: shared"}));

    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(in))
    {
        names.insert(entry.path().filename().string());
        if (entry.path().filename().string() != "hard.txt.done")
            EXPECT_TRUE(entry.is_symlink()) << entry.path();
    }
    EXPECT_EQ(names, (std::set<std::string>{"file-link.txt.failed", "folder-link.failed", "hard.txt.done",
                                            "system-link.failed"}));
    EXPECT_EQ(ReadWholeFile(outside + "/secret.txt"), "secret");
    EXPECT_EQ(ReadWholeFile(outside + "/inner/deep.txt"), "deep");
    EXPECT_TRUE(std::filesystem::exists(outside + "/inner/deep.txt"));
}

TEST_F(FilesImporterTest, ImportWhatAsksForAFolder)
{
    const std::string in = Folder("chosen");
    WriteFile(in + "/note.txt", "chosen note");
    ImporterInitStruct init;
    init.mApplication = &mApp;
    init.mParentWindow = mFrame;
    CFilesImporter importer(&init);

    DialogScript script;
    script.Interact<CImportWhatDialog>([](CImportWhatDialog& dialog)
                                       { PressButton(dialog, CImportWhatDialog::kImportFolderId); });
    script.Interact<wxDirDialog>([&](wxDirDialog& chooser)
                                 { AcceptChooser(chooser, wxString::FromUTF8(in)); });
    EXPECT_EQ(importer.Import(nullptr).mResult, RESULT_OK);
    EXPECT_EQ(Outline(), (std::vector<std::wstring>{L"chosen", L"  note: chosen note"}));
}

TEST_F(FilesImporterTest, ImportWhatAsksForFiles)
{
    const std::string in = Folder("picked");
    WriteFile(in + "/first.txt", "first");
    WriteFile(in + "/second.txt", "second");
    ImporterInitStruct init;
    init.mApplication = &mApp;
    init.mParentWindow = mFrame;
    CFilesImporter importer(&init);

    DialogScript script;
    script.Interact<CImportWhatDialog>(
        [](CImportWhatDialog& dialog) { PressButton(dialog, CImportWhatDialog::kImportFilesId); },
        "Import what?");
    script.Interact<wxFileDialog>(
        [&](wxFileDialog& chooser) { AcceptChooser(chooser, wxString::FromUTF8(in + "/second.txt")); });
    EXPECT_EQ(importer.Import(nullptr).mResult, RESULT_OK);
    EXPECT_EQ(Outline(), (std::vector<std::wstring>{L"second: second"}));
}

TEST_F(FilesImporterTest, CancelledImportWhatImportsNothing)
{
    ImporterInitStruct init;
    init.mApplication = &mApp;
    init.mParentWindow = mFrame;
    CFilesImporter importer(&init);
    DialogScript script;
    script.Dialog<CImportWhatDialog>(wxID_CANCEL);
    EXPECT_EQ(importer.Import(nullptr).mResult, RESULT_OK);
    EXPECT_EQ(NormalItemCount(), 0u);
}

TEST_F(FilesImporterTest, OnlyTheParentsBranchReceivesItems)
{
    const uint32_t parent = AddItem(L"inbox", kTypeFolder);
    const std::string in = Folder("in");
    WriteFile(in + "/one.txt", "1");
    EXPECT_EQ(Import({in + "/one.txt"}, false, parent).mResult, RESULT_OK);
    EXPECT_EQ(Outline(), (std::vector<std::wstring>{L"inbox", L"  one: 1"}));
    // A parent that does not exist: the item cannot be added, the import ends with that failure.
    EXPECT_EQ(Import({in + "/one.txt"}, false, 9999).mResult, ERR_PARENT_NOT_FOUND);
    EXPECT_EQ(NormalItemCount(), 2u);
}

TEST_F(FilesImporterTest, IgnoreSettingIsStoredAndUsedAtOnce)
{
    CFilesImporter::SetIgnoredFilesAndDirectories("*.tmp  *.bak\n*.tmp");
    EXPECT_EQ(CFilesImporter::GetIgnoredFilesAndDirectories(), " *.bak *.tmp");
    EXPECT_TRUE(CFilesImporter::ShouldBeIgnored("/x/y.TMP"));
    EXPECT_FALSE(CFilesImporter::ShouldBeIgnored("/x/.git"));
    CFilesImporter::SetIgnoredFilesAndDirectories(kDefaultIgnorePatterns);
    EXPECT_TRUE(CFilesImporter::ShouldBeIgnored("/x/.git"));
}

TEST_F(FilesImporterTest, SetPropertyKnowsOneName)
{
    ImporterInitStruct init;
    init.mApplication = &mApp;
    CFilesImporter importer(&init);
    bool on = true;
    EXPECT_EQ(importer.SetProperty("RenameFilesAfterImport", &on).mResult, RESULT_OK);
    EXPECT_EQ(importer.SetProperty("renamefilesafterimport", &on).mResult, ERR_NOT_IMPLEMENTED);
}

} // namespace
