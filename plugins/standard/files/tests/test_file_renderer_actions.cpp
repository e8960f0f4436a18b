// The actions page of a file item in a window on a real temporary database, with the desktop's launcher
// replaced by one that records: a new item asks for its file; a stored file is opened as a private copy
// marked for recovery; a copy changed outside is taken back on "Finished" (asked) or on a save (without
// questions, with a revision exactly when the save makes one); a declined take-back keeps the copy and
// its mark; a refused launch leaves nothing behind; closing the database asks while a copy is open.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "choice_dialog.h"
#include "dialog_script.h"
#include "file_preferences.h"
#include "file_renderer.h"
#include "file_recovery_env.h"
#include "file_renderer_actions.h"
#include "gui_pump.h"
#include "recording_launcher.h"
#include "standard_plugins.h"
#include "standard_test_db.h"
#include "standard_types.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// Uses lstat rather than stat, so a symbolic link counts as existing even when its target is gone.
// Every lstat failure, not just a missing file, reads as "does not exist".
bool Exists(const std::wstring& path)
{
    struct stat st;
    return lstat(WideToUtf8(path).c_str(), &st) == 0;
}

// The stream is a temporary, so the file is truncated, written, flushed and closed by the end of
// the statement, and the next line can already read it. A write error is not reported here; it
// shows up in the later content comparisons.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Rewrites the copy as an outside program would, with a modification time of its own.
void EditCopy(const wxString& path, const std::string& bytes, time_t seconds)
{
    WriteFile(WideToUtf8(path.ToStdWstring()), bytes);
    // Access and modification time get the same fixed second. The time therefore does not depend
    // on how fast the test runs, and two edits in one test can be given times that surely differ.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    // In a helper, ASSERT leaves only the helper: the test that called it is marked as failed but
    // runs on.
    ASSERT_EQ(utimensat(AT_FDCWD, WideToUtf8(path.ToStdWstring()).c_str(), times, 0), 0);
}

// Fixture for the page tests. The helpers prepare items through CFileDocument, drive the page
// through its buttons, and read results back through a new document, so the checks look at the
// database and the disk and not at what the page remembers.
class ActionsPageTest : public StandardDbTest
{
protected:
    void SetUp() override
    {
        StandardDbTest::SetUp();
        mFrame = new wxFrame(nullptr, wxID_ANY, "File item", wxDefaultPosition, wxSize(900, 700));
        mFrame->Show();
    }
    void TearDown() override
    {
        // Destroying a top-level window is deferred to the event loop. The pump lets the frame and
        // the pages in it really go before the base class tears down the database they work on.
        mFrame->Destroy();
        PumpEvents();
        StandardDbTest::TearDown();
    }

    // A file item holding a file of that name and content.
    uint32_t FileItem(const std::string& name, const std::string& content)
    {
        const uint32_t id = AddItem(L"-", kTypeFile);
        const std::string source = mSources.File(name);
        WriteFile(source, content);
        // The document lives only inside this helper, so it is gone before a page is created on
        // the same item.
        DocumentInitStruct init = Init(id);
        CFileDocument document(&init);
        // EXPECT, not ASSERT, here and in the other helpers that return a value: ASSERT returns
        // without one and compiles only in void functions.
        EXPECT_FALSE(IsError(document.Load()));
        EXPECT_FALSE(IsError(document.Import(wxString::FromUTF8(source))));
        return id;
    }

    // What the item (or one of its revisions) stores, exported.
    std::string Stored(uint32_t id)
    {
        // Loads the item afresh, so the bytes returned are the stored ones even while a page is
        // showing the same item.
        DocumentInitStruct init = Init(id);
        CFileDocument document(&init);
        EXPECT_FALSE(IsError(document.Load()));
        const std::string out = mSources.File("exported");
        // Some tests call this several times and the export path is the same each time. Removing
        // the earlier result ensures that a failed export cannot pass with old bytes.
        std::remove(out.c_str());
        EXPECT_FALSE(IsError(document.Export(wxString::FromUTF8(out))));
        return ReadBytes(out);
    }

    std::set<uint32_t> Revisions(uint32_t id)
    {
        std::set<uint32_t> ids;
        // Revisions are children of the item, and their ids can be given to Stored() to read the
        // content they keep.
        EXPECT_FALSE(IsError(mDb.GetChildren(id, ids, 4)));
        return ids;
    }

