// The plain-text and rich-text views in a window on a real temporary database: loading, changes and
// saving with and without a revision, a failed save, the search highlight that never changes the content,
// find and replace through the find dialog's events, the formatting toolbar, read-only views, and printing
// into a PDF file whose pages are counted by pdfinfo.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <zip.h>

#include <wx/tooltip.h>

#include <wx/aui/auibar.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/printdlg.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/filedlg.h>
#include <wx/gtk/print.h>

#include "dialog_script.h"
#include "gui_pump.h"
#include "hyperlink_dialog.h"
#include "i_settings.h"
#include "kv_link.h"
#include "plain_text_renderer.h"
#include "recording_launcher.h"
#include "rtf_ctrl.h"
#include "rtf_document.h"
#include "rtf_links.h"
#include "loopback_server.h"
#include "registry_store.h"
#include "rtf_renderer.h"
#include "screenshot.h"
#include "spelling.h"
#include "standard_plugins.h"
#include "standard_test_db.h"
#include "standard_types.h"
#include "temp_dir.h"
#include "test_keys.h"
#include "text_printing.h"
#include "utf.h"

using namespace Korvel;
using namespace Korvel::Testing;
using namespace Korvel::RichEdit;

// A value of the settings that GTK's print dialog starts from (its development headers are not part of the
// build).
extern "C" const char* gtk_print_settings_get(GtkPrintSettings* settings, const char* key);

namespace
{

// An in-memory settings store for the tests. Longs and strings live in two separate maps, so the
// same key may hold one value of either kind. A write is stored without telling anybody; the
// listening variant near the end of the tests overrides the registration and WriteLong for that.
class CMapSettings : public ISettings
{
public:
    void RegisterListener(ISettingListener*) override {}
    void UnregisterListener(ISettingListener*) override {}
    long ReadLong(const std::wstring& key, long defaultValue) override
    {
        // The lookup uses find and not the index operator, which would create an entry by merely
        // reading. A stored 0 therefore stays different from a missing key: the first is returned
        // as it is, the second gives the caller's default.
        auto it = mLongs.find(key);
        return it == mLongs.end() ? defaultValue : it->second;
    }
    std::wstring ReadString(const std::wstring& key, const std::wstring& defaultValue) override
    {
        auto it = mStrings.find(key);
        return it == mStrings.end() ? defaultValue : it->second;
    }
    bool WriteLong(const std::wstring& key, long value) override
    {
        mLongs[key] = value;
        return true;
    }
    bool WriteString(const std::wstring& key, const std::wstring& value) override
    {
        mStrings[key] = value;
        return true;
    }
    bool DeleteKey(const std::wstring&) override { return true; }
    std::map<std::wstring, long> mLongs;
    std::map<std::wstring, std::wstring> mStrings;
};

// The pages of a PDF file as pdfinfo counts them; -1 when it cannot tell.
int PdfPages(const std::string& path)
{
    // The path goes to the shell in single quotes, so blanks in it are fine but it must not hold a
    // single quote itself. When pdfinfo is not installed, the shell still starts and popen
    // succeeds; no line is read then and the result stays -1.
    const std::string command = "pdfinfo '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char line[512];
    int pages = -1;
    while (fgets(line, sizeof line, pipe))
    {
        // The blank in the format matches a run of blanks of whatever length, so "Pages:
        // 3" gives 3. Other lines, "Page size: ..." among them, fail before the number is read and
        // leave pages at -1 for the next round.
        if (std::sscanf(line, "Pages: %d", &pages) == 1)
            break;
    }
    pclose(pipe);
    return pages;
}

// The smallest left and top edges of the words on the first page of a PDF file, in points.
std::pair<double, double> FirstPageTextCorner(const std::string& path)
{
    // Limited to page one, with the result written to standard output through the lone "-". With
    // -bbox the tool writes one element per word with its edges, which is what the loop below
    // looks for.
    const std::string command = "pdftotext -bbox -f 1 -l 1 '" + path + "' - 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    // The start values are larger than a coordinate on a page can be. A page without words leaves
    // them at 1e9, which passes a test for a lower bound but fails one for an upper bound, so
    // callers need both.
    double left = 1e9, top = 1e9;
    if (!pipe)
        return {left, top};
    char line[1024];
    while (fgets(line, sizeof line, pipe))
    {
        double xMin = 0, yMin = 0;
        // The element is searched for within the line because it may be indented. Left and top are
        // then minimised apart from each other: words at (72, 100) and (54, 120) give the corner
        // (54, 100), which need not be the corner of a single word.
        if (const char* word = std::strstr(line, "<word xMin=\""))
            if (std::sscanf(word, "<word xMin=\"%lf\" yMin=\"%lf\"", &xMin, &yMin) == 2)
            {
                left = std::min(left, xMin);
                top = std::min(top, yMin);
            }
    }
    pclose(pipe);
    return {left, top};
}

// The text of a PDF file as pdftotext reads it.
std::string PdfText(const std::string& path)
{
    const std::string command = "pdftotext -enc UTF-8 '" + path + "' - 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    if (!pipe)
        return text;
    char buffer[1024];
    size_t got = 0;
    // Just the bytes that were read are appended, so a short last block adds nothing left over
    // from the block before it.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
    pclose(pipe);
    return text;
}

// The fixture puts a shown frame over the test database of its base class. Items are made and read
// back through documents, not through the views, so a test compares what a view shows with what
// the database really holds. The helpers leave a view open, and the tests end it with Delete().
class TextViewTest : public StandardDbTest
{
protected:
    void SetUp() override
    {
        // The base class sets up first and tears down last, as the views in the frame work on its
        // database.
        StandardDbTest::SetUp();
        mFrame = new wxFrame(nullptr, wxID_ANY, "Text views", wxDefaultPosition, wxSize(900, 600));
        mFrame->Show();
    }
    void TearDown() override
    {
        // The clipboard outlives the window, so what one test offered would still be there for a
        // paste of the next one. When it cannot be opened, it is left as it is.
        if (wxTheClipboard->Open())
        {
            wxTheClipboard->Clear();
            wxTheClipboard->Close();
        }
        // Destroying a top-level window only marks it; the toolkit deletes it while events are
        // handled. The pump therefore has to come before the base class takes the database down,
        // or the frame would still be waiting for its deletion at that point.
        mFrame->Destroy();
        PumpEvents();
        StandardDbTest::TearDown();
    }

    RendererInitStruct RendererInit(uint32_t itemId, bool readOnly = false)
    {
        return ViewInit(itemId, mFrame, wxSize(880, 580), readOnly);
    }

    // The text is saved by a document without a revision. A new item thus starts with no revision,
    // and the counts in the tests begin at zero.
    uint32_t PlainItem(const std::wstring& text)
    {
        const uint32_t id = AddItem(L"Notes", kTypePlainText);
        DocumentInitStruct init = Init(id);
        CPlainTextDocument document(&init);
        document.mText = text;
        EXPECT_EQ(document.Save(false).mResult, RESULT_OK);
        return id;
    }

    // An empty string leaves the item as it was added, with no RTF ever saved into it. That is the
    // case of a new letter that was never written in, and it must load as an empty text.
    uint32_t RichItem(const std::string& rtf)
    {
        const uint32_t id = AddItem(L"Letter", kTypeRtf);
        if (rtf.empty())
            return id;
        DocumentInitStruct init = Init(id);
        CRtfDocument document(&init);
        document.mRtf = rtf;
        EXPECT_EQ(document.Save(false).mResult, RESULT_OK);
        return id;
    }

    // Builds the view on the heap, loads the item and stretches the view over the client area of
    // the frame. The pointer has the concrete type, because the tests need GetControl() and the
    // toolbar getters. A failed load is recorded, but the view is returned all the same.
    template <class View> View* Open(uint32_t id, bool readOnly = false)
    {
        RendererInitStruct init = RendererInit(id, readOnly);
        auto* view = new View(&init);
        EXPECT_EQ(view->Load().mResult, RESULT_OK);
        view->SetSize(mFrame->GetClientSize());
        return view;
    }

    // Revisions are found as children of the item: after one Save(true) the set has one id, and a
    // following Save(false) leaves it at one.
    std::set<uint32_t> Revisions(uint32_t id)
    {
        std::set<uint32_t> ids;
        EXPECT_FALSE(IsError(mDb.GetChildren(id, ids, 4)));
        return ids;
    }

    // A fresh document loads the item, so text that is still unsaved in an open view cannot be
    // mistaken for stored text.
    std::wstring StoredPlainText(uint32_t id)
    {
        DocumentInitStruct init = Init(id);
        CPlainTextDocument document(&init);
        EXPECT_EQ(document.Load().mResult, RESULT_OK);
        return document.mText.ToStdWstring();
    }

    std::string StoredRtf(uint32_t id)
    {
        DocumentInitStruct init = Init(id);
        CRtfDocument document(&init);
        EXPECT_EQ(document.Load().mResult, RESULT_OK);
        return document.mRtf;
    }

    // A view of either kind through their common base, with its control beside it, since the
    // control is fetched from the concrete class before that type is lost.
    struct OpenedView
    {
        CTextRendererBase* view;
        CRtfCtrl* ctrl;
    };
    // A view of a new item of the text with the caret at caret; the rich item's RTF is rtfStart, the
    // text in UTF-8 and "}".
    OpenedView OpenAtCaret(bool rich, const std::string& rtfStart, const wchar_t* text, long caret)
    {
        OpenedView opened{};
        if (rich)
        {
            // The text goes into the RTF unescaped, so it must hold no backslash or brace.
            // rtfStart has to end with a blank: without it, "\ansi" and "cat" would run together
            // into another control word. Text beyond ASCII needs a start that names code page
            // 65001, as its bytes are UTF-8.
            auto* r = Open<CRtfRenderer>(RichItem(rtfStart + std::string(wxString(text).utf8_str()) + "}"));
            opened = {r, r->GetControl()};
        }
        else
        {
            auto* p = Open<CPlainTextRenderer>(PlainItem(text));
            opened = {p, p->GetControl()};
        }
        // The empty range leaves nothing selected and the second call sets the caret. Both matter,
        // because searching and replacing go by the selection and the caret.
        opened.ctrl->SetSelection(caret, caret);
        opened.ctrl->SetInsertionPoint(caret);
        return opened;
    }

    // A key as the control hands it to the view before it reaches the text.
    static bool KeyReachesText(wxWindow& view, int key, int modifiers = wxMOD_NONE)
    {
        // Tells whether the view lets a key through: ProcessEvent answers false when no handler
        // took the event or when the handler skipped it. The event goes to the view alone, so the
        // text stays as it was even when the result is true.
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key;
        event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        event.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
        event.SetEventObject(&view);
        return !view.GetEventHandler()->ProcessEvent(event);
    }

    // A find dialog event as the dialog sends it to its view.
    static void SendFind(wxWindow& view, wxEventType type, const wxString& find, int flags,
                         const wxString& replace = wxString())
    {
        // The event is built by hand and handed to the view directly, so no dialog has to be open.
        // Flags without wxFR_DOWN search upwards, and the replacement is empty unless it is given.
        wxFindDialogEvent event(type);
        event.SetFindString(find);
        event.SetReplaceString(replace);
        event.SetFlags(flags);
        view.GetEventHandler()->ProcessEvent(event);
    }

    // Lets the view pass its idle events until its toolbar is there.
    template <class View> void BuildToolbar(View& view)
    {
        // One idle event is not enough for the toolbar, so each round of waiting sends another and
        // then looks again. The function returns void because ASSERT_TRUE needs that; a failure
        // here leaves this helper, not the test that called it.
        ASSERT_TRUE(PumpUntil(
            [&]
            {
                wxIdleEvent idle;
                view.GetEventHandler()->ProcessEvent(idle);
                return view.IsToolbarCreated();
            }));
        // The new toolbar moves the text control down, so pending events are worked off before a
        // test asks for positions.
        PumpEvents();
    }

    wxFrame* mFrame = nullptr;
};

TEST_F(TextViewTest, PlainTextIsChangedOnlyWhileItsTextDiffersAndSavesWithARevision)
{
    const uint32_t id = PlainItem(L"cat dog cat\nzweite Zeile ü");
    auto* view = Open<CPlainTextRenderer>(id);
    CRtfCtrl* ctrl = view->GetControl();
    EXPECT_EQ(ctrl->GetValue(), L"cat dog cat\nzweite Zeile ü");
    EXPECT_FALSE(view->IsDirty());

    ctrl->SetInsertionPointEnd();
    ctrl->WriteText("x");
    EXPECT_TRUE(view->IsDirty());
    // Takes the last character away again. The text has 26 characters, so with the "x" the last
    // position is 27 and the range removed is 26 to 27. The view must then compare as equal to the
    // loaded text instead of remembering that an edit took place.
    ctrl->Remove(ctrl->GetLastPosition() - 1, ctrl->GetLastPosition());
    EXPECT_FALSE(view->IsDirty()) << "typing a letter and deleting it again leaves the item unchanged";

    ctrl->SetInsertionPointEnd();
    ctrl->WriteText("!");
    ASSERT_EQ(view->Save(true).mResult, RESULT_OK);
    EXPECT_FALSE(view->IsDirty());
    EXPECT_EQ(StoredPlainText(id), L"cat dog cat\nzweite Zeile ü!");
    // Save(true) keeps one revision. The Save(false) after it finds the count unchanged, which
    // shows that the flag and not the act of saving makes the revision.
    EXPECT_EQ(Revisions(id).size(), 1u);
    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    EXPECT_EQ(Revisions(id).size(), 1u);

    // A save that fails keeps the item changed, and the next save stores it.
    ctrl->WriteText("?");
    // Closing the database under the open view is what makes the save fail.
    mDb.CloseDatabase();
    EXPECT_TRUE(IsError(view->Save(false)));
    EXPECT_TRUE(view->IsDirty());
    // The same file is opened again, as the next save and the check of the stored text both need
    // it. The "?" stands behind the "!" because the caret was still at the end when it was
    // written, and it survives the failed save in the control.
    ASSERT_FALSE(IsError(mDb.OpenDatabase(mDir.WFile("test.kvd"), L"")));
    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    EXPECT_EQ(StoredPlainText(id), L"cat dog cat\nzweite Zeile ü!?");
    view->Delete();
}

TEST_F(TextViewTest, AHighlightMarksWithoutChangingAndGoesWithTheFirstEditingKey)
{
    // The same steps run for both kinds of view. The texts have the same characters at the same
    // positions, so the expected numbers are shared.
    for (bool rich : {false, true})
    {
        SCOPED_TRACE(rich ? "rich text" : "plain text");
        CTextRendererBase* view = nullptr;
        CRtfCtrl* ctrl = nullptr;
        if (rich)
        {
            auto* r = Open<CRtfRenderer>(RichItem("{\\rtf1\\ansi cat dog Cat\\par concatenate}"));
            view = r;
            ctrl = r->GetControl();
        }
        else
        {
            auto* p = Open<CPlainTextRenderer>(PlainItem(L"cat dog Cat\nconcatenate"));
            view = p;
            ctrl = p->GetControl();
        }
        wxArrayString terms;
        terms.Add("cat");
        terms.Add("dog");
        // The hits are "cat" at 0, "dog" at 4, "Cat" at 8 and the "cat" inside "concatenate" at
        // 15. The count of four therefore shows that the search ignores case and is not limited to
        // whole words.
        view->HighlightSearch(terms);
        EXPECT_TRUE(view->IsHighlighted());
        // Every hit of every term, the term at the very start too; the earliest is selected.
        EXPECT_EQ(ctrl->GetHighlights().size(), 4u);
        long from = 0, to = 0;
        ctrl->GetSelection(&from, &to);
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, 3);
        EXPECT_FALSE(view->IsDirty()) << "marks never make an item changed";

        EXPECT_TRUE(KeyReachesText(*view, WXK_LEFT));
        EXPECT_TRUE(view->IsHighlighted()) << "moving the caret keeps the marks";
        // The letter is let through like the arrow key, but the view takes its marks away on the
        // way. The helper does not type it, so the text is the same afterwards and the view has to
        // stay unchanged.
        EXPECT_TRUE(KeyReachesText(*view, 'x'));
        EXPECT_FALSE(view->IsHighlighted());
        EXPECT_TRUE(ctrl->GetHighlights().empty());
        EXPECT_FALSE(view->IsDirty()) << "taking the marks away changes nothing either";

        // Terms without a hit leave no highlight.
        wxArrayString none;
        none.Add("zebra");
        view->HighlightSearch(none);
        EXPECT_FALSE(view->IsHighlighted());
        view->Delete();
    }
}

