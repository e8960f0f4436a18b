// The module's option pages under the GUI harness on the host's real settings store, with korvel.kvp
// loaded by the host's plug-in manager: the pages the module hands to the settings dialog and their
// order, what they show with nothing stored and with stored values, OK storing what they show, a page
// closed without OK storing nothing, and a table of settings against what their readers then do.
#include <wx/filedlg.h>
#include <wx/fontpicker.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "config_pages.h"
#include "dialog_script.h"
#include "email_document.h"
#include "file_preferences.h"
#include "file_renderer.h"
#include "files_importer.h"
#include "import_export_test_env.h"
#include "loopback_server.h"
#include "parallel_downloader.h"
#include "registry_store.h"
#include "rtf_ctrl.h"
#include "rtf_renderer.h"
#include "settings.h"
#include "text_renderer_base.h"
#include "webpage_test_env.h"

namespace Korvel::Testing
{

// The application as the host gives it to the module: its settings are the host's store.
class CRealSettingsApplication : public CTestApplication
{
public:
    using CTestApplication::CTestApplication;
    // Pages, documents and views given this application therefore read and write the same
    // CSettings object that the fixture uses directly.
    ISettings* GetSettings() override { return &mSettings; }
    CSettings mSettings;
};

// Fixture for page tests. Its members are public because the lambdas in kReaderCases are not
// members and work through a ConfigPagesTest reference; the using-declarations reopen mDb and
// mFrame for the same reason. Pages made through Make are listed in mPages until Close takes them
// out, so a page is destroyed once, either there or in TearDown.
class ConfigPagesTest : public ImportExportTest
{
public:
    using ImportExportTest::mDb;
    using ImportExportTest::mFrame;

    void SetUp() override
    {
        ImportExportTest::SetUp();
        // mReal is constructed together with the fixture, before SetUp runs, so it gets the
        // plug-in manager here, once the base set-up is done.
        mReal.mManager = mManager;
    }
    void TearDown() override
    {
        // Pages still listed are destroyed before the base tear-down, because mFrame is their
        // parent window. This also covers a test that a failed ASSERT ended before it closed its
        // pages.
        for (IConfigPage* page : mPages)
            page->Destroy();
        mPages.clear();
        ImportExportTest::TearDown();
    }

    ConfigPageInitStruct PageInit()
    {
        // The same structure serves both ways of making a page: Make passes it to a constructor,
        // and the first test passes it to the module's own query.
        ConfigPageInitStruct init;
        init.mApplication = &mReal;
        init.mParent = mFrame;
        init.mId = wxID_ANY;
        return init;
    }
    template <class T> T* Make()
    {
        ConfigPageInitStruct init = PageInit();
        T* page = new T(&init);
        // Listing the page here lets a test leave it open: TearDown destroys whatever is still in
        // the list.
        mPages.push_back(page);
        return page;
    }
    // Closes a page as Cancel does: no OnOk.
    void Close(IConfigPage* page)
    {
        // The page leaves the list before it is destroyed; otherwise TearDown would call Destroy a
        // second time on a deleted window.
        mPages.erase(std::remove(mPages.begin(), mPages.end(), page), mPages.end());
        page->Destroy();
        PumpEvents();
    }
    template <class T> void OkAndClose(T* page)
    {
        // An EXPECT does not return, so the page is closed even when OnOk reports failure. The
        // caller's pointer is dead afterwards, and tests that go on make a new page, which also
        // shows what was really stored.
        EXPECT_TRUE(page->OnOk());
        Close(page);
    }

    static std::wstring Key(const wchar_t* typeId, const wchar_t* name)
    {
        return PluginSettingKey(typeId, name);
    }
    // The stored integer of a settings key, or "missing".
    std::string StoredLong(const std::wstring& key)
    {
        int32_t value = 0;
        // Reads the host's store directly instead of through CSettings, which makes a value that
        // is absent distinguishable from one that equals its default. A store that cannot be
        // opened also counts as "missing".
        CRegistryStore* store = CRegistryStore::Open(Utf8ToWide(mRegKey));
        if (!store || store->ReadInteger(key, value) != REG_FOUND)
            return "missing";
        // Text lets one comparison cover both outcomes: a stored 20 gives "20", an absent value
        // gives "missing".
        return std::to_string(value);
    }
    // A failed ASSERT here returns from Store only; the calling test is marked as failed but runs
    // on.
    void Store(const std::wstring& key, long value) { ASSERT_TRUE(mReal.mSettings.WriteLong(key, value)); }