    RendererInitStruct RendererInit(uint32_t id, bool readOnly = false)
    {
        return ViewInit(id, mFrame, wxSize(880, 680), readOnly);
    }

    CFileRenderer_Actions* Page(uint32_t id, bool readOnly = false)
    {
        // The page itself, also for files that the module shows in the file view (file_renderer.h).
        RendererInitStruct init = RendererInit(id, readOnly);
        // The page is a child window of mFrame, which deletes it, so tests hold a plain pointer
        // and never delete it. It becomes usable only with the Load() below, which moves it on
        // from STATE_BIRTH.
        auto* page = new CFileRenderer_Actions(&init);
        EXPECT_NE(page, nullptr);
        if (page)
        {
            EXPECT_FALSE(IsError(page->Load()));
        }
        return page;
    }

    // Opens the stored file outside; the copy that the launcher was given.
    wxString Open(CFileRenderer_Actions& page)
    {
        // A test may open more than once, so the launch is recognised by the count growing by
        // exactly one, not by the list being non-empty.
        const size_t before = mLauncher.Records().size();
        PressButton(page, CFileRenderer_Actions::kOpenId);
        EXPECT_EQ(mLauncher.Records().size(), before + 1);
        // Without this return, back() would be called on a possibly empty list, or would yield the
        // copy of an earlier launch. Callers get an empty string instead.
        if (mLauncher.Records().size() != before + 1)
            return wxString();
        EXPECT_EQ(mLauncher.Records().back().kind, LaunchRecord::Kind::Document);
        return mLauncher.Records().back().target;
    }

    bool Marked(const wxString& copy)
    {
        // A copy is marked when it has both a lock file and a value in the recovery store, the
        // latter found by its leaf name: ".../opened-files/0.report.txt" is looked up as
        // "0.report.txt". False means that at least one of the two is missing, so tests that need
        // the store empty also check HasGroup(kRecoveryGroup).
        const std::wstring path = copy.ToStdWstring();
        return Exists(CRecoveryLock::GenLockPath(path)) &&
               mEnv.Store().HasValue(RecoveryEnv::ValueOf(path.substr(path.rfind(L'/') + 1)));
    }

    // As members, the environment, the source folder and the launcher outlive TearDown(), so pages
    // that end there with the frame can still use them.
    RecoveryEnv mEnv;
    TempDir mSources;
    RecordingLauncher mLauncher;
    wxFrame* mFrame = nullptr;
};

} // namespace

TEST_F(ActionsPageTest, TheModuleShowsAFileItemThatNoPreviewTakesByItsActionsPageUnlessItsHeaderIsDamaged)
{
    RendererInitStruct init = RendererInit(FileItem("archive.xyz", "no previewer takes this"));
    IRenderer* renderer = StandardCreateRenderer(kTypeFile, &init);
    // The cast gives null both when no renderer was created and when another kind was, so the one
    // assertion below covers both.
    auto* page = dynamic_cast<CFileRenderer_Actions*>(renderer);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->mState, STATE_BIRTH);
    ASSERT_FALSE(IsError(page->Load()));
    EXPECT_EQ(page->mState, STATE_NORMAL);

    const uint32_t damaged = AddItem(L"Damaged", kTypeFile);
    // The length 2 is given because the literal holds a zero byte, at which a plain C string would
    // end. With the 598 zeros the blob is 600 bytes long.
    WriteBlob(damaged, std::string("\x02\x00", 2) + std::string(598, '\0'));
    RendererInitStruct damagedInit = RendererInit(damaged);
    // The refusal comes from creation itself, before any Load(), so there is no page to clean up.
    EXPECT_EQ(StandardCreateRenderer(kTypeFile, &damagedInit), nullptr);
}