TEST_F(TextViewTest, AnEditMadeWhileMarksAreShownIsSavedAndTheMarksAreNot)
{
    const uint32_t id = RichItem("{\\rtf1\\ansi alpha beta gamma}");
    auto* view = Open<CRtfRenderer>(id);
    CRtfCtrl* ctrl = view->GetControl();
    wxArrayString terms;
    terms.Add("beta");
    view->HighlightSearch(terms);
    ASSERT_TRUE(view->IsHighlighted());
    // The highlight selected "beta": the toolbar's bold goes over it, then a picture-free insert.
    view->RunCommand(CMD_BOLD);
    EXPECT_TRUE(view->IsDirty());
    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    const std::string rtf = StoredRtf(id);
    EXPECT_NE(rtf.find("\\b beta"), std::string::npos) << rtf;
    // RTF can give text a coloured background with either of two control words, so both are looked
    // for. Either one in the stored text would mean that a mark was taken for formatting.
    EXPECT_EQ(rtf.find("\\highlight"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\cb"), std::string::npos) << rtf;
    EXPECT_TRUE(ctrl->GetHighlights().empty());
    view->Delete();
}

TEST_F(TextViewTest, RichTextLoadsEmptySavesWithARevisionAndStaysChangedAfterAFailedSave)
{
    const uint32_t id = RichItem("");
    // Nothing was ever saved into this item. The load has to give an empty text that counts as
    // unchanged, or opening a new letter would already ask for a save.
    auto* view = Open<CRtfRenderer>(id);
    CRtfCtrl* ctrl = view->GetControl();
    EXPECT_EQ(ctrl->GetValue(), "");
    EXPECT_FALSE(view->IsDirty());

    ctrl->WriteText("Grüße");
    EXPECT_TRUE(view->IsDirty());
    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    EXPECT_FALSE(view->IsDirty());
    EXPECT_TRUE(Revisions(id).empty());
    // The save also brings the item's search text up to date, so the full-text search finds what
    // was just written.
    EXPECT_EQ(Read(id).FullText_(), L"grüße") << "the index holds the text lower-cased";

    ctrl->SetInsertionPointEnd();
    ctrl->WriteText(" und mehr");
    ASSERT_EQ(view->Save(true).mResult, RESULT_OK);
    EXPECT_EQ(Revisions(id).size(), 1u);
    EXPECT_EQ(ctrl->GetValue(), "Grüße und mehr");

    ctrl->WriteText("!");
    mDb.CloseDatabase();
    // The view must still hold the "!" as an unsaved change after the failure; clearing the
    // changed state before the write had succeeded would lose it unnoticed.
    EXPECT_TRUE(IsError(view->Save(false)));
    EXPECT_TRUE(view->IsDirty());
    ASSERT_FALSE(IsError(mDb.OpenDatabase(mDir.WFile("test.kvd"), L"")));
    view->Delete();
}

// One search: the text, what to find, the flags of the find dialog and the caret it starts from.
// The starts are the hits in the order in which they must be selected. After the last one the next
// search has to report the edge, so an empty list means that the very first search reports it.
struct FindCase
{
    bool rich;
    const wchar_t* text;
    const wchar_t* find;
    int flags;
    long caret;
    std::vector<long> starts;
};

// Adds only the parameter to the fixture. A value-parameterised test takes its parameter type from
// its class, so the find cases and the replace cases need a class each.
class TextViewFindTest : public TextViewTest, public ::testing::WithParamInterface<FindCase>
{
};

TEST_P(TextViewFindTest, FindNextSelectsEachMatchThenReportsTheEdge)
{
    const FindCase& c = GetParam();
    const auto [view, ctrl] = OpenAtCaret(c.rich, "{\\rtf1\\ansi\\ansicpg65001 ", c.text, c.caret);
    // The searches follow one another without moving the caret in between, so each goes on from
    // the hit before it. For "aa" in "aaaa" the starts are 0, 1 and 2: the next search begins one
    // character after the start of a hit, not at its end, and overlapping hits are found.
    for (long start : c.starts)
    {
        SendFind(*view, wxEVT_FIND_NEXT, c.find, c.flags);
        long from = 0, to = 0;
        ctrl->GetSelection(&from, &to);
        EXPECT_EQ(from, start);
        // The length is counted in characters and not in bytes: "straße" selects 0 to 6, although
        // it takes seven bytes in UTF-8.
        EXPECT_EQ(to, start + static_cast<long>(wcslen(c.find)));
    }
    {
        // The script answers the message box that this one search must open. It stands in its own
        // block, so the searches before it run without it.
        DialogScript script;
        script.MessageBox(wxID_OK, "Find");
        SendFind(*view, wxEVT_FIND_NEXT, c.find, c.flags);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].message, "Edge of item reached. The requested text was not found.");
    }
    // Reaching the edge drops the remembered place, so it cannot influence a later search. Closing
    // the dialog leaves the same -1.
    EXPECT_EQ(view->mSearchPosition, -1);
    view->Delete();
}

// A whole word needs a boundary on both sides: in "concatenate cat" only the word at 12 counts,
// and the "b" of "ab c" does not, though a blank follows it. "straße" finds "Straße" but not
// "STRASSE", so case is ignored while "ß" is not taken for "SS". Flags of 0 search upwards: from
// 11 in "cat dog cat" the hits come as 8, then 0.
INSTANTIATE_TEST_SUITE_P(
    Views, TextViewFindTest,
    ::testing::Values(FindCase{false, L"cat dog cat", L"cat", wxFR_DOWN, 0, {0, 8}},
                      FindCase{false, L"aaaa", L"aa", wxFR_DOWN, 0, {0, 1, 2}},
                      FindCase{false, L"cat dog cat", L"cat", 0, 11, {8, 0}},
                      FindCase{false, L"concatenate cat", L"cat", wxFR_DOWN | wxFR_WHOLEWORD, 0, {12}},
                      FindCase{false, L"ab c", L"b", wxFR_DOWN | wxFR_WHOLEWORD, 0, {}},
                      FindCase{true, L"cat dog cat", L"cat", wxFR_DOWN, 0, {0, 8}},
                      FindCase{true, L"concatenate cat", L"cat", wxFR_DOWN | wxFR_WHOLEWORD, 0, {12}},
                      FindCase{true, L"ab c", L"b", wxFR_DOWN | wxFR_WHOLEWORD, 0, {}},
                      // Upwards each match once, the one before the caret first.
                      FindCase{true, L"a a a", L"a", 0, 5, {4, 2, 0}},
                      FindCase{true, L"Straße STRASSE", L"straße", wxFR_DOWN, 0, {0}}));

// One run of "Replace all" from the caret downwards, with the text it must leave and the number it
// must report. Hits before the caret stay as they are: from 2, "aaaa" becomes "aabb" with a count
// of 2.
struct ReplaceAllCase
{
    bool rich;
    const wchar_t* text;
    const wchar_t* find;
    const wchar_t* replace;
    long caret;
    const wchar_t* result;
    int count;
};

class TextViewReplaceAllTest : public TextViewTest, public ::testing::WithParamInterface<ReplaceAllCase>
{
};

TEST_P(TextViewReplaceAllTest, ReplacesFromTheCaretReportsTheCountAndEnds)
{
    const ReplaceAllCase& c = GetParam();
    const auto [view, ctrl] = OpenAtCaret(c.rich, "{\\rtf1\\ansi ", c.text, c.caret);
    // The count is told in a message box, so the script has to be there before the event is sent;
    // the box opens while the event is being handled.
    DialogScript script;
    script.MessageBox(wxID_OK, "Replace all");
    SendFind(*view, wxEVT_FIND_REPLACE_ALL, c.find, wxFR_DOWN, c.replace);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].message, wxString::Format("%d replacements.", c.count));
    EXPECT_EQ(ctrl->GetValue(), c.result);
    // A run without a hit is excused from this check. The text itself is compared in both cases,
    // so an accidental change would still show.
    EXPECT_TRUE(view->IsDirty() || c.count == 0);
    if (c.count > 0)
    {
        // The replacements are one step: one undo takes them all back.
        ctrl->Undo();
        EXPECT_EQ(ctrl->GetValue(), c.text);
    }
    view->Delete();
}

// Replacing "cat" by "bobcat" puts the searched word into the new text. The search has to go on
// behind what it inserted; otherwise it would find the new "cat" again and the result would not be
// two replacements.
INSTANTIATE_TEST_SUITE_P(
    Views, TextViewReplaceAllTest,
    ::testing::Values(ReplaceAllCase{false, L"aaaa", L"a", L"b", 0, L"bbbb", 4},
                      ReplaceAllCase{false, L"aaaa", L"a", L"b", 2, L"aabb", 2},
                      ReplaceAllCase{false, L"cat and cat", L"cat", L"bobcat", 0, L"bobcat and bobcat", 2},
                      ReplaceAllCase{false, L"dog", L"cat", L"x", 0, L"dog", 0},
                      ReplaceAllCase{true, L"cat and cat", L"cat", L"bobcat", 0, L"bobcat and bobcat", 2},
                      ReplaceAllCase{true, L"aaaa", L"a", L"b", 2, L"aabb", 2},
                      ReplaceAllCase{true, L"dog", L"cat", L"x", 0, L"dog", 0}));

TEST_F(TextViewTest, ReplaceReplacesTheSelectionThenFindsTheNextMatch)
{
    auto* view = Open<CPlainTextRenderer>(PlainItem(L"one cat, two cats"));
    CRtfCtrl* ctrl = view->GetControl();
    ctrl->SetInsertionPoint(0);
    // The first search selects "cat" at 4 to 7. Replace then works on that selection, and since
    // "dog" is as long as "cat", the next hit is where it was before, in "cats" at 13 to 16.
    SendFind(*view, wxEVT_FIND, "cat", wxFR_DOWN);
    SendFind(*view, wxEVT_FIND_REPLACE, "cat", wxFR_DOWN, "dog");
    EXPECT_EQ(ctrl->GetValue(), "one dog, two cats");
    long from = 0, to = 0;
    ctrl->GetSelection(&from, &to);
    EXPECT_EQ(from, 13);
    EXPECT_EQ(to, 16);
    view->Delete();
}

TEST_F(TextViewTest, TheRichToolbarComesOnTheSecondIdleEventAndFollowsTheSelection)
{
    auto* view = Open<CRtfRenderer>(RichItem("{\\rtf1\\ansi plain {\\b bold}\\par\\qc centred}"));
    // Loading the item does not build the toolbar yet. It comes with the idle events that
    // BuildToolbar sends, so a view that is opened and closed at once needs no toolbar.
    EXPECT_FALSE(view->IsToolbarCreated());
    BuildToolbar(*view);
    CRtfCtrl* ctrl = view->GetControl();
    // The layout depends on the width of the screen the test runs on: up to kNarrowScreenWidth the
    // tools are spread over a notebook with two pages, above it they share one bar. The
    // expectations follow the same condition, so the test holds on both.
    const bool narrow = wxSystemSettings::GetMetric(wxSYS_SCREEN_X) <= CRtfRenderer::kNarrowScreenWidth;
    EXPECT_EQ(view->GetToolbarNotebook() != nullptr, narrow);
    // The text control starts right under the tools, so its top edge is the height of whichever of
    // the two is there.
    EXPECT_EQ(ctrl->GetPosition().y, narrow ? CRtfRenderer::kNotebookHeight : CRtfRenderer::kToolbarHeight);
    if (narrow)
    {
        ASSERT_EQ(view->GetToolbarNotebook()->GetPageCount(), 2u);
        EXPECT_EQ(view->GetToolbarNotebook()->GetPageText(0), "Format");
        EXPECT_EQ(view->GetToolbarNotebook()->GetPageText(1), "Tools");
        EXPECT_NE(view->GetSecondToolbar()->FindTool(CMD_FIND), nullptr);
    }
    else
        EXPECT_NE(view->GetMainToolbar()->FindTool(CMD_FIND), nullptr);
    EXPECT_EQ(view->GetSizeCombo()->GetCount(), FontSizeChoices().size());

    // The text is "plain bold" and "centred" in the next paragraph. 7 to 10 lies inside the bold
    // word, which starts at 6; 13 to 15 lies inside the second paragraph, which starts at 11.
    ctrl->SetSelection(7, 10);
    // The states are refreshed by a direct call, so the test need not wait for the view to notice
    // the new selection by itself.
    view->UpdateToolStates();
    EXPECT_TRUE(view->GetMainToolbar()->GetToolToggled(CMD_BOLD));
    EXPECT_TRUE(view->GetMainToolbar()->GetToolToggled(CMD_ALIGN_LEFT));
    ctrl->SetSelection(13, 15);
    view->UpdateToolStates();
    EXPECT_FALSE(view->GetMainToolbar()->GetToolToggled(CMD_BOLD));
    EXPECT_TRUE(view->GetMainToolbar()->GetToolToggled(CMD_ALIGN_CENTER));
    EXPECT_FALSE(view->GetMainToolbar()->GetToolToggled(CMD_ALIGN_LEFT));
    view->Delete();
}

TEST_F(TextViewTest, TheSizeBoxShowsTheSizeAtTheCaretWithRoomForIt)
{
    auto* view = Open<CRtfRenderer>(RichItem("{\\rtf1\\ansi plain {\\fs40 big}}"));
    BuildToolbar(*view);
    CRtfCtrl* ctrl = view->GetControl();
    wxComboBox* box = view->GetSizeCombo();
    // "big" covers 6 to 9, so 8 is inside it. RTF gives sizes in half points, which turns \fs40
    // into the 20 of the box. At 2 no size was set, and RTF's default of 24 half points shows as
    // 12.
    ctrl->SetInsertionPoint(8);
    view->UpdateToolStates();
    EXPECT_EQ(box->GetValue(), "20");
    ctrl->SetInsertionPoint(2);
    view->UpdateToolStates();
    EXPECT_EQ(box->GetValue(), "12") << "the document's default size";
    // The box leaves its text room beside the drop-down button: a box squeezed below the toolkit's
    // least width shows no text at all.
    auto* probe = new wxComboBox(view->GetMainToolbar(), wxID_ANY, "88");
    EXPECT_GE(box->GetSize().x, probe->GetBestSize().x);
    probe->Destroy();
    // Both boxes are named like the tools beside them.
    for (wxComboBox* named : {view->GetFontCombo(), box})
    {
        ASSERT_NE(named->GetToolTip(), nullptr);
        EXPECT_FALSE(named->GetToolTip()->GetTip().empty());
        // The toolbar keeps an item for each box under the id of the box. Its label has to agree
        // with the tooltip, so that both ways of naming the box say the same.
        wxAuiToolBarItem* tool = view->GetMainToolbar()->FindTool(named->GetId());
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetLabel(), named->GetToolTip()->GetTip());
    }
    view->Delete();
}

