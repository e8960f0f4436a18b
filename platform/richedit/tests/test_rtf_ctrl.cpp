// The rich-edit control in a real window: RTF in and out of the whole text and the selection, formats of
// the selection, find, highlighted ranges, pictures, hyperlinks and the URL-detection setting.
#include "rtf_ctrl.h"
#include "rtf_document.h"
#include "rtf_links.h"
#include "rtf_samples.h"
#include "text_case.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/richtext/richtextbuffer.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include "dialog_script.h"
#include "gui_pump.h"
#include "screenshot.h"

#include <wx/evtloop.h>
#include <wx/uiaction.h>

#include <unistd.h>

using namespace Korvel;
using namespace Korvel::RichEdit;

namespace
{

// The settings the tests change; each control sees them through a view of its own that it owns.
class FakeSettings
{
public:
    class View : public IRichEditSettings
    {
    public:
        explicit View(FakeSettings& settings) : mSettings(settings) { mSettings.views.insert(this); }
        ~View() override { mSettings.views.erase(this); }
        bool DetectsUrls() override { return mSettings.detectUrls; }
        void OnChanged(std::function<void()> changed) override { mChanged = std::move(changed); }
        FakeSettings& mSettings;
        std::function<void()> mChanged;
    };

    std::unique_ptr<IRichEditSettings> NewView() { return std::make_unique<View>(*this); }
    void SetDetectUrls(bool on)
    {
        const bool changed = detectUrls != on;
        detectUrls = on;
        if (changed)
            for (View* view : views)
                if (view->mChanged)
                    view->mChanged();
    }

    bool detectUrls = true;
    std::set<View*> views;
};

RtfDocument Parse(const std::string& rtf)
{
    RtfDocument doc;
    std::string error;
    EXPECT_TRUE(ReadRtfDocument(rtf, doc, error)) << error;
    return doc;
}

// What the control cannot hold (see test_rtf_buffer.cpp).
RtfDocument Normalised(RtfDocument doc)
{
    for (auto& para : doc.paragraphs)
        for (auto& run : para.runs)
            run.format.font.pitch = 0;
    if (!doc.paragraphs.empty() && doc.paragraphs.back().end == RtfParaEnd::None)
        doc.paragraphs.back().end = RtfParaEnd::Par;
    return doc;
}

class RtfCtrlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "rich edit", wxDefaultPosition, wxSize(600, 400));
        ctrl = new CRtfCtrl(frame, 10006, nullptr, nullptr, wxString(), settings.NewView(), wxDefaultPosition,
                            wxSize(600, 400), wxBORDER_NONE, true);
        frame->Show();
        Testing::PumpEvents();
    }
    void TearDown() override
    {
        // The settings must outlive the control.
        frame->Destroy();
        Testing::PumpEvents();
    }

    std::string Rtf(bool selection = false)
    {
        std::string out;
        EXPECT_TRUE(ctrl->GetRtf(out, selection));
        return out;
    }
    void Load(const std::string& rtf) { ASSERT_TRUE(ctrl->SetRtf(rtf)); }

    // Real keystrokes through the X server into the control, the caret at `caret` first (-1: where it is),
    // until the control's text is `expected` (the keys' events come in order, after a few turns).
    void Keys(long caret, const std::function<void(wxUIActionSimulator&)>& keys, const wxString& expected)
    {
        wxUIActionSimulator input;
        // Without a window manager the keyboard follows the pointer.
        input.MouseMove(ctrl->GetScreenRect().GetLeftTop() + wxPoint(300, 300));
        Testing::PumpEvents();
        ctrl->SetFocus();
        Testing::PumpEvents();
        if (caret >= 0)
        {
            ctrl->SelectNone();
            ctrl->SetInsertionPoint(caret);
        }
        keys(input);
        Testing::PumpUntil([&] { return ctrl->GetValue() == expected; }, std::chrono::milliseconds(3000));
        EXPECT_EQ(ctrl->GetValue(), expected);
    }
    void Type(long caret, const char* text, const wxString& expected)
    {
        Keys(
            caret, [&](wxUIActionSimulator& input) { input.Text(text); }, expected);
    }
    void Press(int key, int modifiers, const wxString& expected)
    {
        Keys(
            -1, [&](wxUIActionSimulator& input) { input.Char(key, modifiers); }, expected);
    }

    FakeSettings settings;
    wxFrame* frame = nullptr;
    CRtfCtrl* ctrl = nullptr;
};

class RtfCtrlCorpus : public RtfCtrlTest, public testing::WithParamInterface<Samples::Sample>
{
};

// Opening and saving an item never loses content: the saved RTF parses to the document that was loaded.
TEST_P(RtfCtrlCorpus, LoadAndSaveKeepTheDocument)
{
    Load(GetParam().rtf);
    EXPECT_FALSE(ctrl->IsModified());
    const std::string saved = Rtf();
    EXPECT_EQ(Normalised(Parse(saved)), Normalised(Parse(GetParam().rtf))) << saved;
    Load(saved);
    EXPECT_EQ(Rtf(), saved);
}

INSTANTIATE_TEST_SUITE_P(Samples, RtfCtrlCorpus, testing::ValuesIn(Samples::Corpus()),
                         [](const testing::TestParamInfo<Samples::Sample>& info) { return info.param.name; });

// Where each box of the text and each line of its paragraphs lies, down into tables.
struct Placed
{
    std::string what;
    wxRect rect;
    bool operator==(const Placed& o) const { return what == o.what && rect == o.rect; }
};

void Geometry(wxRichTextObject& obj, std::vector<Placed>& out)
{
    out.push_back({wxString(obj.GetClassInfo()->GetClassName()).ToStdString() + " " +
                       std::to_string(obj.GetRange().GetStart()) + "-" +
                       std::to_string(obj.GetRange().GetEnd()),
                   wxRect(obj.GetPosition(), obj.GetCachedSize())});
    if (auto* para = wxDynamicCast(&obj, wxRichTextParagraph))
        for (const wxRichTextLine* line : para->GetLines())
            out.push_back({"line " + std::to_string(line->GetAbsoluteRange().GetStart()) + "-" +
                               std::to_string(line->GetAbsoluteRange().GetEnd()) + " descent " +
                               std::to_string(line->GetDescent()),
                           wxRect(line->GetAbsolutePosition(), line->GetSize())});
    if (auto* composite = wxDynamicCast(&obj, wxRichTextCompositeObject))
        for (wxRichTextObject* child : composite->GetChildren())
            Geometry(*child, out);
}

std::ostream& operator<<(std::ostream& os, const Placed& p)
{
    return os << p.what << " at " << p.rect.x << "," << p.rect.y << " " << p.rect.width << "x"
              << p.rect.height;
}

// The whole text laid out at once by the toolkit on the window's own context.
std::vector<Placed> LaidOutOnTheWindowsContext(CRtfCtrl& ctrl)
{
    wxRichTextBuffer& buffer = ctrl.GetBuffer();
    const wxRect space(wxPoint(0, 0), ctrl.GetUnscaledSize(ctrl.GetClientSize()));
    wxClientDC dc(&ctrl);
    ctrl.PrepareDC(dc);
    dc.SetFont(ctrl.GetFont());
    dc.SetUserScale(ctrl.GetScale(), ctrl.GetScale());
    wxRichTextDrawingContext context(&buffer);
    buffer.Invalidate(wxRICHTEXT_ALL);
    buffer.Layout(dc, context, space, space, wxRICHTEXT_FIXED_WIDTH | wxRICHTEXT_VARIABLE_HEIGHT);
    std::vector<Placed> placed;
    Geometry(buffer, placed);
    return placed;
}

// The same after the toolkit has tidied the whole text (runs side by side with one format joined, empty
// ones dropped) and numbered it anew: what an edit left untidy shows as objects that differ.
std::vector<Placed> TidiedAndLaidOutOnTheWindowsContext(CRtfCtrl& ctrl)
{
    wxRichTextBuffer& buffer = ctrl.GetBuffer();
    wxRichTextDrawingContext context(&buffer);
    buffer.Defragment(context);
    buffer.UpdateRanges();
    return LaidOutOnTheWindowsContext(ctrl);
}

void ExpectSamePlaces(const std::vector<Placed>& placed, const std::vector<Placed>& expected)
{
    EXPECT_EQ(placed.size(), expected.size());
    size_t wrong = 0;
    for (size_t i = 0; i < std::min(placed.size(), expected.size()) && wrong < 10; ++i)
        if (!(placed[i] == expected[i]))
        {
            ++wrong;
            ADD_FAILURE() << i << ": " << placed[i] << ", expected " << expected[i];
        }
}

// The control lays its text out on a context of its own: every box and line is where the toolkit puts
// them when it lays the text out on the window's own context.
void ExpectLaidOutAsOnTheWindowsContext(CRtfCtrl& ctrl)
{
    const std::vector<Placed> expected = LaidOutOnTheWindowsContext(ctrl);
    ctrl.GetBuffer().Invalidate(wxRICHTEXT_ALL);
    ctrl.LayoutContent();
    std::vector<Placed> placed;
    Geometry(ctrl.GetBuffer(), placed);
    ExpectSamePlaces(placed, expected);
}

// A text long enough to be laid out a slice at a time: paragraphs of different lengths, formats and
// indents, some wrapping, a link, a picture and a table among them.
std::string LongRtf(int paragraphs)
{
    std::string body;
    for (int p = 0; p < paragraphs; ++p)
    {
        body += p % 3 ? "\\pard\\li360 " : "\\pard\\qc\\sa120 ";
        for (int w = 0; w < 4 + (p * 7) % 40; ++w)
            body += w % 9 == 3    ? "{\\b bold} "
                    : w % 13 == 5 ? "{\\fs36 large} "
                                  : "word" + std::to_string(w) + " ";
        if (p == 40)
            body += "{\\field{\\*\\fldinst{HYPERLINK \"http://example.org/\"}}{\\fldrslt{\\ul link}}}";
        if (p == 60)
            body += std::string("{\\pict\\pngblip\\picw1\\pich1 ") + Samples::PngHex() + "}";
        body += "\\par\n";
        if (p == 80)
            body += Samples::TableRtf();
    }
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + body + "}";
}

TEST_P(RtfCtrlCorpus, IsLaidOutAsOnTheWindowsOwnContext)
{
    Load(GetParam().rtf);
    ExpectLaidOutAsOnTheWindowsContext(*ctrl);
}

TEST_F(RtfCtrlTest, WrappedIndentedAndSizedTextIsLaidOutAsOnTheWindowsOwnContext)
{
    std::string words;
    for (int i = 0; i < 60; ++i)
        words += i % 7 == 3    ? "{\\b bold} "
                 : i % 11 == 5 ? "{\\fs40 large} "
                               : "word" + std::to_string(i) + " ";
    Load("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier "
         "New;}}\\pard\\li720\\fi-360\\ri1440\\sb240\\sa120 " +
         words + "\\par\\pard\\qc\\sl480\\slmult1\\f1 " + words +
         "\\par\\pard\\qr\\fs16 short\\par\\pard\\qj " + words + words + "\\par}");
    ExpectLaidOutAsOnTheWindowsContext(*ctrl);
    // and again at another width, as after the window was made narrower
    ctrl->SetSize(wxSize(260, 400));
    Testing::PumpEvents();
    ExpectLaidOutAsOnTheWindowsContext(*ctrl);
    int lines = 0;
    for (wxRichTextObject* child : ctrl->GetBuffer().GetChildren())
        lines += static_cast<int>(wxDynamicCast(child, wxRichTextParagraph)->GetLines().size());
    EXPECT_GT(lines, 8) << "the long paragraphs wrap";
}

// A long text is shown with the top laid out at once and the rest in slices while the program idles; once
// done, everything lies where a layout of the whole text at once puts it, and nothing else differs.
TEST_F(RtfCtrlTest, ALongTextIsShownAtOnceAndLaidOutInSlicesAsAWholeLayoutWould)
{
    const std::string rtf = LongRtf(1500);
    Load(rtf);
    ASSERT_GT(ctrl->GetLastPosition(), ctrl->GetDelayedLayoutThreshold());
    EXPECT_FALSE(ctrl->IsFullyLaidOut()) << "the paragraphs out of sight wait";
    EXPECT_EQ(ctrl->GetInsertionPoint(), 0);
    EXPECT_EQ(ctrl->GetViewStart(), wxPoint(0, 0));
    EXPECT_FALSE(ctrl->IsModified());
    Testing::PumpUntil([&] { return ctrl->IsFullyLaidOut(); }, std::chrono::milliseconds(60000));
    ASSERT_TRUE(ctrl->IsFullyLaidOut());
    EXPECT_EQ(ctrl->GetInsertionPoint(), 0);
    EXPECT_EQ(ctrl->GetViewStart(), wxPoint(0, 0));
    std::vector<Placed> placed;
    Geometry(ctrl->GetBuffer(), placed);
    const wxSize height = ctrl->GetBuffer().GetCachedSize();
    ExpectSamePlaces(placed, LaidOutOnTheWindowsContext(*ctrl));
    EXPECT_EQ(height.y, ctrl->GetBuffer().GetCachedSize().y) << "the scroll range is the text's";
    EXPECT_EQ(Normalised(Parse(Rtf())), Normalised(Parse(rtf)));
}

// Once a long text is laid out, a window made only taller or shorter leaves it as it is (the lines wrap
// where they did), and the program has nothing more to do; a window made narrower lays it out again, in
// slices, to the places a whole layout at the new width gives.
TEST_F(RtfCtrlTest, ALaidOutLongTextIsLaidOutAgainOnlyWhenItsWidthChanges)
{
    Load(LongRtf(1500));
    ctrl->Update();
    ASSERT_TRUE(Testing::PumpUntil([&] { return ctrl->IsFullyLaidOut(); }, std::chrono::milliseconds(60000)));
    // Every slice of the layout is a timer event of the control.
    int slices = 0;
    ctrl->Bind(wxEVT_TIMER,
               [&](wxTimerEvent& event)
               {
                   ++slices;
                   event.Skip();
               });
    const wxSize size = ctrl->GetSize();
    const auto idle = [] { Testing::PumpUntil([] { return false; }, std::chrono::milliseconds(800)); };
    ctrl->SetSize(wxSize(size.x, size.y - 120));
    // The toolkit's own layout after a size change waits for the program to idle a while.
    idle();
    EXPECT_EQ(slices, 0) << "a change of the height alone lays the text out again";
    ctrl->SetSize(wxSize(size.x, size.y));
    idle();
    EXPECT_EQ(slices, 0);
    EXPECT_TRUE(ctrl->IsFullyLaidOut());
    ctrl->SetSize(wxSize(size.x - 150, size.y));
    idle();
    EXPECT_GT(slices, 0) << "a narrower window lays the text out again";
    ASSERT_TRUE(Testing::PumpUntil([&] { return ctrl->IsFullyLaidOut(); }, std::chrono::milliseconds(60000)));
    std::vector<Placed> placed;
    Geometry(ctrl->GetBuffer(), placed);
    ExpectSamePlaces(placed, LaidOutOnTheWindowsContext(*ctrl));
}

