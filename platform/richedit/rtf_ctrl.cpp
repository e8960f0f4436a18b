// CRtfCtrl on the toolkit's rich-text control (see rtf_ctrl.h).
#include "rtf_ctrl.h"

#include "logger.h"
#include "rtf_buffer.h"
#include "rtf_document.h"
#include "rtf_links.h"
#include "text_case.h"
#include "utf.h"

#include <wx/textfile.h>
#include <wx/caret.h>
#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/hashmap.h>
#include <wx/dnd.h>
#include <wx/utils.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cwctype>
#include <map>
#include <unordered_map>
#include <vector>

namespace Korvel::RichEdit
{

wxBEGIN_EVENT_TABLE(CRtfCtrl, wxRichTextCtrl)
    EVT_KEY_DOWN(CRtfCtrl::OnKeyDown)
    EVT_CHAR(CRtfCtrl::OnChar)
    EVT_CONTEXT_MENU(CRtfCtrl::OnContextMenu)
    EVT_MENU(CRtfCtrl::ID_EDIT_HYPERLINK, CRtfCtrl::OnEditHyperlink)
    EVT_SIZE(CRtfCtrl::OnSize)
    EVT_PAINT(CRtfCtrl::OnPaint)
    EVT_RICHTEXT_CONTENT_INSERTED(wxID_ANY, CRtfCtrl::OnContentChanged)
    EVT_RICHTEXT_CONTENT_DELETED(wxID_ANY, CRtfCtrl::OnContentChanged)
    EVT_RICHTEXT_STYLE_CHANGED(wxID_ANY, CRtfCtrl::OnContentChanged)
    EVT_RICHTEXT_BUFFER_RESET(wxID_ANY, CRtfCtrl::OnContentChanged)
    EVT_TEXT(wxID_ANY, CRtfCtrl::OnTextChanged)
wxEND_EVENT_TABLE()

namespace
{

constexpr int kMarginX = 20;
// Typing after a pause this long starts a new undo step.
constexpr long kTypingPauseMs = 1500;
constexpr int kMarginTop = 7;
// A slice of the layout of a long text takes about this long, so the window keeps answering.
constexpr long kLayoutSliceMs = 40;
// How long the scroll range may lag behind the slices laid out below the view.
constexpr long kScrollRangeMs = 400;

// Both ways round to the nearest, as the RTF reader does, so that a length set and read back is not
// smaller than the one set (an indent made 400 twips larger can be made 400 smaller again).
int TwipsToTenthsMm(int32_t twips)
{
    return static_cast<int>(std::lround(twips * 254.0 / 1440.0));
}
int32_t TenthsMmToTwips(int tenths)
{
    return static_cast<int32_t>(std::lround(tenths * 1440.0 / 254.0));
}

wxColour FromColorRef(uint32_t c)
{
    return wxColour(c & 255, (c >> 8) & 255, (c >> 16) & 255);
}
uint32_t ToColorRef(const wxColour& c)
{
    return Rgb(c.Red(), c.Green(), c.Blue());
}

// The toolkit sets these up when its rich-text library starts with the program; this control lives in a
// module loaded later, where that never happens: without a renderer no bullet or number is drawn, on
// screen or on paper.
void EnsureRichTextSetUp()
{
    if (!wxRichTextBuffer::GetRenderer())
        wxRichTextBuffer::SetRenderer(new wxRichTextStdRenderer);
    if (wxRichTextParagraph::GetDefaultTabs().IsEmpty())
        wxRichTextParagraph::InitDefaultTabs();
    // The texts here never float a picture or box: with floating layout on, every change and every
    // partial layout lays out the whole text after it, in case a float there moved.
    wxRichTextBuffer::SetFloatingLayoutMode(false);
}

void EnsureImageHandlers()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
}

// Web addresses as the detection recognises them, at the start of a word.
bool StartsUrl(const std::wstring& word)
{
    static const wchar_t* const prefixes[] = {L"http://", L"https://", L"ftp://",
                                              L"mailto:", L"www.",     L"file://"};
    std::wstring lower = word.substr(0, 8);
    for (auto& c : lower)
        c = static_cast<wchar_t>(std::towlower(c));
    for (const wchar_t* p : prefixes)
        if (lower.compare(0, wcslen(p), p) == 0 && word.size() > wcslen(p))
            return true;
    return false;
}

// A context that measures on the drawing surface of the one it is made from, and answers the resolution
// that one had, without asking the window system again. While it wraps a paragraph the layout measures
// the same run of text in the same font again and again (each line's and the paragraph's extents, the
// height of each run's font by a letter or two), and asks for the resolution at every paragraph: for one
// font, scale and text the answer is always the same, so each is measured once and kept for the
// context's life (one layout).
class CMeasuringDCImpl : public wxGCDCImpl
{
public:
    CMeasuringDCImpl(wxDC* owner, wxGraphicsContext* context, const wxSize& ppi)
        : wxGCDCImpl(owner, context), mPpi(ppi)
    {
    }
    wxSize GetPPI() const override { return mPpi; }

    // The layout sets the font of a run before each measure of it, mostly the font already set; the
    // surface makes a font of its own each time it is given one, so it is given the font only when a
    // measure is taken on it.
    void SetFont(const wxFont& font) override
    {
        if (mSurfaceFontSet && font.IsSameAs(m_font))
            return;
        m_font = font;
        mSurfaceFontSet = false;
    }

    wxCoord GetCharHeight() const override
    {
        Metrics& metrics = MetricsOf(GetFont());
        if (metrics.charHeight < 0)
        {
            GiveSurfaceTheFont();
            metrics.charHeight = wxGCDCImpl::GetCharHeight();
        }
        return metrics.charHeight;
    }
    wxCoord GetCharWidth() const override
    {
        Metrics& metrics = MetricsOf(GetFont());
        if (metrics.charWidth < 0)
        {
            GiveSurfaceTheFont();
            metrics.charWidth = wxGCDCImpl::GetCharWidth();
        }
        return metrics.charWidth;
    }
    void DoGetTextExtent(const wxString& text, wxCoord* x, wxCoord* y, wxCoord* descent = nullptr,
                         wxCoord* externalLeading = nullptr, const wxFont* font = nullptr) const override
    {
        Metrics& metrics = MetricsOf(font && font->IsOk() ? *font : GetFont());
        auto found = metrics.extents.find(text);
        if (found == metrics.extents.end())
        {
            Extent e;
            GiveSurfaceTheFont();
            wxGCDCImpl::DoGetTextExtent(text, &e.x, &e.y, &e.descent, &e.leading, font);
            found = metrics.extents.emplace(text, e).first;
        }
        const Extent& e = found->second;
        if (x)
            *x = e.x;
        if (y)
            *y = e.y;
        if (descent)
            *descent = e.descent;
        if (externalLeading)
            *externalLeading = e.leading;
    }
    bool DoGetPartialTextExtents(const wxString& text, wxArrayInt& widths) const override
    {
        Metrics& metrics = MetricsOf(GetFont());
        auto found = metrics.partial.find(text);
        if (found == metrics.partial.end())
        {
            Partial p;
            GiveSurfaceTheFont();
            p.ok = wxGCDCImpl::DoGetPartialTextExtents(text, p.widths);
            found = metrics.partial.emplace(text, std::move(p)).first;
        }
        widths = found->second.widths;
        return found->second.ok;
    }

protected:
    void DoDrawText(const wxString& text, wxCoord x, wxCoord y) override
    {
        GiveSurfaceTheFont();
        wxGCDCImpl::DoDrawText(text, x, y);
    }
    void DoDrawRotatedText(const wxString& text, wxCoord x, wxCoord y, double angle) override
    {
        GiveSurfaceTheFont();
        wxGCDCImpl::DoDrawRotatedText(text, x, y, angle);
    }
    void ComputeScaleAndOrigin() override
    {
        const double scaleX = m_scaleX, scaleY = m_scaleY;
        wxGCDCImpl::ComputeScaleAndOrigin();
        // Text is measured in logical units, with hinting for the scale on the surface: another scale
        // measures anew.
        if (m_scaleX != scaleX || m_scaleY != scaleY)
            Forget();
    }

private:
    struct Extent
    {
        wxCoord x = 0, y = 0, descent = 0, leading = 0;
    };
    struct Partial
    {
        bool ok = false;
        wxArrayInt widths;
    };
    struct Metrics
    {
        wxCoord charHeight = -1, charWidth = -1;
        std::unordered_map<wxString, Extent, wxStringHash, wxStringEqual> extents;
        std::unordered_map<wxString, Partial, wxStringHash, wxStringEqual> partial;
    };
    Metrics& MetricsOf(const wxFont& font) const
    {
        // The runs of one font share one font object (the buffer keeps one per format), and a paragraph
        // switches between a few of them: those met are known by the object, whose value is only read
        // (which takes longer than most measures) the first time it is met.
        for (const auto& [known, metrics] : mKnown)
            if (known.IsSameAs(font))
                return *metrics;
        wxString key = font.IsOk() ? font.GetNativeFontInfoDesc() : wxString();
        key << (font.IsOk() && font.GetUnderlined() ? "|u" : "")
            << (font.IsOk() && font.GetStrikethrough() ? "|s" : "");
        Metrics* metrics = &mMetrics[key];
        // The copy kept holds the object, so another font can never take its place in memory.
        mKnown.emplace_back(font, metrics);
        return *metrics;
    }
    void GiveSurfaceTheFont() const
    {
        if (mSurfaceFontSet)
            return;
        const_cast<CMeasuringDCImpl*>(this)->wxGCDCImpl::SetFont(m_font);
        mSurfaceFontSet = true;
    }
    void Forget()
    {
        mKnown.clear();
        mMetrics.clear();
    }

    wxSize mPpi;
    mutable std::map<wxString, Metrics> mMetrics;
    mutable std::vector<std::pair<wxFont, Metrics*>> mKnown;
    mutable bool mSurfaceFontSet = false;
};

// The range of a box that its next layout covers. Once the whole box is marked, only a layout clears the
// mark; a layout of part of it is told its part here.
struct CInvalidRange : wxRichTextParagraphLayoutBox
{
    static void Set(wxRichTextParagraphLayoutBox& box, const wxRichTextRange& range)
    {
        box.*(&CInvalidRange::m_invalidRange) = range;
    }
};

class CMeasuringDC : public wxDC
{
public:
    // Not IsOk() when the surface cannot be shared (a context without a native one): `from` is then used.
    explicit CMeasuringDC(wxDC& from) : wxDC(MakeImpl(this, from))
    {
        if (!IsOk())
            return;
        // The scale of `from` is not set again: the surface shared carries it already, and set on top of it
        // the text would be measured at its square (hinted for another size than it is drawn at).
        SetFont(from.GetFont());
    }

private:
    static wxDCImpl* MakeImpl(wxDC* owner, wxDC& from)
    {
        void* native = from.GetImpl() ? from.GetImpl()->GetCairoContext() : nullptr;
        wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetDefaultRenderer();
        wxGraphicsContext* context =
            native && renderer ? renderer->CreateContextFromNativeContext(native) : nullptr;
        if (!context)
            return new wxGCDCImpl(owner);
        return new CMeasuringDCImpl(owner, context, from.GetPPI());
    }
};

} // namespace

CRtfCtrl::CRtfCtrl(wxWindow* parent, wxWindowID id, IDbBackend* database, IApplication* application,
                   const wxString& value, std::unique_ptr<IRichEditSettings> settings, const wxPoint& pos,
                   const wxSize& size, long style, bool /*oleCallback*/)
    : wxRichTextCtrl(parent, id, value, pos, size, style | wxRE_MULTILINE, wxDefaultValidator,
                     wxTextCtrlNameStr),
      mLayoutTimer(this), mApplication(application), mDatabase(database), mSettings(std::move(settings))
{
    Bind(wxEVT_TIMER, &CRtfCtrl::OnLayoutSlice, this, mLayoutTimer.GetId());
    // After a size change of a long text the toolkit lays all of it out anew once the program idles: here
    // that guesses every paragraph again and lays the whole text out a second time in slices. Only the
    // width changes where lines wrap: at the width the text is laid out (or being laid out) for, that
    // layout is left out. (This runs before the toolkit's own idle handler.)
    Bind(wxEVT_IDLE,
         [this](wxIdleEvent& event)
         {
             if (GetFullLayoutRequired() && mGuessedWidth >= 0 &&
                 GetBuffer().GetOwnRange().GetEnd() > GetDelayedLayoutThreshold() &&
                 std::max(10, GetUnscaledSize(GetClientSize()).x) == mGuessedWidth)
                 SetFullLayoutRequired(false);
             // Where the toolkit's own layout of a long text after a size change scrolls back to: the
             // place shown now, not the one shown at the size change, which the user may have left since
             // (the scroll bar that comes with a loaded text sent the view back to its start).
             else if (GetFullLayoutRequired())
                 SetFullLayoutSavedPosition(GetFirstVisiblePosition());
             event.Skip();
         });
    EnsureRichTextSetUp();
    EnsureImageHandlers();
    RegisterKeptFieldType();
    // The toolkit's basic style puts space after every paragraph. Typed paragraphs take it, the saved
    // text never says it, so a new text's lines stood apart until it was saved and opened again.
    wxRichTextAttr basic = GetBasicStyle();
    basic.SetParagraphSpacingAfter(0);
    SetBasicStyle(basic);
    ApplyMargins();
    ApplySettings();
    if (mSettings)
        mSettings->OnChanged(
            [this]
            {
                CLog(1, gLogFile) << "CRtfCtrl: the URL detection setting changed";
                ApplySettings();
            });
}

CRtfCtrl::~CRtfCtrl()
{
    mLayoutTimer.Stop();
    // The settings' news ends before the control goes.
    mSettings.reset();
}

void CRtfCtrl::ApplyMargins()
{
    wxTextAttrDimensions& margins = GetBuffer().GetAttributes().GetTextBoxAttr().GetMargins();
    margins.GetLeft().SetValue(kMarginX, wxTEXT_ATTR_UNITS_PIXELS);
    margins.GetRight().SetValue(kMarginX, wxTEXT_ATTR_UNITS_PIXELS);
    margins.GetTop().SetValue(kMarginTop, wxTEXT_ATTR_UNITS_PIXELS);
}

void CRtfCtrl::CurrentSelection(long& from, long& to) const
{
    GetSelection(&from, &to);
    if (from < 0 || to < 0 || from == to)
        from = to = GetInsertionPoint(); // the toolkit answers -2 without a selection
}

wxRichTextRange CRtfCtrl::SelectionRange() const
{
    long from = 0, to = 0;
    CurrentSelection(from, to);
    return wxRichTextRange(from, to - 1);
}

bool CRtfCtrl::GetRtf(std::string& out, bool selectionOnly)
{
    out.clear();
    long from = 0, to = 0;
    CurrentSelection(from, to);
    bool ok = true;
    try
    {
        if (selectionOnly)
        {
            const wxRichTextRange range(from, to - 1);
            RtfWriteOptions options;
            options.utf8 = true;
            out = from < to ? WriteRtfDocument(BufferToDocument(GetBuffer(), &range, &mTextFont), options)
                            : WriteRtfDocument(RtfDocument(), options);
        }
        else
            out = WriteRtfDocument(BufferToDocument(GetBuffer(), nullptr, &mTextFont));
    }
    catch (const std::exception& e)
    {
        CLog(3, gLogFile) << "Could not write the text as RTF: " << e.what();
        out.clear();
        ok = false;
    }
    if (!ok)
        wxMessageBox(_("Could not read from the text editor. The data will not be saved."), _("Error"),
                     wxOK | wxICON_ERROR, this);
    if (from < to)
        SetSelection(from, to);
    return ok;
}