TEST_F(TextViewTest, ASizeThatIsNotAPositiveNumberChangesNothing)
{
    auto* view = Open<CRtfRenderer>(RichItem("{\\rtf1\\ansi\\fs24 some text}"));
    BuildToolbar(*view);
    CRtfCtrl* ctrl = view->GetControl();
    ctrl->SetSelection(0, 4);
    for (const char* text : {"0", "abc", "-4", ""})
    {
        // ChangeValue sets the text without sending an event. The Enter made by hand below is thus
        // the one thing the view hears, as if the user had typed the value and confirmed it.
        view->GetSizeCombo()->ChangeValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, CMD_SIZE_COMBO);
        view->GetEventHandler()->ProcessEvent(enter);
        CharFormat format;
        ctrl->GetCharStyle(format);
        // The height is in twips, twenty to a point: \fs24 is 12 points, so 240. None of the four
        // texts may alter it, and the view must not count as changed either.
        EXPECT_EQ(format.yHeight, 240) << text;
        EXPECT_FALSE(view->IsDirty()) << text;
    }
    view->GetSizeCombo()->ChangeValue("20");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, CMD_SIZE_COMBO);
    view->GetEventHandler()->ProcessEvent(enter);
    // The same four characters are selected again before the style is read, whatever the command
    // left selected. 20 points give 400 twips.
    ctrl->SetSelection(0, 4);
    CharFormat format;
    ctrl->GetCharStyle(format);
    EXPECT_EQ(format.yHeight, 400);
    EXPECT_TRUE(view->IsDirty());
    view->Delete();
}

TEST_F(TextViewTest, IndentingRightThenLeftComesBackToTheEdge)
{
    auto* view = Open<CRtfRenderer>(RichItem("{\\rtf1\\ansi first\\par second}"));
    CRtfCtrl* ctrl = view->GetControl();
    ctrl->SetInsertionPoint(2);
    ParaFormat para;
    // Two steps to the right give about 800 twips, so one step is about 400. The small tolerance
    // leaves room for rounding between units.
    for (int i = 0; i < 2; ++i)
        view->RunCommand(CMD_INDENT_RIGHT);
    ctrl->GetParaStyle(para);
    EXPECT_NEAR(para.dxStartIndent, 800, 10);
    // One step more to the left than there were to the right. The third finds the paragraph at the
    // edge already, and the indent must stay at 0 instead of becoming negative.
    for (int i = 0; i < 3; ++i)
        view->RunCommand(CMD_INDENT_LEFT);
    ctrl->GetParaStyle(para);
    EXPECT_EQ(para.dxStartIndent, 0);
    // The command switches: the first run makes the paragraph a bullet, the second takes the
    // bullet away again.
    view->RunCommand(CMD_BULLETS);
    ctrl->GetParaStyle(para);
    EXPECT_EQ(para.wNumbering, PFN_BULLET);
    view->RunCommand(CMD_BULLETS);
    ctrl->GetParaStyle(para);
    EXPECT_EQ(para.wNumbering, 0);
    view->Delete();
}

TEST_F(TextViewTest, AReadOnlyViewHidesItsToolbarAndTakesNoKey)
{
    auto* rich = Open<CRtfRenderer>(RichItem("{\\rtf1\\ansi read me}"), true);
    BuildToolbar(*rich);
    // The cast gives both arms of the condition the same pointer type. Whichever holds the tools
    // on this screen exists in a read-only view too; it is just not shown, and the text then
    // starts at the top edge with 0.
    wxWindow* bar = rich->GetToolbarNotebook() ? static_cast<wxWindow*>(rich->GetToolbarNotebook())
                                               : rich->GetMainToolbar();
    EXPECT_FALSE(bar->IsShown());
    EXPECT_EQ(rich->GetControl()->GetPosition().y, 0);
    rich->GetControl()->SetSelection(0, 4);
    // False means that the view kept the key for itself. For Ctrl+B that would also happen in a
    // view that can be edited, so the plain "x" is tried as well.
    EXPECT_FALSE(KeyReachesText(*rich, 'B', wxMOD_CONTROL));
    EXPECT_FALSE(KeyReachesText(*rich, 'x'));
    // The command is called without a key here, so it has to be refused by the view itself and not
    // merely by the way keys are filtered.
    rich->RunCommand(CMD_BOLD);
    CharFormat format;
    rich->GetControl()->GetCharStyle(format);
    EXPECT_EQ(format.dwEffects & CFE_BOLD, 0u);
    EXPECT_FALSE(rich->IsDirty());
    rich->Delete();

    auto* plain = Open<CPlainTextRenderer>(PlainItem(L"read me"), true);
    BuildToolbar(*plain);
    EXPECT_FALSE(plain->GetToolbar()->IsShown());
    EXPECT_FALSE(KeyReachesText(*plain, 'x'));
    EXPECT_EQ(plain->PasteClipboard().mResult, ERR_DATA_TYPE);
    plain->Delete();
}

TEST_F(TextViewTest, CtrlKeysRunTheirCommandsAndOtherKeysGoToTheText)
{
    auto* view = Open<CRtfRenderer>(RichItem("{\\rtf1\\ansi make bold}"));
    view->GetControl()->SetSelection(0, 4);
    // Ctrl+B is a command of the view, so it does not go on to the text, and the selected word is
    // bold afterwards. Ctrl+C is left to the control, and with Shift added the combination is no
    // longer the view's command.
    EXPECT_FALSE(KeyReachesText(*view, 'B', wxMOD_CONTROL));
    CharFormat format;
    view->GetControl()->GetCharStyle(format);
    EXPECT_NE(format.dwEffects & CFE_BOLD, 0u);
    EXPECT_TRUE(KeyReachesText(*view, 'C', wxMOD_CONTROL));
    EXPECT_TRUE(KeyReachesText(*view, 'B', wxMOD_CONTROL | wxMOD_SHIFT));
    view->Delete();
}

TEST_F(TextViewTest, TheRtfPropertyInsertsAtTheSelectionAndOtherNamesAreNotImplemented)
{
    auto* view = Open<CRtfRenderer>(RichItem("{\\rtf1\\ansi AC}"));
    view->GetControl()->SetSelection(1, 1);
    // The caret stands between "A" and "C", and the inserted RTF has to land there: "ABC" shows
    // that it neither replaced the text nor went to its end.
    view->GetControl()->SetInsertionPoint(1);
    char rtf[] = "{\\rtf1\\ansi {\\b B}}";
    EXPECT_EQ(view->SetProperty("rtf", rtf).mResult, RESULT_OK);
    EXPECT_EQ(view->GetControl()->GetValue(), "ABC");
    char broken[] = "not rtf at all {";
    // RTF that cannot be read is refused as a whole. The text has to be the same as before, with
    // no part of the broken input in it.
    EXPECT_EQ(view->SetProperty("rtf", broken).mResult, ERR_DATA_TYPE);
    EXPECT_EQ(view->GetControl()->GetValue(), "ABC");
    // The name of the property is compared with its case, so "RTF" is as unknown as any other
    // name.
    EXPECT_EQ(view->SetProperty("RTF", rtf).mResult, ERR_NOT_IMPLEMENTED);
    view->Delete();
}

TEST_F(TextViewTest, TheClipboardRanksFollowWhatItHolds)
{
    ASSERT_TRUE(wxTheClipboard->Open());
    // The clipboard takes over the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject("some words"));
    wxTheClipboard->Close();
    // For plain text on the clipboard the plain-text item answers with the higher number and the
    // rich-text item with the lower one. When RTF is offered beside the text, as in the next test,
    // the two numbers change places. A type that cannot take the content answers 0.
    EXPECT_EQ(StandardSupportsClipboardFormat(kTypePlainText), 224);
    EXPECT_EQ(StandardSupportsClipboardFormat(kTypeRtf), 128);
    EXPECT_EQ(StandardSupportsClipboardFormat(kTypeFolder), 0);

    auto* view = Open<CPlainTextRenderer>(PlainItem(L"x"));
    view->GetControl()->SetInsertionPointEnd();
    EXPECT_EQ(view->PasteClipboard().mResult, RESULT_OK);
    EXPECT_EQ(view->GetControl()->GetValue(), "xsome words");
    EXPECT_TRUE(view->IsDirty());
    view->Delete();
}

TEST_F(TextViewTest, RichTextFromAnotherProgramPastesWithItsFormats)
{
    ASSERT_TRUE(wxTheClipboard->Open());
    // Both forms are offered together, as word processors do, with the plain text as the preferred
    // one. The view has to pick the RTF nevertheless, or the bold would be lost.
    auto* both = new wxDataObjectComposite;
    both->Add(new wxTextDataObject("loud"), true);
    auto* rtf = new wxCustomDataObject(wxDataFormat("text/rtf"));
    const std::string bytes = "{\\rtf1\\ansi {\\b loud}}";
    // The size is given without the closing zero byte of the string, so the clipboard holds the
    // RTF alone.
    rtf->SetData(bytes.size(), bytes.data());
    both->Add(rtf);
    wxTheClipboard->SetData(both);
    wxTheClipboard->Close();
    EXPECT_EQ(StandardSupportsClipboardFormat(kTypePlainText), 128);
    EXPECT_EQ(StandardSupportsClipboardFormat(kTypeRtf), 224);

    auto* view = Open<CRtfRenderer>(RichItem("{\\rtf1\\ansi quiet }"));
    CRtfCtrl* ctrl = view->GetControl();
    ctrl->SetInsertionPointEnd();
    ASSERT_EQ(view->PasteClipboard().mResult, RESULT_OK);
    EXPECT_EQ(ctrl->GetValue(), "quiet loud");
    // "loud" covers 6 to 10 in the pasted text; 7 to 9 lies wholly inside it, so the style read is
    // that of the pasted word and not a mixture with the text before it.
    ctrl->SetSelection(7, 9);
    CharFormat format;
    ctrl->GetCharStyle(format);
    EXPECT_NE(format.dwEffects & CFE_BOLD, 0u);
    EXPECT_TRUE(view->IsDirty());
    view->Delete();
}

// Offers data on the clipboard, or on the primary selection that a middle click pastes.
void Offer(wxDataObject* data, bool primary)
{
    wxTheClipboard->UsePrimarySelection(primary);
    // The data object is used up either way: the clipboard takes it over when it opens, and
    // otherwise it is deleted here. The caller must not touch it afterwards.
    if (wxTheClipboard->Open())
    {
        wxTheClipboard->SetData(data);
        wxTheClipboard->Close();
    }
    else
        delete data;
    // The choice between the two selections is a state of the one shared clipboard object. It is
    // put back at once, or later reads would look at the primary selection.
    wxTheClipboard->UsePrimarySelection(false);
}

wxBitmap RedSquare()
{
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), 255, 0, 0);
    return wxBitmap(image);
}

// What another program offers for formatted text with a picture: the text, the RTF and a bitmap.
wxDataObject* RichOffer()
{
    auto* all = new wxDataObjectComposite;
    // The line break is the pair of carriage return and line feed that some programs send. The
    // text that arrives in the view must have a single line feed in its place.
    all->Add(new wxTextDataObject("loud words\r\nnext"), true);
    auto* rtf = new wxCustomDataObject(wxDataFormat("text/rtf"));
    const std::string bytes = "{\\rtf1\\ansi {\\b loud} words\\par next}";
    rtf->SetData(bytes.size(), bytes.data());
    all->Add(rtf);
    all->Add(new wxBitmapDataObject(RedSquare()));
    return all;
}

// One way of pasting into the plain-text view, with the caret at the end of its text.
struct PasteRoad
{
    // Becomes the last part of the test's name, so it may hold only letters and digits.
    const char* name;
    // Where the data has to be offered: a middle click takes it from the primary selection, the
    // other ways from the clipboard.
    bool primary;
    std::function<void(CPlainTextRenderer&)> paste;
};

// Real input on the control; a letter struck after it shows that it has been handled (the events come in
// order) and is taken away again.
void StrikeOn(CRtfCtrl& ctrl, const std::function<void(wxUIActionSimulator&)>& strike)
{
    wxUIActionSimulator input;
    // Without a window manager the keyboard follows the pointer.
    input.MouseMove(ctrl.GetScreenRect().GetLeftTop() + wxPoint(60, 40));
    PumpEvents();
    ctrl.SetFocus();
    PumpEvents();
    strike(input);
    // The letter has to arrive at the end of the text, because that is where the wait looks for
    // it. So the caret must be at the end after the strike, and the text must not end in "z"
    // beforehand, or the wait would be over too early.
    input.Char('z');
    ASSERT_TRUE(PumpUntil([&] { return ctrl.GetValue().EndsWith("z"); }));
    // Taking the letter away restores the text exactly. A plain-text view that was unchanged
    // counts as unchanged again, which the paste test relies on for the picture.
    ctrl.Remove(ctrl.GetLastPosition() - 1, ctrl.GetLastPosition());
}

class PlainTextPasteTest : public TextViewTest, public ::testing::WithParamInterface<PasteRoad>
{
};

// Every way of pasting into a plain-text item inserts only the offered text, which makes the item changed
// and is what is saved; a picture alone pastes nothing and changes nothing.
TEST_P(PlainTextPasteTest, OnlyTheOfferedTextGoesInAndIsSaved)
{
    const PasteRoad& road = GetParam();
    const uint32_t id = PlainItem(L"start ");
    auto* view = Open<CPlainTextRenderer>(id);
    CRtfCtrl* ctrl = view->GetControl();

    // Text, formatted text and a picture are offered at once. Just the plain text may go in,
    // whatever form the control would prefer by itself.
    Offer(RichOffer(), road.primary);
    ctrl->SetInsertionPointEnd();
    road.paste(*view);
    EXPECT_EQ(ctrl->GetValue(), "start loud words\nnext");
    // A picture would take a position without a character of the text.
    EXPECT_EQ(ctrl->GetLastPosition(), static_cast<long>(ctrl->GetValue().length()));
    // The range is the pasted "loud", which is bold in the offered RTF. A style without bold shows
    // that the plain form was used.
    ctrl->SetSelection(6, 10);
    CharFormat format;
    ctrl->GetCharStyle(format);
    EXPECT_EQ(format.dwEffects & CFE_BOLD, 0u);
    EXPECT_TRUE(view->IsDirty());
    // The save makes the view unchanged again, so the picture offered next can be checked for
    // leaving it that way.
    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    EXPECT_EQ(StoredPlainText(id), L"start loud words\nnext");
    EXPECT_FALSE(view->IsDirty());

    // This time there is no text at all. The same way of pasting runs a second time, and text,
    // last position and state must stay what the save left.
    auto* picture = new wxDataObjectComposite;
    picture->Add(new wxBitmapDataObject(RedSquare()), true);
    Offer(picture, road.primary);
    ctrl->SetInsertionPointEnd();
    road.paste(*view);
    EXPECT_EQ(ctrl->GetValue(), "start loud words\nnext");
    EXPECT_EQ(ctrl->GetLastPosition(), static_cast<long>(ctrl->GetValue().length()));
    EXPECT_FALSE(view->IsDirty());
    view->Delete();
}

