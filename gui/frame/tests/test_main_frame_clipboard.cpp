// Cut, copy, paste and paste as reference in the main window on real databases and the real clipboard of
// the display: branches copied within one database and into a second, with their internal links leading
// to the copies; the copy modes; a cut that the clipboard refuses; blocks that are not the program's;
// references within one database and refused across two; and a paste in a second running program.
#include "main_frame.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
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
#include "settings.h"
#include "system_clipboard.h"
#include "utf.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;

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

    // Puts bytes on the clipboard under the format, as another program could.
    static void Offer(const wxString& format, const std::string& bytes)
    {
        ASSERT_TRUE(wxTheClipboard->Open());
        auto* data = new wxCustomDataObject(wxDataFormat(format));
        data->SetData(bytes.size(), bytes.data());
        wxTheClipboard->SetData(data);
        wxTheClipboard->Close();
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
    bool removed;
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
    EXPECT_EQ(gDb.ItemExists(mA), !c.removed);
    EXPECT_EQ(gDb.ItemExists(mTarget), !c.removed);
    EXPECT_EQ(gDb.ItemExists(mLinking), !c.removed);
    if (c.removed)
    {
        // What was cut comes back whole.
        Select({mB});
        Command(ID_PASTE);
        ExpectPastedCopyOfA(mB);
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
    EXPECT_FALSE(gDb.ItemExists(mA));
    CCountingClipboard counting;
    CClipboardAccessOverride use(counting);
    mFrame->Close(true);
    mFrame = nullptr;
    Testing::PumpEvents();
    EXPECT_EQ(counting.mFlushed, 1);
}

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
    RefuseUnderTheBackEnd("CREATE TRIGGER refuse_removal BEFORE DELETE ON Items BEGIN SELECT RAISE(ABORT, "
                          "'refused'); END;");
    Select({mA});
    DialogScript script;
    script.MessageBox(wxID_OK, "Error");
    Command(ID_CUT);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(script.Shown()[0].message.StartsWith("The items are on the clipboard, but some of them could not "
                                                     "be removed from the database."))
        << script.Shown()[0].message;
    EXPECT_TRUE(gDb.ItemExists(mA));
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

// A second running program pastes what this one copied, through the display's clipboard.
TEST_F(ClipboardTest, ASecondProgramPastesTheCopiedBranchWithItsLinks)
{
    Select({mA});
    Command(ID_COPY);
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
    ASSERT_TRUE(mFrame->CloseDatabase());
    ASSERT_TRUE(mFrame->OpenDatabase(mDir.WFile("other program.kvd"), false));
    ExpectPastedCopyOfA(0);
}

} // namespace
} // namespace Korvel