TEST_F(ActionsPageTest, ANewItemAsksForItsFileAndCancellingLeavesItEmpty)
{
    CFileRenderer_Actions* page = Page(AddItem(L"-", kTypeFile));
    ASSERT_NE(page, nullptr);
    // Loading an item without a file does not ask at once. The page waits in STATE_NEW, and the
    // question comes when events are pumped.
    EXPECT_EQ(page->mState, STATE_NEW);
    {
        // The script must stand before events are pumped: the file dialog is modal, and without a
        // prepared answer the test would wait in it.
        DialogScript script;
        script.Dialog<wxFileDialog>(wxID_CANCEL);
        EXPECT_TRUE(PumpUntil([&] { return page->mState != STATE_NEW; }));
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].message, "Import file");
    }
    EXPECT_EQ(page->mState, STATE_EMPTY);
    // After a cancel the import button is the remaining way to give the item a file, while opening
    // and exporting have nothing to work on.
    EXPECT_TRUE(page->mBtnImport->IsShown());
    EXPECT_FALSE(page->mBtnOpen->IsEnabled());
    EXPECT_FALSE(page->mBtnExport->IsEnabled());
    EXPECT_EQ(page->mStatusText->GetLabel(), "You must select a file to store as an item.");
    // Asked once: further idle time brings no second question.
    PumpEvents();
    EXPECT_EQ(page->mState, STATE_EMPTY);
}

TEST_F(ActionsPageTest, TheImportButtonStoresTheChosenFile)
{
    const uint32_t id = AddItem(L"-", kTypeFile);
    CFileRenderer_Actions* page = Page(id);
    ASSERT_NE(page, nullptr);
    {
        // Gets the question for a new item out of the way first, so that the import below comes
        // from the button alone.
        DialogScript script;
        script.Dialog<wxFileDialog>(wxID_CANCEL);
        ASSERT_TRUE(PumpUntil([&] { return page->mState == STATE_EMPTY; }));
    }
    const std::string source = mSources.File("Zoë notes.txt");
    WriteFile(source, "three thousand words");
    {
        DialogScript script;
        script.Interact<wxFileDialog>([&](wxFileDialog& d) { AcceptChooser(d, wxString::FromUTF8(source)); });
        PressButton(*page, CFileRenderer_Actions::kImportId);
    }
    EXPECT_EQ(page->mState, STATE_NORMAL);
    EXPECT_FALSE(page->mBtnImport->IsShown());
    EXPECT_TRUE(page->mBtnOpen->IsEnabled());
    // The page shows the leaf name of the source and not its path. The "ë" checks that the name
    // survives the way through UTF-8 and the database.
    EXPECT_EQ(page->mFileNameText->GetLabel(), wxString::FromUTF8("Zoë notes.txt"));
    // "three thousand words" is 5 + 1 + 8 + 1 + 5 = 20 characters of one byte each.
    EXPECT_EQ(page->mSizeText->GetLabel(), "20 bytes");
    EXPECT_EQ(Stored(id), "three thousand words");
}

TEST_F(ActionsPageTest, ExportWritesTheStoredFileWhereTheUserChooses)
{
    CFileRenderer_Actions* page = Page(FileItem("Zoë's plan.txt", "step one, step two"));
    ASSERT_NE(page, nullptr);
    // Differs from the stored name on purpose: the file can appear here only if the user's choice
    // is followed and not the name offered.
    const std::string target = mSources.File("exported plan.txt");
    {
        DialogScript script;
        script.Interact<wxFileDialog>(
            [&](wxFileDialog& d)
            {
                // The stored name is offered as the file's name.
                EXPECT_EQ(d.GetFilename(), wxString::FromUTF8("Zoë's plan.txt"));
                AcceptChooser(d, wxString::FromUTF8(target));
            });
        PressButton(*page, CFileRenderer_Actions::kExportId);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].message, "Export file");
    }
    EXPECT_EQ(ReadBytes(target), "step one, step two");
    EXPECT_EQ(page->mState, STATE_NORMAL);
    EXPECT_FALSE(page->mGauge->IsShown());
}