// A long text whose paragraphs say the same words in other faces, sizes and styles next to each other, so
// that a measure of one run taken for another of the same text shows as a wrong place.
std::string LongMixedFontsRtf(int paragraphs)
{
    static const char* const runs[] = {"same words ",          "{\\f1 same words }",  "{\\f2 same words }",
                                       "{\\fs40 same words }", "{\\fs14 same words }", "{\\b same words }",
                                       "{\\i same words }",    "{\\ul same words }",  "{\\strike same words }",
                                       "{\\super same words }", "{\\b\\i\\f1\\fs30 same words }"};
    const int kinds = static_cast<int>(sizeof runs / sizeof runs[0]);
    std::string body;
    for (int p = 0; p < paragraphs; ++p)
    {
        body += p % 2 ? "\\pard\\li360 " : "\\pard\\qc ";
        for (int r = 0; r < 3 + p % 17; ++r)
            body += runs[(p + r * 3) % kinds];
        body += "\\par\n";
    }
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}{\\f2 Times New Roman;}}" + body + "}";
}

struct SlicedLayoutCase
{
    const char* name;
    std::string (*rtf)(int);
    // What happens before the rest of the text is laid out.
    enum class During
    {
        Nothing,
        Zoomed,     // the whole view drawn larger
        FontsScaled, // every font made larger: the buffer's fonts are new objects
        Restyled,   // a stretch of the text given another face and size
    } during;
};

class SlicedLayoutTest : public RtfCtrlTest, public testing::WithParamInterface<SlicedLayoutCase>
{
};

// However the text is measured while it is laid out in slices, it ends where a whole layout of it on the
// window's own context puts it, with its fonts switching in the middle of paragraphs, the view zoomed or
// the fonts changed once measures of the old ones were taken.
TEST_P(SlicedLayoutTest, EndsAsAWholeLayoutOnTheWindowsContext)
{
    const SlicedLayoutCase& c = GetParam();
    // The restyle comes right after the show, when only the first screens were measured: where the slices
    // stand at a later edit depends on the machine's speed.
    const bool eventsFirst =
        c.during != SlicedLayoutCase::During::Nothing && c.during != SlicedLayoutCase::During::Restyled;
    // Long enough that a few events, a fast machine's slices among them, never lay all of it out.
    const std::string rtf = c.rtf(eventsFirst ? 8000 : 3000);
    Load(rtf);
    ctrl->Update();
    ASSERT_FALSE(ctrl->IsFullyLaidOut());
    if (eventsFirst)
    {
        // A few events, among them a slice or two, not all of them.
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        for (int i = 0; i < 3 && !ctrl->IsFullyLaidOut(); ++i)
        {
            wxMilliSleep(2);
            if (loop->Pending())
                loop->Dispatch();
        }
        ASSERT_FALSE(ctrl->IsFullyLaidOut());
    }
    switch (c.during)
    {
    case SlicedLayoutCase::During::Nothing:
        break;
    case SlicedLayoutCase::During::Zoomed:
        ctrl->SetScale(1.5, true);
        break;
    case SlicedLayoutCase::During::FontsScaled:
        ctrl->SetFontScale(1.3, true);
        break;
    case SlicedLayoutCase::During::Restyled:
    {
        wxRichTextAttr attr;
        attr.SetFontFaceName("Courier New");
        attr.SetFontSize(17);
        ctrl->SetStyle(200, ctrl->GetLastPosition() / 2, attr);
        break;
    }
    }
    ctrl->Update();
    Testing::PumpUntil([&] { return ctrl->IsFullyLaidOut(); }, std::chrono::milliseconds(60000));
    ASSERT_TRUE(ctrl->IsFullyLaidOut());
    std::vector<Placed> placed;
    Geometry(ctrl->GetBuffer(), placed);
    const int height = ctrl->GetBuffer().GetCachedSize().y;
    ExpectSamePlaces(placed, LaidOutOnTheWindowsContext(*ctrl));
    EXPECT_EQ(height, ctrl->GetBuffer().GetCachedSize().y) << "the scroll range is the text's";
    if (c.during != SlicedLayoutCase::During::Restyled)
        EXPECT_EQ(Normalised(Parse(Rtf())), Normalised(Parse(rtf)));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SlicedLayoutTest,
    testing::Values(SlicedLayoutCase{"FontsSwitchingMidParagraph", LongMixedFontsRtf,
                                     SlicedLayoutCase::During::Nothing},
                    SlicedLayoutCase{"ZoomedWhileLaidOut", LongMixedFontsRtf, SlicedLayoutCase::During::Zoomed},
                    SlicedLayoutCase{"PictureAndTableZoomedWhileLaidOut", LongRtf,
                                     SlicedLayoutCase::During::Zoomed},
                    SlicedLayoutCase{"FontsScaledWhileLaidOut", LongMixedFontsRtf,
                                     SlicedLayoutCase::During::FontsScaled},
                    SlicedLayoutCase{"RestyledWhileLaidOut", LongRtf, SlicedLayoutCase::During::Restyled}),
    [](const testing::TestParamInfo<SlicedLayoutCase>& info) { return std::string(info.param.name); });

// The first top-level paragraph that still has its guessed place: one line as large as the paragraph at
// its top left corner, which a laid-out paragraph of these texts (indented or centred) never has.
long FirstWaitingParagraph(CRtfCtrl& ctrl, long& start, long& end)
{
    long index = 0;
    for (wxRichTextObject* child : ctrl.GetBuffer().GetChildren())
    {
        auto* para = wxDynamicCast(child, wxRichTextParagraph);
        if (para && para->GetLines().size() == 1 && para->GetLines().front()->GetPosition() == wxPoint(0, 0) &&
            para->GetLines().front()->GetSize() == para->GetCachedSize())
        {
            start = para->GetRange().GetStart();
            end = para->GetRange().GetEnd();
            return index;
        }
        ++index;
    }
    return -1;
}

struct BetweenSlicesCase
{
    const char* name;
    // What happens once a few slices have run, around the paragraph the next slice starts at.
    enum class Step
    {
        Replaced,        // that paragraph and the one before it replaced by two new ones
        Joined,          // that paragraph joined to the one before it, one paragraph fewer
        AddedBefore,     // paragraphs added at the text's start
        LastEdited,      // the text's last paragraph edited
        Narrowed,        // the window made narrower
        ScrolledToMiddle, // the view scrolled to the paragraph, which comes into sight
        EndShownAgain,    // the end, laid out when it was shown before the slices began, shown again
        ReadBelow         // the places of the paragraphs below the slices read, by line and by point
    } step;
};

class BetweenSlicesTest : public RtfCtrlTest, public testing::WithParamInterface<BetweenSlicesCase>
{
};

// Slices go on from where the one before stopped; an edit, a resize or a scroll between two of them, at
// that very place or elsewhere, ends in the text and the places of a whole layout of the result, with the
// picture and the table in the middle of the text and the last paragraph laid out like the rest.
TEST_P(BetweenSlicesTest, EndsInTheTextAndPlacesOfAWholeLayout)
{
    const BetweenSlicesCase& c = GetParam();
    // A picture and a table in the middle of the text too, past the first screens.
    std::string rtf = LongRtf(3000);
    rtf.insert(rtf.find("word6 word7 ", rtf.size() / 2),
               std::string("{\\pict\\pngblip\\picw1\\pich1 ") + Samples::PngHex() + "}\\par " +
                   Samples::TableRtf() + "\\pard ");
    Load(rtf);
    ctrl->Update();
    ASSERT_FALSE(ctrl->IsFullyLaidOut());
    if (c.step == BetweenSlicesCase::Step::EndShownAgain)
    {
        ctrl->ShowPosition(ctrl->GetLastPosition());
        ctrl->Update();
        ctrl->ShowPosition(0);
        ctrl->Update();
    }
    // The paragraph of a position lies on screen.
    const auto shownAt = [&](long position)
    {
        const wxRichTextParagraph* para = ctrl->GetBuffer().GetParagraphAtPosition(position);
        int unitX = 0, unitY = 0;
        ctrl->GetScrollPixelsPerUnit(&unitX, &unitY);
        const int top = ctrl->GetViewStart().y * unitY;
        return para && para->GetPosition().y + para->GetCachedSize().y >= top &&
               para->GetPosition().y <= top + ctrl->GetClientSize().y;
    };
    // Events until the slices have laid out a few screens past the first ones.
    long start = -1, end = -1;
    const long shown = FirstWaitingParagraph(*ctrl, start, end);
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    for (int i = 0; i < 2000 && !ctrl->IsFullyLaidOut() && FirstWaitingParagraph(*ctrl, start, end) < shown + 40;
         ++i)
    {
        wxMilliSleep(1);
        if (loop->Pending())
            loop->Dispatch();
    }
    ASSERT_FALSE(ctrl->IsFullyLaidOut());
    const long index = FirstWaitingParagraph(*ctrl, start, end);
    ASSERT_GT(index, shown) << "the slices went on from the screen laid out first";
    // The text by the control's positions (a picture counts one), as the edits number it.
    const auto text = [&](long from, long to) { return ctrl->GetRange(from, to); };
    const wxString before = text(0, ctrl->GetLastPosition());
    wxString expected = before;
    switch (c.step)
    {
    case BetweenSlicesCase::Step::Replaced:
    {
        const long from = ctrl->GetBuffer().GetParagraphAtPosition(start - 1)->GetRange().GetStart();
        expected = text(0, from) + "new first\nnew second" + text(end, ctrl->GetLastPosition());
        ctrl->Replace(from, end, "new first\nnew second");
        break;
    }
    case BetweenSlicesCase::Step::Joined:
        expected = text(0, start - 1) + text(start, ctrl->GetLastPosition());
        ctrl->Remove(start - 1, start);
        break;
    case BetweenSlicesCase::Step::AddedBefore:
        ctrl->SetInsertionPoint(0);
        ctrl->WriteText("one\ntwo\nthree ");
        expected = "one\ntwo\nthree " + before;
        break;
    case BetweenSlicesCase::Step::LastEdited:
        ctrl->SetInsertionPoint(ctrl->GetLastPosition());
        ctrl->WriteText(" and a last sentence long enough to wrap the last paragraph onto another line or two");
        expected = before + " and a last sentence long enough to wrap the last paragraph onto another line or two";
        break;
    case BetweenSlicesCase::Step::Narrowed:
        ctrl->SetSize(wxSize(ctrl->GetSize().x - 150, ctrl->GetSize().y));
        break;
    case BetweenSlicesCase::Step::ScrolledToMiddle:
        ctrl->ShowPosition(start + (ctrl->GetLastPosition() - start) / 2);
        ctrl->Update();
        EXPECT_TRUE(shownAt(start + (ctrl->GetLastPosition() - start) / 2));
        break;
    case BetweenSlicesCase::Step::EndShownAgain:
        // The text above it has grown or shrunk since: the scroll range reaches it all the same.
        ctrl->ShowPosition(ctrl->GetLastPosition());
        ctrl->Update();
        EXPECT_TRUE(shownAt(ctrl->GetLastPosition()));
        break;
    case BetweenSlicesCase::Step::ReadBelow:
    {
        // Between two slices every paragraph starts where the one before it ends, and a line or a point
        // found by its height lies in the paragraph that is there, far below the slices as next to them.
        const wxRichTextObject* previous = nullptr;
        for (const wxRichTextObject* child : ctrl->GetBuffer().GetChildren())
        {
            if (previous)
                ASSERT_EQ(child->GetPosition().y, previous->GetPosition().y + previous->GetCachedSize().y)
                    << "paragraph at " << child->GetRange().GetStart();
            previous = child;
        }
        wxClientDC dc(ctrl);
        ctrl->PrepareDC(dc);
        wxRichTextDrawingContext context(&ctrl->GetBuffer());
        for (const long at : {end + 1, start + (ctrl->GetLastPosition() - start) / 2, ctrl->GetLastPosition() - 2})
        {
            const wxRichTextParagraph* para = ctrl->GetBuffer().GetParagraphAtPosition(at);
            ASSERT_TRUE(para);
            const int y = para->GetPosition().y + para->GetCachedSize().y / 2;
            const wxRichTextLine* line = ctrl->GetBuffer().GetLineAtYPosition(y);
            ASSERT_TRUE(line);
            EXPECT_TRUE(para->GetRange().Contains(line->GetAbsoluteRange().GetStart())) << at;
            long hit = -1;
            wxRichTextObject* object = nullptr;
            wxRichTextObject* contextObject = nullptr;
            ctrl->GetBuffer().HitTest(dc, context, wxPoint(para->GetPosition().x + 2, y), hit, &object,
                                      &contextObject, wxRICHTEXT_HITTEST_NO_NESTED_OBJECTS);
            EXPECT_TRUE(para->GetRange().Contains(hit)) << at << " hit " << hit;
        }
        break;
    }
    }
    ctrl->Update();
    ASSERT_FALSE(ctrl->IsFullyLaidOut());
    Testing::PumpUntil([&] { return ctrl->IsFullyLaidOut(); }, std::chrono::milliseconds(60000));
    ASSERT_TRUE(ctrl->IsFullyLaidOut());
    EXPECT_EQ(text(0, ctrl->GetLastPosition()), expected);
    std::vector<Placed> placed;
    Geometry(ctrl->GetBuffer(), placed);
    const int height = ctrl->GetBuffer().GetCachedSize().y;
    ExpectSamePlaces(placed, TidiedAndLaidOutOnTheWindowsContext(*ctrl));
    EXPECT_EQ(height, ctrl->GetBuffer().GetCachedSize().y) << "the box is as high as the text";
    // The scroll bar's range is the text's height once the layout is done.
    const wxSize range = ctrl->GetVirtualSize();
    ctrl->SetupScrollbars();
    EXPECT_EQ(range, ctrl->GetVirtualSize()) << "the scroll range is the text's";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, BetweenSlicesTest,
    testing::Values(BetweenSlicesCase{"ThePlaceOfTheNextSliceReplaced", BetweenSlicesCase::Step::Replaced},
                    BetweenSlicesCase{"ThePlaceOfTheNextSliceJoined", BetweenSlicesCase::Step::Joined},
                    BetweenSlicesCase{"ParagraphsAddedBefore", BetweenSlicesCase::Step::AddedBefore},
                    BetweenSlicesCase{"TheLastParagraphEdited", BetweenSlicesCase::Step::LastEdited},
                    BetweenSlicesCase{"TheWindowNarrowed", BetweenSlicesCase::Step::Narrowed},
                    BetweenSlicesCase{"ScrolledPastTheSlices", BetweenSlicesCase::Step::ScrolledToMiddle},
                    BetweenSlicesCase{"TheEndShownAgain", BetweenSlicesCase::Step::EndShownAgain},
                    BetweenSlicesCase{"PlacesReadBelowTheSlices", BetweenSlicesCase::Step::ReadBelow}),
    [](const testing::TestParamInfo<BetweenSlicesCase>& info) { return std::string(info.param.name); });