    static void Click(wxCheckBox* box, bool on)
    {
        // wxCheckBox::SetValue sends no event, so the checkbox event is built and sent by hand
        // below. Without it the box would change but the page's handlers, such as the one enabling
        // the e-mail index box, would not run.
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(on ? 1 : 0);
        // ProcessEvent runs the handlers before it returns, so a test may check the dependent
        // controls right after Click.
        box->GetEventHandler()->ProcessEvent(event);
    }
    static void Select(wxRadioButton* button)
    {
        // As with the checkbox, setting the value sends no event. It does clear the other buttons
        // of the same radio group, so a test does not have to unselect the previous choice.
        button->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
        event.SetEventObject(button);
        event.SetInt(1);
        button->GetEventHandler()->ProcessEvent(event);
    }

    // Imports a file of that name and text as a plain-text item; the item's title.
    std::wstring ImportedPlainTitle(const std::string& name)
    {
        WriteFile(mDir.File(name), "x");
        // The item starts with the title "-", so a title read back as "minutes.txt" or "minutes"
        // can only come from the import.
        const uint32_t id = AddItem(L"-", kTypePlainText);
        DocumentInitStruct init;
        init.mApplication = &mReal;
        init.mItemId = id;
        CPlainTextDocument document(&init);
        EXPECT_FALSE(IsError(document.Import(wxString::FromUTF8(mDir.File(name)))));
        // The title is read back from the database and not from the document object, so the import
        // must have saved it.
        return Read(id).KeyText_();
    }

    // Imports a message with one text attachment as an e-mail item: its child items and whether the
    // attachment's words are in the message's full text.
    std::string ImportedEmail()
    {
        // A reader case calls this twice in one test, before and after the page's OK, and the
        // counter gives each message its own file: m1.eml, then m2.eml.
        static int count = 0;
        const std::string path = mDir.File("m" + std::to_string(++count) + ".eml");
        // The word "zebrafish" stands in the attachment but not in the subject or the body, so
        // finding it in the item's full text proves that the attachment was indexed.
        WriteFile(path, "From: d@example.org\r\nSubject: One file\r\nMIME-Version: 1.0\r\n"
                        "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n"
                        "--XX\r\nContent-Type: text/plain\r\n\r\nsee attached\r\n"
                        "--XX\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; "
                        "filename=\"notes.txt\"\r\n\r\nzebrafish minutes\r\n--XX--\r\n");
        const uint32_t id = AddItem(L"-", kTypeEmail);
        DocumentInitStruct init;
        init.mApplication = &mReal;
        init.mItemId = id;
        CEmailDocument document(&init);
        EXPECT_EQ(document.Load().mResult, RESULT_OK);
        EXPECT_EQ(document.Import(wxString::FromUTF8(path)).mResult, RESULT_OK);
        std::set<uint32_t> children;
        mDb.GetChildren(id, children, 1);
        const bool indexed = Read(id).FullText_().find(L"zebrafish") != std::wstring::npos;
        // Both effects go into one string, for example "children:1 text:off" for an attachment
        // kept as a child item and not indexed.
        return "children:" + std::to_string(children.size()) + " text:" + (indexed ? "on" : "off");
    }

    // The downloader's log line for one object with the stored settings.
    std::string DownloaderLimits()
    {
        LoopbackHttpServer server(true);
        server.Set("/a", "a");
        // The capture has to exist before the downloader starts, or the line with the limits would
        // be missed.
        LogCapture log;
        CParallelDownloader downloader(nullptr, &mReal.mSettings);
        downloader.AddDownload(
            CFilePair{wxString::FromUTF8(server.Url("/a")), wxString::FromUTF8(mDir.File("a"))});
        EXPECT_TRUE(downloader.Start());
        const std::string text = log.Text();
        const size_t at = text.find("numthreads=");
        // Cuts from "numthreads=" to the end of that line. If no newline follows, npos minus the
        // position is still a large count and substr stops at the end of the text. A log without
        // the marker gives an empty string, which matches no expected value in the table.
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    }

    // mDb belongs to a base class and so already exists when this member is initialised with its
    // address.
    CRealSettingsApplication mReal{&mDb};
    // Pages not yet closed, in the order they were made. The pointers do not own the windows in
    // the C++ sense; removal from here goes with a call to Destroy.
    std::vector<IConfigPage*> mPages;
};

namespace
{

TEST_F(ConfigPagesTest, TheModuleHandsTheFivePagesInOrder)
{
    ConfigPageInitStruct init = PageInit();
    std::vector<IConfigPage*> pages;
    // The pages come from the loaded module through the manager, not from Make, so this checks
    // what the settings dialog would receive.
    mManager->QueryConfigPages(&init, &pages);
    std::vector<wxString> titles;
    for (IConfigPage* page : pages)
    {
        titles.push_back(page->GetTitle());
        EXPECT_EQ(page->GetParent(), mFrame);
        // The module leaves these pages to the caller, so they join the list that TearDown
        // destroys.
        mPages.push_back(page);
    }
    // Comparing whole vectors checks the number of pages and their order together with the titles.
    EXPECT_EQ(titles, (std::vector<wxString>{"File items", "Rich text items", "Web pages", "Email messages",
                                             "Import"}));
}

TEST_F(ConfigPagesTest, NothingStoredShowsTheDefaults)
{
    auto* files = Make<CConfigPage_FileItems>();
    EXPECT_TRUE(files->GetReportBox()->GetValue());
    EXPECT_FALSE(files->GetPreviewBox()->GetValue());
    EXPECT_FALSE(files->GetEditBox()->GetValue());
    EXPECT_TRUE(files->GetWarnBox()->GetValue());

    auto* rich = Make<CConfigPage_RichTextItems>();
    EXPECT_TRUE(rich->GetUrlBox()->GetValue());
    EXPECT_TRUE(rich->GetLargeImageBox()->GetValue());
    const wxFont font = rich->GetFontPicker()->GetSelectedFont();
    EXPECT_EQ(font.GetPointSize(), 11);
    EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_NORMAL);

