// The branch exporters on real temporary folders and databases, with korvel.kvp loaded as in the
// program: a branch exported to a folder and to a new database comes back with the same outline and
// texts; imported files export again byte for byte under their own names; sibling folders keep names of
// their own; a chosen folder is used exactly as chosen; an item that cannot be read makes the export fail
// at its end; a database the user chose to replace is replaced, never merged into, and one that is open
// is refused; a protected database's branches go into a protected file by default; internal links point
// at the copies.
#include <sys/stat.h>

#include <set>

#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>

#include "dialog_script.h"
#include "files_exporter.h"
#include "files_importer.h"
#include "folder_document.h"
#include "import_export_test_env.h"
#include "kv_link.h"
#include "kvdb_exporter.h"
#include "standard_plugins.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

class BranchExportTest : public ImportExportTest
{
protected:
    uint32_t AddText(const std::wstring& title, const std::wstring& text, uint32_t parent)
    {
        const uint32_t id = AddItem(title, kTypePlainText, parent);
        DocumentInitStruct init;
        init.mApplication = &mApp;
        init.mItemId = id;
        CPlainTextDocument document(&init);
        document.mText = text;
        EXPECT_EQ(document.Save(false).mResult, RESULT_OK);
        return id;
    }
    uint32_t AddRtf(const std::wstring& title, const std::string& rtf, uint32_t parent)
    {
        const uint32_t id = AddItem(title, kTypeRtf, parent);
        DocumentInitStruct init;
        init.mApplication = &mApp;
        init.mItemId = id;
        CRtfDocument document(&init);
        document.mRtf = rtf;
        EXPECT_EQ(document.Save(false).mResult, RESULT_OK);
        return id;
    }

    // The branch of the first tests: folders in folders, texts beyond ASCII, a text with children.
    uint32_t Branch()
    {
        const uint32_t root = AddItem(L"Projects", kTypeFolder);
        const uint32_t notes = AddItem(L"notes", kTypeFolder, root);
        AddText(L"alpha", L"first\nsecond", notes);
        const uint32_t deep = AddItem(L"deep", kTypeFolder, notes);
        AddText(L"inner", L"inner text", deep);
        const uint32_t parent = AddText(L"\U0001F3B5 music \u00FC", L"notes \U0001F3B5", root);
        AddText(L"child", L"of a text", parent);
        return root;
    }

    Result ExportToFolder(const std::vector<uint32_t>& roots, const std::string& folder,
                          bool revisions = false)
    {
        std::vector<uint32_t> ids = roots;
        ExporterInitStruct init;
        init.mApplication = &mApp;
        init.mParentWindow = mFrame;
        init.mItemIds = &ids;
        IExporter* exporter = StandardCreateExporter(kTypeExportFiles, &init);
        EXPECT_NE(exporter, nullptr);
        DialogScript script;
        script.Interact<wxDirDialog>([&](wxDirDialog& chooser)
                                     { AcceptChooser(chooser, wxString::FromUTF8(folder)); });
        script.Dialog<CExportingOptionsDialog>(
            [revisions](CExportingOptionsDialog& options)
            {
                options.mExportRevisions->SetValue(revisions);
                return wxID_OK;
            });
        const Result result = exporter->Export(nullptr);
        exporter->Delete();
        return result;
    }

    CKvDbExporter DatabaseExporter(std::vector<uint32_t>& ids)
    {
        ExporterInitStruct init;
        init.mApplication = &mApp;
        init.mParentWindow = mFrame;
        init.mItemIds = &ids;
        return CKvDbExporter(&init);
    }

    // The outline of another database file.
    std::vector<std::wstring> OutlineOfFile(const std::wstring& path, const std::wstring& password = L"")
    {
        CDbBackend db;
        EXPECT_EQ(db.OpenDatabase(path, password).mResult, RESULT_OK);
        CSettingsApplication application(&db, mManager);
        std::vector<std::wstring> lines;
        OutlineOf(db, application, 0, 0, lines);
        db.CloseDatabase();
        return lines;
    }

