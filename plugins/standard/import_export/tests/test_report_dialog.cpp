// The import report under the GUI harness: its rows and pictures, the advice of each kind, the dialog
// skipped when all it would show is advice turned off, the do-not-show box writing every kind on
// screen, nothing stored without the application key, and the links opened through the launcher.
#include <wx/checkbox.h>
#include <wx/hyperlink.h>
#include <wx/listctrl.h>

#include "dialog_script.h"
#include "helper_base.h"
#include "gui_pump.h"
#include "import_export_test_env.h"
#include "label_fit.h"
#include "recording_launcher.h"
#include "registry_store.h"
#include "report_dialog.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

class ReportDialogTest : public ImportExportTest
{
protected:
    // The base set-up has to come first, because the dialog takes mFrame as its parent.
    void SetUp() override
    {
        ImportExportTest::SetUp();
        mReport = new CReportDialog(mFrame, "Import report", &mHelper);
    }
    // The dialog goes before the base tears down what it was built on. Destroy() is the wxWidgets
    // way to end a window made with new; deleting it directly could leave events pending for it.
    void TearDown() override
    {
        mReport->Destroy();
        ImportExportTest::TearDown();
    }

    static std::vector<ReportEntry> Entries(const std::vector<std::pair<const char*, Results>>& files)
    {
        std::vector<ReportEntry> entries;
        for (const auto& [name, code] : files)
            entries.push_back(ReportEntry{wxString::FromUTF8(name), Result(code)});
        return entries;
    }

    // Reads the store directly under mRegKey, without the dialog's own preference functions or the
    // environment variable. It therefore tells whether a value is present, whichever it is, even
    // where those functions would answer false for lack of a key.
    bool Stored(int mode)
    {
        CRegistryStore* store = CRegistryStore::Open(Utf8ToWide(mRegKey));
        int32_t value = 0;
        return store && store->ReadInteger(PromptModeKey(mode), value) == REG_FOUND;
    }

    // Looks at the dialog's direct children and keeps their order, which the tests rely on when
    // they index the links. The pointers still belong to the dialog.
    std::vector<wxHyperlinkCtrl*> Links()
    {
        std::vector<wxHyperlinkCtrl*> links;
        for (wxWindow* child : mReport->GetChildren())
        {
            if (auto* link = dynamic_cast<wxHyperlinkCtrl*>(child))
                links.push_back(link);
        }
        return links;
    }

    // SetValue changes the box without sending an event, so the click is built by hand and carries
    // the new state as its integer. ProcessEvent runs the handler before returning, so the results
    // can be checked right after.
    void Tick(bool on)
    {
        mReport->GetDoNotShow()->SetValue(on);
        wxCommandEvent click(wxEVT_CHECKBOX, CReportDialog::kDoNotShowId);
        click.SetInt(on ? 1 : 0);
        mReport->GetEventHandler()->ProcessEvent(click);
    }

    // The dialog is given this object's address in SetUp, so it must live as long as the dialog
    // does.
    CHelperBase mHelper{&mDb};
    CReportDialog* mReport = nullptr;
};

TEST_F(ReportDialogTest, FailedFilesAreAlwaysShownWithTheirReasonAndNoAdvice)
{
    ASSERT_TRUE(mReport->Init({}, Entries({{"a.xyz", ERR_DATA_TYPE}, {"b.txt", ERR_FILE_READ}})));
    EXPECT_EQ(ReportRows(*mReport),
              (std::vector<std::pair<std::wstring, std::wstring>>{
                  {L"a.xyz", L"Unsupported data type."}, {L"b.txt", L"Could not read from file. "}}));
    wxListItem row;
    // GetItem fills in the row named by the id and just the fields named by the mask, so both are
    // set before the call.
    row.SetId(0);
    row.SetMask(wxLIST_MASK_IMAGE);
    ASSERT_TRUE(mReport->GetList()->GetItem(row));
    EXPECT_EQ(row.GetImage(), CReportDialog::kNotImportedPicture);
    EXPECT_EQ(mReport->GetAdvicePanel(), AdvicePanel::None);
    // No kind of advice on screen: the box stores nothing.
    Tick(true);
    for (int mode = 0; mode <= 4; ++mode)
        EXPECT_FALSE(Stored(mode)) << mode;
}

TEST_F(ReportDialogTest, EveryTextFitsItsControl)
{
    ASSERT_TRUE(mReport->Init(Entries({{"photo.jpg", RESULT_OK}}), Entries({{"b.txt", ERR_FILE_READ}})));
    // Sizes are final once the window has been shown and its events handled; measured earlier, the
    // labels could be compared with controls not yet laid out.
    mReport->Show();
    PumpEvents();
    const std::vector<std::string> cutOff = LabelsCutOff(*mReport);
    EXPECT_TRUE(cutOff.empty()) << (cutOff.empty() ? std::string() : cutOff.front());
    mReport->Hide();
}

