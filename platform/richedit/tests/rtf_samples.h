// RTF documents that the tests write and read back: one for each kind of content the editor keeps.
#pragma once

#include <string>
#include <vector>

namespace Korvel::RichEdit::Samples
{

// One document and the name of its test case. The suites use the name as it stands as the suffix
// of a googletest name, so it may hold only letters, digits and underscores and must be unique
// within the corpus.
struct Sample
{
    const char* name;
    std::string rtf;
};

// The empty table that the insert-table command puts in (two rows, three columns at full width).
inline std::string TableRtf()
{
    // A buffer test cuts this header off by its length of 18 characters, newline included, to put
    // the rows behind text of its own. A change here must be made there too.
    std::string out = "{\\rtf1\\ansi\\deff0\n";
    for (int row = 0; row < 2; ++row)
    {
        out += "\\trowd\\trgaph108\\trleft-108\\trbrdrl\\brdrs\\brdrw10 \\trbrdrt\\brdrs\\brdrw10 "
               "\\trbrdrr\\brdrs\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 "
               "\\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3\n";
        // The right edges of the cells in twips, measured from one common origin and not as
        // widths: the second cell runs from 3200 to 6400.
        for (int edge : {3200, 6400, 9600})
            out += "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brd"
                   "rw10"
                   "\\brdrs\n\\cellx" +
                   std::to_string(edge) + "\n";
        // Each cell holds one empty paragraph, so the table has structure but no text.
        for (int col = 0; col < 3; ++col)
            out += "\\pard\\intbl\\cell \n";
        out += "\\row\n";
    }
    // The semicolon and the newline lie behind the brace that closes the document, so a reader
    // must stop at the brace and make no paragraph of them.
    out += "};\n";
    return out;
}

// Wraps a body in a header with the entries the samples refer to: \f0 is Arial and \f1 Times New
// Roman, \cf1 is red and \cf2 blue. The body brings its own \pard and \par; only the closing brace
// is added.
inline std::string Doc(const std::string& body)
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 "
           "Arial;}{\\f1\\froman\\fprq2\\fcharset0 "
           "Times New Roman;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n"
           "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1\n" +
           body + "}\n";
}

// Bytes of a real 1x1 PNG, written as hex.
inline const char* PngHex()
{
    // Digits only, without spaces or line breaks. A caller must put a delimiter in front, or the
    // first digits join the number of the control word before them: \pich1 would become \pich189.
    return "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
           "1f15c4890000000d49444154789c63f8cfc0f01f0005000201a1a6b5f40000000049454e44ae426082";
}

// The common input of the buffer and control suites, so an entry added here is at once tested for
// its round trip, its layout and its place in the mixed document. The entries cover content that
// is understood, such as formats, links and tables, as well as groups that can only be carried
// along unchanged.
inline std::vector<Sample> Corpus()
{
    return {
        {"FontsColoursAndEffects",
         Doc("\\pard\\f0\\fs20 plain \\b bold\\b0  \\i italic\\i0  \\ul under\\ulnone  \\strike "
             "struck\\strike0  "
             "\\cf1 red\\cf0  \\highlight2 marked\\highlight0  \\f1\\fs32 big\\par")},
        {"ScriptsAndSpecialCharacters", Doc("\\pard x\\super 2\\nosupersub  H\\sub 2\\nosupersub O\\tab "
                                            "tab\\line line \\{\\}\\\\ \\emdash\\~end\\par")},
        {"ParagraphFormats",
         Doc("\\pard\\qc centre\\par\\pard\\qr\\li720\\ri360\\fi-360\\sb120\\sa240\\sl360\\slmult1 right\\par"
             "\\pard\\qj justify\\par")},
        {"BulletsAndNumbering",
         Doc("\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}\\fi-"
             "360\\li720 first\\par"
             "{\\pntext\\f0 "
             "3.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent360\\pnstart3\\pndec{\\pntxta.}}third\\par"
             "\\pard{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart1{\\pntxtb (}{\\pntxta )}}roman\\par"
             "\\pard\\ls1\\ilvl0{\\listtext\\'b7\\tab}word list\\par")},
        {"UnicodeAndSurrogatePairs",
         Doc("\\pard \\u8364? \\u-10179?\\u-8704? caf\\'e9 \\uc2\\u1046\\'3f\\'3f!\\par")},
        {"CodePagesOfOlderFiles", "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Arial "
                                  "Cyr;}{\\f1\\fnil\\fcharset128 "
                                  "MS Gothic;}{\\f2\\fnil\\fcharset238 Arial CE;}}\\pard\\f0 "
                                  "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\f1\\'82\\'a0 "
                                  "\\f2\\'b9\\'e6\\par}"},
        {"Table", TableRtf()},
        {"Pictures",
         Doc(std::string("\\pard before{\\pict\\pngblip\\picw1\\pich1\\picwgoal15\\pichgoal15 ") + PngHex() +
             "}{\\pict\\jpegblip\\picw2\\pich2 ffd8ffe0ffd9}{\\pict\\wmetafile8\\picw10\\pich10 "
             "0100090000}after\\par")},
        {"Hyperlinks",
         Doc("\\pard see {\\field{\\*\\fldinst{HYPERLINK \"http://example.org/a?b=1\"}}{\\fldrslt{\\ul\\cf2 "
             "the "
             "site}}} and {\\field{\\*\\fldinst HYPERLINK \"kvd://%7B%22cmd%22%3A1%2C%22iid%22%3A42%7D\"}"
             "{\\fldrslt item}} and {\\field{\\*\\fldinst{ PAGE }}{\\fldrslt 3}}\\par")},
        {"UnknownGroups",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s1\\b heading 1;}}"
         "{\\info{\\title The title}{\\author Me}}{\\*\\listtable{\\list\\listid7{\\listlevel\\levelnfc23}}}"
         "\\pard text {\\*\\bkmkstart here}marked{\\*\\bkmkend here} {\\object\\objemb{\\*\\objclass Paint}"
         "{\\*\\objdata 01020304\\bin3 {}\\}{\\result{\\pict\\wmetafile8 0a0b}}} "
         "{\\*\\shppict{\\pict\\pngblip "
         "00}}{\\nonshppict{\\pict\\wmetafile8 ff}}{\\footnote note}\\par"
         "{\\upr{ansi text}{\\*\\ud{unicode \\u8364?}}}\\par}"},
        {"NoFinalParagraphMark", "{\\rtf1 last line}"},
    };
}

} // namespace Korvel::RichEdit::Samples
