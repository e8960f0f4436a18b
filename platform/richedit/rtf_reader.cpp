// RTF to the editor's document: walks the tree of groups with the formatting state of each group, decodes
// the text of older files through the code page of their fonts or of the document, and keeps every
// destination it does not understand as its RTF text (see rtf_document.h).
#include "rtf_document.h"
#include "rtf_tree.h"
#include "utf.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_set>

namespace Korvel::RichEdit
{

namespace
{

using Kind = RtfNode::Kind;

// Code page of a font's \fcharset; 0 uses the document's.
int CharsetCodePage(int charset)
{
    // A charset listed here gives its font a code page of its own: text in a font with charset 204
    // is read as 1251 even in a 1252 document. Charset 0 and unlisted ones give 0, which CodePage
    // and FontTable take as a sign to use the document's.
    switch (charset)
    {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0;
    }
}

// Decodes bytes of one code page into wide text, through the C library's converters.
class CodePageDecoder
{
public:
    // The map also holds failed lookups as -1, which must not be closed. The decoder owns the open
    // handles, so it must not be copied: both copies would close them.
    ~CodePageDecoder()
    {
        for (auto& entry : mConverters)
            if (entry.second != reinterpret_cast<iconv_t>(-1))
                iconv_close(entry.second);
    }

    // Appends to `out` without clearing it. No converter state is carried from one call to the
    // next, so a double-byte character has to arrive whole; that is why Reader gathers text and
    // hex bytes in mPending before it decodes them.
    void Decode(int codePage, const std::string& bytes, std::wstring& out)
    {
        if (codePage == 65001)
        {
            out += Utf8ToWide(bytes);
            return;
        }
        iconv_t cd = Converter(codePage);
        if (cd == reinterpret_cast<iconv_t>(-1))
        {
            for (unsigned char b : bytes) // an unknown code page: bytes as Latin-1
                out += static_cast<wchar_t>(b);
            return;
        }
        // Most text is printable ASCII, which every converter kept here reads as itself.
        if (std::all_of(bytes.begin(), bytes.end(),
                        [](char c)
                        { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r'; }))
        {
            // Widening byte by byte is enough here because KeepsAscii has tested these same
            // characters on the converter.
            out.append(bytes.begin(), bytes.end());
            return;
        }
        // Puts the shared converter back into its initial state, whatever the last use of it left
        // behind.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Room for one wide character per byte and a few more. A full buffer loses nothing: iconv
        // reports E2BIG and the loop goes round again with the buffer empty.
        std::vector<wchar_t> buffer(bytes.size() + 4);
        // Code pages with combining marks (1255, 1258) hold a character back until they see whether a
        // mark follows: flushing hands it out, and leaves the converter in its initial state.
        const auto flush = [&]
        {
            char* outPtr = reinterpret_cast<char*>(buffer.data());
            size_t outLeft = buffer.size() * sizeof(wchar_t);
            iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
            out.append(buffer.data(), (buffer.size() * sizeof(wchar_t) - outLeft) / sizeof(wchar_t));
        };
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        while (inLeft > 0)
        {
            char* outPtr = reinterpret_cast<char*>(buffer.data());
            size_t outLeft = buffer.size() * sizeof(wchar_t);
            const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer.data(), (buffer.size() * sizeof(wchar_t) - outLeft) / sizeof(wchar_t));
            // After E2BIG the input has moved on and the loop just continues. Any other error
            // drops exactly one byte, so the loop ends even on input that is wrong throughout: "a"
            // and a lone lead byte in 932 come out as "a" and U+FFFD.
            if (rc == static_cast<size_t>(-1) && errno != E2BIG)
            {
                // A byte the code page does not define, or a lead byte without its partner.
                flush();
                out += L'\xFFFD';
                ++in;
                --inLeft;
            }
        }
        // A letter at the very end has no follower that would release it, so without this call it
        // would be lost.
        flush();
    }

private:
    // Opens the converter for a code page on first use and remembers the outcome. Failures are
    // remembered too, so an unknown page is not tried again for each piece of text.
    iconv_t Converter(int codePage)
    {
        auto found = mConverters.find(codePage);
        if (found != mConverters.end())
            return found->second;
        // 1252 becomes the name CP1252; the Macintosh page is known to iconv by name and not by
        // its number.
        std::string name = codePage == 10000 ? "MACINTOSH" : "CP" + std::to_string(codePage);
        iconv_t cd = iconv_open("WCHAR_T", name.c_str());
        if (cd != reinterpret_cast<iconv_t>(-1) && !KeepsAscii(cd))
        {
            // RTF itself is ASCII: a code page that reads those bytes as other characters (EBCDIC, Johab's
            // won sign for the backslash) would give kept groups, such as fields, another meaning once the
            // document is written under its own code page. It is read as an unknown one.
            iconv_close(cd);
            cd = reinterpret_cast<iconv_t>(-1);
        }
        mConverters[codePage] = cd;
        return cd;
    }

    // Converts tab, line feed, carriage return and 0x20 to 0x7E and compares the result. Decode
    // skips the converter for just these characters, so the two sets have to stay the same. The
    // caller must open the converter freshly, since nothing resets it here.
    static bool KeepsAscii(iconv_t cd)
    {
        std::string ascii = "\t\n\r";
        for (char c = 0x20; c < 0x7F; ++c)
            ascii += c;
        std::vector<wchar_t> buffer(ascii.size() + 4);
        char* in = ascii.data();
        size_t inLeft = ascii.size();
        char* outPtr = reinterpret_cast<char*>(buffer.data());
        size_t outLeft = buffer.size() * sizeof(wchar_t);
        // The second call hands out a character that is still held back, so that it is counted and
        // compared as well.
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) ||
            iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1))
            return false;
        const size_t count = (buffer.size() * sizeof(wchar_t) - outLeft) / sizeof(wchar_t);
        // Given both ends of both ranges, std::equal compares the lengths too: a page that merges
        // or adds characters fails.
        return std::equal(ascii.begin(), ascii.end(), buffer.begin(), buffer.begin() + count,
                          [](char a, wchar_t w) { return static_cast<wchar_t>(a) == w; });
    }