bool CRtfCtrl::SetRtf(const std::string& rtf)
{
    RtfDocument doc;
    std::string error;
    // A copy only when a NUL ends the text early: a long text is not held once more while it is read.
    const size_t nul = rtf.find('\0');
    const std::string cut = nul == std::string::npos ? std::string() : rtf.substr(0, nul);
    if (!ReadRtfDocument(nul == std::string::npos ? rtf : cut, doc, error))
    {
        CLog(3, gLogFile) << "Could not write to RTF control. Error " << error;
        wxMessageBox(_("Could not write to the text editor. The data will not be displayed."), _("Error"),
                     wxOK | wxICON_ERROR, this);
        return false;
    }
    Freeze();
    // The caret may stand in a table's cell, which goes with the old content: editing comes back to the
    // whole text first (the toolkit's Clear would only empty that cell).
    SelectNone();
    SetFocusObject(&GetBuffer(), false);
    Clear();
    mGuessed.clear();
    DocumentToBuffer(std::move(doc), GetBuffer()); // which numbers the text and marks it all for layout
    ForgetSearchText();
    ApplyMargins();
    mHighlights.clear();
    DetectUrls();
    SetInsertionPoint(0);
    Thaw();
    LayoutContent();
    Refresh();
    DiscardEdits();
    GetCommandProcessor()->ClearCommands();
    return true;
}

bool CRtfCtrl::InsertDocument(const RtfDocument& doc)
{
    if (doc.paragraphs.empty())
        return true;
    wxRichTextParagraphLayoutBox box;
    DocumentToBuffer(doc, box);
    box.SetPartialParagraph(doc.paragraphs.back().end == RtfParaEnd::None);
    BeginBatchUndo(_("Insert"));
    if (HasSelection())
        DeleteSelection();
    const long at = GetInsertionPoint();
    // What went in is measured in the text, not in the document: a table's rows and cells take one
    // place there.
    const long before = GetFocusObject()->GetOwnRange().GetEnd();
    const bool ok = GetFocusObject()->InsertParagraphsWithUndo(&GetBuffer(), at, box, this, 0);
    EndBatchUndo();
    ForgetSearchText();
    SetInsertionPoint(at + std::max(0L, GetFocusObject()->GetOwnRange().GetEnd() - before));
    return ok;
}

bool CRtfCtrl::EnterNeighbourCell(bool forward)
{
    auto* cell = wxDynamicCast(GetFocusObject(), wxRichTextCell);
    auto* table = cell ? wxDynamicCast(cell->GetParent(), wxRichTextTable) : nullptr;
    if (!table)
        return false;
    const int rows = table->GetRowCount(), columns = table->GetColumnCount();
    int index = -1;
    for (int i = 0; i < rows * columns && index < 0; ++i)
        if (table->GetCell(i / columns, i % columns) == cell)
            index = i;
    if (index < 0)
        return false;
    // Past the last cell, or before the first, the caret stays where it is and nothing is typed.
    for (int i = forward ? index + 1 : index - 1; i >= 0 && i < rows * columns; i += forward ? 1 : -1)
    {
        wxRichTextCell* next = table->GetCell(i / columns, i % columns);
        if (!next || !next->IsShown())
            continue;
        SelectNone();
        SetFocusObject(next, true);
        PositionCaret();
        return true;
    }
    return true;
}

void CRtfCtrl::LeaveTable()
{
    const wxRichTextObject* inner = GetFocusObject();
    if (!inner || inner == &GetBuffer())
        return;
    // Up to the object that stands in one of the whole text's paragraphs: the outermost table.
    while (inner->GetParent() && inner->GetParent()->GetParent() &&
           inner->GetParent()->GetParent() != &GetBuffer())
        inner = inner->GetParent();
    const long after = inner->GetRange().GetEnd() + 1;
    SelectNone();
    SetFocusObject(&GetBuffer(), false);
    SetInsertionPoint(std::min(after, GetLastPosition()));
}

bool CRtfCtrl::EnterTableAt(long position)
{
    wxRichTextParagraphLayoutBox* box = GetFocusObject();
    if (!box)
        return false;
    for (wxRichTextObject* child : box->GetChildren())
    {
        auto* para = wxDynamicCast(child, wxRichTextParagraph);
        if (!para || para->GetRange().GetEnd() < position)
            continue;
        for (wxRichTextObject* obj : para->GetChildren())
        {
            auto* table = wxDynamicCast(obj, wxRichTextTable);
            if (!table || table->GetRange().GetStart() < position || table->GetRowCount() == 0 ||
                table->GetColumnCount() == 0)
                continue;
            wxRichTextCell* cell = table->GetCell(0, 0);
            if (!cell)
                return false;
            SelectNone();
            // The caret before the cell's first character.
            SetFocusObject(cell, true);
            return true;
        }
    }
    return false;
}

bool CRtfCtrl::RewriteSelection(const std::function<void(RtfRun&)>& change)
{
    long from = 0, to = 0;
    CurrentSelection(from, to);
    if (from >= to)
        return true;
    const wxRichTextRange range(from, to - 1);
    RtfDocument doc = BufferToDocument(GetBuffer(), &range, &mTextFont);
    doc.kept.clear();
    for (RtfParagraph& para : doc.paragraphs)
        for (RtfRun& run : para.runs)
            change(run);
    const bool ok = InsertDocument(doc);
    SetSelection(from, to);
    return ok;
}

void CRtfCtrl::SetTextFont(const wxFont& font)
{
    if (!font.IsOk())
        return;
    mTextFont = font;
    wxRichTextAttr basic = GetBasicStyle();
    basic.SetFontFaceName(font.GetFaceName());
    basic.SetFontFamily(font.GetFamily());
    basic.SetFontPointSize(font.GetPointSize());
    SetBasicStyle(basic);
    GetBuffer().Invalidate(wxRICHTEXT_ALL);
    LayoutContent();
    Refresh();
}

bool CRtfCtrl::InsertRtf(const std::string& rtf)
{
    RtfDocument doc;
    std::string error;
    if (!ReadRtfDocument(rtf.substr(0, rtf.find('\0')), doc, error))
    {
        CLog(3, gLogFile) << "CRtfCtrl::InsertRtf: " << error;
        return false;
    }
    return InsertDocument(doc);
}

namespace
{

// The names other programs offer rich text under.
const char* const kRtfClipboardFormats[] = {"text/rtf", "text/richtext", "application/rtf"};

bool ClipboardHasText()
{
    return wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT);
}

// Takes the text of drops (other programs offer rich content with its text) and hands it to the control.
class CTextDropTarget : public wxDropTarget
{
public:
    explicit CTextDropTarget(CRtfCtrl& ctrl) : wxDropTarget(new wxTextDataObject), mCtrl(ctrl) {}

    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult effect) override
    {
        if (!GetData())
            return wxDragNone;
        const wxString text = static_cast<wxTextDataObject*>(GetDataObject())->GetText();
        return mCtrl.DropText(wxPoint(x, y), effect, text) ? effect : wxDragNone;
    }

private:
    CRtfCtrl& mCtrl;
};

} // namespace

bool CRtfCtrl::CanPaste() const
{
    if (!IsEditable() || !wxTheClipboard)
        return false;
    if (mTextOnly)
        return ClipboardHasText();
    if (wxRichTextCtrl::CanPaste())
        return true;
    for (const char* format : kRtfClipboardFormats)
        if (wxTheClipboard->IsSupported(wxDataFormat(format)))
            return true;
    return false;
}

void CRtfCtrl::Paste()
{
    if (!IsEditable())
        return;
    if (mTextOnly)
    {
        wxTextDataObject data;
        bool got = false;
        if (wxTheClipboard && ClipboardHasText() && wxTheClipboard->Open())
        {
            got = wxTheClipboard->GetData(data);
            wxTheClipboard->Close();
        }
        if (!got || data.GetText().empty())
        {
            // A middle click without a primary selection is no failed paste.
            if (!wxTheClipboard || !wxTheClipboard->IsUsingPrimarySelection())
                wxBell();
            return;
        }
        BeginBatchUndo(_("Paste"));
        if (HasSelection())
            DeleteSelection();
        WriteText(data.GetText());
        EndBatchUndo();
        return;
    }
    // The toolkit's own rich content comes in whole, as its control copied it.
    if (wxTheClipboard &&
        !wxTheClipboard->IsSupported(wxDataFormat(wxRichTextBufferDataObject::GetRichTextBufferFormatId())))
    {
        for (const char* format : kRtfClipboardFormats)
        {
            if (!wxTheClipboard->IsSupported(wxDataFormat(format)) || !wxTheClipboard->Open())
                continue;
            wxCustomDataObject data{wxDataFormat(format)};
            const bool got = wxTheClipboard->GetData(data);
            wxTheClipboard->Close();
            if (got && data.GetSize() > 0 &&
                InsertRtf(std::string(static_cast<const char*>(data.GetData()), data.GetSize())))
                return;
        }
    }
    wxRichTextCtrl::Paste();
}

void CRtfCtrl::SetTextOnly(bool textOnly)
{
    if (textOnly == mTextOnly)
        return;
    mTextOnly = textOnly;
    if (textOnly)
        SetDropTarget(new CTextDropTarget(*this));
    else
        SetDropTarget(new wxRichTextDropTarget(this));
}

bool CRtfCtrl::DropText(const wxPoint& at, wxDragResult effect, const wxString& text)
{
    // A drag out of this control marks it until the drop; one from elsewhere leaves this selection alone.
    const bool fromHere = GetPreDrag();
    SetPreDrag(false);
    if (!IsEditable() || text.empty() || (effect != wxDragCopy && effect != wxDragMove))
        return false;
    long position = 0;
    if (HitTest(at, &position) == wxTE_HT_UNKNOWN)
        return false;
    position = std::clamp(position, 0L, GetLastPosition());
    long from = 0, to = 0;
    GetSelection(&from, &to);
    const bool move = fromHere && effect == wxDragMove && from >= 0 && from < to;
    if (move && position >= from && position <= to)
        return false;
    BeginBatchUndo(_("Drag"));
    long end = 0;
    // A change moves the text after it, not the text before it: of the removal and the insertion, the one
    // later in the text comes first.
    if (move && position > to)
    {
        SetInsertionPoint(position);
        WriteText(text);
        end = GetInsertionPoint() - (to - from);
        Remove(from, to);
    }
    else
    {
        if (move)
            Remove(from, to);
        SetInsertionPoint(position);
        WriteText(text);
        end = GetInsertionPoint();
    }
    EndBatchUndo();
    SelectNone();
    SetInsertionPoint(end);
    return true;
}

void CRtfCtrl::GetCharStyle(CharFormat& out)
{
    out = CharFormat();
    wxRichTextAttr a;
    long from = 0, to = 0;
    CurrentSelection(from, to);
    if (from < to)
        GetStyleForRange(wxRichTextRange(from, to), a);
    else
        GetStyle(std::max(0L, from - 1), a);
    if (a.HasFontWeight())
    {
        out.dwMask |= CFM_BOLD;
        if (a.GetFontWeight() >= wxFONTWEIGHT_BOLD)
            out.dwEffects |= CFE_BOLD;
    }
    if (a.HasFontItalic())
    {
        out.dwMask |= CFM_ITALIC;
        if (a.GetFontStyle() != wxFONTSTYLE_NORMAL)
            out.dwEffects |= CFE_ITALIC;
    }
    if (a.HasFontUnderlined())
    {
        out.dwMask |= CFM_UNDERLINE;
        if (a.GetFontUnderlined())
            out.dwEffects |= CFE_UNDERLINE;
    }
    if (a.HasTextEffects())
    {
        const int e = a.GetTextEffects() & a.GetTextEffectFlags();
        if (a.GetTextEffectFlags() & wxTEXT_ATTR_EFFECT_STRIKETHROUGH)
            out.dwMask |= CFM_STRIKEOUT;
        if (e & wxTEXT_ATTR_EFFECT_STRIKETHROUGH)
            out.dwEffects |= CFE_STRIKEOUT;
        if (a.GetTextEffectFlags() & (wxTEXT_ATTR_EFFECT_SUPERSCRIPT | wxTEXT_ATTR_EFFECT_SUBSCRIPT))
            out.dwMask |= CFM_SUPERSCRIPT;
        if (e & wxTEXT_ATTR_EFFECT_SUPERSCRIPT)
            out.dwEffects |= CFE_SUPERSCRIPT;
        if (e & wxTEXT_ATTR_EFFECT_SUBSCRIPT)
            out.dwEffects |= CFE_SUBSCRIPT;
    }
    out.dwMask |= CFM_COLOR | CFM_BACKCOLOR | CFM_LINK;
    if (a.HasTextColour() && a.GetTextColour().IsOk())
        out.crTextColor = ToColorRef(a.GetTextColour());
    else
        out.dwEffects |= CFE_AUTOCOLOR;
    if (a.HasBackgroundColour() && a.GetBackgroundColour().IsOk())
        out.crBackColor = ToColorRef(a.GetBackgroundColour());
    else
        out.dwEffects |= CFE_AUTOBACKCOLOR;
    if (a.HasURL() && !a.GetURL().empty())
        out.dwEffects |= CFE_LINK;
    if (a.HasFontPointSize())
    {
        out.dwMask |= CFM_SIZE;
        out.yHeight = a.GetFontSize() * 20;
    }
    if (a.HasFontFaceName())
    {
        out.dwMask |= CFM_FACE;
        out.szFaceName = a.GetFontFaceName().ToStdWstring();
    }
}