// The four ways are the host's call, the menu command, Ctrl+V and the middle click. They enter
// through different code, so each has to be stopped from bringing formats or pictures into a
// plain-text item.
INSTANTIATE_TEST_SUITE_P(Roads, PlainTextPasteTest,
                         ::testing::Values(
                             // The host's paste into the view; nothing to paste answers 1070.
                             PasteRoad{"Host", false,
                                       [](CPlainTextRenderer& view)
                                       {
                                           // This way runs twice in one test, first with text and
                                           // then with a picture alone. What is expected is
                                           // therefore decided by what the clipboard holds at the
                                           // time of the call.
                                           const bool text = wxTheClipboard->IsSupported(wxDF_UNICODETEXT);
                                           EXPECT_EQ(view.PasteClipboard().mResult,
                                                     text ? RESULT_OK : ERR_DATA_TYPE);
                                       }},
                             // The command that the context menu's Paste sends.
                             PasteRoad{"PasteCommand", false,
                                       [](CPlainTextRenderer& view)
                                       {
                                           CRtfCtrl& ctrl = *view.GetControl();
                                           // The caller owns the menu. It is looked at to make
                                           // sure that Paste is really offered; the command is
                                           // then sent to the control by hand, because a menu that
                                           // is open would wait for the user.
                                           std::unique_ptr<wxMenu> menu(ctrl.MakeContextMenu());
                                           ASSERT_NE(menu->FindItem(wxID_PASTE), nullptr);
                                           wxCommandEvent event(wxEVT_MENU, wxID_PASTE);
                                           ctrl.ProcessWindowEvent(event);
                                       }},
                             PasteRoad{"CtrlV", false,
                                       [](CPlainTextRenderer& view) {
                                           StrikeOn(*view.GetControl(), [](wxUIActionSimulator& input)
                                                    { input.Char('v', wxMOD_CONTROL); });
                                       }},
                             PasteRoad{"MiddleClick", true,
                                       [](CPlainTextRenderer& view) {
                                           StrikeOn(*view.GetControl(), [](wxUIActionSimulator& input)
                                                    { input.MouseClick(wxMOUSE_BTN_MIDDLE); });
                                       }}),
                         [](const ::testing::TestParamInfo<PasteRoad>& info)
                         { return std::string(info.param.name); });

// A drop on the plain-text view takes the text of what is dragged (never the toolkit's rich content); a
// move within the view takes the text from where it was, a move onto its own selection changes nothing.
TEST_F(TextViewTest, ADropOnThePlainTextViewTakesItsTextOnly)
{
    const uint32_t id = PlainItem(L"one two three");
    auto* view = Open<CPlainTextRenderer>(id);
    CRtfCtrl* ctrl = view->GetControl();
    wxDropTarget* target = ctrl->GetDropTarget();
    ASSERT_NE(target, nullptr);
    // The question is asked in the Set direction, that is, for what the target can receive and not
    // for what it could give away.
    EXPECT_TRUE(target->GetDataObject()->IsSupported(wxDF_UNICODETEXT, wxDataObject::Set));
    EXPECT_FALSE(target->GetDataObject()->IsSupported(
        wxDataFormat(wxRichTextBufferDataObject::GetRichTextBufferFormatId()), wxDataObject::Set));

    // The point of a character: the drop goes in before it.
    auto pointOf = [&](long position)
    {
        wxRect caret;
        // The caret positions are those after a character, so the place before a character is
        // found with the index one lower. The point is then moved one pixel to the right and to
        // half the line's height, which puts it inside the character instead of on its edge.
        EXPECT_TRUE(ctrl->GetCaretPositionForIndex(position - 1, caret));
        return ctrl->GetPhysicalPoint(caret.GetPosition()) + wxPoint(1, caret.height / 2);
    };
    // Laid out as a view on the screen is, so that points find their characters.
    PumpEvents();
    ctrl->LayoutContent();
    // 4 is the start of "two". The carriage return and line feed of the dropped text become one
    // line break, and "two three" moves into the next line.
    ASSERT_TRUE(ctrl->DropText(pointOf(4), wxDragCopy, "big\r\n"));
    EXPECT_EQ(ctrl->GetValue(), "one big\ntwo three");
    EXPECT_TRUE(view->IsDirty());

    // A move out of the view's own selection ("one "), to before "three".
    ctrl->SetSelection(0, 4);
    ctrl->SetPreDrag(true);
    // In "one big", line break, "two three" the word "three" starts at 12. The text goes in there
    // and is taken from 0 to 4, so "one " stands once in the result. The flag set before makes the
    // control treat the drag as its own; without it the drop would be one from outside, with
    // nothing to take away here.
    ASSERT_TRUE(ctrl->DropText(pointOf(12), wxDragMove, "one "));
    EXPECT_EQ(ctrl->GetValue(), "big\ntwo one three");
    ctrl->SetSelection(0, 4);
    ctrl->SetPreDrag(true);
    // The selection is 0 to 4 and the target at 2 lies inside it. The drop answers false, and the
    // text must be neither doubled nor removed.
    EXPECT_FALSE(ctrl->DropText(pointOf(2), wxDragMove, "big\n"));
    EXPECT_EQ(ctrl->GetValue(), "big\ntwo one three");
    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    EXPECT_EQ(StoredPlainText(id), L"big\ntwo one three");
    view->Delete();
}

TEST_F(TextViewTest, TheFindDialogTakesTheSelectionIsOneAtATimeAndGoesWhenClosed)
{
    auto* view = Open<CPlainTextRenderer>(PlainItem(L"cat dog cat"));
    view->GetControl()->SetSelection(4, 7);
    view->ShowFindReplaceDialog(false);
    wxFindReplaceDialog* first = view->GetFindDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsShown());
    EXPECT_EQ(first->GetTitle(), "Find in this item");
    EXPECT_EQ(view->GetFindData().GetFindString(), "dog");
    EXPECT_EQ(view->GetFindData().GetFlags(), wxFR_DOWN);
    // Without a selection the last find text stays; a new dialog replaces the open one.
    view->GetControl()->SetSelection(2, 2);
    // Opening the dialog once more replaces the one that is open, so the pointer kept in first
    // must not be used after this call. The text to find stays "dog", as an empty selection gives
    // no new one.
    view->ShowFindReplaceDialog(true);
    ASSERT_NE(view->GetFindDialog(), nullptr);
    EXPECT_NE(view->GetFindDialog()->GetWindowStyle() & wxFR_REPLACEDIALOG, 0);
    EXPECT_EQ(view->GetFindData().GetFindString(), "dog");
    // A search position is set by hand, so that the -1 below can only come from the closing.
    view->mSearchPosition = 5;
    wxFindDialogEvent close(wxEVT_FIND_CLOSE);
    view->GetEventHandler()->ProcessEvent(close);
    EXPECT_EQ(view->GetFindDialog(), nullptr);
    EXPECT_EQ(view->mSearchPosition, -1);
    // The dialog window itself may still be waiting for its deletion after the view has let it go.
    // The events are handled before the view is deleted.
    PumpEvents();
    view->Delete();
}

// The find dialog as the user meets it: shown for real, its buttons clicked and its fields typed into
// with the window system's own input.
class FindWindowTest : public TextViewTest, public ::testing::WithParamInterface<bool>
{
protected:
    // A view of a new item of the text, with the caret at its start.
    CTextRendererBase* OpenView(const wchar_t* text, uint32_t& id)
    {
        CRtfCtrl* ctrl = nullptr;
        CTextRendererBase* view = nullptr;
        // The parameter chooses the kind of view: true is rich text. The id goes back to the
        // caller, which needs it to read the stored text later.
        if (GetParam())
        {
            id = RichItem("{\\rtf1\\ansi\\ansicpg65001 " + std::string(wxString(text).utf8_str()) + "}");
            auto* rich = Open<CRtfRenderer>(id);
            view = rich;
            ctrl = rich->GetControl();
        }
        else
        {
            id = PlainItem(text);
            auto* plain = Open<CPlainTextRenderer>(id);
            view = plain;
            ctrl = plain->GetControl();
        }
        ctrl->SetSelection(0, 0);
        ctrl->SetInsertionPoint(0);
        return view;
    }

    static CRtfCtrl& CtrlOf(CTextRendererBase& view)
    {
        // A view that is not a rich-text one is taken for a plain-text one without a further
        // check, so no third kind of view may be passed.
        if (auto* rich = dynamic_cast<CRtfRenderer*>(&view))
            return *rich->GetControl();
        return *static_cast<CPlainTextRenderer&>(view).GetControl();
    }

    // The dialog of the view, shown on the screen.
    static wxFindReplaceDialog& ShownDialog(CTextRendererBase& view)
    {
        wxFindReplaceDialog* dialog = view.GetFindDialog();
        EXPECT_NE(dialog, nullptr);
        // The clicks and keys go to places on the screen, so the dialog has to be really visible
        // before its coordinates are used.
        EXPECT_TRUE(PumpUntil([&] { return dialog->IsShownOnScreen(); }));
        PumpEvents();
        return *dialog;
    }

    // The dialog's text fields in their order: what to find, then what to replace it with.
    static wxTextCtrl* Field(wxWindow& dialog, size_t index)
    {
        // Only direct children of the dialog are looked at, in the order in which they were added.
        // An index past the last field gives null, which the tests check before they type.
        std::vector<wxTextCtrl*> fields;
        for (wxWindow* child : dialog.GetChildren())
            if (auto* field = wxDynamicCast(child, wxTextCtrl))
                fields.push_back(field);
        return index < fields.size() ? fields[index] : nullptr;
    }

    // Types text into a field of the dialog; without a window manager the keyboard follows the pointer.
    void TypeInto(wxTextCtrl& field, const char* text)
    {
        mInput.MouseMove(field.GetScreenRect().GetLeftTop() + wxPoint(8, field.GetSize().y / 2));
        PumpEvents();
        field.SetFocus();
        // The field may already hold a text, for instance the last one searched for. With
        // everything selected, the first typed letter replaces it.
        field.SelectAll();
        PumpEvents();
        mInput.Text(text);
        // The keys arrive through the window system one after another. Waiting for the complete
        // text keeps a click that follows from overtaking them.
        ASSERT_TRUE(PumpUntil([&] { return field.GetValue() == text; })) << field.GetValue();
    }

    void Click(wxWindow& dialog, int id)
    {
        wxWindow* button = dialog.FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        // A disabled button would swallow the click without an error, and the test would fail
        // later with a wait that runs out. Here the message names the button.
        ASSERT_TRUE(button->IsEnabled()) << id;
        // The target is the middle of the button. The events are handled before the click, so the
        // window under the pointer has been told about it when the button goes down.
        mInput.MouseMove(button->GetScreenRect().GetLeftTop() + button->GetSize() / 2);
        PumpEvents();
        mInput.MouseClick();
        PumpEvents();
    }

    void PressEnterIn(wxTextCtrl& field)
    {
        // Works like TypeInto up to the focus, but leaves the text of the field as it is; the
        // Enter must search for what stands there.
        mInput.MouseMove(field.GetScreenRect().GetLeftTop() + wxPoint(8, field.GetSize().y / 2));
        PumpEvents();
        field.SetFocus();
        PumpEvents();
        mInput.Char(WXK_RETURN);
        PumpEvents();
    }

    static std::pair<long, long> Selection(CTextRendererBase& view)
    {
        long from = 0, to = 0;
        CtrlOf(view).GetSelection(&from, &to);
        return {from, to};
    }

    // The text the item holds in the database.
    std::wstring Stored(uint32_t id)
    {
        if (!GetParam())
            return StoredPlainText(id);
        RtfDocument doc;
        std::string error;
        EXPECT_TRUE(ReadRtfDocument(StoredRtf(id), doc, error)) << error;
        std::wstring text;
        // The runs of the stored RTF are strung together without formats. Nothing is put between
        // paragraphs, so the result fits texts of a single paragraph, which are the ones these
        // tests save.
        for (const auto& para : doc.paragraphs)
            for (const auto& run : para.runs)
                text += run.text;
        return text;
    }

    wxUIActionSimulator mInput;
};

// Find and Enter in the find field select the next hit; past the last one the view says so; Cancel closes
// the dialog.
TEST_P(FindWindowTest, FindAndEnterSelectTheNextHitAndCancelCloses)
{
    uint32_t id = 0;
    CTextRendererBase* view = OpenView(L"cat dog cat", id);
    view->ShowFindReplaceDialog(false);
    wxFindReplaceDialog& dialog = ShownDialog(*view);
    wxTextCtrl* find = Field(dialog, 0);
    ASSERT_NE(find, nullptr);
    TypeInto(*find, "cat");
    // The button finds the first "cat" at 0 to 3; Enter in the field goes on to the one at 8 to
    // 11. The result is waited for, because the input is handled only when its events arrive.
    Click(dialog, wxID_FIND);
    ASSERT_TRUE(PumpUntil([&] { return Selection(*view) == std::make_pair(0L, 3L); }))
        << Selection(*view).first;
    PressEnterIn(*find);
    ASSERT_TRUE(PumpUntil([&] { return Selection(*view) == std::make_pair(8L, 11L); }))
        << Selection(*view).first;
    {
        DialogScript script;
        script.MessageBox(wxID_OK, "Find");
        // A third search has no hit left. The script must be in place before the click, as the
        // message box opens while the click is being handled.
        Click(dialog, wxID_FIND);
        ASSERT_TRUE(PumpUntil([&] { return script.Shown().size() == 1; }));
        EXPECT_EQ(script.Shown()[0].message, "Edge of item reached. The requested text was not found.");
    }
    EXPECT_FALSE(view->IsDirty());
    Click(dialog, wxID_CANCEL);
    ASSERT_TRUE(PumpUntil([&] { return view->GetFindDialog() == nullptr; }));
    PumpEvents();
    // A closed dialog may stay in the toolkit's list until it is deleted, so being listed is no
    // failure; being listed and shown is.
    for (wxWindow* top : wxTopLevelWindows)
        EXPECT_FALSE(wxDynamicCast(top, wxFindReplaceDialog) && top->IsShown()) << "the dialog is gone";
    view->Delete();
}

