// Cut, copy, paste and paste as reference in the main window on real databases and the real clipboard of
// the display: branches copied within one database and into a second, with their internal links leading
// to the copies; the copy modes; a cut that the clipboard refuses; a cut that waits in the recycle bin and
// whose paste brings the originals back; blocks that are not the program's, empty ones from this program and
// from another; references within one database and refused across two; and a paste in a second running
// program.
#include "main_frame.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sqlcipher/sqlite3.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/eventfilter.h>

#include "clipboard_progress_dialog.h"
#include "clipboard_test_env.h"
#include "command_table.h"
#include "dialog_script.h"
#include "gui_pump.h"
#include "kv_data_object.h"
#include "main_frame_clipboard.h"
#include "main_frame_view_menu.h"
#include "search_result_frame.h"
#include "search_results_list.h"
#include "settings.h"
#include "system_clipboard.h"
#include "utf.h"

// The few calls of GTK with which the tests offer a block as another program would.
extern "C"
{
    struct _GtkClipboard;
    struct GtkTargetEntry
    {
        const char* target;
        unsigned flags;
        unsigned info;
    };
    _GtkClipboard* gtk_clipboard_get(GdkAtom selection);
    int gtk_clipboard_set_with_data(_GtkClipboard* clipboard, const GtkTargetEntry* targets, unsigned count,
                                    void (*get)(_GtkClipboard*, GtkSelectionData*, unsigned, void*),
                                    void (*clear)(_GtkClipboard*, void*), void* data);
    GdkAtom gtk_selection_data_get_target(const GtkSelectionData* selection);
    void gtk_selection_data_set(GtkSelectionData* selection, GdkAtom type, int format,
                                const unsigned char* data, int length);
    GdkAtom gdk_atom_intern(const char* name, int onlyIfExists);
}

namespace Korvel
{
namespace
{

using Testing::DialogScript;

// Puts bytes on the clipboard under the format, as another program could.
void Offer(const wxString& format, const std::string& bytes)
{
    ASSERT_TRUE(wxTheClipboard->Open());
    auto* data = new wxCustomDataObject(wxDataFormat(format));
    data->SetData(bytes.size(), bytes.data());
    wxTheClipboard->SetData(data);
    wxTheClipboard->Close();
}

class ClipboardTest : public Testing::ClipboardFrameTest
{
protected:
    void TearDown() override
    {
        WriteSettingLong(L"BranchCopyModeClipboard", 2);
        ClipboardFrameTest::TearDown();
    }

    // The record on the clipboard now, read back as a paste reads it.
    CClipboardObject ClipboardRecord()
    {
        CClipboardSession clipboard;
        EXPECT_TRUE(clipboard.IsOpen());
        CKvDataObject data;
        EXPECT_TRUE(clipboard.Access().IsSupported(CKvDataObject::Format()));
        clipboard.Access().GetData(data);
        EXPECT_EQ(data.GetReadResult().mResult, RESULT_OK);
        return data.GetClipboardObject();
    }

    // The items the page lists.
    static std::set<uint32_t> Hits(CSearchResultFrame* page)
    {
        std::set<uint32_t> ids;
        CSearchResultsList* list = page->GetResultsList();
        if (!list->GetKvRoot().IsOk())
            return ids;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId node = list->GetFirstChild(list->GetKvRoot(), cookie); node.IsOk();
             node = list->GetNextChild(list->GetKvRoot(), cookie))
            ids.insert(list->GetNodeItemId(node));
        return ids;
    }

    // What File > Recycle bin lists now.
    std::set<uint32_t> RecycleBin()
    {
        Command(ID_RECYCLE_BIN);
        EXPECT_FALSE(mFrame->GetSearchPages().empty());
        return mFrame->GetSearchPages().empty() ? std::set<uint32_t>() : Hits(mFrame->GetSearchPages()[0]);
    }

    // The item's status; 0 when it has no row.
    static int32_t StatusOf(uint32_t id)
    {
        Item read;
        if (IsError(gDb.ReadItem(id, read, 0x4)))
            return 0;
        return read.Status_();
    }

    // The item's parent; a test failure when it has no row.
    static uint32_t ParentOf(uint32_t id)
    {
        Item read;
        EXPECT_EQ(gDb.ReadItem(id, read, 0x1).mResult, RESULT_OK) << id;
        return read.ParentId_();
    }