    auto* import = Make<CConfigPage_Import>();
    EXPECT_EQ(import->GetPlainTextPatterns()->GetValue(), CPlainTextDocument::GetSupportedExtensions());
    // The comparison above would also hold if both sides were empty; this makes sure that the
    // default list has real content.
    EXPECT_NE(import->GetPlainTextPatterns()->GetValue().Find("*.txt"), wxNOT_FOUND);
    EXPECT_NE(import->GetIgnorePatterns()->GetValue().Find(".git"), wxNOT_FOUND);
    EXPECT_TRUE(import->GetExtensionBox()->GetValue());

    auto* email = Make<CConfigPage_Email>();
    EXPECT_TRUE(email->GetKeepButton()->GetValue());
    EXPECT_FALSE(email->GetStoreBox()->GetValue());
    EXPECT_FALSE(email->GetIndexBox()->GetValue());
    // The index box depends on the store box: with attachments not stored inline there is nothing
    // to index, so it is unticked and also disabled.
    EXPECT_FALSE(email->GetIndexBox()->IsEnabled());
    EXPECT_TRUE(email->GetChildrenBox()->GetValue());

    auto* web = Make<CConfigPage_HTML>();
    std::vector<int> spins;
    for (size_t i = 0; i < 4; ++i)
        spins.push_back(web->GetSpin(i)->GetValue());
    // The spin order is page timeout, connect timeout, receive timeout, thread count, the same
    // order as WebPageSpinRules. Other tests here rely on these indexes, with 3 for the threads.
    EXPECT_EQ(spins, (std::vector<int>{15, 4, 4, 12}));
    EXPECT_FALSE(web->GetJavaScriptBox()->GetValue());
    EXPECT_FALSE(web->GetFramesBox()->GetValue());
}

TEST_F(ConfigPagesTest, StoredValuesShowAndOkStoresThemUnchanged)
{
    // Every value stored here differs from its default (45 against 15, 20 against 12, and so on),
    // so a page that ignored the store and showed defaults would fail.
    Store(Key(kTypeHtml, L"DownloadTimeoutHTML"), 45);
    Store(Key(kTypeHtml, L"ConnectTimeout"), 9);
    Store(Key(kTypeHtml, L"ReceiveTimeout"), 13);
    Store(Key(kTypeHtml, L"DownloadThreads"), 20);
    Store(Key(kTypeEmail, L"KeepAttachmentsInline"), 1);
    Store(Key(kTypeEmail, L"IndexAttachmentsKeptInline"), 1);
    Store(Key(kTypeEmail, L"AddAttachmentsAsChildren"), 0);
    Store(Key(kTypeRtf, L"UrlAutoDetect"), 0);
    Store(Key(kTypeImportFiles, L"ExtensionInTitle"), 0);
    // The file-item preferences are set through CFileRenderer, because they are not kept under the
    // plug-in keys that Key builds.
    CFileRenderer::SetPreference(FILE_PREF_AUTO_PREVIEW, 1);
    CFileRenderer::SetPreference(FILE_PREF_WARN_OPEN, 0);

    auto* web = Make<CConfigPage_HTML>();
    std::vector<int> spins;
    for (size_t i = 0; i < 4; ++i)
        spins.push_back(web->GetSpin(i)->GetValue());
    // The thread count runs to 29: a stored 20 is shown as 20, not cut to 15.
    EXPECT_EQ(spins, (std::vector<int>{45, 9, 13, 20}));
    EXPECT_EQ(web->GetSpin(3)->GetMax(), 29);
    auto* email = Make<CConfigPage_Email>();
    EXPECT_TRUE(email->GetKeepButton()->GetValue());
    EXPECT_TRUE(email->GetStoreBox()->GetValue());
    EXPECT_TRUE(email->GetIndexBox()->GetValue());
    EXPECT_TRUE(email->GetIndexBox()->IsEnabled());
    EXPECT_FALSE(email->GetChildrenBox()->GetValue());
    auto* rich = Make<CConfigPage_RichTextItems>();
    EXPECT_FALSE(rich->GetUrlBox()->GetValue());
    auto* import = Make<CConfigPage_Import>();
    EXPECT_FALSE(import->GetExtensionBox()->GetValue());
    auto* files = Make<CConfigPage_FileItems>();
    EXPECT_TRUE(files->GetPreviewBox()->GetValue());
    EXPECT_FALSE(files->GetWarnBox()->GetValue());

    OkAndClose(web);
    OkAndClose(email);
    OkAndClose(rich);
    OkAndClose(import);
    OkAndClose(files);
    // These reads go to the store after the pages are gone, so they show what OK wrote and not
    // what a control still holds. A page that clamped or reset a value on OK would fail here.
    EXPECT_EQ(StoredLong(Key(kTypeHtml, L"DownloadThreads")), "20");
    EXPECT_EQ(StoredLong(Key(kTypeHtml, L"DownloadTimeoutHTML")), "45");
    EXPECT_EQ(StoredLong(Key(kTypeHtml, L"ConnectTimeout")), "9");
    EXPECT_EQ(StoredLong(Key(kTypeHtml, L"ReceiveTimeout")), "13");
    EXPECT_EQ(StoredLong(Key(kTypeEmail, L"KeepAttachmentsInline")), "1");
    EXPECT_EQ(StoredLong(Key(kTypeEmail, L"IndexAttachmentsKeptInline")), "1");
    EXPECT_EQ(StoredLong(Key(kTypeEmail, L"AddAttachmentsAsChildren")), "0");
    EXPECT_EQ(StoredLong(Key(kTypeRtf, L"UrlAutoDetect")), "0");
    EXPECT_EQ(StoredLong(Key(kTypeImportFiles, L"ExtensionInTitle")), "0");
    EXPECT_EQ(CFileRenderer::GetPreference(FILE_PREF_AUTO_PREVIEW), 1);
    EXPECT_EQ(CFileRenderer::GetPreference(FILE_PREF_WARN_OPEN), 0);
}

TEST_F(ConfigPagesTest, ClosingWithoutOkStoresNothing)
{
    Store(Key(kTypeHtml, L"DownloadThreads"), 20);
    auto* web = Make<CConfigPage_HTML>();
    // SetValue on the spin control is enough, since the page's value would be taken from the
    // control on OK; no OK follows in this test.
    web->GetSpin(3)->SetValue(3);
    auto* email = Make<CConfigPage_Email>();
    Select(email->GetDiscardButton());
    auto* import = Make<CConfigPage_Import>();
    // Taken before the field is edited, so that the check after closing compares with the list
    // that was in force.
    const wxString patterns = CPlainTextDocument::GetSupportedExtensions();
    import->GetPlainTextPatterns()->ChangeValue("*.md");
    Click(import->GetExtensionBox(), false);
    auto* files = Make<CConfigPage_FileItems>();
    Click(files->GetPreviewBox(), true);
    Click(files->GetReportBox(), false);
    auto* rich = Make<CConfigPage_RichTextItems>();
    Click(rich->GetUrlBox(), false);
    // The loop runs over a copy because Close erases from mPages, which would invalidate the
    // iterators of a loop over the list itself.
    for (IConfigPage* page : std::vector<IConfigPage*>(mPages))
        Close(page);

    EXPECT_EQ(StoredLong(Key(kTypeHtml, L"DownloadThreads")), "20");
    // This test does not write this value itself. The expected "1" is the default; if the discard
    // choice had been stored, it would read "0". The same holds for the title and URL settings
    // below.
    EXPECT_EQ(StoredLong(Key(kTypeEmail, L"AddAttachmentsAsChildren")), "1");
    EXPECT_EQ(CPlainTextDocument::GetSupportedExtensions(), patterns);
    EXPECT_EQ(StoredLong(Key(kTypeImportFiles, L"ExtensionInTitle")), "1");
    EXPECT_EQ(StoredLong(Key(kTypeRtf, L"UrlAutoDetect")), "1");
    EXPECT_EQ(CFileRenderer::GetPreference(FILE_PREF_AUTO_PREVIEW), 0);
    // The file-item values live in the application key directly: nothing was written there.
    EXPECT_EQ(StoredLong(L"Plugins/" + std::wstring(kTypeFile) + L"/AutoPreview"), "missing");
}

TEST_F(ConfigPagesTest, APatternFieldTakesAtMost500Characters)
{
    auto* import = Make<CConfigPage_Import>();
    for (wxTextCtrl* field : {import->GetPlainTextPatterns(), import->GetIgnorePatterns()})
    {
        // Empties the default patterns first, so the counts below start from zero. ChangeValue
        // does this without sending a text event.
        field->ChangeValue(wxString());
        field->AppendText(wxString('a', 499));
        EXPECT_EQ(field->GetValue().length(), 499u);
        // With 499 characters present there is room for one of these three: "b" makes 500, and
        // "cd" must be dropped.
        field->AppendText("bcd");
        PumpEvents();
        EXPECT_EQ(field->GetValue(), wxString('a', 499) + "b");
    }
}

TEST_F(ConfigPagesTest, StoredPatternsLongerThanTheTypingLimitShowWholeAndOkKeepsThem)
{
    // Normalising keeps the pattern that passes 500 characters, so the stored text is longer.
    wxString many;
    // One hundred patterns of seven characters each, counting the space, make 700 characters, well
    // past the limit of 500.
    for (int i = 100; i < 200; ++i)
        many += wxString::Format("*.e%d ", i);
    CPlainTextDocument::SetSupportedExtensions(many);
    CFilesImporter::SetIgnoredFilesAndDirectories(many);
    const wxString plain = CPlainTextDocument::GetSupportedExtensions();
    const wxString ignored = CFilesImporter::GetIgnoredFilesAndDirectories();
    // The test means nothing unless the stored texts really exceed the limit, so a shorter result
    // stops it here.
    ASSERT_GT(plain.length(), 500u);
    ASSERT_GT(ignored.length(), 500u);
    auto* import = Make<CConfigPage_Import>();
    EXPECT_EQ(import->GetPlainTextPatterns()->GetValue(), plain);
    // Typing does not make it longer still.
    import->GetIgnorePatterns()->AppendText(" *.x");
    PumpEvents();
    EXPECT_EQ(import->GetIgnorePatterns()->GetValue(), ignored);
    OkAndClose(import);
    // Equality after OK shows two things: the field did not cut the text to 500 characters, and
    // storing an already normalised list leaves it as it was.
    EXPECT_EQ(CPlainTextDocument::GetSupportedExtensions(), plain);
    EXPECT_EQ(CFilesImporter::GetIgnoredFilesAndDirectories(), ignored);
}

TEST_F(ConfigPagesTest, UntickingTheReportBoxKeepsTheSuppressionsAndTickingClearsAllFive)
{
    // One kind turned off out of five is enough to show the report box unticked.
    CReportDialog::SetPreference_DoNotShowDialog(PROMPT_INDEX_PDF, true);
    auto* files = Make<CConfigPage_FileItems>();
    EXPECT_FALSE(files->GetReportBox()->GetValue());
    OkAndClose(files);
    // The box was not touched, so OK with it unticked must leave the single suppression in place
    // and not treat "unticked" as a reset.
    EXPECT_TRUE(CReportDialog::GetPreference_DoNotShowDialog(PROMPT_INDEX_PDF));

    // Unticking with every kind shown turns none of them off.
    files = Make<CConfigPage_FileItems>();
    // Ticking and pressing OK clears the PDF suppression left from the first part. The next page
    // then opens ticked and can be unticked, which is the case under test.
    Click(files->GetReportBox(), true);
    OkAndClose(files);
    files = Make<CConfigPage_FileItems>();
    EXPECT_TRUE(files->GetReportBox()->GetValue());
    Click(files->GetReportBox(), false);
    OkAndClose(files);
    for (int mode = 0; mode < kReportModeCount; ++mode)
        EXPECT_FALSE(CReportDialog::GetPreference_DoNotShowDialog(mode)) << mode;

    // Now all kinds are turned off, so the tick has to clear every one of them and not just the
    // PDF kind used above.
    for (int mode = 0; mode < kReportModeCount; ++mode)
        CReportDialog::SetPreference_DoNotShowDialog(mode, true);
    files = Make<CConfigPage_FileItems>();
    Click(files->GetReportBox(), true);
    OkAndClose(files);
    for (int mode = 0; mode < kReportModeCount; ++mode)
        EXPECT_FALSE(CReportDialog::GetPreference_DoNotShowDialog(mode)) << mode;
}

TEST_F(ConfigPagesTest, EmailChoicesEnableAndReadBackAsStored)
{
    auto* email = Make<CConfigPage_Email>();
    Click(email->GetStoreBox(), true);
    EXPECT_TRUE(email->GetIndexBox()->IsEnabled());
    Click(email->GetIndexBox(), true);
    // Unticking the store box must also untick the index box, not merely disable it; a hidden tick
    // would otherwise be stored on OK.
    Click(email->GetStoreBox(), false);
    EXPECT_FALSE(email->GetIndexBox()->GetValue());
    EXPECT_FALSE(email->GetIndexBox()->IsEnabled());

    Select(email->GetDiscardButton());
    // The casts give the list a single element type, which the loop over a braced list needs.
    for (wxCheckBox* box :
         {static_cast<wxCheckBox*>(email->GetStoreBox()), static_cast<wxCheckBox*>(email->GetIndexBox()),
          static_cast<wxCheckBox*>(email->GetChildrenBox())})
    {
        EXPECT_FALSE(box->GetValue());
        EXPECT_FALSE(box->IsEnabled());
    }
    OkAndClose(email);
    for (const wchar_t* name :
         {L"KeepAttachmentsInline", L"IndexAttachmentsKeptInline", L"AddAttachmentsAsChildren"})
        EXPECT_EQ(StoredLong(Key(kTypeEmail, name)), "0") << WideToUtf8(name);
    // Three stored zeros are what a discard looks like, so the new page must come up with the
    // discard button selected.
    email = Make<CConfigPage_Email>();
    EXPECT_TRUE(email->GetDiscardButton()->GetValue());

    // Keep with neither box ticked is a discard when read back.
    Select(email->GetKeepButton());
    // Going back to keep enables the boxes again but does not restore the ticks that the discard
    // removed.
    EXPECT_TRUE(email->GetStoreBox()->IsEnabled());
    EXPECT_FALSE(email->GetChildrenBox()->GetValue());
    OkAndClose(email);
    // There is no separate stored flag for the keep button. Keep with nothing ticked stores the
    // same three zeros as discard, so the choice cannot survive a reopen.
    email = Make<CConfigPage_Email>();
    EXPECT_TRUE(email->GetDiscardButton()->GetValue());
}

TEST_F(ConfigPagesTest, WithoutTheApplicationKeyTheRegistryValuesShowDefaultsAndOkStoresNone)
{
    setenv("KorvelRegKey", "", 1);
    auto* files = Make<CConfigPage_FileItems>();
    EXPECT_TRUE(files->GetReportBox()->GetValue());
    EXPECT_TRUE(files->GetWarnBox()->GetValue());
    // Both boxes are moved away from their defaults, so a value that was stored after all would
    // show up in the checks after OK.
    Click(files->GetPreviewBox(), true);
    Click(files->GetWarnBox(), false);
    OkAndClose(files);
    // OnOk still has to return true here, as OkAndClose checks, although the values read back are
    // the defaults 0 and 1.
    EXPECT_EQ(CFileRenderer::GetPreference(FILE_PREF_AUTO_PREVIEW), 0);
    EXPECT_EQ(CFileRenderer::GetPreference(FILE_PREF_WARN_OPEN), 1);
    // The environment belongs to the whole process, so the fixture's key is put back for the
    // tear-down and for later tests. The checks above are EXPECTs, which do not return early and
    // so cannot skip this line.
    setenv("KorvelRegKey", mRegKey.c_str(), 1);
    EXPECT_EQ(StoredLong(L"Plugins/" + std::wstring(kTypeFile) + L"/WarnOpen"), "missing");
}

// The rich-text view asks before inserting a large picture while the page's box is ticked, and inserts
// it at once after the box was unticked and OK pressed.
TEST_F(ConfigPagesTest, TheLargeImageBoxDecidesWhetherTheRichTextViewAsks)
{
    const std::string picture = mDir.File("large.png");
    // wxWidgets starts with the BMP handler alone; without this call the PNG could not be written.
    wxInitAllImageHandlers();
    wxImage large(400, 300);
    ASSERT_TRUE(large.SaveFile(wxString::FromUTF8(picture), wxBITMAP_TYPE_PNG));
    const uint32_t id = AddItem(L"Letter", kTypeRtf);
    // Each run makes its own view, so the second one is created after the page's OK and meets the
    // changed setting.
    const auto insert = [&](bool asked)
    {
        RendererInitStruct init;
        init.mApplication = &mReal;
        init.mItemId = id;
        init.mParent = mFrame;
        init.mId = wxID_ANY;
        init.mSize = mFrame->GetClientSize();
        auto* view = new CRtfRenderer(&init);
        EXPECT_EQ(view->Load().mResult, RESULT_OK);
        {
            // The dialogs are modal, so the answers must be scripted before RunCommand, which
            // returns only when they are closed.
            DialogScript script;
            script.Interact<wxFileDialog>([&](wxFileDialog& chooser)
                                          { AcceptChooser(chooser, wxString::FromUTF8(picture)); });
            if (asked)
                script.MessageBox(wxID_YES, "Insert an image");
            view->RunCommand(CMD_INSERT_PICTURE);
            // Two dialogs mean the file chooser and the question, one means the chooser alone. The
            // count catches a question that was asked although none was expected, and the reverse.
            EXPECT_EQ(script.Shown().size(), asked ? 2u : 1u);
        }
        // The picture must go in either way: after the answer Yes, and without any question.
        EXPECT_TRUE(view->IsDirty());
        view->Destroy();
        PumpEvents();
    };
    insert(true);
    auto* page = Make<CConfigPage_RichTextItems>();
    Click(page->GetLargeImageBox(), false);
    OkAndClose(page);
    insert(false);
}

// One row: what the user does on a page before OK, what the setting's reader does, before and after.
struct ReaderCase
{
    // Also used for the test's name, so two rows must still differ once other characters have
    // become underscores.
    const char* name;
    std::function<void(ConfigPagesTest&)> prepare; // what is stored before; may be empty
    std::function<void(ConfigPagesTest&)> change;  // makes the page, changes it, presses OK
    // Gives the observed behaviour as text. It runs twice in one fixture, before and after the
    // change, so it must not depend on anything its first run left behind.
    std::function<std::string(ConfigPagesTest&)> reader;
    std::string before;
    std::string after;
};

// ConfigPagesTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second testing::Test base.
class ConfigPageReaders : public ConfigPagesTest, public testing::WithParamInterface<ReaderCase>
{
};

TEST_P(ConfigPageReaders, OkChangesWhatTheReaderDoes)
{
    // Most rows pass nullptr here, and calling an empty std::function throws.
    if (GetParam().prepare)
        GetParam().prepare(*this);
    // The value before the change is checked too, so a reader that gives the same answer whatever
    // is stored cannot pass.
    EXPECT_EQ(GetParam().reader(*this), GetParam().before);
    GetParam().change(*this);
    EXPECT_EQ(GetParam().reader(*this), GetParam().after);
}

std::string Flag(bool on)
{
    return on ? "on" : "off";
}

template <class T> T* Page(ConfigPagesTest& test)
{
    return test.Make<T>();
}

// The table is built during static initialisation, before any fixture exists. That is why the
// lambdas capture nothing and get the running test as an argument.
const ReaderCase kReaderCases[] = {
    {"AutoPreview", nullptr,
     [](ConfigPagesTest& t)
     {
         auto* page = Page<CConfigPage_FileItems>(t);
         t.Click(page->GetPreviewBox(), true);
         t.OkAndClose(page);
     },
     [](ConfigPagesTest&) { return Flag(CFileRenderer::GetPreference(FILE_PREF_AUTO_PREVIEW) != 0); }, "off",
     "on"},
    {"AutoEdit", nullptr,
     [](ConfigPagesTest& t)
     {
         auto* page = Page<CConfigPage_FileItems>(t);
         t.Click(page->GetEditBox(), true);
         t.OkAndClose(page);
     },
     [](ConfigPagesTest&) { return Flag(CFileRenderer::GetPreference(FILE_PREF_AUTO_EDIT) != 0); }, "off",
     "on"},
    {"WarnOpen", nullptr,
     [](ConfigPagesTest& t)
     {
         auto* page = Page<CConfigPage_FileItems>(t);
         t.Click(page->GetWarnBox(), false);
         t.OkAndClose(page);
     },
     [](ConfigPagesTest&) { return Flag(CFileRenderer::GetPreference(FILE_PREF_WARN_OPEN) != 0); }, "on",
     "off"},
    {"DontShowReportPdf",
     [](ConfigPagesTest&) { CReportDialog::SetPreference_DoNotShowDialog(PROMPT_INDEX_PDF, true); },
     [](ConfigPagesTest& t)
     {
         auto* page = Page<CConfigPage_FileItems>(t);
         // The prepare step turned the PDF kind off, so the page opens with this box unticked and
         // the tick is a real change that clears the suppression.
         t.Click(page->GetReportBox(), true);
         t.OkAndClose(page);
     },
     [](ConfigPagesTest&)
     {
         // The report's own decision for a PDF without text: skipped while its kind is turned off.
         const bool shown =
             ShouldShowReport(false, {PROMPT_INDEX_PDF},
                              [](int mode) { return CReportDialog::GetPreference_DoNotShowDialog(mode); });
         return std::string(shown ? "report shown" : "report skipped");
     },
     "report skipped", "report shown"},
    {"DefaultFont", nullptr,
     [](ConfigPagesTest& t)
     {
         auto* page = Page<CConfigPage_RichTextItems>(t);
         // Starts from the font shown and changes size and weight only, so the face stays a valid
         // one. The reader then goes from "11" to "17 bold".
         wxFont font = page->GetFontPicker()->GetSelectedFont();
         font.SetPointSize(17);
         font.SetWeight(wxFONTWEIGHT_BOLD);
         page->GetFontPicker()->SetSelectedFont(font);
         t.OkAndClose(page);
     },
     [](ConfigPagesTest& t)
     {
         const wxFont font = CTextRendererBase::GetDefaultFont(&t.mReal.mSettings);
         return std::to_string(font.GetPointSize()) + (font.GetWeight() == wxFONTWEIGHT_BOLD ? " bold" : "");
     },
     "11", "17 bold"},
    {"UrlAutoDetect", nullptr,
     [](ConfigPagesTest& t)
     {
         auto* page = Page<CConfigPage_RichTextItems>(t);
         t.Click(page->GetUrlBox(), false);
         t.OkAndClose(page);
     },
     [](ConfigPagesTest& t)
     {
         // A new control is built from the settings on each call, because the question is what a
         // view opened after OK would do. It is a local object and leaves its parent frame when
         // the lambda ends.
         RichEdit::CRtfCtrl ctrl(t.mFrame, wxID_ANY, &t.mDb, &t.mReal, wxString(),
                                 MakeRichEditSettings(&t.mReal.mSettings));
         return Flag(ctrl.IsUrlDetectionOn());
     },
     "on", "off"},
    {"SupportedFiles", nullptr,
     [](ConfigPagesTest& t)
     {
         auto* page = Page<CConfigPage_Import>(t);
         // The new list replaces the default one: "notes.md" becomes supported and "main.cpp"
         // stops being so. The double space checks that extra blanks between patterns do no harm.
         page->GetPlainTextPatterns()->ChangeValue("*.md  *.txt");
         t.OkAndClose(page);
     },
     [](ConfigPagesTest&)
     {
         return std::string("md:") + Flag(CPlainTextDocument::SupportsFilename("notes.md") > 0) +
                " cpp:" + Flag(CPlainTextDocument::SupportsFilename("main.cpp") > 0);
     },
     "md:off cpp:on", "md:on cpp:off"},
    {"IgnoredFilesAndDirectories", nullptr,
     [](ConfigPagesTest& t)
     {
         auto* page = Page<CConfigPage_Import>(t);
         // Here too the typed list replaces the defaults and is not added to them, so ".git" is no
         // longer ignored afterwards.
         page->GetIgnorePatterns()->ChangeValue("*.log");
         t.OkAndClose(page);
     },
     [](ConfigPagesTest&)
     {
         return std::string("log:") + Flag(CFilesImporter::ShouldBeIgnored("/tmp/x/run.log")) +
                " git:" + Flag(CFilesImporter::ShouldBeIgnored("/tmp/x/.git"));
     },
     "log:off git:on", "log:on git:off"},
    {"ExtensionInTitle", nullptr,
     [](ConfigPagesTest& t)
     {
         auto* page = Page<CConfigPage_Import>(t);
         t.Click(page->GetExtensionBox(), false);
         t.OkAndClose(page);
     },
     [](ConfigPagesTest& t) { return WideToUtf8(t.ImportedPlainTitle("minutes.txt")); }, "minutes.txt",
     "minutes"},
    {"DownloadThreads and timeouts", nullptr,
     [](ConfigPagesTest& t)
     {
         auto* page = Page<CConfigPage_HTML>(t);
         // Spin 0, the page timeout, is left alone because the downloader's log line does not
         // contain it. Spins 1, 2 and 3 appear there as mConnectionTimeout, receiveTimeout and
         // numthreads.
         page->GetSpin(1)->SetValue(7);
         page->GetSpin(2)->SetValue(9);
         page->GetSpin(3)->SetValue(20);
         t.OkAndClose(page);
     },
     [](ConfigPagesTest& t) { return t.DownloaderLimits(); },
     "numthreads=12, mConnectionTimeout=4, receiveTimeout=4",
     "numthreads=20, mConnectionTimeout=7, receiveTimeout=9"},
    {"Discard attachments", nullptr,
     [](ConfigPagesTest& t)
     {
         auto* page = Page<CConfigPage_Email>(t);
         t.Select(page->GetDiscardButton());
         t.OkAndClose(page);
     },
     [](ConfigPagesTest& t) { return t.ImportedEmail(); }, "children:1 text:off", "children:0 text:off"},
    {"Store and index attachments", nullptr,
     [](ConfigPagesTest& t)
     {
         auto* page = Page<CConfigPage_Email>(t);
         // The store box comes first because the index box is disabled until it is ticked. With
         // the children box unticked afterwards, the attachment lives only inside the message: no
         // child item, but its words are in the full text.
         t.Click(page->GetStoreBox(), true);
         t.Click(page->GetIndexBox(), true);
         t.Click(page->GetChildrenBox(), false);
         t.OkAndClose(page);
     },
     [](ConfigPagesTest& t) { return t.ImportedEmail(); }, "children:1 text:off", "children:0 text:on"},
};

INSTANTIATE_TEST_SUITE_P(Settings, ConfigPageReaders, testing::ValuesIn(kReaderCases),
                         [](const testing::TestParamInfo<ReaderCase>& info)
                         {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "DownloadThreads and timeouts" becomes
                             // "DownloadThreads_and_timeouts".
                             std::string name;
                             // The cast in the loop matters because isalnum is undefined for
                             // negative char values.
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

} // namespace

} // namespace Korvel::Testing