    std::set<std::string> Names(const std::string& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(BranchExportTest, FolderExportImportsBackToTheSameOutline)
{
    const uint32_t root = Branch();
    const std::vector<std::wstring> before = Outline();
    const std::string out = Folder("out");
    EXPECT_EQ(ExportToFolder({root}, out).mResult, RESULT_OK);
    // With nothing else to report, the status bar says what was written where.
    EXPECT_EQ(mApp.mStatusTexts,
              (std::vector<std::wstring>{L"Exported 7 items to " + Utf8ToWide(out) + L"."}));

    EXPECT_EQ(Names(out + "/Projects"),
              (std::set<std::string>{"notes", "\xF0\x9F\x8E\xB5 music \xC3\xBC.txt",
                                     "(children of '\xF0\x9F\x8E\xB5 music \xC3\xBC')"}));
    EXPECT_EQ(ReadWholeFile(out + "/Projects/notes/alpha.txt"), "first\nsecond");

    // Imported into a second database, the folders come back with the texts; the children of a text
    // come back in the folder beside it, which is how a disk holds them.
    mDb.CloseDatabase();
    ASSERT_EQ(mDb.OpenDatabase(mDir.WFile("again.kvd"), L"").mResult, RESULT_OK);
    ImporterInitStruct init;
    init.mApplication = &mApp;
    init.mParentWindow = mFrame;
    CFilesImporter importer(&init);
    wxArrayString list;
    list.Add(wxString::FromUTF8(out + "/Projects"));
    EXPECT_EQ(importer.Import(&list).mResult, RESULT_OK);
    ASSERT_EQ(mApp.mStatusTexts.size(), 2u);
    EXPECT_EQ(mApp.mStatusTexts[1], L"Imported 8 items.");
    std::vector<std::wstring> after = Outline();
    EXPECT_EQ(after, (std::vector<std::wstring>{
                         L"Projects",
                         L"  (children of '\U0001F3B5 music \u00FC')",
                         L"    child: of a text",
                         L"  notes",
                         L"    alpha: first\nsecond",
                         L"    deep",
                         L"      inner: inner text",
                         L"  \U0001F3B5 music \u00FC: notes \U0001F3B5",
                     }));
    EXPECT_EQ(before, (std::vector<std::wstring>{
                          L"Projects",
                          L"  notes",
                          L"    alpha: first\nsecond",
                          L"    deep",
                          L"      inner: inner text",
                          L"  \U0001F3B5 music \u00FC: notes \U0001F3B5",
                          L"    child: of a text",
                      }));
}

// The folder export reads the whole branch in one transaction of the back end: it ends with the export
// and leaves the file as free and as durable as before, whether or not the caller had a batch open.
class FolderExportTransactionTest : public BranchExportTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(FolderExportTransactionTest, TheExportEndsItsTransactionAndLeavesTheCallersOwnOpen)
{
    const bool callerBatch = GetParam();
    const uint32_t root = Branch();
    uint32_t before = 0;
    if (callerBatch)
    {
        ASSERT_EQ(mDb.BeginBatch().mResult, RESULT_OK);
        before = AddText(L"in the caller's batch", L"kept", root);
    }
    const std::string out = Folder("out");
    ASSERT_EQ(ExportToFolder({root}, out).mResult, RESULT_OK);
    std::set<std::string> names{"notes", "\xF0\x9F\x8E\xB5 music \xC3\xBC.txt",
                                "(children of '\xF0\x9F\x8E\xB5 music \xC3\xBC')"};
    if (callerBatch)
        names.insert("in the caller's batch.txt");
    EXPECT_EQ(Names(out + "/Projects"), names);
    EXPECT_EQ(ReadWholeFile(out + "/Projects/notes/alpha.txt"), "first\nsecond");
    EXPECT_EQ(ReadWholeFile(out + "/Projects/notes/deep/inner.txt"), "inner text");
    if (callerBatch)
    {
        EXPECT_EQ(ReadWholeFile(out + "/Projects/in the caller's batch.txt"), "kept");
        // Still the caller's to commit.
        EXPECT_EQ(mDb.CommitBatch().mResult, RESULT_OK);
    }
    // No batch is left open, and what is written after the export reaches the file.
    EXPECT_EQ(mDb.BeginBatch().mResult, RESULT_OK);
    EXPECT_EQ(mDb.RollbackBatch().mResult, RESULT_OK);
    const uint32_t after = AddText(L"after the export", L"stored", root);
    mDb.CloseDatabase();
    ASSERT_EQ(mDb.OpenDatabase(mDir.WFile("test.kvd"), L"").mResult, RESULT_OK);
    for (uint32_t id : {after, before})
    {
        if (id == 0)
            continue;
        Item item;
        EXPECT_EQ(mDb.ReadItem(id, item, -1).mResult, RESULT_OK) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(CallerBatch, FolderExportTransactionTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return std::string(info.param ? "CallersBatchOpen" : "NoBatchOpen"); });

TEST_F(BranchExportTest, DatabaseExportHoldsTheSameOutline)
{
    const uint32_t root = Branch();
    std::vector<uint32_t> ids = {root};
    CKvDbExporter exporter = DatabaseExporter(ids);
    const std::string path = mDir.File("copy.kvd");
    DialogScript script;
    script.Interact<wxFileDialog>([&](wxFileDialog& chooser)
                                  { AcceptChooser(chooser, wxString::FromUTF8(path)); });
    EXPECT_EQ(exporter.Export(nullptr).mResult, RESULT_OK);
    EXPECT_EQ(mApp.mStatusTexts,
              (std::vector<std::wstring>{L"Exported 7 items to " + Utf8ToWide(path) + L"."}));
    EXPECT_EQ(OutlineOfFile(Utf8ToWide(path)), Outline());
    // Nothing is left beside it.
    EXPECT_EQ(Names(mDir.Path()).count("copy.kvd.lock"), 0u);
}

// A name typed without its extension is written as a database the chooser shows again.
TEST_F(BranchExportTest, ADatabaseNamedWithoutItsExtensionIsWrittenWithIt)
{
    const uint32_t root = Branch();
    std::vector<uint32_t> ids = {root};
    CKvDbExporter exporter = DatabaseExporter(ids);
    DialogScript script;
    script.Interact<wxFileDialog>([&](wxFileDialog& chooser)
                                  { AcceptChooser(chooser, wxString::FromUTF8(mDir.File("copy"))); });
    EXPECT_EQ(exporter.Export(nullptr).mResult, RESULT_OK);
    const std::string path = mDir.File("copy.kvd");
    EXPECT_EQ(mApp.mStatusTexts,
              (std::vector<std::wstring>{L"Exported 7 items to " + Utf8ToWide(path) + L"."}));
    EXPECT_EQ(OutlineOfFile(Utf8ToWide(path)), Outline());
    EXPECT_EQ(Names(mDir.Path()).count("copy"), 0u);
}

// The chooser opens in the home (the folder of the user's last choice, were there one), never in the
// working folder, the program's own, and proposes the branch's title.
TEST_F(BranchExportTest, TheDatabaseChooserProposesTheBranchTitleInTheHome)
{
    const uint32_t root = AddItem(L"Trip 2/3", kTypeFolder);
    std::vector<uint32_t> ids = {root};
    CKvDbExporter exporter = DatabaseExporter(ids);
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::string home = Folder("home");
    setenv("HOME", home.c_str(), 1);
    wxString folder, name;
    {
        DialogScript script;
        script.Dialog<wxFileDialog>(
            [&](wxFileDialog& chooser)
            {
                folder = chooser.GetDirectory();
                name = chooser.GetFilename();
                return wxID_CANCEL;
            });
        EXPECT_EQ(exporter.Export(nullptr).mResult, RESULT_OK);
    }
    setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(folder, wxString::FromUTF8(home));
    EXPECT_EQ(name, "Trip 2 3.kvd");
}

TEST_F(BranchExportTest, SiblingFoldersOfOneNameKeepTheirOwnDescriptions)
{
    const uint32_t root = AddItem(L"root", kTypeFolder);
    for (const wchar_t* description : {L"first", L"second"})
    {
        const uint32_t id = AddItem(L"Same name", kTypeFolder, root);
        DocumentInitStruct init = Init(id);
        init.mApplication = &mApp;
        CFolderDocument document(&init);
        document.mDescription = description;
        ASSERT_EQ(document.Save(false).mResult, RESULT_OK);
    }
    const std::string out = Folder("out");
    EXPECT_EQ(ExportToFolder({root}, out).mResult, RESULT_OK);
    EXPECT_EQ(Names(out + "/root"), (std::set<std::string>{"Same name", "2_Same name"}));
    EXPECT_EQ(ReadWholeFile(out + "/root/Same name/folder_description.txt"), "first");
    EXPECT_EQ(ReadWholeFile(out + "/root/2_Same name/folder_description.txt"), "second");
}

TEST_F(BranchExportTest, ChosenFolderIsUsedExactlyAsChosen)
{
    const uint32_t root = AddItem(L"  padded  ", kTypeFolder);
    AddText(L"t", L"text", root);
    // A folder whose name ends in a blank, beside one without it.
    const std::string chosen = Folder("out ");
    Folder("out");
    EXPECT_EQ(ExportToFolder({root}, chosen).mResult, RESULT_OK);
    EXPECT_EQ(Names(chosen), (std::set<std::string>{"padded"}));
    EXPECT_TRUE(Names(mDir.File("out")).empty());
}

TEST_F(BranchExportTest, RevisionsGoBesideTheirItem)
{
    const uint32_t root = AddItem(L"root", kTypeFolder);
    const uint32_t note = AddText(L"note", L"first words", root);
    DocumentInitStruct init;
    init.mApplication = &mApp;
    init.mItemId = note;
    CPlainTextDocument document(&init);
    ASSERT_EQ(document.Load().mResult, RESULT_OK);
    document.mText = L"second words";
    ASSERT_EQ(document.Save(true).mResult, RESULT_OK);
    std::set<uint32_t> revisions;
    mDb.GetChildren(note, revisions, 4);
    ASSERT_EQ(revisions.size(), 1u);

    const std::string out = Folder("out");
    EXPECT_EQ(ExportToFolder({root}, out, true).mResult, RESULT_OK);
    const std::string revision = "[rev" + std::to_string(*revisions.begin()) + "]_note.txt";
    // The children's folder is made for the revision, which is then written beside the item.
    EXPECT_EQ(Names(out + "/root"), (std::set<std::string>{"note.txt", revision, "(children of 'note')"}));
    EXPECT_EQ(ReadWholeFile(out + "/root/note.txt"), "second words");
    EXPECT_EQ(ReadWholeFile(out + "/root/" + revision), "first words");
    // Without the option the revision stays out.
    const std::string plain = Folder("plain");
    EXPECT_EQ(ExportToFolder({root}, plain).mResult, RESULT_OK);
    EXPECT_EQ(Names(plain + "/root"), (std::set<std::string>{"note.txt"}));
}

// Files imported with the program's default titles ("notes.txt") and exported again come back under
// their own names with every byte as it was: line feeds stay line feeds, an RTF keeps its CR LF pairs
// and a file item its binary content.
TEST_F(BranchExportTest, ImportedFilesExportByteForByte)
{
    mApp.mSettings.mLongs.erase(std::wstring(L"Plugins/") + kTypeImportFiles + L"/ExtensionInTitle");
    const std::string in = Folder("in/papers");
    std::string binary = "\xFF\xD8\xFF\xE0";
    for (int i = 0; i < 256; ++i)
        binary += static_cast<char>(i);
    binary += "\r\n\n\x1A end";
    const std::map<std::string, std::string> files = {
        {"notes.txt", "first line\nZ\xC3\xBCrich \xF0\x9F\x93\x92\n\nlast line\n"},
        {"letter.rtf", "{\\rtf1\\ansi caf\\'e9\\par\r\nsecond\\par\n}\r\n"},
        {"photo.jpg", binary},
    };
    for (const auto& [name, bytes] : files)
        WriteFile(in + "/" + name, bytes);
    {
        ImporterInitStruct init;
        init.mApplication = &mApp;
        init.mParentWindow = mFrame;
        CFilesImporter importer(&init);
        wxArrayString list;
        list.Add(wxString::FromUTF8(in));
        ASSERT_EQ(importer.Import(&list).mResult, RESULT_OK);
    }
    std::set<uint32_t> roots;
    ASSERT_FALSE(IsError(mDb.GetChildren(0, roots, 1)));
    ASSERT_EQ(roots.size(), 1u);

    const std::string out = Folder("out");
    EXPECT_EQ(ExportToFolder({*roots.begin()}, out).mResult, RESULT_OK);
    EXPECT_EQ(Names(out + "/papers"), (std::set<std::string>{"notes.txt", "letter.rtf", "photo.jpg"}));
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(ReadWholeFile(out + "/papers/" + name), bytes) << name;
}

TEST_F(BranchExportTest, UnreadableItemFailsTheExportAtItsEnd)
{
    const uint32_t root = AddItem(L"root", kTypeFolder);
    const uint32_t broken = AddText(L"broken", L"lost", root);
    AddText(L"fine", L"kept", root);
    // A blob that no reader can read.
    WriteBlob(broken, std::string("\x07\x00\x00\x00", 4));
    const std::string out = Folder("out");
    EXPECT_EQ(ExportToFolder({root}, out).mResult, ERR_TEXT);
    // A failed export has its error box, no status line.
    EXPECT_TRUE(mApp.mStatusTexts.empty());
    // The items after it are written all the same; the unreadable one leaves no file that would pass
    // for its content.
    EXPECT_EQ(Names(out + "/root"), (std::set<std::string>{"fine.txt"}));
}

TEST_F(BranchExportTest, UnwritableFolderFailsTheExportAtItsEnd)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "Running as root: a folder without write permission takes files all the same";
    const uint32_t root = AddItem(L"root", kTypeFolder);
    AddText(L"t", L"text", root);
    const std::string out = Folder("locked");
    chmod(out.c_str(), 0500);
    EXPECT_EQ(ExportToFolder({root}, out).mResult, ERR_FOLDER_CREATE);
    chmod(out.c_str(), 0700);
}

TEST_F(BranchExportTest, ChosenDatabaseIsReplacedNotMergedInto)
{
    const std::wstring target = mDir.WFile("old.kvd");
    {
        CDbBackend old;
        ASSERT_EQ(old.OpenDatabase(target, L"").mResult, RESULT_OK);
        Item item;
        item.KeyText_() = L"left from before";
        item.DataType_() = kTypeFolder;
        ASSERT_EQ(old.AddItem(item).mResult, RESULT_OK);
        old.CloseDatabase();
    }
    const uint32_t root = AddItem(L"new content", kTypeFolder);
    std::vector<uint32_t> ids = {root};
    CKvDbExporter exporter = DatabaseExporter(ids);
    EXPECT_EQ(exporter.DoExport(wxString(target), L"").mResult, RESULT_OK);
    EXPECT_EQ(OutlineOfFile(target), (std::vector<std::wstring>{L"new content"}));
}

TEST_F(BranchExportTest, OpenDatabaseIsNeverReplaced)
{
    const uint32_t root = AddItem(L"x", kTypeFolder);
    std::vector<uint32_t> ids = {root};
    CKvDbExporter exporter = DatabaseExporter(ids);
    // The database exported from is open here.
    EXPECT_EQ(exporter.DoExport(wxString(mDir.WFile("test.kvd")), L"").mResult, ERR_LOCKED_BY_OTHER);
    EXPECT_EQ(Outline(), (std::vector<std::wstring>{L"x"}));
    const std::set<std::string> names = Names(mDir.Path());
    for (const std::string& name : names)
        EXPECT_EQ(name.find(".export"), std::string::npos) << name;
}

TEST_F(BranchExportTest, FailedExportLeavesTheChosenFileAsItWas)
{
    const std::string target = mDir.File("kept.kvd");
    WriteFile(target, "not a database, but the user's");
    std::vector<uint32_t> ids = {12345}; // no such item: the copy fails
    CKvDbExporter exporter = DatabaseExporter(ids);
    EXPECT_TRUE(IsError(exporter.DoExport(wxString::FromUTF8(target), L"")));
    EXPECT_TRUE(mApp.mStatusTexts.empty());
    EXPECT_EQ(ReadWholeFile(target), "not a database, but the user's");
    for (const std::string& name : Names(mDir.Path()))
        EXPECT_EQ(name.find(".export"), std::string::npos) << name;
}

TEST_F(BranchExportTest, ProtectedDatabaseExportsIntoAProtectedFileByDefault)
{
    mDb.CloseDatabase();
    ASSERT_EQ(mDb.OpenDatabase(mDir.WFile("secret.kvd"), L"source password").mResult, RESULT_OK);
    const uint32_t root = AddItem(L"private", kTypeFolder);
    AddText(L"diary", L"dear diary", root);
    std::vector<uint32_t> ids = {root};
    CKvDbExporter exporter = DatabaseExporter(ids);
    const std::string path = mDir.File("copy.kvd");
    DialogScript script;
    script.Interact<wxFileDialog>([&](wxFileDialog& chooser)
                                  { AcceptChooser(chooser, wxString::FromUTF8(path)); });
    bool tickedAtFirst = false;
    script.Interact<CExportProtectionDialog>(
        [&](CExportProtectionDialog& dialog)
        {
            tickedAtFirst = dialog.mProtect->GetValue();
            dialog.mFirst->SetValue("copy password");
            dialog.mSecond->SetValue("copy password");
            PressButton(dialog, wxID_OK);
        });
    EXPECT_EQ(exporter.Export(nullptr).mResult, RESULT_OK);
    EXPECT_TRUE(tickedAtFirst);
    CDbBackend copy;
    EXPECT_TRUE(IsError(copy.OpenDatabase(Utf8ToWide(path), L"")));
    copy.CloseDatabase();
    EXPECT_EQ(OutlineOfFile(Utf8ToWide(path), L"copy password"),
              (std::vector<std::wstring>{L"private", L"  diary: dear diary"}));
}

TEST_F(BranchExportTest, ProtectionQuestionChecksThePasswords)
{
    mDb.CloseDatabase();
    ASSERT_EQ(mDb.OpenDatabase(mDir.WFile("secret.kvd"), L"pw").mResult, RESULT_OK);
    const uint32_t root = AddItem(L"private", kTypeFolder);
    std::vector<uint32_t> ids = {root};
    CKvDbExporter exporter = DatabaseExporter(ids);
    const std::string path = mDir.File("copy.kvd");
    DialogScript script;
    script.Interact<wxFileDialog>([&](wxFileDialog& chooser)
                                  { AcceptChooser(chooser, wxString::FromUTF8(path)); });
    script.Interact<CExportProtectionDialog>(
        [&](CExportProtectionDialog& dialog)
        {
            dialog.mFirst->SetValue("one");
            dialog.mSecond->SetValue("two");
            PressButton(dialog, wxID_OK); // refused with a box; the dialog stays
            dialog.mProtect->SetValue(false);
            PressButton(dialog, wxID_OK);
        });
    script.MessageBox(wxID_OK, "Password protection");
    EXPECT_EQ(exporter.Export(nullptr).mResult, RESULT_OK);
    // The user chose an unprotected copy.
    EXPECT_EQ(OutlineOfFile(Utf8ToWide(path)), (std::vector<std::wstring>{L"private"}));
}

TEST_F(BranchExportTest, InternalLinksPointAtTheCopies)
{
    // Items outside the branch move the originals' ids away from the copies'.
    for (int i = 0; i < 3; ++i)
        AddItem(L"outside", kTypeFolder);
    const uint32_t root = AddItem(L"root", kTypeFolder);
    const uint32_t target = AddText(L"target", L"linked to", root);
    const std::string link = WideToUtf8(CreateKvLink_Jump(target));
    const std::string rtf = "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"" + link + "\"}{\\fldrslt go}}}";
    AddRtf(L"source", rtf, root);
    std::vector<uint32_t> ids = {root};
    CKvDbExporter exporter = DatabaseExporter(ids);
    const std::wstring path = mDir.WFile("linked.kvd");
    ASSERT_EQ(exporter.DoExport(wxString(path), L"").mResult, RESULT_OK);

    CDbBackend copy;
    ASSERT_EQ(copy.OpenDatabase(path, L"").mResult, RESULT_OK);
    std::set<uint32_t> top, children;
    copy.GetChildren(0, top, 1);
    ASSERT_EQ(top.size(), 1u);
    copy.GetChildren(*top.begin(), children, 1);
    uint32_t copiedTarget = 0, copiedSource = 0;
    for (uint32_t id : children)
    {
        Item item;
        copy.ReadItem(id, item, -1);
        (item.KeyText_() == L"target" ? copiedTarget : copiedSource) = id;
    }
    ASSERT_NE(copiedTarget, target);
    CSettingsApplication application(&copy, mManager);
    DocumentInitStruct init;
    init.mApplication = &application;
    init.mItemId = copiedSource;
    CRtfDocument document(&init);
    ASSERT_EQ(document.Load().mResult, RESULT_OK);
    EXPECT_NE(document.mRtf.find(WideToUtf8(CreateKvLink_Jump(copiedTarget))), std::string::npos);
    copy.CloseDatabase();
    // The source database keeps its own link.
    std::set<uint32_t> sourceChildren;
    mDb.GetChildren(root, sourceChildren, 1);
    for (uint32_t id : sourceChildren)
    {
        if (Read(id).DataType_() != kTypeRtf)
            continue;
        DocumentInitStruct init2;
        init2.mApplication = &mApp;
        init2.mItemId = id;
        CRtfDocument original(&init2);
        ASSERT_EQ(original.Load().mResult, RESULT_OK);
        EXPECT_EQ(original.mRtf, rtf);
    }
}

} // namespace