// Slices laid out below the view change nothing on screen but the scroll bar: the window system draws the
// whole view again at each change of the scroll range, so the range follows the slices a few times a
// second instead of after each one, and is the text's once they are done.
TEST_F(RtfCtrlTest, SlicesBelowTheViewRedrawItOnlyNowAndThen)
{
    Load(LongRtf(12000));
    ctrl->Update();
    ASSERT_FALSE(ctrl->IsFullyLaidOut());
    int slices = 0, paints = 0;
    ctrl->Bind(wxEVT_TIMER,
               [&](wxTimerEvent& event)
               {
                   ++slices;
                   event.Skip();
               });
    ctrl->Bind(wxEVT_PAINT,
               [&](wxPaintEvent& event)
               {
                   ++paints;
                   event.Skip();
               });
    ASSERT_TRUE(Testing::PumpUntil([&] { return ctrl->IsFullyLaidOut(); }, std::chrono::milliseconds(60000)));
    Testing::PumpEvents();
    EXPECT_EQ(ctrl->GetViewStart(), wxPoint(0, 0));
    EXPECT_GT(slices, 4);
    EXPECT_LT(2 * paints, slices) << paints << " paints for " << slices << " slices";
    const wxSize range = ctrl->GetVirtualSize();
    ctrl->SetupScrollbars();
    EXPECT_EQ(range, ctrl->GetVirtualSize()) << "the scroll range is the text's";
}

// What the user reaches before the slices do is laid out when it is shown, and edits in the meantime end
// in the same layout as the edited text laid out at once.
TEST_F(RtfCtrlTest, ALongTextShownAtItsEndOrEditedBeforeItsLayoutIsDoneEndsLaidOutAsAWhole)
{
    Load(LongRtf(1500));
    ASSERT_FALSE(ctrl->IsFullyLaidOut());
    const long end = ctrl->GetLastPosition();
    ctrl->SetInsertionPoint(end);
    ctrl->ShowPosition(end);
    ctrl->Update();
    const wxRichTextParagraph* last = ctrl->GetBuffer().GetParagraphAtPosition(end - 1);
    ASSERT_NE(last, nullptr);
    int unitX = 0, unitY = 0;
    ctrl->GetScrollPixelsPerUnit(&unitX, &unitY);
    const int top = ctrl->GetViewStart().y * unitY;
    EXPECT_GT(top, 0) << "the end is scrolled to";
    EXPECT_GE(last->GetPosition().y + last->GetCachedSize().y, top);
    EXPECT_LE(last->GetPosition().y, top + ctrl->GetClientSize().y) << "the last paragraph is on screen";
    ctrl->SetInsertionPoint(0);
    ctrl->WriteText("typed first ");
    ctrl->Remove(ctrl->GetLastPosition() - 12, ctrl->GetLastPosition() - 6);
    Testing::PumpUntil([&] { return ctrl->IsFullyLaidOut(); }, std::chrono::milliseconds(60000));
    ASSERT_TRUE(ctrl->IsFullyLaidOut());
    std::vector<Placed> placed;
    Geometry(ctrl->GetBuffer(), placed);
    const std::vector<Placed> expected = LaidOutOnTheWindowsContext(*ctrl);
    ExpectSamePlaces(placed, expected);
    EXPECT_TRUE(ctrl->GetValue().StartsWith("typed first "));
}

// The last paragraph of the text lies on screen.
bool EndIsShown(CRtfCtrl& ctrl)
{
    const wxRichTextParagraph* last = ctrl.GetBuffer().GetParagraphAtPosition(ctrl.GetLastPosition());
    if (!last)
        return false;
    int unitX = 0, unitY = 0;
    ctrl.GetScrollPixelsPerUnit(&unitX, &unitY);
    const int top = ctrl.GetViewStart().y * unitY;
    return last->GetPosition().y + last->GetCachedSize().y >= top &&
           last->GetPosition().y <= top + ctrl.GetClientSize().y;
}

// Runs the events one at a time until `done`, as they come while the user types: the layout's slices go
// on between them instead of all being run first, as a pump until nothing is pending would.
bool DispatchUntil(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (!done() && std::chrono::steady_clock::now() < limit)
        if (loop->Pending())
            loop->Dispatch();
        else
            wxMilliSleep(1);
    return done();
}

// Keys pressed while the slices are still at work reach the true end and start of the text, and what is
// typed there ends, once the layout is done, in the text and the places of a whole layout of it.
TEST_F(RtfCtrlTest, KeysDuringTheBackgroundLayoutReachTheEndsAndEndLaidOutAsAWhole)
{
    wxUIActionSimulator input;
    // Without a window manager the keyboard follows the pointer.
    input.MouseMove(ctrl->GetScreenRect().GetLeftTop() + wxPoint(300, 300));
    ctrl->SetFocus();
    Testing::PumpEvents();
    Load(LongRtf(1500));
    ctrl->Update();
    ASSERT_FALSE(ctrl->IsFullyLaidOut());
    const wxString loaded = ctrl->GetValue();
    const auto atEnd = [&] { return ctrl->GetInsertionPoint() == ctrl->GetLastPosition(); };
    input.Char(WXK_END, wxMOD_CONTROL);
    EXPECT_TRUE(DispatchUntil(atEnd));
    ctrl->Update();
    EXPECT_FALSE(ctrl->IsFullyLaidOut()) << "the key did not wait for the whole layout";
    EXPECT_TRUE(EndIsShown(*ctrl)) << "Ctrl+End shows the last paragraph";
    input.Text("tail");
    EXPECT_TRUE(DispatchUntil([&] { return ctrl->GetValue() == loaded + "tail"; }));
    ctrl->Update();
    EXPECT_TRUE(EndIsShown(*ctrl)) << "the typed text stays in sight";
    // A new paragraph at the end, a word in it, and Backspace until it is joined to the one before.
    const size_t paragraphs = ctrl->GetBuffer().GetChildCount();
    input.Char(WXK_RETURN);
    EXPECT_TRUE(DispatchUntil([&] { return ctrl->GetValue() == loaded + "tail\n"; }));
    EXPECT_EQ(ctrl->GetBuffer().GetChildCount(), paragraphs + 1);
    input.Text("ab");
    EXPECT_TRUE(DispatchUntil([&] { return ctrl->GetValue() == loaded + "tail\nab"; }));
    ctrl->Update();
    EXPECT_TRUE(EndIsShown(*ctrl)) << "the new paragraph is in sight";
    for (int i = 0; i < 3; ++i)
        input.Char(WXK_BACK);
    EXPECT_TRUE(DispatchUntil([&] { return ctrl->GetValue() == loaded + "tail"; }));
    EXPECT_EQ(ctrl->GetBuffer().GetChildCount(), paragraphs);
    ctrl->Update();
    EXPECT_TRUE(EndIsShown(*ctrl)) << "the joined paragraph is in sight";
    input.Char(WXK_HOME, wxMOD_CONTROL);
    EXPECT_TRUE(DispatchUntil([&] { return ctrl->GetInsertionPoint() == 0; }));
    ctrl->Update();
    EXPECT_EQ(ctrl->GetViewStart().y, 0);
    input.Text("head ");
    EXPECT_TRUE(DispatchUntil([&] { return ctrl->GetValue() == "head " + loaded + "tail"; }));
    // Back to the end while the text above it is still being laid out.
    input.Char(WXK_END, wxMOD_CONTROL);
    EXPECT_TRUE(DispatchUntil(atEnd));
    ctrl->Update();
    EXPECT_TRUE(EndIsShown(*ctrl)) << "Ctrl+End shows the last paragraph again";
    Testing::PumpUntil([&] { return ctrl->IsFullyLaidOut(); }, std::chrono::milliseconds(60000));
    ASSERT_TRUE(ctrl->IsFullyLaidOut());
    EXPECT_TRUE(EndIsShown(*ctrl)) << "the finished layout above leaves the end in sight";
    const wxSize range = ctrl->GetVirtualSize();
    ctrl->SetupScrollbars();
    EXPECT_EQ(range, ctrl->GetVirtualSize()) << "the scroll range is the text's";
    EXPECT_EQ(ctrl->GetValue(), "head " + loaded + "tail");
    std::vector<Placed> placed;
    Geometry(ctrl->GetBuffer(), placed);
    ExpectSamePlaces(placed, TidiedAndLaidOutOnTheWindowsContext(*ctrl));
    // Every step undone, the loaded text is back.
    while (ctrl->CanUndo())
        ctrl->Undo();
    Testing::PumpEvents();
    EXPECT_EQ(ctrl->GetValue(), loaded);
}

// The last line of the text, in the control's client coordinates.
wxRect LastLineOnScreen(CRtfCtrl& ctrl)
{
    const wxRichTextLine* line = ctrl.GetBuffer().GetLineAtPosition(ctrl.GetLastPosition());
    if (!line)
        return wxRect();
    int unitX = 0, unitY = 0;
    ctrl.GetScrollPixelsPerUnit(&unitX, &unitY);
    wxRect rect(line->GetAbsolutePosition(), line->GetSize());
    rect.y -= ctrl.GetViewStart().y * unitY;
    return rect;
}

struct EndKeyCase
{
    const char* name;
    // Ctrl+End pressed while the slices are still at work, and pressed again once they are done.
    bool duringTheLayout, afterTheLayout;
};

class EndKeyTest : public RtfCtrlTest, public testing::WithParamInterface<EndKeyCase>
{
};

// Ctrl+End shows the whole last line once the layout is done, whether it was pressed before the text
// above the end had its true height or after: the view keeps the end where the key put it.
TEST_P(EndKeyTest, ShowsTheWholeLastLineOnceTheLayoutIsDone)
{
    const EndKeyCase& c = GetParam();
    wxUIActionSimulator input;
    // Without a window manager the keyboard follows the pointer.
    input.MouseMove(ctrl->GetScreenRect().GetLeftTop() + wxPoint(300, 300));
    ctrl->SetFocus();
    Testing::PumpEvents();
    Load(LongRtf(3000));
    ctrl->Update();
    ASSERT_FALSE(ctrl->IsFullyLaidOut());
    const auto atEnd = [&] { return ctrl->GetInsertionPoint() == ctrl->GetLastPosition(); };
    if (c.duringTheLayout)
    {
        input.Char(WXK_END, wxMOD_CONTROL);
        ASSERT_TRUE(DispatchUntil(atEnd));
        ctrl->Update();
        EXPECT_FALSE(ctrl->IsFullyLaidOut()) << "the key came before the whole layout";
    }
    ASSERT_TRUE(Testing::PumpUntil([&] { return ctrl->IsFullyLaidOut(); }, std::chrono::milliseconds(60000)));
    Testing::PumpEvents();
    if (c.afterTheLayout)
    {
        if (atEnd())
        {
            // Pressed again where the caret already is, Ctrl+End still brings the end into sight.
            ctrl->Scroll(0, 0);
            Testing::PumpEvents();
        }
        input.Char(WXK_END, wxMOD_CONTROL);
        ASSERT_TRUE(DispatchUntil([&] { return atEnd() && ctrl->GetViewStart().y > 0; }));
        Testing::PumpEvents();
    }
    ctrl->Update();
    const wxRect line = LastLineOnScreen(*ctrl);
    const wxRect client(ctrl->GetClientSize());
    EXPECT_FALSE(line.IsEmpty());
    EXPECT_TRUE(client.Contains(line)) << "last line " << line.y << ".." << line.GetBottom() << " in a client of "
                                       << client.height;
    const wxSize range = ctrl->GetVirtualSize();
    ctrl->SetupScrollbars();
    EXPECT_EQ(range, ctrl->GetVirtualSize()) << "the scroll range is the text's";
}

INSTANTIATE_TEST_SUITE_P(Keys, EndKeyTest,
                         testing::Values(EndKeyCase{"DuringTheLayout", true, false},
                                         EndKeyCase{"AfterTheLayout", false, true},
                                         EndKeyCase{"DuringAndAgainAfter", true, true}),
                         [](const testing::TestParamInfo<EndKeyCase>& info) { return info.param.name; });

// A long text scrolled right after it is loaded, while the scroll bar that came with it still has the text
// waiting to be laid out again for the narrower width, stays where the user put it: the layouts that follow
// (the new width's, the slices', the toolkit's own after a size change) keep the paragraph at the top of
// the view there.
TEST_F(RtfCtrlTest, ALongTextScrolledRightAfterItsLoadStaysWhereTheUserPutIt)
{
    wxUIActionSimulator input;
    // Without a window manager the keyboard follows the pointer.
    input.MouseMove(ctrl->GetScreenRect().GetLeftTop() + wxPoint(300, 300));
    ctrl->SetFocus();
    Testing::PumpEvents();
    Load(LongRtf(3000));
    for (int i = 0; i < 4; ++i)
        input.Char(WXK_PAGEDOWN);
    int unitX = 0, unitY = 0;
    ctrl->GetScrollPixelsPerUnit(&unitX, &unitY);
    // The fourth page down has scrolled more than two and a half screens.
    ASSERT_TRUE(DispatchUntil([&] { return 2 * ctrl->GetViewStart().y * unitY > 5 * ctrl->GetClientSize().y; }));
    EXPECT_FALSE(ctrl->IsFullyLaidOut()) << "the keys came before the whole layout";
    const wxRichTextParagraph* shown = ctrl->GetBuffer().GetParagraphAtPosition(ctrl->GetFirstVisiblePosition());
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(Testing::PumpUntil([&] { return ctrl->IsFullyLaidOut(); }, std::chrono::milliseconds(60000)));
    // The toolkit's own layout after a size change comes in the idle time after it.
    Testing::PumpUntil([] { return false; }, std::chrono::milliseconds(1000));
    EXPECT_GT(ctrl->GetViewStart().y, 0) << "the view went back to the start";
    const wxRichTextParagraph* now = ctrl->GetBuffer().GetParagraphAtPosition(ctrl->GetFirstVisiblePosition());
    EXPECT_EQ(now, shown) << "the paragraph at the top of the view moved from " << shown->GetRange().GetStart()
                          << " to " << (now ? now->GetRange().GetStart() : -1);
    EXPECT_TRUE(ctrl->IsPositionVisible(ctrl->GetInsertionPoint())) << "the caret stays in sight";
}