bool CRtfCtrl::SetCharStyle(const CharFormat& f)
{
    wxRichTextAttr set, remove;
    const uint32_t m = f.dwMask;
    if (m & CFM_BOLD)
        set.SetFontWeight(f.dwEffects & CFE_BOLD ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    if (m & CFM_ITALIC)
        set.SetFontStyle(f.dwEffects & CFE_ITALIC ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
    if (m & CFM_UNDERLINE)
        set.SetFontUnderlined((f.dwEffects & CFE_UNDERLINE) != 0);
    int effects = 0, effectFlags = 0;
    if (m & CFM_STRIKEOUT)
    {
        effectFlags |= wxTEXT_ATTR_EFFECT_STRIKETHROUGH;
        if (f.dwEffects & CFE_STRIKEOUT)
            effects |= wxTEXT_ATTR_EFFECT_STRIKETHROUGH;
    }
    if (m & CFM_SUPERSCRIPT)
    {
        effectFlags |= wxTEXT_ATTR_EFFECT_SUPERSCRIPT | wxTEXT_ATTR_EFFECT_SUBSCRIPT;
        if (f.dwEffects & CFE_SUPERSCRIPT)
            effects |= wxTEXT_ATTR_EFFECT_SUPERSCRIPT;
        else if (f.dwEffects & CFE_SUBSCRIPT)
            effects |= wxTEXT_ATTR_EFFECT_SUBSCRIPT;
    }
    if (effectFlags)
    {
        set.SetTextEffects(effects);
        set.SetTextEffectFlags(effectFlags);
    }
    if (m & CFM_COLOR)
    {
        if (f.dwEffects & CFE_AUTOCOLOR)
            remove.SetTextColour(*wxBLACK);
        else
            set.SetTextColour(FromColorRef(f.crTextColor));
    }
    if (m & CFM_BACKCOLOR)
    {
        if (f.dwEffects & CFE_AUTOBACKCOLOR)
            remove.SetBackgroundColour(*wxWHITE);
        else
            set.SetBackgroundColour(FromColorRef(f.crBackColor));
    }
    if ((m & CFM_LINK) && !(f.dwEffects & CFE_LINK))
        remove.SetURL(wxS("x"));
    if (m & CFM_SIZE)
        set.SetFontPointSize(std::max(1, f.yHeight / 20));
    if (m & CFM_FACE)
        set.SetFontFaceName(f.szFaceName);
    const wxRichTextRange range = SelectionRange();
    if (!HasSelection())
    {
        // Without a selection the format is the one typing goes on with.
        wxRichTextAttr typing = GetDefaultStyleEx();
        typing.Apply(set);
        if (remove.HasTextColour())
            typing.RemoveStyle(remove);
        SetDefaultStyle(typing);
        return true;
    }
    bool ok = true;
    BeginBatchUndo(_("Change Style"));
    if (set.GetFlags())
        ok = GetFocusObject()->SetStyle(wxRichTextRange(range.GetStart(), range.GetEnd()), set,
                                        wxRICHTEXT_SETSTYLE_WITH_UNDO | wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY);
    // The toolkit cannot take one attribute away from runs that differ, so the selection is written again
    // without it.
    const bool autoColour = remove.HasTextColour(), autoBack = remove.HasBackgroundColour(),
               noLink = remove.HasURL();
    if (ok && (autoColour || autoBack || noLink))
        ok = RewriteSelection(
            [&](RtfRun& run)
            {
                if (autoColour)
                    run.format.colour = kAutoColour;
                if (autoBack)
                    run.format.background = kAutoColour;
                if (noLink)
                    run.url.clear();
            });
    EndBatchUndo();
    if (!ok)
        CLog(3, gLogFile) << "CRtfCtrl::SetCharStyle: SendMessage(EM_SETCHARFORMAT, SCF_SELECTION) failed";
    return ok;
}

void CRtfCtrl::GetParaStyle(ParaFormat& out)
{
    out = ParaFormat();
    wxRichTextAttr a;
    long from = 0, to = 0;
    CurrentSelection(from, to);
    wxRichTextParagraph* para = GetFocusObject()->GetParagraphAtPosition(from);
    if (!para)
        return;
    // The format of the paragraph the selection starts in: a range's style holds only what its text runs
    // share, never the paragraph's alignment or indents.
    a = para->GetAttributes();
    if (a.HasAlignment())
    {
        out.dwMask |= PFM_ALIGNMENT;
        switch (a.GetAlignment())
        {
        case wxTEXT_ALIGNMENT_CENTRE:
            out.wAlignment = PFA_CENTER;
            break;
        case wxTEXT_ALIGNMENT_RIGHT:
            out.wAlignment = PFA_RIGHT;
            break;
        case wxTEXT_ALIGNMENT_JUSTIFIED:
            out.wAlignment = PFA_JUSTIFY;
            break;
        default:
            out.wAlignment = PFA_LEFT;
            break;
        }
    }
    if (a.HasLeftIndent())
    {
        out.dwMask |= PFM_STARTINDENT | PFM_OFFSET;
        out.dxStartIndent = TenthsMmToTwips(a.GetLeftIndent());
        out.dxOffset = TenthsMmToTwips(a.GetLeftSubIndent());
    }
    if (a.HasRightIndent())
    {
        out.dwMask |= PFM_RIGHTINDENT;
        out.dxRightIndent = TenthsMmToTwips(a.GetRightIndent());
    }
    if (a.HasParagraphSpacingBefore())
    {
        out.dwMask |= PFM_SPACEBEFORE;
        out.dySpaceBefore = TenthsMmToTwips(a.GetParagraphSpacingBefore());
    }
    if (a.HasParagraphSpacingAfter())
    {
        out.dwMask |= PFM_SPACEAFTER;
        out.dySpaceAfter = TenthsMmToTwips(a.GetParagraphSpacingAfter());
    }
    if (a.HasLineSpacing())
    {
        out.dwMask |= PFM_LINESPACING;
        const int s = a.GetLineSpacing();
        out.bLineSpacingRule = s <= 10 ? 0 : s == 15 ? 1 : s == 20 ? 2 : 5;
        out.dyLineSpacing = out.bLineSpacingRule == 5 ? s * 2 : 0;
    }
    out.dwMask |= PFM_NUMBERING;
    const int bullet = a.HasBulletStyle() ? a.GetBulletStyle() : 0;
    if (bullet & (wxTEXT_ATTR_BULLET_STYLE_STANDARD | wxTEXT_ATTR_BULLET_STYLE_SYMBOL))
        out.wNumbering = PFN_BULLET;
    else if (bullet & wxTEXT_ATTR_BULLET_STYLE_ARABIC)
        out.wNumbering = PFN_ARABIC;
    else if (bullet & wxTEXT_ATTR_BULLET_STYLE_LETTERS_LOWER)
        out.wNumbering = PFN_LCLETTER;
    else if (bullet & wxTEXT_ATTR_BULLET_STYLE_LETTERS_UPPER)
        out.wNumbering = PFN_UCLETTER;
    else if (bullet & wxTEXT_ATTR_BULLET_STYLE_ROMAN_LOWER)
        out.wNumbering = PFN_LCROMAN;
    else if (bullet & wxTEXT_ATTR_BULLET_STYLE_ROMAN_UPPER)
        out.wNumbering = PFN_UCROMAN;
    if (out.wNumbering > PFN_BULLET)
    {
        out.dwMask |= PFM_NUMBERINGSTYLE | PFM_NUMBERINGSTART;
        out.wNumberingStyle = bullet & wxTEXT_ATTR_BULLET_STYLE_PERIOD              ? PFNS_PERIOD
                              : bullet & wxTEXT_ATTR_BULLET_STYLE_RIGHT_PARENTHESIS ? PFNS_PAREN
                              : bullet & wxTEXT_ATTR_BULLET_STYLE_PARENTHESES       ? PFNS_PARENS
                                                                                    : PFNS_PLAIN;
        out.wNumberingStart = static_cast<uint16_t>(a.HasBulletNumber() ? a.GetBulletNumber() : 1);
    }
}

bool CRtfCtrl::SetParaStyle(const ParaFormat& f)
{
    long from = 0, to = 0;
    CurrentSelection(from, to);
    wxRichTextParagraph* para = GetFocusObject()->GetParagraphAtPosition(from);
    if (!para)
        return false;
    const wxRichTextAttr current = para->GetAttributes();
    wxRichTextAttr set;
    const uint32_t m = f.dwMask;
    if (m & PFM_ALIGNMENT)
    {
        static const wxTextAttrAlignment aligns[] = {wxTEXT_ALIGNMENT_LEFT, wxTEXT_ALIGNMENT_LEFT,
                                                     wxTEXT_ALIGNMENT_RIGHT, wxTEXT_ALIGNMENT_CENTRE,
                                                     wxTEXT_ALIGNMENT_JUSTIFIED};
        set.SetAlignment(aligns[f.wAlignment <= PFA_JUSTIFY ? f.wAlignment : PFA_LEFT]);
    }
    if (m & (PFM_STARTINDENT | PFM_OFFSET | PFM_OFFSETINDENT))
    {
        int first = m & PFM_STARTINDENT ? TwipsToTenthsMm(f.dxStartIndent) : current.GetLeftIndent();
        if (m & PFM_OFFSETINDENT)
            first = std::max(0, static_cast<int>(current.GetLeftIndent()) + TwipsToTenthsMm(f.dxStartIndent));
        const int sub = m & PFM_OFFSET ? TwipsToTenthsMm(f.dxOffset) : current.GetLeftSubIndent();
        set.SetLeftIndent(first, sub);
    }
    if (m & PFM_RIGHTINDENT)
        set.SetRightIndent(TwipsToTenthsMm(f.dxRightIndent));
    if (m & PFM_SPACEBEFORE)
        set.SetParagraphSpacingBefore(TwipsToTenthsMm(f.dySpaceBefore));
    if (m & PFM_SPACEAFTER)
        set.SetParagraphSpacingAfter(TwipsToTenthsMm(f.dySpaceAfter));
    if (m & PFM_LINESPACING)
    {
        const int rule = f.bLineSpacingRule;
        set.SetLineSpacing(rule == 1   ? 15
                           : rule == 2 ? 20
                           : rule == 5 ? std::max(10, f.dyLineSpacing / 2)
                                       : 10);
    }
    if (m & PFM_NUMBERING)
    {
        int style = wxTEXT_ATTR_BULLET_STYLE_NONE;
        switch (f.wNumbering)
        {
        case PFN_BULLET:
            style = wxTEXT_ATTR_BULLET_STYLE_SYMBOL;
            set.SetBulletText(kBulletText);
            break;
        case PFN_ARABIC:
            style = wxTEXT_ATTR_BULLET_STYLE_ARABIC;
            break;
        case PFN_LCLETTER:
            style = wxTEXT_ATTR_BULLET_STYLE_LETTERS_LOWER;
            break;
        case PFN_UCLETTER:
            style = wxTEXT_ATTR_BULLET_STYLE_LETTERS_UPPER;
            break;
        case PFN_LCROMAN:
            style = wxTEXT_ATTR_BULLET_STYLE_ROMAN_LOWER;
            break;
        case PFN_UCROMAN:
            style = wxTEXT_ATTR_BULLET_STYLE_ROMAN_UPPER;
            break;
        default:
            break;
        }
        if (f.wNumbering > PFN_BULLET)
        {
            const uint16_t ns = m & PFM_NUMBERINGSTYLE ? f.wNumberingStyle : PFNS_PERIOD;
            style |= ns == PFNS_PERIOD   ? wxTEXT_ATTR_BULLET_STYLE_PERIOD
                     : ns == PFNS_PAREN  ? wxTEXT_ATTR_BULLET_STYLE_RIGHT_PARENTHESIS
                     : ns == PFNS_PARENS ? wxTEXT_ATTR_BULLET_STYLE_PARENTHESES
                                         : 0;
            set.SetBulletNumber(m & PFM_NUMBERINGSTART ? f.wNumberingStart : 1);
        }
        set.SetBulletStyle(style);
        if (style != wxTEXT_ATTR_BULLET_STYLE_NONE && !(m & (PFM_STARTINDENT | PFM_OFFSET)) &&
            current.GetLeftSubIndent() <= 0)
            set.SetLeftIndent(current.GetLeftIndent(), 60); // room for the bullet
    }
    const wxRichTextRange range(para->GetRange().GetStart(), std::max(from + 1, to));
    const bool ok =
        SetStyleEx(range, set, wxRICHTEXT_SETSTYLE_WITH_UNDO | wxRICHTEXT_SETSTYLE_PARAGRAPHS_ONLY);
    if (!ok)
        CLog(3, gLogFile) << "CRtfCtrl::SetParaStyle: SendMessage(EM_SETPARAFORMAT, 0) failed";
    return ok;
}

bool CRtfCtrl::SearchTextIsCurrent() const
{
    wxCommandProcessor* processor = const_cast<CRtfCtrl*>(this)->GetCommandProcessor();
    const void* command = processor ? processor->GetCurrentCommand() : nullptr;
    const size_t commands = processor ? processor->GetCommands().GetCount() : 0;
    const long last = GetLastPosition();
    const bool current = mSearchTextMade && command == mSearchTextCommand &&
                         commands == mSearchTextCommands && last == mSearchTextLast;
    mSearchTextCommand = command;
    mSearchTextCommands = commands;
    mSearchTextLast = last;
    return current;
}

namespace
{

void AppendIndexText(const wxRichTextParagraphLayoutBox& box, std::wstring& text)
{
    bool first = true;
    for (const wxRichTextObject* child : box.GetChildren())
    {
        const auto* para = wxDynamicCast(child, wxRichTextParagraph);
        if (!para)
            continue;
        if (!first)
            text += L'\n';
        first = false;
        for (const wxRichTextObject* obj : para->GetChildren())
        {
            const auto* table = wxDynamicCast(obj, wxRichTextTable);
            if (!table)
            {
                text += obj->GetTextForRange(obj->GetRange()).ToStdWstring();
                continue;
            }
            text += L'\n';
            for (int row = 0; row < table->GetRowCount(); ++row)
            {
                for (int column = 0; column < table->GetColumnCount(); ++column)
                {
                    if (const wxRichTextCell* cell = table->GetCell(row, column))
                        AppendIndexText(*cell, text);
                    text += L'\t';
                }
                text += L'\n';
            }
        }
    }
}

} // namespace

std::wstring CRtfCtrl::GetIndexText() const
{
    std::wstring text;
    AppendIndexText(const_cast<CRtfCtrl*>(this)->GetBuffer(), text);
    return text;
}

const std::wstring& CRtfCtrl::GetSearchText() const
{
    if (!SearchTextIsCurrent())
        ForgetSearchText();
    if (mSearchTextMade)
        return mSearchText;
    std::wstring& text = mSearchText;
    text.clear();
    const wxRichTextParagraphLayoutBox& box = const_cast<CRtfCtrl*>(this)->GetBuffer();
    for (const wxRichTextObject* child : box.GetChildren())
    {
        const auto* para = wxDynamicCast(child, wxRichTextParagraph);
        if (!para)
            continue;
        for (const wxRichTextObject* obj : para->GetChildren())
        {
            if (const auto* t = wxDynamicCast(obj, wxRichTextPlainText))
                text += t->GetText().ToStdWstring();
            else
                text.append(static_cast<size_t>(std::max(0L, obj->GetRange().GetLength())), L'\uFFFC');
        }
        text += L'\n';
    }
    if (!text.empty())
        text.pop_back(); // the last paragraph has no end of its own
    mSearchTextMade = true;
    ++mSearchTextVersion;
    return text;
}

const std::wstring& CRtfCtrl::GetLowerSearchText() const
{
    const std::wstring& text = GetSearchText();
    if (!mLowerSearchTextMade)
    {
        mLowerSearchText = ToLowerText(text);
        mLowerSearchTextMade = true;
    }
    return mLowerSearchText;
}

bool CRtfCtrl::Find(FindTextEx& find, int flags)
{
    const bool matchCase = (flags & FR_MATCHCASE) != 0;
    return FindInSearchText(matchCase ? GetSearchText() : GetLowerSearchText(), find, flags) >= 0;
}

void CRtfCtrl::EditAsOne(const wxString& name, const std::function<void()>& edits)
{
    if (mEditingAsOne)
    {
        edits();
        return;
    }
    // Frozen, the toolkit's edits leave their layout and redraw to the thaw, which lays out the touched
    // paragraphs once.
    Freeze();
    BeginBatchUndo(name);
    mEditingAsOne = true;
    mEdited.clear();
    try
    {
        edits();
    }
    catch (...)
    {
        mEditingAsOne = false;
        EndBatchUndo();
        Thaw();
        throw;
    }
    mEditingAsOne = false;
    EndBatchUndo();
    GuessEdited();
    mEdited.clear();
    Thaw();
}

void CRtfCtrl::GuessEdited()
{
    ++mLayouts; // the edits changed the list without a layout
    wxRichTextBuffer& buffer = GetBuffer();
    const wxRichTextRange invalid = buffer.GetInvalidRange();
    // A short text is laid out at once, as it is shown.
    if (mEdited.empty() || invalid == wxRICHTEXT_ALL || invalid == wxRICHTEXT_NONE ||
        buffer.GetOwnRange().GetEnd() <= GetDelayedLayoutThreshold())
        return;
    const int width = std::max(10, GetUnscaledSize(GetClientSize()).x);
    if (!mGuessed.empty() && width != mGuessedWidth)
        return; // the next layout lays it all out anew for this width
    // The toolkit lays out every paragraph from the first change to the last.
    std::vector<wxRichTextParagraph*> edited;
    size_t between = 0;
    for (wxRichTextObject* child : buffer.GetChildren())
    {
        if (child->GetRange().GetEnd() < invalid.GetStart())
            continue;
        if (child->GetRange().GetStart() > invalid.GetEnd())
            break;
        ++between;
        if (auto* para = wxDynamicCast(child, wxRichTextParagraph); para && mEdited.count(child))
            edited.push_back(para);
    }
    // Edits close together, as most are: the few paragraphs between them are laid out with them.
    if (edited.empty() || between <= 4 * edited.size() + 64)
        return;
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const int lineHeight = std::max(1, dc.GetCharHeight());
    const int charWidth = std::max(1, dc.GetCharWidth());
    const int textWidth = std::max(10, width - 2 * kMarginX);
    for (wxRichTextParagraph* para : edited)
    {
        GuessParagraph(*para, para->GetPosition(), textWidth, lineHeight, std::max(1, textWidth / charWidth));
        mGuessed.insert(para);
    }
    mGuessedWidth = width;
    CInvalidRange::Set(buffer, wxRICHTEXT_NONE);
    mSliceFrom = 0;
    mLayoutTimer.StartOnce(1);
}

void CRtfCtrl::SetSelection(long from, long to)
{
    // Each replacement of a batch selects its range first; the lines still stand where they stood before
    // the batch's earlier edits, so the toolkit's refresh of the old and new selection would be worked
    // out from stale places (rectangles of negative size) while the thaw redraws everything anyway.
    if (!mEditingAsOne || from == to || (from == -1 && to == -1))
    {
        wxRichTextCtrl::SetSelection(from, to);
        return;
    }
    SetSelectionAnchor(from - 1);
    SetSelectionAnchorObject(nullptr);
    m_selection.Set(wxRichTextRange(from, to - 1), &GetBuffer());
    m_caretPosition = std::max(-1L, to - 1);
}

void CRtfCtrl::SelectNone()
{
    // As above: each deletion of a batch drops the selection.
    if (!mEditingAsOne)
    {
        wxRichTextCtrl::SelectNone();
        return;
    }
    m_selection.Reset();
    SetSelectionAnchor(-2);
    SetSelectionAnchorObject(nullptr);
    m_selectionState = wxRichTextCtrlSelectionState_Normal;
}

void CRtfCtrl::Replace(long from, long to, const wxString& value)
{
    // Outside a batch the kept texts are made anew when next asked for, as after any change.
    const bool patch = mEditingAsOne && mSearchTextMade && SearchTextIsCurrent() && from >= 0 && from <= to &&
                       static_cast<size_t>(to) <= mSearchText.size() &&
                       value.find_first_of(wxS("\r\n\v\f")) == wxString::npos;
    const bool lower = patch && mLowerSearchTextMade;
    // As in other editors the new text takes the characters' format of the first one it replaces (the
    // format that character has of its own); the toolkit writes it in the paragraph's.
    wxRichTextAttr replaced;
    const bool keepFormat = from < to && !value.empty() && GetUncombinedStyle(from, replaced) &&
                            (replaced.GetFlags() & wxTEXT_ATTR_CHARACTER) != 0;
    if (keepFormat)
        BeginBatchUndo(_("Replace"));
    wxRichTextCtrl::Replace(from, to, value);
    if (keepFormat)
    {
        const long length = static_cast<long>(wxTextFile::Translate(value, wxTextFileType_Unix).length());
        replaced.SetFlags(replaced.GetFlags() & wxTEXT_ATTR_CHARACTER);
        SetStyleEx(wxRichTextRange(from, from + length), replaced,
                   wxRICHTEXT_SETSTYLE_WITH_UNDO | wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY);
        EndBatchUndo();
    }
    if (mEditingAsOne)
        if (const wxRichTextParagraph* para = GetBuffer().GetParagraphAtPosition(from))
            mEdited.insert(para);
    if (!patch)
        return;
    // The replacement is plain text in one paragraph: the search text gains its characters as they
    // stand, as it would be made from the buffer.
    const std::wstring text = value.ToStdWstring();
    mSearchText.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), text);
    if (lower)
        mLowerSearchText.replace(static_cast<size_t>(from), static_cast<size_t>(to - from),
                                 ToLowerText(text));
    mSearchTextMade = true;
    mLowerSearchTextMade = lower;
    ++mSearchTextVersion;
    SearchTextIsCurrent(); // what it is current for now
}

