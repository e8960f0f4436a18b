// The rich-text view's table tool and its editing in an outside program, in a window on a real temporary
// database: a table inserted, saved and read back as a table with its cell texts; the table dialog preset
// from the last table; an item handed to the desktop's program through the recording launcher, with a small
// script playing the outside program that edits the file; Finish, Cancel, two items at once, a file
// removed meanwhile, and a view closed while its file is out.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/fdrepdlg.h>
#include <wx/frame.h>
#include <wx/richtext/richtextbuffer.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>

#include "dialog_script.h"
#include "label_fit.h"
#include "external_edit_rules.h"
#include "external_edit_stub.h"
#include "gui_pump.h"
#include "label_fit.h"
#include "recording_launcher.h"
#include "screenshot.h"
#include "rtf_ctrl.h"
#include "rtf_renderer.h"
#include "search_mode.h"
#include "standard_test_db.h"
#include "standard_types.h"
#include "table_dialog.h"
#include "utf.h"

using namespace Korvel;
using namespace Korvel::Testing;
using namespace Korvel::RichEdit;

extern "C" void gtk_widget_get_preferred_width(GtkWidget* widget, int* least, int* natural);

namespace
{

class RichToolsTest : public StandardDbTest
{
protected:
    void SetUp() override
    {
        StandardDbTest::SetUp();
        // The private folder of the outside-editing files lies under the cache folder.
        setenv("XDG_CACHE_HOME", mDir.File("cache").c_str(), 1);
        mFrame = new wxFrame(nullptr, wxID_ANY, "Rich text tools", wxDefaultPosition, wxSize(900, 600));
        mFrame->Show();
    }
    void TearDown() override
    {
        mFrame->Destroy();
        PumpEvents();
        StandardDbTest::TearDown();
    }

    uint32_t RichItem(const std::wstring& title, const std::string& rtf)
    {
        const uint32_t id = AddItem(title, kTypeRtf);
        DocumentInitStruct init = Init(id);
        CRtfDocument document(&init);
        document.mRtf = rtf;
        EXPECT_EQ(document.Save(false).mResult, RESULT_OK);
        return id;
    }

    CRtfRenderer* Open(uint32_t id)
    {
        RendererInitStruct init = ViewInit(id, mFrame, wxSize(880, 580), false);
        auto* view = new CRtfRenderer(&init);
        EXPECT_EQ(view->Load().mResult, RESULT_OK);
        view->SetSize(mFrame->GetClientSize());
        return view;
    }

    std::string StoredRtf(uint32_t id)
    {
        DocumentInitStruct init = Init(id);
        CRtfDocument document(&init);
        EXPECT_EQ(document.Load().mResult, RESULT_OK);
        return document.mRtf;
    }

    static wxRichTextTable* FindTable(CRtfCtrl& ctrl)
    {
        for (wxRichTextObject* child : ctrl.GetBuffer().GetChildren())
            if (auto* para = wxDynamicCast(child, wxRichTextParagraph))
                for (wxRichTextObject* obj : para->GetChildren())
                    if (auto* table = wxDynamicCast(obj, wxRichTextTable))
                        return table;
        return nullptr;
    }

    static wxString CellText(wxRichTextTable& table, int row, int column)
    {
        return table.GetCell(row, column)->GetText();
    }