struct CaretLineCase
{
    const char* name;
    // Where the line the caret moves in lies, from the top of the client area.
    int lineY;
    bool scrolls;
};

class CaretLineTest : public RtfCtrlTest, public testing::WithParamInterface<CaretLineCase>
{
};

// A caret moved by a key within a line wholly in view leaves the view where it is; on a line cut by the
// bottom of the view, the view scrolls until the whole line is in it.
TEST_P(CaretLineTest, TheViewScrollsOnlyForALineNotWhollyInSight)
{
    const CaretLineCase& c = GetParam();
    Load(LongRtf(120));
    ctrl->Update();
    ASSERT_TRUE(Testing::PumpUntil([&] { return ctrl->IsFullyLaidOut(); }, std::chrono::milliseconds(60000)));
    int unitX = 0, unitY = 0;
    ctrl->GetScrollPixelsPerUnit(&unitX, &unitY);
    ctrl->Scroll(0, 20);
    Testing::PumpEvents();
    const int top = ctrl->GetViewStart().y * unitY;
    const wxRichTextLine* line = ctrl->GetBuffer().GetLineAtYPosition(top + c.lineY);
    ASSERT_NE(line, nullptr);
    const wxRichTextRange range = line->GetAbsoluteRange();
    ASSERT_GT(range.GetLength(), 3);
    ctrl->SetFocus();
    const long from = range.GetStart() + 1;
    Keys(
        from, [](wxUIActionSimulator& input) { input.Char(WXK_RIGHT); }, ctrl->GetValue());
    ASSERT_TRUE(Testing::PumpUntil([&] { return ctrl->GetInsertionPoint() == from + 1; },
                                   std::chrono::milliseconds(3000)));
    Testing::PumpEvents();
    const int nowTop = ctrl->GetViewStart().y * unitY;
    const wxRect shown(line->GetAbsolutePosition().x, line->GetAbsolutePosition().y - nowTop, line->GetSize().x,
                       line->GetSize().y);
    EXPECT_EQ(nowTop != top, c.scrolls) << "view from " << top << " to " << nowTop;
    EXPECT_GE(shown.y, 0);
    EXPECT_LE(shown.y + shown.height, ctrl->GetClientSize().y) << "the caret's line is wholly in sight";
}

INSTANTIATE_TEST_SUITE_P(Keys, CaretLineTest,
                         testing::Values(CaretLineCase{"InTheMiddle", 200, false},
                                         CaretLineCase{"CutByTheBottom", 398, true}),
                         [](const testing::TestParamInfo<CaretLineCase>& info) { return info.param.name; });

// A key typed tidies the paragraph it changed, not the whole text: that walk over every run of a long text
// at each key kept typing slow. Runs split by hand, one in the first paragraph and one in the last, show
// which paragraphs were tidied after a letter typed at the end of the last.
TEST_F(RtfCtrlTest, AKeyTypedTidiesTheParagraphItChangedOnly)
{
    wxUIActionSimulator input;
    input.MouseMove(ctrl->GetScreenRect().GetLeftTop() + wxPoint(100, 100));
    ctrl->SetFocus();
    Testing::PumpEvents();
    Load("{\\rtf1\\pard first paragraph\\par\\pard middle\\par\\pard last paragraph\\par}");
    wxRichTextObjectList& paragraphs = ctrl->GetBuffer().GetChildren();
    auto* first = wxDynamicCast(paragraphs.GetFirst()->GetData(), wxRichTextParagraph);
    auto* last = wxDynamicCast(paragraphs.Item(2)->GetData(), wxRichTextParagraph);
    ASSERT_TRUE(first && last);
    const size_t firstRuns = first->GetChildCount(), lastRuns = last->GetChildCount();
    first->SplitAt(first->GetRange().GetStart() + 3);
    last->SplitAt(last->GetRange().GetStart() + 3);
    ctrl->GetBuffer().UpdateRanges();
    LaidOutOnTheWindowsContext(*ctrl); // the split runs get their places, untidied
    ASSERT_EQ(first->GetChildCount(), firstRuns + 1);
    ASSERT_EQ(last->GetChildCount(), lastRuns + 1);
    const wxString before = ctrl->GetValue();
    ctrl->SetInsertionPoint(last->GetRange().GetEnd());
    input.Text("z");
    ASSERT_TRUE(DispatchUntil([&] { return ctrl->GetValue() == before + "z"; }));
    EXPECT_EQ(last->GetChildCount(), lastRuns) << "the changed paragraph is tidy";
    EXPECT_EQ(first->GetChildCount(), firstRuns + 1) << "the paragraph far from the key is left as it was";
    // Tidied or not, every run is numbered and laid out where a whole layout puts it.
    std::vector<Placed> placed;
    Geometry(ctrl->GetBuffer(), placed);
    ExpectSamePlaces(placed, LaidOutOnTheWindowsContext(*ctrl));
    EXPECT_EQ(RtfDocumentText(Parse(Rtf())), L"first paragraph\nmiddle\nlast paragraphz\n");
}

// What is typed into an empty text looks as it does once saved and opened again: the toolkit's own basic
// style puts space after every paragraph, which the saved text does not say, so each line stood apart
// until the text was opened again.
TEST_F(RtfCtrlTest, ATypedTextIsShownAsItIsOnceSavedAndOpenedAgain)
{
    ctrl->SetTextFont(wxFont(wxFontInfo(11).FaceName("DejaVu Sans")));
    Type(0, "line one", "line one");
    Press(WXK_RETURN, 0, "line one\n");
    Type(-1, "line two", "line one\nline two");
    Press(WXK_RETURN, 0, "line one\nline two\n");
    Type(-1, "line three", "line one\nline two\nline three");
    const auto linesOf = [this]
    {
        std::vector<Placed> lines;
        ctrl->LayoutContent();
        for (wxRichTextObject* child : ctrl->GetBuffer().GetChildren())
            if (auto* para = wxDynamicCast(child, wxRichTextParagraph))
            {
                lines.push_back({"paragraph " + std::to_string(para->GetRange().GetStart()),
                                 wxRect(para->GetPosition(), para->GetCachedSize())});
                for (const wxRichTextLine* line : para->GetLines())
                    lines.push_back({"line " + std::to_string(line->GetAbsoluteRange().GetStart()),
                                     wxRect(line->GetAbsolutePosition(), line->GetSize())});
            }
        return lines;
    };
    const std::vector<Placed> typed = linesOf();
    Load(Rtf());
    ASSERT_EQ(ctrl->GetValue(), "line one\nline two\nline three");
    ExpectSamePlaces(linesOf(), typed);
}

// Keys at a place of a laid-out text: the paragraph (its index, before the text's picture, so that its
// positions are those of GetValue), at its start or before its end, and what is pressed ('\r' Return,
// '\b' Backspace, anything else typed).
struct EditByKeysCase
{
    const char* name;
    size_t paragraph;
    bool atEnd;
    int offset; // from that end, into the paragraph
    std::string keys;
};

class EditByKeysTest : public RtfCtrlTest, public testing::WithParamInterface<EditByKeysCase>
{
};

// Whatever an edit by keys does to the height of its paragraphs (nothing, a line more, one fewer, a
// paragraph more or less), the text ends as the keys made it and every object lies where a whole tidy
// layout of the edited text puts it.
TEST_P(EditByKeysTest, EndsInTheTextAndPlacesOfAWholeLayout)
{
    const EditByKeysCase& c = GetParam();
    wxUIActionSimulator input;
    input.MouseMove(ctrl->GetScreenRect().GetLeftTop() + wxPoint(300, 300));
    ctrl->SetFocus();
    Testing::PumpEvents();
    Load(LongRtf(100));
    Testing::PumpUntil([&] { return ctrl->IsFullyLaidOut(); }, std::chrono::milliseconds(60000));
    ASSERT_TRUE(ctrl->IsFullyLaidOut());
    // Laid out once more at the width the scroll bar leaves, which the comparison below is made at.
    ctrl->GetBuffer().Invalidate(wxRICHTEXT_ALL);
    ctrl->LayoutContent();
    wxRichTextObjectList& paragraphs = ctrl->GetBuffer().GetChildren();
    ASSERT_LT(c.paragraph, paragraphs.GetCount());
    const wxRichTextRange range = paragraphs.Item(c.paragraph)->GetData()->GetRange();
    long caret = c.atEnd ? range.GetEnd() - c.offset : range.GetStart() + c.offset;
    ctrl->SetInsertionPoint(caret);
    ctrl->ShowPosition(caret);
    wxString expected = ctrl->GetValue();
    for (const char key : c.keys)
    {
        if (key == '\r')
        {
            input.Char(WXK_RETURN);
            expected.insert(static_cast<size_t>(caret++), "\n");
        }
        else if (key == '\b')
        {
            input.Char(WXK_BACK);
            if (caret > 0)
                expected.erase(static_cast<size_t>(--caret), 1);
        }
        else
        {
            input.Char(key);
            expected.insert(static_cast<size_t>(caret++), wxString(key));
        }
        ASSERT_TRUE(DispatchUntil([&] { return ctrl->GetValue() == expected; })) << "after " << key;
    }
    ctrl->Update();
    EXPECT_EQ(ctrl->GetInsertionPoint(), caret);
    std::vector<Placed> placed;
    Geometry(ctrl->GetBuffer(), placed);
    ExpectSamePlaces(placed, TidiedAndLaidOutOnTheWindowsContext(*ctrl));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EditByKeysTest,
    testing::Values(EditByKeysCase{"LetterInTheMiddle", 50, true, 0, "x"},
                    EditByKeysCase{"WordsWrappingToANewLine", 50, true, 0,
                                   "wrapping words wrapping words wrapping words wrapping words wrapping"},
                    EditByKeysCase{"BackspacesTakingALineAway", 39, true, 0,
                                   std::string(60, '\b')},
                    EditByKeysCase{"ReturnSplittingTheFirstParagraph", 0, false, 3, "\r"},
                    EditByKeysCase{"BackspaceJoiningTwoParagraphs", 50, false, 0, "\b"},
                    EditByKeysCase{"ReturnAWordAndBackspacesBackToOneParagraph", 59, true, 0, "\rab\b\b\b"},
                    EditByKeysCase{"LetterAtAParagraphStart", 58, false, 0, "y"},
                    EditByKeysCase{"LetterInTheLink", 40, true, 2, "z"},
                    // Past the middle of the text, where the edited paragraphs are looked for from its end.
                    EditByKeysCase{"ReturnSplittingAParagraphPastTheMiddle", 57, true, 5, "\r"},
                    EditByKeysCase{"BackspaceJoiningTwoParagraphsPastTheMiddle", 56, false, 0, "\b"},
                    EditByKeysCase{"LettersAndBackspacesAtTheEndOfAParagraphPastTheMiddle", 55, true, 0,
                                   "ab\b\bcd"}),
    [](const testing::TestParamInfo<EditByKeysCase>& info) { return std::string(info.param.name); });

TEST_F(RtfCtrlTest, UnreadableRtfFailsWithTheBoxAndKeepsTheContent)
{
    Load("{\\rtf1 kept\\par}");
    Testing::DialogScript script;
    script.MessageBox(wxID_OK, "Error");
    EXPECT_FALSE(ctrl->SetRtf("{\\rtf1 {\\b broken"));
    EXPECT_TRUE(script.Done());
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].message,
              "Could not write to the text editor. The data will not be displayed.");
    EXPECT_EQ(RtfDocumentText(Parse(Rtf())), L"kept\n");
}

TEST_F(RtfCtrlTest, RtfEndsAtTheFirstNulByte)
{
    Load(std::string("{\\rtf1 before}\0{\\rtf1 after}", 28));
    EXPECT_EQ(RtfDocumentText(Parse(Rtf())), L"before\n");
    Testing::DialogScript script;
    script.MessageBox(wxID_OK, "Error");
    EXPECT_FALSE(ctrl->SetRtf(std::string("{\\rtf1 cut\0}", 12)));
}

TEST_F(RtfCtrlTest, SelectionComesOutAsUtf8AndStaysSelected)
{
    Load("{\\rtf1 caf\\'e9 \\u8364? \\b bold\\par}");
    ctrl->SetSelection(2, 6); // "fé €"
    const std::string rtf = Rtf(true);
    EXPECT_NE(rtf.find("\\ansicpg65001"), std::string::npos);
    EXPECT_NE(rtf.find("f\xC3\xA9 \xE2\x82\xAC"), std::string::npos) << rtf;
    long from = 0, to = 0;
    ctrl->GetSelection(&from, &to);
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 6);
    EXPECT_EQ(RtfDocumentText(Parse(rtf)), L"f\u00E9 \u20AC");
}

TEST_F(RtfCtrlTest, CharacterFormatOfTheSelectionIsReadAndApplied)
{
    Load("{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;}\\pard plain \\b\\cf1 bold\\par}");
    ctrl->SetSelection(7, 11);
    CharFormat format;
    ctrl->GetCharStyle(format);
    EXPECT_TRUE(format.dwMask & CFM_BOLD);
    EXPECT_TRUE(format.dwEffects & CFE_BOLD);
    EXPECT_EQ(format.crTextColor, Rgb(255, 0, 0));
    EXPECT_FALSE(format.dwEffects & CFE_LINK);

    ctrl->SetSelection(0, 5);
    CharFormat italic;
    italic.dwMask = CFM_ITALIC | CFM_STRIKEOUT | CFM_SUPERSCRIPT | CFM_SIZE;
    italic.dwEffects = CFE_ITALIC | CFE_STRIKEOUT | CFE_SUPERSCRIPT;
    italic.yHeight = 280;
    EXPECT_TRUE(ctrl->SetCharStyle(italic));
    const RtfDocument doc = Parse(Rtf());
    const RtfRun& run = doc.paragraphs[0].runs[0];
    EXPECT_EQ(run.text, L"plain");
    EXPECT_TRUE(run.format.italic);
    EXPECT_TRUE(run.format.strike);
    EXPECT_EQ(run.format.script, RtfScript::Superscript);
    EXPECT_EQ(run.format.size, 28);
    EXPECT_FALSE(run.format.bold);

    // A mixed selection leaves out of the mask what differs.
    ctrl->SetSelection(0, 11);
    ctrl->GetCharStyle(format);
    EXPECT_FALSE(format.dwMask & CFM_BOLD);

    // The automatic colour takes the colour away.
    ctrl->SetSelection(7, 11);
    CharFormat autoColour;
    autoColour.dwMask = CFM_COLOR;
    autoColour.dwEffects = CFE_AUTOCOLOR;
    EXPECT_TRUE(ctrl->SetCharStyle(autoColour));
    EXPECT_EQ(Parse(Rtf()).paragraphs[0].runs.back().format.colour, kAutoColour);
}

