// The hyperlink dialog on a real rich-edit control and a real temporary database: a link of each kind
// inserted, opened again with its kind and fields, edited and removed; missing input keeps the dialog open;
// links that name no item, or that cannot be read, open as the user can mend them.
#include "hyperlink_dialog.h"

#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/filepicker.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "dialog_script.h"
#include "gui_pump.h"
#include "kv_link.h"
#include "label_fit.h"
#include "rtf_ctrl.h"
#include "rtf_document.h"
#include "rtf_links.h"
#include "standard_test_db.h"
#include "utf.h"

using namespace Korvel;
using namespace Korvel::RichEdit;
using namespace Korvel::Testing;

namespace
{

// The host's item selector hands back the item the test chose.
class CSelectingApplication : public CTestApplication
{
public:
    using CTestApplication::CTestApplication;
    Result ShowItemSelector(uint32_t* itemId) override
    {
        ++mSelections;
        *itemId = mSelected;
        return Result(RESULT_OK);
    }
    uint32_t mSelected = 0;
    int mSelections = 0;
};

template <class T> T& Child(wxWindow& dialog, int id)
{
    T* window = dynamic_cast<T*>(dialog.FindWindow(id));
    EXPECT_NE(window, nullptr) << id;
    return *window;
}

wxTextCtrl& Box(wxWindow& d, int id)
{
    return Child<wxTextCtrl>(d, id);
}
CRadioButton& Choice(wxWindow& d, int id)
{
    return Child<CRadioButton>(d, id);
}

void Choose(wxDialog& dialog, int id)
{
    // As a click: the radio button's event goes through the dialog's table.
    CRadioButton& choice = Choice(dialog, id);
    choice.wxRadioButton::SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, id);
    event.SetEventObject(&choice);
    event.SetInt(1);
    choice.ProcessWindowEvent(event);
}

class HyperlinkDialogTest : public StandardDbTest
{
public:
    void SetUp() override
    {
        StandardDbTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "links", wxDefaultPosition, wxSize(600, 400));
        ctrl = new CRtfCtrl(frame, wxID_ANY, &mDb, &app, wxString(), nullptr, wxDefaultPosition,
                            wxSize(600, 400));
        AttachHyperlinkDialog(*ctrl);
        frame->Show();
        PumpEvents();
        ASSERT_TRUE(ctrl->SetRtf("{\\rtf1 see here now\\par}"));
    }
    void TearDown() override
    {
        frame->Destroy();
        PumpEvents();
        StandardDbTest::TearDown();
    }

    RtfDocument Document()
    {
        std::string rtf;
        EXPECT_TRUE(ctrl->GetRtf(rtf, false));
        RtfDocument doc;
        std::string error;
        EXPECT_TRUE(ReadRtfDocument(rtf, doc, error)) << error;
        return doc;
    }
    // The run of the first paragraph that holds the text; fails when there is none.
    RtfRun RunOf(const std::wstring& text)
    {
        const RtfDocument doc = Document();
        for (const RtfRun& run : doc.paragraphs.at(0).runs)
            if (run.text == text)
                return run;
        ADD_FAILURE() << "no run " << wxString(text);
        return RtfRun();
    }
    std::wstring FilePath()
    {
        const std::wstring path = mDir.WFile("plan ä.txt");
        std::ofstream(wxString(path).fn_str()) << "plan";
        return path;
    }
    void EditLinkFromMenu(long caret)
    {
        ctrl->SetInsertionPoint(caret);
        std::unique_ptr<wxMenu> menu(ctrl->MakeContextMenu());
        ASSERT_NE(menu->FindItem(CRtfCtrl::ID_EDIT_HYPERLINK), nullptr);
        wxCommandEvent event(wxEVT_MENU, CRtfCtrl::ID_EDIT_HYPERLINK);
        ctrl->ProcessWindowEvent(event);
    }

    CSelectingApplication app{&mDb};
    wxFrame* frame = nullptr;
    CRtfCtrl* ctrl = nullptr;
};