bool CRtfCtrl::InsertImage(const wxImage& image)
{
    if (!image.IsOk())
    {
        CLog(0, gLogFile) << "Error 7";
        return false;
    }
    wxMemoryOutputStream stream;
    if (!image.SaveFile(stream, wxBITMAP_TYPE_PNG))
    {
        CLog(0, gLogFile) << "Error 7";
        return false;
    }
    RtfDocument doc;
    doc.paragraphs.emplace_back();
    doc.paragraphs[0].end = RtfParaEnd::None;
    RtfRun run;
    run.kind = RtfRun::Kind::Picture;
    run.picture.type = RtfPicture::Type::Png;
    run.picture.data.resize(stream.GetLength());
    stream.CopyTo(run.picture.data.data(), run.picture.data.size());
    run.picture.pixelWidth = image.GetWidth();
    run.picture.pixelHeight = image.GetHeight();
    doc.paragraphs[0].runs.push_back(std::move(run));
    return InsertDocument(doc);
}

bool CRtfCtrl::HighlightRanges(const std::vector<std::pair<int32_t, int32_t>>& ranges)
{
    if (ranges.empty())
        return true;
    const long last = GetLastPosition();
    for (const auto& r : ranges)
    {
        if (r.first < 0 || r.second < r.first || r.first > last)
        {
            CLog(5, gLogFile) << "textDocument->Range failed";
            Refresh();
            return false;
        }
        mHighlights.emplace_back(r.first, std::min<int32_t>(r.second, static_cast<int32_t>(last)));
    }
    Refresh();
    return true;
}

void CRtfCtrl::ClearHighlights()
{
    if (mHighlights.empty())
        return;
    mHighlights.clear();
    Refresh();
}

void CRtfCtrl::OnTextChanged(wxCommandEvent& event)
{
    ForgetSearchText();
    event.Skip();
}

void CRtfCtrl::OnContentChanged(wxRichTextEvent& event)
{
    if (event.GetEventType() != wxEVT_RICHTEXT_STYLE_CHANGED)
        ForgetSearchText();
    // The marks belong to the text they were made for.
    ClearHighlights();
    event.Skip();
    if (event.GetEventType() == wxEVT_RICHTEXT_STYLE_CHANGED)
        return;
    // Web addresses are marked again once the change is done, not in the middle of the toolkit's work.
    long from = event.GetRange().GetStart(), to = event.GetRange().GetEnd() + 1;
    if (event.GetEventType() == wxEVT_RICHTEXT_BUFFER_RESET)
        from = to = -1;
    if (mDetectPending)
    {
        from = from < 0 || mDetectFrom < 0 ? -1 : std::min(from, mDetectFrom);
        to = to < 0 || mDetectTo < 0 ? -1 : std::max(to, mDetectTo);
    }
    mDetectFrom = from;
    mDetectTo = to;
    if (mDetectPending)
        return;
    mDetectPending = true;
    CallAfter(
        [this]
        {
            mDetectPending = false;
            DetectUrls(mDetectFrom, mDetectTo);
        });
}

void CRtfCtrl::DetectUrls(long from, long to)
{
    wxRichTextParagraphLayoutBox& box = GetBuffer();
    const long last = GetLastPosition();
    if (from < 0 || to < 0)
    {
        from = 0;
        to = last;
    }
    bool changed = false;
    // The paragraphs come in the order of their ranges: the walk starts at the first one the range
    // reaches, found from the nearer end, and stops after the last, so a key typed near the end of a
    // long text passes none of the paragraphs above it.
    wxRichTextObjectList::compatibility_iterator first = box.GetChildren().GetFirst();
    if (first && from > last / 2)
    {
        first = box.GetChildren().GetLast();
        while (first->GetPrevious() && first->GetPrevious()->GetData()->GetRange().GetEnd() >= from)
            first = first->GetPrevious();
    }
    for (auto node = first; node; node = node->GetNext())
    {
        wxRichTextObject* child = node->GetData();
        if (child->GetRange().GetStart() > to)
            break;
        auto* para = wxDynamicCast(child, wxRichTextParagraph);
        if (!para || para->GetRange().GetEnd() < from)
            continue;
        // The old marks go: each run gets its own colour and underline back.
        bool unmarked = false;
        for (wxRichTextObject* obj : para->GetChildren())
        {
            wxRichTextAttr& a = obj->GetAttributes();
            int32_t colour = kAutoColour;
            bool underline = false;
            if (!a.HasCharacterStyleName() ||
                !ParseDetectedUrlStyle(a.GetCharacterStyleName(), colour, underline))
                continue;
            a.SetURL(wxString());
            a.SetCharacterStyleName(wxString());
            a.SetFlags(a.GetFlags() &
                       ~(wxTEXT_ATTR_URL | wxTEXT_ATTR_CHARACTER_STYLE_NAME | wxTEXT_ATTR_TEXT_COLOUR));
            if (colour != kAutoColour)
                a.SetTextColour(wxColour((colour >> 16) & 255, (colour >> 8) & 255, colour & 255));
            a.SetFontUnderlined(underline);
            changed = unmarked = true;
        }
        // The runs that a mark split are one again.
        if (unmarked)
        {
            wxRichTextDrawingContext context(&GetBuffer());
            para->Defragment(context);
            // A merge keeps the first run's old range: the runs are placed anew before the marks below
            // look for their addresses by position.
            long end = 0;
            para->CalculateRange(para->GetRange().GetStart(), end);
        }
        if (!mUrlDetection)
            continue;
        // The paragraph's text, each object that is not text counting as many characters as it takes.
        const long start = para->GetRange().GetStart();
        std::wstring text;
        for (const wxRichTextObject* obj : para->GetChildren())
        {
            if (const auto* t = wxDynamicCast(obj, wxRichTextPlainText))
                text += t->GetText().ToStdWstring();
            else
                text.append(static_cast<size_t>(std::max(0L, obj->GetRange().GetLength())), L'\uFFFC');
        }
        auto blank = [](wchar_t c)
        { return std::iswspace(c) || c == L'\uFFFC' || c == L'<' || c == L'>' || c == L'"'; };
        for (size_t at = 0; at < text.size();)
        {
            while (at < text.size() && blank(text[at]))
                ++at;
            size_t end = at;
            while (end < text.size() && !blank(text[end]))
                ++end;
            // Every address begins with one of these (http, https, ftp, file, mailto, www).
            if (at < text.size() && !std::wcschr(L"hHfFmMwW", text[at]))
            {
                at = end;
                continue;
            }
            std::wstring word = text.substr(at, end - at);
            while (!word.empty() && std::wcschr(L".,;:!?)]'", word.back()))
                word.pop_back();
            const long first = start + static_cast<long>(at);
            const long after = first + static_cast<long>(word.size());
            at = end;
            if (!StartsUrl(word))
                continue;
            // A link of the document stays as it is.
            bool linked = false;
            for (const wxRichTextObject* obj : para->GetChildren())
            {
                const wxRichTextRange r = obj->GetRange();
                if (r.GetEnd() >= first && r.GetStart() < after && obj->GetAttributes().HasURL() &&
                    !obj->GetAttributes().GetURL().empty())
                    linked = true;
            }
            if (linked)
                continue;
            std::wstring address = word;
            if (address.compare(0, 4, L"www.") == 0 || address.compare(0, 4, L"WWW.") == 0)
                address = L"http://" + address;
            para->SplitAt(first);
            para->SplitAt(after);
            for (wxRichTextObject* obj : para->GetChildren())
            {
                const wxRichTextRange r = obj->GetRange();
                if (r.GetStart() < first || r.GetEnd() >= after || !wxDynamicCast(obj, wxRichTextPlainText))
                    continue;
                wxRichTextAttr& a = obj->GetAttributes();
                const int32_t own = a.HasTextColour() && a.GetTextColour().IsOk()
                                        ? (a.GetTextColour().Red() << 16) | (a.GetTextColour().Green() << 8) |
                                              a.GetTextColour().Blue()
                                        : kAutoColour;
                a.SetCharacterStyleName(
                    DetectedUrlStyleName(own, a.HasFontUnderlined() && a.GetFontUnderlined()));
                a.SetURL(address);
                a.SetTextColour(wxColour(0, 0, 255));
                a.SetFontUnderlined(true);
                changed = true;
            }
        }
    }
    if (!changed)
        return;
    box.UpdateRanges();
    box.Invalidate(wxRichTextRange(from, to));
    LayoutContent();
    Refresh();
}