    // A second connection to the open database runs the statement under the back end.
    void RefuseUnderTheBackEnd(const char* statement)
    {
        sqlite3* connection = nullptr;
        ASSERT_EQ(sqlite3_open(WideToUtf8(mPath).c_str(), &connection), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(connection, statement, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(connection);
    }

    // The pasted copy of A under the parent, with its two children, whose link leads to the pasted target.
    void ExpectPastedCopyOfA(uint32_t parent)
    {
        const uint32_t copy = ChildTitled(parent, L"A");
        ASSERT_NE(copy, 0u);
        ASSERT_NE(copy, mA);
        const uint32_t target = ChildTitled(copy, L"Target");
        const uint32_t linking = ChildTitled(copy, L"Linking");
        ASSERT_NE(target, 0u);
        ASSERT_NE(linking, 0u);
        const std::string rtf = RtfOf(linking);
        EXPECT_NE(rtf.find(Testing::InternalLink(target)), std::string::npos) << rtf;
        EXPECT_EQ(rtf.find(Testing::InternalLink(mTarget)), std::string::npos) << rtf;
    }
};

TEST_F(ClipboardTest, ABranchCopiedAndPastedInOneDatabaseLinksToItsCopies)
{
    Select({mA});
    Command(ID_COPY);
    Select({mB});
    Command(ID_PASTE);
    ExpectPastedCopyOfA(mB);
    // The source keeps its own link.
    EXPECT_NE(RtfOf(mLinking).find(Testing::InternalLink(mTarget)), std::string::npos);
    EXPECT_EQ(Children(mA).size(), 2u);
}

TEST_F(ClipboardTest, ABranchPastedIntoASecondDatabaseLinksToItsCopies)
{
    Select({mA});
    Command(ID_COPY);
    ASSERT_TRUE(mFrame->CloseDatabase());
    const std::wstring second = mDir.WFile("second.kvd");
    {
        // Ids in the second database differ from the first's.
        CDbBackend db;
        ASSERT_EQ(db.OpenDatabase(second, L"").mResult, RESULT_OK);
        for (int i = 0; i < 5; ++i)
            Add(db, 0, L"filler");
    }
    ASSERT_TRUE(mFrame->OpenDatabase(second, false));
    Select({0});
    Command(ID_PASTE);
    ExpectPastedCopyOfA(0);
}

TEST_F(ClipboardTest, SeveralSelectedNodesPasteOnceUnderTheFirst)
{
    Select({mTarget});
    Command(ID_COPY);
    // The tree lists its selection in its own order: A before B.
    Select({mB, mA});
    Command(ID_PASTE);
    EXPECT_EQ(Children(mA).size(), 3u);
    EXPECT_TRUE(Children(mB).empty());
}

struct CopyModeCase
{
    int command;
    long setting;
    // Branches on the clipboard and the items in each.
    std::vector<size_t> branches;
    bool cut;
};

class CopyModeTest : public ClipboardTest, public ::testing::WithParamInterface<CopyModeCase>
{
};

TEST_P(CopyModeTest, TheSelectionOfAParentAndItsChildGoesOnTheClipboardAsTheModeSays)
{
    const CopyModeCase& c = GetParam();
    WriteSettingLong(L"BranchCopyModeClipboard", c.setting);
    Select({mA, mTarget});
    Command(c.command);
    const CClipboardObject record = ClipboardRecord();
    std::vector<size_t> branches;
    for (const CClipboardBranch& branch : record.GetBranches())
        branches.push_back(branch.GetItemCount());
    EXPECT_EQ(branches, c.branches);
    // A cut sends the branch to the recycle bin: out of the tree, not out of the database.
    const int32_t status = c.cut ? IItem::DELETED : IItem::NORMAL;
    EXPECT_EQ(StatusOf(mA), status);
    EXPECT_EQ(StatusOf(mTarget), status);
    EXPECT_EQ(StatusOf(mLinking), status);
    EXPECT_EQ(Tree()->GetNode(mA).IsOk(), !c.cut);
    if (c.cut)
    {
        // What was cut comes back whole: the originals themselves.
        Select({mB});
        Command(ID_PASTE);
        EXPECT_EQ(ParentOf(mA), mB);
        EXPECT_EQ(StatusOf(mA), IItem::NORMAL);
        EXPECT_EQ(Children(mA).size(), 2u);
        EXPECT_NE(RtfOf(mLinking).find(Testing::InternalLink(mTarget)), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, CopyModeTest,
                         ::testing::Values(CopyModeCase{ID_COPY, 2, {3}, false},
                                           CopyModeCase{ID_COPY, 1, {1, 1}, false},
                                           CopyModeCase{ID_COPY, 0, {1, 1}, false},
                                           CopyModeCase{ID_CUT, 1, {3}, true},
                                           CopyModeCase{ID_CUT, 2, {3}, true}));

// A clipboard that refuses what it is handed.
class CRefusingClipboard : public CSystemClipboard
{
public:
    bool SetData(wxDataObject* data) override
    {
        delete data;
        ++mRefused;
        return false;
    }
    int mRefused = 0;
};

TEST_F(ClipboardTest, ACutThatTheClipboardRefusesLosesNothing)
{
    CRefusingClipboard refusing;
    CClipboardAccessOverride use(refusing);
    Select({mA});
    DialogScript script;
    script.MessageBox(wxID_OK, "Error");
    Command(ID_CUT);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(script.Shown()[0].message.StartsWith("Could not cut. ")) << script.Shown()[0].message;
    EXPECT_EQ(refusing.mRefused, 1);
    EXPECT_TRUE(gDb.ItemExists(mA));
    EXPECT_EQ(Children(mA).size(), 2u);
    EXPECT_NE(RtfOf(mLinking).find(Testing::InternalLink(mTarget)), std::string::npos);
}

// Answers every progress report with a fixed answer and keeps the percentages.
class CProgressRecorder : public IDbProgressSubscriber
{
public:
    explicit CProgressRecorder(bool goOn) : mGoOn(goOn) {}
    bool OnDbProgress(const std::wstring&, int percent) override
    {
        mReports.push_back(percent);
        return mGoOn;
    }
    std::vector<int> mReports;

private:
    bool mGoOn;
};

TEST_F(ClipboardTest, LinkRewritingReportsOnlyItemsThatMayHoldLinksAndStopsWhenCancelled)
{
    // Items mapped onto themselves: the rewrite changes nothing, which is what is wanted here.
    const std::map<uint32_t, uint32_t> withoutLinks{{mA, mA}, {mTarget, mTarget}};
    CProgressRecorder quiet(true);
    EXPECT_EQ(RemapCrossLinks(mFrame, &quiet, withoutLinks).mResult, RESULT_OK);
    EXPECT_TRUE(quiet.mReports.empty());

    const std::map<uint32_t, uint32_t> all{{mA, mA}, {mTarget, mTarget}, {mLinking, mLinking}};
    CProgressRecorder going(true);
    EXPECT_EQ(RemapCrossLinks(mFrame, &going, all).mResult, RESULT_OK);
    EXPECT_EQ(going.mReports, std::vector<int>{33});

    CProgressRecorder cancelling(false);
    EXPECT_EQ(RemapCrossLinks(mFrame, &cancelling, all).mResult, ERR_CANCELLED);
    // A missing item ends the rewriting with the read's failure.
    EXPECT_EQ(RemapCrossLinks(mFrame, nullptr, {{1, 99999}}).mResult, ERR_NOT_FOUND);
}

// Presses Cancel of a clipboard operation's progress dialog as soon as the dialog handles its first event.
class CCancelTheProgressDialog : public wxEventFilter
{
public:
    CCancelTheProgressDialog() { wxEvtHandler::AddFilter(this); }
    ~CCancelTheProgressDialog() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        for (wxObject* object = event.GetEventObject(); object;)
        {
            auto* window = dynamic_cast<wxWindow*>(object);
            if (!window)
                break;
            if (auto* dialog = dynamic_cast<CClipboardProgressDialog*>(window))
            {
                if (!dialog->IsCancelled())
                {
                    wxCommandEvent click(wxEVT_BUTTON, CClipboardProgressDialog::kCancelId);
                    dialog->OnCancel(click);
                    ++mCancelled;
                }
                break;
            }
            object = window->GetParent();
        }
        return Event_Skip;
    }
    int mCancelled = 0;
};

TEST_F(ClipboardTest, ACancelledCopyOrCutLeavesTheClipboardEmptySaysNothingAndKeepsTheItems)
{
    for (int command : {ID_COPY, ID_CUT})
    {
        Offer("text/plain", "before");
        Select({mA});
        DialogScript script;
        CCancelTheProgressDialog cancel;
        Command(command);
        EXPECT_EQ(cancel.mCancelled, 1);
        EXPECT_TRUE(script.Shown().empty());
        EXPECT_TRUE(gDb.ItemExists(mA));
        EXPECT_EQ(Children(mA).size(), 2u);
        ASSERT_TRUE(wxTheClipboard->Open());
        EXPECT_FALSE(wxTheClipboard->IsSupported(CKvDataObject::Format()));
        wxTheClipboard->Close();
    }
}

TEST_F(ClipboardTest, ACancelledPasteSaysNothingAndLeavesTheDatabaseAsItWas)
{
    Select({mA});
    Command(ID_COPY);
    const size_t before = ItemCount();
    Select({mB});
    DialogScript script;
    CCancelTheProgressDialog cancel;
    Command(ID_PASTE);
    EXPECT_EQ(cancel.mCancelled, 1);
    EXPECT_TRUE(script.Shown().empty());
    EXPECT_EQ(ItemCount(), before);
    EXPECT_TRUE(Children(mB).empty());
}

// The toolkit's clipboard, counting the hand-overs to the desktop.
class CCountingClipboard : public CSystemClipboard
{
public:
    bool Flush() override
    {
        ++mFlushed;
        return CSystemClipboard::Flush();
    }
    int mFlushed = 0;
};

TEST_F(ClipboardTest, TheWindowHandsTheClipboardsContentToTheDesktopWhenItGoes)
{
    Select({mA});
    Command(ID_CUT);
    EXPECT_EQ(StatusOf(mA), IItem::DELETED);
    CCountingClipboard counting;
    CClipboardAccessOverride use(counting);
    mFrame->Close(true);
    mFrame = nullptr;
    Testing::PumpEvents();
    EXPECT_EQ(counting.mFlushed, 1);
}

TEST_F(ClipboardTest, ACutThenACopyOfSomethingElseThenTheEndKeepsTheCutItemsInTheRecycleBin)
{
    const size_t before = ItemCount();
    Select({mA});
    Command(ID_CUT);
    // Out of the tree at once, and in the recycle bin until pasted.
    EXPECT_FALSE(Tree()->GetNode(mA).IsOk());
    EXPECT_EQ(RecycleBin(), (std::set<uint32_t>{mA, mTarget, mLinking}));
    // The cut's block leaves the clipboard, and then the program ends.
    Select({mB});
    Command(ID_COPY);
    mFrame->Close(true);
    mFrame = nullptr;
    Testing::PumpEvents();
    ASSERT_FALSE(gDb.IsDatabaseOpened());

    CDbBackend db;
    ASSERT_EQ(db.OpenDatabase(mPath, L"").mResult, RESULT_OK);
    std::vector<uint32_t> all;
    ASSERT_EQ(db.GetAllItems(-1, all).mResult, RESULT_OK);
    EXPECT_EQ(all.size(), before);
    for (uint32_t id : {mA, mTarget, mLinking})
    {
        Item read;
        ASSERT_EQ(db.ReadItem(id, read, 0x5).mResult, RESULT_OK) << id;
        EXPECT_EQ(read.Status_(), IItem::DELETED) << id;
    }
    // Restored from the recycle bin, everything is there again, links included.
    ASSERT_EQ(db.UndeleteBranch(mA).mResult, RESULT_OK);
    ASSERT_EQ(db.CloseDatabase().mResult, RESULT_OK);
    mFrame = Testing::OpenTestFrame();
    ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
    EXPECT_EQ(Children(mA).size(), 2u);
    EXPECT_NE(RtfOf(mLinking).find(Testing::InternalLink(mTarget)), std::string::npos);
}

TEST_F(ClipboardTest, ACutPastedInItsDatabaseKeepsIdsRevisionsAndDeletedChildrenAndASecondPasteCopies)
{
    Item target;
    ASSERT_EQ(gDb.ReadItem(mTarget, target, -1).mResult, RESULT_OK);
    Item revision;
    ASSERT_EQ(gDb.CreateRevision(target, revision).mResult, RESULT_OK);
    const uint32_t gone = Add(gDb, mA, L"Gone");
    ASSERT_EQ(gDb.DeleteBranch(gone).mResult, RESULT_OK);
    Settle();
    const size_t before = ItemCount();

    Select({mA});
    Command(ID_CUT);
    EXPECT_EQ(RecycleBin(), (std::set<uint32_t>{mA, mTarget, mLinking, gone}));
    Select({mB});
    Command(ID_PASTE);
    // The originals hang under B, the child deleted before the cut still in the recycle bin, the
    // revision still the target's.
    EXPECT_EQ(ParentOf(mA), mB);
    for (uint32_t id : {mA, mTarget, mLinking})
        EXPECT_EQ(StatusOf(id), IItem::NORMAL) << id;
    EXPECT_EQ(ParentOf(gone), mA);
    EXPECT_EQ(StatusOf(gone), IItem::DELETED);
    EXPECT_EQ(ParentOf(revision.ItemId_()), mTarget);
    EXPECT_EQ(StatusOf(revision.ItemId_()), IItem::REVISION);
    EXPECT_EQ(ItemCount(), before);
    EXPECT_NE(RtfOf(mLinking).find(Testing::InternalLink(mTarget)), std::string::npos);
    Tree()->KvEnsureVisible(mA);
    ASSERT_TRUE(Tree()->GetNode(mA).IsOk());
    EXPECT_EQ(Tree()->GetItemParent(Tree()->GetNode(mA)), Tree()->GetNode(mB));
    EXPECT_EQ(RecycleBin(), (std::set<uint32_t>{gone}));

    // The originals are no longer in the recycle bin: the same block now gives a copy.
    Select({0});
    Command(ID_PASTE);
    ExpectPastedCopyOfA(0);
    EXPECT_EQ(ParentOf(mA), mB);
}

// A cut whose items left the recycle bin after the cut, by hand or for good, is pasted as a copy of the
// block; what was restored stays where it is.
class CutLeftTheRecycleBinTest : public ClipboardTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(CutLeftTheRecycleBinTest, IsPastedAsACopy)
{
    const bool purged = GetParam();
    Select({mA});
    Command(ID_CUT);
    ASSERT_EQ((purged ? gDb.PurgeBranch(mA) : gDb.UndeleteBranch(mA)).mResult, RESULT_OK);
    Select({mB});
    Command(ID_PASTE);
    ExpectPastedCopyOfA(mB);
    if (purged)
    {
        EXPECT_FALSE(gDb.ItemExists(mA));
    }
    else
    {
        EXPECT_EQ(ParentOf(mA), 0u);
        EXPECT_EQ(StatusOf(mA), IItem::NORMAL);
    }
}

INSTANTIATE_TEST_SUITE_P(RestoredOrPurged, CutLeftTheRecycleBinTest, ::testing::Bool());

// The paste of a cut into another database copies, and the originals stay in the first one's recycle bin.
TEST_F(ClipboardTest, ACutPastedIntoAnotherDatabaseIsCopiedThere)
{
    Select({mA});
    Command(ID_CUT);
    ASSERT_TRUE(mFrame->CloseDatabase());
    const std::wstring second = mDir.WFile("second.kvd");
    {
        CDbBackend db;
        ASSERT_EQ(db.OpenDatabase(second, L"").mResult, RESULT_OK);
        for (int i = 0; i < 5; ++i)
            Add(db, 0, L"filler");
    }
    ASSERT_TRUE(mFrame->OpenDatabase(second, false));
    Select({0});
    Command(ID_PASTE);
    ExpectPastedCopyOfA(0);
    ASSERT_TRUE(mFrame->CloseDatabase());
    ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
    EXPECT_EQ(StatusOf(mA), IItem::DELETED);
}

// The program of GTK alone beside the tests, in one of its modes, with what it writes read line by line.
class COtherProgram
{
public:
    bool Start(const char* mode)
    {
        int ends[2];
        if (pipe(ends) != 0)
            return false;
        mChild = fork();
        if (mChild == 0)
        {
            dup2(ends[1], STDOUT_FILENO);
            close(ends[0]);
            execl(KORVEL_OFFER_CHILD, KORVEL_OFFER_CHILD, mode, "KorvelItems", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        mOut = fdopen(ends[0], "r");
        return mChild > 0 && ReadLine() == "ready";
    }
    // The next line it wrote, without its end; empty once it ended.
    std::string ReadLine()
    {
        char line[64] = {};
        if (!mOut || !std::fgets(line, sizeof line, mOut))
            return std::string();
        std::string text = line;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    // Takes the clipboard from it, which ends it; true when it ended of itself with status 0.
    bool End()
    {
        if (mChild <= 0)
            return false;
        Offer("text/plain", "mine");
        int status = 0;
        const bool ended = Testing::PumpUntil([&] { return waitpid(mChild, &status, WNOHANG) == mChild; },
                                              std::chrono::milliseconds(30000));
        if (!ended)
        {
            kill(mChild, SIGKILL);
            waitpid(mChild, &status, 0);
        }
        mChild = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ~COtherProgram()
    {
        if (mChild > 0)
        {
            kill(mChild, SIGKILL);
            waitpid(mChild, nullptr, 0);
        }
        if (mOut)
            std::fclose(mOut);
    }

private:
    pid_t mChild = -1;
    FILE* mOut = nullptr;
};

// What the window leaves on the clipboard when it goes is handed to the desktop's clipboard keeper, which
// offers it afterwards: here a keeper of the tests' own, since none runs beside the test display.
TEST_F(ClipboardTest, AtTheEndTheCutIsHandedToTheClipboardKeeperWhichOffersItAfterwards)
{
    COtherProgram keeper;
    ASSERT_TRUE(keeper.Start("keeper"));
    Select({mA});
    Command(ID_CUT);
    ASSERT_EQ(ClipboardRecord().GetBranches().size(), 1u);
    mFrame->Close(true);
    mFrame = nullptr;
    Testing::PumpEvents();
    const std::string stored = keeper.ReadLine();
    ASSERT_EQ(stored.rfind("stored ", 0), 0u) << stored;
    EXPECT_GT(std::stoul(stored.substr(7)), 36u);
    ASSERT_EQ(keeper.ReadLine(), "owner");

    // The keeper offers the block: a paste of it copies, the originals wait in the recycle bin.
    mFrame = Testing::OpenTestFrame();
    ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
    Testing::PumpEvents();
    Select({mB});
    Command(ID_PASTE);
    ExpectPastedCopyOfA(mB);
    EXPECT_EQ(StatusOf(mA), IItem::DELETED);
    EXPECT_TRUE(keeper.End());
}

// ---- An empty "KorvelItems" block is nothing to paste ----

// Offers the format with no bytes through GTK itself, from this program.
void OfferNothingThroughGtk()
{
    static const GtkTargetEntry target{"KorvelItems", 0, 0};
    const auto none = [](_GtkClipboard*, GtkSelectionData* selection, unsigned, void*)
    {
        static const unsigned char kNone[1] = {0};
        gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8, kNone, 0);
    };
    ASSERT_TRUE(gtk_clipboard_set_with_data(gtk_clipboard_get(gdk_atom_intern("CLIPBOARD", 0)), &target, 1,
                                            none, nullptr, nullptr));
}

enum class EmptyOffer
{
    GTK_HERE,      // this program, through GTK: a block of no bytes
    TOOLKIT_HERE,  // this program, through the toolkit: the owner sends nothing
    OTHER_PROGRAM, // a program of GTK alone, through the display: a block of no bytes
};

class EmptyBlockTest : public ClipboardTest, public ::testing::WithParamInterface<EmptyOffer>
{
};

TEST_P(EmptyBlockTest, PastesNothingAndSaysThereAreNoItems)
{
    COtherProgram other;
    switch (GetParam())
    {
    case EmptyOffer::GTK_HERE:
        OfferNothingThroughGtk();
        break;
    case EmptyOffer::TOOLKIT_HERE:
        Offer("KorvelItems", std::string());
        break;
    case EmptyOffer::OTHER_PROGRAM:
        ASSERT_TRUE(other.Start("offer"));
        break;
    }
    const size_t before = ItemCount();
    for (int command : {ID_PASTE, ID_PASTE_REFERENCE})
    {
        Select({mB});
        DialogScript script;
        script.MessageBox(wxID_OK, "Calvanet Max");
        Command(command);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].message, "The clipboard does not contain Calvanet database items.");
    }
    EXPECT_EQ(ItemCount(), before);
    EXPECT_TRUE(mFrame->IsShown());
    if (GetParam() == EmptyOffer::OTHER_PROGRAM)
    {
        EXPECT_TRUE(other.End());
    }
}

INSTANTIATE_TEST_SUITE_P(Offers, EmptyBlockTest,
                         ::testing::Values(EmptyOffer::GTK_HERE, EmptyOffer::TOOLKIT_HERE,
                                           EmptyOffer::OTHER_PROGRAM));

struct HostileCase
{
    const char* name;
    std::string bytes;
};

class HostileBlockTest : public ClipboardTest, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(HostileBlockTest, PastesNothingAndSaysSo)
{
    Offer("KorvelItems", GetParam().bytes);
    const size_t before = ItemCount();
    for (int command : {ID_PASTE, ID_PASTE_REFERENCE})
    {
        Select({mB});
        DialogScript script;
        script.MessageBox(wxID_OK, "Error");
        Command(command);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_TRUE(script.Shown()[0].message.StartsWith("The items on the clipboard cannot be pasted"))
            << script.Shown()[0].message;
        EXPECT_EQ(ItemCount(), before);
    }
}

std::string ValidHeader()
{
    std::string header;
    const auto u32 = [&header](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            header.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    u32(22);
    header += "serialization::archive";
    header += std::string("\x09\x00\x04\x04\x04\x08", 6);
    u32(1);
    return header;
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, HostileBlockTest,
    ::testing::Values(HostileCase{"Text", "hello"},
                      HostileCase{"HeaderOnly", ValidHeader()},
                      // A record whose vector of branches claims four billion branches.
                      HostileCase{"HugeCount", ValidHeader() + std::string("\x01\0\0\0\0\0\0\0\0\0\0\0\0\0\xff\xff\xff\xff\0\0\0\0", 22)}));

TEST_F(ClipboardTest, ACutWhoseItemsCannotBeRemovedSaysSoAndKeepsThemOnTheClipboard)
{
    RefuseUnderTheBackEnd("CREATE TRIGGER refuse_removal BEFORE UPDATE ON Items BEGIN SELECT RAISE(ABORT, "
                          "'refused'); END;");
    Select({mA});
    DialogScript script;
    script.MessageBox(wxID_OK, "Error");
    Command(ID_CUT);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(script.Shown()[0].message.StartsWith("The items are on the clipboard, but some of them could not "
                                                     "be removed from the database."))
        << script.Shown()[0].message;
    EXPECT_EQ(StatusOf(mA), IItem::NORMAL);
    EXPECT_EQ(Children(mA).size(), 2u);
    const CClipboardObject record = ClipboardRecord();
    ASSERT_EQ(record.GetBranches().size(), 1u);
    EXPECT_EQ(record.GetBranches()[0].GetItemCount(), 3u);
}

TEST_F(ClipboardTest, LinksThatCouldNotBeRewrittenAreReportedOnceAfterThePaste)
{
    Select({mA});
    Command(ID_COPY);
    // The database refuses every change of a stored content, so the pasted rich text keeps the links it
    // came with.
    RefuseUnderTheBackEnd("CREATE TRIGGER refuse_content BEFORE UPDATE ON Blobs BEGIN SELECT RAISE(ABORT, "
                          "'refused'); END;");
    Select({mB});
    DialogScript script;
    script.MessageBox(wxID_OK, "Calvanet Max");
    Command(ID_PASTE);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(script.Shown()[0].message.StartsWith("The internal links of 1 pasted items could not be updated"))
        << script.Shown()[0].message;
    // The items are there all the same.
    const uint32_t copy = ChildTitled(mB, L"A");
    EXPECT_EQ(Children(copy).size(), 2u);
}

TEST_F(ClipboardTest, AClipboardWithoutItemsSaysSo)
{
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject("just text"));
    wxTheClipboard->Close();
    const size_t before = ItemCount();
    for (int command : {ID_PASTE, ID_PASTE_REFERENCE})
    {
        Select({mB});
        DialogScript script;
        script.MessageBox(wxID_OK, "Calvanet Max");
        Command(command);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].message, "The clipboard does not contain Calvanet database items.");
    }
    EXPECT_EQ(ItemCount(), before);
}

TEST_F(ClipboardTest, PasteAsReferenceMakesOneReferencePerBranchInTheSameDatabase)
{
    WriteSettingLong(L"BranchCopyModeClipboard", 1);
    Select({mA, mTarget});
    Command(ID_COPY);
    Select({mB});
    Command(ID_PASTE_REFERENCE);
    const std::vector<Item> references = Children(mB);
    ASSERT_EQ(references.size(), 2u);
    std::vector<uint32_t> sources;
    for (const Item& reference : references)
    {
        Item read;
        ASSERT_EQ(gDb.ReadItem(reference.ItemId_(), read, 0x8).mResult, RESULT_OK);
        EXPECT_EQ(read.DataType_(), Testing::kReferenceType);
        uint32_t source = 0;
        ASSERT_EQ(GetReferenceSourceId(mFrame, reference.ItemId_(), source).mResult, RESULT_OK);
        sources.push_back(source);
    }
    EXPECT_EQ(sources, (std::vector<uint32_t>{mA, mTarget}));
    EXPECT_EQ(references[0].KeyText_(), L"A");

    // A reference pasted as reference is copied: it leads to the same item, not to the reference.
    Select({references[1].ItemId_()});
    Command(ID_COPY);
    Select({0});
    Command(ID_PASTE_REFERENCE);
    const uint32_t copy = ChildTitled(0, L"Target");
    uint32_t source = 0;
    ASSERT_EQ(GetReferenceSourceId(mFrame, copy, source).mResult, RESULT_OK);
    EXPECT_EQ(source, mTarget);
}

TEST_F(ClipboardTest, PasteAsReferenceIsRefusedAcrossDatabases)
{
    Select({mA});
    Command(ID_COPY);
    ASSERT_TRUE(mFrame->CloseDatabase());
    // Only the letter case differs: another file here.
    const std::wstring second = mDir.WFile("FIRST \u00c4.kvd");
    ASSERT_TRUE(mFrame->OpenDatabase(second, true));
    Select({0});
    DialogScript script;
    script.MessageBox(wxID_OK, "Calvanet Max");
    Command(ID_PASTE_REFERENCE);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(script.Shown()[0].message.StartsWith("Cannot paste as reference")) << script.Shown()[0].message;
    EXPECT_TRUE(Children(0).empty());
}

TEST_F(ClipboardTest, PasteAsReferenceWithSeveralSelectedNodesDoesNothing)
{
    Select({mTarget});
    Command(ID_COPY);
    const size_t before = ItemCount();
    Select({mA, mB});
    Command(ID_PASTE_REFERENCE);
    EXPECT_EQ(ItemCount(), before);
}

// A second running program pastes what this one copied or cut, through the display's clipboard.
class SecondProgramTest : public ClipboardTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(SecondProgramTest, PastesTheBranchWithItsLinks)
{
    Select({mA});
    Command(GetParam());
    const std::string second = mDir.File("other program.kvd");
    {
        CDbBackend db;
        ASSERT_EQ(db.OpenDatabase(mDir.WFile("other program.kvd"), L"").mResult, RESULT_OK);
        for (int i = 0; i < 7; ++i)
            Add(db, 0, L"filler");
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        execl(KORVEL_PASTE_CHILD, KORVEL_PASTE_CHILD, second.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    // This program owns the clipboard: it answers the other's request while it waits.
    const bool ended = Testing::PumpUntil([&] { return waitpid(child, &status, WNOHANG) == child; },
                                          std::chrono::milliseconds(60000));
    if (!ended)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // This program's cut waits in its recycle bin.
    EXPECT_EQ(StatusOf(mA), GetParam() == ID_CUT ? IItem::DELETED : IItem::NORMAL);
    ASSERT_TRUE(mFrame->CloseDatabase());
    ASSERT_TRUE(mFrame->OpenDatabase(mDir.WFile("other program.kvd"), false));
    ExpectPastedCopyOfA(0);
}

INSTANTIATE_TEST_SUITE_P(CopyOrCut, SecondProgramTest, ::testing::Values(ID_COPY, ID_CUT));

} // namespace
} // namespace Korvel