TEST_F(ActionsPageTest, FinishedTakesAChangedCopyBackWithoutARevisionAndDropsTheCopy)
{
    const uint32_t id = FileItem("report.txt", "first draft");
    CFileRenderer_Actions* page = Page(id);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->mState, STATE_NORMAL);

    const wxString copy = Open(*page);
    EXPECT_EQ(page->mState, STATE_OPEN);
    // The copy carries a number before the stored name, starting at 0. A later copy of the same
    // name gets the next one while this one is still marked, as the declined take-back below
    // shows.
    EXPECT_TRUE(copy.EndsWith("/opened-files/0.report.txt")) << copy;
    EXPECT_EQ(ReadBytes(WideToUtf8(copy.ToStdWstring())), "first draft");
    EXPECT_TRUE(Marked(copy));
    EXPECT_TRUE(page->mBtnFinished->IsShown());
    EXPECT_FALSE(page->mBtnOpen->IsEnabled());
    EXPECT_FALSE(page->IsDirty());

    EditCopy(copy, "second draft", 1700000000);
    // No events are pumped between the edit and this check: IsDirty() finds the change in the file
    // outside when it is asked.
    EXPECT_TRUE(page->IsDirty());
    {
        DialogScript script;
        // The order matters: the page first asks whether to take the changed copy back, and after
        // a yes whether to keep the old content as a revision. The no to the second question is
        // why Revisions() is empty below.
        script.MessageBox(wxID_YES, "File changed").MessageBox(wxID_NO, "Revision");
        PressButton(*page, CFileRenderer_Actions::kFinishedId);
    }
    EXPECT_EQ(page->mState, STATE_NORMAL);
    EXPECT_EQ(Stored(id), "second draft");
    EXPECT_TRUE(Revisions(id).empty());
    EXPECT_FALSE(Exists(copy.ToStdWstring()));
    EXPECT_FALSE(Marked(copy));
    // This was the one marked copy, so the whole group goes from the store, not just its value.
    EXPECT_FALSE(mEnv.Store().HasGroup(kRecoveryGroup));
    EXPECT_FALSE(page->mBtnFinished->IsShown());
    EXPECT_FALSE(page->IsDirty());
}

TEST_F(ActionsPageTest, ASaveTakesTheCopyBackWithoutQuestionsAndARevisionOnlyWhenAsked)
{
    const uint32_t id = FileItem("plan.txt", "version one");
    CFileRenderer_Actions* page = Page(id);
    ASSERT_NE(page, nullptr);
    const wxString copy = Open(*page);
    ASSERT_FALSE(copy.empty());

    EditCopy(copy, "version two", 1700000000);
    {
        DialogScript script; // no question at all
        EXPECT_FALSE(IsError(page->Save(false)));
    }
    // Unlike "Finished", a save leaves the copy open: the state, the copy and its mark stay, so
    // the user can go on editing and save again.
    EXPECT_EQ(page->mState, STATE_OPEN);
    EXPECT_EQ(Stored(id), "version two");
    EXPECT_TRUE(Revisions(id).empty());
    // The content just taken back is the new point of comparison, so the page is clean until the
    // copy changes again.
    EXPECT_FALSE(page->IsDirty());
    EXPECT_TRUE(Marked(copy));

    // A time 100 seconds after the first edit, so this change differs from the last one taken back
    // in its time as well as its content.
    EditCopy(copy, "version three", 1700000100);
    {
        DialogScript script;
        EXPECT_FALSE(IsError(page->Save(true)));
    }
    EXPECT_EQ(page->mState, STATE_OPEN);
    EXPECT_EQ(Stored(id), "version three");
    const std::set<uint32_t> revisions = Revisions(id);
    ASSERT_EQ(revisions.size(), 1u);
    // A revision keeps what the save replaced. That is "version two", since the save before it
    // overwrote "version one" without keeping it.
    EXPECT_EQ(Stored(*revisions.begin()), "version two");
    EXPECT_FALSE(page->IsDirty());

    // Finished with the copy as last taken back: no question, the copy and its mark go.
    {
        DialogScript script;
        PressButton(*page, CFileRenderer_Actions::kFinishedId);
    }
    EXPECT_EQ(page->mState, STATE_NORMAL);
    EXPECT_FALSE(Exists(copy.ToStdWstring()));
    EXPECT_FALSE(Marked(copy));
}

TEST_F(ActionsPageTest, FinishedWithARevisionKeepsTheOldContentAsOne)
{
    const uint32_t id = FileItem("letter.txt", "Dear all");
    CFileRenderer_Actions* page = Page(id);
    ASSERT_NE(page, nullptr);
    const wxString copy = Open(*page);
    EditCopy(copy, "Dear everyone", 1700000000);
    {
        DialogScript script;
        // The same two questions as for a take-back without a revision, with yes to the second.
        // The old content then becomes the single revision checked below.
        script.MessageBox(wxID_YES, "File changed").MessageBox(wxID_YES, "Revision");
        PressButton(*page, CFileRenderer_Actions::kFinishedId);
    }
    EXPECT_EQ(page->mState, STATE_NORMAL);
    EXPECT_EQ(Stored(id), "Dear everyone");
    const std::set<uint32_t> revisions = Revisions(id);
    ASSERT_EQ(revisions.size(), 1u);
    EXPECT_EQ(Stored(*revisions.begin()), "Dear all");
    EXPECT_FALSE(Exists(copy.ToStdWstring()));
}