    // Converters by code page; -1 marks a page that cannot be used, which Decode reads as Latin-1.
    std::map<int, iconv_t> mConverters;
};

// One entry of the font table. The code page follows from the charset, and 0 leaves the choice to
// the document.
struct FontEntry
{
    RtfFont font;
    int codePage = 0;
};

// The formatting in force at one point of the text. Group copies it before walking a nested group,
// so that changes made inside end with the group. While `font` is -1 the font inside `format` is
// not used; Effective puts the default font in its place.
struct State
{
    int font = -1; // \f number; -1: the default font
    RtfCharFormat format;
    RtfParaFormat para;
    int ucSkip = 1;
    // Address of the link the text belongs to, empty outside links; Field sets it for the result
    // of a hyperlink.
    std::wstring url;
};

// Destinations that are not text of the document: kept whole, written back as they are.
const std::unordered_set<std::string>& KeptDestinations()
{
    // Group looks here for destinations that are kept even without the \* mark. Those that Group
    // handles by name before that test, such as pict or field, do not belong in this set.
    static const std::unordered_set<std::string> names{
        "info",    "stylesheet", "header",     "headerl",  "headerr",    "headerf",    "footer",
        "footerl", "footerr",    "footerf",    "footnote", "annotation", "object",     "shp",
        "shpgrp",  "shprslt",    "nonshppict", "filetbl",  "revtbl",     "listtable",  "listoverridetable",
        "rsidtbl", "xe",         "tc",         "txe",      "rxe",        "background", "pgdsctbl",
        "author",  "operator",   "title",      "subject",  "keywords",   "comment",    "doccomm",
        "buptim",  "creatim",    "revtim",     "printim",  "atnid",      "atnauthor",  "atrfstart",
        "atrfend", "bkmkstart",  "bkmkend"};
    return names;
}

// The prefixes take in whole families of words, such as trgaph, clbrdrt and brdrs. The word trowd
// begins with tr as well, which is how Word gets it into the definition as its first word.
bool IsRowWord(std::string_view w)
{
    return w.compare(0, 2, "tr") == 0 || w.compare(0, 2, "cl") == 0 || w.compare(0, 4, "brdr") == 0 ||
           w == "cellx" || w == "brsp";
}

// What the items of one level of a list show.
struct ListLevel
{
    // A level that says nothing about itself numbers as 1., 2., 3.
    RtfNumbering numbering = RtfNumbering::Arabic;
    int32_t start = 1;
    int style = kNumberingPeriod;
};

// Builds the document in one pass. Text bytes wait in mPending until the format, link or code page
// changes or something else has to follow them; Flush then decodes them and AppendText puts them
// into the last paragraph. Whatever adds to the document by another way has to flush first, or it
// would land before text that was read earlier. Finish must be called once after the last Walk, as
// it hands out what still waits and resolves list numbering.
class Reader
{
public:
    // Text goes into the last paragraph without a check that there is one, so the document starts
    // with an empty one and EndParagraph opens the next each time.
    explicit Reader(RtfDocument& doc) : mDoc(doc) { mDoc.paragraphs.emplace_back(); }

    // Handles the children of a group in order. Changes go into the caller's state, so a caller
    // that wants them to end with the group passes a copy.
    void Walk(const RtfNode& group, State& state)
    {
        const auto& nodes = group.children;
        int skip = 0; // characters still to drop after a \u
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const RtfNode& node = nodes[i];
            if (skip > 0 && node.kind != Kind::GroupOpen)
            {
                if (node.kind == Kind::Text)
                {
                    const size_t drop = std::min<size_t>(skip, node.text.size());
                    skip -= static_cast<int>(drop);
                    if (drop < node.text.size())
                        AddBytes(node.text.substr(drop), state);
                }
                else
                    --skip;
                continue;
            }
            switch (node.kind)
            {
            case Kind::GroupOpen:
                skip = 0;
                Group(node, state);
                break;
            case Kind::Text:
                // Text after \trowd and its words means that the definition is complete.
                if (mCollectingRow)
                    EndRowDefinition();
                AddBytes(node.text, state);
                break;
            case Kind::Hex:
                // Hex bytes join the same pending string as plain text, so that the two bytes of
                // \'82\'a0 are decoded together as one character.
                AddBytes(std::string(1, static_cast<char>(node.param)), state);
                break;
            case Kind::Symbol:
                Symbol(node.text[0], state);
                break;
            case Kind::Word:
                // Handled here and not in Word because the count of characters to skip belongs to
                // this loop.
                if (node.text == "u" && node.hasParam)
                {
                    Unicode(node.param, state);
                    skip = state.ucSkip;
                }
                else
                    Word(node, state);
                break;
            default:
                break; // \bin outside a picture
            }
        }
    }

    void Finish()
    {
        // The last text has nothing after it that would flush it, so it reaches the document here.
        Flush();
        FlushSurrogate();
        auto& paras = mDoc.paragraphs;
        // Word processors mark a list item with its list (\ls) and level (\ilvl) only, with the numbers as
        // \listtext for others: such an item numbers as its level of the list table says.
        for (RtfParagraph& para : paras)
        {
            RtfParaFormat& p = para.format;
            // Only paragraphs with a list and no numbering of their own are filled in; numbering
            // read from a \pn group stays.
            if (!p.listOverride || p.numbering != RtfNumbering::None)
                continue;
            const auto over = mListOverrides.find(p.listOverride);
            // Two lookups: \ls2 may name list 7 in the override table, and list 7 then gives the
            // levels. If either is absent, the paragraph stays without numbering.
            const auto list = over == mListOverrides.end() ? mLists.end() : mLists.find(over->second);
            if (list == mLists.end() || list->second.empty())
                continue;
            const auto& levels = list->second;
            // A negative level counts as 0 and one past the end as the last: level 5 in a list
            // with one level uses that level. The list is known not to be empty, so size() - 1
            // cannot wrap.
            const ListLevel& level =
                levels[std::clamp<size_t>(p.listLevel < 0 ? 0 : p.listLevel, 0, levels.size() - 1)];
            p.numbering = level.numbering;
            // A bullet has no number, so its start and style keep the values the paragraph already
            // has.
            if (p.numbering != RtfNumbering::None && p.numbering != RtfNumbering::Bullet)
            {
                p.numberingStart = level.start;
                p.numberingStyle = level.style;
            }
        }
        // EndParagraph has opened a paragraph after the last \par. If nothing came into it, it is
        // not one of the text: "a\par" gives one paragraph, "a\par b" gives two, the second
        // without a paragraph mark.
        if (!paras.empty() && paras.back().runs.empty())
            paras.pop_back();
        else if (!paras.empty())
            paras.back().end = RtfParaEnd::None;
    }

private:
    int CodePage(const State& state) const
    {
        if (mDoc.codePage == 65001)
            return 65001; // text handed out as UTF-8 is UTF-8 whatever its fonts say
        // The font's own page comes first and the document's is the fallback, also for a font
        // number that the table does not have.
        auto found = mFonts.find(state.font >= 0 ? state.font : mDefaultFont);
        if (found != mFonts.end() && found->second.codePage != 0)
            return found->second.codePage;
        return mDoc.codePage;
    }