TEST_F(ReportDialogTest, GenericAdviceTurnedOffSkipsTheDialog)
{
    // The preference is written before Init, which decides from it whether there is anything to
    // show. A picture alone gives just the generic kind, so turning that off makes Init return
    // false.
    CReportDialog::SetPreference_DoNotShowDialog(PROMPT_INDEX_GENERIC, true);
    EXPECT_FALSE(mReport->Init(Entries({{"photo.jpg", RESULT_OK}}), {}));
    // A failed file shows the report all the same.
    CReportDialog second(mFrame, "Import report", &mHelper);
    EXPECT_TRUE(second.Init(Entries({{"photo.jpg", RESULT_OK}}), Entries({{"x", ERR_FILE_READ}})));
    // The failure brings the report up, and the generic advice is then on it even though that kind
    // is turned off.
    EXPECT_EQ(second.GetAdvicePanel(), AdvicePanel::Generic);
}

TEST_F(ReportDialogTest, OneKindLeftOnShowsTheDownloadsWithTheLinkOfEachKind)
{
    // With PDF off and Office on, the kind left on shows the dialog. The panel then holds both
    // links, the one for the turned-off kind included.
    CReportDialog::SetPreference_DoNotShowDialog(PROMPT_INDEX_PDF, true);
    ASSERT_TRUE(mReport->Init(Entries({{"a.pdf", RESULT_OK}, {"b.docx", RESULT_OK}}), {}));
    EXPECT_EQ(mReport->GetAdvicePanel(), AdvicePanel::Downloads);
    const std::vector<wxHyperlinkCtrl*> links = Links();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0]->GetLabel(), "Get indexing component for Adobe PDF files");

    // The launcher is in place before the click, so that the address ends up in its records and
    // can be compared with the link's own.
    RecordingLauncher launcher;
    wxHyperlinkEvent click(links[1], links[1]->GetId(), links[1]->GetURL());
    links[1]->GetEventHandler()->ProcessEvent(click);
    ASSERT_EQ(launcher.Records().size(), 1u);
    EXPECT_EQ(launcher.Records()[0].target, links[1]->GetURL().ToStdWstring());
}

TEST_F(ReportDialogTest, BoxWritesEveryKindOnScreenAtEachClick)
{
    ASSERT_TRUE(
        mReport->Init(Entries({{"a.pdf", RESULT_OK}, {"b.pdf", RESULT_OK}, {"c.xls", RESULT_OK}}), {}));
    // Two PDF files give mode 2 twice and the spreadsheet gives 3. The box works on this list, so
    // the generic kind, which is not in it, keeps its value.
    EXPECT_EQ(mReport->GetPromptModes(), (std::vector<int>{2, 2, 3}));
    Tick(true);
    EXPECT_TRUE(CReportDialog::GetPreference_DoNotShowDialog(PROMPT_INDEX_PDF));
    EXPECT_TRUE(CReportDialog::GetPreference_DoNotShowDialog(PROMPT_INDEX_OFFICE));
    EXPECT_FALSE(CReportDialog::GetPreference_DoNotShowDialog(PROMPT_INDEX_GENERIC));
    // Clearing the box writes too: the values set by the first click are turned back for both
    // kinds.
    Tick(false);
    EXPECT_FALSE(CReportDialog::GetPreference_DoNotShowDialog(PROMPT_INDEX_PDF));
    EXPECT_FALSE(CReportDialog::GetPreference_DoNotShowDialog(PROMPT_INDEX_OFFICE));
}

TEST_F(ReportDialogTest, WithoutTheApplicationKeyNothingIsReadOrStored)
{
    // Stored while the key is still known, so that the false answer further down shows that
    // reading has stopped and not that the value was missing.
    CReportDialog::SetPreference_DoNotShowDialog(PROMPT_INDEX_GENERIC, true);
    unsetenv("KorvelRegKey");
    CReportDialog::SetPreference_DoNotShowDialog(PROMPT_INDEX_PDF, true);
    EXPECT_FALSE(CReportDialog::GetPreference_DoNotShowDialog(PROMPT_INDEX_GENERIC));
    // With no preference readable, no advice counts as turned off, and the report is shown
    // although the generic kind is stored as off.
    EXPECT_TRUE(mReport->Init(Entries({{"photo.jpg", RESULT_OK}}), {}));
    // The variable is put back before the last checks: the PDF setting made without it was
    // dropped, not kept for later, and the generic one came through unchanged.
    setenv("KorvelRegKey", mRegKey.c_str(), 1);
    EXPECT_FALSE(Stored(PROMPT_INDEX_PDF));
    EXPECT_TRUE(CReportDialog::GetPreference_DoNotShowDialog(PROMPT_INDEX_GENERIC));
}

TEST_F(ReportDialogTest, ShownModallyAndClosedWithOk)
{
    ASSERT_TRUE(mReport->Init(Entries({{"photo.jpg", RESULT_OK}}), {}));
    // ShowModal does not return until the dialog closes, so the script that presses OK has to be
    // set up before it.
    DialogScript script;
    script.Interact<CReportDialog>([](CReportDialog& dialog) { PressButton(dialog, wxID_OK); },
                                   "Import report");
    EXPECT_EQ(mReport->ShowModal(), wxID_OK);
}

} // namespace