TEST_F(ActionsPageTest, ADeclinedTakeBackKeepsTheCopyMarkedUntilThePageEnds)
{
    const uint32_t id = FileItem("budget.txt", "old numbers");
    CFileRenderer_Actions* page = Page(id);
    ASSERT_NE(page, nullptr);
    const wxString copy = Open(*page);
    EditCopy(copy, "new numbers", 1700000000);
    {
        DialogScript script;
        // One answer is enough: after a no there is nothing to store, so the question about a
        // revision does not follow.
        script.MessageBox(wxID_NO, "File changed");
        PressButton(*page, CFileRenderer_Actions::kFinishedId);
    }
    // The page is back on its actions although the changed copy still lies in the folder. That
    // copy now holds the only version of the user's edits, so it must survive, and with its mark.
    EXPECT_EQ(page->mState, STATE_NORMAL);
    EXPECT_EQ(Stored(id), "old numbers");
    EXPECT_EQ(ReadBytes(WideToUtf8(copy.ToStdWstring())), "new numbers");
    EXPECT_TRUE(Marked(copy));

    // The next open takes a new name: the kept copy is still marked.
    const wxString second = Open(*page);
    EXPECT_TRUE(second.EndsWith("/1.budget.txt")) << second;
    EXPECT_EQ(ReadBytes(WideToUtf8(copy.ToStdWstring())), "new numbers");

    // Ends the page by hand while its second copy is open, so the test can see what remains before
    // TearDown() takes the frame down.
    page->Destroy();
    PumpEvents();
    // The page's end releases the mark it holds; the copies stay where they are.
    EXPECT_FALSE(Marked(second));
    EXPECT_TRUE(Exists(copy.ToStdWstring()));
}

TEST_F(ActionsPageTest, ARefusedLaunchSaysUnknownFileTypeAndLeavesNoCopy)
{
    CFileRenderer_Actions* page = Page(FileItem("data.xyz", "bytes"));
    ASSERT_NE(page, nullptr);
    // The launcher refuses but still records the request. Open() therefore works as usual and
    // returns the path of the copy, which is needed to check that it was removed.
    mLauncher.AnswerWith(false);
    wxString copy;
    {
        DialogScript script;
        script.MessageBox(wxID_OK, "Error");
        copy = Open(*page);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].message, "Unknown file type.");
    }
    EXPECT_EQ(page->mState, STATE_NORMAL);
    EXPECT_FALSE(Exists(copy.ToStdWstring()));
    EXPECT_FALSE(mEnv.Store().HasGroup(kRecoveryGroup));
}

// The desktop's opener starts and then finds no program for the type (its exit status 3): the page says
// why in one box, stays on its actions with Open enabled, and leaves neither the copy nor a mark behind.
TEST_F(ActionsPageTest, AnOpenerThatFindsNoProgramIsAFailureWithItsReason)
{
    CFileRenderer_Actions* page = Page(FileItem("data.xyz", "bytes"));
    ASSERT_NE(page, nullptr);
    // A shell script in the temporary folder plays the desktop's opener, so the real launcher is
    // exercised without depending on the programs installed on the machine.
    const std::string opener = mSources.File("opener");
    const std::string seen = mSources.File("seen");
    {
        // The block closes the stream before the script is run. The system refuses to execute a
        // file that is still open for writing.
        std::ofstream script(opener);
        // The script writes its first argument, the path of the copy, to the "seen" file without a
        // line end, puts a message on standard error and exits with 3.
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << seen
               << "'\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n";
    }
    // A file created by a stream is not executable, so the owner's right to run it has to be
    // added.
    ASSERT_EQ(chmod(opener.c_str(), 0700), 0);
    Shell::CDesktopLauncher desktop(Utf8ToWide(opener));
    // SetLauncher() hands back the launcher it replaces. That one is put back after the launch,
    // because "desktop" is a local and must not stay installed once the test ends.
    Shell::ILauncher* recording = Shell::SetLauncher(&desktop);
    {
        DialogScript script;
        script.MessageBox(wxID_OK, "Error");
        // Pressed directly and not through Open(), which expects a new entry in the recording
        // launcher; that one is not installed here.
        PressButton(*page, CFileRenderer_Actions::kOpenId);
        ASSERT_EQ(script.Shown().size(), 1u);
        // The reason shown follows from the exit status 3 through OpenerFailureText(); the line
        // that the script prints on standard error is not part of the expected text.
        EXPECT_EQ(script.Shown()[0].message,
                  wxString("The file could not be opened in an external program.\n\n") +
                      Shell::OpenerFailureText(3));
    }
    Shell::SetLauncher(recording);
    // The copy is already gone by now, so its path is known only from what the script wrote down.
    const std::string copy = ReadBytes(seen);
    EXPECT_TRUE(wxString::FromUTF8(copy).EndsWith("/opened-files/0.data.xyz")) << copy;
    EXPECT_EQ(page->mState, STATE_NORMAL);
    EXPECT_TRUE(page->mBtnOpen->IsEnabled());
    EXPECT_FALSE(page->mBtnFinished->IsShown());
    EXPECT_FALSE(Exists(Utf8ToWide(copy)));
    EXPECT_FALSE(mEnv.Store().HasGroup(kRecoveryGroup));
    EXPECT_FALSE(page->IsDirty());
}