TEST_F(RtfCtrlTest, ParagraphFormatIsReadAndApplied)
{
    Load("{\\rtf1\\pard one\\par\\pard\\qr two\\par}");
    ctrl->SetInsertionPoint(5);
    ParaFormat format;
    ctrl->GetParaStyle(format);
    EXPECT_EQ(format.wAlignment, PFA_RIGHT);
    ParaFormat set;
    set.dwMask = PFM_ALIGNMENT | PFM_STARTINDENT | PFM_OFFSET | PFM_NUMBERING | PFM_NUMBERINGSTYLE |
                 PFM_NUMBERINGSTART;
    set.wAlignment = PFA_CENTER;
    set.dxStartIndent = 360;
    set.dxOffset = 360;
    set.wNumbering = PFN_ARABIC;
    set.wNumberingStyle = PFNS_PAREN;
    set.wNumberingStart = 4;
    ctrl->SetInsertionPoint(1);
    EXPECT_TRUE(ctrl->SetParaStyle(set));
    const RtfDocument doc = Parse(Rtf());
    const RtfParaFormat& p = doc.paragraphs[0].format;
    EXPECT_EQ(p.align, RtfAlign::Centre);
    EXPECT_EQ(p.numbering, RtfNumbering::Arabic);
    EXPECT_EQ(p.numberingStyle, kNumberingParen);
    EXPECT_EQ(p.numberingStart, 4);
    EXPECT_NEAR(p.leftIndent, 720, 6);
    EXPECT_NEAR(p.firstIndent, -360, 6);
    EXPECT_EQ(doc.paragraphs[1].format.align, RtfAlign::Right); // the other paragraph is left alone
    ctrl->GetParaStyle(format);
    EXPECT_EQ(format.wAlignment, PFA_CENTER);
    EXPECT_EQ(format.wNumbering, PFN_ARABIC);
}

TEST_F(RtfCtrlTest, FindsInBothDirectionsWithWholeWordAndCase)
{
    Load("{\\rtf1 Find the find\\par finder FIND\\par}");
    FindTextEx find;
    find.text = L"find";
    find.chrg = {1, -1};
    ASSERT_TRUE(ctrl->Find(find, FR_DOWN));
    EXPECT_EQ(find.chrgText.cpMin, 9);
    find.chrg = {10, -1};
    ASSERT_TRUE(ctrl->Find(find, FR_DOWN | FR_WHOLEWORD));
    EXPECT_EQ(find.chrgText.cpMin, 21);
    find.chrg = {10, -1};
    EXPECT_FALSE(ctrl->Find(find, FR_DOWN | FR_WHOLEWORD | FR_MATCHCASE));
    find.chrg = {20, 0};
    ASSERT_TRUE(ctrl->Find(find, 0));
    EXPECT_EQ(find.chrgText.cpMin, 14);
    EXPECT_EQ(ctrl->GetRange(find.chrgText.cpMin, find.chrgText.cpMax), "find");
}

// The search text is kept between searches: every way the content changes makes the next search see the
// new text, in both the exact and the lower-cased form.
TEST_F(RtfCtrlTest, SearchSeesEveryChangeOfTheContent)
{
    const std::vector<std::pair<const char*, std::function<void(CRtfCtrl&)>>> changes = {
        {"replace", [](CRtfCtrl& c) { c.Replace(0, 3, "Seven"); }},
        {"write",
         [](CRtfCtrl& c)
         {
             c.SetInsertionPoint(0);
             c.WriteText("Seven ");
         }},
        {"remove", [](CRtfCtrl& c) { c.Remove(6, 7); }},
        {"undo and redo",
         [](CRtfCtrl& c)
         {
             c.Replace(0, 3, "Seven");
             FindTextEx f;
             f.text = L"seven";
             f.chrg = {0, -1};
             EXPECT_TRUE(c.Find(f, FR_DOWN));
             c.Undo();
             EXPECT_FALSE(c.Find(f, FR_DOWN));
             c.Redo();
         }},
        {"set rtf", [](CRtfCtrl& c) { c.SetRtf("{\\rtf1 Seven eight\\par}"); }},
        {"insert rtf",
         [](CRtfCtrl& c)
         {
             c.SetSelection(0, 3);
             c.InsertRtf("{\\rtf1 {\\b Seven}}");
         }},
        {"clear",
         [](CRtfCtrl& c)
         {
             c.Clear();
             c.WriteText("Seven");
         }},
        {"set value", [](CRtfCtrl& c) { c.SetValue("x Seven"); }},
    };
    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE(name);
        Load("{\\rtf1 One Se-ven two\\par three\\par}");
        FindTextEx find;
        find.text = L"seven";
        find.chrg = {0, -1};
        EXPECT_FALSE(ctrl->Find(find, FR_DOWN));
        EXPECT_FALSE(ctrl->Find(find, FR_DOWN | FR_MATCHCASE));
        change(*ctrl);
        EXPECT_EQ(ctrl->GetSearchText(), ctrl->GetRange(0, ctrl->GetLastPosition()).ToStdWstring());
        ASSERT_TRUE(ctrl->Find(find, FR_DOWN));
        EXPECT_EQ(ctrl->GetRange(find.chrgText.cpMin, find.chrgText.cpMax), "Seven");
        find.text = L"Seven";
        EXPECT_TRUE(ctrl->Find(find, FR_DOWN | FR_MATCHCASE));
    }
}

// Replace-all as the views run it: each match downwards from the start, the search going on after the
// inserted replacement; `asOne` runs the replacements as one edit. Answers how many were replaced.
int ReplaceEach(CRtfCtrl& ctrl, const std::wstring& pattern, const wxString& replacement, bool asOne)
{
    int count = 0;
    auto all = [&]
    {
        FindTextEx find;
        find.text = pattern;
        find.chrg = {0, -1};
        while (ctrl.Find(find, FR_DOWN))
        {
            ctrl.Replace(find.chrgText.cpMin, find.chrgText.cpMax, replacement);
            find.chrg.cpMin = find.chrgText.cpMin + static_cast<long>(replacement.length());
            ++count;
        }
    };
    if (asOne)
        ctrl.EditAsOne("Replace all", all);
    else
        all();
    return count;
}

struct ReplaceAllCase
{
    const char* name;
    std::string rtf;
    const wchar_t* pattern;
    const char* replacement;
};

class ReplaceAllAsOneTest : public RtfCtrlTest, public testing::WithParamInterface<ReplaceAllCase>
{
};

// Replacing every match as one edit gives the text, formats, links and RTF that replacing them one after
// the other does, finds what is there after each replacement, and is undone and redone as one step.
TEST_P(ReplaceAllAsOneTest, EqualsOneByOneAndIsOneUndoStep)
{
    const ReplaceAllCase& c = GetParam();
    Load(c.rtf);
    const std::string original = Rtf();
    const std::wstring originalSearch = ctrl->GetSearchText();
    const int oneByOne = ReplaceEach(*ctrl, c.pattern, wxString::FromUTF8(c.replacement), false);
    const std::string expected = Rtf();
    const wxString expectedText = ctrl->GetValue();
    const std::wstring expectedSearch = ctrl->GetSearchText(); // made anew from the changed text
    ASSERT_GT(oneByOne, 0);

    Load(c.rtf);
    ctrl->GetLowerSearchText(); // kept from the start, so that the replacements patch it
    EXPECT_EQ(ReplaceEach(*ctrl, c.pattern, wxString::FromUTF8(c.replacement), true), oneByOne);
    EXPECT_EQ(ctrl->GetValue(), expectedText);
    EXPECT_EQ(Rtf(), expected);
    EXPECT_EQ(ctrl->GetSearchText(), expectedSearch);
    EXPECT_EQ(ctrl->GetLowerSearchText(), ToLowerText(expectedSearch));
    EXPECT_TRUE(ctrl->IsModified());

    ASSERT_TRUE(ctrl->CanUndo());
    ctrl->Undo();
    EXPECT_EQ(Rtf(), original) << "one undo takes back every replacement";
    EXPECT_EQ(ctrl->GetSearchText(), originalSearch);
    EXPECT_FALSE(ctrl->CanUndo());
    ctrl->Redo();
    EXPECT_EQ(Rtf(), expected);
    EXPECT_EQ(ctrl->GetValue(), expectedText);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReplaceAllAsOneTest,
    testing::Values(
        ReplaceAllCase{"Longer", "{\\rtf1\\ansi One cat, {\\b bold cat}\\par {\\i cat}s and cats\\par}",
                       L"cat", "tiger"},
        ReplaceAllCase{"Shorter", "{\\rtf1\\ansi One cat, {\\b bold cat}\\par {\\i cat}s and cats\\par}",
                       L"cat", "ox"},
        ReplaceAllCase{"Removed", "{\\rtf1\\ansi a cat b{\\b cat}c\\par cat\\par}", L"cat", ""},
        // Matches across a format change and inside a link's text.
        ReplaceAllCase{
            "AcrossFormats",
            "{\\rtf1\\ansi{\\colortbl ;\\red255\\green0\\blue0;}ab{\\cf1 cd}ef "
            "{\\field{\\*\\fldinst{HYPERLINK \"http://example.org/\"}}{\\fldrslt{\\ul abcdef}}} abcdef\\par}",
            L"bcde", "XY"},
        // Case-insensitive matches, letters beyond ASCII, and a picture in the paragraph.
        ReplaceAllCase{"BeyondAscii",
                       std::string("{\\rtf1\\ansi Caf\\'e9 CAF\\'c9 {\\pict\\pngblip\\picw1\\pich1 ") +
                           Samples::PngHex() + "} caf\\'e9\\par}",
                       L"caf\u00e9", "th\xc3\xa9"},
        // The replacement holds the search text.
        ReplaceAllCase{"HoldsTheSearchText", "{\\rtf1\\ansi cat and cat\\par}", L"cat", "bobcat"}),
    [](const testing::TestParamInfo<ReplaceAllCase>& info) { return std::string(info.param.name); });

struct LongReplaceCase
{
    const char* name;
    int paragraphs;
    bool laidOutFirst; // the slices have laid the whole text out before the replacements
    const wchar_t* pattern;
    int atLeast;
    bool waits; // the edited paragraphs wait for the slices
};

class LongReplaceTest : public RtfCtrlTest, public testing::WithParamInterface<LongReplaceCase>
{
};

// In a long text, laid out or still being laid out in slices, replacements made as one edit end as a whole
// layout puts the replaced text: close together they are laid out with the paragraphs between them, far
// apart each edited paragraph waits for the slices like the rest of a long text.
TEST_P(LongReplaceTest, ReplacementsAsOneEditEndLaidOutAsAWhole)
{
    const LongReplaceCase& c = GetParam();
    const std::string rtf = LongRtf(c.paragraphs);
    Load(rtf);
    if (c.laidOutFirst)
    {
        Testing::PumpUntil([&] { return ctrl->IsFullyLaidOut(); }, std::chrono::milliseconds(60000));
        ASSERT_TRUE(ctrl->IsFullyLaidOut());
    }
    else
        ASSERT_FALSE(ctrl->IsFullyLaidOut());
    // The window system is asked for no region worked out from the lines' places of before the edits (it
    // complains on the terminal about every rectangle of negative size).
    std::fflush(stderr);
    char errName[] = "/tmp/rtf_ctrl_stderr.XXXXXX";
    const int errFd = mkstemp(errName);
    ASSERT_GE(errFd, 0);
    const int savedErr = dup(2);
    dup2(errFd, 2);
    const int replaced = ReplaceEach(*ctrl, c.pattern, "a longer text that wraps the line further", true);
    std::fflush(stderr);
    dup2(savedErr, 2);
    close(savedErr);
    close(errFd);
    std::stringstream written;
    written << std::ifstream(errName).rdbuf();
    unlink(errName);
    EXPECT_EQ(written.str().find("Invalid rectangle"), std::string::npos) << written.str();
    EXPECT_FALSE(ctrl->HasSelection());
    EXPECT_GE(replaced, c.atLeast);
    EXPECT_EQ(ctrl->IsFullyLaidOut(), !c.waits);
    ctrl->Update();
    Testing::PumpUntil([&] { return ctrl->IsFullyLaidOut(); }, std::chrono::milliseconds(60000));
    ASSERT_TRUE(ctrl->IsFullyLaidOut());
    std::vector<Placed> placed;
    Geometry(ctrl->GetBuffer(), placed);
    ExpectSamePlaces(placed, LaidOutOnTheWindowsContext(*ctrl));
    ctrl->Undo();
    EXPECT_EQ(Normalised(Parse(Rtf())), Normalised(Parse(rtf)));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LongReplaceTest,
    testing::Values(LongReplaceCase{"FarApartWhileLaidOutInSlices", 1500, false, L"word38", 100, true},
                    LongReplaceCase{"FarApartInALaidOutText", 1500, true, L"word38", 100, true},
                    LongReplaceCase{"CloseTogether", 400, true, L"bold", 300, false}),
    [](const testing::TestParamInfo<LongReplaceCase>& info) { return std::string(info.param.name); });

// Marks are drawn over the text: they never reach the RTF, and they go with the next change.
TEST_F(RtfCtrlTest, HighlightsAreNeverStoredAndGoWithAChange)
{
    Load("{\\rtf1 one two three\\par}");
    const std::string before = Rtf();
    EXPECT_TRUE(ctrl->HighlightRanges({}));
    EXPECT_TRUE(ctrl->HighlightRanges({{0, 3}, {8, 13}}));
    ctrl->Update();
    Testing::PumpEvents();
    EXPECT_EQ(ctrl->GetHighlights().size(), 2u);
    EXPECT_EQ(Rtf(), before);
    EXPECT_FALSE(ctrl->IsModified());
    EXPECT_FALSE(ctrl->HighlightRanges({{5, 2}}));
    ctrl->SetInsertionPoint(3);
    ctrl->WriteText("!");
    EXPECT_TRUE(ctrl->GetHighlights().empty());
}

