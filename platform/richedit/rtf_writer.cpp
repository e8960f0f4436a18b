// The editor's document to RTF: font and colour tables made of what the runs use, the kept header groups,
// then the paragraphs with their formats, each run after the words of its format, hyperlinks as HYPERLINK
// fields, pictures as PNG or JPEG, kept groups as they were read (see rtf_document.h).
#include "rtf_document.h"

#include <algorithm>

namespace Korvel::RichEdit
{

namespace
{

const char kHex[] = "0123456789abcdef";

void AppendNumber(std::string& out, const char* word, int32_t value)
{
    out += '\\';
    out += word;
    out += std::to_string(value);
}

// Writes one complete \pict group with the bytes as hex digits. The words here carry no closing
// delimiter of their own, so the order matters: the numbers come first, then a newline, then the
// data. WritePictureRtf uses the same routine for a picture outside any document.
void WritePicture(std::string& out, const RtfPicture& p)
{
    out += p.type == RtfPicture::Type::Png ? "{\\pict\\pngblip" : "{\\pict\\jpegblip";
    AppendNumber(out, "picw", p.pixelWidth);
    AppendNumber(out, "pich", p.pixelHeight);
    // A goal size of zero means that none was given, so the word is left out and does not ask for
    // a picture of no width.
    if (p.goalWidth)
        AppendNumber(out, "picwgoal", p.goalWidth);
    if (p.goalHeight)
        AppendNumber(out, "pichgoal", p.goalHeight);
    AppendNumber(out, "picscalex", p.scaleX);
    AppendNumber(out, "picscaley", p.scaleY);
    // The newline ends the last control word. Without it the first hex digits could join its
    // number: \picscaley100 followed by 89 would read as 10089.
    out += '\n';
    // Two digits for each byte, a newline for each full 64 bytes and the closing brace. For 130
    // bytes that reserves 264 characters, of which 260 digits, 2 newlines and the brace are used.
    out.reserve(out.size() + p.data.size() * 2 + p.data.size() / 64 + 2);
    for (size_t i = 0; i < p.data.size(); ++i)
    {
        // Through unsigned char, because a plain char may be signed: a byte of 0x80 or more would
        // then shift to a negative index into kHex.
        const unsigned char b = static_cast<unsigned char>(p.data[i]);
        out += kHex[b >> 4];
        out += kHex[b & 15];
        if (i % 64 == 63)
            out += '\n';
    }
    out += '}';
}

// Turns one document into one RTF string. The tables are filled once and never emptied, and the
// format state belongs to the text being written, so a Writer serves a single Write call. It keeps
// a reference to the document, which must outlive it.
class Writer
{
public:
    Writer(const RtfDocument& doc, const RtfWriteOptions& options) : mDoc(doc), mOptions(options) {}

    std::string Write()
    {
        // This has to come first: the font table, the default font number and every index written
        // in the body depend on the finished tables.
        CollectTables();
        std::string out;
        out.reserve(1024);
        out += "{\\rtf1\\ansi\\ansicpg";
        out += mOptions.utf8 ? "65001" : "1252";
        // Text in no font of its own is written without a font word, and the default font then names no
        // entry of the table: every reader shows that text in its own default font.
        AppendNumber(out, "deff", mUsesDefaultFont ? static_cast<int32_t>(mFonts.size()) : 0);
        out += "{\\fonttbl";
        for (size_t i = 0; i < mFonts.size(); ++i)
        {
            const RtfFont& f = mFonts[i];
            out += "{";
            AppendNumber(out, "f", static_cast<int32_t>(i));
            // The family is stored without its leading f, so "swiss" gives \fswiss.
            if (!f.family.empty())
                out += "\\f" + f.family;
            AppendNumber(out, "fcharset", f.charset);
            if (f.pitch)
                AppendNumber(out, "fprq", f.pitch);
            // The space ends the control word before the name; a name that begins with a digit
            // would otherwise run into the number.
            out += ' ';
            Text(out, f.name, true);
            out += ";}";
        }
        out += "}\n";
        if (!mColours.empty())
        {
            // The lone semicolon is entry 0, the automatic colour. The document's own colours
            // therefore start at 1, which ColourIndex allows for.
            out += "{\\colortbl ;";
            for (int32_t c : mColours)
            {
                // A colour is held as 0xRRGGBB: 0xFF0000 gives \red255\green0\blue0.
                AppendNumber(out, "red", (c >> 16) & 255);
                AppendNumber(out, "green", (c >> 8) & 255);
                AppendNumber(out, "blue", c & 255);
                out += ';';
            }
            out += "}\n";
        }
        for (const std::string& kept : mDoc.kept)
        {
            out += kept;
            out += '\n';
        }
        out += "\\viewkind4\\uc1\n";
        const auto& paras = mDoc.paragraphs;
        bool inRow = false;
        for (size_t i = 0; i < paras.size(); ++i)
        {
            const RtfParagraph& para = paras[i];
            // Looks ahead for the paragraph that ends this row, since only that one holds the
            // row's definition. The search stops at the first row end, or where the table ends, so
            // a row never takes the definition of a later one.
            if (para.format.inTable && !inRow)
            {
                // A row's definition comes before its cells; the reader keeps it on the row's end.
                for (size_t j = i; j < paras.size() && paras[j].format.inTable; ++j)
                    if (paras[j].end == RtfParaEnd::Row)
                    {
                        out += paras[j].rowDefinition;
                        out += '\n';
                        break;
                    }
                inRow = true;
            }
            Paragraph(out, para);
            if (para.end == RtfParaEnd::Row)
                inRow = false;
        }
        out += "}\n";
        return out;
    }

private:
    // Gathers each distinct font and colour in the order of first use; the place in the vector
    // becomes the number in the file. With red used first and blue second, red is \cf1 and blue
    // \cf2. Kept runs are passed over because they are written as they stand and never go through
    // Format.
    void CollectTables()
    {
        for (const RtfParagraph& para : mDoc.paragraphs)
            for (const RtfRun& run : para.runs)
            {
                if (run.kind == RtfRun::Kind::Kept)
                    continue;
                if (run.format.font == RtfFont())
                    mUsesDefaultFont = true;
                else if (std::find(mFonts.begin(), mFonts.end(), run.format.font) == mFonts.end())
                    mFonts.push_back(run.format.font);
                for (int32_t c : {run.format.colour, run.format.background})
                    if (c != kAutoColour && std::find(mColours.begin(), mColours.end(), c) == mColours.end())
                        mColours.push_back(c);
            }
    }