// Replace changes the found hit and finds the next, Replace all the rest; the item is changed, and what is
// saved is the replaced text.
TEST_P(FindWindowTest, ReplaceAndReplaceAllChangeTheItemAndAreSaved)
{
    uint32_t id = 0;
    CTextRendererBase* view = OpenView(L"cat dog cat cat", id);
    CRtfCtrl& ctrl = CtrlOf(*view);
    view->ShowFindReplaceDialog(true);
    wxFindReplaceDialog& dialog = ShownDialog(*view);
    ASSERT_NE(Field(dialog, 1), nullptr);
    TypeInto(*Field(dialog, 0), "cat");
    TypeInto(*Field(dialog, 1), "cow");
    // Replace needs a found hit to work on, so the search comes first. The hits in "cat dog cat
    // cat" are at 0, 8 and 12.
    Click(dialog, wxID_FIND);
    ASSERT_TRUE(PumpUntil([&] { return Selection(*view) == std::make_pair(0L, 3L); }));
    // The first "cat" becomes "cow", and the next hit at 8 to 11 is selected. The first hit has
    // the length of its replacement, so the positions behind it do not move.
    Click(dialog, wxID_REPLACE);
    ASSERT_TRUE(PumpUntil([&] { return ctrl.GetValue() == "cow dog cat cat"; })) << ctrl.GetValue();
    EXPECT_EQ(Selection(*view), std::make_pair(8L, 11L)) << "the next hit is selected";
    EXPECT_TRUE(view->IsDirty());
    // Replace all goes on from the caret, the selected hit included.
    {
        DialogScript script;
        script.MessageBox(wxID_OK, "Replace all");
        Click(dialog, wxID_REPLACE_ALL);
        ASSERT_TRUE(PumpUntil([&] { return script.Shown().size() == 1; }));
        // The selected hit at 8 and the last one at 12 are replaced. The first was done before and
        // is not counted again.
        EXPECT_EQ(script.Shown()[0].message, "2 replacements.");
    }
    EXPECT_EQ(ctrl.GetValue(), "cow dog cow cow");
    EXPECT_TRUE(view->IsDirty());
    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    EXPECT_EQ(Stored(id), L"cow dog cow cow");
    Click(dialog, wxID_CANCEL);
    ASSERT_TRUE(PumpUntil([&] { return view->GetFindDialog() == nullptr; }));
    view->Delete();
}

// Two views with a dialog each: each dialog works on its own view, also after its view was parked
// (taken out of its place and hidden) and shown again.
TEST_P(FindWindowTest, EachDialogWorksOnItsOwnViewAlsoAfterParking)
{
    uint32_t firstId = 0, secondId = 0;
    CTextRendererBase* first = OpenView(L"one cat", firstId);
    CTextRendererBase* second = OpenView(L"two cat", secondId);
    // The views lie side by side, 440 wide each, so both are visible and neither covers the other.
    first->SetSize(0, 0, 440, 580);
    second->SetSize(440, 0, 440, 580);
    first->ShowFindReplaceDialog(true);
    second->ShowFindReplaceDialog(true);
    // With one dialog for all views, the second call would have handed back or replaced the first
    // one.
    ASSERT_NE(first->GetFindDialog(), second->GetFindDialog());
    // The first view is parked and comes back, as the tabs do with a view that is not shown.
    auto* parking = new wxPanel(mFrame, wxID_ANY, wxDefaultPosition, wxSize(10, 10));
    // The panel is hidden, so the view is off the screen together with it. Its dialog stays open
    // meanwhile and has to find its view again after the view has changed its parent twice.
    parking->Hide();
    first->Hide();
    first->Reparent(parking);
    PumpEvents();
    first->Reparent(mFrame);
    first->Show();
    PumpEvents();
    const struct
    {
        CTextRendererBase* view;
        const char* with;
        const char* result;
    } steps[] = {{second, "dog", "two dog"}, {first, "cow", "one cow"}};
    for (const auto& step : steps)
    {
        wxFindReplaceDialog& dialog = ShownDialog(*step.view);
        TypeInto(*Field(dialog, 0), "cat");
        TypeInto(*Field(dialog, 1), step.with);
        DialogScript script;
        script.MessageBox(wxID_OK, "Replace all");
        Click(dialog, wxID_REPLACE_ALL);
        ASSERT_TRUE(PumpUntil([&] { return script.Shown().size() == 1; })) << step.with;
        EXPECT_EQ(CtrlOf(*step.view).GetValue(), step.result);
    }
    // Both texts are compared once more at the end, to show that the later step did not touch the
    // view of the earlier one.
    EXPECT_EQ(CtrlOf(*first).GetValue(), "one cow");
    EXPECT_EQ(CtrlOf(*second).GetValue(), "two dog");
    first->Delete();
    second->Delete();
    PumpEvents();
}

// Rich text only: the caret in a table's cell.
class RichFindWindowTest : public FindWindowTest
{
};

// With the caret in a table's cell, a search goes on after the table, and its hit is selected in the text
// around the table; Replace replaces that hit.
TEST_P(RichFindWindowTest, FromACellTheSearchGoesOnAfterTheTable)
{
    // The text has "cat" before and after a table of one row with two cells, and none in the
    // cells. Which of the two is found tells from where the search went on.
    const uint32_t id =
        RichItem("{\\rtf1\\ansi cat before\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl one\\cell "
                 "two\\cell\\row\\pard a cat after\\par}");
    auto* view = Open<CRtfRenderer>(id);
    CRtfCtrl& ctrl = *view->GetControl();
    wxRichTextTable* table = nullptr;
    // The table is not a child of the buffer itself but of one of its paragraphs, so the search
    // goes two levels down and keeps the first table it meets.
    for (wxRichTextObject* child : ctrl.GetBuffer().GetChildren())
        for (wxRichTextObject* obj : static_cast<wxRichTextCompositeObject*>(child)->GetChildren())
            if (!table)
                table = wxDynamicCast(obj, wxRichTextTable);
    ASSERT_NE(table, nullptr);
    // The caret goes into the cell with the text "two". From then on the control counts its
    // positions within that cell, until the focus object is the buffer again.
    ctrl.SetFocusObject(table->GetCell(0, 1), true);
    view->ShowFindReplaceDialog(true);
    wxFindReplaceDialog& dialog = ShownDialog(*view);
    TypeInto(*Field(dialog, 0), "cat");
    TypeInto(*Field(dialog, 1), "dog");
    Click(dialog, wxID_FIND);
    ASSERT_TRUE(PumpUntil([&] { return ctrl.GetStringSelection() == "cat"; })) << ctrl.GetStringSelection();
    EXPECT_EQ(ctrl.GetFocusObject(), &ctrl.GetBuffer());
    const long hit = Selection(*view).first;
    // The hit is told apart by what stands before it: two characters back begins "a cat", while
    // the other hit starts the whole text.
    EXPECT_EQ(ctrl.GetSearchText().substr(static_cast<size_t>(hit) - 2, 5), L"a cat");
    {
        // The hit is replaced; there is none after it.
        DialogScript script;
        // The title is that of a search and not of a replacement: after replacing, the view looks
        // for the next hit and reports that there is none.
        script.MessageBox(wxID_OK, "Find");
        Click(dialog, wxID_REPLACE);
        ASSERT_TRUE(PumpUntil([&] { return script.Shown().size() == 1; }));
    }
    EXPECT_NE(ctrl.GetValue().Find("a dog after"), wxNOT_FOUND) << ctrl.GetValue();
    EXPECT_NE(ctrl.GetValue().Find("cat before"), wxNOT_FOUND) << ctrl.GetValue();
    EXPECT_EQ(table->GetCell(0, 1)->GetText(), "two");
    // The marks of a full-text search, from a cell too, select the earliest hit in the whole text.
    Click(dialog, wxID_CANCEL);
    // The caret is put into the other cell. "before" stands ahead of the table, so the marking
    // must look at the whole text and not just from the cell onwards.
    ctrl.SetFocusObject(table->GetCell(0, 0), true);
    wxArrayString terms;
    terms.Add("before");
    view->HighlightSearch(terms);
    EXPECT_EQ(ctrl.GetStringSelection(), "before");
    EXPECT_EQ(ctrl.GetFocusObject(), &ctrl.GetBuffer());
    view->Delete();
}

// Runs for rich text alone, since a plain-text item has no tables.
INSTANTIATE_TEST_SUITE_P(Views, RichFindWindowTest, ::testing::Values(true),
                         [](const ::testing::TestParamInfo<bool>&) { return std::string("RichText"); });

INSTANTIATE_TEST_SUITE_P(Views, FindWindowTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return std::string(info.param ? "RichText" : "PlainText"); });

TEST_F(TextViewTest, AClickedLinkGoesToItsItemOrItsProgramAndFilesAskFirst)
{
    const uint32_t target = PlainItem(L"target");
    auto* view = Open<CRtfRenderer>(RichItem(""));
    CRtfCtrl* ctrl = view->GetControl();
    struct Link
    {
        // The character range of a link in the text, as a click on it reports it.
        long start;
        long end;
    };
    auto add = [&](const wxString& text, const wxString& address)
    {
        ctrl->SetInsertionPointEnd();
        const long start = ctrl->GetInsertionPoint();
        ctrl->InsertLink(text, address);
        const long end = ctrl->GetInsertionPoint();
        ctrl->SetInsertionPointEnd();
        // A plain blank follows the link, so that the next one does not touch it and each keeps a
        // range of its own.
        ctrl->WriteText(" ");
        return Link{start, end};
    };
    const Link web = add("web", "https://example.org/a");
    const Link file = add("script", "file:///tmp/run.sh");
    const Link item = add("item", CreateKvLink_Jump(target));
    // An id well above the few items of the test database, so that the link is well formed but
    // leads nowhere.
    const Link gone = add("gone", CreateKvLink_Jump(target + 100));
    auto click = [&](const Link& link)
    {
        wxMouseEvent mouse(wxEVT_LEFT_DOWN);
        // A click is told by the range of the link and the mouse event, without the address. The
        // view has to find the address through the range.
        wxTextUrlEvent event(ctrl->GetId(), mouse, link.start, link.end);
        event.SetEventObject(ctrl);
        view->GetEventHandler()->ProcessEvent(event);
    };

    // While this object lives, what would be opened is recorded instead of being started. A web
    // address is opened without a question.
    RecordingLauncher launcher;
    click(web);
    ASSERT_EQ(launcher.Records().size(), 1u);
    EXPECT_EQ(launcher.Records()[0].kind, LaunchRecord::Kind::Address);
    EXPECT_EQ(launcher.Records()[0].target, L"https://example.org/a");
    {
        // Rich text comes from outside: a file or any other address opens only when the user agrees.
        DialogScript script;
        // Two answers for two clicks on the same link. After No there is still one record; after
        // Yes there are two, and the second is of the kind for documents.
        script.MessageBox(wxID_NO, "Calvanet").MessageBox(wxID_YES, "Calvanet");
        click(file);
        EXPECT_EQ(launcher.Records().size(), 1u);
        click(file);
        ASSERT_EQ(launcher.Records().size(), 2u);
        EXPECT_EQ(launcher.Records()[1].kind, LaunchRecord::Kind::Document);
        EXPECT_EQ(launcher.Records()[1].target, L"file:///tmp/run.sh");
        EXPECT_NE(script.Shown()[0].message.find("file:///tmp/run.sh"), wxString::npos);
    }
    click(item);
    // A link to an item goes to the application as a jump with the item's id, and nothing is added
    // to the launcher's records.
    ASSERT_EQ(mApplication.mJumps.size(), 1u);
    EXPECT_EQ(mApplication.mJumps[0], target);
    {
        DialogScript script;
        script.MessageBox(wxID_OK, "Calvanet");
        click(gone);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_TRUE(script.Shown()[0].message.StartsWith("This link points to an item that does not exist."));
    }
    // Neither the jump nor the link to the missing item has started anything.
    EXPECT_EQ(launcher.Records().size(), 2u);
    view->Delete();
}

// A link whose address is a million characters, on a stored item: the link command opens the dialog on
// it, a new shown text is saved with the whole address, and the link opens again from the context menu
// with the whole address.
TEST_F(TextViewTest, AMillionCharacterLinkIsEditedThroughTheLinkCommandAndSavedWhole)
{
    // The beginning of the address has 20 characters, which are subtracted, so the whole is
    // exactly one million long.
    const std::wstring address = L"https://example.org/" + std::wstring(1000000 - 20, L'a');
    const uint32_t id = RichItem("{\\rtf1\\ansi see {\\field{\\*\\fldinst{HYPERLINK \"" +
                                 WideToUtf8(address) + "\"}}{\\fldrslt{here}}} now}");
    auto* view = Open<CRtfRenderer>(id);
    CRtfCtrl* ctrl = view->GetControl();
    auto title = [](wxDialog& dialog) -> wxTextCtrl&
    { return *dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CHyperlinkDlg::ID_TITLE)); };
    {
        DialogScript script;
        // The script has to know the dialog before the command runs, because the command returns
        // only when the dialog is closed. What is in the function happens while it is open.
        script.Interact<CHyperlinkDlg>(
            [&](CHyperlinkDlg& dialog)
            {
                EXPECT_EQ(title(dialog).GetValue(), "here");
                title(dialog).SetValue("edited");
                PressButton(dialog, wxID_OK);
                EXPECT_EQ(dialog.GetResult(), 2);
                // Compared within EXPECT_TRUE on purpose: EXPECT_EQ would print two texts of a
                // million characters on a failure. The length is printed instead.
                EXPECT_TRUE(dialog.GetAddress() == wxString(address)) << dialog.GetAddress().length();
            },
            "Edit hyperlink");
        // The text is "see here now" and the link covers 4 to 8. The caret at 6 is inside it, so
        // the command edits this link instead of making a new one.
        ctrl->SetSelection(6, 6);
        ctrl->SetInsertionPoint(6);
        view->RunCommand(CMD_HYPERLINK);
    }
    EXPECT_EQ(ctrl->GetValue(), "see edited now");
    EXPECT_TRUE(view->IsDirty());
    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    const std::string stored = StoredRtf(id);
    EXPECT_TRUE(FindRtfHyperlink(stored) == address) << FindRtfHyperlink(stored).size();
    RtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtfDocument(stored, doc, error)) << error;
    // The text as the document reader gives it ends with a line break for its paragraph. Without
    // the address in it, it shows that only the shown text of the link is text.
    EXPECT_EQ(RtfDocumentText(doc), L"see edited now\n");
    view->Delete();

    // Opened again from the database, so the dialog works on what the save has written and not on
    // what the first view still knew.
    view = Open<CRtfRenderer>(id);
    ctrl = view->GetControl();
    {
        DialogScript script;
        script.Interact<CHyperlinkDlg>(
            [&](CHyperlinkDlg& dialog)
            {
                EXPECT_EQ(title(dialog).GetValue(), "edited");
                PressButton(dialog, wxID_OK);
                EXPECT_TRUE(dialog.GetAddress() == wxString(address)) << dialog.GetAddress().length();
            });
        // The link now shows "edited" at 4 to 10, and 6 is inside it again. The menu offers the
        // command for the link at the caret.
        ctrl->SetInsertionPoint(6);
        std::unique_ptr<wxMenu> menu(ctrl->MakeContextMenu());
        ASSERT_NE(menu->FindItem(CRtfCtrl::ID_EDIT_HYPERLINK), nullptr);
        wxCommandEvent event(wxEVT_MENU, CRtfCtrl::ID_EDIT_HYPERLINK);
        ctrl->ProcessWindowEvent(event);
    }
    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    EXPECT_TRUE(FindRtfHyperlink(StoredRtf(id)) == address);
    view->Delete();
}

TEST_F(TextViewTest, TheDefaultFontComesFromTheSettingOrIsTheElevenPointFallback)
{
    EXPECT_EQ(CTextRendererBase::GetDefaultFont(nullptr).GetPointSize(), 11);
    CMapSettings settings;
    // Size and style both differ from the fallback, so the font found below can only have come
    // from the setting. The setting holds the description that the toolkit makes of a font.
    wxFont serif(14, wxFONTFAMILY_ROMAN, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_NORMAL, false, "DejaVu Serif");
    settings.WriteString(kDefaultFontKey, serif.GetNativeFontInfoDesc().ToStdWstring());
    const wxFont font = CTextRendererBase::GetDefaultFont(&settings);
    EXPECT_EQ(font.GetPointSize(), 14);
    EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_ITALIC);
    settings.WriteString(kDefaultFontKey, L"");
    EXPECT_EQ(CTextRendererBase::GetDefaultFont(&settings).GetPointSize(), 11);
}