void CRtfCtrl::DoLayoutBuffer(wxRichTextBuffer& buffer, wxDC& dc, wxRichTextDrawingContext& context,
                              const wxRect& rect, const wxRect& parentRect, int flags)
{
    ++mLayouts;
    CMeasuringDC measuring(dc);
    wxDC& use = measuring.IsOk() ? static_cast<wxDC&>(measuring) : dc;
    // Laying out all of a long text takes seconds: only what is on screen is, the rest has its size
    // guessed. A layout of a part (an edit, a slice, the toolkit's own of the visible part) goes its way.
    const bool all = buffer.GetInvalidRange() == wxRICHTEXT_ALL;
    if (&buffer != &GetBuffer() || !all || (flags & wxRICHTEXT_LAYOUT_SPECIFIED_RECT) ||
        buffer.GetOwnRange().GetEnd() <= GetDelayedLayoutThreshold())
    {
        wxRichTextCtrl::DoLayoutBuffer(buffer, use, context, rect, parentRect, flags);
        // A layout of everything leaves nothing guessed; one of the visible part leaves the rest as it was.
        if (&buffer == &GetBuffer() && all && !(flags & wxRICHTEXT_LAYOUT_SPECIFIED_RECT))
            mGuessed.clear();
        return;
    }
    // A text laid out anew for another width (the scroll bar came or went, the window was resized) keeps
    // what the view shows: the line at its top, or the end of the text when the view reached it. The
    // guesses above it differ from the heights they replace, so the same pixel would show another place.
    const int shownTop = GetUnscaledPoint(GetLogicalPoint(wxPoint(0, 0))).y;
    const int clientHeight = std::max(10, GetUnscaledSize(GetClientSize()).y);
    long keep = -1;
    int keepOffset = 0;
    bool keepEnd = false;
    if (shownTop > 0)
        if (const wxRichTextLine* line = buffer.GetLineAtYPosition(shownTop))
        {
            keep = line->GetAbsoluteRange().GetStart();
            keepOffset = shownTop - line->GetAbsolutePosition().y;
            // The box's own size is gone with the invalidation that asked for this layout.
            const wxRichTextObject* last = buffer.GetChildren().GetLast()->GetData();
            keepEnd = shownTop + clientHeight >= last->GetPosition().y + last->GetCachedSize().y;
        }
    GuessAll(use, rect);
    mGuessedWidth = rect.width;
    const wxRichTextObjectList& children = buffer.GetChildren();
    int top = shownTop;
    const wxRichTextParagraph* kept = keep >= 0 ? buffer.GetParagraphAtPosition(keep) : nullptr;
    if (keepEnd && !children.IsEmpty())
        top = std::max(0, children.GetLast()->GetData()->GetPosition().y +
                              children.GetLast()->GetData()->GetCachedSize().y - clientHeight);
    else if (kept)
        top = kept->GetPosition().y;
    const int bottom = top + 2 * clientHeight;
    size_t first = 0;
    for (const wxRichTextObject* child : children)
    {
        if (child->GetPosition().y + child->GetCachedSize().y > top)
            break;
        ++first;
    }
    // A guess too large leaves room on screen: the next paragraphs are laid out too.
    for (int round = 0; round < 8 && first < children.GetCount(); ++round)
    {
        size_t count = 0, last = first;
        long from = -1, to = -1;
        const auto firstNode = children.Item(first);
        const wxRichTextObject* lastLaid = nullptr;
        for (auto node = firstNode; node; node = node->GetNext(), ++last)
        {
            const wxRichTextObject* child = node->GetData();
            if (child->GetPosition().y > bottom && count > 0)
                break;
            if (from < 0)
                from = child->GetRange().GetStart();
            to = child->GetRange().GetEnd();
            mGuessed.erase(child);
            lastLaid = child;
            ++count;
        }
        if (count == 0)
            break;
        for (auto node = firstNode; node && node->GetData()->GetRange().GetStart() <= to; node = node->GetNext())
            node->GetData()->Invalidate(wxRICHTEXT_ALL);
        CInvalidRange::Set(buffer, wxRichTextRange(from, to));
        wxRichTextCtrl::DoLayoutBuffer(buffer, use, context, rect, parentRect, flags);
        if (last >= children.GetCount() || lastLaid->GetPosition().y + lastLaid->GetCachedSize().y > bottom)
            break;
        first = last;
    }
    if (keepEnd || kept)
    {
        // The scroll range first: a scroll past the old range's end would stop there.
        UpdateScrollRange();
        int unitX = 1, unitY = 1;
        GetScrollPixelsPerUnit(&unitX, &unitY);
        const wxRichTextLine* line = kept ? buffer.GetLineAtPosition(keep) : nullptr;
        if (unitY > 0 && keepEnd)
            Scroll(-1, (std::max(0, GetVirtualSize().y - GetClientSize().y) + unitY - 1) / unitY); // the range's end
        else if (unitY > 0 && line)
            Scroll(-1, (line->GetAbsolutePosition().y + std::min(keepOffset, line->GetSize().y) + unitY / 2) /
                           unitY);
    }
    mSliceFrom = 0;
    if (!mGuessed.empty())
        mLayoutTimer.StartOnce(1);
}

void CRtfCtrl::GuessAll(wxDC& dc, const wxRect& rect)
{
    // Every paragraph one line of its text's length at the average width of the control's font, so that
    // the scroll bar tells about how long the text is; nothing is measured.
    wxRichTextBuffer& buffer = GetBuffer();
    CInvalidRange::Set(buffer, wxRICHTEXT_NONE);
    mGuessed.clear();
    dc.SetFont(GetFont());
    const int lineHeight = std::max(1, dc.GetCharHeight());
    const int charWidth = std::max(1, dc.GetCharWidth());
    const int width = std::max(10, rect.width - 2 * kMarginX);
    const long perLine = std::max(1, width / charWidth);
    int y = rect.y + kMarginTop;
    for (wxRichTextObject* child : buffer.GetChildren())
    {
        auto* para = wxDynamicCast(child, wxRichTextParagraph);
        if (!para)
            continue;
        GuessParagraph(*para, wxPoint(rect.x + kMarginX, y), width, lineHeight, perLine);
        mGuessed.insert(para);
        y += para->GetCachedSize().y;
    }
}

void CRtfCtrl::GuessParagraph(wxRichTextParagraph& para, const wxPoint& at, int width, int lineHeight,
                              long perLine)
{
    const long length = std::max(1L, para.GetRange().GetLength());
    const wxSize size(width, lineHeight * static_cast<int>((length + perLine - 1) / perLine));
    para.ClearLines();
    wxRichTextLine* line = para.AllocateLine(0);
    line->SetRange(0, length - 1);
    line->SetPosition(wxPoint(0, 0));
    line->SetSize(size);
    line->SetDescent(0);
    para.SetPosition(at);
    para.SetCachedSize(size);
    para.SetMinSize(size);
    para.SetMaxSize(size);
}

size_t CRtfCtrl::LayOutGuessed(wxRichTextObjectList::compatibility_iterator first, size_t limit, int bottom)
{
    wxRichTextBuffer& buffer = GetBuffer();
    // The text laid out so far was for another width (the scroll bar came, the window was resized): it
    // is all guessed again for this one, what is on screen laid out.
    if (std::max(10, GetUnscaledSize(GetClientSize()).x) != mGuessedWidth)
    {
        ApplyPendingMove();
        buffer.Invalidate(wxRICHTEXT_ALL);
        LayoutContent();
        Refresh(false);
        return 0;
    }
    // A change waiting for its layout goes first, the toolkit's way; it may merge or drop objects, so the
    // caller picks its paragraphs again after it.
    if (buffer.IsDirty())
    {
        ApplyPendingMove();
        LayoutContent();
        return 0;
    }
    const wxRichTextObjectList& children = buffer.GetChildren();
    std::vector<wxRichTextObject*> paragraphs;
    wxRichTextObjectList::compatibility_iterator firstLaid, after;
    for (auto node = first; node && paragraphs.size() < limit; node = node->GetNext())
    {
        wxRichTextObject* child = node->GetData();
        if (bottom >= 0 && child->GetPosition().y > bottom)
            break;
        if (mGuessed.erase(child) == 0)
        {
            if (!paragraphs.empty())
                break; // the paragraphs of one layout are next to each other
            continue;
        }
        if (paragraphs.empty())
            firstLaid = node;
        paragraphs.push_back(child);
        after = node->GetNext();
    }
    // Places left off by the pass before are right again unless this pass goes on from the first of them.
    if (mPendingFrom && (paragraphs.empty() || firstLaid != mPendingFrom || buffer.GetFloatingObjectCount() != 0))
        ApplyPendingMove();
    if (paragraphs.empty())
        return 0;
    const int oldEnd = paragraphs.back()->GetPosition().y + paragraphs.back()->GetCachedSize().y;
    const int viewTop = GetUnscaledPoint(GetLogicalPoint(wxPoint(0, 0))).y;
    const int viewBottom = viewTop + GetUnscaledSize(GetClientSize()).y;
    // What is on screen is drawn again when these paragraphs are, or when they moved what comes after them.
    const auto refresh = [&]
    {
        const wxRichTextObject* last = paragraphs.back();
        const int newEnd = last->GetPosition().y + last->GetCachedSize().y;
        if (!IsFrozen() && paragraphs.front()->GetPosition().y <= viewBottom &&
            (newEnd >= viewTop || newEnd != oldEnd))
            Refresh(false);
    };
    // The slice is laid out where the paragraph before it ends, as an edit is, and the paragraphs after it
    // are moved once by what its height changed: the toolkit's layout of the box would walk, tidy the
    // marks of and move every paragraph of the text at each slice, which made a long text's layout grow
    // with the square of its length.
    if (buffer.GetFloatingObjectCount() == 0)
    {
        std::vector<wxRichTextParagraph*> laid;
        for (wxRichTextObject* child : paragraphs)
            if (auto* para = wxDynamicCast(child, wxRichTextParagraph))
                laid.push_back(para);
        if (laid.size() == paragraphs.size())
        {
            wxClientDC dc(this);
            PrepareDC(dc);
            dc.SetFont(GetFont());
            dc.SetUserScale(GetScale(), GetScale());
            wxRichTextDrawingContext context(&buffer);
            wxRect space(GetUnscaledSize(GetClientSize()));
            space.width = std::max(10, space.width);
            space.height = std::max(10, space.height);
            for (wxRichTextParagraph* para : laid)
                para->Invalidate(wxRICHTEXT_ALL);
            const bool done = LayOutInPlace(laid, firstLaid->GetPrevious(), after, dc, context, space, mInSlice);
            if (!done)
                ApplyPendingMove();
            for (wxRichTextParagraph* para : laid)
                para->Invalidate(wxRICHTEXT_NONE);
            dc.SetUserScale(1.0, 1.0);
            if (done)
            {
                CInvalidRange::Set(buffer, wxRICHTEXT_NONE);
                refresh();
                return paragraphs.size();
            }
        }
    }
    // Only these paragraphs are laid out, the ones after them move: the toolkit's own layout would first
    // tidy and renumber the whole text, which has not changed.
    const wxRichTextRange range(paragraphs.front()->GetRange().GetStart(),
                                paragraphs.back()->GetRange().GetEnd());
    for (wxRichTextObject* para : paragraphs)
        para->Invalidate(wxRICHTEXT_ALL);
    CInvalidRange::Set(buffer, range);
    // The toolkit would move every paragraph after these, down to their words; the guessed ones are
    // left out of its layout and only given their new places below.
    std::vector<wxRichTextObject*> hidden;
    for (auto node = after; node; node = node->GetNext())
        if (node->GetData()->IsShown() && mGuessed.count(node->GetData()))
        {
            node->GetData()->Show(false);
            hidden.push_back(node->GetData());
        }
    {
        wxClientDC dc(this);
        PrepareDC(dc);
        dc.SetFont(GetFont());
        dc.SetUserScale(GetScale(), GetScale());
        wxRichTextDrawingContext context(&buffer);
        wxRect space(GetUnscaledSize(GetClientSize()));
        space.width = std::max(10, space.width);
        space.height = std::max(10, space.height);
        DoLayoutBuffer(buffer, dc, context, space, space,
                       wxRICHTEXT_FIXED_WIDTH | wxRICHTEXT_VARIABLE_HEIGHT);
    }
    CInvalidRange::Set(buffer, wxRICHTEXT_NONE);
    if (!hidden.empty())
    {
        for (wxRichTextObject* obj : hidden)
            obj->Show(true);
        // Where the toolkit ended the box: after the last paragraph it did not leave out.
        const wxRichTextObject* lastShown = paragraphs.back();
        for (auto node = after; node; node = node->GetNext())
            if (!mGuessed.count(node->GetData()))
                lastShown = node->GetData();
        const int shownBottom = lastShown->GetPosition().y + lastShown->GetCachedSize().y;
        int y = paragraphs.back()->GetPosition().y + paragraphs.back()->GetCachedSize().y;
        for (auto node = after; node; node = node->GetNext())
        {
            wxRichTextObject* child = node->GetData();
            const wxPoint place(child->GetPosition().x, y);
            if (child->GetPosition() != place)
            {
                if (mGuessed.count(child))
                    child->SetPosition(place);
                else
                    child->Move(place);
            }
            y += child->GetCachedSize().y;
        }
        // The box ends where its last paragraph does now, with the room it keeps below.
        const wxRichTextObject* last = children.GetLast()->GetData();
        wxSize size = buffer.GetCachedSize();
        size.y += last->GetPosition().y + last->GetCachedSize().y - shownBottom;
        buffer.SetCachedSize(size);
    }
    refresh();
    return paragraphs.size();
}

void CRtfCtrl::UpdateScrollRange()
{
    SetupScrollbars();
    mScrollRangeSet = wxGetLocalTimeMillis();
    mScrollRangeStale = false;
}

void CRtfCtrl::OnLayoutSlice(wxTimerEvent&)
{
    if (mGuessed.empty())
    {
        // The last paragraphs were laid out as they came into sight.
        if (mScrollRangeStale)
            UpdateScrollRange();
        return;
    }
    const wxRichTextObjectList& children = GetBuffer().GetChildren();
    // What is on screen stays where it is while the text above it gets its true height.
    const int top = GetUnscaledPoint(GetLogicalPoint(wxPoint(0, 0))).y;
    long topPosition = -1;
    int topOffset = 0;
    // A view that reaches the end of the text stays at the end (Ctrl+End put it there): kept by its top
    // line, the rounding to whole scroll steps could leave the last line partly below the view.
    bool atEnd = false;
    if (top > 0)
        if (const wxRichTextLine* line = GetBuffer().GetLineAtYPosition(top))
        {
            topPosition = line->GetAbsoluteRange().GetStart();
            topOffset = top - line->GetAbsolutePosition().y;
            const wxRichTextObject* last = children.GetLast()->GetData();
            atEnd = top + GetUnscaledSize(GetClientSize()).y >= last->GetPosition().y + last->GetCachedSize().y;
        }
    const wxLongLong start = wxGetLocalTimeMillis();
    size_t& limit = mSliceLimit;
    mInSlice = true;
    while (!mGuessed.empty() && (wxGetLocalTimeMillis() - start).GetValue() < kLayoutSliceMs)
    {
        if (GetBuffer().IsDirty())
        {
            ApplyPendingMove();
            LayoutContent();
        }
        // The slices' place kept from the pass before; found again by its index from the list's head only
        // after another layout (an edit may have taken its node away).
        wxRichTextObjectList::compatibility_iterator node;
        if (mSliceNode && mSliceNodeIndex == mSliceFrom && mSliceNodeLayouts == mLayouts &&
            mSliceNodeCount == children.GetCount())
            node = mSliceNode;
        else if (mSliceFrom < children.GetCount())
            node = children.Item(mSliceFrom);
        mSliceNode = nullptr;
        while (node && !mGuessed.count(node->GetData()))
        {
            node = node->GetNext();
            ++mSliceFrom;
        }
        if (!node)
        {
            // Edits took some away or moved them before the slices' place: once more from the start.
            mSliceFrom = 0;
            bool any = false;
            for (const wxRichTextObject* child : children)
                any = any || mGuessed.count(child);
            if (!any)
                mGuessed.clear();
            continue;
        }
        const wxLongLong before = wxGetLocalTimeMillis();
        const uint64_t layouts = mLayouts;
        const size_t laid = LayOutGuessed(node, limit, -1);
        mSliceFrom += laid;
        if (laid > 0 && layouts == mLayouts)
        {
            // Only the slice's own paragraphs were laid out: the list is as it was, the walk on to the next
            // place is as long as the slice.
            for (size_t i = 0; i < laid && node; ++i)
                node = node->GetNext();
            mSliceNode = node;
            mSliceNodeIndex = mSliceFrom;
            mSliceNodeLayouts = mLayouts;
            mSliceNodeCount = children.GetCount();
        }
        const long took = (wxGetLocalTimeMillis() - before).GetValue();
        // The next pass sized to take about a slice; each pass also gives every paragraph after it its new
        // place, so a pass never shrinks below what makes that worth it.
        limit = std::clamp<size_t>(laid * kLayoutSliceMs / std::max(1L, took), 64, 4096);
    }
    mInSlice = false;
    ApplyPendingMove();
    // The scroll range. A change of it has the window system draw the whole view again, which takes about
    // as long as a slice: while the slices change only the text below the view, the range follows them a
    // few times a second. It is set at once before the view is kept in place (a scroll to a place past
    // the old range's end, the text above having grown, would stop at that end), when the layout is
    // done, and before a scroll to a position (LayOutAround).
    const wxLongLong now = wxGetLocalTimeMillis();
    if (topPosition >= 0 || mGuessed.empty() || (now - mScrollRangeSet).GetValue() >= kScrollRangeMs)
        UpdateScrollRange();
    else
        mScrollRangeStale = true;
    int unitX = 1, unitY = 1;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    if (atEnd && unitY > 0)
    {
        // The last scroll step of the range, as the range is set.
        const int range = GetVirtualSize().y;
        Scroll(-1, (std::max(0, range - GetClientSize().y) + unitY - 1) / unitY);
    }
    else if (topPosition >= 0)
        if (const wxRichTextLine* line = GetBuffer().GetLineAtPosition(topPosition))
        {
            const int want = line->GetAbsolutePosition().y + topOffset;
            // Against where the view is now: a layout of the whole text for another width during the
            // passes has moved it already.
            if (unitY > 0 && want != GetUnscaledPoint(GetLogicalPoint(wxPoint(0, 0))).y)
                Scroll(-1, (want + unitY / 2) / unitY);
        }
    if (!mGuessed.empty())
        mLayoutTimer.StartOnce(1);
}