    // The font must have been collected before. One that is not in the table gives the table's
    // size, a number without an entry, which is why Format does not ask for the default font.
    int FontIndex(const RtfFont& font) const
    {
        return static_cast<int>(std::find(mFonts.begin(), mFonts.end(), font) - mFonts.begin());
    }

    // The answer is one more than the place in mColours, because entry 0 of the written table is
    // the automatic colour.
    int ColourIndex(int32_t colour) const
    {
        if (colour == kAutoColour)
            return 0;
        return static_cast<int>(std::find(mColours.begin(), mColours.end(), colour) - mColours.begin()) + 1;
    }

    void Paragraph(std::string& out, const RtfParagraph& para)
    {
        const RtfParaFormat& p = para.format;
        // \pard sets every paragraph property back to its default. That is why zero values can be
        // left out below; without it the indents of the paragraph before would carry over.
        out += "\\pard";
        if (p.inTable)
            out += "\\intbl";
        switch (p.align)
        {
        case RtfAlign::Centre:
            out += "\\qc";
            break;
        case RtfAlign::Right:
            out += "\\qr";
            break;
        case RtfAlign::Justify:
            out += "\\qj";
            break;
        default:
            break;
        }
        if (p.leftIndent)
            AppendNumber(out, "li", p.leftIndent);
        if (p.rightIndent)
            AppendNumber(out, "ri", p.rightIndent);
        if (p.firstIndent)
            AppendNumber(out, "fi", p.firstIndent);
        if (p.spaceBefore)
            AppendNumber(out, "sb", p.spaceBefore);
        if (p.spaceAfter)
            AppendNumber(out, "sa", p.spaceAfter);
        // The two words go out as a pair, because \slmult says how \sl is meant. With \slmult1 the
        // spacing counts in 240ths of a line, so \sl360 is one and a half lines.
        if (p.lineSpacing || p.lineMultiple)
        {
            AppendNumber(out, "sl", p.lineSpacing);
            AppendNumber(out, "slmult", p.lineMultiple ? 1 : 0);
        }
        if (p.listOverride || p.listLevel)
        {
            AppendNumber(out, "ls", p.listOverride);
            AppendNumber(out, "ilvl", p.listLevel);
        }
        if (p.numbering == RtfNumbering::Bullet)
        {
            out += "{\\*\\pn\\pnlvlblt";
            AppendNumber(out, "pnindent", p.numberingTab);
            out += "{\\pntxtb\\'b7}}";
        }
        else if (p.numbering != RtfNumbering::None)
        {
            // Indexed by the value of RtfNumbering, so the order must follow that enum, and a kind
            // added there needs a word here. The two empty entries keep the places of the values
            // that name no word.
            static const char* const kinds[] = {"", "", "pndec", "pnlcltr", "pnucltr", "pnlcrm", "pnucrm"};
            // The backslash at the end belongs to the word from the table: with pndec the result
            // is \pnlvlbody\pndec.
            out += "{\\*\\pn\\pnlvlbody\\";
            out += kinds[static_cast<int>(p.numbering)];
            AppendNumber(out, "pnstart", p.numberingStart);
            AppendNumber(out, "pnindent", p.numberingTab);
            // The style decides the text around the number 3: both parentheses give (3), a single
            // one gives 3) and a period gives 3. with nothing before it. Any other style adds no
            // text.
            if (p.numberingStyle == kNumberingParens)
                out += "{\\pntxtb (}";
            if (p.numberingStyle == kNumberingParens || p.numberingStyle == kNumberingParen)
                out += "{\\pntxta )}";
            else if (p.numberingStyle == kNumberingPeriod)
                out += "{\\pntxta .}";
            out += '}';
        }
        // Forgets the last format, so that the first text or picture of a paragraph states its
        // whole format whatever the paragraph before ended with.
        mHaveFormat = false;
        const auto& runs = para.runs;
        // The header does not advance i; both ways through the body do. The field branch moves on
        // by at least one run, since the run that led into it also passes the test of the inner
        // loop.
        for (size_t i = 0; i < runs.size();)
        {
            if (runs[i].url.empty() || runs[i].kind == RtfRun::Kind::Kept)
            {
                Run(out, runs[i]);
                ++i;
                continue;
            }
            // Neighbouring runs of one address are one field, in the form the link finders match.
            const std::wstring& url = runs[i].url;
            out += "{\\field{\\*\\fldinst{HYPERLINK \"";
            Address(out, url);
            out += "\"}}{\\fldrslt{";
            mHaveFormat = false;
            // A kept run between two runs of one address ends the field, and the second run then
            // opens a field of its own.
            for (; i < runs.size() && runs[i].url == url && runs[i].kind != RtfRun::Kind::Kept; ++i)
                Run(out, runs[i]);
            out += "}}}";
            // Closing the group takes the reader back to the format from before the field, so the
            // remembered one no longer holds. Without this, bold text after an equally bold link
            // would be written without format words and lose its bold.
            mHaveFormat = false;
        }
        switch (para.end)
        {
        case RtfParaEnd::Par:
            out += "\\par\n";
            break;
        case RtfParaEnd::Cell:
            out += "\\cell\n";
            break;
        case RtfParaEnd::Row:
            // Again before the row's end, as word processors write it: the row's end takes this one.
            out += para.rowDefinition;
            out += "\\row\n";
            break;
        case RtfParaEnd::None:
            out += '\n';
            break;
        }
    }