// The spell checker's marks: drawn under the text, never stored, and kept through a change until the
// checker gives new ones; the checker's items open the context menu for the position it opens on.
TEST_F(RtfCtrlTest, SpellingMarksAreNeverStoredAndStayUntilReplaced)
{
    Load("{\\rtf1 one twoo three\\par}");
    const std::string before = Rtf();
    ctrl->SetSpellingMarks({{4, 8}});
    ctrl->Update();
    Testing::PumpEvents();
    EXPECT_EQ(Rtf(), before);
    EXPECT_FALSE(ctrl->IsModified());
    ctrl->SetInsertionPoint(0);
    ctrl->WriteText("a ");
    EXPECT_EQ(ctrl->GetSpellingMarks(), (std::vector<std::pair<int32_t, int32_t>>{{4, 8}}));
    ctrl->SetSpellingMarks({});
    EXPECT_TRUE(ctrl->GetSpellingMarks().empty());

    long seen = -1;
    ctrl->SetContextMenuItems(
        [&](wxMenu& menu, long position)
        {
            seen = position;
            menu.Append(3100, "twoo?");
        });
    ctrl->SetInsertionPoint(7);
    std::unique_ptr<wxMenu> menu(ctrl->MakeContextMenu());
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), 3100);
    EXPECT_EQ(menu->FindItemByPosition(1)->GetId(), wxID_UNDO);
    ctrl->SetContextMenuItems(nullptr);
    menu.reset(ctrl->MakeContextMenu());
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), wxID_UNDO);
}

// A mark is drawn over its own character: the middle of the box drawn for a position hits that position,
// on the first line and at the start of the next.
TEST_F(RtfCtrlTest, TheBoxOfAMarkedCharacterIsOverThatCharacter)
{
    Load("{\\rtf1 hello world\\par Second line\\par}");
    ctrl->Update();
    Testing::PumpEvents();
    wxClientDC dc(ctrl);
    for (long position : {0L, 1L, 4L, 6L, 10L, 12L, 13L})
    {
        SCOPED_TRACE(position);
        wxRect box;
        ASSERT_TRUE(ctrl->GetCharacterBox(dc, position, box));
        EXPECT_GT(box.width, 0);
        long hit = -1;
        ctrl->HitTest(wxPoint(box.x + box.width / 2, box.y + box.height / 2), &hit);
        EXPECT_EQ(hit, position);
    }
    wxRect box;
    EXPECT_FALSE(ctrl->GetCharacterBox(dc, 11, box)) << "a paragraph end takes no room";
}

// Whether the window shows the highlight's yellow in the middle of the character's box.
bool ShowsYellowAt(CRtfCtrl& ctrl, long position)
{
    wxClientDC dc(&ctrl);
    wxRect box;
    if (!ctrl.GetCharacterBox(dc, position, box))
        return false;
    wxBitmap shot(box.width, box.height);
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, box.width, box.height, &dc, box.x, box.y);
    memory.SelectObject(wxNullBitmap);
    const wxImage image = shot.ConvertToImage();
    for (int x = 0; x < image.GetWidth(); ++x)
        for (int y = 0; y < image.GetHeight(); ++y)
            if (image.GetRed(x, y) > 200 && image.GetGreen(x, y) > 200 && image.GetBlue(x, y) < 80)
                return true;
    return false;
}

// A highlight is drawn behind its characters, also when only part of the window is painted again (as the
// caret's blinking does), and only there.
TEST_F(RtfCtrlTest, HighlightsAreDrawnBehindTheirCharactersByEveryPaint)
{
    Load("{\\rtf1 hello world\\par Second line\\par third\\par}");
    ctrl->Update();
    Testing::PumpEvents();
    ASSERT_TRUE(ctrl->HighlightRanges({{0, 5}, {18, 22}}));
    ctrl->Update();
    Testing::PumpEvents();
    EXPECT_TRUE(ShowsYellowAt(*ctrl, 1));
    EXPECT_TRUE(ShowsYellowAt(*ctrl, 19));
    EXPECT_FALSE(ShowsYellowAt(*ctrl, 7));
    // The second line painted again on its own.
    wxClientDC dc(ctrl);
    wxRect box;
    ASSERT_TRUE(ctrl->GetCharacterBox(dc, 19, box));
    ctrl->ClearBackground();
    ctrl->RefreshRect(wxRect(0, box.y, ctrl->GetClientSize().x, box.height));
    ctrl->Update();
    Testing::PumpEvents();
    EXPECT_TRUE(ShowsYellowAt(*ctrl, 19));
}

// Drawn as the control draws, or, for comparison, as the toolkit's own drawing of the whole box does it,
// walked from its first paragraph: the box is shown again before the toolkit draws it, and the control's
// own drawing of the paragraphs is left out.
class ToolkitDrawnCtrl : public CRtfCtrl
{
public:
    using CRtfCtrl::CRtfCtrl;
    bool toolkitDraws = false;

protected:
    void PaintBackground(wxDC& dc) override
    {
        CRtfCtrl::PaintBackground(dc);
        if (toolkitDraws)
            GetBuffer().Show(true);
    }
    void PaintAboveContent(wxDC& dc) override
    {
        if (toolkitDraws)
            wxRichTextCtrl::PaintAboveContent(dc);
        else
            CRtfCtrl::PaintAboveContent(dc);
    }
};

// A long text with a picture in every screen, links, bold and large runs, a table near the start.
std::string PaintedRtf(int paragraphs)
{
    std::string body;
    for (int p = 0; p < paragraphs; ++p)
    {
        body += p % 3 ? "\\pard\\li360 " : "\\pard\\qc\\sa120 ";
        for (int w = 0; w < 4 + (p * 7) % 30; ++w)
            body += w % 9 == 3 ? "{\\b bold} " : w % 13 == 5 ? "{\\fs36 large} " : "word" + std::to_string(w) + " ";
        if (p % 7 == 2)
            body += "{\\field{\\*\\fldinst{HYPERLINK \"http://example.org/\"}}{\\fldrslt{\\ul link}}}";
        if (p % 9 == 4)
            body += std::string("{\\pict\\pngblip\\picw1\\pich1\\picwgoal600\\pichgoal450 ") + Samples::PngHex() + "}";
        body += "\\par\n";
        if (p == 5)
            body += Samples::TableRtf();
    }
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + body + "}";
}

// The control's client area as it is on the screen.
wxImage ClientPixels(wxWindow& window)
{
    wxClientDC dc(&window);
    const wxSize size = window.GetClientSize();
    wxBitmap shot(size.x, size.y);
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, size.x, size.y, &dc, 0, 0);
    memory.SelectObject(wxNullBitmap);
    return shot.ConvertToImage();
}

// The pixels that differ, and where the first one is, left of `right` (the overlay scroll bar at the right
// edge fades in and out on its own).
size_t DifferentPixels(const wxImage& a, const wxImage& b, int right, wxPoint& first)
{
    if (a.GetSize() != b.GetSize())
        return static_cast<size_t>(-1);
    size_t different = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < std::min(right, a.GetWidth()); ++x)
            if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                a.GetBlue(x, y) != b.GetBlue(x, y))
            {
                if (different++ == 0)
                    first = wxPoint(x, y);
            }
    return different;
}

struct PaintCase
{
    const char* name;
    double scrolledTo; // of the text's height: 0 the start, 1 the end
    bool partial;      // a band of the window painted again on its own afterwards, as the caret's blink does
};

class PaintTest : public RtfCtrlTest, public testing::WithParamInterface<PaintCase>
{
};

// What the control draws is, pixel for pixel, what the toolkit's own drawing of the whole box draws: at the
// start, in the middle and at the end of a long text, with a selection, a highlight, links, a table and
// pictures in view, for a paint of the whole window and for one of a band of it.
TEST_P(PaintTest, DrawsWhatTheToolkitsOwnDrawingDraws)
{
    const PaintCase& c = GetParam();
    ctrl->Destroy();
    auto* drawn = new ToolkitDrawnCtrl(frame, wxID_ANY, nullptr, nullptr, wxString(), settings.NewView(),
                                       wxDefaultPosition, wxSize(600, 400), wxBORDER_NONE, true);
    ctrl = drawn;
    Testing::PumpEvents();
    ASSERT_TRUE(ctrl->SetRtf(PaintedRtf(900)));
    ASSERT_TRUE(Testing::PumpUntil([&] { return ctrl->IsFullyLaidOut(); }, std::chrono::milliseconds(60000)));
    // The toolkit's own layout after the control's first size event comes a while later, and goes back to
    // the place that was in view then.
    Testing::PumpUntil([] { return false; }, std::chrono::milliseconds(800));
    int unitX = 1, unitY = 1;
    ctrl->GetScrollPixelsPerUnit(&unitX, &unitY);
    const int height = ctrl->GetVirtualSize().y - ctrl->GetClientSize().y;
    ASSERT_GT(height, 10 * ctrl->GetClientSize().y) << "the text is many screens long";
    // The blinking caret would differ between the two paints.
    ctrl->GetCaret()->Hide();
    ctrl->Scroll(0, static_cast<int>(c.scrolledTo * height) / std::max(1, unitY));
    // A selection over a line break near the top of the view and a highlight further down.
    long position = 0;
    ctrl->HitTest(wxPoint(40, 60), &position);
    ctrl->SetSelection(position, position + 70);
    const auto at = [position](long offset) { return static_cast<int32_t>(position + offset); };
    ASSERT_TRUE(ctrl->HighlightRanges({{at(120), at(160)}, {at(300), at(305)}}));
    // Each way: the whole window painted, and then (for a partial case) a band of it painted again by the
    // way under test over the toolkit's whole paint.
    const wxPoint viewStart = ctrl->GetViewStart();
    const auto paint = [&](bool toolkit)
    {
        EXPECT_EQ(ctrl->GetViewStart(), viewStart);
        drawn->toolkitDraws = toolkit || c.partial;
        ctrl->Refresh();
        ctrl->Update();
        Testing::PumpEvents();
        if (c.partial)
        {
            drawn->toolkitDraws = toolkit;
            ctrl->RefreshRect(wxRect(0, ctrl->GetClientSize().y / 3, ctrl->GetClientSize().x, 37));
            ctrl->Update();
            Testing::PumpEvents();
        }
        return ClientPixels(*ctrl);
    };
    const wxImage shown = paint(false);
    const wxImage expected = paint(true);
    // Something of the text is drawn at all: not a blank window both times.
    size_t inked = 0;
    for (int y = 0; y < expected.GetHeight(); ++y)
        for (int x = 0; x < expected.GetWidth(); ++x)
            inked += expected.GetRed(x, y) < 128 ? 1 : 0;
    EXPECT_GT(inked, 1000u);
    wxPoint first;
    const size_t different = DifferentPixels(shown, expected, expected.GetWidth() - 20, first);
    EXPECT_EQ(different, 0u) << "first at " << first.x << "," << first.y;
    if (different != 0)
    {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        shown.SaveFile(Testing::ScreenshotPath("shown"), wxBITMAP_TYPE_PNG);
        expected.SaveFile(Testing::ScreenshotPath("toolkit-drawn"), wxBITMAP_TYPE_PNG);
    }
}

INSTANTIATE_TEST_SUITE_P(Views, PaintTest,
                         testing::Values(PaintCase{"Start", 0.0, false}, PaintCase{"AboveTheMiddle", 0.4, false},
                                         PaintCase{"BelowTheMiddle", 0.6, false}, PaintCase{"End", 1.0, false},
                                         PaintCase{"NearStartBand", 0.02, true},
                                         PaintCase{"AboveTheMiddleBand", 0.4, true},
                                         PaintCase{"BelowTheMiddleBand", 0.6, true}, PaintCase{"EndBand", 1.0, true}),
                         [](const testing::TestParamInfo<PaintCase>& info) { return std::string(info.param.name); });

// The caret placed by the control and by the toolkit's own search of every paragraph.
class CaretPlacingCtrl : public CRtfCtrl
{
public:
    using CRtfCtrl::CRtfCtrl;
    std::pair<wxPoint, wxSize> Placed(bool toolkit)
    {
        // Away first: a caret already in place is left alone.
        GetCaret()->Move(-1000, -1000);
        GetCaret()->SetSize(1, 1);
        if (toolkit)
            wxRichTextCtrl::PositionCaret();
        else
            PositionCaret();
        return {GetCaret()->GetPosition(), GetCaret()->GetSize()};
    }
};

// The caret stands where the toolkit puts it at the start, the middle and the end of a long text, at line
// starts shown either way, on screen, cut by the margins and out of sight above and below.
TEST_F(RtfCtrlTest, TheCaretIsPlacedWhereTheToolkitPlacesIt)
{
    ctrl->Destroy();
    auto* placing = new CaretPlacingCtrl(frame, wxID_ANY, nullptr, nullptr, wxString(), settings.NewView(),
                                         wxDefaultPosition, wxSize(600, 400), wxBORDER_NONE, true);
    ctrl = placing;
    Testing::PumpEvents();
    ASSERT_TRUE(ctrl->SetRtf(PaintedRtf(300)));
    ASSERT_TRUE(Testing::PumpUntil([&] { return ctrl->IsFullyLaidOut(); }, std::chrono::milliseconds(60000)));
    Testing::PumpUntil([] { return false; }, std::chrono::milliseconds(800));
    int unitX = 1, unitY = 1;
    ctrl->GetScrollPixelsPerUnit(&unitX, &unitY);
    const int height = ctrl->GetVirtualSize().y - ctrl->GetClientSize().y;
    const long last = ctrl->GetLastPosition();
    size_t onScreen = 0, compared = 0;
    for (double scrolledTo : {0.0, 0.5, 1.0})
    {
        ctrl->Scroll(0, static_cast<int>(scrolledTo * height) / std::max(1, unitY));
        Testing::PumpEvents();
        for (bool atLineStart : {false, true})
            for (long position = -1; position <= last; position += position < 5 || position > last - 5 ? 1 : 37)
            {
                ctrl->SetCaretPosition(position, atLineStart);
                const auto expected = placing->Placed(true);
                const auto placed = placing->Placed(false);
                ASSERT_EQ(placed.first, expected.first) << "position " << position << " of " << last;
                ASSERT_EQ(placed.second, expected.second) << "position " << position << " of " << last;
                ++compared;
                onScreen += expected.first.y >= 0 ? 1 : 0;
            }
    }
    EXPECT_GT(onScreen, 20u);
    EXPECT_GT(compared - onScreen, 20u) << "carets out of sight";
}