    // The format that text read under the state gets: the default font where no font was chosen.
    RtfCharFormat Effective(const State& state) const
    {
        // The default font is looked up at the time of use, so \deff may stand before the font
        // table that describes it.
        RtfCharFormat format = state.format;
        if (state.font < 0)
            format.font = DefaultFont();
        return format;
    }

    // Adds undecoded bytes to the pending text. Sync comes first because it may have to flush
    // earlier bytes under their old format, which must happen before the new ones join them.
    void AddBytes(const std::string& bytes, const State& state)
    {
        Sync(state);
        const int cp = CodePage(state);
        // Sync compares formats, not code pages, and a later \ansicpg can change the page while
        // the format stays the same. Bytes of two pages must not be decoded as one string.
        if (!mPending.empty() && cp != mPendingCodePage)
            Flush();
        mPending += bytes;
        mPendingCodePage = cp;
        KeepParagraphFormat(bytes.empty(), state);
    }

    void Flush()
    {
        if (mPending.empty())
            return;
        std::wstring text;
        mDecoder.Decode(mPendingCodePage, mPending, text);
        mPending.clear();
        // Blanks between the groups of the header are not text.
        if (!mBody && text.find_first_not_of(L' ') == std::wstring::npos)
            return;
        // A high surrogate that still waits was read before these bytes, since Unicode flushes
        // before it stores one. Its replacement character therefore goes out first.
        FlushSurrogate();
        AppendText(text, mPendingFormat, mPendingUrl);
    }

    // Text goes out with the format it was read under; a change of format first flushes what is pending.
    void Sync(const State& state)
    {
        // Mostly nothing changed since the last piece of text: compared in place, without a copy.
        const RtfFont& font = state.font < 0 ? DefaultFontOf() : state.format.font;
        if (mPendingUrl == state.url && mPendingFormat.font == font &&
            SameBesidesFont(mPendingFormat, state.format))
            return;
        RtfCharFormat format = Effective(state);
        // Both flushes write with mPendingFormat and mPendingUrl, so they have to run before these
        // take the new values.
        if ((!mPending.empty() || mHighSurrogate) && (mPendingFormat != format || mPendingUrl != state.url))
        {
            Flush();
            FlushSurrogate();
        }
        // Done even when nothing was pending: the callers add their text under this format right
        // afterwards.
        mPendingFormat = std::move(format);
        mPendingUrl = state.url;
    }

    // Replaces a high surrogate whose partner did not come by U+FFFD. It is called wherever
    // something other than the low half follows.
    void FlushSurrogate()
    {
        if (mHighSurrogate)
        {
            mHighSurrogate = 0;
            AppendText(L"\xFFFD", mPendingFormat, mPendingUrl);
        }
    }

    void AppendText(const std::wstring& given, const RtfCharFormat& format, const std::wstring& url)
    {
        // Control characters other than tabs and line breaks are not text.
        std::wstring text;
        text.reserve(given.size());
        // Line feeds and carriage returns are dropped as well, because a line break inside a
        // paragraph is kept as \v, which is what \line adds.
        for (wchar_t c : given)
            if (c >= 0x20 || c == L'\t' || c == L'\v')
                text += c;
        // Text that came down to nothing does not start the body and leaves no empty run.
        if (text.empty())
            return;
        MarkBody();
        auto& runs = mDoc.paragraphs.back().runs;
        // Text of equal format and link continues the last run. Decoding splits text at escapes
        // and code page changes, and without this "a", an em dash and "b" would end up as three
        // runs.
        if (!runs.empty() && runs.back().kind == RtfRun::Kind::Text && runs.back().format == format &&
            runs.back().url == url)
        {
            runs.back().text += text;
            return;
        }
        RtfRun run;
        run.format = format;
        run.url = url;
        run.text = std::move(text);
        runs.push_back(std::move(run));
    }

    // For text that is already Unicode and needs no code page. Bytes still pending were read
    // before it, so they are decoded and appended first.
    void AddText(const std::wstring& text, const State& state)
    {
        Sync(state);
        Flush();
        FlushSurrogate();
        AppendText(text, mPendingFormat, mPendingUrl);
        KeepParagraphFormat(text.empty(), state);
    }

    // The last paragraph has no \par that would give it its format: it keeps the one its text was read
    // under.
    void KeepParagraphFormat(bool nothingRead, const State& state)
    {
        if (!nothingRead)
            mDoc.paragraphs.back().format = state.para;
    }

    // Adds a run that is not text, a picture or a kept group, after the text read before it.
    void AddRun(RtfRun run)
    {
        Flush();
        FlushSurrogate();
        MarkBody();
        mDoc.paragraphs.back().runs.push_back(std::move(run));
    }

    // Marks the end of the header; nothing sets it back. From here on blanks count as text, and
    // Keep puts groups among the runs instead of into the document's own list.
    void MarkBody() { mBody = true; }