class TextPrintingTest : public TextViewTest
{
protected:
    std::string PrintToPdf(CRtfCtrl& ctrl, const char* name, int& pages)
    {
        const std::string path = mDir.File(name);
        // Prints into a file of the temporary folder without a dialog. The page count comes from
        // the printing code and is returned through pages, so a test can hold it against the one
        // of the finished file.
        EXPECT_EQ(PrintTextControl(mFrame, ctrl, wxString::FromUTF8(path), &pages), PrintOutcome::Printed);
        return path;
    }
};

TEST_F(TextPrintingTest, ALongItemPrintsOnAsManyPagesAsThePdfHas)
{
    std::string rtf = "{\\rtf1\\ansi ";
    // 150 paragraphs, each about one line wide. The exact number of pages depends on the fonts, so
    // the test asks for at least three and otherwise for agreement between the two counts.
    for (int i = 0; i < 150; ++i)
        rtf += "Line " + std::to_string(i) + " of a long item with enough words to fill a line\\par ";
    rtf += "}";
    auto* view = Open<CRtfRenderer>(RichItem(rtf));
    int pages = 0;
    const std::string path = PrintToPdf(*view->GetControl(), "long.pdf", pages);
    EXPECT_GE(pages, 3);
    EXPECT_EQ(PdfPages(path), pages);
    // A page of paper keeps 1080 twips (54 points) free at the sides and 1440 (72 points) at the top.
    const auto corner = FirstPageTextCorner(path);
    EXPECT_GE(corner.first, 54);
    // The text must begin close behind the margin and not just somewhere to the right of it; half
    // an inch, 36 points, is allowed for. The upper bound also catches a page on which no word was
    // found.
    EXPECT_LT(corner.first, 54 + 36);
    EXPECT_GE(corner.second, 72);
    EXPECT_LT(corner.second, 72 + 36);
    // After printing the whole text is selected; the content is unchanged.
    long from = 0, to = 0;
    view->GetControl()->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    // The end of the selection may lie behind the last position, as the end of the last paragraph
    // can be part of it.
    EXPECT_GE(to, view->GetControl()->GetLastPosition());
    EXPECT_FALSE(view->IsDirty());
    view->Delete();
}

// A list as word processors write it: items marked with their list and level, the numbers beside them as
// text for readers that do not number.
const char* const kWordList =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Symbol;}}"
    "{\\*\\listtable{\\list{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\u8226 "
    "?;}\\fi-360\\li720}"
    "\\listid100}{\\list{\\listlevel\\levelnfc0\\levelstartat5{\\leveltext\\'02\\'00);}\\fi-360\\li720}"
    "\\listid200}}{\\*\\listoverridetable{\\listoverride\\listid100\\ls1}{\\listoverride\\listid200\\ls2}}"
    "\\pard\\ls1\\ilvl0\\fi-360\\li720{\\listtext\\f1\\'b7\\tab}\\f0 dot\\par"
    "\\pard\\ls2\\ilvl0\\fi-360\\li720{\\listtext 5)\\tab}five\\par"
    "\\pard\\ls2\\ilvl0\\fi-360\\li720{\\listtext 6)\\tab}six\\par"
    "\\pard plain\\par}";

// Its bullets and numbers show in the view and on the printed page, and stay through a save and the next
// load.
TEST_F(TextPrintingTest, ListMarkersShowInTheViewAndOnThePageAndAreKept)
{
    const uint32_t id = RichItem(kWordList);
    auto expectMarkers = [](CRtfCtrl& ctrl)
    {
        // The markers are no characters of the text, which is "dot", "five", "six" and "plain" in
        // four paragraphs. They therefore start at 0, 4, 9 and 13.
        auto attributes = [&](long position)
        { return ctrl.GetBuffer().GetParagraphAtPosition(position)->GetAttributes(); };
        const wxRichTextAttr dot = attributes(0), five = attributes(4), six = attributes(9),
                             plain = attributes(13);
        EXPECT_NE(dot.GetBulletStyle() & wxTEXT_ATTR_BULLET_STYLE_SYMBOL, 0);
        EXPECT_EQ(dot.GetBulletText(), L"\u2022");
        EXPECT_EQ(five.GetBulletStyle(),
                  wxTEXT_ATTR_BULLET_STYLE_ARABIC | wxTEXT_ATTR_BULLET_STYLE_RIGHT_PARENTHESIS);
        // The list starts at 5 by its own definition, and the next paragraph of the same list
        // counts on to 6. The number written beside the item for simpler readers is not what is
        // used.
        EXPECT_EQ(five.GetBulletNumber(), 5);
        EXPECT_EQ(six.GetBulletNumber(), 6);
        EXPECT_EQ(plain.GetBulletStyle(), wxTEXT_ATTR_BULLET_STYLE_NONE);
    };
    auto* view = Open<CRtfRenderer>(id);
    expectMarkers(*view->GetControl());
    int pages = 0;
    const std::string text = PdfText(PrintToPdf(*view->GetControl(), "list.pdf", pages));
    EXPECT_NE(text.find("\u2022"), std::string::npos) << text;
    EXPECT_NE(text.find("5)"), std::string::npos) << text;
    EXPECT_NE(text.find("6)"), std::string::npos) << text;
    // The last paragraph belongs to no list. A "7)" would mean that the numbering ran on into it.
    EXPECT_EQ(text.find("7)"), std::string::npos) << text;

    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    view->Delete();
    const std::string stored = StoredRtf(id);
    // The view wrote this RTF itself, and the lists have to be in it as lists. The same check of
    // the markers then runs on a view that has loaded it again.
    EXPECT_NE(stored.find("\\listtable"), std::string::npos) << stored;
    view = Open<CRtfRenderer>(id);
    expectMarkers(*view->GetControl());
    view->Delete();
}

TEST_F(TextPrintingTest, AnEmptyItemPrintsOneBlankPage)
{
    auto* view = Open<CPlainTextRenderer>(PlainItem(L""));
    int pages = 0;
    const std::string path = PrintToPdf(*view->GetControl(), "empty.pdf", pages);
    // Nothing to lay out still makes one page; with none, the file could not be opened as a
    // document of one page.
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(PdfPages(path), 1);
    view->Delete();
}

// The choosers of a rich-text view open in the home (the folder of the user's last choice, were there one),
// never in the working folder, the program's own, and propose the item's title; the picture chooser says
// what it lists.
class TextChoosersTest : public TextViewTest
{
protected:
    void SetUp() override
    {
        TextViewTest::SetUp();
        // HOME may be unset, and a string must not be made from a null pointer. It is remembered,
        // because the whole test program shares the environment.
        mSavedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        std::filesystem::create_directories(mDir.File("home"));
        // The home is changed before the view is opened, so everything the view asks about folders
        // sees the new one.
        setenv("HOME", mDir.File("home").c_str(), 1);
        // The title has a slash, which a file name cannot hold, and a letter beyond ASCII, which
        // it has to keep.
        mId = AddItem(L"Trip 2/3 \u00e4", kTypeRtf);
        mView = Open<CRtfRenderer>(mId);
    }
    void TearDown() override
    {
        // The view goes while its frame and the test home are still there; the base class then
        // takes down the frame.
        mView->Delete();
        setenv("HOME", mSavedHome.c_str(), 1);
        TextViewTest::TearDown();
    }

    // What the next file chooser opens with, cancelled.
    struct Opened
    {
        wxString folder, name, wildcard;
    };
    Opened ChooserOf(const std::function<void()>& action)
    {
        Opened opened;
        bool seen = false;
        DialogScript script;
        // The function reads what the chooser was opened with and answers Cancel, so nothing is
        // written or inserted. It has to be set up before the action that opens the chooser.
        script.Dialog<wxFileDialog>(
            [&](wxFileDialog& d)
            {
                opened = {d.GetDirectory(), d.GetFilename(), d.GetWildcard()};
                seen = true;
                return wxID_CANCEL;
            });
        action();
        // The chooser may open only after the action has returned. If none opens, the wait fails
        // and the returned fields are empty.
        EXPECT_TRUE(PumpUntil([&] { return seen; }));
        return opened;
    }

    std::string mSavedHome;
    uint32_t mId = 0;
    CRtfRenderer* mView = nullptr;
};

TEST_F(TextChoosersTest, TheExportChooserProposesTheTitleInTheHome)
{
    const Opened opened = ChooserOf([&] { mView->RunCommand(CMD_EXPORT); });
    EXPECT_EQ(opened.folder, wxString::FromUTF8(mDir.File("home")));
    // The slash became a blank and the ending for RTF was added; the umlaut stayed.
    EXPECT_EQ(opened.name, wxString(L"Trip 2 3 \u00e4.rtf"));
}

TEST_F(TextChoosersTest, ThePictureChooserOpensInTheHomeAndListsPictures)
{
    const Opened opened = ChooserOf([&] { mView->RunCommand(CMD_INSERT_PICTURE); });
    EXPECT_EQ(opened.folder, wxString::FromUTF8(mDir.File("home")));
    EXPECT_TRUE(opened.wildcard.StartsWith("Pictures (*.png, *.jpg, *.gif, *.bmp ...)|")) << opened.wildcard;
    EXPECT_FALSE(opened.wildcard.Contains("16x16")) << opened.wildcard;
    // Just the part behind the first bar is searched. The description before it names the same
    // patterns, so a search in the whole text would succeed even if the filter itself lacked them.
    for (const char* pattern : {"*.png", "*.jpg", "*.gif", "*.bmp"})
        EXPECT_TRUE(opened.wildcard.AfterFirst('|').Contains(pattern)) << pattern;
}

TEST_F(TextChoosersTest, PrintingIntoAFileProposesTheTitleInTheHome)
{
    std::string folder, name;
    bool seen = false;
    DialogScript script;
    script.Dialog<wxPrintDialogBase>(
        [&](wxPrintDialogBase& dialog)
        {
            auto* native =
                dynamic_cast<wxGtkPrintNativeData*>(dialog.GetPrintDialogData().GetPrintData().GetNativeData());
            // The folder and the name are not fields of the toolkit's dialog; they are in the GTK
            // settings behind its print data. If these are missing, both strings stay empty and
            // the comparisons below fail.
            if (native && native->GetPrintConfig())
            {
                const char* dir = gtk_print_settings_get(native->GetPrintConfig(), "output-dir");
                const char* base = gtk_print_settings_get(native->GetPrintConfig(), "output-basename");
                // GTK answers null for a setting that was not made, and a string must not be built
                // from that.
                folder = dir ? dir : "";
                name = base ? base : "";
            }
            seen = true;
            return wxID_CANCEL;
        });
    // Ctrl+P on the text, as the user prints.
    StrikeOn(*mView->GetControl(), [](wxUIActionSimulator& input) { input.Char('p', wxMOD_CONTROL); });
    ASSERT_TRUE(PumpUntil([&] { return seen; }));
    EXPECT_EQ(folder, mDir.File("home"));
    // The proposed name has no ending here, unlike that of the export, and it is UTF-8: the last
    // two bytes are the one letter "ä".
    EXPECT_EQ(name, "Trip 2 3 \xc3\xa4");
}

TEST_F(TextPrintingTest, ACancelledPrintDialogPrintsNothingAndIsNoError)
{
    auto* view = Open<CRtfRenderer>(RichItem("{\\rtf1\\ansi text}"));
    DialogScript script;
    script.Dialog<wxPrintDialogBase>(wxID_CANCEL);
    // Cancelling counts as success, so the caller has no reason to show an error. The one dialog
    // recorded below shows that the user was really asked.
    EXPECT_TRUE(CTextRendererBase::PrintRtf(mFrame, *view->GetControl()));
    EXPECT_EQ(script.Shown().size(), 1u);
    view->Delete();
}

// --- spelling: the dictionaries of a private user folder, copied there before the first view lists them.

class SpellingEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The environment is set up once, before the first test runs. The folder must be known by
        // then, because the list of dictionaries is shared by the views and a later change would
        // not be seen in it.
        setenv("XDG_DATA_HOME", mData.Path().c_str(), 1);
        std::filesystem::create_directories(Folder());
        for (const char* name : {"TestSpell.aff", "TestSpell.dic", "TestSpell.lex", "Latin.aff", "Latin.dic"})
            std::filesystem::copy_file(std::string(KV_SPELL_FIXTURES) + "/" + name, Folder() + "/" + name);
        // A dictionary that appears in the list but cannot be opened: its description names two
        // files that are not in the folder. The temporary stream is closed at the end of the
        // statement, so the file is complete at once.
        std::ofstream(Folder() + "/BrokenSpell.lex") << "aff=Gone.aff\ndic=Gone.dic\n";
        // The user's files of spelling in a private folder too, with what an earlier run's save of the
        // ignore list left when it was cut short.
        setenv("XDG_CONFIG_HOME", mConfig.Path().c_str(), 1);
        // Asked for after XDG_CONFIG_HOME was set, so the path lies in the private folder. Its
        // directory does not exist yet and is made before something is written there.
        const std::string ignore(GetIniPath(kSpellIgnoreFile).utf8_str());
        std::filesystem::create_directories(std::filesystem::path(ignore).parent_path());
        std::ofstream(LeftoverOfASave()) << "Korv";
    }
    // Read from the environment each time, so it may be called only after SetUp has set the
    // variable.
    static std::string Folder() { return std::string(std::getenv("XDG_DATA_HOME")) + "/korvel/dict"; }
    // The name of the list with a further ending, in the manner of a temporary file that is
    // renamed when a save is complete.
    static std::string LeftoverOfASave() { return std::string(GetIniPath(kSpellIgnoreFile).utf8_str()) + ".Ab12Cd"; }

private:
    // The folders live as long as the environment object, which is through all tests of the
    // program.
    TempDir mData;
    TempDir mConfig;
};
::testing::Environment* const gSpellingEnvironment =
    ::testing::AddGlobalTestEnvironment(new SpellingEnvironment);

class SpellingViewTest : public TextViewTest
{
protected:
    void SetUp() override
    {
        TextViewTest::SetUp();
        // The choice and the ignore list are files and thus outlast a test. Index 0 is the entry
        // without spelling, so a view opens without a checker until a test asks for one.
        StoreDefaultSpellCheckerSetting(0);
        std::remove(GetIniPath(kSpellIgnoreFile).utf8_str());
    }
    static std::string Dictionary(const char* name) { return SpellingEnvironment::Folder() + "/" + name; }
    // The index of the combo entry with this text.
    static int ChoiceIndex(const wxString& text)
    {
        // Entries are looked up by their text, because their places depend on the dictionaries
        // found. A missing entry is recorded as a failure, and the test goes on with index 0.
        const auto& choices = CSpellingDictionaryChoices::Instance()->mChoices;
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i].text == text)
                return static_cast<int>(i);
        ADD_FAILURE() << "no choice " << text;
        return 0;
    }
    // The user choosing an entry of the view's spelling combo.
    static void Choose(CTextRendererBase& view, int index)
    {
        wxComboBox* combo = view.GetSpellingCombo();
        // Setting the selection from code sends no event, so the one a user's choice would send is
        // made by hand. It carries the index as well as the combo box.
        combo->SetSelection(index);
        wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
        event.SetInt(index);
        event.SetEventObject(combo);
        view.GetEventHandler()->ProcessEvent(event);
    }
    static std::vector<std::pair<int32_t, int32_t>>
    Marks(std::initializer_list<std::pair<int32_t, int32_t>> l)
    {
        // Lets a test write the ranges as a list in braces inside EXPECT_EQ. The macro would split
        // bare braces at their commas; inside the parentheses of a call it does not.
        return std::vector<std::pair<int32_t, int32_t>>(l);
    }
    template <class View> View* OpenWithToolbar(uint32_t id)
    {
        auto* view = Open<View>(id);
        BuildToolbar(*view);
        return view;
    }
};

