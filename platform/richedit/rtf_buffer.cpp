// The editor's document in the toolkit's rich-text buffer and back (see rtf_buffer.h).
#include "rtf_buffer.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/tokenzr.h>
#include <wx/richtext/richtextbuffer.h>

#include <cmath>
#include <cstring>

namespace Korvel::RichEdit
{

// Carries a document between the RTF model and the toolkit's rich-text box. Going in, FillBuffer
// turns complete table rows into tables and other paragraphs into toolkit paragraphs; coming out,
// BufferToDocument walks the box and rebuilds paragraphs, runs and rows. Values the toolkit has no
// attribute for travel as named properties on its objects, so each name and text form must stay
// the same on the writing and the reading side. Pictures that do not load and kept groups travel
// as fields that draw nothing and hold their bytes.
const char* const kKeptFieldType = "kvkept";
const wchar_t* const kBulletText = L"\u2022";

namespace
{

// Property names of the values the buffer has no attribute for.
const char* const kPropEnd = "rtf.end"; // 1 cell, 2 row; absent: paragraph mark
const char* const kPropRowDef = "rtf.rowdef";
// The right edges of a row's cells in twips, as decimal numbers each followed by a space.
const char* const kPropCellEdges = "rtf.cellx";
const char* const kPropInTable = "rtf.intbl";
const char* const kPropKept = "rtf.kept";
// Set on the box itself: the document's kept groups, each written as its length, a colon and its
// bytes.
const char* const kPropHeader = "rtf.header";
const char* const kPropTable = "rtf.table";     // of the paragraph that holds a table
const char* const kPropPadding = "rtf.padding"; // of a cell that a shorter row does not have

// A kept group: nothing to see and no room taken in the text.
class KeptFieldType : public wxRichTextFieldType
{
public:
    // The type is registered under the same name that the fields are created with, since the
    // toolkit finds a field's type by that name.
    KeptFieldType() : wxRichTextFieldType(kKeptFieldType) {}
    bool Draw(wxRichTextField*, wxDC&, wxRichTextDrawingContext&, const wxRichTextRange&,
              const wxRichTextSelection&, const wxRect&, int, int) override
    {
        // True tells the toolkit that the field has been dealt with, although nothing was drawn.
        return true;
    }
    bool Layout(wxRichTextField* obj, wxDC&, wxRichTextDrawingContext&, const wxRect& rect, const wxRect&,
                int) override
    {
        // The cached, least and greatest sizes agree with what GetRangeSize answers, so layout and
        // measuring see the same field.
        obj->SetCachedSize(wxSize(1, 1));
        obj->SetMinSize(wxSize(1, 1));
        obj->SetMaxSize(wxSize(1, 1));
        obj->SetPosition(rect.GetPosition());
        return true;
    }
    bool GetRangeSize(wxRichTextField*, const wxRichTextRange&, wxSize& size, int& descent, wxDC&,
                      wxRichTextDrawingContext&, int, const wxPoint&, const wxSize&,
                      wxArrayInt* partialExtents) const override
    {
        size = wxSize(1, 1);
        descent = 0;
        if (partialExtents)
            partialExtents->Add(1);
        return true;
    }
};

// Bytes in a string of the toolkit, one character per byte, so that any bytes come back unchanged.
wxString BytesToString(const std::string& bytes)
{
    wxString s;
    s.reserve(bytes.size());
    // Going through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes
    // character 0xE9, which StringToBytes masks back to the same byte. It also makes the string's
    // length equal the number of bytes, which the lengths in the header property rely on.
    for (unsigned char b : bytes)
        s += static_cast<wchar_t>(b);
    return s;
}

std::string StringToBytes(const wxString& s)
{
    std::string bytes;
    bytes.reserve(s.length());
    for (wxUniChar c : s)
        bytes += static_cast<char>(c.GetValue() & 0xFF);
    return bytes;
}

// An inch is 1440 twips or 254 tenths of a millimetre, so 720 twips give 127. The target unit is
// the coarser one: 100 twips give 18, and 18 gives back 102. That is why the exact twips are kept
// beside each length.
int TwipsToTenthsMm(int32_t twips)
{
    return static_cast<int>(std::lround(twips * 254.0 / 1440.0));
}
int32_t TenthsMmToTwips(int tenths)
{
    return static_cast<int32_t>(std::lround(tenths * 1440.0 / 254.0));
}

// A length in tenths of a millimetre, with its exact twips kept beside it: the twips come back while the
// length is the one they gave.
void SetLength(wxRichTextProperties& props, const wxString& key, int32_t twips)
{
    // Zero needs no property: for a missing key GetLength converts the attribute, and a length of
    // 0 converts back to 0.
    if (twips)
        props.SetProperty(key, static_cast<long>(twips));
}

// Reads a length by its short name, to which the "rtf." prefix is added here. The kept twips are
// believed while they still round to the attribute's value; once an edit has changed the
// attribute, that is converted instead. With 100 twips kept and an attribute of 18 the answer is
// 100; with the attribute changed to 20 it is 113.
int32_t GetLength(const wxRichTextProperties& props, const char* name, int tenths)
{
    const wxString key = wxString("rtf.") + name;
    if (props.HasProperty(key))
    {
        const int32_t twips = static_cast<int32_t>(props.GetPropertyLong(key));
        if (TwipsToTenthsMm(twips) == tenths)
            return twips;
    }
    return TenthsMmToTwips(tenths);
}

// One pair of an RTF charset number and the toolkit's encoding, looked up in both directions.
struct CharsetEncoding
{
    int charset;
    wxFontEncoding encoding;
};

// Each charset and each encoding stands here once, so a listed charset comes back as the same
// number. For a charset that is not listed, CharAttr sets no encoding.
const CharsetEncoding kCharsets[] = {
    {77, wxFONTENCODING_MACROMAN}, {128, wxFONTENCODING_CP932},  {129, wxFONTENCODING_CP949},
    {134, wxFONTENCODING_CP936},   {136, wxFONTENCODING_CP950},  {161, wxFONTENCODING_CP1253},
    {162, wxFONTENCODING_CP1254},  {163, wxFONTENCODING_CP1258}, {177, wxFONTENCODING_CP1255},
    {178, wxFONTENCODING_CP1256},  {186, wxFONTENCODING_CP1257}, {204, wxFONTENCODING_CP1251},
    {222, wxFONTENCODING_CP874},   {238, wxFONTENCODING_CP1250}};

struct FamilyName
{
    const char* name;
    wxFontFamily family;
};

// RTF's font family words beside the toolkit's families. CharAttr searches by word and
// CharFormatOf by family, so a new entry must be unique in both columns to come back unchanged.
const FamilyName kFamilies[] = {{"nil", wxFONTFAMILY_DEFAULT},   {"roman", wxFONTFAMILY_ROMAN},
                                {"swiss", wxFONTFAMILY_SWISS},   {"modern", wxFONTFAMILY_MODERN},
                                {"script", wxFONTFAMILY_SCRIPT}, {"decor", wxFONTFAMILY_DECORATIVE},
                                {"tech", wxFONTFAMILY_TELETYPE}};

// The model's colours hold red in the high byte and blue in the low one, the reverse of the colour
// references in rich_formats.h: 0xFF8000 is red 255, green 128, blue 0. Callers test for
// kAutoColour first, since it stands for no colour at all.
wxColour ToColour(int32_t rgb)
{
    return wxColour((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
}
int32_t FromColour(const wxColour& c)
{
    return (c.Red() << 16) | (c.Green() << 8) | c.Blue();
}

// Builds the toolkit attributes for one run; CharFormatOf is the way back. Weight, style,
// underline and effects are set even when they are off, so that a run states its plainness itself.
// Font name, colours and address are set just when the run has them, and otherwise stay open for
// what lies beneath.
wxRichTextAttr CharAttr(const RtfCharFormat& f, const std::wstring& url)
{
    wxRichTextAttr a;
    if (!f.font.name.empty())
        a.SetFontFaceName(f.font.name);
    for (const auto& fam : kFamilies)
        if (f.font.family == fam.name)
            a.SetFontFamily(fam.family);
    for (const auto& cs : kCharsets)
        if (f.font.charset == cs.charset)
            a.SetFontEncoding(cs.encoding);
    // The model counts in half points, so 24 becomes 12 points; the lower bound of 1 keeps a size
    // of 0 or 1 from giving a font without height.
    a.SetFontPointSize(std::max(1, f.size / 2));
    a.SetFontWeight(f.bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    a.SetFontStyle(f.italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
    a.SetFontUnderlined(f.underline);
    int effects = 0;
    if (f.strike)
        effects |= wxTEXT_ATTR_EFFECT_STRIKETHROUGH;
    if (f.script == RtfScript::Superscript)
        effects |= wxTEXT_ATTR_EFFECT_SUPERSCRIPT;
    if (f.script == RtfScript::Subscript)
        effects |= wxTEXT_ATTR_EFFECT_SUBSCRIPT;
    a.SetTextEffects(effects);
    // The flags name the effects that this attribute decides, whether on or off. Without them a
    // cleared effect would read as not specified, and CharFormatOf masks the effects with these
    // flags.
    a.SetTextEffectFlags(wxTEXT_ATTR_EFFECT_STRIKETHROUGH | wxTEXT_ATTR_EFFECT_SUPERSCRIPT |
                         wxTEXT_ATTR_EFFECT_SUBSCRIPT);
    if (f.colour != kAutoColour)
        a.SetTextColour(ToColour(f.colour));
    if (f.background != kAutoColour)
        a.SetBackgroundColour(ToColour(f.background));
    if (!url.empty())
        a.SetURL(url);
    return a;
}

// Rebuilds a run's format from combined attributes. An attribute that is absent leaves the model's
// default in place, and url is set in each case, to an empty string when there is no address.
RtfCharFormat CharFormatOf(const wxRichTextAttr& a, std::wstring& url)
{
    RtfCharFormat f;
    if (a.HasFontFaceName())
        f.font.name = a.GetFontFaceName().ToStdWstring();
    if (a.HasFontFamily())
        for (const auto& fam : kFamilies)
            if (a.GetFontFamily() == fam.family)
                f.font.family = fam.name;
    if (a.HasFontEncoding())
        for (const auto& cs : kCharsets)
            if (a.GetFontEncoding() == cs.encoding)
                f.font.charset = cs.charset;
    if (a.HasFontPointSize())
        f.size = a.GetFontSize() * 2;
    f.bold = a.HasFontWeight() && a.GetFontWeight() >= wxFONTWEIGHT_BOLD;
    f.italic = a.HasFontItalic() && a.GetFontStyle() != wxFONTSTYLE_NORMAL;
    f.underline = a.HasFontUnderlined() && a.GetFontUnderlined();
    if (a.HasTextEffects())
    {
        // An effect counts when its value bit and its flag bit are both set; a value bit without
        // its flag says nothing.
        const int e = a.GetTextEffects() & a.GetTextEffectFlags();
        f.strike = (e & wxTEXT_ATTR_EFFECT_STRIKETHROUGH) != 0;
        if (e & wxTEXT_ATTR_EFFECT_SUPERSCRIPT)
            f.script = RtfScript::Superscript;
        else if (e & wxTEXT_ATTR_EFFECT_SUBSCRIPT)
            f.script = RtfScript::Subscript;
    }
    if (a.HasTextColour() && a.GetTextColour().IsOk())
        f.colour = FromColour(a.GetTextColour());
    if (a.HasBackgroundColour() && a.GetBackgroundColour().IsOk())
        f.background = FromColour(a.GetBackgroundColour());
    url = a.HasURL() ? a.GetURL().ToStdWstring() : std::wstring();
    int32_t colour = kAutoColour;
    bool underline = false;
    // A detected address is shown as a link but is not one in the document. Its style name carries
    // the colour and underline the text is to be saved with, so these replace the ones on display
    // and the address is dropped. This must come after the ordinary colour, underline and URL have
    // been read, or they would overwrite it.
    if (a.HasCharacterStyleName() && ParseDetectedUrlStyle(a.GetCharacterStyleName(), colour, underline))
    {
        url.clear();
        f.colour = colour;
        f.underline = underline;
    }
    return f;
}

// Turns the numbering kind into one style bit and adds a second for the punctuation around the
// number. A bullet returns early because it has no punctuation. A numbering style other than
// period, parenthesis or parentheses adds no bit, which NumberingOf reads back as plain.
int BulletStyle(const RtfParaFormat& p)
{
    int style = 0;
    switch (p.numbering)
    {
    case RtfNumbering::Bullet:
        return wxTEXT_ATTR_BULLET_STYLE_SYMBOL;
    case RtfNumbering::Arabic:
        style = wxTEXT_ATTR_BULLET_STYLE_ARABIC;
        break;
    case RtfNumbering::LowerLetter:
        style = wxTEXT_ATTR_BULLET_STYLE_LETTERS_LOWER;
        break;
    case RtfNumbering::UpperLetter:
        style = wxTEXT_ATTR_BULLET_STYLE_LETTERS_UPPER;
        break;
    case RtfNumbering::LowerRoman:
        style = wxTEXT_ATTR_BULLET_STYLE_ROMAN_LOWER;
        break;
    case RtfNumbering::UpperRoman:
        style = wxTEXT_ATTR_BULLET_STYLE_ROMAN_UPPER;
        break;
    default:
        return wxTEXT_ATTR_BULLET_STYLE_NONE;
    }
    if (p.numberingStyle == kNumberingPeriod)
        style |= wxTEXT_ATTR_BULLET_STYLE_PERIOD;
    else if (p.numberingStyle == kNumberingParen)
        style |= wxTEXT_ATTR_BULLET_STYLE_RIGHT_PARENTHESIS;
    else if (p.numberingStyle == kNumberingParens)
        style |= wxTEXT_ATTR_BULLET_STYLE_PARENTHESES;
    return style;
}

// The reverse of BulletStyle. Both the standard and the symbol bullet become a bullet, so bullets
// that the toolkit made itself are recognised too. A style with none of the known kinds leaves p
// untouched, and its numbering stays what the caller had.
void NumberingOf(int style, RtfParaFormat& p)
{
    if (style & wxTEXT_ATTR_BULLET_STYLE_STANDARD || style & wxTEXT_ATTR_BULLET_STYLE_SYMBOL)
    {
        p.numbering = RtfNumbering::Bullet;
        return;
    }
    if (style & wxTEXT_ATTR_BULLET_STYLE_ARABIC)
        p.numbering = RtfNumbering::Arabic;
    else if (style & wxTEXT_ATTR_BULLET_STYLE_LETTERS_LOWER)
        p.numbering = RtfNumbering::LowerLetter;
    else if (style & wxTEXT_ATTR_BULLET_STYLE_LETTERS_UPPER)
        p.numbering = RtfNumbering::UpperLetter;
    else if (style & wxTEXT_ATTR_BULLET_STYLE_ROMAN_LOWER)
        p.numbering = RtfNumbering::LowerRoman;
    else if (style & wxTEXT_ATTR_BULLET_STYLE_ROMAN_UPPER)
        p.numbering = RtfNumbering::UpperRoman;
    else
        return;
    if (style & wxTEXT_ATTR_BULLET_STYLE_PERIOD)
        p.numberingStyle = kNumberingPeriod;
    else if (style & wxTEXT_ATTR_BULLET_STYLE_RIGHT_PARENTHESIS)
        p.numberingStyle = kNumberingParen;
    else if (style & wxTEXT_ATTR_BULLET_STYLE_PARENTHESES)
        p.numberingStyle = kNumberingParens;
    else
        p.numberingStyle = kNumberingPlain;
}

// The attributes of the formats met last: the runs of a text mostly take turns among a few formats, and
// making the attributes anew for each run costs more than its text.
class CharAttrCache
{
public:
    // Not const only because the toolkit takes the attributes it copies by a plain pointer.
    wxRichTextAttr& Get(const RtfCharFormat& format, const std::wstring& url)
    {
        // The address is part of the key because CharAttr puts it into the attributes. The
        // returned reference holds until the next call: a later Get may move the vector's entries
        // or overwrite this one.
        for (Entry& entry : mEntries)
            if (entry.format == format && entry.url == url)
                return entry.attr;
        // A new format takes the place of the one met longest ago.
        if (mEntries.size() < kSize)
        {
            mEntries.push_back(Entry{format, url, CharAttr(format, url)});
            return mEntries.back().attr;
        }
        // mNext goes round the full table in the order in which entries came in; a hit does not
        // move an entry back. With eight entries, the ninth format replaces entry 0 and the tenth
        // entry 1.
        Entry& entry = mEntries[mNext];
        mNext = (mNext + 1) % kSize;
        entry = Entry{format, url, CharAttr(format, url)};
        return entry.attr;
    }

private:
    static constexpr size_t kSize = 8;
    size_t mNext = 0;
    struct Entry
    {
        RtfCharFormat format;
        std::wstring url;
        wxRichTextAttr attr;
    };
    std::vector<Entry> mEntries;
};

// Tells whether the toolkit can decode the picture, by decoding it once and throwing the result
// away. Empty data is refused before the decoder is asked. Decoding needs the toolkit's image
// handler for PNG or JPEG to be registered; without it the picture takes the path of one that
// cannot be shown.
bool Loads(const RtfPicture& pict)
{
    wxLogNull quiet; // a broken picture is kept, not reported
    wxMemoryInputStream stream(pict.data.data(), pict.data.size());
    wxImage image;
    return !pict.data.empty() &&
           image.LoadFile(stream,
                          pict.type == RtfPicture::Type::Png ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG);
}

// Makes one toolkit paragraph from the model: attributes for what is shown, properties for what
// must come back exactly, then one child object per run. number is the value shown by a numbered
// paragraph and is ignored for others. The result is not yet in the box; the caller appends it and
// thereby hands it over.
wxRichTextParagraph* MakeParagraph(const RtfParagraph& para, int number, wxRichTextParagraphLayoutBox& box,
                                   CharAttrCache& attrs)
{
    const RtfParaFormat& p = para.format;
    wxRichTextAttr a;
    // Indexed by the value of RtfAlign, so the order here must follow that enumeration.
    static const wxTextAttrAlignment aligns[] = {wxTEXT_ALIGNMENT_LEFT, wxTEXT_ALIGNMENT_CENTRE,
                                                 wxTEXT_ALIGNMENT_RIGHT, wxTEXT_ALIGNMENT_JUSTIFIED};
    a.SetAlignment(aligns[static_cast<int>(p.align)]);
    // RTF gives the indent of the following lines and the first line relative to it; the toolkit
    // wants the first line's indent and the rest relative to that. A left indent of 720 with a
    // first indent of -360 thus becomes 360 and 360 twips, each 64 tenths of a millimetre.
    a.SetLeftIndent(TwipsToTenthsMm(p.leftIndent + p.firstIndent), TwipsToTenthsMm(-p.firstIndent));
    a.SetRightIndent(TwipsToTenthsMm(p.rightIndent));
    a.SetParagraphSpacingBefore(TwipsToTenthsMm(p.spaceBefore));
    a.SetParagraphSpacingAfter(TwipsToTenthsMm(p.spaceAfter));
    // A multiple of 240 is single spacing, which the toolkit calls 10: 360 gives 15. Spacing below
    // single is shown as single, and other line spacing is not shown at all but is still kept in
    // the properties below.
    if (p.lineSpacing > 0 && p.lineMultiple)
        a.SetLineSpacing(std::max(10, p.lineSpacing * 10 / 240));
    const int bullet = BulletStyle(p);
    if (bullet != wxTEXT_ATTR_BULLET_STYLE_NONE)
    {
        a.SetBulletStyle(bullet);
        // A bullet drawn as a character, so that it is text on a printed page as well.
        if (p.numbering == RtfNumbering::Bullet)
            a.SetBulletText(kBulletText);
        else
            a.SetBulletNumber(number);
    }
    auto* out = new wxRichTextParagraph(&box, &a);
    wxRichTextProperties& props = out->GetProperties();
    // Lengths as read, so that rounding to the buffer's units does not move them.
    static const wxString li("rtf.li"), ri("rtf.ri"), fi("rtf.fi"), sb("rtf.sb"), sa("rtf.sa");
    SetLength(props, li, p.leftIndent);
    SetLength(props, ri, p.rightIndent);
    SetLength(props, fi, p.firstIndent);
    SetLength(props, sb, p.spaceBefore);
    SetLength(props, sa, p.spaceAfter);
    // Both values are kept together, since the number cannot be understood without knowing whether
    // it is a multiple.
    if (p.lineSpacing)
    {
        props.SetProperty("rtf.sl", static_cast<long>(p.lineSpacing));
        props.SetProperty("rtf.slmult", static_cast<long>(p.lineMultiple));
    }
    if (p.numbering != RtfNumbering::None)
    {
        props.SetProperty("rtf.pnstart", static_cast<long>(p.numberingStart));
        props.SetProperty("rtf.pnindent", static_cast<long>(p.numberingTab));
    }
    // The level has a meaning just within a list override, so the two are stored together;
    // ReadParagraph takes 0 for both when they are missing.
    if (p.listOverride)
    {
        props.SetProperty("rtf.ls", static_cast<long>(p.listOverride));
        props.SetProperty("rtf.ilvl", static_cast<long>(p.listLevel));
    }
    if (p.inTable)
        props.SetProperty(kPropInTable, 1L);
    if (para.end == RtfParaEnd::Cell || para.end == RtfParaEnd::Row)
        props.SetProperty(kPropEnd, para.end == RtfParaEnd::Cell ? 1L : 2L);
    if (para.end == RtfParaEnd::Row)
    {
        props.SetProperty(kPropRowDef, BytesToString(para.rowDefinition));
        wxString edges;
        for (int32_t e : para.cellEdges)
            edges << e << ' ';
        props.SetProperty(kPropCellEdges, edges);
    }

    for (const RtfRun& run : para.runs)
    {
        wxRichTextAttr& ca = attrs.Get(run.format, run.url);
        switch (run.kind)
        {
        case RtfRun::Kind::Text:
        {
            // A vertical tab in a run is a line break within the paragraph, for which the toolkit
            // has its own character. Text without one is used as it is, which saves a copy for
            // most runs.
            if (run.text.find(L'\v') == std::wstring::npos)
            {
                out->AppendChild(new wxRichTextPlainText(run.text, out, &ca));
                break;
            }
            std::wstring text = run.text;
            for (auto& c : text)
                if (c == L'\v')
                    c = wxRichTextLineBreakChar;
            out->AppendChild(new wxRichTextPlainText(text, out, &ca));
            break;
        }
        case RtfRun::Kind::Picture:
        {
            const RtfPicture& pict = run.picture;
            // Tested before an image object is made, because the image path would have nothing to
            // draw and the field keeps the picture's RTF, which can be written out again.
            if (!Loads(pict))
            {
                // A picture that cannot be shown stays in the text as it came, like any kept group.
                RegisterKeptFieldType();
                auto* field = new wxRichTextField(kKeptFieldType, out);
                field->GetProperties().SetProperty(kPropKept, BytesToString(WritePictureRtf(pict)));
                out->AppendChild(field);
                break;
            }
            wxRichTextImageBlock block;
            // The block takes over this array and frees it with delete[], so it must come from
            // new[] and must not be freed here. The picture's bytes go in as they came, without
            // being encoded anew.
            auto* data = new unsigned char[pict.data.size() ? pict.data.size() : 1];
            std::memcpy(data, pict.data.data(), pict.data.size());
            block.SetData(data);
            block.SetDataSize(pict.data.size());
            block.SetImageType(pict.type == RtfPicture::Type::Png ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG);
            auto* image = new wxRichTextImage(block, out, &ca);
            wxRichTextProperties& ip = image->GetProperties();
            // The sizes and scales as they came, for ReadParagraph to return; the size set below
            // is rounded and already scaled, so they could not be recovered from it.
            ip.SetProperty("rtf.picw", static_cast<long>(pict.pixelWidth));
            ip.SetProperty("rtf.pich", static_cast<long>(pict.pixelHeight));
            ip.SetProperty("rtf.picwgoal", static_cast<long>(pict.goalWidth));
            ip.SetProperty("rtf.pichgoal", static_cast<long>(pict.goalHeight));
            ip.SetProperty("rtf.picscalex", static_cast<long>(pict.scaleX));
            ip.SetProperty("rtf.picscaley", static_cast<long>(pict.scaleY));
            if (pict.goalWidth > 0 && pict.goalHeight > 0)
            {
                wxTextAttrSize& size = image->GetAttributes().GetTextBoxAttr().GetSize();
                // Scales are percentages: a goal width of 2880 twips at 50 percent is 1440 twips,
                // shown as 254 tenths of a millimetre. Without a goal size the image keeps the
                // size the toolkit gives it.
                size.SetWidth(TwipsToTenthsMm(pict.goalWidth * pict.scaleX / 100),
                              wxTEXT_ATTR_UNITS_TENTHS_MM);
                size.SetHeight(TwipsToTenthsMm(pict.goalHeight * pict.scaleY / 100),
                               wxTEXT_ATTR_UNITS_TENTHS_MM);
            }
            out->AppendChild(image);
            break;
        }
        case RtfRun::Kind::Kept:
        {
            RegisterKeptFieldType();
            auto* field = new wxRichTextField(kKeptFieldType, out);
            field->GetProperties().SetProperty(kPropKept, BytesToString(run.kept));
            out->AppendChild(field);
            break;
        }
        }
    }
    // The toolkit expects a paragraph to have at least one object to lay out and to place the
    // caret in. ReadParagraph skips empty text, so this one does not turn into a run on the way
    // back.
    if (out->GetChildCount() == 0)
    {
        wxRichTextAttr ca;
        out->AppendChild(new wxRichTextPlainText(wxEmptyString, out, &ca));
    }
    return out;
}

long Prop(const wxRichTextProperties& props, const char* name, long otherwise)
{
    return props.HasProperty(name) ? props.GetPropertyLong(name) : otherwise;
}

// Reads one toolkit paragraph into out, which must be fresh because runs and cell edges are
// appended to it. A null range takes the whole paragraph; otherwise just the runs and parts of
// text inside the range are taken, while the paragraph's format is read in full.
void ReadParagraph(const wxRichTextParagraph& para, const wxRichTextRange* range, RtfParagraph& out,
                   const wxRichTextAttr& look)
{
    const wxRichTextAttr& a = para.GetAttributes();
    const wxRichTextProperties& props = para.GetProperties();
    RtfParaFormat& p = out.format;
    if (a.HasAlignment())
    {
        switch (a.GetAlignment())
        {
        case wxTEXT_ALIGNMENT_CENTRE:
            p.align = RtfAlign::Centre;
            break;
        case wxTEXT_ALIGNMENT_RIGHT:
            p.align = RtfAlign::Right;
            break;
        case wxTEXT_ALIGNMENT_JUSTIFIED:
            p.align = RtfAlign::Justify;
            break;
        default:
            break;
        }
    }
    const int first = a.HasLeftIndent() ? a.GetLeftIndent() : 0;
    const int sub = a.HasLeftIndent() ? a.GetLeftSubIndent() : 0;
    // The left and first-line indents are one pair in the buffer: their twips are kept while both match.
    const int32_t li = static_cast<int32_t>(Prop(props, "rtf.li", 0));
    const int32_t fi = static_cast<int32_t>(Prop(props, "rtf.fi", 0));
    // The kept pair is used when both attributes still match it. With 720 and -360 kept, the
    // attributes are 64 and 64 and the exact pair returns; had it not been kept, 64 and 64 would
    // give 726 and -363. Testing them together keeps an edited indent from being paired with a
    // stale one.
    if (TwipsToTenthsMm(li + fi) == first && TwipsToTenthsMm(-fi) == sub)
    {
        p.leftIndent = li;
        p.firstIndent = fi;
    }
    else
    {
        p.leftIndent = TenthsMmToTwips(first + sub);
        p.firstIndent = -TenthsMmToTwips(sub);
    }
    p.rightIndent = GetLength(props, "ri", a.HasRightIndent() ? a.GetRightIndent() : 0);
    p.spaceBefore = GetLength(props, "sb", a.HasParagraphSpacingBefore() ? a.GetParagraphSpacingBefore() : 0);
    p.spaceAfter = GetLength(props, "sa", a.HasParagraphSpacingAfter() ? a.GetParagraphSpacingAfter() : 0);
    p.lineSpacing = static_cast<int32_t>(Prop(props, "rtf.sl", 0));
    p.lineMultiple = Prop(props, "rtf.slmult", 0) != 0;
    // Spacing that has no kept value was set in the editor. 10 is single spacing there and needs
    // no entry, while 15 becomes 360, the multiple that MakeParagraph would turn into 15 again.
    if (!props.HasProperty("rtf.sl") && a.HasLineSpacing() && a.GetLineSpacing() > 10)
    {
        p.lineSpacing = a.GetLineSpacing() * 24;
        p.lineMultiple = true;
    }
    if (a.HasBulletStyle())
        NumberingOf(a.GetBulletStyle(), p);
    if (p.numbering != RtfNumbering::None)
    {
        p.numberingStart =
            static_cast<int32_t>(Prop(props, "rtf.pnstart", a.HasBulletNumber() ? a.GetBulletNumber() : 1));
        p.numberingTab = static_cast<int32_t>(Prop(props, "rtf.pnindent", 0));
    }
    p.listOverride = static_cast<int32_t>(Prop(props, "rtf.ls", 0));
    p.listLevel = static_cast<int32_t>(Prop(props, "rtf.ilvl", 0));
    p.inTable = Prop(props, kPropInTable, 0) != 0;
    const long end = Prop(props, kPropEnd, 0);
    // A missing or unknown value means an ordinary paragraph mark.
    out.end = end == 1 ? RtfParaEnd::Cell : end == 2 ? RtfParaEnd::Row : RtfParaEnd::Par;
    if (out.end == RtfParaEnd::Row)
    {
        out.rowDefinition = StringToBytes(props.GetPropertyString(kPropRowDef));
        wxStringTokenizer edges(props.GetPropertyString(kPropCellEdges), " ");
        long e;
        while (edges.HasMoreTokens())
            if (edges.GetNextToken().ToLong(&e))
                out.cellEdges.push_back(static_cast<int32_t>(e));
    }
    // A paragraph's range includes the position of its end mark, and both ends of a range are
    // inclusive. A paragraph on 0 to 5 read with a range of 0 to 4 therefore has no end of its
    // own, while 0 to 5 includes it.
    if (range && para.GetRange().GetEnd() > range->GetEnd())
        out.end = RtfParaEnd::None; // the selection ends inside the paragraph

    // A run's format is the paragraph's with the run's own on top, over the font that text without one of
    // its own is shown in when the caller names it (look); the control's other basic attributes are a look,
    // not a format of the text.
    auto formatOf = [&para, &look](const wxRichTextObject* obj, std::wstring& url)
    {
        // The order matters, as each later step overrides the ones before: the caller's font, then
        // the paragraph, then the object itself.
        wxRichTextAttr combined = look;
        wxRichTextApplyStyle(combined, para.GetAttributes());
        wxRichTextApplyStyle(combined, obj->GetAttributes());
        return CharFormatOf(combined, url);
    };
    for (const wxRichTextObject* obj : para.GetChildren())
    {
        const wxRichTextRange r = obj->GetRange();
        if (range && (r.GetEnd() < range->GetStart() || r.GetStart() > range->GetEnd()))
            continue;
        RtfRun run;
        if (auto* text = wxDynamicCast(obj, wxRichTextPlainText))
        {
            std::wstring s = text->GetText().ToStdWstring();
            if (range)
            {
                // Turns the overlap into offsets within this text, with to one past the last
                // character. Text on 10 to 19 and a range of 12 to 14 give from 2 and to 5, hence
                // three characters starting at offset 2.
                const long from = std::max(r.GetStart(), range->GetStart()) - r.GetStart();
                const long to = std::min(r.GetEnd(), range->GetEnd()) - r.GetStart() + 1;
                s = s.substr(std::min<size_t>(from, s.size()), std::max<long>(0, to - from));
            }
            if (s.empty())
                continue;
            for (auto& c : s)
                if (c == wxRichTextLineBreakChar)
                    c = L'\v';
            run.text = std::move(s);
            run.format = formatOf(obj, run.url);
        }
        else if (auto* image = wxDynamicCast(obj, wxRichTextImage))
        {
            const wxRichTextImageBlock& block = const_cast<wxRichTextImage*>(image)->GetImageBlock();
            run.kind = RtfRun::Kind::Picture;
            run.format = formatOf(obj, run.url);
            RtfPicture& pict = run.picture;
            pict.type =
                block.GetImageType() == wxBITMAP_TYPE_JPEG ? RtfPicture::Type::Jpeg : RtfPicture::Type::Png;
            // A block without data leaves the picture's bytes empty; its sizes are read all the
            // same.
            if (block.GetData())
                pict.data.assign(reinterpret_cast<const char*>(block.GetData()), block.GetDataSize());
            const wxRichTextProperties& ip = obj->GetProperties();
            pict.pixelWidth = static_cast<int32_t>(Prop(ip, "rtf.picw", 0));
            pict.pixelHeight = static_cast<int32_t>(Prop(ip, "rtf.pich", 0));
            pict.goalWidth = static_cast<int32_t>(Prop(ip, "rtf.picwgoal", 0));
            pict.goalHeight = static_cast<int32_t>(Prop(ip, "rtf.pichgoal", 0));
            pict.scaleX = static_cast<int32_t>(Prop(ip, "rtf.picscalex", 100));
            pict.scaleY = static_cast<int32_t>(Prop(ip, "rtf.picscaley", 100));
        }
        else if (auto* field = wxDynamicCast(obj, wxRichTextField))
        {
            // Fields of other types have no counterpart in the model and are left out.
            if (field->GetFieldType() != kKeptFieldType)
                continue;
            run.kind = RtfRun::Kind::Kept;
            run.kept = StringToBytes(field->GetProperties().GetPropertyString(kPropKept));
        }
        else
            continue;
        auto& runs = out.runs;
        // Neighbouring texts of equal format and address become one run again, since editing may
        // split text that looks the same. Pictures and kept groups are not joined, as each is a
        // unit of its own.
        if (run.kind == RtfRun::Kind::Text && !runs.empty() && runs.back().kind == RtfRun::Kind::Text &&
            runs.back().format == run.format && runs.back().url == run.url)
            runs.back().text += run.text;
        else
            runs.push_back(std::move(run));
    }
}

// The rows of a table: each row its cells, each cell its paragraphs; the row's end paragraph beside them.
struct TableRow
{
    // The pointers refer into the document's paragraph list, so that list must neither grow nor
    // shrink, and its paragraphs must keep their contents, until MakeTable is done.
    std::vector<std::vector<const RtfParagraph*>> cells;
    // Set when the row's end is met; rows without one are not handed to MakeTable, which reads
    // through it unchecked.
    const RtfParagraph* end = nullptr;
};

// A table shown as the toolkit's table, inside a paragraph of its own that stands for nothing in the RTF.
wxRichTextParagraph* MakeTable(const std::vector<TableRow>& rows, wxRichTextParagraphLayoutBox& box,
                               CharAttrCache& attrs)
{
    // The widest row decides the number of columns, and shorter rows are padded to it. At least
    // one column is made, even when no row has a cell.
    size_t columns = 1;
    for (const TableRow& row : rows)
        columns = std::max(columns, row.cells.size());
    auto* holder = new wxRichTextParagraph(&box);
    // Marks the holder, so that HoldsTable recognises it even before looking at its children.
    holder->GetProperties().SetProperty(kPropTable, 1L);
    auto* table = new wxRichTextTable(holder);
    table->CreateTable(static_cast<int>(rows.size()), static_cast<int>(columns));
    wxTextAttrBorders& tableBorders = table->GetAttributes().GetTextBoxAttr().GetBorder();
    tableBorders.SetColour(*wxLIGHT_GREY);
    tableBorders.SetWidth(1, wxTEXT_ATTR_UNITS_PIXELS);
    tableBorders.SetStyle(wxTEXT_BOX_ATTR_BORDER_SOLID);
    for (size_t r = 0; r < rows.size(); ++r)
    {
        const TableRow& row = rows[r];
        wxRichTextProperties& props = table->GetProperties();
        // Row definitions sit on the table under the row's index, rtf.rowdef0 for the first,
        // because the toolkit has no object for a row. ReadTable builds the same names.
        props.SetProperty(wxString::Format("rtf.rowdef%zu", r), BytesToString(row.end->rowDefinition));
        wxString edges;
        for (int32_t e : row.end->cellEdges)
            edges << e << ' ';
        props.SetProperty(wxString::Format("rtf.cellx%zu", r), edges);
        for (size_t c = 0; c < columns; ++c)
        {
            wxRichTextCell* cell = table->GetCell(static_cast<int>(r), static_cast<int>(c));
            // The toolkit gives a new cell content of its own, which would otherwise stand before
            // the paragraphs appended below.
            cell->DeleteChildren();
            wxTextAttrBorders& borders = cell->GetAttributes().GetTextBoxAttr().GetBorder();
            borders.SetColour(*wxLIGHT_GREY);
            borders.SetWidth(1, wxTEXT_ATTR_UNITS_PIXELS);
            borders.SetStyle(wxTEXT_BOX_ATTR_BORDER_SOLID);
            if (c < row.end->cellEdges.size())
            {
                // Edges are measured from the row's start, so a cell's width is the distance from
                // the previous edge: 1440 and 4320 give widths of 1440 and 2880. The lower bound
                // of 144 twips, a tenth of an inch, keeps cells with equal or falling edges
                // visible.
                const int32_t left = c ? row.end->cellEdges[c - 1] : 0;
                const int32_t width = std::max<int32_t>(row.end->cellEdges[c] - left, 144);
                cell->GetAttributes().GetTextBoxAttr().GetWidth().SetValue(TwipsToTenthsMm(width),
                                                                           wxTEXT_ATTR_UNITS_TENTHS_MM);
            }
            if (c >= row.cells.size())
            {
                // A row with fewer cells than the table: the gap is filled and left out again on saving.
                cell->GetProperties().SetProperty(kPropPadding, 1L);
                cell->AppendChild(MakeParagraph(RtfParagraph(), 0, *cell, attrs));
                continue;
            }
            for (const RtfParagraph* para : row.cells[c])
                cell->AppendChild(MakeParagraph(*para, para->format.numberingStart, *cell, attrs));
            if (row.cells[c].empty())
                cell->AppendChild(MakeParagraph(RtfParagraph(), 0, *cell, attrs));
        }
    }
    holder->AppendChild(table);
    return holder;
}

// Writes the table as the flat sequence that FillBuffer understands: for each row the paragraphs
// of its cells, the last of each marked as the cell's end, then an empty paragraph that ends the
// row and carries its definition and edges.
void ReadTable(const wxRichTextTable& table, std::vector<RtfParagraph>& out, const wxRichTextAttr& look)
{
    const wxRichTextProperties& props = table.GetProperties();
    for (int r = 0; r < table.GetRowCount(); ++r)
    {
        for (int c = 0; c < table.GetColumnCount(); ++c)
        {
            const wxRichTextCell* cell = table.GetCell(r, c);
            // Padding cells were added to fill up a short row, so writing them would give that row
            // more cells than it came with.
            if (!cell || cell->GetProperties().HasProperty(kPropPadding))
                continue;
            const size_t first = out.size();
            for (const wxRichTextObject* child : cell->GetChildren())
                if (auto* para = wxDynamicCast(child, wxRichTextParagraph))
                {
                    RtfParagraph p;
                    ReadParagraph(*para, nullptr, p, look);
                    // Set here because a paragraph typed or pasted into a cell does not have the
                    // property that would say so.
                    p.format.inTable = true;
                    out.push_back(std::move(p));
                }
            // A cell without paragraphs still needs one to carry its end. Without it the mark
            // below would fall on the previous cell's paragraph, or on an empty list.
            if (out.size() == first)
            {
                out.emplace_back();
                out.back().format.inTable = true;
            }
            out.back().end = RtfParaEnd::Cell;
        }
        RtfParagraph end;
        end.format.inTable = true;
        end.end = RtfParaEnd::Row;
        end.rowDefinition = StringToBytes(props.GetPropertyString(wxString::Format("rtf.rowdef%d", r)));
        wxStringTokenizer edges(props.GetPropertyString(wxString::Format("rtf.cellx%d", r)), " ");
        long e;
        while (edges.HasMoreTokens())
            if (edges.GetNextToken().ToLong(&e))
                end.cellEdges.push_back(static_cast<int32_t>(e));
        out.push_back(std::move(end));
    }
}

// Whether a paragraph of the buffer holds a table: one the reader made, or one that an insertion put among
// the text of a paragraph.
bool HoldsTable(const wxRichTextParagraph& para)
{
    // The marker answers for tables made by MakeTable; the children are searched for tables that
    // came in by an insertion.
    if (para.GetProperties().HasProperty(kPropTable))
        return true;
    for (const wxRichTextObject* obj : para.GetChildren())
        if (wxDynamicCast(obj, wxRichTextTable))
            return true;
    return false;
}

// A paragraph with tables among its objects: the text before each table as a paragraph of its own, the
// table's rows, and the text after the last table with the paragraph's own end. An insertion into the
// middle of a paragraph puts a table there; none of the text around it is lost.
void ReadParagraphWithTables(const wxRichTextParagraph& para, const wxRichTextRange* range,
                             std::vector<RtfParagraph>& out, const wxRichTextAttr& look)
{
    // A paragraph outside the box that collects the objects between two tables, so that
    // ReadParagraph can read them like any other.
    wxRichTextParagraph part;
    auto startPart = [&]()
    {
        part.DeleteChildren();
        part.SetAttributes(para.GetAttributes());
        part.SetProperties(para.GetProperties());
        // The whole paragraph's range is set so that ReadParagraph's test for a selection ending
        // inside it gives the same answer as for the original.
        part.SetRange(para.GetRange());
    };
    // What stands before a table ends as a paragraph; what comes after the last one ends as this one does.
    auto flushPart = [&](bool beforeTable)
    {
        // Nothing collected means no paragraph: a table at the very start, or two tables side by
        // side, do not produce empty ones between them.
        if (part.GetChildCount() == 0)
            return;
        RtfParagraph p;
        ReadParagraph(part, range, p, look);
        // The same for objects that yield no run, such as empty text or text outside the range.
        if (p.runs.empty())
            return;
        // The text stands beside the table and not in a cell; left as a table paragraph it would
        // be taken for part of a row when the document is loaded again.
        p.format.inTable = false;
        if (beforeTable || p.end == RtfParaEnd::Cell || p.end == RtfParaEnd::Row)
        {
            p.end = RtfParaEnd::Par;
            p.rowDefinition.clear();
            p.cellEdges.clear();
        }
        out.push_back(std::move(p));
    };
    startPart();
    for (const wxRichTextObject* obj : para.GetChildren())
    {
        if (auto* table = wxDynamicCast(obj, wxRichTextTable))
        {
            flushPart(true);
            startPart();
            ReadTable(*table, out, look);
            // The table itself is not collected, and the part was started afresh before it, so the
            // following text begins a new paragraph.
            continue;
        }
        // A clone, because part deletes its children, while the original still belongs to para.
        part.AppendChild(obj->Clone());
    }
    flushPart(false);
}

} // namespace

namespace
{
// The trailing space separates the prefix from the colour.
const char* const kDetectedUrlPrefix = "kv.detected-url ";
}

// Puts the colour and the underline into the name as decimal numbers, so a colour of 255 with
// underline gives "kv.detected-url 255 1". ParseDetectedUrlStyle takes it apart again.
wxString DetectedUrlStyleName(int32_t colour, bool underline)
{
    return wxString::Format("%s%ld %d", kDetectedUrlPrefix, static_cast<long>(colour), underline ? 1 : 0);
}

// Answers false for any other style name or when either number does not parse. The outputs are
// written after both numbers are known to be good, so on failure the caller's values stay as they
// were.
bool ParseDetectedUrlStyle(const wxString& name, int32_t& colour, bool& underline)
{
    wxString rest;
    if (!name.StartsWith(kDetectedUrlPrefix, &rest))
        return false;
    long c = kAutoColour, u = 0;
    const wxString first = rest.BeforeFirst(' ');
    if (!first.ToLong(&c) || !rest.AfterFirst(' ').ToLong(&u))
        return false;
    colour = static_cast<int32_t>(c);
    underline = u != 0;
    return true;
}

void RegisterKeptFieldType()
{
    // The field type's code lives in the binary that registers it, which may be a module unloaded before
    // the toolkit ends: the toolkit would then delete the type through code that is gone. So the binary
    // that added it takes it away again when its own statics go.
    struct Registration
    {
        // The type is added just when the toolkit does not know the name yet, and added remembers
        // that, so a binary that found the type already there does not take it away from the one
        // that brought it.
        Registration() : added(!wxRichTextBuffer::FindFieldType(kKeptFieldType))
        {
            if (added)
                wxRichTextBuffer::AddFieldType(new KeptFieldType);
        }
        ~Registration()
        {
            if (added)
                wxRichTextBuffer::RemoveFieldType(kKeptFieldType);
        }
        bool added;
    };
    // A local static, so the registration runs at the first call and later calls cost next to
    // nothing; callers may call this before each field they make.
    static Registration registration;
}

namespace
{

// What a paragraph holds beyond its format, given back once it is in the box.
void Release(RtfParagraph& para)
{
    // Swapping with an empty temporary gives the memory back at once, whereas clear() would keep
    // the capacity. The paragraph itself stays in the list, so indexes and pointers to its
    // neighbours remain good.
    std::vector<RtfRun>().swap(para.runs);
    std::string().swap(para.rowDefinition);
    std::vector<int32_t>().swap(para.cellEdges);
}

// spent: the same document when its paragraphs may be released as they go into the box, so that a long
// text is not held twice over and the toolkit's objects reuse the memory of the runs they came from.
void FillBuffer(const RtfDocument& doc, wxRichTextParagraphLayoutBox& box, RtfDocument* spent)
{
    box.DeleteChildren();
    CharAttrCache attrs;
    int number = 0;
    RtfNumbering previous = RtfNumbering::None;
    const auto& paras = doc.paragraphs;
    // No step here, since a table takes up several paragraphs at once: each branch moves i itself.
    for (size_t i = 0; i < paras.size();)
    {
        if (paras[i].format.inTable)
        {
            // Whole rows become a table; table paragraphs without the end of their row stay paragraphs.
            std::vector<TableRow> rows;
            TableRow row;
            std::vector<const RtfParagraph*> cell;
            // j looks ahead over the neighbouring table paragraphs, while taken stays one past the
            // last complete row. For cell, cell, row end, cell, the first three make a table, and
            // the loop resumes at the fourth, which becomes an ordinary paragraph.
            size_t j = i, taken = i;
            for (; j < paras.size() && paras[j].format.inTable; ++j)
            {
                if (paras[j].end == RtfParaEnd::Row)
                {
                    // Paragraphs before the row's end that were not closed by a cell mark form a
                    // last cell, so their text is not lost.
                    if (!cell.empty())
                        row.cells.push_back(cell);
                    cell.clear();
                    row.end = &paras[j];
                    rows.push_back(std::move(row));
                    // The old row was moved from, so it is made anew before it collects further
                    // cells.
                    row = TableRow();
                    taken = j + 1;
                    continue;
                }
                cell.push_back(&paras[j]);
                if (paras[j].end == RtfParaEnd::Cell)
                {
                    row.cells.push_back(cell);
                    cell.clear();
                }
            }
            if (!rows.empty())
            {
                box.AppendChild(MakeTable(rows, box, attrs));
                // Released after MakeTable and not before, because the rows point into these
                // paragraphs. An incomplete row after taken keeps its contents for the next round.
                if (spent)
                    for (size_t k = i; k < taken; ++k)
                        Release(spent->paragraphs[k]);
                i = taken;
                // A table interrupts a list: the next numbered paragraph begins at its own start
                // value again.
                previous = RtfNumbering::None;
                continue;
            }
        }
        const RtfParagraph& para = paras[i++];
        // Consecutive numbered paragraphs count on from the first one's start.
        const RtfNumbering kind = para.format.numbering;
        // Three Arabic paragraphs with a start of 3 are shown as 3, 4 and 5; a change to letters
        // begins at that paragraph's own start. The count also runs over unnumbered paragraphs,
        // where MakeParagraph ignores it.
        number = kind == previous ? number + 1 : para.format.numberingStart;
        previous = kind;
        box.AppendChild(MakeParagraph(para, number, box, attrs));
        if (spent)
            Release(spent->paragraphs[i - 1]);
    }
    // An empty document still gets one paragraph, so that the box has a place for the caret and
    // for text.
    if (doc.paragraphs.empty())
        box.AppendChild(MakeParagraph(RtfParagraph(), 0, box, attrs));
    wxString header;
    // The length in front lets the groups hold any bytes, colons and digits included: "abc" and
    // "de" become "3:abc2:de". It counts bytes, which equals characters after BytesToString.
    for (const std::string& kept : doc.kept)
        header << wxString::Format("%zu:", kept.size()) << BytesToString(kept);
    box.GetProperties().SetProperty(kPropHeader, header);
    // Positions must be computed before anyone asks for a range of the new content; the
    // invalidation then makes the toolkit lay out all of it anew.
    box.UpdateRanges();
    box.Invalidate(wxRICHTEXT_ALL);
}

} // namespace

void DocumentToBuffer(const RtfDocument& doc, wxRichTextParagraphLayoutBox& box)
{
    FillBuffer(doc, box, nullptr);
}

void DocumentToBuffer(RtfDocument&& doc, wxRichTextParagraphLayoutBox& box)
{
    // doc is passed twice, to be read and to be released piece by piece. The assignment afterwards
    // leaves the caller's document empty and not half stripped.
    FillBuffer(doc, box, &doc);
    doc = RtfDocument();
}

RtfDocument BufferToDocument(const wxRichTextParagraphLayoutBox& box, const wxRichTextRange* range,
                             const wxFont* textFont)
{
    RtfDocument doc;
    wxRichTextAttr look;
    // Just the font's name, family and size serve as the base for text without its own. Without a
    // valid font such text keeps the defaults of the model's character format.
    if (textFont && textFont->IsOk())
    {
        look.SetFontFaceName(textFont->GetFaceName());
        look.SetFontFamily(textFont->GetFamily());
        look.SetFontPointSize(textFont->GetPointSize());
    }
    const wxString header = box.GetProperties().HasProperty(kPropHeader)
                                ? box.GetProperties().GetPropertyString(kPropHeader)
                                : wxString();
    // Takes the header apart by its lengths: in "3:abc2:de" the colon at 1 gives three characters,
    // the next round starts at 5, and the last ends at 9. A piece without a colon or a readable
    // length ends the loop, and the groups read so far are kept. These groups are returned for a
    // range as well.
    for (size_t at = 0; at < header.length();)
    {
        const size_t colon = header.find(':', at);
        unsigned long size = 0;
        if (colon == wxString::npos || !header.Mid(at, colon - at).ToULong(&size))
            break;
        doc.kept.push_back(StringToBytes(header.Mid(colon + 1, size)));
        at = colon + 1 + size;
    }
    for (const wxRichTextObject* child : box.GetChildren())
    {
        auto* para = wxDynamicCast(child, wxRichTextParagraph);
        if (!para)
            continue;
        const wxRichTextRange r = para->GetRange();
        // Both ends are inclusive, so a paragraph that shares a single position with the range is
        // read.
        if (range && (r.GetEnd() < range->GetStart() || r.GetStart() > range->GetEnd()))
            continue;
        if (HoldsTable(*para))
        {
            ReadParagraphWithTables(*para, range, doc.paragraphs, look);
            continue;
        }
        RtfParagraph out;
        ReadParagraph(*para, range, out, look);
        doc.paragraphs.push_back(std::move(out));
    }
    return doc;
}

} // namespace Korvel::RichEdit
