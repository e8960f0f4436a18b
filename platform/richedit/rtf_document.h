// A rich text as the editor holds it, without toolkit types: paragraphs of runs with their character and
// paragraph formats, table rows, pictures, hyperlinks, and every group the reader does not understand kept
// as its RTF text, so that writing the document back loses nothing. ReadRtfDocument and WriteRtfDocument
// convert between RTF bytes and this form; reading what the writer wrote gives an equal document.
//
// Units are those of RTF: lengths in twips, font sizes in half points, colours as 0xRRGGBB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel::RichEdit
{

constexpr int32_t kAutoColour = -1;

struct RtfFont
{
    std::wstring name;  // empty: the document's default font
    std::string family; // "nil", "roman", "swiss", "modern", "script", "decor", "tech", "bidi"
    int charset = 0;    // \fcharset, which also gives the code page of the font's \'hh bytes
    int pitch = 0;      // \fprq

    bool operator==(const RtfFont& o) const
    {
        return name == o.name && family == o.family && charset == o.charset && pitch == o.pitch;
    }
};

enum class RtfScript
{
    Normal,
    Superscript,
    Subscript
};

struct RtfCharFormat
{
    RtfFont font;
    int size = 24; // half points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    RtfScript script = RtfScript::Normal;
    int32_t colour = kAutoColour;     // text colour
    int32_t background = kAutoColour; // \highlight or \cb

    bool operator==(const RtfCharFormat& o) const
    {
        return font == o.font && size == o.size && bold == o.bold && italic == o.italic &&
               underline == o.underline && strike == o.strike && script == o.script && colour == o.colour &&
               background == o.background;
    }
    bool operator!=(const RtfCharFormat& o) const { return !(*this == o); }
};

enum class RtfAlign
{
    Left,
    Centre,
    Right,
    Justify
};

// Numbering kinds and styles carry the values the rich-edit paragraph format uses for them.
enum class RtfNumbering
{
    None = 0,
    Bullet = 1,
    Arabic = 2,
    LowerLetter = 3,
    UpperLetter = 4,
    LowerRoman = 5,
    UpperRoman = 6
};

constexpr int kNumberingParen = 0x000;  // "1)"
constexpr int kNumberingParens = 0x100; // "(1)"
constexpr int kNumberingPeriod = 0x200; // "1."
constexpr int kNumberingPlain = 0x300;  // "1"

struct RtfParaFormat
{
    RtfAlign align = RtfAlign::Left;
    int32_t leftIndent = 0;  // \li
    int32_t rightIndent = 0; // \ri
    int32_t firstIndent = 0; // \fi, relative to the left indent
    int32_t spaceBefore = 0; // \sb
    int32_t spaceAfter = 0;  // \sa
    int32_t lineSpacing = 0; // \sl; 0: single
    bool lineMultiple = false;
    RtfNumbering numbering = RtfNumbering::None;
    int32_t numberingStart = 1;
    int numberingStyle = kNumberingPeriod;
    int32_t numberingTab = 0; // \pnindent
    int32_t listOverride = 0; // \ls of a list kept in the header's list tables; 0 none
    int32_t listLevel = 0;    // \ilvl
    bool inTable = false;

    bool operator==(const RtfParaFormat& o) const
    {
        return align == o.align && leftIndent == o.leftIndent && rightIndent == o.rightIndent &&
               firstIndent == o.firstIndent && spaceBefore == o.spaceBefore && spaceAfter == o.spaceAfter &&
               lineSpacing == o.lineSpacing && lineMultiple == o.lineMultiple && numbering == o.numbering &&
               numberingStart == o.numberingStart && numberingStyle == o.numberingStyle &&
               numberingTab == o.numberingTab && listOverride == o.listOverride && listLevel == o.listLevel &&
               inTable == o.inTable;
    }
};

struct RtfPicture
{
    enum class Type
    {
        Png,
        Jpeg
    };
    Type type = Type::Png;
    std::string data;                        // the picture file's bytes
    int32_t pixelWidth = 0, pixelHeight = 0; // \picw, \pich
    int32_t goalWidth = 0, goalHeight = 0;   // \picwgoal, \pichgoal (twips); 0: the picture's own size
    int32_t scaleX = 100, scaleY = 100;      // \picscalex, \picscaley

    bool operator==(const RtfPicture& o) const
    {
        return type == o.type && data == o.data && pixelWidth == o.pixelWidth &&
               pixelHeight == o.pixelHeight && goalWidth == o.goalWidth && goalHeight == o.goalHeight &&
               scaleX == o.scaleX && scaleY == o.scaleY;
    }
};

struct RtfRun
{
    enum class Kind
    {
        Text,    // `text`; a tab is L'\t', a line break inside the paragraph L'\v'
        Picture, // `picture`
        Kept     // `kept`: the RTF of a group the reader does not understand, written back as it is
    };
    Kind kind = Kind::Text;
    RtfCharFormat format;
    std::wstring text;
    std::wstring url; // not empty: the run is (part of) the shown text of a hyperlink to this address
    RtfPicture picture;
    std::string kept;

    bool operator==(const RtfRun& o) const
    {
        return kind == o.kind && format == o.format && text == o.text && url == o.url &&
               picture == o.picture && kept == o.kept;
    }
};

enum class RtfParaEnd
{
    Par,  // \par
    Cell, // \cell: the paragraph ends a table cell
    Row,  // \row after the row's last cell (the paragraph holds no text of its own)
    None  // the document's last paragraph, which RTF need not end
};

struct RtfParagraph
{
    RtfParaFormat format;
    std::vector<RtfRun> runs;
    RtfParaEnd end = RtfParaEnd::Par;
    // Of a Row paragraph: the row's definition (\trowd, borders, \cellx ...) as RTF, and its cell edges.
    std::string rowDefinition;
    std::vector<int32_t> cellEdges;

    bool operator==(const RtfParagraph& o) const
    {
        return format == o.format && runs == o.runs && end == o.end && rowDefinition == o.rowDefinition &&
               cellEdges == o.cellEdges;
    }
};

struct RtfDocument
{
    int codePage = 1252;           // \ansicpg of the document
    std::vector<std::string> kept; // groups kept from the header (style sheet, list tables, info ...)
    std::vector<RtfParagraph> paragraphs;

    bool operator==(const RtfDocument& o) const { return kept == o.kept && paragraphs == o.paragraphs; }
};

// Reads RTF (whole documents, or a fragment with its own header such as an inserted link). Fails with a
// message when the bytes are not RTF or are malformed (see ParseRtfTree); `doc` is then empty.
bool ReadRtfDocument(const std::string& rtf, RtfDocument& doc, std::string& error);

struct RtfWriteOptions
{
    // Text outside ASCII as UTF-8 bytes under \ansicpg65001, as the selection is handed out, instead of
    // \uN escapes.
    bool utf8 = false;
};

std::string WriteRtfDocument(const RtfDocument& doc, const RtfWriteOptions& options = {});

// The group of one picture, as the writer writes it.
std::string WritePictureRtf(const RtfPicture& picture);

// The plain text of a document: paragraphs ended by line feeds, cells by tabs.
std::wstring RtfDocumentText(const RtfDocument& doc);

} // namespace Korvel::RichEdit