    void Unicode(int32_t value, const State& state)
    {
        Sync(state);
        Flush();
        uint32_t unit = static_cast<uint32_t>(value < 0 ? value + 65536 : value) & 0xFFFF;
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            // A second high half in a row: the first one has lost its partner and becomes U+FFFD.
            FlushSurrogate();
            mHighSurrogate = unit;
            return;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF)
        {
            // A low half without a high one before it cannot be a character of its own.
            if (!mHighSurrogate)
            {
                AppendText(L"\xFFFD", mPendingFormat, mPendingUrl);
                KeepParagraphFormat(false, state);
                return;
            }
            // The pair 0xD83D and 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The result goes
            // into a single wchar_t, which therefore has to hold 32 bits.
            const uint32_t code = 0x10000 + ((mHighSurrogate - 0xD800) << 10) + (unit - 0xDC00);
            mHighSurrogate = 0;
            AppendText(std::wstring(1, static_cast<wchar_t>(code)), mPendingFormat, mPendingUrl);
            KeepParagraphFormat(false, state);
            return;
        }
        FlushSurrogate();
        AppendText(std::wstring(1, static_cast<wchar_t>(unit)), mPendingFormat, mPendingUrl);
        // Text that the writer puts out as Unicode escapes keeps its paragraph format, as it did read as
        // bytes.
        KeepParagraphFormat(false, state);
    }

    // Escaped backslashes and braces are bytes of the text and join what is pending. The special
    // spaces and hyphens have no byte in every code page, so they are added as Unicode.
    void Symbol(char c, State& state)
    {
        switch (c)
        {
        case '\\':
        case '{':
        case '}':
            AddBytes(std::string(1, c), state);
            break;
        case '~':
            AddText(L"\u00A0", state);
            break;
        case '_':
            AddText(L"\u2011", state);
            break;
        case '-':
            AddText(L"\u00AD", state);
            break;
        default:
            break;
        }
    }

    void EndParagraph(RtfParaEnd end, const State& state)
    {
        // What is pending belongs to the paragraph that ends here and must be in it before the
        // next one is opened.
        Flush();
        FlushSurrogate();
        MarkBody();
        RtfParagraph& para = mDoc.paragraphs.back();
        // The format in force at the mark decides, so it replaces what KeepParagraphFormat noted
        // while the text was read.
        para.format = state.para;
        para.end = end;
        if (end == RtfParaEnd::Row)
        {
            // The definition is not cleared at the end of a row, so a following row without its
            // own \trowd gets the same one.
            if (mCollectingRow)
                EndRowDefinition();
            para.rowDefinition = mRowDefinition;
            para.cellEdges = mCellEdges;
            // The end of a row holds no text: its paragraph format shows nothing and is not kept.
            para.format = RtfParaFormat();
            para.format.inTable = true;
        }
        mDoc.paragraphs.emplace_back();
    }

    void EndRowDefinition() { mCollectingRow = false; }

    void Word(const RtfNode& node, State& state)
    {
        // A view compares its length first: most words are told apart without comparing characters.
        const std::string_view w = node.text;
        const int32_t p = node.param;
        // A bare \b and \b1 switch on, \b0 switches off.
        const bool on = !node.hasParam || p != 0;
        if (w == "trowd")
        {
            // A new definition, kept word for word (with any number it has) like the words after it.
            mCollectingRow = true;
            mRowDefinition.clear();
            mCellEdges.clear();
        }
        // \trowd\trgaph108\cellx4000 is collected as it stands, with 4000 as a cell edge. The
        // first word outside the family, such as \intbl, ends the definition and is then handled
        // below like any other.
        if (mCollectingRow)
        {
            if (IsRowWord(w))
            {
                mRowDefinition += '\\';
                mRowDefinition += w;
                if (node.hasParam)
                    mRowDefinition += std::to_string(p);
                if (w == "cellx")
                    mCellEdges.push_back(p);
                return;
            }
            EndRowDefinition();
        }
        // Paragraph format and structure.
        if (w == "par")
            return EndParagraph(RtfParaEnd::Par, state);
        if (w == "cell")
        {
            // Set in the group's state and not just for this paragraph, so it holds for the
            // following ones until \pard.
            state.para.inTable = true;
            return EndParagraph(RtfParaEnd::Cell, state);
        }
        if (w == "row")
            return EndParagraph(RtfParaEnd::Row, state);
        if (w == "pard")
        {
            // Paragraph formats start the text: blanks after them are text, not space between header groups.
            Flush();
            MarkBody();
            // Only the paragraph format is reset; the character format goes on until \plain.
            state.para = RtfParaFormat();
            return;
        }
        if (w == "intbl")
        {
            // The paragraph words return without a Sync: runs are split by character format and
            // link, and the paragraph format is taken over when the paragraph ends or text is
            // read.
            state.para.inTable = true;
            return;
        }
        if (w == "ql")
        {
            state.para.align = RtfAlign::Left;
            return;
        }
        if (w == "qc")
        {
            state.para.align = RtfAlign::Centre;
            return;
        }
        if (w == "qr")
        {
            state.para.align = RtfAlign::Right;
            return;
        }
        if (w == "qj")
        {
            state.para.align = RtfAlign::Justify;
            return;
        }
        if (w == "li")
        {
            state.para.leftIndent = p;
            return;
        }
        if (w == "ri")
        {
            state.para.rightIndent = p;
            return;
        }
        if (w == "fi")
        {
            state.para.firstIndent = p;
            return;
        }
        if (w == "sb")
        {
            state.para.spaceBefore = p;
            return;
        }
        if (w == "sa")
        {
            state.para.spaceAfter = p;
            return;
        }
        if (w == "sl")
        {
            state.para.lineSpacing = p;
            return;
        }
        if (w == "slmult")
        {
            state.para.lineMultiple = p != 0;
            return;
        }
        if (w == "ls")
        {
            // Just noted here. Finish looks up the list once the whole document has been read, so
            // the order of the tables does not matter.
            state.para.listOverride = p;
            return;
        }
        if (w == "ilvl")
        {
            state.para.listLevel = p;
            return;
        }
        // Special characters.
        if (w == "tab")
            return AddText(L"\t", state);
        // Kept as a vertical tab inside the run, so that it does not end the paragraph.
        if (w == "line")
            return AddText(L"\v", state);
        if (w == "emdash")
            return AddText(L"\u2014", state);
        if (w == "endash")
            return AddText(L"\u2013", state);
        if (w == "bullet")
            return AddText(L"\u2022", state);
        if (w == "lquote")
            return AddText(L"\u2018", state);
        if (w == "rquote")
            return AddText(L"\u2019", state);
        if (w == "ldblquote")
            return AddText(L"\u201C", state);
        if (w == "rdblquote")
            return AddText(L"\u201D", state);
        if (w == "emspace")
            return AddText(L"\u2003", state);
        if (w == "enspace")
            return AddText(L"\u2002", state);
        // Document.
        if (w == "ansicpg" && p > 0)
        {
            // Holds for the bytes read from now on. Pending bytes keep the page they were read
            // under, in mPendingCodePage.
            mDoc.codePage = p;
            return;
        }
        if (w == "mac")
        {
            mDoc.codePage = 10000;
            return;
        }
        if (w == "pc")
        {
            mDoc.codePage = 437;
            return;
        }
        if (w == "pca")
        {
            mDoc.codePage = 850;
            return;
        }
        if (w == "deff")
        {
            mDefaultFont = p;
            return;
        }
        if (w == "uc")
        {
            state.ucSkip = std::clamp<int32_t>(p, 0, 10);
            return;
        }
        // Character format.
        RtfCharFormat& f = state.format;
        if (w == "plain")
        {
            // The font number goes back to -1 with the format, or text would still be decoded by
            // the code page of the font chosen before.
            f = RtfCharFormat();
            state.font = -1;
        }
        else if (w == "b")
            f.bold = on;
        else if (w == "i")
            f.italic = on;
        else if (w == "ul" || w == "uld" || w == "uldb" || w == "uldash" || w == "uldashd" ||
                 w == "uldashdd" || w == "ulth" || w == "ulw" || w == "ulwave" || w == "uldb" ||
                 w == "ulhwave")
            f.underline = on;
        else if (w == "ulnone")
            f.underline = false;
        else if (w == "strike" || w == "striked")
            f.strike = on;
        else if (w == "super")
            f.script = RtfScript::Superscript;
        else if (w == "sub")
            f.script = RtfScript::Subscript;
        else if (w == "nosupersub")
            f.script = RtfScript::Normal;
        else if (w == "fs" && node.hasParam && p > 0)
            f.size = std::min<int32_t>(p, 3276);
        else if (w == "f" && node.hasParam)
        {
            // The number is kept even when the table does not have it: the text then gets an empty
            // font, not the default one, and is decoded with the document's code page.
            state.font = p;
            auto found = mFonts.find(p);
            f.font = found != mFonts.end() ? found->second.font : RtfFont();
        }
        else if (w == "cf")
            f.colour = Colour(p);
        else if (w == "highlight" || w == "cb" || w == "chcbpat")
            f.background = Colour(p);
        else
            return; // a word this editor does not keep
        // A word that repeats what is already in force, such as \b0 in plain text, changes
        // nothing, and the pending text then stays in one piece.
        Sync(state);
    }

    RtfFont DefaultFont() const { return DefaultFontOf(); }
    const RtfFont& DefaultFontOf() const
    {
        // Static because a reference to it is returned when the default font is not in the table.
        static const RtfFont none;
        auto found = mFonts.find(mDefaultFont);
        return found != mFonts.end() ? found->second.font : none;
    }
    // RtfCharFormat's equality without the font.
    static bool SameBesidesFont(const RtfCharFormat& a, const RtfCharFormat& b)
    {
        // A field of the format that is missing here would let Sync miss its change, and the new
        // text would go out with the old format.
        return a.size == b.size && a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
               a.strike == b.strike && a.script == b.script && a.colour == b.colour &&
               a.background == b.background;
    }

    int32_t Colour(int32_t index) const
    {
        // Index 0 means the automatic colour even if the table gives its first entry a value, and
        // so do numbers outside the table.
        if (index <= 0 || index >= static_cast<int32_t>(mColours.size()))
            return kAutoColour;
        return mColours[index];
    }

    // Chooses what to do with a nested group by its destination. The order matters: the
    // destinations handled by name come before the test for \*, because groups such as \*\shppict
    // and \*\pn carry that mark and would otherwise be kept as raw RTF.
    void Group(const RtfNode& group, State& outer)
    {
        bool optional = false;
        const std::string dest = group.Destination(&optional);
        if (dest == "fonttbl")
            return FontTable(group);
        if (dest == "colortbl")
            return ColourTable(group);
        if (dest == "pntext" || dest == "listtext")
            return; // numbers and bullets as text for readers that do not number; made again on writing
        // The numbering is for the paragraph around the group, so it goes into the outer state and
        // not into a copy.
        if (dest == "pn")
            return Numbering(group, outer.para);
        if (dest == "field")
            return Field(group, outer);
        if (dest == "pict")
            return Picture(group, outer);
        if (dest == "shppict")
        {
            // The pictures are groups inside this one. Sending each child through Group reads a
            // \pict as a picture, while words directly in the wrapper have no effect.
            State inner = outer;
            for (const RtfNode& child : group.children)
                if (child.IsGroup())
                    Group(child, inner);
            return;
        }
        if (dest == "upr")
        {
            // The ANSI text for old readers beside its Unicode form: read the Unicode one only.
            for (const RtfNode& child : group.children)
                if (child.IsGroup() && child.Destination() == "ud")
                {
                    State inner = outer;
                    Walk(child, inner);
                }
            return;
        }
        if (dest == "ud")
        {
            State inner = outer;
            return Walk(group, inner);
        }
        // The list tables stay as they are; what their levels number is read from them as well.
        if (dest == "listtable")
            ListTable(group);
        else if (dest == "listoverridetable")
            ListOverrides(group);
        if (optional || KeptDestinations().count(dest))
            return Keep(group, outer);
        // The copy makes formatting inside the braces end with them.
        State inner = outer;
        Walk(group, inner);
        // Flushes text of the group that is pending under another format, and makes the outer
        // format current again.
        Sync(outer);
    }

    void Keep(const RtfNode& group, const State& state)
    {
        // The flush has to come before the test of mBody: in "Hello" followed by a kept group, the
        // pending "Hello" is what starts the body, and the group then belongs among the runs.
        Flush();
        FlushSurrogate();
        std::string rtf;
        WriteRtfNode(group, rtf);
        // Before the body, kept groups go to the document in the order they were read; later ones
        // keep their place in the text.
        if (!mBody)
        {
            mDoc.kept.push_back(std::move(rtf));
            return;
        }
        RtfRun run;
        run.kind = RtfRun::Kind::Kept; // its format is its own RTF's
        (void)state;
        run.kept = std::move(rtf);
        AddRun(std::move(run));
    }

    // The text of a group as one string (font names, field instructions): text, hex bytes and literal
    // symbols, decoded in the given code page.
    std::wstring GroupText(const RtfNode& group, int codePage, bool nested)
    {
        std::string bytes;
        std::wstring out;
        CollectText(group, bytes, out, codePage, nested);
        mDecoder.Decode(codePage, bytes, out);
        // Halves that found their partner were joined in CollectText; those still left are alone.
        for (auto& c : out)
            if (c >= 0xD800 && c <= 0xDFFF)
                c = L'\xFFFD';
        return out;
    }

    // `bytes` and `out` are shared with the calls for nested groups, so that a word split by
    // braces comes out in order and is decoded in one piece.
    void CollectText(const RtfNode& group, std::string& bytes, std::wstring& out, int codePage, bool nested)
    {
        int skip = 0;
        for (const RtfNode& n : group.children)
        {
            if (skip > 0 && n.kind != Kind::GroupOpen)
            {
                if (n.kind == Kind::Text && n.text.size() > static_cast<size_t>(skip))
                    bytes += n.text.substr(skip);
                skip = n.kind == Kind::Text ? std::max<int>(0, skip - static_cast<int>(n.text.size()))
                                            : skip - 1;
                continue;
            }
            if (n.kind == Kind::Text)
                bytes += n.text;
            else if (n.kind == Kind::Hex)
                bytes += static_cast<char>(n.param);
            else if (n.kind == Kind::Symbol && (n.text == "\\" || n.text == "{" || n.text == "}"))
                bytes += n.text;
            else if (n.kind == Kind::Word && n.text == "u" && n.hasParam)
            {
                // The bytes before the escape have to be in `out` before its character is.
                mDecoder.Decode(codePage, bytes, out);
                bytes.clear();
                // The cast brings negative numbers into range: -10179 becomes 0xD83D, as in
                // Unicode.
                const uint16_t unit = static_cast<uint16_t>(n.param);
                // Joins the low half to a high half that is the last character so far. If bytes
                // stood between the two, they were decoded just above and the halves do not join.
                if (unit >= 0xDC00 && unit <= 0xDFFF && !out.empty() && out.back() >= 0xD800 &&
                    out.back() <= 0xDBFF)
                    out.back() =
                        static_cast<wchar_t>(0x10000 + ((out.back() - 0xD800) << 10) + (unit - 0xDC00));
                else
                    out += static_cast<wchar_t>(unit); // a lone surrogate is replaced at the end
                skip = 1;
            }
            else if (n.kind == Kind::GroupOpen && nested && n.Destination().empty())
                CollectText(n, bytes, out, codePage, nested);
        }
    }

    void FontTable(const RtfNode& group)
    {
        auto entry = [this](const RtfNode& font)
        {
            int number = -1;
            FontEntry e;
            for (const RtfNode& n : font.children)
            {
                if (n.kind != Kind::Word)
                    continue;
                if (n.text == "f" && n.hasParam)
                    number = n.param;
                else if (n.text == "fcharset")
                    e.font.charset = n.param;
                else if (n.text == "fprq")
                    e.font.pitch = n.param;
                else if (n.text.size() > 1 && n.text[0] == 'f' &&
                         (n.text == "fnil" || n.text == "froman" || n.text == "fswiss" ||
                          n.text == "fmodern" || n.text == "fscript" || n.text == "fdecor" ||
                          n.text == "ftech" || n.text == "fbidi"))
                    e.font.family = n.text.substr(1);
            }
            // Without its number no text could refer to the font.
            if (number < 0)
                return;
            // Done after the loop because \fcharset follows the font's number and the name is
            // itself written in the font's code page. In a UTF-8 document the name is UTF-8 as
            // well, the same rule as in CodePage.
            e.codePage = CharsetCodePage(e.font.charset);
            std::wstring name =
                GroupText(font, e.codePage && mDoc.codePage != 65001 ? e.codePage : mDoc.codePage, false);
            name.erase(std::remove_if(name.begin(), name.end(), [](wchar_t c) { return c < 0x20; }),
                       name.end());
            // The semicolon ends the entry and is not part of the name: "Arial;" gives "Arial".
            const size_t semicolon = name.find(L';');
            if (semicolon != std::wstring::npos)
                name.erase(semicolon);
            while (!name.empty() && name.back() == L' ')
                name.pop_back();
            while (!name.empty() && name.front() == L' ')
                name.erase(0, 1);
            e.font.name = name;
            // A number that is defined again replaces the earlier font; text already read keeps
            // its copy of the old one.
            mFonts[number] = e;
        };
        // Either one group per font, or (older files) the entries one after another in the table itself.
        bool grouped = false;
        // The group of a font starts with its \f word, so that is what Destination returns for it.
        for (const RtfNode& child : group.children)
            if (child.IsGroup() && child.Destination().empty() == false && child.Destination() == "f")
            {
                grouped = true;
                entry(child);
            }
        if (!grouped)
            entry(group);
    }

    void ColourTable(const RtfNode& group)
    {
        // A semicolon closes an entry, also an empty one. The table ";\red255\green0\blue0;" gives
        // the automatic colour as entry 0 and 0xFF0000 as entry 1, so that \cf1 is red.
        mColours.clear();
        int32_t red = 0, green = 0, blue = 0;
        // Tells black, written as three zeros, from an entry without values, which is the
        // automatic colour.
        bool any = false;
        for (const RtfNode& n : group.children)
        {
            if (n.kind == Kind::Word)
            {
                if (n.text == "red")
                    red = std::clamp<int32_t>(n.param, 0, 255), any = true;
                else if (n.text == "green")
                    green = std::clamp<int32_t>(n.param, 0, 255), any = true;
                else if (n.text == "blue")
                    blue = std::clamp<int32_t>(n.param, 0, 255), any = true;
            }
            else if (n.kind == Kind::Text)
            {
                for (char c : n.text)
                    if (c == ';')
                    {
                        mColours.push_back(any ? (red << 16) | (green << 8) | blue : kAutoColour);
                        red = green = blue = 0;
                        any = false;
                    }
            }
        }
    }

    // {\listtable {\list ... {\listlevel \levelnfcN \levelstartatN {\leveltext ...} ...} \listidN} ...}
    void ListTable(const RtfNode& group)
    {
        for (const RtfNode& list : group.children)
        {
            if (!list.IsGroup() || list.Destination() != "list")
                continue;
            // The \listid stands after the levels in the group, so these are gathered first and
            // stored once the id is known.
            int32_t id = 0;
            std::vector<ListLevel> levels;
            for (const RtfNode& n : list.children)
            {
                if (n.IsWord("listid"))
                    id = n.param;
                else if (n.IsGroup() && n.Destination() == "listlevel")
                    levels.push_back(ReadListLevel(n));
            }
            mLists[id] = std::move(levels);
        }
    }

    ListLevel ReadListLevel(const RtfNode& group)
    {
        ListLevel level;
        int nfc = 0;
        for (const RtfNode& n : group.children)
        {
            if (n.IsWord("levelnfc"))
                nfc = n.param;
            else if (n.IsWord("levelstartat"))
                level.start = n.param;
            else if (n.IsGroup() && n.Destination() == "leveltext")
            {
                // Its first character counts the characters after it; those below 10 stand for the
                // numbers of the levels, the rest is the text around them.
                const std::wstring text = GroupText(n, mDoc.codePage, false);
                // The count cuts off the semicolon that closes the level text. In \'03(\'00); the
                // count is 3 and the body is "(", the placeholder and ")".
                const std::wstring body = text.empty() ? text : text.substr(1, static_cast<size_t>(text[0]));
                size_t first = std::wstring::npos, last = std::wstring::npos;
                for (size_t i = 0; i < body.size(); ++i)
                    if (body[i] < 10)
                    {
                        // npos is the largest size_t, so the first placeholder found replaces it.
                        first = std::min(first, i);
                        last = i;
                    }
                const wchar_t before = first != std::wstring::npos && first > 0 ? body[first - 1] : 0;
                const wchar_t after =
                    last != std::wstring::npos && last + 1 < body.size() ? body[last + 1] : 0;
                // The characters before the first and after the last placeholder decide: "(" and
                // ")" give the style in parentheses, a lone ")" the one with a closing one, "."
                // the period. With several levels in one text, such as "1.2)", the dot between the
                // numbers does not count.
                level.style = after == L')'   ? (before == L'(' ? kNumberingParens : kNumberingParen)
                              : after == L'.' ? kNumberingPeriod
                                              : kNumberingPlain;
            }
        }
        switch (nfc)
        {
        case 1:
            level.numbering = RtfNumbering::UpperRoman;
            break;
        case 2:
            level.numbering = RtfNumbering::LowerRoman;
            break;
        case 3:
            level.numbering = RtfNumbering::UpperLetter;
            break;
        case 4:
            level.numbering = RtfNumbering::LowerLetter;
            break;
        case 23:
            level.numbering = RtfNumbering::Bullet;
            break;
        case 255:
            level.numbering = RtfNumbering::None;
            break;
        default:
            level.numbering = RtfNumbering::Arabic; // the decimal kinds, and kinds this editor cannot show
            break;
        }
        return level;
    }

    // {\listoverridetable {\listoverride \listidN ... \lsN} ...}
    void ListOverrides(const RtfNode& group)
    {
        for (const RtfNode& over : group.children)
        {
            if (!over.IsGroup() || over.Destination() != "listoverride")
                continue;
            int32_t id = 0, ls = 0;
            for (const RtfNode& n : over.children)
            {
                if (n.IsWord("listid"))
                    id = n.param;
                else if (n.IsWord("ls"))
                    ls = n.param;
            }
            // Number 0 is not stored because Finish reads a list number of 0 as no list.
            if (ls)
                mListOverrides[ls] = id;
        }
    }

    void Numbering(const RtfNode& group, RtfParaFormat& para)
    {
        // A group that names no kind of numbering leaves the one already in the paragraph state,
        // which earlier paragraphs may have set.
        for (const RtfNode& n : group.children)
        {
            if (n.kind == Kind::Word)
            {
                const std::string& w = n.text;
                if (w == "pnlvlblt")
                    para.numbering = RtfNumbering::Bullet;
                else if (w == "pndec")
                    para.numbering = RtfNumbering::Arabic;
                else if (w == "pnlcltr")
                    para.numbering = RtfNumbering::LowerLetter;
                else if (w == "pnucltr")
                    para.numbering = RtfNumbering::UpperLetter;
                else if (w == "pnlcrm")
                    para.numbering = RtfNumbering::LowerRoman;
                else if (w == "pnucrm")
                    para.numbering = RtfNumbering::UpperRoman;
                else if (w == "pnstart")
                    para.numberingStart = n.param;
                else if (w == "pnindent")
                    para.numberingTab = n.param;
            }
        }
        if (para.numbering == RtfNumbering::Bullet || para.numbering == RtfNumbering::None)
        {
            // A bullet has no number, and no numbering has nothing else.
            const RtfParaFormat defaults;
            // The state carries on from the paragraph before, so a start number left from a
            // numbered list would otherwise stay with the bullets.
            para.numberingStart = defaults.numberingStart;
            para.numberingStyle = defaults.numberingStyle;
            if (para.numbering == RtfNumbering::None)
                para.numberingTab = defaults.numberingTab;
            return;
        }
        std::wstring before, after;
        for (const RtfNode& n : group.children)
        {
            const std::string d = n.Destination();
            if (d == "pntxtb")
                before = GroupText(n, mDoc.codePage, false);
            else if (d == "pntxta")
                after = GroupText(n, mDoc.codePage, false);
        }
        // An opening parenthesis matters only together with a closing one. Surrounding text that
        // is none of these forms is shown as the plain number.
        if (after == L")" && before == L"(")
            para.numberingStyle = kNumberingParens;
        else if (after == L")")
            para.numberingStyle = kNumberingParen;
        else if (after == L".")
            para.numberingStyle = kNumberingPeriod;
        else
            para.numberingStyle = kNumberingPlain;
    }

    void Field(const RtfNode& group, State& outer)
    {
        const RtfNode* instruction = nullptr;
        const RtfNode* result = nullptr;
        // Both parts are looked up before either is read, since the address has to be known when
        // the result is walked.
        for (const RtfNode& child : group.children)
        {
            const std::string d = child.Destination();
            if (d == "fldinst")
                instruction = &child;
            else if (d == "fldrslt")
                result = &child;
        }
        std::wstring url;
        // The instruction may be split into groups by formatting, hence the nested reading. A
        // field that is not a plain hyperlink, or has no result, is kept whole as RTF.
        if (instruction && ParseHyperlink(GroupText(*instruction, CodePage(outer), true), url) && result)
        {
            State inner = outer;
            // The address travels in the state, so Sync starts a new run where the link begins,
            // and nested groups in the result inherit it.
            inner.url = url;
            Walk(*result, inner);
            Sync(outer);
            return;
        }
        Keep(group, outer);
    }

    // "HYPERLINK "address"" or "HYPERLINK address", and nothing else.
    static bool ParseHyperlink(const std::wstring& instruction, std::wstring& url)
    {
        size_t at = instruction.find_first_not_of(L" \t");
        // 9 is the length of HYPERLINK. `at` lies inside the text here, so the subtraction cannot
        // wrap.
        if (at == std::wstring::npos || instruction.size() - at < 9)
            return false;
        std::wstring word = instruction.substr(at, 9);
        for (auto& c : word)
            c = static_cast<wchar_t>(std::towupper(c));
        if (word != L"HYPERLINK")
            return false;
        at = instruction.find_first_not_of(L" \t", at + 9);
        if (at == std::wstring::npos)
            return false;
        size_t end;
        if (instruction[at] == L'"')
        {
            end = instruction.find(L'"', at + 1);
            if (end == std::wstring::npos)
                return false;
            url = instruction.substr(at + 1, end - at - 1);
            ++end;
        }
        else
        {
            end = instruction.find_first_of(L" \t", at);
            if (end == std::wstring::npos)
                end = instruction.size();
            // An address without quotes ends at the first blank. Only this form can hold a quote
            // inside, which is replaced below: a"b becomes a%22b.
            url = instruction.substr(at, end - at);
        }
        url.erase(std::remove_if(url.begin(), url.end(), [](wchar_t c) { return c < 0x20; }), url.end());
        // A quote inside an address is stored percent-encoded, as the writer writes it.
        for (size_t q = url.find(L'"'); q != std::wstring::npos; q = url.find(L'"', q))
            url.replace(q, 1, L"%22");
        // Anything after the address, such as a switch with a screen tip, makes the caller keep
        // the field as RTF, because the run has room for the address alone. `url` may be filled
        // even when this returns false.
        return instruction.find_first_not_of(L" \t", end) == std::wstring::npos && !url.empty();
    }

    void Picture(const RtfNode& group, State& outer)
    {
        RtfRun run;
        run.kind = RtfRun::Kind::Picture;
        // A picture takes the font and link in force around it, with the default font resolved as
        // for text.
        run.format = Effective(outer);
        run.url = outer.url;
        RtfPicture& pict = run.picture;
        bool known = false;
        std::string hex;
        // Nested groups in the picture, such as its properties, match none of the kinds below and
        // are passed over.
        for (const RtfNode& n : group.children)
        {
            if (n.kind == Kind::Word)
            {
                const std::string& w = n.text;
                if (w == "pngblip")
                    pict.type = RtfPicture::Type::Png, known = true;
                else if (w == "jpegblip")
                    pict.type = RtfPicture::Type::Jpeg, known = true;
                else if (w == "picw")
                    pict.pixelWidth = n.param;
                else if (w == "pich")
                    pict.pixelHeight = n.param;
                else if (w == "picwgoal")
                    pict.goalWidth = n.param;
                else if (w == "pichgoal")
                    pict.goalHeight = n.param;
                else if (w == "picscalex")
                    pict.scaleX = n.param;
                else if (w == "picscaley")
                    pict.scaleY = n.param;
            }
            else if (n.kind == Kind::Text)
                hex += n.text;
            else if (n.kind == Kind::Binary)
                pict.data += n.text;
        }
        // Only PNG and JPEG become picture runs. Other formats are kept as their RTF, and the run
        // filled so far is dropped.
        if (!known)
            return Keep(group, outer);
        // The digit that waits for its second half, or -1. "89" gives one byte 0x89; line breaks
        // between digits are skipped even inside a pair, and an odd digit at the end is dropped.
        int high = -1;
        pict.data.reserve(pict.data.size() + hex.size() / 2);
        for (char c : hex)
        {
            int v = -1;
            if (c >= '0' && c <= '9')
                v = c - '0';
            else if (c >= 'a' && c <= 'f')
                v = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v = c - 'A' + 10;
            if (v < 0)
                continue;
            if (high < 0)
                high = v;
            else
            {
                pict.data += static_cast<char>(high * 16 + v);
                high = -1;
            }
        }
        AddRun(std::move(run));
    }

    // Not owned: the document has to outlive the reader.
    RtfDocument& mDoc;
    CodePageDecoder mDecoder;
    // The levels of each list of the list table by its \listid, and the list of each \ls number.
    std::map<int32_t, std::vector<ListLevel>> mLists;
    std::map<int32_t, int32_t> mListOverrides;
    std::map<int, FontEntry> mFonts;
    // The position is the number that \cf and the background words use.
    std::vector<int32_t> mColours;
    // A number for mFonts and not the font itself, because \deff comes before the table is read.
    int mDefaultFont = 0;
    bool mBody = false;
    // Bytes read but not yet decoded, with the code page, format and link they were read under.
    std::string mPending;
    int mPendingCodePage = 1252;
    // Holds the font already resolved, so it can go into a run as it is.
    RtfCharFormat mPendingFormat;
    std::wstring mPendingUrl;
    // First half of a surrogate pair that waits for the second; 0 when there is none, which cannot
    // be mistaken for a half.
    uint32_t mHighSurrogate = 0;
    // The table row being defined, from \trowd to the first word that is not part of the definition.
    bool mCollectingRow = false;
    // The words of the last \trowd as RTF, copied into each row end that follows, with the \cellx
    // positions beside it.
    std::string mRowDefinition;
    std::vector<int32_t> mCellEdges;
};

} // namespace

bool ReadRtfDocument(const std::string& rtf, RtfDocument& doc, std::string& error)
{
    // Cleared before parsing, so after a failure the caller has an empty document and not the old
    // content.
    doc = RtfDocument();
    RtfNode root;
    if (!ParseRtfTree(rtf, root, error))
        return false;
    Reader reader(doc);
    State state;
    // The state is handed on without a copy, so a further group at the top level goes on with the
    // format the first one ended in. Anything outside groups is ignored.
    for (const RtfNode& node : root.children)
        if (node.IsGroup())
            reader.Walk(node, state);
    reader.Finish();
    return true;
}

} // namespace Korvel::RichEdit