    // Writes nothing while the format stays the same. Otherwise it starts from \plain and names
    // only what differs from the defaults, so no word that switches an effect off is needed. Bold
    // text of 10 points in the first font gives \plain\f0\fs20\b and a space, the size being in
    // half points.
    void Format(std::string& out, const RtfCharFormat& f)
    {
        if (mHaveFormat && f == mFormat)
            return;
        out += "\\plain";
        // Only the default font itself goes without a font word: a nameless entry of another file's table
        // carries a family or character set that must read back as it was.
        if (!(f.font == RtfFont()))
            AppendNumber(out, "f", FontIndex(f.font));
        AppendNumber(out, "fs", f.size);
        if (f.bold)
            out += "\\b";
        if (f.italic)
            out += "\\i";
        if (f.underline)
            out += "\\ul";
        if (f.strike)
            out += "\\strike";
        if (f.script == RtfScript::Superscript)
            out += "\\super";
        if (f.script == RtfScript::Subscript)
            out += "\\sub";
        if (f.colour != kAutoColour)
            AppendNumber(out, "cf", ColourIndex(f.colour));
        if (f.background != kAutoColour)
            AppendNumber(out, "highlight", ColourIndex(f.background));
        // The space ends the last control word and is not part of the text. Without it the text 5
        // after \fs20 would read as \fs205.
        out += ' ';
        mFormat = f;
        mHaveFormat = true;
    }

    void Run(std::string& out, const RtfRun& run)
    {
        switch (run.kind)
        {
        // Goes out unchanged and without Format, so the remembered format still stands for the
        // next run.
        case RtfRun::Kind::Kept:
            out += run.kept;
            break;
        case RtfRun::Kind::Text:
            Format(out, run.format);
            Text(out, run.text, false);
            break;
        case RtfRun::Kind::Picture:
        {
            Format(out, run.format);
            WritePicture(out, run.picture);
            break;
        }
        }
    }

    void Unit(std::string& out, uint16_t unit)
    {
        out += "\\u";
        out += std::to_string(static_cast<int16_t>(unit));
        out += '?';
    }