TEST_F(RtfCtrlTest, PictureIsInsertedAsPng)
{
    Load("{\\rtf1 ab\\par}");
    wxImage image(3, 2);
    image.SetRGB(0, 0, 255, 0, 0);
    ctrl->SetInsertionPoint(1);
    ASSERT_TRUE(ctrl->InsertImage(image));
    const RtfDocument doc = Parse(Rtf());
    ASSERT_EQ(doc.paragraphs[0].runs.size(), 3u);
    const RtfRun& pict = doc.paragraphs[0].runs[1];
    EXPECT_EQ(pict.kind, RtfRun::Kind::Picture);
    EXPECT_EQ(pict.picture.type, RtfPicture::Type::Png);
    EXPECT_EQ(pict.picture.data.substr(1, 3), "PNG");
    EXPECT_EQ(pict.picture.pixelWidth, 3);
    EXPECT_TRUE(ctrl->CanUndo());
}

TEST_F(RtfCtrlTest, InsertRtfReplacesTheSelectionWithUndo)
{
    Load("{\\rtf1 one two\\par}");
    ctrl->SetSelection(4, 7);
    ASSERT_TRUE(ctrl->InsertRtf("{\\rtf1 {\\b 2}}"));
    const RtfDocument doc = Parse(Rtf());
    EXPECT_EQ(RtfDocumentText(doc), L"one 2\n");
    EXPECT_TRUE(doc.paragraphs[0].runs.back().format.bold);
    ctrl->Undo();
    EXPECT_EQ(RtfDocumentText(Parse(Rtf())), L"one two\n");
    EXPECT_FALSE(ctrl->InsertRtf("not rtf"));
}

// A replaced text takes the format of the first character it replaces, not the control's default style,
// and what is typed afterwards is as before.
TEST_F(RtfCtrlTest, AReplacementKeepsTheFormatOfWhatItReplaces)
{
    Load("{\\rtf1 {\\b\\fs40 big} small\\par}");
    ctrl->SetInsertionPointEnd();
    const wxRichTextAttr typing = ctrl->GetDefaultStyleEx();
    ctrl->Replace(0, 3, "huge");
    ctrl->Replace(5, 10, "tiny");
    const RtfDocument doc = Parse(Rtf());
    EXPECT_EQ(RtfDocumentText(doc), L"huge tiny\n");
    ASSERT_EQ(doc.paragraphs[0].runs.size(), 2u) << Rtf();
    EXPECT_EQ(doc.paragraphs[0].runs[0].text, L"huge");
    EXPECT_TRUE(doc.paragraphs[0].runs[0].format.bold);
    EXPECT_EQ(doc.paragraphs[0].runs[0].format.size, 40);
    EXPECT_FALSE(doc.paragraphs[0].runs[1].format.bold);
    EXPECT_EQ(ctrl->GetDefaultStyleEx().GetFontWeight(), typing.GetFontWeight());
    EXPECT_EQ(ctrl->GetDefaultStyleEx().GetFontSize(), typing.GetFontSize());
}

// New content while the caret stands in a table's cell (a reload after a save): the old table goes whole,
// and editing goes on in the new text, not in the cell that went with it.
TEST_F(RtfCtrlTest, NewContentWhileTheCaretIsInACellReplacesEverything)
{
    Load("{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\intbl one\\cell two\\cell\\row \\pard after\\par}");
    wxRichTextTable* table = nullptr;
    for (wxRichTextObject* child : ctrl->GetBuffer().GetChildren())
        for (wxRichTextObject* obj : static_cast<wxRichTextCompositeObject*>(child)->GetChildren())
            if (!table)
                table = wxDynamicCast(obj, wxRichTextTable);
    ASSERT_NE(table, nullptr);
    ctrl->SetFocusObject(table->GetCell(0, 1), true);
    ASSERT_TRUE(ctrl->SetRtf("{\\rtf1 fresh\\par}"));
    EXPECT_EQ(ctrl->GetFocusObject(), &ctrl->GetBuffer());
    EXPECT_EQ(ctrl->GetValue(), "fresh");
    ctrl->SetInsertionPointEnd();
    ctrl->WriteText("!");
    EXPECT_EQ(ctrl->GetValue(), "fresh!");
}

// After inserted RTF the caret stands right after what went in, also when that holds a table (whose rows
// and cells take one place in the text): what is typed next follows the inserted text.
TEST_F(RtfCtrlTest, TheCaretFollowsInsertedRtfWithATable)
{
    Load("{\\rtf1 before\\par after\\par}");
    ctrl->SetInsertionPoint(7);
    ASSERT_TRUE(ctrl->InsertRtf("{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\intbl one\\cell two\\cell\\row "
                                "\\pard tail}"));
    ctrl->WriteText("|");
    EXPECT_NE(ctrl->GetValue().Find("tail|after"), wxNOT_FOUND) << ctrl->GetValue();
}

// Insert a link, find it at the caret, edit it and remove it, as the link dialog's answers say.
TEST_F(RtfCtrlTest, LinkIsInsertedFoundEditedAndRemoved)
{
    Load("{\\rtf1 see  now\\par}");
    ctrl->SetInsertionPoint(4);
    ctrl->InsertLink("the {site}", "http://example.org/?q=\"x\"");
    RtfDocument doc = Parse(Rtf());
    EXPECT_EQ(RtfDocumentText(doc), L"see the {site} now\n");
    ASSERT_EQ(doc.paragraphs[0].runs.size(), 3u);
    EXPECT_EQ(doc.paragraphs[0].runs[1].url, L"http://example.org/?q=%22x%22");
    EXPECT_TRUE(doc.paragraphs[0].runs[1].format.underline);
    EXPECT_EQ(doc.paragraphs[0].runs[1].format.colour, 0x0000FF);

    // The caret inside the link: the whole link is selected, and the menu offers to edit it.
    ctrl->SetInsertionPoint(7);
    EXPECT_EQ(ctrl->GetLinkFromSelection(), "http://example.org/?q=%22x%22");
    long from = 0, to = 0;
    ctrl->GetSelection(&from, &to);
    EXPECT_EQ(from, 4);
    EXPECT_EQ(to, 14);
    ctrl->SetInsertionPoint(8);
    std::unique_ptr<wxMenu> menu(ctrl->MakeContextMenu());
    EXPECT_NE(menu->FindItem(CRtfCtrl::ID_EDIT_HYPERLINK), nullptr);
    EXPECT_EQ(menu->GetMenuItemCount(), 11u);

    wxString shownAddress, shownText;
    ctrl->SetLinkDialog(
        [&](CRtfCtrl&, const wxString& address, const wxString& text)
        {
            shownAddress = address;
            shownText = text;
            LinkDialogAnswer answer;
            answer.result = 2;
            answer.address = "mailto:me@example.org";
            answer.text = "mail";
            return answer;
        });
    ctrl->SetInsertionPoint(6);
    ctrl->ShowLinkDialog();
    EXPECT_EQ(shownAddress, "http://example.org/?q=%22x%22");
    EXPECT_EQ(shownText, "the {site}");
    doc = Parse(Rtf());
    EXPECT_EQ(RtfDocumentText(doc), L"see mail now\n");
    EXPECT_EQ(doc.paragraphs[0].runs[1].url, L"mailto:me@example.org");
    std::string selection;
    ctrl->SetSelection(4, 8);
    EXPECT_EQ(FindRtfHyperlink(Rtf(true)), L"mailto:me@example.org");

    ctrl->SetLinkDialog(
        [](CRtfCtrl&, const wxString&, const wxString&)
        {
            LinkDialogAnswer answer;
            answer.result = 1;
            return answer;
        });
    ctrl->SetInsertionPoint(5);
    ctrl->ShowLinkDialog();
    doc = Parse(Rtf());
    EXPECT_EQ(RtfDocumentText(doc), L"see mail now\n");
    for (const RtfRun& run : doc.paragraphs[0].runs)
    {
        EXPECT_TRUE(run.url.empty());
        EXPECT_FALSE(run.format.underline);
        EXPECT_EQ(run.format.colour, kAutoColour);
    }
    ctrl->SetInsertionPoint(5);
    EXPECT_FALSE(ctrl->SelectHyperlink());
    menu.reset(ctrl->MakeContextMenu());
    EXPECT_EQ(menu->FindItem(CRtfCtrl::ID_EDIT_HYPERLINK), nullptr);
    EXPECT_EQ(menu->GetMenuItemCount(), 9u);
}

// The field document is UTF-8: text and address beyond ASCII arrive as they were given.
TEST_F(RtfCtrlTest, InsertedLinkKeepsTextBeyondAscii)
{
    Load("{\\rtf1 a  b\\par}");
    ctrl->SetInsertionPoint(2);
    ctrl->InsertLink(L"Grüße \u4E16", L"mailto:jürgen@example.org");
    const RtfDocument doc = Parse(Rtf());
    EXPECT_EQ(RtfDocumentText(doc), L"a Grüße \u4E16 b\n");
    ASSERT_EQ(doc.paragraphs[0].runs.size(), 3u);
    EXPECT_EQ(doc.paragraphs[0].runs[1].url, L"mailto:jürgen@example.org");
}

TEST_F(RtfCtrlTest, CancelledLinkDialogChangesNothing)
{
    Load("{\\rtf1 a {\\field{\\*\\fldinst{HYPERLINK \"http://x/\"}}{\\fldrslt{link}}} b\\par}");
    const std::string before = Rtf();
    ctrl->SetLinkDialog([](CRtfCtrl&, const wxString&, const wxString&) { return LinkDialogAnswer(); });
    ctrl->SetInsertionPoint(3);
    ctrl->ShowLinkDialog();
    EXPECT_EQ(Rtf(), before);
}

TEST_F(RtfCtrlTest, UrlDetectionFollowsTheSetting)
{
    EXPECT_TRUE(ctrl->IsUrlDetectionOn());
    Load("{\\rtf1 see http://example.org/a, now\\par}");
    EXPECT_EQ(ctrl->GetUrlAt(8), "http://example.org/a");
    EXPECT_EQ(ctrl->GetUrlAt(1), "");
    settings.SetDetectUrls(false);
    EXPECT_FALSE(ctrl->IsUrlDetectionOn());
    EXPECT_EQ(ctrl->GetUrlAt(8), "");
    settings.SetDetectUrls(true);
    EXPECT_TRUE(ctrl->IsUrlDetectionOn());
    // A detected address is not a link of the text.
    EXPECT_EQ(FindRtfHyperlink(Rtf()), L"");
}

struct LinkTypingCase
{
    const char* name;
    long caret;
    bool enterFirst;
    const wchar_t* linkText; // the shown text of the link afterwards
    const wchar_t* text;     // the whole text afterwards
};

class LinkTypingTest : public RtfCtrlTest, public testing::WithParamInterface<LinkTypingCase>
{
};

// Typed at a link's end, or on a new line after it, text is plain text; typed between two of its
// characters it goes into the link. The saved RTF has one field and no font entry without a name.
TEST_P(LinkTypingTest, TextTypedAfterALinkIsPlain)
{
    const LinkTypingCase& c = GetParam();
    Load("{\\rtf1 see {\\field{\\*\\fldinst{HYPERLINK \"http://x/\"}}{\\fldrslt{\\ul\\cf1 link}}}\\par "
         "next\\par}");
    wxString expected(c.text);
    expected.RemoveLast(); // the control shows no end of its last paragraph
    Keys(
        c.caret,
        [&](wxUIActionSimulator& input)
        {
            if (c.enterFirst)
                input.Char(WXK_RETURN);
            input.Text("more");
        },
        expected);
    const std::string rtf = Rtf();
    const RtfDocument doc = Parse(rtf);
    EXPECT_EQ(RtfDocumentText(doc), c.text);
    std::wstring linked;
    int fields = 0;
    for (const RtfParagraph& para : doc.paragraphs)
        for (const RtfRun& run : para.runs)
            if (!run.url.empty())
                linked += run.text;
            else if (run.text.find(L"more") != std::wstring::npos)
            {
                EXPECT_FALSE(run.format.underline);
                EXPECT_EQ(run.format.colour, kAutoColour);
            }
    for (size_t at = rtf.find("HYPERLINK"); at != std::string::npos; at = rtf.find("HYPERLINK", at + 1))
        ++fields;
    EXPECT_EQ(linked, c.linkText);
    EXPECT_EQ(fields, 1) << rtf;
    EXPECT_EQ(rtf.find(" ;}"), std::string::npos) << rtf;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkTypingTest,
    testing::Values(LinkTypingCase{"AtTheEndOfTheLine", 8, false, L"link", L"see linkmore\nnext\n"},
                    LinkTypingCase{"OnANewLineAfterIt", 8, true, L"link", L"see link\nmore\nnext\n"},
                    LinkTypingCase{"InsideIt", 6, false, L"limorenk", L"see limorenk\nnext\n"}),
    [](const testing::TestParamInfo<LinkTypingCase>& info) { return std::string(info.param.name); });

// Undo takes back a word with the blanks after it, as other editors of the desktop do; Ctrl+Shift+Z
// redoes it like Ctrl+Y. A moved caret or another command starts a new step.
TEST_F(RtfCtrlTest, UndoTakesBackTypedWordsAndCtrlShiftZRedoes)
{
    Load("{\\rtf1 \\par}");
    Type(0, "one two  three", "one two  three");
    Press('z', wxMOD_CONTROL, "one two  ");
    Press('z', wxMOD_CONTROL, "one ");
    Press('z', wxMOD_CONTROL | wxMOD_SHIFT, "one two  ");
    Press('y', wxMOD_CONTROL, "one two  three");

    // Typing at another place is a step of its own, though no blank came between.
    Type(3, "X", "oneX two  three");
    Type(0, "Y", "YoneX two  three");
    Press('z', wxMOD_CONTROL, "oneX two  three");
    // So is typing after a command that is not typing: its undo leaves the command done.
    ctrl->SetSelection(0, 3);
    CharFormat bold;
    bold.dwMask = CFM_BOLD;
    bold.dwEffects = CFE_BOLD;
    ctrl->SetCharStyle(bold);
    Type(4, "Z", "oneXZ two  three");
    Press('z', wxMOD_CONTROL, "oneX two  three");
    CharFormat format;
    ctrl->SetSelection(0, 3);
    ctrl->GetCharStyle(format);
    EXPECT_NE(format.dwEffects & CFE_BOLD, 0u);
}

