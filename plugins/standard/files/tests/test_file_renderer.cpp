// The file view on real temporary databases, with the desktop's launcher recording: which view a file
// item gets; pictures fitted to the window and shown at their own size on a click (read back from the
// page); pages and plain text shown by their address, their scripts off; names with "#", blanks, quotes
// and "<" in all of them; a preview whose copy cannot be made vetoes the tab change; the preview's copy
// goes when the preview closes and never carries a recovery mark (nothing is edited in it, so a crash leaves
// nothing to offer); the hints come once per run; PDF files get their pages drawn in the preview tab, and
// office documents theirs through the office suite's converter.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include "browser_test_page.h"
#include "browser_view.h"
#include "choice_dialog.h"
#include "dialog_script.h"
#include "file_preferences.h"
#include "file_previewer.h"
#include "file_previewer_wait_dialog.h"
#include "file_previewer_rules.h"
#include "file_recovery_env.h"
#include "file_renderer.h"
#include "file_renderer_actions.h"
#include "gui_pump.h"
#include "hint_dialog.h"
#include "ie_html_win.h"
#include "office_conversion.h"
#include "pdf_test_writer.h"
#include "pdf_view.h"
#include "recording_launcher.h"
#include "run_captured.h"
#include "screenshot.h"
#include "test_process.h"
#include "standard_test_db.h"
#include "standard_types.h"

using namespace Korvel;
using namespace Korvel::Testing;
using Korvel::BrowserTesting::Evaluate;

namespace
{

// lstat looks at the name itself, so a symbolic link counts as existing even when its target is
// gone. An error of another kind, such as a folder that cannot be searched, also reads as "not
// there".
bool Exists(const wxString& path)
{
    struct stat st;
    return lstat(WideToUtf8(path.ToStdWstring()).c_str(), &st) == 0;
}

// Evaluates a script that yields a number. When the answer does not begin with one, for instance
// when it is empty, the value stays -1, which no real size can be, so a lower bound such as "more
// than 100" in the caller catches it.
long Number(wxWebView* view, const wxString& script)
{
    long value = -1;
    Evaluate(view, script).ToLong(&value);
    return value;
}

// Common ground of the view tests. An item is first written to the test database (FileItem and its
// two helpers), then a view on it is made inside mFrame (View), and then the tabs are changed
// through SelectTab or ShowPreview. A test that does not destroy its view leaves that to the
// frame, which takes its children with it in TearDown.
class FileViewTest : public StandardDbTest
{
protected:
    static void SetUpTestSuite()
    {
        // This runs again for every suite derived from this class, because the static method is
        // inherited. The PNG handler is therefore looked up before it is added; PictureItem needs
        // it to write its source file.
        BrowserTesting::AllowWebKitAsRoot();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
    }
    void SetUp() override
    {
        StandardDbTest::SetUp();
        // Slightly larger than the 880 x 680 given to the views. The frame is really shown, since
        // the tests wait for painted pages and one of them clicks with a simulated mouse.
        mFrame = new wxFrame(nullptr, wxID_ANY, "File item", wxDefaultPosition, wxSize(900, 700));
        mFrame->Show();
    }
    void TearDown() override
    {
        // Destroy only schedules a top-level window for deletion. Pumping the events lets the
        // frame and the views in it go while the database of the base class is still there; the
        // base's TearDown has to come last.
        mFrame->Destroy();
        PumpEvents();
        StandardDbTest::TearDown();
    }

    // A file item holding the file at the source path, stored under that name.
    uint32_t FileItem(const std::string& name, const std::string& source)
    {
        // The row is made first, then loaded, filled from the source and saved, so a view opened
        // later reads everything from the database. The checks are EXPECT and not ASSERT because
        // ASSERT returns without a value, which a method that returns an id cannot do.
        const uint32_t id = AddItem(L"-", kTypeFile);
        DocumentInitStruct init = Init(id);
        CFileDocument document(&init);
        EXPECT_FALSE(IsError(document.Load()));
        EXPECT_FALSE(IsError(document.Import(wxString::FromUTF8(source))));
        // The stored name is the one the test wants (the source is named by the temporary folder).
        document.mFileName = wxString::FromUTF8(name);
        EXPECT_FALSE(IsError(document.Save(false)));
        return id;
    }
    uint32_t TextItem(const std::string& name, const std::string& content)
    {
        // The counter keeps the sources of one test apart, and the plain source name keeps quotes,
        // "#" and "<" out of the temporary folder: only the stored name carries them. Binary mode
        // stores the content byte for byte.
        const std::string source = mSources.File("source-" + std::to_string(++mSourceCount));
        std::ofstream(source, std::ios::binary) << content;
        return FileItem(name, source);
    }
    // One flat colour is enough, since the tests read back only the picture's size. The source is
    // a real PNG, so the page can load it and report its natural width and height.
    uint32_t PictureItem(const std::string& name, int width, int height)
    {
        wxImage image(width, height);
        image.SetRGB(wxRect(0, 0, width, height), 40, 120, 200);
        const std::string source = mSources.File("picture-" + std::to_string(++mSourceCount) + ".png");
        EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(source), wxBITMAP_TYPE_PNG));
        return FileItem(name, source);
    }

    // Gives back the interface, because the factory chooses between two classes: the file view
    // with its two tabs, or the bare actions page. Callers find out which by dynamic_cast.
    IRenderer* Renderer(uint32_t id, bool readOnly = false)
    {
        RendererInitStruct init = ViewInit(id, mFrame, wxSize(880, 680), readOnly);
        return CreateFileRenderer(&init);
    }

    // The file view of the item, loaded and sized as the host would.
    CFileRenderer* View(uint32_t id)
    {
        // Null when the factory chose the actions page; the failure is then recorded here, and the
        // caller stops with its own ASSERT_NE. Load comes before SetSize, so with automatic
        // preview on, the preview tab is already chosen when the view gets its size.
        auto* view = dynamic_cast<CFileRenderer*>(Renderer(id));
        EXPECT_NE(view, nullptr);
        if (!view)
            return nullptr;
        EXPECT_FALSE(IsError(view->Load()));
        view->SetSize(0, 0, 880, 680);
        return view;
    }

    // Null without a previewer, and also when the previewer's window is no HTML window, as for PDF
    // files and office documents. ShowPreview can therefore be used only for pictures, pages and
    // text.
    static wxWebView* Browser(CFileRenderer& view)
    {
        auto* window = dynamic_cast<CIeHtmlWin*>(view.mPreviewer ? view.mPreviewer->GetWindow() : nullptr);
        return window ? window->GetBrowser() : nullptr;
    }

    // Selects the tab as a click on it does: through the native notebook, whose change the view may veto.
    static void SelectTab(CFileRenderer& view, int page)
    {
        using SetPage = void (*)(void* notebook, int page);
        // The function is looked up among the libraries already loaded into the process and kept
        // for later calls. Called on the native handle, it makes GTK report the page change
        // itself, so the view's handlers run as they do for a user's click.
        static const auto setPage =
            reinterpret_cast<SetPage>(dlsym(RTLD_DEFAULT, "gtk_notebook_set_current_page"));
        ASSERT_NE(setPage, nullptr);
        setPage(view.mNotebook->GetHandle(), page);
        PumpEvents();
    }

    // Selects the preview tab as a click would; true when the preview is then shown and loaded.
    static bool ShowPreview(CFileRenderer& view, const wxString& readyScript)
    {
        // A refused tab change is seen from the selection and ends the wait at once instead of
        // after 20 seconds. The script is evaluated only when the browser is idle and has to yield
        // the text "true"; any other answer means "not yet".
        SelectTab(view, 1);
        if (view.mNotebook->GetSelection() != 1)
            return false;
        wxWebView* browser = Browser(view);
        return browser &&
               PumpUntil([&] { return !browser->IsBusy() && Evaluate(browser, readyScript) == "true"; },
                         std::chrono::milliseconds(20000));
    }

    // The copies in the folder of opened copies, their lock files not counted.
    static size_t CopiesLeft()
    {
        // A folder that does not exist counts as no copies. With "0.plan.txt" and
        // "0.plan.txt.lock" in it the result is 1. The length is tested before the ending is cut
        // off, because for a name shorter than five characters the start position would wrap
        // around and substr would throw.
        size_t copies = 0;
        DIR* folder = opendir(WideToUtf8(OpenedCopiesFolder()).c_str());
        if (!folder)
            return 0;
        while (dirent* entry = readdir(folder))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && (name.size() < 5 || name.substr(name.size() - 5) != ".lock"))
                ++copies;
        }
        closedir(folder);
        return copies;
    }

    // True only when both halves of a mark are there: the lock file beside the copy and the value
    // in the store under the copy's bare name. A false result may thus mean that one half remains,
    // so tests that want neither also check the lock path and the group by themselves.
    bool Marked(const wxString& copy)
    {
        const std::wstring path = copy.ToStdWstring();
        return Exists(CRecoveryLock::GenLockPath(path)) &&
               mEnv.Store().HasValue(RecoveryEnv::ValueOf(path.substr(path.rfind(L'/') + 1)));
    }

    // Declared before the other members, so it is constructed before the sources folder and the
    // launcher and destroyed after them.
    RecoveryEnv mEnv;
    TempDir mSources;
    RecordingLauncher mLauncher;
    wxFrame* mFrame = nullptr;
    int mSourceCount = 0;
};