    void NonAscii(std::string& out, wchar_t c)
    {
        const uint32_t code = static_cast<uint32_t>(c);
        if (mOptions.utf8)
        {
            if (code < 0x800)
            {
                out += static_cast<char>(0xC0 | (code >> 6));
                out += static_cast<char>(0x80 | (code & 0x3F));
            }
            else if (code < 0x10000)
            {
                out += static_cast<char>(0xE0 | (code >> 12));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (code & 0x3F));
            }
            else
            {
                out += static_cast<char>(0xF0 | (code >> 18));
                out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (code & 0x3F));
            }
            return;
        }
        if (code >= 0x10000)
        {
            const uint32_t v = code - 0x10000;
            Unit(out, static_cast<uint16_t>(0xD800 + (v >> 10)));
            Unit(out, static_cast<uint16_t>(0xDC00 + (v & 0x3FF)));
            return;
        }
        Unit(out, static_cast<uint16_t>(code));
    }

    // Surrogate values are no characters by themselves and Unicode ends at 0x10FFFF; neither may
    // be encoded as UTF-8.
    static bool Writable(wchar_t c)
    {
        const uint32_t code = static_cast<uint32_t>(c);
        return !(code >= 0xD800 && code <= 0xDFFF) && code <= 0x10FFFF;
    }

    // Text of a run or a font name: RTF's special characters escaped, the rest ASCII or as options say.
    void Text(std::string& out, const std::wstring& text, bool name)
    {
        // The order of the tests matters: tab and line break need their words before the test for
        // control characters would drop them. In a font name they are dropped, since a name has no
        // use for such words. What is not Writable becomes U+FFFD, so the loss stays visible.
        for (wchar_t c : text)
        {
            if (c == L'\\' || c == L'{' || c == L'}')
            {
                out += '\\';
                out += static_cast<char>(c);
            }
            else if (c == L'\t' && !name)
                out += "\\tab ";
            else if (c == L'\v' && !name)
                out += "\\line ";
            else if (c == L'\u00A0' && !name)
                out += "\\~";
            else if (c < 0x20)
                continue;
            else if (c < 0x80)
                out += static_cast<char>(c);
            else if (Writable(c))
                NonAscii(out, c);
            else
                NonAscii(out, L'\xFFFD');
        }
    }

    // A field's address: RTF's special characters escaped so that no address can end the field or add
    // words to the document, and a double quote percent-encoded so that it cannot end the quoted text.
    void Address(std::string& out, const std::wstring& url)
    {
        // Control characters are dropped, and so is what is not Writable: unlike Text, nothing is
        // put in its place. The address a"b\c is written as a%22b\\c.
        for (wchar_t c : url)
        {
            if (c == L'"')
                out += "%22";
            else if (c == L'\\' || c == L'{' || c == L'}')
            {
                out += '\\';
                out += static_cast<char>(c);
            }
            else if (c < 0x20)
                continue;
            else if (c < 0x80)
                out += static_cast<char>(c);
            else if (Writable(c))
                NonAscii(out, c);
        }
    }

    const RtfDocument& mDoc;
    RtfWriteOptions mOptions;
    // The index of a font here is its number in the file, so the order must not change once Write
    // has begun the header.
    std::vector<RtfFont> mFonts;
    bool mUsesDefaultFont = false;
    std::vector<int32_t> mColours;
    // The format last written in the current group; it means something only while mHaveFormat is
    // true.
    RtfCharFormat mFormat;
    bool mHaveFormat = false;
};

} // namespace

std::string WriteRtfDocument(const RtfDocument& doc, const RtfWriteOptions& options)
{
    return Writer(doc, options).Write();
}

// Gives the bare \pict group without a header or tables; it becomes readable RTF once it is placed
// inside a document.
std::string WritePictureRtf(const RtfPicture& picture)
{
    std::string out;
    WritePicture(out, picture);
    return out;
}

// Plain text only: pictures and kept runs add nothing. A cell ends in a tab, a row or paragraph in
// a newline, and a last paragraph without a mark adds nothing, so a row with the cells one and two
// gives "one\ttwo\t\n".
std::wstring RtfDocumentText(const RtfDocument& doc)
{
    std::wstring text;
    for (const RtfParagraph& para : doc.paragraphs)
    {
        for (const RtfRun& run : para.runs)
            if (run.kind == RtfRun::Kind::Text)
                text += run.text;
        if (para.end == RtfParaEnd::Cell)
            text += L'\t';
        else if (para.end != RtfParaEnd::None)
            text += L'\n';
    }
    return text;
}

} // namespace Korvel::RichEdit