namespace
{

struct StoredNameCase
{
    const char* name;
    std::wstring stored;
    std::wstring copyLeaf; // empty: only checked to fit the file system with its lock file
};

// ActionsPageTest is already a gtest fixture, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second ::testing::Test base.
class StoredNameTest : public ActionsPageTest, public ::testing::WithParamInterface<StoredNameCase>
{
};

} // namespace

// A header written by another database may name anything: the copy still lands in the private folder,
// under a name that the file system takes together with its lock file.
TEST_P(StoredNameTest, TheCopyStaysInThePrivateFolderUnderAUsableName)
{
    // Imported under a harmless name first, because an import takes its name from a real file, and
    // no real file can have a slash in its name. The block below then puts the odd name into the
    // header.
    const uint32_t id = FileItem("x.txt", "payload");
    {
        DocumentInitStruct init = Init(id);
        CFileDocument document(&init);
        ASSERT_FALSE(IsError(document.Load()));
        document.mFileName = GetParam().stored;
        ASSERT_FALSE(IsError(document.Save(false)));
    }
    CFileRenderer_Actions* page = Page(id);
    ASSERT_NE(page, nullptr);
    const wxString copy = Open(*page);
    const std::wstring folder = OpenedCopiesFolder();
    ASSERT_TRUE(copy.StartsWith(folder + L"/0.")) << copy;
    const std::wstring leaf = copy.ToStdWstring().substr(folder.size() + 1);
    // With the folder prefix checked above, a leaf without a slash means that the copy lies
    // directly in the private folder and not in one below or beside it.
    EXPECT_EQ(leaf.find(L'/'), std::wstring::npos);
    // 255 bytes is the usual limit for one file name on Linux, counted in UTF-8 and not in
    // letters. The lock file's name is the longer one: ".lock" takes 5 bytes, which leaves 250 for
    // the copy's own name, its number included.
    EXPECT_LE(WideToUtf8(leaf + L".lock").size(), 255u);
    const std::wstring& stored = GetParam().stored;
    if (!GetParam().copyLeaf.empty())
    {
        EXPECT_EQ(leaf, GetParam().copyLeaf);
    }
    else
    {
        // A long name is cut before its extension.
        EXPECT_EQ(leaf.substr(leaf.size() - 4), stored.substr(stored.size() - 4));
    }
    EXPECT_EQ(ReadBytes(WideToUtf8(copy.ToStdWstring())), "payload");
    EXPECT_TRUE(Marked(copy));
    // Besides the checks on the path, a look at the disk outside the private folder.
    EXPECT_FALSE(Exists(mEnv.mDir.WFile("cache/escaped.txt")));
}

// Names lose all up to their last separator of either kind, and control characters are dropped; a
// name of dots that leaves nothing usable becomes "file". The long cases exceed the limit in
// different ways: 304 ASCII letters are 304 bytes, while 150 times "é" with ".pdf" is just 154
// letters but also 304 bytes, so a cut by letters would not be enough.
INSTANTIATE_TEST_SUITE_P(
    Names, StoredNameTest,
    ::testing::Values(StoredNameCase{"parent folders", L"../../escaped.txt", L"0.escaped.txt"},
                      StoredNameCase{"backslashes", L"..\\..\\escaped.txt", L"0.escaped.txt"},
                      StoredNameCase{"control characters", L"a\nb\tc.txt", L"0.abc.txt"},
                      StoredNameCase{"dots only", L"..", L"0.file"},
                      StoredNameCase{"long ascii", std::wstring(300, L'n') + L".txt", L""},
                      StoredNameCase{"long wide", std::wstring(150, L'\u00e9') + L".pdf", L""}));