// Having the image loaded is not enough: imgw belongs to the page's own script, and waiting for it
// to be above zero keeps the tests from reading sizes before that script has its measure of the
// picture. The checks run from left to right, so a page without an image gives "false" and imgw is
// not touched.
const char* const kPictureReady =
    "(function(){var i = document.images[0];"
    "return i && i.complete && i.naturalWidth > 0 && imgw > 0 ? 'true' : 'false';})()";

} // namespace

// Only the stored name and the read-only flag differ between the cases. The content is the same
// word for all of them, so a "photo.png" that is no picture still gets the file view: the choice
// is made without looking into the file.
TEST_F(FileViewTest, AFileThatThePreviewTakesGetsTheFileViewUnlessTheViewIsReadOnly)
{
    struct Case
    {
        const char* name;
        bool readOnly;
        bool fileView;
    };
    // "PHOTO.JPG" shows that the case of the extension does not matter. "photo.png" and "scan.pdf"
    // appear twice because the same name loses its file view when the view is read-only; "README"
    // stands for a name with no extension at all.
    const Case cases[] = {
        {"photo.png", false, true},  {"photo.png", true, false}, {"page.html", false, true},
        {"notes.txt", false, true},  {"PHOTO.JPG", false, true}, {"report.docx", false, true},
        {"sheet.xls", false, true},  {"scan.pdf", false, true},  {"scan.pdf", true, false},
        {"data.xyz", false, false},  {"README", false, false},
    };
    for (const Case& c : cases)
    {
        IRenderer* renderer = Renderer(TextItem(c.name, "content"), c.readOnly);
        ASSERT_NE(renderer, nullptr) << c.name;
        auto* view = dynamic_cast<CFileRenderer*>(renderer);
        // Together with the next check this demands exactly one of the two classes: whenever the
        // file view is not expected, the actions page has to be the renderer itself and not just a
        // tab inside one.
        EXPECT_EQ(view != nullptr, c.fileView) << c.name << (c.readOnly ? " read-only" : "");
        EXPECT_EQ(dynamic_cast<CFileRenderer_Actions*>(renderer) != nullptr, !c.fileView) << c.name;
        if (view)
        {
            ASSERT_EQ(view->mNotebook->GetPageCount(), 2u) << c.name;
            EXPECT_EQ(view->mNotebook->GetPage(0), view->mActions);
            EXPECT_EQ(view->mNotebook->GetPageText(1), " Preview ");
            EXPECT_TRUE(view->mActions->mInsideFileView);
            EXPECT_EQ(view->mActions->mOwner, view);
        }
        renderer->Destroy();
    }
}