void CRtfCtrl::OnPaint(wxPaintEvent& event)
{
    // Paragraphs that come into sight are laid out before they are drawn.
    if (!mGuessed.empty())
    {
        if (GetBuffer().IsDirty())
            LayoutContent();
        const wxRichTextObjectList& children = GetBuffer().GetChildren();
        const int top = GetUnscaledPoint(GetLogicalPoint(wxPoint(0, 0))).y;
        const int bottom = top + std::max(10, GetUnscaledSize(GetClientSize()).y);
        auto node = children.GetFirst();
        while (node && node->GetData()->GetPosition().y + node->GetData()->GetCachedSize().y <= top)
            node = node->GetNext();
        while (node && node->GetData()->GetPosition().y <= bottom)
        {
            if (!mGuessed.count(node->GetData()))
            {
                node = node->GetNext();
                continue;
            }
            const size_t laid = LayOutGuessed(node, children.GetCount(), bottom);
            if (laid == 0)
                break;
            for (size_t i = 0; i < laid && node; ++i)
                node = node->GetNext();
        }
    }
    // The toolkit's paint, with its drawing of the box left to DrawShownParagraphs; whatever it does, the
    // box is shown again afterwards.
    mDrawShownOnly = true;
    wxRichTextCtrl::OnPaint(event);
    mDrawShownOnly = false;
    if (mBoxHiddenForPaint)
    {
        GetBuffer().Show(true);
        mBoxHiddenForPaint = false;
    }
}

void CRtfCtrl::PaintAboveContent(wxDC& dc)
{
    if (mBoxHiddenForPaint)
    {
        GetBuffer().Show(true);
        mBoxHiddenForPaint = false;
        DrawShownParagraphs(dc);
    }
    wxRichTextCtrl::PaintAboveContent(dc);
}

void CRtfCtrl::DrawShownParagraphs(wxDC& dc)
{
    // What the toolkit's drawing of the top box does, with the same clipping, scale, flags and drawing
    // context, for the paragraphs that meet the update region only. The paragraphs lie one below the
    // other, so those above it are passed by from the nearer end of the text, not walked from the first.
    wxRichTextBuffer& buffer = GetBuffer();
    wxRect clip(GetUnscaledSize(GetClientSize()));
    clip.x += buffer.GetLeftMargin();
    clip.y += buffer.GetTopMargin();
    clip.width -= buffer.GetLeftMargin() + buffer.GetRightMargin();
    clip.height -= buffer.GetTopMargin() + buffer.GetBottomMargin();
    clip = GetScaledRect(clip);
    clip.SetPosition(GetLogicalPoint(clip.GetPosition()));
    double scaleX = 1.0, scaleY = 1.0;
    dc.GetUserScale(&scaleX, &scaleY);
    dc.SetUserScale(1.0, 1.0);
    dc.SetClippingRegion(clip);
    dc.SetUserScale(scaleX, scaleY);

    wxRect area(GetUpdateRegion().GetBox());
    area.SetPosition(GetUnscaledPoint(GetLogicalPoint(area.GetPosition())));
    area.SetSize(GetUnscaledSize(area.GetSize()));
    int style = 0;
    if ((GetExtraStyle() & wxRICHTEXT_EX_NO_GUIDELINES) == 0)
        style |= wxRICHTEXT_DRAW_GUIDELINES;
    const wxRichTextRange range = buffer.GetOwnRange();
    const wxRichTextSelection& selection = GetSelection();
    wxRichTextDrawingContext context(&buffer);
    context.SetLayingOut(false);

    // The box's own background and border (no guide lines at the top), then its floating objects.
    wxRichTextAttr attr(buffer.GetAttributes());
    buffer.AdjustAttributes(attr, context);
    wxRichTextObject::DrawBoxAttributes(dc, &buffer, attr, wxRect(buffer.GetPosition(), buffer.GetCachedSize()),
                                        buffer.GetParent() ? style : style & ~wxRICHTEXT_DRAW_GUIDELINES,
                                        &buffer);
    if (wxRichTextBuffer::GetFloatingLayoutMode())
        buffer.DrawFloats(dc, context, range, selection, area, 0, style);

    const wxRichTextObjectList& children = buffer.GetChildren();
    auto node = children.GetFirst();
    const auto last = children.GetLast();
    if (last && area.GetTop() > (last->GetData()->GetPosition().y + last->GetData()->GetCachedSize().y) / 2)
    {
        // Back from the end to the first paragraph that does not end above the area.
        node = last;
        for (auto previous = node->GetPrevious(); previous; previous = node->GetPrevious())
        {
            const wxRichTextObject* child = previous->GetData();
            if (child && child->IsShown() &&
                wxRect(child->GetPosition(), child->GetCachedSize()).GetBottom() < area.GetTop())
                break;
            node = previous;
        }
    }
    for (; node; node = node->GetNext())
    {
        wxRichTextObject* child = node->GetData();
        if (!child || !child->IsShown() || child->GetRange().IsOutside(range))
            continue;
        const wxRect childRect(child->GetPosition(), child->GetCachedSize());
        if (childRect.GetTop() > area.GetBottom())
            break;
        if (childRect.GetBottom() < area.GetTop())
            continue;
        child->Draw(dc, context, child->IsTopLevel() ? child->GetOwnRange() : range, selection, area, 0, style);
    }
    dc.DestroyClippingRegion();
}

void CRtfCtrl::PositionCaret(wxRichTextParagraphLayoutBox* container)
{
    if (!container)
        container = GetFocusObject();
    wxRect caretRect;
    if (!GetCaret() || container != &GetBuffer() || !CaretBoxAt(GetCaretPosition(), caretRect))
    {
        wxRichTextCtrl::PositionCaret(container);
        return;
    }
    // From here as the toolkit places it: kept out of the top and bottom margins.
    const int topMargin = static_cast<int>(0.5 + GetScale() * GetBuffer().GetTopMargin());
    const int bottomMargin = static_cast<int>(0.5 + GetScale() * GetBuffer().GetBottomMargin());
    wxSize size = caretRect.GetSize();
    wxPoint pt = GetPhysicalPoint(caretRect.GetPosition());
    wxCaret* caret = GetCaret();
    if (caret->GetPosition() == pt && caret->GetSize() == size)
        return;
    caret->Hide();
    if (caret->GetSize() != size)
        caret->SetSize(size);
    const int clientHeight = GetClientSize().y;
    if (pt.y + size.y <= topMargin || pt.y >= clientHeight - bottomMargin)
        pt = wxPoint(-200, -200);
    else if (pt.y < topMargin && pt.y + size.y > topMargin)
    {
        size.y -= topMargin - pt.y;
        if (size.y > 0)
        {
            pt.y = topMargin;
            caret->SetSize(size);
        }
    }
    else if (pt.y < clientHeight - bottomMargin && pt.y + size.y > clientHeight - bottomMargin)
    {
        size.y = clientHeight - bottomMargin - pt.y;
        caret->SetSize(size);
    }
    caret->Move(pt);
    caret->Show();
}

bool CRtfCtrl::CaretBoxAt(long position, wxRect& rect)
{
    const wxRichTextObjectList& children = GetBuffer().GetChildren();
    if (children.IsEmpty())
        return false;
    wxRichTextObjectList::compatibility_iterator node;
    if (position > children.GetLast()->GetData()->GetRange().GetEnd() / 2)
    {
        node = children.GetLast();
        while (node && node->GetData()->GetRange().GetStart() > position)
            node = node->GetPrevious();
    }
    else
    {
        node = children.GetFirst();
        while (node && node->GetData()->GetRange().GetEnd() < position)
            node = node->GetNext();
    }
    if (!node)
        return false;
    wxClientDC dc(this);
    PrepareDC(dc);
    dc.SetUserScale(GetScale(), GetScale());
    dc.SetFont(GetFont());
    wxRichTextDrawingContext context(&GetBuffer());
    // The toolkit takes the first paragraph that knows the position; the one before is asked first, as
    // it would be.
    const wxRichTextObjectList::compatibility_iterator stop = node->GetNext();
    wxRichTextObjectList::compatibility_iterator n = node->GetPrevious();
    for (n = n ? n : node; n && n != stop; n = n->GetNext())
    {
        wxPoint pt;
        int height = 0;
        if (n->GetData()->FindPosition(dc, context, position, pt, &height, GetCaretAtLineStart()))
        {
            if (height == 0)
                height = dc.GetCharHeight();
            rect = wxRect(pt, wxSize(wxRICHTEXT_DEFAULT_CARET_WIDTH, height));
            return true;
        }
    }
    return false;
}

void CRtfCtrl::LayOutAround(long position)
{
    if (mGuessed.empty())
        return;
    if (GetBuffer().IsDirty())
        LayoutContent();
    const wxRichTextParagraph* para = GetBuffer().GetParagraphAtPosition(position);
    const wxRichTextObjectList& children = GetBuffer().GetChildren();
    wxRichTextObjectList::compatibility_iterator node;
    if (para)
        node = children.Find(const_cast<wxRichTextParagraph*>(para));
    if (!node)
        return;
    // The screens above it too: laid out once it is shown, they would push it out of sight.
    size_t count = 1;
    int room = 2 * std::max(10, GetUnscaledSize(GetClientSize()).y);
    while (node->GetPrevious() && room > 0)
    {
        node = node->GetPrevious();
        room -= node->GetData()->GetCachedSize().y;
        ++count;
    }
    bool laidAny = false;
    while (node && count > 0 && !mGuessed.empty())
    {
        size_t laid = 1;
        if (mGuessed.count(node->GetData()))
        {
            // None laid: the text was laid out anew for another width, its paragraphs guessed again.
            laid = LayOutGuessed(node, count, -1);
            if (laid == 0)
                break;
            laidAny = true;
        }
        for (; laid > 0 && node; --laid, --count)
            node = node->GetNext();
    }
    if (laidAny || mScrollRangeStale)
        UpdateScrollRange(); // the text grew or shrank: the scroll range reaches the position again
}

void CRtfCtrl::ShowPosition(long position)
{
    LayOutAround(position);
    wxRichTextCtrl::ShowPosition(position);
}

bool CRtfCtrl::ScrollIntoView(long position, int keyCode)
{
    // The keys that move the caret far (Ctrl+End, Ctrl+Home, page keys) scroll to where its line is: it
    // must be laid out there first, or the view lands where its guessed place was.
    LayOutAround(position);
    // A caret whose line is wholly in view scrolls nothing; the toolkit would find that line by asking
    // every paragraph from the first, at every key. Its bounds are the toolkit's: the top margin above
    // and the bottom margin below, which it also keeps above the line when going up.
    wxRect box;
    if (!HasFlag(wxRE_CENTRE_CARET) && GetFocusObject() == &GetBuffer() && CaretBoxAt(position, box))
    {
        int unitX = 1, unitY = 1;
        GetScrollPixelsPerUnit(&unitX, &unitY);
        const int startY = GetViewStart().y * unitY;
        box = GetScaledRect(box);
        const int topMargin = static_cast<int>(0.5 + GetScale() * GetBuffer().GetTopMargin());
        const int bottomMargin = static_cast<int>(0.5 + GetScale() * GetBuffer().GetBottomMargin());
        if (box.y >= startY + std::max(topMargin, bottomMargin) &&
            box.y + box.height <= startY + GetClientSize().y - bottomMargin)
        {
            PositionCaret();
            return false;
        }
    }
    return wxRichTextCtrl::ScrollIntoView(position, keyCode);
}