TEST_F(SpellingViewTest, MisspeltWordsAreMarkedAsRangesThroughTypingAndNoneIsStored)
{
    for (bool rich : {false, true})
    {
        SCOPED_TRACE(rich ? "rich text" : "plain text");
        const uint32_t id = rich ? RichItem("{\\rtf1\\ansi hello {\\b wrold}\\par the matz}")
                                 : PlainItem(L"hello wrold\nthe matz");
        CTextRendererBase* view = nullptr;
        CRtfCtrl* ctrl = nullptr;
        if (rich)
        {
            auto* r = Open<CRtfRenderer>(id);
            view = r;
            ctrl = r->GetControl();
        }
        else
        {
            auto* p = Open<CPlainTextRenderer>(id);
            view = p;
            ctrl = p->GetControl();
        }
        CSpellChecker& checker = view->GetSpellChecker();
        ASSERT_TRUE(checker.ApplyDictionary(Dictionary("TestSpell.lex")));
        // A mark is a range with its end excluded: "wrold" is 6 to 11, and "matz" in the second
        // line is 16 to 20. "hello" and "the" are in the dictionary.
        EXPECT_EQ(ctrl->GetSpellingMarks(), Marks({{6, 11}, {16, 20}}));
        EXPECT_FALSE(view->IsDirty()) << "marks never make an item changed";

        // Typing: a new misspelt word is marked, a mended one loses its mark, and the marks behind the
        // change move with it.
        ctrl->SetInsertionPointEnd();
        ctrl->WriteText(" catt");
        // Typing only notes what changed. The check is called directly here, so the test does not
        // have to wait for the view to get around to it.
        checker.CheckChanges();
        EXPECT_EQ(ctrl->GetSpellingMarks(), Marks({{6, 11}, {16, 20}, {21, 25}}));
        ctrl->SetInsertionPoint(0);
        // Four characters at the start move the three marks by four: 6 becomes 10, 16 becomes 20
        // and 21 becomes 25.
        ctrl->WriteText("the ");
        checker.CheckChanges();
        EXPECT_EQ(ctrl->GetSpellingMarks(), Marks({{10, 15}, {20, 24}, {25, 29}}));
        // The "z" of "matz" stands at 23. The mark 20 to 24 goes because the word is right now,
        // and the one behind it moves back by one, from 25 to 24.
        ctrl->Remove(23, 24); // "matz" becomes "mat"
        checker.CheckChanges();
        EXPECT_EQ(ctrl->GetSpellingMarks(), Marks({{10, 15}, {24, 28}}));

        ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
        if (rich)
        {
            // What is stored is what the same text stores without a checker.
            const std::string withMarks = StoredRtf(id);
            // The same text is saved a second time with the checker off. Equal RTF shows that the
            // marks left no trace, and the bold word shows that real formatting was kept.
            checker.Disable();
            EXPECT_TRUE(ctrl->GetSpellingMarks().empty());
            ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
            EXPECT_EQ(StoredRtf(id), withMarks);
            EXPECT_NE(withMarks.find("\\b wrold"), std::string::npos) << withMarks;
            EXPECT_EQ(withMarks.find("\\ul"), std::string::npos) << withMarks;
        }
        else
            EXPECT_EQ(StoredPlainText(id), L"the hello wrold\nthe mat catt");
        view->Delete();
    }
}

TEST_F(SpellingViewTest, ASuggestionReplacesTheWordAndIgnoreUnmarksItEverywhere)
{
    auto* view = Open<CRtfRenderer>(RichItem("{\\rtf1\\ansi wrold on wrold Korvel on Korvel}"));
    CRtfCtrl* ctrl = view->GetControl();
    CSpellChecker& checker = view->GetSpellChecker();
    ASSERT_TRUE(checker.ApplyDictionary(Dictionary("TestSpell.lex")));
    // The words stand at 0, 9, 15 and 25, two wrong spellings twice each.
    ASSERT_EQ(ctrl->GetSpellingMarks().size(), 4u);

    // On a correct word the menu is the control's own.
    ctrl->SetInsertionPoint(7);
    // Position 7 is in "on". Without a wrong word under the caret nothing is put in front, so the
    // menu starts with Undo.
    std::unique_ptr<wxMenu> plain(ctrl->MakeContextMenu());
    EXPECT_EQ(plain->FindItemByPosition(0)->GetId(), wxID_UNDO);

    ctrl->SetInsertionPoint(2);
    // Making the menu also fixes the word that its commands will work on. The order matters: the
    // commands below are run through the checker and rely on the menu that was made last.
    std::unique_ptr<wxMenu> menu(ctrl->MakeContextMenu());
    ASSERT_GT(menu->GetMenuItemCount(), 3u);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "world");
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), CSpellChecker::ID_SUGGESTION_FIRST);
    EXPECT_NE(menu->FindItem(CSpellChecker::ID_IGNORE), nullptr);
    checker.RunMenuCommand(CSpellChecker::ID_SUGGESTION_FIRST);
    EXPECT_EQ(ctrl->GetValue(), "world on wrold Korvel on Korvel");
    EXPECT_TRUE(view->IsDirty());
    checker.CheckChanges();
    // The suggestion has the length of the word it replaced, so the other three marks keep their
    // places and just the first is gone.
    EXPECT_EQ(ctrl->GetSpellingMarks(), Marks({{9, 14}, {15, 21}, {25, 31}}));

    // Ignore takes the marks of every place of the word.
    ctrl->SetInsertionPoint(21);
    menu.reset(ctrl->MakeContextMenu());
    checker.RunMenuCommand(CSpellChecker::ID_IGNORE);
    EXPECT_EQ(ctrl->GetSpellingMarks(), Marks({{9, 14}}));
    EXPECT_EQ(ctrl->GetValue(), "world on wrold Korvel on Korvel");

    // A menu's command for a word that changed since changes nothing.
    ctrl->SetInsertionPoint(10);
    menu.reset(ctrl->MakeContextMenu());
    // The word under the remembered place is "Wrold" now and no longer the one the menu was made
    // for. The command must notice this and leave the text alone, instead of replacing what has
    // come there since.
    ctrl->Replace(9, 10, "W");
    checker.RunMenuCommand(CSpellChecker::ID_SUGGESTION_FIRST);
    EXPECT_EQ(ctrl->GetValue(), "world on Wrold Korvel on Korvel");
    view->Delete();
}

TEST_F(SpellingViewTest, TheIgnoreListPersistsAcrossRunsWithTheWordsOfEveryView)
{
    const uint32_t id = PlainItem(L"Korvel Zyxel wrold");
    auto ignoreIn = [&](CPlainTextRenderer& view, long position)
    {
        // The menu is not used itself, but making it tells the checker which word is at the caret;
        // the command then ignores that word.
        view.GetControl()->SetInsertionPoint(position);
        std::unique_ptr<wxMenu> menu(view.GetControl()->MakeContextMenu());
        view.GetSpellChecker().RunMenuCommand(CSpellChecker::ID_IGNORE);
    };
    // Two views open at once, each ignoring a word of its own; the one closed last keeps both words.
    auto* first = Open<CPlainTextRenderer>(id);
    auto* second = Open<CPlainTextRenderer>(id);
    ASSERT_TRUE(first->GetSpellChecker().ApplyDictionary(Dictionary("TestSpell.lex")));
    ASSERT_TRUE(second->GetSpellChecker().ApplyDictionary(Dictionary("TestSpell.lex")));
    // Both checkers are running before either word is ignored, so neither could have read the
    // other's word from the file at its start. A view that simply wrote its own list over the file
    // would lose one of them.
    ignoreIn(*first, 1);
    ignoreIn(*second, 8);
    first->Delete();
    second->Delete();
    PumpEvents();

    auto* again = Open<CPlainTextRenderer>(id);
    ASSERT_TRUE(again->GetSpellChecker().ApplyDictionary(Dictionary("TestSpell.lex")));
    // Of the three words only "wrold" at 13 to 18 is still marked; the new view knows the two
    // others from the file.
    EXPECT_EQ(again->GetControl()->GetSpellingMarks(), Marks({{13, 18}}));
    again->Delete();
}

// An ignored word is in the file as soon as it is ignored, joined with the words already there: the
// program may end without closing the view (a crash, a kill), and the next run still knows the word.
TEST_F(SpellingViewTest, IgnoreWritesTheWordToTheFileAtOnce)
{
    const std::string file(GetIniPath(kSpellIgnoreFile).utf8_str());
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // The file has a word before the view starts, so "Zyxel" is not marked from the beginning, and
    // the later write has something it must keep.
    std::ofstream(file) << "Zyxel\n";
    auto* view = Open<CPlainTextRenderer>(PlainItem(L"Korvel Zyxel wrold"));
    ASSERT_TRUE(view->GetSpellChecker().ApplyDictionary(Dictionary("TestSpell.lex")));
    EXPECT_EQ(view->GetControl()->GetSpellingMarks(), Marks({{0, 6}, {13, 18}}));
    view->GetControl()->SetInsertionPoint(1);
    std::unique_ptr<wxMenu> menu(view->GetControl()->MakeContextMenu());
    view->GetSpellChecker().RunMenuCommand(CSpellChecker::ID_IGNORE);

    // Read as the next run reads it, while this view is still open.
    Spell::Checker next;
    ASSERT_TRUE(next.LoadIgnoreList(file));
    EXPECT_EQ(next.IgnoredWords(), std::set<std::wstring>({L"Korvel", L"Zyxel"}));
    view->Delete();
}

// What a save cut short in an earlier run left beside the ignore list is gone once this run checks
// spelling, and the list itself is read as usual.
TEST_F(SpellingViewTest, TheLeftoversOfASaveCutShortAreGoneOnceCheckingStarts)
{
    auto* view = Open<CPlainTextRenderer>(PlainItem(L"Korvel wrold"));
    ASSERT_TRUE(view->GetSpellChecker().ApplyDictionary(Dictionary("TestSpell.lex")));
    // The leftover was put there once for the whole run. An earlier test that started a checker
    // may have removed it already; it has to be gone in either case.
    EXPECT_FALSE(std::filesystem::exists(SpellingEnvironment::LeftoverOfASave()));
    view->Delete();
}

TEST_F(SpellingViewTest, SwitchingDictionariesInTheComboKeepsTheCheckerAndStoresTheChoice)
{
    const uint32_t id = PlainItem(L"hello gr\u00fcn");
    auto* view = OpenWithToolbar<CPlainTextRenderer>(id);
    CRtfCtrl* ctrl = view->GetControl();
    ASSERT_NE(view->GetSpellingCombo(), nullptr);
    EXPECT_EQ(view->GetSpellingCombo()->GetSelection(), 0);
    EXPECT_FALSE(view->GetSpellChecker().Created());
    EXPECT_EQ(view->GetSpellingCombo()->GetCount(), CSpellingDictionaryChoices::Instance()->size());

    // The two dictionaries disagree about the text "hello grün": the first misses "grün" at 6 to
    // 10, the second misses "hello" at 0 to 5. The marks therefore tell which one is in use.
    const int test = ChoiceIndex("Spelling: Test"), latin = ChoiceIndex("Spelling: Latin");
    Choose(*view, test);
    ASSERT_TRUE(view->GetSpellChecker().Created());
    // The address of the checker is kept, to see after the switch that the object was given
    // another dictionary and not replaced.
    const Spell::Checker* checker = view->GetSpellChecker().GetChecker();
    EXPECT_EQ(ctrl->GetSpellingMarks(), Marks({{6, 10}}));
    EXPECT_EQ(GetDefaultSpellCheckerSetting(), test);
    // For looking at the marks and the combo as a user sees them.
    if (std::getenv("KORVEL_TEST_SCREENSHOTS"))
    {
        PumpEvents();
        SaveScreenshot(*mFrame, ScreenshotPath("spelling_marks"));
    }

    Choose(*view, latin);
    EXPECT_EQ(view->GetSpellChecker().GetChecker(), checker) << "the same checker with another dictionary";
    EXPECT_EQ(checker->DictionaryPath(), Dictionary("Latin.dic"));
    EXPECT_EQ(ctrl->GetSpellingMarks(), Marks({{0, 5}}));
    EXPECT_EQ(GetDefaultSpellCheckerSetting(), latin);

    // A new view starts with the stored choice.
    auto* other = OpenWithToolbar<CRtfRenderer>(RichItem("{\\rtf1\\ansi hello}"));
    EXPECT_EQ(other->GetSpellingCombo()->GetSelection(), latin);
    ASSERT_TRUE(other->GetSpellChecker().Created());
    EXPECT_EQ(other->GetControl()->GetSpellingMarks(), Marks({{0, 5}}));
    other->Delete();

    // Choosing the first entry ends the checker, takes the marks away and stores 0. The context
    // menu then starts with the control's own entries again.
    Choose(*view, 0);
    EXPECT_FALSE(view->GetSpellChecker().Created());
    EXPECT_TRUE(ctrl->GetSpellingMarks().empty());
    EXPECT_EQ(GetDefaultSpellCheckerSetting(), 0);
    std::unique_ptr<wxMenu> menu(ctrl->MakeContextMenu());
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), wxID_UNDO);
    EXPECT_TRUE(std::filesystem::exists(std::string(GetIniPath(kSpellIgnoreFile).utf8_str())))
        << "switching off saves the ignore list";
    EXPECT_TRUE(std::filesystem::exists(std::string(GetIniPath(kSpellSettingsFile).utf8_str())))
        << "and the settings file";
    view->Delete();
}

TEST_F(SpellingViewTest, ADictionaryThatCannotOpenOrGetMoreStoreNothing)
{
    auto* view = OpenWithToolbar<CPlainTextRenderer>(PlainItem(L"wrold"));
    const int test = ChoiceIndex("Spelling: Test");
    Choose(*view, test);
    {
        DialogScript script;
        script.MessageBox(wxID_OK, "Error");
        Choose(*view, ChoiceIndex("Spelling: Broken"));
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].message,
                  "Could not initialize spell checker. Spell checking will not be available.");
    }
    // The failed choice is not stored, so the next view still starts with the dictionary that
    // worked. In this view the old checker is gone all the same, and with it the marks.
    EXPECT_EQ(GetDefaultSpellCheckerSetting(), test);
    EXPECT_TRUE(view->GetControl()->GetSpellingMarks().empty());
    {
        DialogScript script;
        // With No, nothing is fetched. The entry is a command and not a dictionary, so it must
        // neither stay selected nor be stored as the choice.
        script.MessageBox(wxID_NO, "Calvanet Max");
        Choose(*view, ChoiceIndex("Get more..."));
        EXPECT_EQ(script.Shown().size(), 1u);
    }
    EXPECT_EQ(view->GetSpellingCombo()->GetSelection(), test) << "the stored choice is shown again";
    EXPECT_EQ(GetDefaultSpellCheckerSetting(), test);
    view->Delete();
}