    // The outside program: a small shell script run on the file that the launcher was asked to open.
    static void RunScript(const std::wstring& file, const std::string& script)
    {
        const std::string command = "FILE='" + WideToUtf8(file) + "'; " + script;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    static std::string FileBytes(const std::wstring& path)
    {
        std::ifstream in(WideToUtf8(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static bool Exists(const std::wstring& path) { return ::access(WideToUtf8(path).c_str(), F_OK) == 0; }

    // A picture of the frame as it is drawn now, for looking at; never compared.
    // Pictures of the frame and of the screen as they are drawn now, for looking at (only where
    // KORVEL_TEST_SCREENSHOTS names a folder); never compared.
    void Shot(const char* name)
    {
        if (!std::getenv("KORVEL_TEST_SCREENSHOTS"))
            return;
        mFrame->Refresh();
        mFrame->Update();
        PumpEvents();
        wxMilliSleep(300);
        PumpEvents();
        SaveScreenshot(*mFrame, ScreenshotPath(name));
        const std::string screen = std::string(ScreenshotPath(wxString(name) + "_screen").utf8_str());
        if (std::system(("import -window root '" + screen + "' 2>/dev/null").c_str()) != 0)
            std::remove(screen.c_str());
    }

    wxFrame* mFrame = nullptr;
};

// The table dialog's number boxes are as wide as the theme needs for their buttons and largest number,
// and its texts fit.
TEST_F(RichToolsTest, TheTableDialogsBoxesAndTextsFit)
{
    CTableDlg dialog(mFrame);
    dialog.Show();
    PumpEvents();
    for (wxSpinCtrl* box : {dialog.GetRowsBox(), dialog.GetColumnsBox()})
    {
        int least = 0, natural = 0;
        gtk_widget_get_preferred_width(box->GetHandle(), &least, &natural);
        EXPECT_GE(box->GetSize().GetWidth(), least) << "a box narrower than its buttons";
    }
    const std::vector<std::string> cutOff = LabelsCutOff(dialog);
    EXPECT_TRUE(cutOff.empty()) << (cutOff.empty() ? std::string() : cutOff.front());
    dialog.Hide();
}

// The tool's table goes in at the caret as the toolkit's table; text typed into its cells is saved as RTF
// rows and comes back, in a new view, as the same table with the same texts.
TEST_F(RichToolsTest, AnInsertedTableIsSavedAndReloadedAsATableWithItsCellTexts)
{
    const uint32_t id = RichItem(L"Table", "{\\rtf1\\ansi before\\par after}");
    CRtfRenderer* view = Open(id);
    CRtfCtrl* ctrl = view->GetControl();
    ctrl->SetInsertionPoint(7); // the start of "after"
    {
        DialogScript script;
        // Shown for real: the dialog's own OK handler ends it.
        script.Interact<CTableDlg>(
            [](CTableDlg& dialog)
            {
                dialog.GetRowsBox()->SetValue(2);
                dialog.GetColumnsBox()->SetValue(3);
                dialog.GetAdjuster()->SetColCount(3);
                PumpEvents();
                if (std::getenv("KORVEL_TEST_SCREENSHOTS"))
                    SaveScreenshot(dialog, ScreenshotPath("table_dialog"));
                PressButton(dialog, wxID_OK);
            },
            "Insert a table");
        view->RunCommand(CMD_INSERT_TABLE);
    }
    wxRichTextTable* table = FindTable(*ctrl);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetRowCount(), 2);
    EXPECT_EQ(table->GetColumnCount(), 3);
    EXPECT_TRUE(view->IsDirty());
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
        {
            ctrl->SetFocusObject(table->GetCell(r, c), true);
            ctrl->WriteText(wxString::Format("r%dc%d", r, c));
        }
    ctrl->SetFocusObject(&ctrl->GetBuffer(), false);
    Shot("table_in_view");
    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    const std::string stored = StoredRtf(id);
    EXPECT_NE(stored.find("\\cellx3200"), std::string::npos) << stored;
    EXPECT_NE(stored.find("r1c2\\cell"), std::string::npos) << stored;
    EXPECT_NE(stored.find("before"), std::string::npos) << stored;
    EXPECT_NE(stored.find("after"), std::string::npos) << stored;
    view->Delete();
    PumpEvents();

    CRtfRenderer* again = Open(id);
    wxRichTextTable* reloaded = FindTable(*again->GetControl());
    ASSERT_TRUE(reloaded);
    ASSERT_EQ(reloaded->GetRowCount(), 2);
    ASSERT_EQ(reloaded->GetColumnCount(), 3);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(CellText(*reloaded, r, c), wxString::Format("r%dc%d", r, c));
    EXPECT_FALSE(again->IsDirty());
    // Saved again unchanged, the rows are the same.
    again->GetControl()->MarkDirty();
    ASSERT_EQ(again->Save(false).mResult, RESULT_OK);
    EXPECT_EQ(StoredRtf(id), stored);
    again->Delete();
}

// A table inserted inside a word, or at the very end, splits the text around it and is still a table after
// saving and loading; the words around it stay whole.
TEST_F(RichToolsTest, ATableInsideAParagraphOrAtTheEndIsKept)
{
    for (long caret : {3L, 6L})
    {
        const uint32_t id = RichItem(L"Split", "{\\rtf1\\ansi before}");
        CRtfRenderer* view = Open(id);
        view->GetControl()->SetInsertionPoint(caret);
        {
            DialogScript script;
            script.Dialog<CTableDlg>(
                [](CTableDlg& dialog)
                {
                    dialog.GetRowsBox()->SetValue(1);
                    dialog.GetColumnsBox()->SetValue(6);
                    dialog.GetAdjuster()->SetColCount(6);
                    return wxID_OK;
                });
            view->RunCommand(CMD_INSERT_TABLE);
        }
        ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
        const std::string stored = StoredRtf(id);
        EXPECT_NE(stored.find("\\cellx7999"), std::string::npos) << caret << stored;
        view->Delete();
        PumpEvents();
        CRtfRenderer* again = Open(id);
        wxRichTextTable* table = FindTable(*again->GetControl());
        ASSERT_TRUE(table) << caret << stored;
        EXPECT_EQ(table->GetColumnCount(), 6);
        EXPECT_NE(again->GetControl()->GetValue().Find(caret == 3 ? "bef" : "before"), wxNOT_FOUND) << stored;
        if (caret == 3)
            EXPECT_NE(again->GetControl()->GetValue().Find("ore"), wxNOT_FOUND);
        again->Delete();
        PumpEvents();
    }
}

struct TablePlaceCase
{
    const char* name;
    long caret;
    const char* outside; // the item's text outside the table afterwards
};

void PrintTo(const TablePlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class TableCaretTest : public RichToolsTest, public ::testing::WithParamInterface<TablePlaceCase>
{
};

// After the tool's table goes in, the caret stands in its first cell: what is typed next, and a Tab to
// the next cell, go into the table, and the text around it stays as it was, also once saved and loaded.
TEST_P(TableCaretTest, TypingAfterInsertGoesIntoTheFirstCellsOfTheTable)
{
    const TablePlaceCase& c = GetParam();
    const uint32_t id = RichItem(L"Table", "{\\rtf1\\ansi before\\par after}");
    CRtfRenderer* view = Open(id);
    CRtfCtrl* ctrl = view->GetControl();
    ctrl->SetInsertionPoint(c.caret);
    {
        DialogScript script;
        script.Dialog<CTableDlg>(
            [](CTableDlg& dialog)
            {
                dialog.GetRowsBox()->SetValue(2);
                dialog.GetColumnsBox()->SetValue(3);
                dialog.GetAdjuster()->SetColCount(3);
                return wxID_OK;
            });
        view->RunCommand(CMD_INSERT_TABLE);
    }
    wxRichTextTable* table = FindTable(*ctrl);
    ASSERT_TRUE(table);
    // Real keys; without a window manager the keyboard follows the pointer, which is not clicked.
    wxUIActionSimulator input;
    input.MouseMove(ctrl->GetScreenRect().GetLeftTop() +
                    wxPoint(ctrl->GetSize().x - 30, ctrl->GetSize().y - 30));
    PumpEvents();
    ctrl->SetFocus();
    PumpEvents();
    input.Text("coffee");
    input.Char(WXK_TAB);
    input.Text("120");
    ASSERT_TRUE(PumpUntil([&] { return CellText(*table, 0, 1) == "120"; }))
        << CellText(*table, 0, 0) << "|" << CellText(*table, 0, 1) << "|" << ctrl->GetValue();
    EXPECT_EQ(CellText(*table, 0, 0), "coffee");
    // Shift+Tab goes back to the start of the cell before.
    input.Char(WXK_TAB, wxMOD_SHIFT);
    input.Char('-');
    ASSERT_TRUE(PumpUntil([&] { return CellText(*table, 0, 0) == "-coffee"; })) << CellText(*table, 0, 0);
    EXPECT_EQ(CellText(*table, 0, 1), "120");
    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    // The host loads a shown item again after its write, with the caret still in the cell.
    ASSERT_EQ(view->Load().mResult, RESULT_OK);
    ASSERT_TRUE(FindTable(*ctrl));
    EXPECT_EQ(CellText(*FindTable(*ctrl), 0, 1), "120");
    view->Delete();
    PumpEvents();

    CRtfRenderer* again = Open(id);
    wxRichTextTable* reloaded = FindTable(*again->GetControl());
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(CellText(*reloaded, 0, 0), "-coffee");
    EXPECT_EQ(CellText(*reloaded, 0, 1), "120");
    wxString outside;
    for (wxRichTextObject* child : again->GetControl()->GetBuffer().GetChildren())
        if (auto* para = wxDynamicCast(child, wxRichTextParagraph))
            for (wxRichTextObject* obj : para->GetChildren())
                if (auto* text = wxDynamicCast(obj, wxRichTextPlainText))
                    outside += text->GetText();
    EXPECT_EQ(outside, c.outside);
    again->Delete();
}

INSTANTIATE_TEST_SUITE_P(Places, TableCaretTest,
                         ::testing::Values(TablePlaceCase{"AtAParagraphStart", 7, "beforeafter"},
                                           TablePlaceCase{"InsideAWord", 3, "beforeafter"},
                                           TablePlaceCase{"AtTheStart", 0, "beforeafter"},
                                           TablePlaceCase{"AtTheEnd", 12, "beforeafter"}),
                         [](const ::testing::TestParamInfo<TablePlaceCase>& info)
                         { return std::string(info.param.name); });

// A window of the rich-text view, shown for real, and its texts that do not fit.
struct ToolWindowCase
{
    const char* name;
    std::function<std::vector<std::string>(CRtfRenderer&)> cutOff;
};

void PrintTo(const ToolWindowCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToolWindowLayoutTest : public RichToolsTest, public ::testing::WithParamInterface<ToolWindowCase>
{
};

std::vector<std::string> FindDialogCutOff(CRtfRenderer& view, bool replace)
{
    view.ShowFindReplaceDialog(replace);
    wxFindReplaceDialog* dialog = view.GetFindDialog();
    if (!dialog || !PumpUntil([&] { return dialog->IsShownOnScreen(); }))
        return {"the dialog is not shown"};
    PumpEvents();
    return LabelsCutOff(*dialog);
}

std::vector<std::string> TableDialogCutOff(CRtfRenderer& view)
{
    std::vector<std::string> cutOff{"the dialog is not shown"};
    DialogScript script;
    script.Interact<CTableDlg>(
        [&](CTableDlg& dialog)
        {
            dialog.Layout();
            cutOff = LabelsCutOff(dialog);
            // The number boxes show their field and both arrow buttons whole.
            for (wxWindow* child : dialog.GetChildren())
                if (auto* box = wxDynamicCast(child, wxSpinCtrl))
                    if (box->GetSize().x < box->GetBestSize().x)
                        cutOff.push_back("a number box is narrower than its field and buttons");
            PressButton(dialog, wxID_CANCEL);
        },
        "Insert a table");
    view.RunCommand(CMD_INSERT_TABLE);
    return cutOff;
}

// At the size its sizers give it, every text of the window fits its control.
TEST_P(ToolWindowLayoutTest, EveryTextFitsItsControl)
{
    CRtfRenderer* view = Open(RichItem(L"Layout", "{\\rtf1\\ansi text}"));
    const std::vector<std::string> cutOff = GetParam().cutOff(*view);
    std::string all;
    for (const std::string& line : cutOff)
        all += line + "\n";
    EXPECT_TRUE(cutOff.empty()) << all;
    view->Delete();
    PumpEvents();
}

INSTANTIATE_TEST_SUITE_P(Windows, ToolWindowLayoutTest,
                         ::testing::Values(ToolWindowCase{"InsertTable", &TableDialogCutOff},
                                           ToolWindowCase{"Find", [](CRtfRenderer& view)
                                                          { return FindDialogCutOff(view, false); }},
                                           ToolWindowCase{"Replace", [](CRtfRenderer& view)
                                                          { return FindDialogCutOff(view, true); }}),
                         [](const ::testing::TestParamInfo<ToolWindowCase>& info)
                         { return std::string(info.param.name); });

// The words of a table's cells are indexed apart from each other (and from the text around the table):
// a search for the word of one cell finds the item, the run-together words of two cells do not.
TEST_F(RichToolsTest, TheWordsOfEachCellAreFoundByTheFullTextSearch)
{
    const uint32_t id = RichItem(
        L"Prices",
        "{\\rtf1\\ansi before\\par\\trowd\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl coffee\\cell 120"
        "\\cell 95\\cell\\row\\trowd\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl tea\\cell 80\\cell"
        "\\cell\\row\\pard after\\par}");
    CRtfRenderer* view = Open(id);
    ASSERT_TRUE(FindTable(*view->GetControl()));
    view->GetControl()->MarkDirty();
    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    view->Delete();
    for (const wchar_t* word : {L"before", L"coffee", L"120", L"95", L"tea", L"80", L"after"})
    {
        std::vector<uint32_t> found;
        EXPECT_EQ(mDb.Search(word, found, FULL_TEXT, IItem::NORMAL, {}).mResult, RESULT_OK);
        EXPECT_EQ(found, std::vector<uint32_t>{id}) << wxString(word);
    }
    for (const wchar_t* runTogether : {L"coffee120", L"12095", L"95tea", L"beforecoffee", L"80after"})
    {
        std::vector<uint32_t> found;
        EXPECT_EQ(mDb.Search(runTogether, found, FULL_TEXT, IItem::NORMAL, {}).mResult, RESULT_OK);
        EXPECT_TRUE(found.empty()) << wxString(runTogether);
    }
}

// With the marks of a search shown: what is written out carries no marks, and the outside edit taken back
// with Finish is what is saved, the marks gone.
TEST_F(RichToolsTest, SearchMarksNeverMixIntoTheOutsideEditing)
{
    const uint32_t id = RichItem(L"Marked", "{\\rtf1\\ansi find the word here}");
    CRtfRenderer* view = Open(id);
    wxArrayString terms;
    terms.Add("word");
    view->HighlightSearch(terms);
    ASSERT_TRUE(view->IsHighlighted());
    RecordingLauncher launcher;
    view->RunCommand(CMD_EXTERNAL_EDIT);
    ASSERT_EQ(launcher.Records().size(), 1u);
    const std::wstring file = launcher.Records()[0].target;
    EXPECT_EQ(FileBytes(file).find("\\highlight"), std::string::npos);
    RunScript(file, "sed -i 's/here/there/' \"$FILE\"");
    view->OnFinishExternalEdit(wxOK);
    EXPECT_FALSE(view->IsHighlighted());
    EXPECT_TRUE(view->GetControl()->GetHighlights().empty());
    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    const std::string stored = StoredRtf(id);
    EXPECT_NE(stored.find("word there"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("\\highlight"), std::string::npos) << stored;
    view->Delete();
}

// The next dialog opens with the last table's rows, columns, width and dividers; a change of the column
// count makes the columns equal again; Cancel inserts nothing.
TEST_F(RichToolsTest, TheTableDialogStartsFromTheLastTableAndCancelInsertsNothing)
{
    CRtfRenderer* view = Open(RichItem(L"Table", "{\\rtf1\\ansi x}"));
    {
        DialogScript script;
        script.Dialog<CTableDlg>(
            [](CTableDlg& dialog)
            {
                dialog.GetRowsBox()->SetValue(4);
                dialog.GetWidthBox()->SetValue(50);
                dialog.GetColumnsBox()->SetValue(2);
                dialog.GetAdjuster()->SetColCount(2);
                return wxID_OK;
            });
        view->RunCommand(CMD_INSERT_TABLE);
    }
    ASSERT_TRUE(LastTableParams().has_value());
    EXPECT_EQ(LastTableParams()->columnEdges, (std::vector<uint32_t>{2400, 4800}));
    {
        DialogScript script;
        script.Dialog<CTableDlg>(
            [](CTableDlg& dialog)
            {
                EXPECT_EQ(dialog.GetRowsBox()->GetValue(), 4);
                EXPECT_EQ(dialog.GetColumnsBox()->GetValue(), 2);
                EXPECT_EQ(dialog.GetWidthBox()->GetValue(), 50);
                EXPECT_EQ(dialog.GetAdjuster()->GetDividers(), (std::vector<float>{0.5f}));
                return wxID_CANCEL;
            });
        const wxString before = view->GetControl()->GetValue();
        view->RunCommand(CMD_INSERT_TABLE);
        EXPECT_EQ(view->GetControl()->GetValue(), before);
    }
    EXPECT_EQ(LastTableParams()->rows, 4u);
    {
        // The first of two dividers dragged with the mouse past the second: in order again on release.
        DialogScript script;
        script.Dialog<CTableDlg>(
            [](CTableDlg& dialog)
            {
                dialog.GetWidthBox()->SetValue(100);
                dialog.GetColumnsBox()->SetValue(3);
                dialog.GetAdjuster()->SetColCount(3);
                CTableColsAdjuster& adjuster = *dialog.GetAdjuster();
                const int width = adjuster.GetClientSize().x;
                EXPECT_GT(width, 100);
                adjuster.MouseDown(width / 3 + 2);
                EXPECT_EQ(adjuster.GetDraggedDivider(), 0);
                adjuster.MouseMove(width * 9 / 10);
                adjuster.MouseUp();
                EXPECT_EQ(adjuster.GetDraggedDivider(), -1);
                EXPECT_LT(adjuster.GetDividers()[0], adjuster.GetDividers()[1]);
                return wxID_OK;
            });
        view->RunCommand(CMD_INSERT_TABLE);
    }
    const std::vector<uint32_t> edges = LastTableParams()->columnEdges;
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[0], 6400u);
    EXPECT_GT(edges[1], 8000u);
    EXPECT_EQ(edges[2], 9600u);
    view->Delete();
}

// Finish takes the outside program's edit (the item is changed and saved with a revision when asked); the
// file goes and its name is free again.
TEST_F(RichToolsTest, FinishTakesTheOutsideEditAndSavesItWithARevision)
{
    const uint32_t id = RichItem(L"Outside", "{\\rtf1\\ansi original text}");
    CRtfRenderer* view = Open(id);
    RecordingLauncher launcher;
    view->RunCommand(CMD_EXTERNAL_EDIT);
    ASSERT_EQ(launcher.Records().size(), 1u);
    EXPECT_EQ(launcher.Records()[0].kind, LaunchRecord::Kind::Document);
    const std::wstring file = launcher.Records()[0].target;
    ASSERT_TRUE(view->GetExternalEditor());
    EXPECT_EQ(view->GetExternalEditor()->GetFileName(), file);
    EXPECT_NE(file.find(L"/Calvanet_Rich_Text_Item_0.rtf"), std::wstring::npos);
    struct stat st;
    ASSERT_EQ(::stat(WideToUtf8(file).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(FileBytes(file).find("original text"), std::string::npos);
    EXPECT_FALSE(view->GetControl()->IsShown());
    EXPECT_FALSE(view->GetMainToolbar()->IsEnabled());
    EXPECT_TRUE(view->IsDirty());

    Shot("outside_editing_panel");
    RunScript(file, "sed -i 's/original/edited outside/' \"$FILE\"");
    wxCommandEvent click(wxEVT_BUTTON, CExternalEditStub::ID_FINISH);
    view->GetExternalEditor()->GetFinishButton()->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(view->GetExternalEditor());
    EXPECT_TRUE(view->GetControl()->IsShown());
    EXPECT_TRUE(view->GetMainToolbar()->IsEnabled());
    EXPECT_EQ(view->GetControl()->GetValue(), "edited outside text");
    EXPECT_FALSE(Exists(file));
    EXPECT_FALSE(IsExternalEditFileTaken(file));
    EXPECT_TRUE(view->IsDirty()) << "the outside edit is not stored yet";
    ASSERT_EQ(view->Save(true).mResult, RESULT_OK);
    EXPECT_NE(StoredRtf(id).find("edited outside text"), std::string::npos);
    std::set<uint32_t> revisions;
    ASSERT_FALSE(IsError(mDb.GetChildren(id, revisions, 4)));
    EXPECT_EQ(revisions.size(), 1u);
    view->Delete();
}

// Cancel drops the outside edit: the content and the changed state are as before, and the file goes. Two
// items edited at once have two files; saving while a file is out stores the content from before and
// reminds of the outside program.
TEST_F(RichToolsTest, CancelDropsTheEditAndTwoItemsAtOnceHaveTwoFiles)
{
    CRtfRenderer* first = Open(RichItem(L"First", "{\\rtf1\\ansi one}"));
    CRtfRenderer* second = Open(RichItem(L"Second", "{\\rtf1\\ansi two}"));
    RecordingLauncher launcher;
    first->RunCommand(CMD_EXTERNAL_EDIT);
    second->RunCommand(CMD_EXTERNAL_EDIT);
    ASSERT_EQ(launcher.Records().size(), 2u);
    const std::wstring fileOne = launcher.Records()[0].target, fileTwo = launcher.Records()[1].target;
    EXPECT_NE(fileOne, fileTwo);
    EXPECT_NE(FileBytes(fileOne).find("one"), std::string::npos);
    EXPECT_NE(FileBytes(fileTwo).find("two"), std::string::npos);
    RunScript(fileOne, "sed -i 's/one/changed/' \"$FILE\"");
    RunScript(fileTwo, "sed -i 's/two/second change/' \"$FILE\"");
    {
        DialogScript script;
        script.MessageBox(wxID_OK, "Rich text item");
        ASSERT_EQ(first->Save(false).mResult, RESULT_OK);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].message,
                  "Reminder: rich text item 'First' is still open in an external program.");
    }
    first->OnFinishExternalEdit(wxCANCEL);
    EXPECT_EQ(first->GetControl()->GetValue(), "one");
    EXPECT_FALSE(first->IsDirty());
    EXPECT_FALSE(Exists(fileOne));
    second->OnFinishExternalEdit(wxOK);
    EXPECT_EQ(second->GetControl()->GetValue(), "second change");
    EXPECT_FALSE(Exists(fileTwo));
    first->Delete();
    second->Delete();
}

// A file removed from outside before Finish: the box says so, the panel stays and the item keeps its
// text; Cancel then ends the editing.
TEST_F(RichToolsTest, AFileRemovedMeanwhileGivesItsBoxAndKeepsTheText)
{
    CRtfRenderer* view = Open(RichItem(L"Gone", "{\\rtf1\\ansi kept text}"));
    RecordingLauncher launcher;
    view->RunCommand(CMD_EXTERNAL_EDIT);
    ASSERT_EQ(launcher.Records().size(), 1u);
    RunScript(launcher.Records()[0].target, "rm \"$FILE\"");
    {
        DialogScript script;
        script.MessageBox(wxID_OK, "Edit in external program");
        view->OnFinishExternalEdit(wxOK);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].message, "Could not import the changed document. File read error.");
    }
    EXPECT_TRUE(view->GetExternalEditor());
    EXPECT_EQ(view->GetControl()->GetValue(), "kept text");
    view->OnFinishExternalEdit(wxCANCEL);
    EXPECT_FALSE(view->GetExternalEditor());
    EXPECT_EQ(view->GetControl()->GetValue(), "kept text");
    EXPECT_FALSE(view->IsDirty());
    view->Delete();
}

// No program for the file: "Unknown file type.", then the failure box; nothing is left behind.
TEST_F(RichToolsTest, NoProgramForTheFileGivesBothBoxesAndLeavesNoFile)
{
    CRtfRenderer* view = Open(RichItem(L"None", "{\\rtf1\\ansi text}"));
    RecordingLauncher launcher;
    launcher.AnswerWith(false);
    {
        DialogScript script;
        script.MessageBox(wxID_OK, "Error").MessageBox(wxID_OK, "Error");
        view->RunCommand(CMD_EXTERNAL_EDIT);
        ASSERT_EQ(script.Shown().size(), 2u);
        EXPECT_EQ(script.Shown()[0].message, "Unknown file type.");
        EXPECT_EQ(script.Shown()[1].message,
                  "Could not open in an external program. Associated program not found.");
    }
    ASSERT_EQ(launcher.Records().size(), 1u);
    EXPECT_FALSE(Exists(launcher.Records()[0].target));
    EXPECT_FALSE(view->GetExternalEditor());
    EXPECT_TRUE(view->GetControl()->IsShown());
    EXPECT_FALSE(view->IsDirty());
    view->Delete();
}

// The view goes while its file is out (its item closed, the database closing): the reminder says where the
// file is, and the file with the outside edits stays.
TEST_F(RichToolsTest, AViewClosedWhileItsFileIsOutKeepsTheFileAndSaysWhere)
{
    CRtfRenderer* view = Open(RichItem(L"Closing", "{\\rtf1\\ansi text}"));
    RecordingLauncher launcher;
    view->RunCommand(CMD_EXTERNAL_EDIT);
    ASSERT_EQ(launcher.Records().size(), 1u);
    const std::wstring file = launcher.Records()[0].target;
    RunScript(file, "sed -i 's/text/precious outside work/' \"$FILE\"");
    {
        DialogScript script;
        script.MessageBox(wxID_OK, "Rich text item");
        view->Delete();
        PumpEvents();
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_NE(script.Shown()[0].message.find(file), wxString::npos) << script.Shown()[0].message;
    }
    EXPECT_NE(FileBytes(file).find("precious outside work"), std::string::npos);
    // A later editing never takes that file over.
    CRtfRenderer* other = Open(RichItem(L"Other", "{\\rtf1\\ansi other}"));
    other->RunCommand(CMD_EXTERNAL_EDIT);
    ASSERT_EQ(launcher.Records().size(), 2u);
    EXPECT_NE(launcher.Records()[1].target, file);
    EXPECT_NE(FileBytes(file).find("precious outside work"), std::string::npos);
    other->OnFinishExternalEdit(wxCANCEL);
    other->Delete();
    ::unlink(WideToUtf8(file).c_str());
}

} // namespace