namespace
{

struct ClosingCase
{
    const char* name;
    bool open;
    int warnOpen;
    // Counted from the dialog's first button: 0 closes anyway, 1 cancels.
    int choice; // the button pressed; -1: no dialog expected
    bool agrees;
};

class ClosingPageTest : public ActionsPageTest, public ::testing::WithParamInterface<ClosingCase>
{
};

} // namespace

TEST_P(ClosingPageTest, TheDatabaseClosesOverAnOpenCopyOnlyWhenTheUserSaysSo)
{
    const ClosingCase& c = GetParam();
    // Set for each case, so that none depends on the preference another one left behind.
    CFileRenderer::SetPreference(FILE_PREF_WARN_OPEN, c.warnOpen);
    CFileRenderer_Actions* page = Page(FileItem("slides.odp", "slides"));
    ASSERT_NE(page, nullptr);
    if (c.open)
        Open(*page);
    // Created after the copy is opened, so the dialogs it counts are those of the closing alone.
    // It has to live until OnClosing() returns, because the question is asked inside that call.
    DialogScript script;
    if (c.choice >= 0)
        script.Interact<CChoiceDialog>(
            [&](CChoiceDialog& d) { PressButton(d, CChoiceDialog::kFirstChoiceId + c.choice); }, "File item");
    EXPECT_EQ(page->OnClosing(CLOSING_DATABASE), c.agrees);
    // The count also covers the cases without a dialog: the right answer from OnClosing() is not
    // enough if the user was bothered to get it.
    EXPECT_EQ(script.Shown().size(), c.choice >= 0 ? 1u : 0u);
}

// A question needs both an open copy and the warning switched on. The last two cases each take one
// of these away, and the page then agrees without asking.
INSTANTIATE_TEST_SUITE_P(Cases, ClosingPageTest,
                         ::testing::Values(ClosingCase{"close anyway", true, 1, 0, true},
                                           ClosingCase{"cancel", true, 1, 1, false},
                                           ClosingCase{"no warning", true, 0, -1, true},
                                           ClosingCase{"nothing open", false, 1, -1, true}));

TEST_F(ActionsPageTest, ATypedDescriptionMakesThePageDirtyUntilSaved)
{
    const uint32_t id = FileItem("todo.txt", "- milk");
    CFileRenderer_Actions* page = Page(id);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->IsDirty());
    page->mDescriptionCtrl->SetValue("Shopping list for the weekend");
    EXPECT_TRUE(page->IsDirty());
    ASSERT_FALSE(IsError(page->Save(false)));
    EXPECT_FALSE(page->IsDirty());
    // Read through a new document, so the description must have reached the database and not just
    // the page's own fields.
    DocumentInitStruct init = Init(id);
    CFileDocument document(&init);
    ASSERT_FALSE(IsError(document.Load()));
    EXPECT_EQ(document.mDescription, "Shopping list for the weekend");
}

TEST_F(ActionsPageTest, AReadOnlyPageNeitherOpensNorAsksForAFile)
{
    CFileRenderer_Actions* page = Page(FileItem("old.txt", "old"), true);
    ASSERT_NE(page, nullptr);
    // Read-only does not change the state: the file is shown as usual, and it is the controls that
    // are disabled.
    EXPECT_EQ(page->mState, STATE_NORMAL);
    EXPECT_FALSE(page->mBtnOpen->IsEnabled());
    EXPECT_FALSE(page->mDescriptionCtrl->IsEnabled());

    CFileRenderer_Actions* empty = Page(AddItem(L"-", kTypeFile), true);
    ASSERT_NE(empty, nullptr);
    // An empty script, because the new item must pass from STATE_NEW to STATE_EMPTY without the
    // file question that a writable page asks.
    DialogScript script; // no file dialog
    EXPECT_TRUE(PumpUntil([&] { return empty->mState != STATE_NEW; }));
    EXPECT_EQ(empty->mState, STATE_EMPTY);
}