struct KindCase
{
    const char* name;
    int choice;
    // Fills the chosen kind's field; the title box is cleared before, so the kind's own text shows.
    std::function<void(HyperlinkDialogTest&, wxDialog&)> fill;
    // The address stored for the test's item; the shown text when the title box was left empty.
    std::function<std::wstring(HyperlinkDialogTest&, uint32_t item)> address;
    std::wstring text;
};

class HyperlinkKindTest : public HyperlinkDialogTest, public ::testing::WithParamInterface<KindCase>
{
};

// Each kind: inserted over the selection, opened again from the context menu with its kind and field,
// edited to a new shown text with the same address, and removed, which keeps the text without the link.
TEST_P(HyperlinkKindTest, InsertEditAndRemove)
{
    const KindCase& c = GetParam();
    const uint32_t item = AddItem(L"Pläne für das Jahr 2027", L"Folder");
    app.mSelected = item;
    const std::wstring address = c.address(*this, item);
    const std::wstring& text = c.text;
    {
        DialogScript script;
        script.Interact<CHyperlinkDlg>(
            [&](CHyperlinkDlg& dialog)
            {
                EXPECT_EQ(Box(dialog, CHyperlinkDlg::ID_TITLE).GetValue(), "here");
                EXPECT_TRUE(Choice(dialog, CHyperlinkDlg::ID_WEB_CHOICE).GetValue());
                Box(dialog, CHyperlinkDlg::ID_TITLE).Clear();
                c.fill(*this, dialog);
                EXPECT_TRUE(Choice(dialog, c.choice).GetValue());
                PressButton(dialog, wxID_OK);
            },
            "Edit hyperlink");
        ctrl->SetSelection(4, 8);
        ctrl->ShowLinkDialog();
    }
    RtfRun link = RunOf(text);
    EXPECT_EQ(link.url, address);
    EXPECT_TRUE(link.format.underline);
    EXPECT_EQ(link.format.colour, 0x0000FFu);
    EXPECT_EQ(RtfDocumentText(Document()), L"see " + text + L" now\n");

    // Opened again with the caret inside: the whole link is selected and its kind is chosen.
    {
        DialogScript script;
        script.Interact<CHyperlinkDlg>(
            [&](CHyperlinkDlg& dialog)
            {
                EXPECT_EQ(Box(dialog, CHyperlinkDlg::ID_TITLE).GetValue(), wxString(text));
                EXPECT_TRUE(Choice(dialog, c.choice).GetValue());
                Box(dialog, CHyperlinkDlg::ID_TITLE).SetValue("edited");
                PressButton(dialog, wxID_OK);
                EXPECT_EQ(dialog.GetAddress(), wxString(address));
            });
        EditLinkFromMenu(6);
    }
    link = RunOf(L"edited");
    EXPECT_EQ(link.url, address);
    EXPECT_EQ(RtfDocumentText(Document()), L"see edited now\n");

    // Cancel changes nothing.
    std::string before;
    ASSERT_TRUE(ctrl->GetRtf(before, false));
    {
        DialogScript script;
        script.Interact<CHyperlinkDlg>([](CHyperlinkDlg& dialog) { PressButton(dialog, wxID_CANCEL); });
        EditLinkFromMenu(7);
    }
    std::string after;
    ASSERT_TRUE(ctrl->GetRtf(after, false));
    EXPECT_EQ(after, before);

    {
        DialogScript script;
        script.Interact<CHyperlinkDlg>(
            [](CHyperlinkDlg& dialog)
            {
                Choose(dialog, CHyperlinkDlg::ID_REMOVE_CHOICE);
                PressButton(dialog, wxID_OK);
                EXPECT_EQ(dialog.GetResult(), 1);
            });
        EditLinkFromMenu(5);
    }
    EXPECT_EQ(RtfDocumentText(Document()), L"see edited now\n");
    const RtfDocument removed = Document();
    for (const RtfRun& run : removed.paragraphs.at(0).runs)
    {
        EXPECT_TRUE(run.url.empty());
        EXPECT_FALSE(run.format.underline);
        EXPECT_EQ(run.format.colour, kAutoColour);
    }
    ctrl->SetInsertionPoint(6);
    EXPECT_FALSE(ctrl->SelectHyperlink());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HyperlinkKindTest,
    ::testing::Values(
        // Braces, a backslash and a quote in the address must not end the field in the stored RTF.
        KindCase{"Web", CHyperlinkDlg::ID_WEB_CHOICE,
                 [](HyperlinkDialogTest&, wxDialog& d)
                 { Box(d, CHyperlinkDlg::ID_ADDRESS).SetValue("http://example.org/{a}\\b?q=x y"); },
                 [](HyperlinkDialogTest&, uint32_t)
                 { return std::wstring(L"http://example.org/{a}\\b?q=x y"); },
                 L"http://example.org/{a}\\b?q=x y"},
        KindCase{"Email", CHyperlinkDlg::ID_EMAIL_CHOICE,
                 [](HyperlinkDialogTest&, wxDialog& d)
                 { Box(d, CHyperlinkDlg::ID_EMAIL).SetValue("jürgen@example.org"); },
                 [](HyperlinkDialogTest&, uint32_t) { return std::wstring(L"mailto:jürgen@example.org"); },
                 L"jürgen@example.org"},
        KindCase{"File", CHyperlinkDlg::ID_FILE_CHOICE,
                 [](HyperlinkDialogTest& test, wxDialog& d)
                 {
                     const wxString path = test.FilePath();
                     // As the picker reports a path chosen in its chooser.
                     wxFilePickerCtrl& picker = Child<wxFilePickerCtrl>(d, CHyperlinkDlg::ID_FILE);
                     picker.SetPath(path);
                     wxFileDirPickerEvent event(wxEVT_FILEPICKER_CHANGED, &picker, picker.GetId(), path);
                     picker.ProcessWindowEvent(event);
                 },
                 [](HyperlinkDialogTest& test, uint32_t) { return test.FilePath(); }, L"plan ä.txt"},
        KindCase{"Item", CHyperlinkDlg::ID_ITEM_CHOICE,
                 [](HyperlinkDialogTest& test, wxDialog& d)
                 {
                     PressButton(d, CHyperlinkDlg::ID_SELECT_ITEM);
                     EXPECT_EQ(test.app.mSelections, 1);
                     EXPECT_EQ(Choice(d, CHyperlinkDlg::ID_ITEM_CHOICE).GetLabel(),
                               wxString(L"Link to a database item: \"Pläne für das Jahr 2...\""));
                     EXPECT_EQ(Child<wxButton>(d, CHyperlinkDlg::ID_SELECT_ITEM).GetLabel(), "Other...");
                 },
                 [](HyperlinkDialogTest&, uint32_t item) { return CreateKvLink_Jump(item); },
                 L"Pläne für das Jahr 2027"}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// Missing input on OK names what is missing and keeps the dialog open with the input; a later valid OK
// still makes the link.
TEST_F(HyperlinkDialogTest, EveryTextFitsItsControl)
{
    std::vector<std::string> cutOff;
    DialogScript script;
    script.Interact<CHyperlinkDlg>(
        [&](CHyperlinkDlg& dialog)
        {
            cutOff = LabelsCutOff(dialog);
            PressButton(dialog, wxID_CANCEL);
        });
    ctrl->SetSelection(4, 8);
    ctrl->ShowLinkDialog();
    EXPECT_TRUE(cutOff.empty()) << (cutOff.empty() ? std::string() : cutOff.front());
}

TEST_F(HyperlinkDialogTest, MissingInputKeepsTheDialogOpen)
{
    DialogScript script;
    script.Interact<CHyperlinkDlg>(
        [](CHyperlinkDlg& dialog)
        {
            PressButton(dialog, wxID_OK);
            EXPECT_TRUE(dialog.IsModal());
            Choose(dialog, CHyperlinkDlg::ID_EMAIL_CHOICE);
            PressButton(dialog, wxID_OK);
            Choose(dialog, CHyperlinkDlg::ID_FILE_CHOICE);
            PressButton(dialog, wxID_OK);
            Choose(dialog, CHyperlinkDlg::ID_ITEM_CHOICE);
            PressButton(dialog, wxID_OK);
            EXPECT_TRUE(dialog.IsModal());
            EXPECT_EQ(dialog.GetResult(), 0);
            EXPECT_EQ(Box(dialog, CHyperlinkDlg::ID_TITLE).GetValue(), "here");
            // Only SetValue makes a choice bold: the web choice was set when the dialog opened, the item
            // choice was clicked.
            EXPECT_EQ(Choice(dialog, CHyperlinkDlg::ID_WEB_CHOICE).GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
            EXPECT_NE(Choice(dialog, CHyperlinkDlg::ID_ITEM_CHOICE).GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
            // Typing an address chooses the web again.
            Box(dialog, CHyperlinkDlg::ID_ADDRESS).SetValue("https://example.org/");
            EXPECT_TRUE(Choice(dialog, CHyperlinkDlg::ID_WEB_CHOICE).GetValue());
            PressButton(dialog, wxID_OK);
        });
    script.MessageBox(wxID_OK, "Calvanet");
    script.MessageBox(wxID_OK, "Calvanet");
    script.MessageBox(wxID_OK, "Calvanet");
    script.MessageBox(wxID_OK, "Calvanet");
    ctrl->SetSelection(4, 8);
    ctrl->ShowLinkDialog();
    ASSERT_EQ(script.Shown().size(), 5u);
    EXPECT_EQ(script.Shown()[1].message, "Please enter an URL.");
    EXPECT_EQ(script.Shown()[2].message, "Please enter an email.");
    EXPECT_EQ(script.Shown()[3].message, "Please enter a path to a file.");
    EXPECT_EQ(script.Shown()[4].message, "Please select an item.");
    EXPECT_TRUE(script.Shown()[4].style & wxICON_ERROR);
    EXPECT_EQ(RunOf(L"here").url, L"https://example.org/");
}

// A link to an item that is deleted, or whose id is 0, reads "does not exist" and cannot be kept by OK;
// choosing another item mends it.
TEST_F(HyperlinkDialogTest, LinkToAMissingItemAsksForAnother)
{
    const uint32_t gone = AddItem(L"Gone", L"Folder");
    const uint32_t other = AddItem(L"Other", L"Folder");
    ASSERT_FALSE(IsError(mDb.DeleteBranch(gone)));
    for (const uint32_t target : {gone, 0u})
    {
        ASSERT_TRUE(ctrl->SetRtf("{\\rtf1 see {\\field{\\*\\fldinst{HYPERLINK \"" +
                                 WideToUtf8(target ? CreateKvLink_Jump(target)
                                                   : L"kvd://%7B%22cmd%22:%22jmp%22%2C%22iid%22:0%7D") +
                                 "\"}}{\\fldrslt{old}}} now\\par}"));
        app.mSelected = other;
        DialogScript script;
        script.Interact<CHyperlinkDlg>(
            [&](CHyperlinkDlg& dialog)
            {
                EXPECT_TRUE(Choice(dialog, CHyperlinkDlg::ID_ITEM_CHOICE).GetValue());
                EXPECT_EQ(Choice(dialog, CHyperlinkDlg::ID_ITEM_CHOICE).GetLabel(),
                          "Link to a database item that does not exist");
                EXPECT_EQ(Child<wxButton>(dialog, CHyperlinkDlg::ID_SELECT_ITEM).GetLabel(), "Other...");
                PressButton(dialog, wxID_OK);
                EXPECT_TRUE(dialog.IsModal());
                PressButton(dialog, CHyperlinkDlg::ID_SELECT_ITEM);
                EXPECT_EQ(Choice(dialog, CHyperlinkDlg::ID_ITEM_CHOICE).GetLabel(),
                          "Link to a database item: \"Other\"");
                PressButton(dialog, wxID_OK);
            });
        script.MessageBox(wxID_OK, "Calvanet");
        EditLinkFromMenu(5);
        EXPECT_EQ(script.Shown().at(1).message, "Please select an item.");
        EXPECT_EQ(RunOf(L"old").url, CreateKvLink_Jump(other));
    }
}

// An internal link that cannot be read: the error box comes while the dialog is built, which then opens
// with the web choice and empty boxes; Cancel keeps the link as it was.
TEST_F(HyperlinkDialogTest, UnreadableInternalLinkOpensEmpty)
{
    ASSERT_TRUE(ctrl->SetRtf(
        "{\\rtf1 see {\\field{\\*\\fldinst{HYPERLINK \"kvd://broken\"}}{\\fldrslt{old}}} now\\par}"));
    DialogScript script;
    script.MessageBox(wxID_OK, "Calvanet");
    script.Interact<CHyperlinkDlg>(
        [](CHyperlinkDlg& dialog)
        {
            EXPECT_TRUE(Choice(dialog, CHyperlinkDlg::ID_WEB_CHOICE).GetValue());
            EXPECT_EQ(Box(dialog, CHyperlinkDlg::ID_ADDRESS).GetValue(), "");
            EXPECT_EQ(Box(dialog, CHyperlinkDlg::ID_TITLE).GetValue(), "old");
            PressButton(dialog, wxID_CANCEL);
        });
    EditLinkFromMenu(5);
    EXPECT_EQ(script.Shown().at(0).message, "Calvanet cannot understand the link.");
    EXPECT_EQ(RunOf(L"old").url, L"kvd://broken");
}

// A selection over several paragraphs has no title box; the link shows the selected text as it was, its
// paragraphs kept.
TEST_F(HyperlinkDialogTest, SelectionOfSeveralLinesKeepsItsText)
{
    ASSERT_TRUE(ctrl->SetRtf("{\\rtf1 one \\{t\\\\o\\}\\par three\\par}"));
    DialogScript script;
    script.Interact<CHyperlinkDlg>(
        [](CHyperlinkDlg& dialog)
        {
            EXPECT_FALSE(Box(dialog, CHyperlinkDlg::ID_TITLE).IsShown());
            Box(dialog, CHyperlinkDlg::ID_ADDRESS).SetValue("http://example.org/");
            PressButton(dialog, wxID_OK);
        });
    ctrl->SetSelection(4, 15);
    ctrl->ShowLinkDialog();
    const RtfDocument doc = Document();
    EXPECT_EQ(RtfDocumentText(doc), L"one {t\\o}\nthree\n");
    ASSERT_EQ(doc.paragraphs.size(), 2u);
    EXPECT_EQ(doc.paragraphs[0].runs.back().text, L"{t\\o}");
    EXPECT_EQ(doc.paragraphs[0].runs.back().url, L"http://example.org/");
    EXPECT_EQ(doc.paragraphs[1].runs.front().text, L"three");
    EXPECT_EQ(doc.paragraphs[1].runs.front().url, L"http://example.org/");
}

// A shown text longer than a one-line box holds: the box shows its start, and the link made with it
// keeps the whole text.
TEST_F(HyperlinkDialogTest, ALongShownTextIsKeptWhole)
{
    const std::wstring word(100000, L'w');
    ASSERT_TRUE(ctrl->SetRtf("{\\rtf1 " + WideToUtf8(word) + "\\par}"));
    DialogScript script;
    script.Interact<CHyperlinkDlg>(
        [](CHyperlinkDlg& dialog)
        {
            Box(dialog, CHyperlinkDlg::ID_ADDRESS).SetValue("http://example.org/");
            PressButton(dialog, wxID_OK);
        });
    ctrl->SetSelection(0, static_cast<long>(word.size()));
    ctrl->ShowLinkDialog();
    const RtfDocument doc = Document();
    EXPECT_TRUE(RtfDocumentText(doc) == word + L"\n") << RtfDocumentText(doc).size();
    ASSERT_FALSE(doc.paragraphs.at(0).runs.empty());
    EXPECT_EQ(doc.paragraphs[0].runs[0].url, L"http://example.org/");
}

} // namespace
