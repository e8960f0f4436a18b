// The rules of the two text views that need no window: where a printed page's text goes, the plain-text
// search with its search position, the replace-all loop, the search hits that a highlight marks, the size
// typed into the size box, and the formatting toolbar's commands and pressed states from the selection's
// formats. The views gather what the control holds, call these and apply the answer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "rich_formats.h"

namespace Korvel
{

// The flags of a search as the find dialog sends them.
constexpr int kFindDown = 1;
constexpr int kFindWholeWord = 2;
constexpr int kFindMatchCase = 4;

// The part of a page that text is printed on, in twips from the page's top left corner. A page wider
// than 3600 twips keeps 1080 twips free on each side, one taller than 4320 twips 1440 at top and bottom;
// a smaller page is printed on whole.
struct PrintArea
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};
PrintArea ComputePrintArea(int32_t pageWidthTwips, int32_t pageHeightTwips);
// A length in device dots as twips at that many dots per inch (integer multiply and divide); 0 for a
// resolution that is not positive.
int32_t DotsToTwips(int32_t dots, int32_t dotsPerInch);

// True when [start, end) of the text is a whole word: nothing of a word (a letter or digit) touches it on
// either side.
bool IsWholeWordAt(const std::wstring& text, size_t start, size_t end);

// The plain-text view's search. The search position is where the next step starts: -1 means at the caret.
// Downwards a match may begin at the position itself, so overlapping matches are all found; upwards the
// character at the position still belongs to the searched part. Without match case text and pattern are
// compared lower-cased.
class CPlainTextSearch
{
public:
    // One step: true with the match's first character and the one after its last; false (the position
    // back to -1) when there is no further match or the pattern is empty.
    bool FindNext(const std::wstring& text, const std::wstring& pattern, int flags, long caret, long& start,
                  long& end);
    // The same on a text already in the form the search compares: lower-cased (ToLowerText) unless the
    // flags match case, so that the steps of one search over an unchanged text lower-case it once.
    bool FindNextIn(const std::wstring& searched, const std::wstring& pattern, int flags, long caret,
                    long& start, long& end);

    int32_t mPosition = -1;
};

// Replaces every match from the search position on: findNext finds the next match (and moves the position),
// replace puts the replacement over it. Downwards the search goes on after the inserted replacement, so a
// replacement that contains the search text is never searched again and the loop always ends. Answers the
// count of replacements.
int ReplaceAll(const std::function<bool(long& start, long& end)>& findNext,
               const std::function<void(long start, long end)>& replace, long replacementLength, bool down,
               int32_t& searchPosition);

// The search position after a rich-text match: downwards one past its start (so overlapping matches are
// found), upwards its start (the next match upwards ends before it).
int32_t RichSearchPositionAfter(long start, bool down);

// The hits of a search highlight: each term is searched from the start of the text (resetToStart, then
// findNext until it answers false). When 200 hits are kept, the next hit asks (tooMany) whether to go on;
// "no" ends that term without keeping the hit, and a later term asks again at its first hit.
struct SearchHits
{
    std::vector<std::pair<int32_t, int32_t>> ranges;
    // The hit with the smallest start (the first found of equal starts); start -1 without hits.
    std::pair<int32_t, int32_t> earliest{-1, -1};
};
constexpr size_t kHitsBeforeQuestion = 200;
SearchHits CollectSearchHits(const std::vector<std::wstring>& terms,
                             const std::function<void(const std::wstring& term)>& resetToStart,
                             const std::function<bool(long& start, long& end)>& findNext,
                             const std::function<bool()>& tooMany);

// The size box's text as a character height in twips: a positive number of points (a fraction allowed,
// blanks around it ignored) up to 1638; false for anything else, which changes nothing.
bool ParseFontSize(const std::wstring& text, int32_t& twips);

// The sizes the size box offers.
const std::vector<std::wstring>& FontSizeChoices();

// The formatting toolbar's commands.
enum FormatCommand
{
    CMD_BOLD = 100,
    CMD_ITALIC = 101,
    CMD_UNDERLINE = 102,
    CMD_STRIKEOUT = 103,
    CMD_FONT_DIALOG = 104,
    CMD_FONT_COMBO = 105,
    CMD_SIZE_COMBO = 106,
    CMD_TEXT_COLOUR = 107,
    CMD_BACK_COLOUR = 108,
    CMD_ALIGN_LEFT = 109,
    CMD_ALIGN_CENTER = 110,
    CMD_ALIGN_RIGHT = 111,
    CMD_NUMBERING = 113,
    CMD_BULLETS = 114,
    CMD_INDENT_LEFT = 115,
    CMD_INDENT_RIGHT = 116,
    CMD_INSERT_PICTURE = 117,
    CMD_INSERT_TABLE = 118,
    CMD_EXPORT = 119,
    CMD_FIND = 120,
    CMD_REPLACE = 121,
    CMD_SPELLING_COMBO = 122,
    CMD_PRINT = 123,
    CMD_EXTERNAL_EDIT = 10108,
    CMD_HYPERLINK = 10109,
};

// What a formatting command applies, given the selection's current formats: a character format, a
// paragraph format, or nothing (the command is not a format toggle, or, like indenting left below 400
// twips, changes nothing).
struct FormatChange
{
    enum class Kind
    {
        None,
        Char,
        Para
    } kind = Kind::None;
    RichEdit::CharFormat charFormat;
    RichEdit::ParaFormat paraFormat;
};
FormatChange FormatCommandChange(int command, const RichEdit::CharFormat& current,
                                 const RichEdit::ParaFormat& currentPara);
// The colour chosen for the text (107) or its background (108).
FormatChange ColourChange(int command, uint32_t colourRef);
FormatChange FaceChange(const std::wstring& faceName);

// The toolbar as the selection's formats show it.
struct FormatToolStates
{
    std::wstring faceName;
    std::wstring sizeText; // whole points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool alignLeft = false;
    bool alignCenter = false;
    bool alignRight = false;
    bool bullets = false;
    bool numbering = false;
};
FormatToolStates ToolStatesFor(const RichEdit::CharFormat& format, const RichEdit::ParaFormat& para);

// What the clipboard holds, as the text types rank it for a capture or a paste into a new item.
struct ClipboardContent
{
    bool text = false;
    bool richText = false;
    bool bitmap = false;
};
// Plain text: 224 for text alone, 128 when rich text is there too (the rich-text type takes it), else 0.
uint8_t PlainTextClipboardRank(const ClipboardContent& content);
// Rich text: 224 for rich text, 128 for text, 32 for a picture, else 0.
uint8_t RtfClipboardRank(const ClipboardContent& content);

// The indent step of the two indent tools, in twips.
constexpr int32_t kIndentStep = 400;

} // namespace Korvel