bool CRtfCtrl::LayoutContent(bool onlyVisibleRect)
{
    ++mLayouts;
    wxRichTextBuffer& buffer = GetBuffer();
    const wxRichTextRange invalid = buffer.GetInvalidRange();
    // A layout of the visible part, of everything, or with floating objects (which reach into other
    // paragraphs) goes the toolkit's way.
    if (onlyVisibleRect || !buffer.IsDirty() || invalid == wxRICHTEXT_ALL || invalid.GetStart() < 0 ||
        invalid.GetEnd() < invalid.GetStart() || buffer.GetFloatingObjectCount() > 0)
        return wxRichTextCtrl::LayoutContent(onlyVisibleRect);
    // The paragraphs of the change, the one before them and the first one after, found by one walk from
    // the nearer end of the text that stops at them: a key typed near the end of a long text would
    // otherwise pass every paragraph above it.
    std::vector<wxRichTextParagraph*> touched;
    wxRichTextObjectList::compatibility_iterator previous, after;
    const wxRichTextObjectList& children = buffer.GetChildren();
    const bool fromTheEnd =
        !children.IsEmpty() && invalid.GetStart() > children.GetLast()->GetData()->GetRange().GetEnd() / 2;
    if (fromTheEnd)
    {
        auto node = children.GetLast();
        for (; node && node->GetData()->GetRange().GetStart() > invalid.GetEnd(); node = node->GetPrevious())
            after = node;
        for (; node; node = node->GetPrevious())
        {
            wxRichTextObject* child = node->GetData();
            auto* para = wxDynamicCast(child, wxRichTextParagraph);
            if (para && !child->GetRange().IsOutside(invalid))
                touched.push_back(para);
            else if (touched.empty())
                return wxRichTextCtrl::LayoutContent(onlyVisibleRect); // not one run of paragraphs
            else
            {
                // The one before them; one among those before it that the change reaches too would
                // split the run.
                previous = node;
                for (auto n = node->GetPrevious(); n && !n->GetData()->GetRange().IsOutside(invalid);
                     n = n->GetPrevious())
                    if (wxDynamicCast(n->GetData(), wxRichTextParagraph))
                        return wxRichTextCtrl::LayoutContent(onlyVisibleRect);
                break;
            }
        }
        std::reverse(touched.begin(), touched.end());
    }
    else
        for (auto node = children.GetFirst(); node; node = node->GetNext())
        {
            wxRichTextObject* child = node->GetData();
            if (child->GetRange().GetStart() > invalid.GetEnd())
            {
                after = node;
                break;
            }
            auto* para = wxDynamicCast(child, wxRichTextParagraph);
            if (para && !child->GetRange().IsOutside(invalid))
                touched.push_back(para);
            else if (touched.empty())
                previous = node;
            else
                return wxRichTextCtrl::LayoutContent(onlyVisibleRect); // not one run of paragraphs
        }
    if (touched.empty())
        return wxRichTextCtrl::LayoutContent(onlyVisibleRect);
    wxRect space(GetUnscaledSize(GetClientSize()));
    space.width = std::max(1, space.width == 0 ? 10 : space.width);
    space.height = std::max(1, space.height == 0 ? 10 : space.height);
    wxClientDC dc(this);
    PrepareDC(dc);
    dc.SetFont(GetFont());
    dc.SetUserScale(GetScale(), GetScale());
    wxRichTextDrawingContext context(&buffer);
    bool renumber = false;
    for (wxRichTextParagraph* para : touched)
    {
        // Runs the change left side by side with the same format become one again; their places in
        // the text are counted anew, which keeps the paragraph's own length.
        para->Defragment(context);
        const wxRichTextRange before = para->GetRange();
        long end = before.GetStart();
        para->CalculateRange(before.GetStart(), end);
        renumber = renumber || para->GetRange() != before;
    }
    // The edit has numbered the text already; only a paragraph whose length the tidying changed (never
    // seen) has the rest follow it.
    if (renumber)
        buffer.UpdateRanges();
    if (!LayOutInPlace(touched, previous, after, dc, context, space))
    {
        for (wxRichTextParagraph* para : touched)
            para->Invalidate(wxRICHTEXT_ALL);
        CInvalidRange::Set(buffer, wxRichTextRange(touched.front()->GetRange().GetStart(),
                                                   touched.back()->GetRange().GetEnd()));
        DoLayoutBuffer(buffer, dc, context, space, space, wxRICHTEXT_FIXED_WIDTH | wxRICHTEXT_VARIABLE_HEIGHT);
    }
    for (wxRichTextParagraph* para : touched)
        para->Invalidate(wxRICHTEXT_NONE);
    CInvalidRange::Set(buffer, wxRICHTEXT_NONE);
    dc.SetUserScale(1.0, 1.0);
    if (!IsFrozen())
        SetupScrollbars();
    return true;
}

bool CRtfCtrl::LayOutInPlace(const std::vector<wxRichTextParagraph*>& paragraphs,
                             wxRichTextObjectList::compatibility_iterator previous,
                             wxRichTextObjectList::compatibility_iterator after, wxDC& dc,
                             wxRichTextDrawingContext& context, const wxRect& space, bool mayDefer)
{
    wxRichTextBuffer& buffer = GetBuffer();
    // What the toolkit's layout of the box does around its paragraphs, for a box that is not aligned
    // vertically: the paragraphs go where the one before them ends, at the box's width.
    wxRichTextAttr attr(buffer.GetAttributes());
    buffer.AdjustAttributes(attr, context);
    if ((attr.GetTextBoxAttr().HasVerticalAlignment() &&
         attr.GetTextBoxAttr().GetVerticalAlignment() > wxTEXT_BOX_ATTR_VERTICAL_ALIGNMENT_TOP) ||
        buffer.GetPosition() != space.GetPosition() || buffer.GetChildren().IsEmpty())
        return false;
    // The paragraphs the edit made next to them (the second half of a split one) were never laid out:
    // they go with them.
    std::vector<wxRichTextParagraph*> laid = paragraphs;
    for (; after; after = after->GetNext())
    {
        auto* para = wxDynamicCast(after->GetData(), wxRichTextParagraph);
        if (!para || !para->GetLines().empty() || mGuessed.count(para))
            break;
        laid.push_back(para);
    }
    CMeasuringDC measuring(dc);
    wxDC& use = measuring.IsOk() ? static_cast<wxDC&>(measuring) : dc;
    wxRect available = buffer.GetAvailableContentArea(use, context, space);
    attr.GetTextBoxAttr().GetWidth().SetValue(space.GetWidth(), wxTEXT_ATTR_UNITS_PIXELS);
    // A paragraph as wide as the box or wider may change the box's width: left to the toolkit, as a
    // paragraph still waiting for the slices is, or one after a paragraph that has no place yet.
    for (const wxRichTextParagraph* para : laid)
        if (para->GetCachedSize().x > available.width || mGuessed.count(para))
            return false;
    if (previous)
    {
        const auto* before = wxDynamicCast(previous->GetData(), wxRichTextParagraph);
        if (!before || before->GetLines().empty())
            return false;
        available.y = before->GetPosition().y + before->GetCachedSize().y;
    }
    const wxRichTextObject* lastChild = buffer.GetChildren().GetLast()->GetData();
    context.SetLayingOut(true);
    // The widths each paragraph had before this layout: the box's widths follow from them and the new ones.
    std::vector<std::array<int, 6>> widths;
    const auto layOut = [&](wxRichTextParagraph& para)
    {
        widths.push_back({para.GetCachedSize().x, para.GetMinSize().x, para.GetMaxSize().x, 0, 0, 0});
        para.LayoutToBestSize(use, context, &buffer, attr, para.GetAttributes(), available, space,
                              wxRICHTEXT_VARIABLE_HEIGHT);
        available.y += para.GetCachedSize().y;
        widths.back()[3] = para.GetCachedSize().x;
        widths.back()[4] = para.GetMinSize().x;
        widths.back()[5] = para.GetMaxSize().x;
    };
    for (wxRichTextParagraph* para : laid)
        layOut(*para);
    bool wide = false;
    for (const wxRichTextParagraph* para : laid)
        wide = wide || para->GetCachedSize().x > available.width;
    // The paragraphs after them move only when the height changed (a new line, one line fewer); one
    // among them never laid out is laid out where it comes, as the toolkit does. Between the passes of one
    // slice event they are moved once, later, when none of them can be waiting for its layout.
    // Places the pass before left off start at this pass's first paragraph (LayOutGuessed moved them
    // otherwise): from here on they follow from this pass alone.
    int lastShift = 0;
    mPendingFrom = wxRichTextObjectList::compatibility_iterator();
    mPendingDelta = 0;
    if (after && mayDefer && mWalkedLayouts == mLayouts)
    {
        lastShift = available.y - after->GetData()->GetPosition().y;
        mPendingFrom = lastShift != 0 ? after : wxRichTextObjectList::compatibility_iterator();
        mPendingDelta = lastShift;
    }
    else if (after && available.y != after->GetData()->GetPosition().y)
    {
        for (auto node = after; node; node = node->GetNext())
        {
            wxRichTextObject* child = node->GetData();
            auto* para = wxDynamicCast(child, wxRichTextParagraph);
            if (para && para->GetLines().empty() && !mGuessed.count(para))
            {
                layOut(*para);
                wide = wide || para->GetCachedSize().x > available.width;
                continue;
            }
            const wxPoint place(child->GetPosition().x, available.y);
            if (mGuessed.count(child))
                child->SetPosition(place);
            else if (child->GetPosition() != place)
                child->Move(place);
            available.y += child->GetCachedSize().y;
        }
        mWalkedLayouts = mLayouts;
    }
    context.SetLayingOut(false);
    if (wide)
        return false;
    // The box's sizes, as its layout makes them: the edit took them away. Only the widths are read from
    // each paragraph. Those of the pass before are kept while no other layout or edit ran since: they grow
    // with the paragraphs laid out here, and only a paragraph that was the widest and shrank has every
    // paragraph read again. A walk of all of them at each slice made a long text's layout grow with the
    // square of its length.
    const size_t count = buffer.GetChildren().GetCount();
    std::array<int, 3> most{0, 0, 0};
    bool kept = mBoxWidths.valid && mBoxWidths.layouts == mLayouts && mBoxWidths.count == count &&
                mBoxWidths.cached == buffer.GetCachedSize() && mBoxWidths.minSize == buffer.GetMinSize() &&
                mBoxWidths.maxSize == buffer.GetMaxSize();
    if (kept)
    {
        most = mBoxWidths.most;
        for (const auto& w : widths)
            for (size_t i = 0; i < 3; ++i)
            {
                if (w[i] >= most[i] && w[i + 3] < w[i])
                    kept = false;
                most[i] = std::max(most[i], w[i + 3]);
            }
    }
    if (!kept)
    {
        most = {0, 0, 0};
        for (const wxRichTextObject* child : buffer.GetChildren())
        {
            most[0] = std::max(most[0], child->GetCachedSize().x);
            most[1] = std::max(most[1], child->GetMinSize().x);
            most[2] = std::max(most[2], child->GetMaxSize().x);
        }
    }
    int maxWidth = most[0], maxMinWidth = most[1], maxMaxWidth = most[2];
    int leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;
    wxRichTextObject::GetTotalMargin(use, &buffer, attr, leftMargin, rightMargin, topMargin, bottomMargin);
    const int maxHeight = lastChild->GetPosition().y + lastShift - (buffer.GetPosition().y + topMargin) +
                          lastChild->GetCachedSize().y;
    if (attr.GetTextBoxAttr().GetSize().GetWidth().IsValid())
    {
        const wxRect r = wxRichTextObject::AdjustAvailableSpace(use, &buffer, wxRichTextAttr(), attr, space, space);
        const int w = r.GetWidth() - leftMargin - rightMargin;
        maxWidth = std::max(maxWidth, w);
        maxMaxWidth = std::max(maxMaxWidth, w);
    }
    const auto outer = [&](int width)
    {
        wxRect marginRect, borderRect, contentRect(0, 0, width, maxHeight), paddingRect, outlineRect;
        wxRichTextObject::GetBoxRects(use, &buffer, attr, marginRect, borderRect, contentRect, paddingRect,
                                      outlineRect);
        return marginRect.GetSize();
    };
    buffer.SetCachedSize(outer(maxWidth));
    buffer.SetMaxSize(outer(maxMaxWidth));
    buffer.SetMinSize(outer(maxMinWidth));
    mBoxWidths.valid = true;
    mBoxWidths.layouts = mLayouts;
    mBoxWidths.count = count;
    mBoxWidths.most = most;
    mBoxWidths.cached = buffer.GetCachedSize();
    mBoxWidths.minSize = buffer.GetMinSize();
    mBoxWidths.maxSize = buffer.GetMaxSize();
    return true;
}

void CRtfCtrl::ApplyPendingMove()
{
    if (!mPendingFrom)
        return;
    const int delta = mPendingDelta;
    auto node = mPendingFrom;
    mPendingFrom = wxRichTextObjectList::compatibility_iterator();
    mPendingDelta = 0;
    for (; node; node = node->GetNext())
    {
        wxRichTextObject* child = node->GetData();
        const wxPoint place(child->GetPosition().x, child->GetPosition().y + delta);
        if (mGuessed.count(child))
            child->SetPosition(place);
        else
            child->Move(place);
    }
}

void CRtfCtrl::PaintBackground(wxDC& dc)
{
    wxRichTextCtrl::PaintBackground(dc);
    if (!mHighlights.empty())
    {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxColour(255, 255, 0)));
        ForEachShownBox(dc, mHighlights, [&](const wxRect& box) { dc.DrawRectangle(box); });
    }
    if (!mSpellingMarks.empty())
    {
        // A wave along the bottom of each character's line box, under the text that is drawn next.
        dc.SetPen(wxPen(wxColour(220, 0, 0), 1));
        ForEachShownBox(dc, mSpellingMarks,
                        [&](const wxRect& box)
                        {
                            const int bottom = box.GetBottom();
                            for (int x = box.GetLeft(); x < box.GetRight(); x += 2)
                            {
                                const int y = bottom - ((x / 2) % 2 == 0 ? 0 : 2);
                                const int y2 = bottom - ((x / 2) % 2 == 0 ? 2 : 0);
                                dc.DrawLine(x, y, std::min(x + 2, box.GetRight()), y2);
                            }
                        });
    }
    // The box is laid out by now, and the toolkit draws it next: hidden, it is passed by at once, and
    // PaintAboveContent draws it. One still to be laid out goes the toolkit's way, as hidden it would not be.
    if (mDrawShownOnly && GetBuffer().IsShown() && !GetBuffer().IsDirty())
    {
        GetBuffer().Show(false);
        mBoxHiddenForPaint = true;
    }
    mDrawShownOnly = false;
}

void CRtfCtrl::ForEachShownBox(wxDC& dc, const std::vector<std::pair<int32_t, int32_t>>& ranges,
                               const std::function<void(const wxRect&)>& draw)
{
    // Only the marks on screen are drawn: finding a character's place walks the paragraphs, so marking
    // every hit of a long text at each paint would cost the text times the hits.
    // The paragraphs on screen are found by their places: a hit test of the window's corners finds none
    // where a corner falls into the space between two paragraphs, which made every mark of the text count
    // as shown.
    int top = GetUnscaledPoint(GetLogicalPoint(wxPoint(0, 0))).y;
    int bottom = top + GetUnscaledSize(GetClientSize()).y;
    // Only what this paint draws: the caret's blinking repaints its own few pixels, and measuring every
    // mark on screen at each blink kept a long text busy for as long as a paint took longer than a blink.
    const wxRect update = GetUpdateRegion().GetBox();
    if (!update.IsEmpty())
    {
        top = std::max(top, GetUnscaledPoint(GetLogicalPoint(update.GetTopLeft())).y);
        bottom = std::min(bottom, GetUnscaledPoint(GetLogicalPoint(update.GetBottomLeft())).y + 1);
    }
    long firstShown = -1, lastShown = -1;
    for (const wxRichTextObject* child : GetBuffer().GetChildren())
    {
        if (child->GetPosition().y + child->GetCachedSize().y <= top)
            continue;
        if (child->GetPosition().y > bottom)
            break;
        if (firstShown < 0)
            firstShown = child->GetRange().GetStart();
        lastShown = child->GetRange().GetEnd();
    }
    if (firstShown < 0)
        return;
    for (const auto& r : ranges)
    {
        if (r.second <= firstShown || r.first > lastShown)
            continue;
        CharacterPlaces places;
        for (long p = std::max<long>(r.first, firstShown); p < std::min<long>(r.second, lastShown + 1); ++p)
        {
            wxRect box;
            if (CharacterBox(dc, p, box, places))
                draw(box);
        }
    }
}

bool CRtfCtrl::GetCharacterBox(wxDC& dc, long position, wxRect& box)
{
    CharacterPlaces places;
    return CharacterBox(dc, position, box, places);
}