// The fourth name is the sharpest: put into the markup as it is, its quote would end the src
// attribute and the rest would become an onerror handler that changes the title. The attribute
// list and the title are both read back for that reason.
TEST_F(FileViewTest, APictureIsFittedToTheWindowAndAClickTogglesItsOwnSize)
{
    // Names that would break an unescaped address or attribute.
    for (const char* name : {"holiday.png", "holiday #1 at the sea.png", "say \"cheese\" 'now'.png",
                             "x\" onerror=\"document.title='injected'.png", "a<b>&c.png"})
    {
        SCOPED_TRACE(name);
        // Larger than the 880 x 680 view in both directions, so the picture has to be shrunk and
        // both limits can be tested.
        CFileRenderer* view = View(PictureItem(name, 2400, 1500));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(ShowPreview(*view, kPictureReady));
        wxWebView* browser = Browser(*view);
        EXPECT_TRUE(view->mPreviewLoaded);
        EXPECT_TRUE(Exists(view->mPreviewFile));
        // Marked is false as soon as one half of the mark is missing, so this line alone would let
        // a stray lock file or a stray value pass. The next two checks exclude each half
        // separately.
        EXPECT_FALSE(Marked(view->mPreviewFile));
        EXPECT_FALSE(Exists(CRecoveryLock::GenLockPath(view->mPreviewFile.ToStdWstring())));
        EXPECT_FALSE(mEnv.Store().HasGroup(kRecoveryGroup));
        EXPECT_EQ(view->mActions->mState, STATE_OPEN_INLINE);
        // The pages leave the tabs their room at the bottom.
        const wxRect page = view->mPreviewer->GetWindow()->GetRect();
        EXPECT_LE(page.GetBottom(), view->mNotebook->GetClientSize().GetHeight() - 20)
            << "the tabs are squeezed";
        // The picture's own attributes only: nothing of the name got into the markup.
        EXPECT_EQ(
            Evaluate(browser, "Array.from(document.images[0].attributes).map(a => a.name).sort().join()"),
            "height,onclick,src,width");
        EXPECT_NE(browser->GetCurrentTitle(), "injected");

        // Measured in the page and not taken from the view's size, since the tabs and borders use
        // up some of it. The bounds of 100 below reject both a collapsed page and the -1 of a
        // failed evaluation.
        const long clientW = Number(browser, "document.body.clientWidth");
        const long clientH = Number(browser, "document.body.clientHeight");
        ASSERT_GT(clientW, 100);
        ASSERT_GT(clientH, 100);
        const long fittedW = Number(browser, "document.images[0].width");
        const long fittedH = Number(browser, "document.images[0].height");
        EXPECT_LE(fittedW, clientW - 10);
        EXPECT_LE(fittedH, clientH - 10);
        // One factor for both directions, and the tighter one fills its direction.
        EXPECT_NEAR(static_cast<double>(fittedW) / fittedH, 2400.0 / 1500.0, 0.02);
        // For a body of 870 x 620 the free room is 860 x 610. The factors are 860 / 2400 = 0.358
        // and 610 / 1500 = 0.407; the smaller one gives about 860 x 537. The width then meets its
        // bound of 858, while the height stays under its own bound of 608, so one of the two is
        // enough. The two pixels between 10 and 12 leave room for rounding.
        EXPECT_TRUE(fittedW >= clientW - 12 || fittedH >= clientH - 12) << fittedW << " x " << fittedH;

        if (std::getenv("KORVEL_TEST_SCREENSHOTS"))
            SaveScreenshot(*mFrame, ScreenshotPath("picture_fitted"));
        // click() itself returns undefined; the 'true' at the end gives the script a plain text as
        // its result. The click goes through the image's onclick attribute, the same way as a
        // user's.
        Evaluate(browser, "document.images[0].click(); 'true'");
        EXPECT_EQ(Number(browser, "document.images[0].width"), 2400);
        EXPECT_EQ(Number(browser, "document.images[0].height"), 1500);
        Evaluate(browser, "document.images[0].click(); 'true'");
        // The second click has to bring back the very width measured before the first one, not
        // just some smaller size.
        EXPECT_EQ(Number(browser, "document.images[0].width"), fittedW);
        // Each name gets its own view and its own copy. The old view goes before the next is made,
        // so the views do not pile up in the one frame.
        view->Destroy();
        PumpEvents();
    }
}

// The script setting has to follow the page and not the view: it is on for the picture page and
// has to be off as soon as the same browser shows something else.
TEST_F(FileViewTest, APageReachedFromThePicturePageRunsNoScripts)
{
    CFileRenderer* view = View(PictureItem("holiday.png", 400, 300));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(ShowPreview(*view, kPictureReady));
    wxWebView* browser = Browser(*view);
    EXPECT_TRUE(Korvel::Browser::PageScriptsEnabled(browser))
        << "the picture page's own script fits the picture";

    // A page that the preview goes on to (a followed link, a dropped file) keeps its scripts off.
    const std::string page = mSources.File("elsewhere.html");
    std::ofstream(page) << "<html><head><title>Kept</title></head><body><p id='p'>elsewhere</p>"
                           "<script>document.title = 'script ran';</script></body></html>";
    // Loads the address directly in the browser, past the previewer, so nothing in the test tells
    // the view that the page changes. FileUrl turns the path into an address.
    browser->LoadURL(wxString::FromUTF8(FilePreview::FileUrl(page)));
    // The picture page has no element with the id "p", so it cannot satisfy this wait while the
    // new page is still on its way. The test's own scripts can be evaluated even though those of
    // the page are off.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return !browser->IsBusy() &&
                   Evaluate(browser, "document.getElementById('p') ? 'yes' : 'no'") == "yes";
        },
        std::chrono::milliseconds(20000)));
    // The title shows what happened and the setting shows why: "Kept" means that the page's inline
    // script did not run, and the next line reads the switch itself.
    EXPECT_EQ(browser->GetCurrentTitle(), "Kept");
    EXPECT_FALSE(Korvel::Browser::PageScriptsEnabled(browser));
}

// Fitting only shrinks. A picture of 40 x 30 would fill the window at a factor far above 1, but
// has to stay at 40 x 30.
TEST_F(FileViewTest, APictureSmallerThanTheWindowKeepsItsSize)
{
    CFileRenderer* view = View(PictureItem("icon #2.png", 40, 30));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(ShowPreview(*view, kPictureReady));
    wxWebView* browser = Browser(*view);
    EXPECT_EQ(Number(browser, "document.images[0].width"), 40);
    EXPECT_EQ(Number(browser, "document.images[0].height"), 30);
}