struct MenuCase
{
    const char* name;
    // How the menu is opened: 0 a right click on the text, 1 Shift+F10, 2 the menu key.
    int opener;
    int key; // struck while the menu is open
    long caret;
    const char* text; // afterwards
    long from, to;    // the selection afterwards
    int linkDialogs;  // times the link dialog opened
};

class ContextMenuTest : public RtfCtrlTest, public testing::WithParamInterface<MenuCase>
{
};

// The context menu opens from the mouse and from the keyboard, and its entries do what they say: Cut,
// Delete and Select All by their mnemonics, and on a link the last entry opens the link dialog.
TEST_P(ContextMenuTest, OpensByMouseOrKeyboardAndItsEntriesAct)
{
    const MenuCase& c = GetParam();
    Load("{\\rtf1 hello world {\\field{\\*\\fldinst{HYPERLINK \"http://x/\"}}{\\fldrslt{link}}}\\par}");
    int dialogs = 0;
    ctrl->SetLinkDialog(
        [&](CRtfCtrl&, const wxString&, const wxString&)
        {
            ++dialogs;
            return LinkDialogAnswer();
        });
    wxUIActionSimulator input;
    int opened = 0;
    // A menu that a key did not close is closed, so that a failure cannot hang the test.
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { input.Char(WXK_ESCAPE); });
    ctrl->Bind(wxEVT_MENU_OPEN,
               [&](wxMenuEvent& event)
               {
                   // The menu has the keyboard now: the key chooses an entry.
                   if (opened++ == 0)
                   {
                       closer.StartOnce(3000);
                       input.Char(c.key);
                       if (c.key == WXK_UP)
                           input.Char(WXK_RETURN);
                   }
                   event.Skip();
               });
    input.MouseMove(ctrl->GetScreenRect().GetLeftTop() + wxPoint(40, 15));
    Testing::PumpEvents();
    ctrl->SetFocus();
    Testing::PumpEvents();
    if (c.caret >= 0)
        ctrl->SetInsertionPoint(c.caret);
    else
        ctrl->SetSelection(6, 11);
    if (c.opener == 0)
        input.MouseClick(wxMOUSE_BTN_RIGHT);
    else if (c.opener == 1)
        input.Char(WXK_F10, wxMOD_SHIFT);
    else
        input.Char(WXK_MENU);
    Testing::PumpUntil([&] { return opened > 0 && ctrl->GetValue() == c.text && dialogs == c.linkDialogs; },
                       std::chrono::milliseconds(3000));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ctrl->GetValue(), c.text);
    EXPECT_EQ(dialogs, c.linkDialogs);
    long from = 0, to = 0;
    ctrl->GetSelection(&from, &to);
    EXPECT_EQ(from, c.from);
    EXPECT_EQ(to, c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContextMenuTest,
    testing::Values(MenuCase{"RightClickCut", 0, 't', -1, "hello  link", -2, -2, 0},
                    MenuCase{"ShiftF10SelectAll", 1, 'a', -1, "hello world link", 0, 17, 0},
                    MenuCase{"MenuKeyDelete", 2, 'd', -1, "hello  link", -2, -2, 0},
                    MenuCase{"ShiftF10OnALinkEditsIt", 1, WXK_UP, 14, "hello world link", 12, 16, 1}),
    [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

// A menu opened from the keyboard opens below the caret, one opened by the mouse where the mouse is.
TEST_F(RtfCtrlTest, TheKeyboardsContextMenuOpensAtTheCaret)
{
    Load("{\\rtf1 first line\\par second line\\par}");
    ctrl->SetFocus();
    ctrl->SetInsertionPoint(10);
    Testing::PumpEvents();
    const wxPoint first = ctrl->ContextMenuPoint(wxDefaultPosition);
    ctrl->SetInsertionPoint(11);
    Testing::PumpEvents();
    const wxPoint second = ctrl->ContextMenuPoint(wxDefaultPosition);
    EXPECT_GT(first.x, second.x + 20);
    EXPECT_GT(second.y, first.y + 5);
    EXPECT_GT(first.y, 7);
    EXPECT_EQ(ctrl->ContextMenuPoint(ctrl->ClientToScreen(wxPoint(123, 45))), wxPoint(123, 45));
}

// While detection is on, web addresses that are loaded, typed or pasted are links of the control (the text
// that the control reports clicks on, which the renderer follows), shown blue and underlined. They never
// become links of the document: the saved RTF has no field for them and keeps their own format. Off, they are
// plain again.
TEST_F(RtfCtrlTest, WebAddressesAreShownAndReportedAsLinksWhileDetectionIsOn)
{
    Load("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}see http://example.org/a, {\\cf1 www.x.org} and "
         "{\\field{\\*\\fldinst{HYPERLINK \"http://real/\"}}{\\fldrslt{mailto:a@b.c}}} end\\par}");
    auto urlAt = [&](long position)
    {
        wxRichTextAttr a;
        ctrl->GetStyle(position, a);
        return a.HasURL() ? a.GetURL() : wxString();
    };
    EXPECT_EQ(urlAt(6), "http://example.org/a");
    EXPECT_EQ(urlAt(24), "");
    EXPECT_EQ(urlAt(27), "http://www.x.org");
    EXPECT_EQ(urlAt(41), "http://real/");
    wxRichTextAttr look;
    ctrl->GetStyle(6, look);
    EXPECT_EQ(look.GetTextColour(), wxColour(0, 0, 255));
    EXPECT_TRUE(look.GetFontUnderlined());

    // Typed and pasted addresses are marked as well.
    Type(4, "mailto:me@x.org ", "see mailto:me@x.org http://example.org/a, www.x.org and mailto:a@b.c end");
    EXPECT_EQ(urlAt(8), "mailto:me@x.org");
    ctrl->SetInsertionPoint(0);
    ctrl->WriteText("https://p.org/ ");
    Testing::PumpEvents();
    EXPECT_EQ(urlAt(3), "https://p.org/");

    // The link dialog opened on one starts from the address it stands for.
    wxString shown;
    ctrl->SetLinkDialog(
        [&](CRtfCtrl&, const wxString& address, const wxString&)
        {
            shown = address;
            return LinkDialogAnswer();
        });
    ctrl->SetInsertionPoint(59);
    ctrl->ShowLinkDialog();
    EXPECT_EQ(shown, "http://www.x.org");
    ctrl->SelectNone();

    const std::string rtf = Rtf();
    const RtfDocument doc = Parse(rtf);
    EXPECT_EQ(FindRtfHyperlink(rtf), L"http://real/");
    EXPECT_EQ(rtf.find("HYPERLINK", rtf.find("HYPERLINK") + 1), std::string::npos) << rtf;
    for (const RtfRun& run : doc.paragraphs[0].runs)
    {
        if (run.text.find(L"www.x.org") != std::wstring::npos)
            EXPECT_EQ(run.format.colour, 0xFF0000);
        else if (run.url.empty())
        {
            EXPECT_EQ(run.format.colour, kAutoColour) << run.text;
            EXPECT_FALSE(run.format.underline) << run.text;
        }
    }

    settings.SetDetectUrls(false);
    EXPECT_EQ(urlAt(3), "");
    EXPECT_EQ(urlAt(21), "");
    EXPECT_EQ(urlAt(72), "http://real/");
    EXPECT_EQ(Rtf(), rtf);
    ctrl->SetInsertionPointEnd();
    ctrl->WriteText(" www.off.org");
    Testing::PumpEvents();
    EXPECT_EQ(urlAt(ctrl->GetLastPosition() - 3), "");
    settings.SetDetectUrls(true);
    EXPECT_EQ(urlAt(ctrl->GetLastPosition() - 3), "http://www.off.org");
}

// The font of text without one of its own is shown and written for such text only: a run with its own
// face and size keeps them, and the text is read back in the same look.
TEST_F(RtfCtrlTest, TheTextFontIsWrittenForTextWithoutAFontOfItsOwn)
{
    const wxFont serif(14, wxFONTFAMILY_ROMAN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                       "DejaVu Serif");
    ctrl->SetTextFont(serif);
    ctrl->SetDefaultStyle(wxRichTextAttr());
    ctrl->WriteText("plain ");
    wxRichTextAttr own;
    own.SetFontFaceName("DejaVu Sans Mono");
    own.SetFontPointSize(9);
    ctrl->BeginStyle(own);
    ctrl->WriteText("code");
    ctrl->EndStyle();
    // A fresh attribute each time: one that holds paragraph attributes asks for the paragraph's style.
    auto shownAt = [&](long position)
    {
        wxRichTextAttr a;
        ctrl->GetStyle(position, a);
        return std::make_pair(a.GetFontFaceName(), a.GetFontSize());
    };
    const auto serifLook = std::make_pair(wxString("DejaVu Serif"), 14);
    const auto monoLook = std::make_pair(wxString("DejaVu Sans Mono"), 9);
    EXPECT_EQ(shownAt(1), serifLook);
    EXPECT_EQ(shownAt(7), monoLook);

    const std::string rtf = Rtf();
    const RtfDocument doc = Parse(rtf);
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    ASSERT_EQ(doc.paragraphs[0].runs.size(), 2u) << rtf;
    EXPECT_EQ(doc.paragraphs[0].runs[0].format.font.name, L"DejaVu Serif");
    EXPECT_EQ(doc.paragraphs[0].runs[0].format.size, 28);
    EXPECT_EQ(doc.paragraphs[0].runs[1].format.font.name, L"DejaVu Sans Mono");
    EXPECT_EQ(doc.paragraphs[0].runs[1].format.size, 18);

    // Read again, the text has the same faces and sizes, now its own.
    Load(rtf);
    EXPECT_EQ(shownAt(1), serifLook);
    EXPECT_EQ(shownAt(7), monoLook);
    EXPECT_EQ(Rtf(), rtf);
}

// An address typed into one paragraph of a text of several, near its start or its end: the address is
// marked, the one edited in place anew, and the addresses of the other paragraphs keep their marks.
struct TypedAddressCase
{
    const char* name;
    size_t paragraph;
    long offset;      // into the paragraph, where the keys go
    const char* keys;
    long probe;       // into the paragraph, a character of the address afterwards
    const char* url;  // what it stands for
    bool lastKept;    // whether the last paragraph's own address is still there
};

class TypedAddressTest : public RtfCtrlTest, public testing::WithParamInterface<TypedAddressCase>
{
};

TEST_P(TypedAddressTest, IsMarkedAndTheOtherParagraphsKeepTheirs)
{
    const TypedAddressCase& c = GetParam();
    Load("{\\rtf1 p0 http://a.org/ x\\par p1 text\\par p2 text\\par p3 text\\par p4 www.e.org end\\par}");
    const auto start = [&](size_t paragraph)
    { return ctrl->GetBuffer().GetChildren().Item(paragraph)->GetData()->GetRange().GetStart(); };
    const auto urlAt = [&](long position)
    {
        wxRichTextAttr a;
        ctrl->GetStyle(position, a);
        return a.HasURL() ? a.GetURL() : wxString();
    };
    wxString expected = ctrl->GetValue();
    const long caret = start(c.paragraph) + c.offset;
    expected.insert(static_cast<size_t>(caret), wxString(c.keys));
    Type(caret, c.keys, expected);
    Testing::PumpEvents();
    EXPECT_EQ(urlAt(start(c.paragraph) + c.probe), c.url);
    EXPECT_EQ(urlAt(ctrl->GetValue().Find("a.org")), "http://a.org/");
    if (c.lastKept)
        EXPECT_EQ(urlAt(ctrl->GetValue().Find("e.org")), "http://www.e.org");
    EXPECT_EQ(urlAt(start(2) + 1), "");
}

INSTANTIATE_TEST_SUITE_P(
    Paragraphs, TypedAddressTest,
    testing::Values(TypedAddressCase{"IntoTheFirst", 0, 0, "www.t.org ", 2, "http://www.t.org", true},
                    TypedAddressCase{"IntoOnePastTheMiddle", 3, 0, "www.t.org ", 2, "http://www.t.org", true},
                    TypedAddressCase{"IntoTheLast", 4, 0, "www.t.org ", 2, "http://www.t.org", true},
                    TypedAddressCase{"IntoTheLastOnesOwnAddress", 4, 7, "x", 5, "http://www.xe.org", false}),
    [](const testing::TestParamInfo<TypedAddressCase>& info) { return std::string(info.param.name); });

// Loading marks the addresses at once and again when the load's own change events have run; the second
// pass takes the first pass's marks away and must find the addresses again in the runs that merged.
TEST_F(RtfCtrlTest, AddressesMarkedOnLoadStayLinksOnceTheLoadsEventsHaveRun)
{
    Load("{\\rtf1 see http://example.org/a end\\par and www.x.org/b, {\\b then} mailto:me@x.org\\par}");
    Testing::PumpEvents();
    auto urlAt = [&](long position)
    {
        wxRichTextAttr a;
        ctrl->GetStyle(position, a);
        return a.HasURL() ? a.GetURL() : wxString();
    };
    EXPECT_EQ(urlAt(6), "http://example.org/a");
    EXPECT_EQ(urlAt(2), "");
    EXPECT_EQ(urlAt(26), "");
    EXPECT_EQ(urlAt(35), "http://www.x.org/b");
    EXPECT_EQ(urlAt(52), "mailto:me@x.org");
    // Editing elsewhere in the paragraph marks them again as well.
    ctrl->SetInsertionPoint(0);
    ctrl->WriteText("Do ");
    Testing::PumpEvents();
    EXPECT_EQ(urlAt(9), "http://example.org/a");
}

// In a module loaded after the program started, the toolkit's rich-text library never set up its renderer,
// without which no bullet or number is drawn, on screen or on paper: the control sets it up.
TEST_F(RtfCtrlTest, AControlSetsUpTheRendererThatDrawsListMarkers)
{
    wxRichTextBuffer::SetRenderer(nullptr);
    new CRtfCtrl(frame, wxID_ANY, nullptr, nullptr, wxString(), nullptr);
    EXPECT_NE(wxRichTextBuffer::GetRenderer(), nullptr);
    EXPECT_FALSE(wxRichTextParagraph::GetDefaultTabs().IsEmpty());
}

TEST_F(RtfCtrlTest, ControlLeavesTheSettingsListenersWhenDestroyed)
{
    EXPECT_EQ(settings.views.size(), 1u);
    ctrl->Destroy();
    Testing::PumpEvents();
    EXPECT_TRUE(settings.views.empty());
}

} // namespace