bool CRtfCtrl::CharacterBox(wxDC& dc, long position, wxRect& box, CharacterPlaces& places)
{
    // The buffer places a position where the caret stands after that character: its right edge. The
    // left edge is the previous character's place on the same line, else (a line's first character) the
    // right edge less its width.
    wxRichTextDrawingContext context(&GetBuffer());
    // Each place measures the line up to it; the characters of a mark share their edges.
    auto find = [&](long at, wxPoint& point, int& height)
    {
        for (const CharacterPlace& place : places.kept)
            if (place.position == at)
            {
                point = place.point;
                height = place.height;
                return place.found;
            }
        CharacterPlace& place = places.kept[places.next];
        places.next = (places.next + 1) % places.kept.size();
        place.position = at;
        place.found = GetBuffer().FindPosition(dc, context, at, place.point, &place.height, false);
        point = place.point;
        height = place.height;
        return place.found;
    };
    wxPoint right, left;
    int height = 0, leftHeight = 0;
    if (position < 0 || !find(position, right, height))
        return false;
    const wxString ch = GetRange(position, position + 1);
    if (ch.empty() || ch == "\n")
        return false;
    int x = right.x - dc.GetTextExtent(ch).GetWidth();
    if (position > 0 && find(position - 1, left, leftHeight) && left.y == right.y && left.x < right.x)
        x = left.x;
    if (x >= right.x)
        return false;
    box = wxRect(x, right.y, right.x - x, height);
    return true;
}

void CRtfCtrl::SetSpellingMarks(std::vector<std::pair<int32_t, int32_t>> ranges)
{
    if (ranges == mSpellingMarks)
        return;
    mSpellingMarks = std::move(ranges);
    Refresh();
}

void CRtfCtrl::ApplySettings()
{
    if (!mSettings)
        return;
    const bool on = mSettings->DetectsUrls();
    if (on == mUrlDetection)
        return;
    mUrlDetection = on;
    DetectUrls();
}

bool CRtfCtrl::LinkAt(long position, wxString& url, long& start, long& end) const
{
    for (long p : {position, position - 1})
    {
        if (p < 0)
            continue;
        const wxRichTextParagraph* para = const_cast<CRtfCtrl*>(this)->GetBuffer().GetParagraphAtPosition(p);
        if (!para)
            continue;
        const wxRichTextObjectList& children = para->GetChildren();
        std::vector<const wxRichTextObject*> objects(children.begin(), children.end());
        auto urlOf = [](const wxRichTextObject* o)
        { return o->GetAttributes().HasURL() ? o->GetAttributes().GetURL() : wxString(); };
        for (size_t i = 0; i < objects.size(); ++i)
        {
            const wxRichTextRange r = objects[i]->GetRange();
            if (p < r.GetStart() || p > r.GetEnd() || urlOf(objects[i]).empty())
                continue;
            url = urlOf(objects[i]);
            size_t first = i, last = i;
            while (first > 0 && urlOf(objects[first - 1]) == url)
                --first;
            while (last + 1 < objects.size() && urlOf(objects[last + 1]) == url)
                ++last;
            start = objects[first]->GetRange().GetStart();
            end = objects[last]->GetRange().GetEnd() + 1;
            return true;
        }
    }
    return false;
}

wxString CRtfCtrl::GetUrlAt(long position) const
{
    wxString url;
    long start = 0, end = 0;
    if (LinkAt(position, url, start, end) && position >= start && position < end)
        return url;
    if (!mUrlDetection)
        return wxString();
    // A typed web address: the word around the position.
    const std::wstring text = GetSearchText();
    if (position < 0 || position >= static_cast<long>(text.size()))
        return wxString();
    auto space = [](wchar_t c)
    { return std::iswspace(c) || c == L'\uFFFC' || c == L'<' || c == L'>' || c == L'"'; };
    long first = position, last = position;
    while (first > 0 && !space(text[first - 1]))
        --first;
    while (last < static_cast<long>(text.size()) && !space(text[last]))
        ++last;
    std::wstring word = text.substr(first, last - first);
    while (!word.empty() && std::wcschr(L".,;:!?)]'", word.back()))
        word.pop_back();
    return StartsUrl(word) && position < first + static_cast<long>(word.size()) ? wxString(word) : wxString();
}

bool CRtfCtrl::SelectHyperlink()
{
    long from = 0, to = 0;
    CurrentSelection(from, to);
    wxString url;
    long start = 0, end = 0;
    if (!LinkAt(from, url, start, end))
    {
        CLog(0, gLogFile) << "Not a link, return false";
        return false;
    }
    SetSelection(std::min(start, from), std::max(end, to));
    const std::wstring text = StripHyperlinkInstructions(GetStringSelection().ToStdWstring());
    if (text.empty())
    {
        CLog(5, gLogFile) << "selection empty";
        return false;
    }
    CLog(0, gLogFile) << "Success; Selection: " << text;
    return true;
}

wxString CRtfCtrl::GetLinkFromSelection()
{
    if (!SelectHyperlink())
        return wxString();
    std::string rtf;
    if (!GetRtf(rtf, true))
        return wxString();
    return FindRtfHyperlink(rtf);
}

void CRtfCtrl::ShowLinkDialog()
{
    wxString address = GetLinkFromSelection();
    if (address.empty())
    {
        // A detected web address is no link of the document: the dialog starts from the address it shows.
        long from = 0, to = 0, start = 0, end = 0;
        CurrentSelection(from, to);
        wxString url;
        if (LinkAt(from, url, start, end))
            address = url;
    }
    const wxString text = StripHyperlinkInstructions(GetStringSelection().ToStdWstring());
    if (!mLinkDialog)
    {
        CLog(3, gLogFile) << "CRtfCtrl::ShowLinkDialog: no link dialog";
        return;
    }
    const LinkDialogAnswer answer = mLinkDialog(*this, address, text);
    switch (answer.result)
    {
    case 1:
    {
        CharFormat format;
        format.dwMask = CFM_COLOR | CFM_LINK | CFM_UNDERLINE;
        format.dwEffects = CFE_AUTOCOLOR;
        SetCharStyle(format);
        break;
    }
    case 2:
    case 3:
    case 4:
        BeginBatchUndo(_("Edit hyperlink"));
        if (HasSelection())
            DeleteSelection();
        InsertLink(answer.text, answer.address);
        EndBatchUndo();
        break;
    default:
        break;
    }
}

void CRtfCtrl::InsertLink(const wxString& text, const wxString& address)
{
    RtfDocument doc;
    std::string error;
    // The field document is UTF-8: the reader must be told so, or it reads the bytes in the ANSI code page.
    std::string rtf = MakeLinkFieldRtf(text.ToStdWstring(), address.ToStdWstring());
    const size_t ansi = rtf.find("\\ansi");
    if (ansi != std::string::npos)
        rtf.insert(ansi + 5, "\\ansicpg65001");
    if (!ReadRtfDocument(rtf, doc, error))
    {
        CLog(3, gLogFile) << "CRtfCtrl::InsertLink: " << error;
        return;
    }
    // The link starts blue and underlined, in the format of the text it replaces.
    wxRichTextAttr caret;
    GetStyle(std::max(0L, GetInsertionPoint() - 1), caret);
    std::wstring unused;
    for (RtfParagraph& para : doc.paragraphs)
        for (RtfRun& run : para.runs)
        {
            if (caret.HasFontFaceName())
                run.format.font.name = caret.GetFontFaceName().ToStdWstring();
            if (caret.HasFontPointSize())
                run.format.size = caret.GetFontSize() * 2;
            run.format.colour = 0x0000FF;
            run.format.underline = true;
        }
    InsertDocument(doc);
}

wxMenu* CRtfCtrl::MakeContextMenu()
{
    auto* menu = new wxMenu;
    if (mContextMenuItems)
        mContextMenuItems(*menu, mContextMenuPosition >= 0 ? mContextMenuPosition : GetInsertionPoint());
    menu->Append(wxID_UNDO, _("&Undo"));
    menu->Append(wxID_REDO, _("&Redo"));
    menu->AppendSeparator();
    menu->Append(wxID_CUT, _("Cu&t"));
    menu->Append(wxID_COPY, _("&Copy"));
    menu->Append(wxID_PASTE, _("&Paste"));
    menu->Append(wxID_CLEAR, _("&Delete"));
    menu->AppendSeparator();
    menu->Append(wxID_SELECTALL, _("Select &All"));
    if (SelectHyperlink())
    {
        menu->AppendSeparator();
        menu->Append(ID_EDIT_HYPERLINK, _("Edit hyperlink"));
    }
    return menu;
}

void CRtfCtrl::OnKeyDown(wxKeyEvent& event)
{
    wxWindow* parent = GetParent();
    if (parent && parent->GetEventHandler()->ProcessEvent(event))
        return;
    if (event.GetKeyCode() == 'Z' && event.GetModifiers() == (wxMOD_CONTROL | wxMOD_SHIFT))
    {
        if (CanRedo())
            Redo();
        return;
    }
    // Ctrl+End and Ctrl+Home bring the end or the start into sight also when the caret is already there:
    // the toolkit then neither moves the caret nor scrolls.
    if ((event.GetKeyCode() == WXK_END || event.GetKeyCode() == WXK_HOME) && event.GetModifiers() == wxMOD_CONTROL &&
        GetFocusObject() == &GetBuffer())
    {
        const long at = event.GetKeyCode() == WXK_END ? GetBuffer().GetOwnRange().GetEnd() - 1 : -1;
        if (GetCaretPosition() == at)
        {
            ScrollIntoView(at, event.GetKeyCode());
            return;
        }
    }
    if (event.GetKeyCode() == WXK_F10 && event.GetModifiers() == wxMOD_SHIFT)
    {
        wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, GetId(), wxDefaultPosition);
        menu.SetEventObject(this);
        OnContextMenu(menu);
        return;
    }
    event.Skip();
}

void CRtfCtrl::OnChar(wxKeyEvent& event)
{
    const wxChar typed = event.GetUnicodeKey();
    // As the toolkit's control takes them: Ctrl or Alt alone make a shortcut, both together AltGr.
    const bool typing = IsEditable() && typed != WXK_NONE &&
                        (typed >= 32 || typed == WXK_RETURN || typed == WXK_TAB) && typed != WXK_DELETE &&
                        event.CmdDown() == event.AltDown();
    if (!typing)
    {
        mTypingCommand = nullptr;
        event.Skip();
        return;
    }
    // In a table, Tab and Shift+Tab go to the next and the previous cell, as in other editors.
    if (typed == WXK_TAB && !event.CmdDown() && EnterNeighbourCell(!event.ShiftDown()))
    {
        mTypingCommand = nullptr;
        return;
    }
    const bool replacing = HasSelection();
    if (!replacing)
        TypeOutsideLink();
    wxCommand* before = GetCommandProcessor()->GetCurrentCommand();
    const long caret = GetInsertionPoint();
    wxRichTextCtrl::OnChar(event);
    GroupTyping(before, caret, replacing, typed);
}

void CRtfCtrl::TypeOutsideLink()
{
    wxRichTextAttr typing = GetDefaultStyleEx();
    if (!typing.HasURL() || typing.GetURL().empty())
        return;
    // Between two characters of one link the text goes into the link; at its end, or at the start of a
    // paragraph after it, the text is plain, not a second copy of the link.
    const long caret = GetInsertionPoint();
    const wxRichTextParagraph* para = GetBuffer().GetParagraphAtPosition(caret);
    wxRichTextAttr before, after;
    if (para && caret > para->GetRange().GetStart() && caret < para->GetRange().GetEnd() &&
        GetStyle(caret - 1, before) && GetStyle(caret, after) && before.HasURL() && after.HasURL() &&
        !before.GetURL().empty() && before.GetURL() == after.GetURL())
        return;
    typing.SetURL(wxString());
    typing.SetCharacterStyleName(wxString());
    typing.SetFlags(typing.GetFlags() &
                    ~(wxTEXT_ATTR_URL | wxTEXT_ATTR_TEXT_COLOUR | wxTEXT_ATTR_CHARACTER_STYLE_NAME));
    typing.SetFontUnderlined(false);
    SetAndShowDefaultStyle(typing);
}

void CRtfCtrl::GroupTyping(wxCommand* before, long caretBefore, bool replacedSelection, wxChar typed)
{
    // The toolkit makes an undo step of every character. A character typed at the caret where the last
    // one left it, without a pause, joins the last step, unless a word starts after blanks: so a word and
    // the blanks after it go back together. Any other command, a move of the caret or a replaced
    // selection starts a new step.
    wxCommandProcessor* processor = GetCommandProcessor();
    wxList& commands = processor->GetCommands();
    wxCommand* added = processor->GetCurrentCommand();
    if (!added || added == before || !commands.GetLast() || commands.GetLast()->GetData() != added)
    {
        mTypingCommand = nullptr;
        return;
    }
    const bool blank = typed == WXK_RETURN || std::iswspace(static_cast<wint_t>(typed));
    const wxLongLong now = wxGetLocalTimeMillis();
    const wxList::compatibility_iterator previous = commands.GetLast()->GetPrevious();
    auto* into =
        previous ? dynamic_cast<wxRichTextCommand*>(static_cast<wxCommand*>(previous->GetData())) : nullptr;
    auto* from = dynamic_cast<wxRichTextCommand*>(added);
    const bool join = into && from && into == mTypingCommand && caretBefore == mTypingCaret &&
                      !replacedSelection && (now - mTypingTime).GetValue() < kTypingPauseMs &&
                      !(mTypingBlank && !blank);
    if (join)
    {
        // The new step's actions move to the end of the last one; the emptied step is stepped back over
        // (undoing nothing) and dropped.
        for (wxList::compatibility_iterator node = from->GetActions().GetFirst(); node;
             node = node->GetNext())
            into->GetActions().Append(node->GetData());
        from->GetActions().Clear();
        processor->Undo();
        commands.DeleteNode(commands.GetLast());
        delete from;
        processor->SetMenuStrings();
    }
    mTypingCommand = join ? into : from;
    mTypingCaret = GetInsertionPoint();
    mTypingTime = now;
    mTypingBlank = blank;
}

void CRtfCtrl::OnContextMenu(wxContextMenuEvent& event)
{
    const wxPoint at = ContextMenuPoint(event.GetPosition());
    long position = -1;
    if (event.GetPosition() == wxDefaultPosition || HitTest(at, &position) == wxTE_HT_UNKNOWN)
        position = GetInsertionPoint();
    mContextMenuPosition = position;
    wxMenu* menu = MakeContextMenu();
    mContextMenuPosition = -1;
    PopupMenu(menu, at);
    delete menu;
}

wxPoint CRtfCtrl::ContextMenuPoint(const wxPoint& screenPoint) const
{
    if (screenPoint != wxDefaultPosition)
        return ScreenToClient(screenPoint);
    const wxCaret* caret = GetCaret();
    if (!caret)
        return wxPoint(0, 0);
    const wxPoint at = caret->GetPosition();
    const wxSize client = GetClientSize();
    return wxPoint(std::clamp(at.x, 0, std::max(0, client.x - 1)),
                   std::clamp(at.y + caret->GetSize().y, 0, std::max(0, client.y - 1)));
}

void CRtfCtrl::OnSize(wxSizeEvent& event)
{
    ApplyMargins();
    event.Skip();
}

void CRtfCtrl::OnEditHyperlink(wxCommandEvent&)
{
    ShowLinkDialog();
}

} // namespace Korvel::RichEdit