// "Get more..." answered with Yes fetches the signed archive from the address of the settings and installs
// its dictionaries into the user's folder; the choice shown and stored stays what it was.
TEST_F(SpellingViewTest, GetMoreInstallsTheSignedDictionariesOfTheAddressSetting)
{
    TestSigningKey key;
    LoopbackHttpServer server;
    TempDir scratch;
    const std::string zipPath = scratch.File("d.zip");
    zipFile zip = zipOpen(zipPath.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    // Two files of a dictionary and one whose name leads out of the folder. The archive is
    // correctly signed, so the third has to be refused for its name alone.
    for (const char* name : {"Swedish.aff", "Swedish.dic", "../Escape.dic"})
    {
        zip_fileinfo info{};
        // The contents are the least a dictionary needs: the encoding in the one file, and in the
        // other the number of words followed by the word.
        const std::string bytes =
            std::string(name).find(".aff") != std::string::npos ? "SET UTF-8\n" : "1\nhej\n";
        ASSERT_EQ(zipOpenNewFileInZip(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6),
                  ZIP_OK);
        zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the directory of the archive at its end; the file can be read as an archive
    // only after that.
    zipClose(zip, nullptr);
    std::ifstream in(zipPath, std::ios::binary);
    const std::string archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    server.Set("/dict.zip", archive);
    // The signature is made over the exact bytes and served under the address of the archive with
    // ".sig" added.
    server.Set("/dict.zip.sig", key.Sign(archive));
    CRegistryStore* store = CRegistryStore::Application();
    ASSERT_TRUE(store->WriteText(kDictionariesAddressKey, Utf8ToWide(server.Url("/dict.zip"))));
    ASSERT_TRUE(store->WriteText(kDictionariesSigningKeyKey, Utf8ToWide(key.PublicBase64())));

    auto* view = OpenWithToolbar<CPlainTextRenderer>(PlainItem(L"wrold"));
    {
        DialogScript script;
        // Two boxes in a row: the question, answered with Yes, and then the report of the outcome.
        script.MessageBox(wxID_YES, "Calvanet Max").MessageBox(wxID_OK, "Calvanet Max");
        Choose(*view, ChoiceIndex("Get more..."));
        ASSERT_EQ(script.Shown().size(), 2u);
        EXPECT_TRUE(script.Shown()[1].message.StartsWith("The dictionaries were installed."));
    }
    EXPECT_TRUE(std::filesystem::exists(SpellingEnvironment::Folder() + "/Swedish.dic"));
    EXPECT_TRUE(std::filesystem::exists(SpellingEnvironment::Folder() + "/Swedish.aff"));
    // The entry was left out, while the two others of the same archive were installed.
    EXPECT_FALSE(std::filesystem::exists(SpellingEnvironment::Folder() + "/../Escape.dic"));
    EXPECT_EQ(view->GetSpellingCombo()->GetSelection(), 0);
    EXPECT_EQ(GetDefaultSpellCheckerSetting(), 0);

    // A tampered archive installs nothing and says so.
    std::filesystem::remove(SpellingEnvironment::Folder() + "/Swedish.dic");
    std::string tampered = archive;
    // One bit in the first third is turned over while the old signature stays on the server, so
    // the two no longer belong together.
    tampered[tampered.size() / 3] ^= 0x20;
    server.Set("/dict.zip", tampered);
    {
        DialogScript script;
        script.MessageBox(wxID_YES, "Calvanet Max").MessageBox(wxID_OK, "Calvanet Max");
        Choose(*view, ChoiceIndex("Get more..."));
        ASSERT_EQ(script.Shown().size(), 2u);
        EXPECT_EQ(script.Shown()[1].message,
                  "Error: the downloaded dictionaries could not be verified, so they were not installed.");
    }
    EXPECT_FALSE(std::filesystem::exists(SpellingEnvironment::Folder() + "/Swedish.dic"));

    // A server that announces no length: the address goes to the web browser instead, nothing is installed.
    server.Set("/dict.zip", LoopbackHttpServer::Answer(200, archive, -1, true));
    {
        RecordingLauncher launcher;
        DialogScript script;
        script.MessageBox(wxID_YES, "Calvanet Max");
        Choose(*view, ChoiceIndex("Get more..."));
        ASSERT_EQ(launcher.Records().size(), 1u);
        EXPECT_EQ(launcher.Records()[0].kind, LaunchRecord::Kind::Address);
        EXPECT_EQ(launcher.Records()[0].target, Utf8ToWide(server.Url("/dict.zip")));
    }
    EXPECT_FALSE(std::filesystem::exists(SpellingEnvironment::Folder() + "/Swedish.dic"));
    // The store belongs to the whole program, so the addresses are taken out again and do not
    // reach later tests.
    store->DeleteValue(kDictionariesAddressKey);
    store->DeleteValue(kDictionariesSigningKeyKey);
    view->Delete();
}

TEST_F(SpellingViewTest, AStoredChoiceThatNowFallsOnGetMoreAsksNothingWhenAViewOpens)
{
    // Fewer dictionaries than when it was stored: the stored index is now "Get more...".
    StoreDefaultSpellCheckerSetting(ChoiceIndex("Get more..."));
    // No script is set up here, as no question may come: opening a view must not start a download
    // that nobody asked for. The combo falls back to the first entry and no checker is made.
    auto* view = OpenWithToolbar<CPlainTextRenderer>(PlainItem(L"wrold"));
    EXPECT_EQ(view->GetSpellingCombo()->GetSelection(), 0);
    EXPECT_FALSE(view->GetSpellChecker().Created());
    view->Delete();
}

// The control's view of the program's settings follows the URL-detection key alone, and stops listening
// when the control lets it go.
TEST(RichEditSettings, FollowTheUrlDetectionKeyAloneAndStopListeningWhenGone)
{
    // Adds the listeners to the map of settings. They are kept in a set, so the test can see how
    // many there are, and that none is left at the end.
    class CListenedSettings : public CMapSettings
    {
    public:
        void RegisterListener(ISettingListener* listener) override { mListeners.insert(listener); }
        void UnregisterListener(ISettingListener* listener) override { mListeners.erase(listener); }
        bool WriteLong(const std::wstring& key, long value) override
        {
            // The value is stored first, so a listener that reads the setting while it is being
            // told already gets the new one.
            CMapSettings::WriteLong(key, value);
            // The loop runs over a copy, as a listener may sign off during the call, which would
            // break a loop over the set itself.
            for (ISettingListener* listener : std::set<ISettingListener*>(mListeners))
                listener->OnSettingChanged_Long(key, value);
            return true;
        }
        std::set<ISettingListener*> mListeners;
    } settings;
    EXPECT_EQ(MakeRichEditSettings(nullptr), nullptr);
    std::unique_ptr<IRichEditSettings> view = MakeRichEditSettings(&settings);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->DetectsUrls()) << "detection is on until the setting says otherwise";
    int told = 0;
    view->OnChanged([&] { ++told; });
    settings.WriteLong(kUrlAutoDetectKey, 0);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(view->DetectsUrls());
    // The key ends in the same name but belongs to another plug-in. The whole key has to be
    // compared, not its last part; its 1 must not switch the detection back on.
    settings.WriteLong(L"Plugins/Other/UrlAutoDetect", 1);
    settings.WriteLong(kDefaultFontKey, 1);
    EXPECT_EQ(told, 1) << "another key is not news";
    EXPECT_FALSE(view->DetectsUrls());
    settings.WriteLong(kUrlAutoDetectKey, 1);
    EXPECT_EQ(told, 2);
    EXPECT_TRUE(view->DetectsUrls());
    EXPECT_EQ(settings.mListeners.size(), 1u);
    // The object signs off when it is destroyed. The settings live longer than it, and would
    // otherwise go on calling a listener that is gone.
    view.reset();
    EXPECT_TRUE(settings.mListeners.empty());
}

} // namespace

namespace
{

// The font of new text as the option page stores it; none: the module's fallback.
struct TypedFontCase
{
    const char* name;
    // Null stands for an application that offers no settings at all; the module's fallback font is
    // expected then.
    const wchar_t* setting;
    const char* face;
    int size;
};

// Lets the test framework print a case by its name.
std::ostream& operator<<(std::ostream& out, const TypedFontCase& c)
{
    return out << c.name;
}

class CSettingsApplication : public CTestApplication
{
public:
    using CTestApplication::CTestApplication;
    // Without mUseSettings the application answers null, so the same class serves the case with a
    // chosen font and the one without settings.
    ISettings* GetSettings() override { return mUseSettings ? &mSettings : nullptr; }
    CMapSettings mSettings;
    bool mUseSettings = false;
};

class TypedRichTextTest : public TextViewTest, public ::testing::WithParamInterface<TypedFontCase>
{
public:
    CRtfRenderer* OpenView(uint32_t id)
    {
        RendererInitStruct init = RendererInit(id);
        // This is the difference from Open: the application is exchanged before the view is made,
        // so the view sees the settings of this test from its first step.
        init.mApplication = &mSettingsApplication;
        auto* view = new CRtfRenderer(&init);
        EXPECT_EQ(view->Load().mResult, RESULT_OK);
        view->SetSize(mFrame->GetClientSize());
        BuildToolbar(*view);
        return view;
    }
    // Where a character stands on the screen, and its font as the view shows it.
    struct Look
    {
        // The place is compared together with the font. A different width of a single character
        // before it would move it, so equal places also speak for the text in between.
        wxRect place;
        wxString face;
        int size;
        bool operator==(const Look& o) const { return place == o.place && face == o.face && size == o.size; }
    };
    static Look LookAt(CRtfCtrl& ctrl, long position)
    {
        Look look;
        EXPECT_TRUE(ctrl.GetCaretPositionForIndex(position, look.place));
        wxRichTextAttr a;
        ctrl.GetStyle(position, a);
        look.face = a.GetFontFaceName();
        look.size = a.GetFontSize();
        return look;
    }
    static wxPoint ScreenPointOf(CRtfCtrl& ctrl, long position)
    {
        wxRect caret;
        EXPECT_TRUE(ctrl.GetCaretPositionForIndex(position, caret));
        // The caret stands behind the character at the position, and a third of its height to the
        // right lies the next one. For a position inside a link, with more of the link to follow,
        // the point is still on the link. The sum is turned into screen coordinates for the mouse.
        return ctrl.ClientToScreen(ctrl.GetPhysicalPoint(caret.GetPosition()) +
                                   wxPoint(caret.height / 3, caret.height / 2));
    }

    // The database object belongs to a base class and so exists before this member, which takes
    // its address.
    CSettingsApplication mSettingsApplication{&mDb};
};

// Shows font, size and place when a comparison of two looks fails.
std::ostream& operator<<(std::ostream& out, const TypedRichTextTest::Look& l)
{
    return out << l.face << " " << l.size << " at " << l.place.x << "," << l.place.y;
}

} // namespace

// Text typed into a new rich-text item looks the same after a save and a reopen: the font of new text
// (the option page's, or the fallback) is the one it is shown in, the one the toolbar reads and the one
// the stored RTF names with its size; a web address typed in it is a link again after the reopen, and a
// click on it opens it.
TEST_P(TypedRichTextTest, TypedTextLooksTheSameAfterASaveAndAReopenAndItsAddressIsALinkAgain)
{
    const TypedFontCase& c = GetParam();
    // Settings are switched on before the view is opened. In the case without one the application
    // keeps answering null.
    if (c.setting)
    {
        mSettingsApplication.mUseSettings = true;
        mSettingsApplication.mSettings.WriteString(kDefaultFontKey, c.setting);
    }
    const uint32_t id = RichItem("");
    CRtfRenderer* view = OpenView(id);
    CRtfCtrl* ctrl = view->GetControl();
    {
        wxUIActionSimulator input;
        // Without a window manager the keyboard follows the pointer; the click puts the caret in the text.
        input.MouseMove(ctrl->GetScreenRect().GetLeftTop() + wxPoint(60, 40));
        PumpEvents();
        input.MouseClick();
        PumpEvents();
        ctrl->SetFocus();
        PumpEvents();
        input.Text("Dear all, see www.example.org/page today");
    }
    // The keys come in one by one through the window system; the last word tells that all have
    // arrived.
    ASSERT_TRUE(PumpUntil([&] { return ctrl->GetValue().EndsWith("today"); }));
    const wxString text = ctrl->GetValue();
    ASSERT_EQ(text, "Dear all, see www.example.org/page today");
    const long link = text.Find("example");
    PumpEvents();
    view->UpdateToolStates();
    EXPECT_EQ(view->GetSizeCombo()->GetValue(), wxString::Format("%d", c.size));
    EXPECT_EQ(view->GetFontCombo()->GetValue(), c.face);
    std::vector<Look> typed;
    // Four places are compared: the start, a later word, the inside of the address, which may be
    // shown as a link, and the last character.
    for (long p : {0L, 5L, link, static_cast<long>(text.length()) - 1})
        typed.push_back(LookAt(*ctrl, p));
    EXPECT_EQ(typed[0].face, c.face);
    EXPECT_EQ(typed[0].size, c.size);

    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    const std::string rtf = StoredRtf(id);
    // The font table must name the face, and the size is written in half points: \fs22 for 11
    // points, \fs28 for 14. The blank behind the number keeps a longer number from matching.
    EXPECT_NE(rtf.find(std::string(" ") + c.face + ";}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\fs" + std::to_string(2 * c.size) + " "), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("HYPERLINK"), std::string::npos) << "a detected address stays plain text in the RTF";
    view->Delete();
    PumpEvents();

    view = OpenView(id);
    ctrl = view->GetControl();
    PumpEvents();
    // The positions are asked for right away, so the text has to be laid out first.
    ctrl->LayoutContent();
    ASSERT_EQ(ctrl->GetValue(), text);
    std::vector<Look> reopened;
    for (long p : {0L, 5L, link, static_cast<long>(text.length()) - 1})
        reopened.push_back(LookAt(*ctrl, p));
    // Equal in place, face and size at all four positions: what was shown while typing is what the
    // stored RTF brings back.
    EXPECT_EQ(reopened, typed);
    wxRichTextAttr a;
    ctrl->GetStyle(link, a);
    EXPECT_EQ(a.GetURL(), "http://www.example.org/page");

    RecordingLauncher launcher;
    {
        wxUIActionSimulator input;
        // The pointer is moved first and the events are handled, so that the control knows it is
        // over the link before the button is pressed.
        input.MouseMove(ScreenPointOf(*ctrl, link));
        PumpEvents();
        input.MouseClick();
    }
    ASSERT_TRUE(PumpUntil([&] { return !launcher.Records().empty(); }));
    EXPECT_EQ(launcher.Records()[0].kind, LaunchRecord::Kind::Address);
    EXPECT_EQ(launcher.Records()[0].target, L"http://www.example.org/page");
    view->Delete();
}

// The first case has no setting and must show the fallback of 11 points; the second gives the
// description of a font as the option page stores it. Both face and size differ between them.
INSTANTIATE_TEST_SUITE_P(Fonts, TypedRichTextTest,
                         ::testing::Values(TypedFontCase{"Fallback", nullptr, "Sans", 11},
                                           TypedFontCase{"Chosen", L"DejaVu Serif 14", "DejaVu Serif", 14}),
                         [](const ::testing::TestParamInfo<TypedFontCase>& info)
                         { return std::string(info.param.name); });