TEST_F(FileViewTest, PagesAndPlainTextAreShownByTheirAddressWithTheirScriptsOff)
{
    struct Case
    {
        const char* name;
        const char* content;
        const char* readBack; // evaluated in the page
        const char* expected;
    };
    // Each page carries a script that would change its title, so "Kept" in the expected text
    // proves that the script did not run. The text files hold "&" and "<" to show that their
    // content is displayed as text and not read as markup.
    const Case cases[] = {
        {"page.html",
         "<html><head><title>Kept</title></head><body><p id='p'>hello page</p>"
         "<script>document.title = 'script ran';</script></body></html>",
         "document.title + '|' + document.getElementById('p').textContent", "Kept|hello page"},
        {"my page #2 \"draft\" 'final'.html",
         "<html><head><title>Kept</title></head><body><p id='p'>second page</p>"
         "<script>document.title = 'script ran';</script></body></html>",
         "document.title + '|' + document.getElementById('p').textContent", "Kept|second page"},
        {"notes.txt", "plain words & <no markup>", "document.body.innerText.trim()",
         "plain words & <no markup>"},
        {"to do #1 'soon' \"now\" <b>.txt", "shopping list", "document.body.innerText.trim()",
         "shopping list"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFileRenderer* view = View(TextItem(c.name, c.content));
        ASSERT_NE(view, nullptr);
        // Builds a script that compares the page's answer with the expected text and yields 'true'
        // or 'false'. The catch covers the time before the page is there, when getElementById
        // still gives null and reading its text throws. The expected text is put between single
        // quotes as it stands, so a new case must have no single quote or backslash in it.
        const bool shown =
            ShowPreview(*view, wxString::Format("(function(){try{return %s;}catch(e){return 'false';}})()",
                                                wxString("(") + c.readBack + ") === '" + c.expected +
                                                    "' ? 'true' : 'false'"));
        // The result of ShowPreview is not asserted at once, so that the browser can be fetched
        // first and the failure message can tell what the page really answered.
        wxWebView* browser = Browser(*view);
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(shown) << Evaluate(browser, c.readBack);
        if (std::getenv("KORVEL_TEST_SCREENSHOTS"))
            SaveScreenshot(*mFrame, ScreenshotPath("page_preview"));
        EXPECT_FALSE(Korvel::Browser::PageScriptsEnabled(browser));
        // The address names the copy itself, not a part of its name.
        EXPECT_EQ(Evaluate(browser, "decodeURIComponent(location.pathname)"), view->mPreviewFile);
        view->Destroy();
        PumpEvents();
    }
}

// A file has one copy at a time: while the outside program holds it, the preview tab must not make
// a second one. The change of tab is answered with a message and undone.
TEST_F(FileViewTest, WhileTheFileIsOpenOutsideThePreviewTabIsRefused)
{
    CFileRenderer* view = View(TextItem("letter.txt", "Dear all"));
    ASSERT_NE(view, nullptr);
    // The launcher records the request and starts no program, so the copy stays as it was written
    // and the page waits in STATE_OPEN until the test presses Finished.
    PressButton(*view->mActions, CFileRenderer_Actions::kOpenId);
    ASSERT_EQ(mLauncher.Records().size(), 1u);
    ASSERT_EQ(view->mActions->mState, STATE_OPEN);
    {
        // The script answers the message that the refused tab change brings up. Its block ends
        // before the checks below, so they run with no answers waiting.
        DialogScript script;
        script.MessageBox(wxID_OK, "Preview");
        SelectTab(*view, 1);
    }
    EXPECT_EQ(view->mNotebook->GetSelection(), 0);
    EXPECT_FALSE(view->mPreviewLoaded);
    EXPECT_TRUE(view->mPreviewFile.empty());

    // Once the outside editing is finished, the preview comes from a new copy.
    PressButton(*view->mActions, CFileRenderer_Actions::kFinishedId);
    // The copy was not touched in between, so Finished goes straight back to the normal state; no
    // question about a changed file is scripted here.
    ASSERT_EQ(view->mActions->mState, STATE_NORMAL);
    ASSERT_TRUE(ShowPreview(
        *view, "document.body && document.body.innerText.indexOf('Dear all') >= 0 ? 'true' : 'false'"));
    EXPECT_FALSE(Marked(view->mPreviewFile));
    EXPECT_FALSE(mEnv.Store().HasGroup(kRecoveryGroup))
        << "the finished copy's mark went, the preview has none";
    // The preview's own copy is the one that is left. Had Finished kept the outside copy, there
    // would be two.
    EXPECT_EQ(CopiesLeft(), 1u);
}

TEST_F(FileViewTest, ThePreviewAndItsCopyStayUntilThePreviewClosesAndThenNothingIsLeftOrDirty)
{
    CFileRenderer* view = View(TextItem("plan.txt", "version one"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(ShowPreview(*view, "document.body && document.body.innerText.length > 0 ? 'true' : 'false'"));
    // Kept in a local variable, because the view's own field no longer gives this path once the
    // preview is closed, and the checks after that still need it.
    const wxString copy = view->mPreviewFile;
    EXPECT_FALSE(view->IsDirty());

    // Back to the actions tab: the preview and its copy stay.
    SelectTab(*view, 0);
    EXPECT_EQ(view->mNotebook->GetSelection(), 0);
    EXPECT_TRUE(view->mPreviewLoaded);
    EXPECT_TRUE(Exists(copy));
    // Only previewed: a crash now must not offer the copy for recovery at the next start.
    EXPECT_FALSE(Exists(CRecoveryLock::GenLockPath(copy.ToStdWstring())));
    EXPECT_FALSE(mEnv.Store().HasGroup(kRecoveryGroup));
    // Saving all items leaves a view with a preview open; the other reasons are the page's.
    EXPECT_FALSE(view->OnClosing(CLOSING_AFTER_SAVE));
    EXPECT_TRUE(view->OnClosing(CLOSING_CLOSE_CLEAN));

    view->ClosePreview();
    EXPECT_FALSE(view->mPreviewLoaded);
    EXPECT_FALSE(Exists(copy));
    EXPECT_FALSE(Marked(copy));
    // A deleted copy is no unsaved change, and the page shows the stored file again.
    EXPECT_FALSE(view->IsDirty());
    EXPECT_EQ(view->mActions->mState, STATE_NORMAL);
    EXPECT_TRUE(view->OnClosing(CLOSING_AFTER_SAVE));

    // The next change of tab previews a new copy.
    ASSERT_TRUE(ShowPreview(*view, "document.body && document.body.innerText.length > 0 ? 'true' : 'false'"));
    const wxString second = view->mPreviewFile;
    EXPECT_TRUE(Exists(second));
    // Here the view is destroyed without ClosePreview being called by the test. The copy has to go
    // on this way too, or each closed item would leave a file behind.
    view->Destroy();
    PumpEvents();
    EXPECT_FALSE(Exists(second));
    EXPECT_FALSE(Marked(second));
}

// The preview is still loaded when the user is back on the actions tab, so the button is pressed
// in STATE_OPEN_INLINE. The view has to drop the preview and its copy before the outside copy is
// made.
TEST_F(FileViewTest, OpeningOutsideFromThePreviewClosesThePreviewFirst)
{
    CFileRenderer* view = View(TextItem("budget.txt", "old numbers"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(ShowPreview(*view, "document.body && document.body.innerText.length > 0 ? 'true' : 'false'"));
    SelectTab(*view, 0);

    PressButton(*view->mActions, CFileRenderer_Actions::kOpenId); // nothing unsaved: no question
    ASSERT_EQ(mLauncher.Records().size(), 1u);
    EXPECT_EQ(view->mActions->mState, STATE_OPEN);
    EXPECT_FALSE(view->mPreviewLoaded);
    EXPECT_TRUE(view->mPreviewFile.empty());
    // The preview's copy went (the outside one may take its free name): one copy, one mark.
    EXPECT_TRUE(Marked(mLauncher.Records()[0].target));
    EXPECT_EQ(CopiesLeft(), 1u);
}

// Opening outside while the preview shows and the description holds unsaved text: the user chooses.
struct OpenChoiceCase
{
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // Counted from the dialog's first choice: 0 saves and closes, 1 discards and closes, 2
    // cancels. The id of the button pressed is kFirstChoiceId plus this number.
    int choice;
    bool opened;
    const char* storedDescription;
};

class OpenFromPreviewTest : public FileViewTest, public ::testing::WithParamInterface<OpenChoiceCase>
{
};

// The typed description is what makes the view dirty; without it the button asks nothing, as the
// test before this one shows. Each choice is checked in four places: the launcher, the page's
// state, the preview and the database.
TEST_P(OpenFromPreviewTest, AsksWhatBecomesOfTheUnsavedChanges)
{
    const OpenChoiceCase& c = GetParam();
    const uint32_t id = TextItem("minutes.txt", "first meeting");
    CFileRenderer* view = View(id);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(ShowPreview(*view, "document.body && document.body.innerText.length > 0 ? 'true' : 'false'"));
    SelectTab(*view, 0);
    view->mActions->mDescriptionCtrl->SetValue("typed, not saved");
    ASSERT_TRUE(view->IsDirty());
    {
        DialogScript script;
        script.Interact<CChoiceDialog>([&](CChoiceDialog& d)
                                       { PressButton(d, CChoiceDialog::kFirstChoiceId + c.choice); },
                                       "Edit the file using the default program");
        PressButton(*view->mActions, CFileRenderer_Actions::kOpenId);
    }
    EXPECT_EQ(mLauncher.Records().size(), c.opened ? 1u : 0u);
    // Cancel has to leave everything as it was, so the page is still in STATE_OPEN_INLINE with its
    // preview loaded. The other two choices both end in STATE_OPEN and differ only in the
    // description that is stored.
    EXPECT_EQ(view->mActions->mState, c.opened ? STATE_OPEN : STATE_OPEN_INLINE);
    EXPECT_EQ(view->mPreviewLoaded, !c.opened);
    // One copy in every case, but not the same one: after a cancel it is the preview's, otherwise
    // it is the one handed to the outside program.
    EXPECT_EQ(CopiesLeft(), 1u);
    // A fresh document reads the description from the database, so text that is merely held in the
    // view's controls cannot pass for saved text.
    DocumentInitStruct init = Init(id);
    CFileDocument document(&init);
    ASSERT_FALSE(IsError(document.Load()));
    EXPECT_EQ(document.mDescription, c.storedDescription);
}

INSTANTIATE_TEST_SUITE_P(Choices, OpenFromPreviewTest,
                         ::testing::Values(OpenChoiceCase{"SaveAndClose", 0, true, "typed, not saved"},
                                           OpenChoiceCase{"DiscardAndClose", 1, true, ""},
                                           OpenChoiceCase{"Cancel", 2, false, ""}),
                         [](const ::testing::TestParamInfo<OpenChoiceCase>& info)
                         { return info.param.name; });

TEST_F(FileViewTest, TheWaitWindowStandsAboveTheScreensBottomRightCornerWithoutButtons)
{
    std::unique_ptr<FilePreview::CWaitDlg> wait(new FilePreview::CWaitDlg("Loading preview..."));
    wait->Show();
    wait->Update();
    EXPECT_EQ(wait->GetMessage(), "Loading preview...");
    EXPECT_EQ(wait->GetTitle(), "");
    const wxRect screen = wxDisplay(0u).GetGeometry();
    const wxRect rect = wait->GetRect();
    // wxRect::GetRight gives the last column inside the window, so 1 is added to get its outer
    // edge. On a screen 1280 wide that edge is at 1080 and GetRight is 1079. The bottom works the
    // same way: on a height of 1024 the edge is at 774.
    EXPECT_EQ(rect.GetRight() + 1, screen.GetWidth() - 200);
    EXPECT_EQ(rect.GetBottom() + 1, screen.GetHeight() - 250);
    for (wxWindow* child : wait->GetChildren())
        EXPECT_EQ(dynamic_cast<wxButton*>(child), nullptr);
    // Destroy hands the window to the toolkit, which deletes it later. The pointer has to be
    // released after that, or the unique_ptr would delete the same window a second time.
    wait->Destroy();
    wait.release();
}

TEST_F(FileViewTest, WithAutoPreviewLoadingTheViewShowsThePreviewAtOnce)
{
    // Set before the view is made, because the preview is chosen while it loads. It is set back
    // right after that, before the first ASSERT, so that a failing check cannot leave automatic
    // preview on for later tests.
    CFileRenderer::SetPreference(FILE_PREF_AUTO_PREVIEW, 1);
    CFileRenderer* view = View(TextItem("todo.txt", "- milk"));
    CFileRenderer::SetPreference(FILE_PREF_AUTO_PREVIEW, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->mNotebook->GetSelection(), 1);
    // There is no waiting here: the tab and the copy have to be in place as soon as Load has
    // returned, even if the page itself is still being drawn.
    EXPECT_TRUE(view->mPreviewLoaded);
    EXPECT_TRUE(Exists(view->mPreviewFile));
}

TEST_F(FileViewTest, WhenNoCopyCanBeMadeThePreviewIsRefusedAndAutoPreviewKeepsTheActionsTab)
{
    // The item is made before the cache path is replaced, so only the preview's copy meets the
    // blocked folder.
    const uint32_t id = TextItem("todo.txt", "- milk");
    // The folder of the copies cannot be made: its parent is a file. It lies in the program's scratch
    // folder, not in the test's: the browser's helper processes started meanwhile keep this cache path and
    // may make folders there after the test has ended.
    std::string blocked = ProgramScratchFolder() + "/not-a-folder-XXXXXX";
    // mkstemp replaces the X's in the string with a free name and creates an ordinary file there.
    // The open descriptor is not needed; the file has to remain, since its being there is what
    // stops a folder from being made below it.
    const int fd = mkstemp(blocked.data());
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string cache = std::getenv("XDG_CACHE_HOME");
    setenv("XDG_CACHE_HOME", blocked.c_str(), 1);
    CFileRenderer::SetPreference(FILE_PREF_AUTO_PREVIEW, 1);
    CFileRenderer* view = View(id);
    CFileRenderer::SetPreference(FILE_PREF_AUTO_PREVIEW, 0);
    ASSERT_NE(view, nullptr);
    // Automatic preview gives up without a question: the view still loads and stays on the actions
    // tab. The click on the preview tab further down is refused in the same way.
    EXPECT_EQ(view->mNotebook->GetSelection(), 0);
    EXPECT_FALSE(view->mPreviewLoaded);

    SelectTab(*view, 1);
    EXPECT_EQ(view->mNotebook->GetSelection(), 0);
    EXPECT_FALSE(view->mPreviewLoaded);
    EXPECT_EQ(view->mActions->mState, STATE_NORMAL);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
}

// The PATH replaced while it lives, so that a program looked for there is missing.
class ScopedPath
{
public:
    explicit ScopedPath(const char* path)
    {
        // Whether PATH was set at all is remembered apart from its text, so an unset variable is
        // not brought back as an empty one. The text is copied, because the pointer from getenv
        // need not survive the setenv that follows.
        const char* old = std::getenv("PATH");
        mHad = old != nullptr;
        if (old)
            mOld = old;
        setenv("PATH", path, 1);
    }
    ~ScopedPath()
    {
        if (mHad)
            setenv("PATH", mOld.c_str(), 1);
        else
            unsetenv("PATH");
    }

private:
    bool mHad = false;
    std::string mOld;
};

// Each hint kind once per run; a hint the user switched off is not made and is asked for again later.
struct HintCase
{
    const char* name;
    // HintKey makes the key in the store from this name. A value of 1 there means that the user
    // has switched this hint off.
    const wchar_t* valueName;
    const wchar_t* text;
    // The address of the global variable that holds the hint of this kind, not its content,
    // because the variable is still null when the case is built and changes only when the hint is
    // shown.
    CHintDialog** pointer;
    // Brings about the failure that leads to the hint. A plain function pointer, so the lambdas
    // given for it cannot capture anything and get the parent as an argument.
    void (*show)(wxWindow* parent);
};

class PreviewHintTest : public FileViewTest, public ::testing::WithParamInterface<HintCase>
{
};

// Collects the hints on the screen that show this text. Windows already on their way out are
// passed over, because a destroyed top-level window stays in the list until the events are next
// handled.
std::vector<CHintDialog*> Hints(const wxString& text)
{
    std::vector<CHintDialog*> hints;
    for (wxWindow* window : wxTopLevelWindows)
    {
        auto* hint = dynamic_cast<CHintDialog*>(window);
        if (hint && !window->IsBeingDeleted())
        {
            // The label is wrapped: compared word by word.
            const auto words = [](wxString s)
            {
                s.Replace("\n", " ");
                // Replace returns how many places it changed, so the loop runs until no double
                // blank is left. Three blanks become two in the first round and one in the second;
                // the third round finds none and ends it.
                while (s.Replace("  ", " "))
                    ;
                return s;
            };
            auto* label = dynamic_cast<wxStaticText*>(hint->FindWindow(CHintDialog::kHintTextId));
            // A hint whose label cannot be found is counted as well. It then makes the count too
            // high and fails the test, instead of going unseen.
            if (!label || words(label->GetLabel()) == words(text))
                hints.push_back(hint);
        }
    }
    return hints;
}

TEST_P(PreviewHintTest, IsShownOncePerRun)
{
    const HintCase& c = GetParam();
    // The variable lives as long as the process, so this test depends on no earlier test having
    // shown a hint of the same kind.
    ASSERT_EQ(*c.pointer, nullptr) << "no hint of this kind yet in this run";
    const std::wstring key = FilePreview::HintKey(c.valueName);
    ASSERT_TRUE(mEnv.Store().WriteInteger(key, 1));
    c.show(mFrame);
    // A suppressed hint must not use up the one showing per run: the variable stays null, so the
    // same call does show the hint once the value is gone from the store.
    EXPECT_EQ(*c.pointer, nullptr);
    EXPECT_TRUE(Hints(c.text).empty());

    ASSERT_TRUE(mEnv.Store().DeleteValue(key));
    c.show(mFrame);
    EXPECT_NE(*c.pointer, nullptr);
    EXPECT_EQ(Hints(c.text).size(), 1u);
    c.show(mFrame);
    EXPECT_EQ(Hints(c.text).size(), 1u) << "a second failure of the kind shows no second hint";
    // Hints returns a list of its own, so destroying the windows while walking through it does not
    // disturb the loop.
    for (CHintDialog* hint : Hints(c.text))
        hint->Destroy();
    PumpEvents();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PreviewHintTest,
    ::testing::Values(
        // Without the office suite on the PATH the office previewer says so and has no window.
        HintCase{"Office", L"DontShowFailedOfficePreviewHint", FilePreview::kOfficeControlHint,
                 &gOfficeControlHint,
                 [](wxWindow* parent)
                 {
                     // The office converter is looked for on the PATH, so a folder that does not
                     // exist hides an installed suite. The old PATH comes back when the lambda
                     // ends. Preview still returns true without a window, so the missing suite by
                     // itself does not count as a refused preview.
                     ScopedPath noOffice("/nonexistent");
                     CFilePreviewer_Office previewer(parent, "report.docx");
                     EXPECT_EQ(previewer.GetWindow(), nullptr);
                     EXPECT_TRUE(previewer.Preview("/nowhere/report.docx"));
                     EXPECT_FALSE(previewer.IsDirty());
                 }},
        HintCase{"Browser", L"DontShowFailedPreviewHint", FilePreview::kPreviewFailHint, &gPreviewFailHint,
                 [](wxWindow* parent)
                 {
                     // The hint is called for directly, without any page failing to load. The
                     // previewer's window is destroyed here, as no view owns this previewer.
                     CFilePreviewer_Browser previewer(parent, "page.html");
                     previewer.ShowFailHint();
                     if (previewer.GetWindow())
                         previewer.GetWindow()->Destroy();
                 }},
        HintCase{"Word2003", L"DontShowWord2003Hint", FilePreview::kWord2003Hint, &gWord2003Hint,
                 [](wxWindow* parent)
                 {
                     CFilePreviewer_Office previewer(parent, "letter.doc");
                     previewer.ShowWord2003Hint();
                 }}),
    [](const ::testing::TestParamInfo<HintCase>& info) { return std::string(info.param.name); });

TEST_F(FileViewTest, APdfFileShowsItsFirstPageInThePreviewAndItsCopyGoesWithThePreview)
{
    const std::string source = mSources.File("report.pdf");
    ASSERT_TRUE(PdfTest::WritePdf(source, 3));
    CFileRenderer* view = View(FileItem("Quarterly report #3.pdf", source));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->mNotebook->GetPageCount(), 2u);
    // The previewer and its window exist as soon as the view is loaded, before the preview tab is
    // chosen; the file is opened only with the change of tab.
    auto* pdf = dynamic_cast<CPdfView*>(view->mPreviewer->GetWindow());
    ASSERT_NE(pdf, nullptr);

    SelectTab(*view, 1);
    ASSERT_EQ(view->mNotebook->GetSelection(), 1);
    ASSERT_TRUE(PumpUntil([&] { return !pdf->PagesPainted().empty(); }));
    // Pages are counted from 0, while the text in the test file counts from 1: page 0 holds "Page
    // 1 of the test document".
    EXPECT_EQ(pdf->PagesPainted().front(), 0);
    EXPECT_EQ(pdf->Document().PageCount(), 3);
    EXPECT_NE(pdf->Document().TextOfPage(pdf->FirstShownPage()).find("Page 1 of the test document"),
              std::string::npos);
    // Fitted to the tab's width.
    EXPECT_EQ(pdf->Layout().PageWidth(), pdf->GetClientSize().GetWidth() - 2 * Pdf::CPdfLayout::kMargin);
    EXPECT_FALSE(view->IsDirty());

    const wxString copy = view->mPreviewFile;
    EXPECT_TRUE(Exists(copy));
    view->ClosePreview();
    EXPECT_FALSE(Exists(copy));
    // Closing the preview closes the document but keeps the window, which is why the pointer can
    // still be asked here. The window goes only with the view.
    EXPECT_FALSE(pdf->Document().IsOpen());
    view->Destroy();
    PumpEvents();
}

// The name alone chooses the PDF view, and the copy can be made, so the tab change is accepted.
// The failure shows up only when the document is opened and is told in the tab itself.
TEST_F(FileViewTest, APdfFileThatCannotBeReadSaysWhyInThePreviewTab)
{
    CFileRenderer* view = View(TextItem("broken.pdf", "%PDF-1.4 and then nothing of a PDF"));
    ASSERT_NE(view, nullptr);
    auto* pdf = dynamic_cast<CPdfView*>(view->mPreviewer->GetWindow());
    ASSERT_NE(pdf, nullptr);
    SelectTab(*view, 1);
    ASSERT_EQ(view->mNotebook->GetSelection(), 1);
    PumpEvents();
    // "Loaded" means that the preview has taken the copy, not that the file was readable. What
    // went wrong is found in the PDF view's error text.
    EXPECT_TRUE(view->mPreviewLoaded);
    EXPECT_FALSE(pdf->Document().IsOpen());
    EXPECT_FALSE(pdf->Error().empty());
    EXPECT_TRUE(pdf->PagesPainted().empty());
    view->Destroy();
    PumpEvents();
}

// Office documents written by the office suite's own converter from plain sources the test writes: each
// previewed shows its text on its first page; in edit mode the document goes to the office program through
// the actions page and the changed file comes back into the item and into the next preview.
namespace
{

// Converts the source into a file of that extension in the folder; its path, or empty.
std::string ConvertFixture(const std::string& source, const std::string& ext, const std::string& folder)
{
    const std::string converter = FilePreview::FindOfficeConverter();
    if (converter.empty())
        return std::string();
    // The profile folder lies beside the output, so the converter neither touches the user's own
    // settings nor runs into an office program already using them.
    const std::vector<std::wstring> args = {L"--headless", L"--norestore",
                                            Utf8ToWide("-env:UserInstallation=file://" + folder + "/profile"),
                                            L"--convert-to", Utf8ToWide(ext), L"--outdir", Utf8ToWide(folder),
                                            Utf8ToWide(source)};
    const Shell::CapturedRun run =
        Shell::RunProgramCaptured(Utf8ToWide(converter), args, std::chrono::seconds(180), [](const char*, size_t) {});
    // The converter keeps the base name of the source and changes the extension:
    // "/tmp/a/letter.txt" with "docx" gives "letter.docx" in the output folder. A source with no
    // slash works too, as npos + 1 is 0.
    std::string leaf = source.substr(source.rfind('/') + 1);
    leaf = leaf.substr(0, leaf.rfind('.')) + "." + ext;
    const std::string out = folder + "/" + leaf;
    // An exit code of 0 is not enough; the file has to be there as well. Callers get an empty text
    // for both kinds of failure and for a missing office suite.
    return run.exitCode == 0 && Exists(wxString::FromUTF8(out)) ? out : std::string();
}

// A presentation in the flat form of OpenDocument, a single XML file, so the test can write it as
// text without building an archive. It has one slide with one text box, whose words are looked for
// later.
const char* const kSlidesFodp =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.2\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.presentation\"><office:body><office:presentation>"
    "<draw:page draw:name=\"page1\"><draw:frame svg:width=\"20cm\" svg:height=\"3cm\" svg:x=\"2cm\" "
    "svg:y=\"2cm\"><draw:text-box><text:p>Slide words here</text:p></draw:text-box></draw:frame>"
    "</draw:page></office:presentation></office:body></office:document>";

struct OfficeCase
{
    // The name given to the item can hold blanks and "#", while the source keeps a simple name for
    // the converter's command line.
    const char* name;     // the stored file's name
    const char* source;   // the plain source's name
    const char* content;  // its bytes
    // Also used as the end of the test's name, so two cases with the same extension would clash.
    const char* ext;      // converted to
    const char* shown;    // a text of the first page
};

class OfficePreviewTest : public FileViewTest, public ::testing::WithParamInterface<OfficeCase>
{
protected:
    void SetUp() override
    {
        // The base is set up before the skip, because TearDown runs for a skipped test too and
        // needs the frame. The test body itself is then not run.
        FileViewTest::SetUp();
        if (FilePreview::FindOfficeConverter().empty())
            GTEST_SKIP() << "no office suite installed (the setup script installs it)";
    }

    std::string Fixture(const OfficeCase& c)
    {
        const std::string source = mSources.File(c.source);
        std::ofstream(source, std::ios::binary) << c.content;
        return ConvertFixture(source, c.ext, mSources.Path());
    }

    // Null when the previewer is not the office one. The pages are drawn by the same PDF view that
    // shows PDF files, so the tests read their text in the same way.
    static CPdfView* Pages(CFileRenderer& view)
    {
        auto* office = dynamic_cast<CFilePreviewer_Office*>(view.mPreviewer);
        return office ? office->mPages : nullptr;
    }

    static bool PageShows(CPdfView& pages, const std::string& text)
    {
        return PumpUntil(
            [&]
            {
                // The first shown page is tested for being at least 0 before its text is asked
                // for, since there may be no page yet. The 20 seconds have to cover the conversion
                // as well as the drawing.
                return !pages.PagesPainted().empty() && pages.FirstShownPage() >= 0 &&
                       pages.Document().TextOfPage(pages.FirstShownPage()).find(text) != std::string::npos;
            },
            std::chrono::milliseconds(20000));
    }
};

TEST_P(OfficePreviewTest, TheDocumentsFirstPageIsShownWithItsText)
{
    const OfficeCase& c = GetParam();
    const std::string file = Fixture(c);
    ASSERT_FALSE(file.empty()) << "the converter made no " << c.ext;
    CFileRenderer* view = View(FileItem(c.name, file));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->mNotebook->GetPageCount(), 2u);
    EXPECT_EQ(view->mNotebook->GetPageText(1), " Preview ");
    CPdfView* pages = Pages(*view);
    ASSERT_NE(pages, nullptr);
    SelectTab(*view, 1);
    ASSERT_EQ(view->mNotebook->GetSelection(), 1);
    // When the words do not appear, the message prints the text of the first page, which tells an
    // empty page from one converted differently.
    EXPECT_TRUE(PageShows(*pages, c.shown)) << pages->Document().TextOfPage(0);
    EXPECT_FALSE(view->IsDirty());
    view->Destroy();
    PumpEvents();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OfficePreviewTest,
    ::testing::Values(OfficeCase{"Letter to Ann.docx", "letter.txt", "Quarterly words in a letter\n", "docx",
                                 "Quarterly words in a letter"},
                      OfficeCase{"Letter #2.odt", "letter2.txt", "Words of an open letter\n", "odt",
                                 "Words of an open letter"},
                      OfficeCase{"sales.xlsx", "sheet.csv", "Region,Sales\nNorth,4711\n", "xlsx", "4711"},
                      OfficeCase{"talk.pptx", "slides.fodp", kSlidesFodp, "pptx", "Slide words here"}),
    [](const ::testing::TestParamInfo<OfficeCase>& info) { return std::string(info.param.ext); });

} // namespace

TEST_F(FileViewTest, InEditModeTheOfficeDocumentIsEditedOutsideAndTheChangeComesBackIntoThePreview)
{
    if (FilePreview::FindOfficeConverter().empty())
        GTEST_SKIP() << "no office suite installed (the setup script installs it)";
    const std::string first = mSources.File("memo.txt");
    std::ofstream(first) << "The first version of the memo\n";
    const std::string docx = ConvertFixture(first, "docx", mSources.Path());
    ASSERT_FALSE(docx.empty());
    // Both versions are called "memo.txt" and so both become "memo.docx". The second needs a
    // folder of its own, or its conversion would overwrite the first document.
    const std::string changedSource = mSources.File("changed/memo.txt");
    ASSERT_EQ(mkdir(mSources.File("changed").c_str(), 0700), 0);
    std::ofstream(changedSource) << "The second version of the memo\n";
    const std::string changed = ConvertFixture(changedSource, "docx", mSources.File("changed"));
    ASSERT_FALSE(changed.empty());

    // Set before the view is made, as it decides the label of the second tab and whether editing
    // is offered there. It stays on for the whole test and is set back at the end.
    CFileRenderer::SetPreference(FILE_PREF_AUTO_EDIT, 1);
    const uint32_t id = FileItem("memo.docx", docx);
    CFileRenderer* view = View(id);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->mNotebook->GetPageText(1), " Edit ");
    auto* office = dynamic_cast<CFilePreviewer_Office*>(view->mPreviewer);
    ASSERT_NE(office, nullptr);
    SelectTab(*view, 1);
    ASSERT_TRUE(PumpUntil(
        [&] { return office->mPages->Document().TextOfPage(0).find("first version") != std::string::npos; },
        std::chrono::milliseconds(20000)));

    // The edit button, clicked for real.
    auto* edit = dynamic_cast<wxButton*>(office->GetWindow()->FindWindow(CFilePreviewer_Office::kEditOutsideId));
    ASSERT_NE(edit, nullptr);
    // The simulated mouse clicks whatever lies under the pointer on the screen, so the frame has
    // to be on top first.
    mFrame->Raise();
    PumpEvents();
    wxUIActionSimulator input;
    input.MouseMove(edit->GetScreenRect().GetPosition() + wxPoint(edit->GetSize().GetWidth() / 2,
                                                                   edit->GetSize().GetHeight() / 2));
    // Lets the button learn of the pointer before the click arrives.
    PumpEvents();
    input.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return mLauncher.Records().size() == 1u; }));
    EXPECT_EQ(view->mActions->mState, STATE_OPEN);
    // Editing outside goes through the actions page, so the view has left the preview tab by
    // itself. This is what makes the later change to tab 1 a real change that starts a new
    // preview.
    EXPECT_EQ(view->mNotebook->GetSelection(), 0);
    const wxString copy(mLauncher.Records()[0].target);

    // The office program saves its change; Finished takes it back into the item.
    std::ifstream in(changed, std::ios::binary);
    const std::string changedBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    {
        // The inner block closes the file before its time is set. With the stream still open, a
        // late write would put the current time back.
        std::ofstream out(WideToUtf8(copy.ToStdWstring()), std::ios::binary | std::ios::trunc);
        out << changedBytes;
    }
    // The first entry is the time of access, the second that of modification. A fixed time differs
    // from the one the copy got when it was made, however quickly the test has come to this point.
    const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, WideToUtf8(copy.ToStdWstring()).c_str(), times, 0), 0);
    {
        DialogScript script;
        // The questions come in this order: the first answer takes the changed file into the item,
        // the second declines a revision.
        script.MessageBox(wxID_YES, "File changed").MessageBox(wxID_NO, "Revision");
        PressButton(*view->mActions, CFileRenderer_Actions::kFinishedId);
    }
    EXPECT_EQ(view->mActions->mState, STATE_NORMAL);
    {
        // The stored file is exported from a freshly loaded document and compared byte for byte,
        // so it is the database that is checked and not the copy or anything the view still holds.
        DocumentInitStruct init = Init(id);
        CFileDocument document(&init);
        ASSERT_FALSE(IsError(document.Load()));
        const std::string out = mSources.File("stored.docx");
        ASSERT_FALSE(IsError(document.Export(wxString::FromUTF8(out))));
        std::ifstream stored(out, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>()),
                  changedBytes);
    }
    // The next preview converts the changed document.
    SelectTab(*view, 1);
    // Waits for words found only in the second document, so pages left over from the first preview
    // cannot satisfy it.
    EXPECT_TRUE(PumpUntil(
        [&] { return office->mPages->Document().TextOfPage(0).find("second version") != std::string::npos; },
        std::chrono::milliseconds(20000)));
    view->Destroy();
    PumpEvents();
    CFileRenderer::SetPreference(FILE_PREF_AUTO_EDIT, 0);
}
