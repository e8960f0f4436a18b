// The text views' rules without a window (see text_renderer_rules.h).
#include "text_renderer_rules.h"

#include <cmath>

#include "text_case.h"

namespace Korvel
{

using namespace RichEdit;

namespace
{

constexpr int32_t kSideMargin = 1080;
constexpr int32_t kTopMargin = 1440;
// Both limits leave more than 1440 twips, one inch, for the text once the margins are taken off:
// 3600 - 2 * 1080 = 1440 and 4320 - 2 * 1440 = 1440.
constexpr int32_t kNarrowestWithMargins = 3600;
constexpr int32_t kLowestWithMargins = 4320;
constexpr double kLargestFontPoints = 1638;
constexpr uint16_t kListTab = 300;

// Upwards, a match at the very start leaves nothing to search; -1 would send the next step back to the
// caret and find the same matches again.
constexpr int32_t kNothingLeftUpwards = -2;

// An index past the end counts as no word character, so callers need not check the upper bound.
bool IsWordChar(const std::wstring& text, size_t index)
{
    return index < text.size() && IsLetterOrDigit(text[index]);
}

} // namespace

// Width and height are judged apart, so a narrow but tall page gets margins only at top and
// bottom. A page of 12240 by 15840 twips gives left 1080, right 11160, top 1440 and bottom 14400;
// one exactly 3600 wide is still used over its whole width.
PrintArea ComputePrintArea(int32_t pageWidthTwips, int32_t pageHeightTwips)
{
    PrintArea area{0, 0, pageWidthTwips, pageHeightTwips};
    if (pageWidthTwips > kNarrowestWithMargins)
    {
        area.left = kSideMargin;
        area.right = pageWidthTwips - kSideMargin;
    }
    if (pageHeightTwips > kLowestWithMargins)
    {
        area.top = kTopMargin;
        area.bottom = pageHeightTwips - kTopMargin;
    }
    return area;
}

int32_t DotsToTwips(int32_t dots, int32_t dotsPerInch)
{
    if (dotsPerInch <= 0)
        return 0;
    // The product is taken in 64 bits because 32 would overflow beyond about 1.49 million dots.
    // The division drops the fraction: 4961 dots at 600 per inch are 11906.4, answered as 11906.
    return static_cast<int32_t>(static_cast<int64_t>(dots) * 1440 / dotsPerInch);
}

// Only the two neighbours are looked at, not the range itself, and the ends of the text count as
// borders. "cat" is whole in "a cat." but not in "concat".
bool IsWholeWordAt(const std::wstring& text, size_t start, size_t end)
{
    const bool startsWord = start == 0 || !IsWordChar(text, start - 1);
    const bool endsWord = end >= text.size() || !IsWordChar(text, end);
    return startsWord && endsWord;
}

bool CPlainTextSearch::FindNext(const std::wstring& text, const std::wstring& pattern, int flags, long caret,
                                long& start, long& end)
{
    const bool matchCase = (flags & kFindMatchCase) != 0;
    // Only the text is lower-cased here, as FindNextIn does the same to the pattern. The offsets
    // found are used in the original text, which relies on the lower-cased one keeping every
    // character's place.
    return FindNextIn(matchCase ? text : ToLowerText(text), pattern, flags, caret, start, end);
}

bool CPlainTextSearch::FindNextIn(const std::wstring& haystack, const std::wstring& pattern, int flags,
                                  long caret, long& start, long& end)
{
    // The mark left by an upward match at the start is used up here: this step reports the end,
    // and the one after it starts at the caret again. An empty pattern must be refused, since it
    // would match everywhere and a replace-all would not end.
    if (mPosition == kNothingLeftUpwards || pattern.empty())
    {
        mPosition = -1;
        return false;
    }
    if (mPosition == -1)
        mPosition = static_cast<int32_t>(caret);
    const bool matchCase = (flags & kFindMatchCase) != 0;
    const std::wstring what = matchCase ? pattern : ToLowerText(pattern);
    const bool wholeWord = (flags & kFindWholeWord) != 0;
    const size_t size = what.size();
    // Goes round again only when a match was refused as no whole word. The position has moved past
    // that match by then, so the loop ends.
    while (mPosition >= 0)
    {
        size_t found = std::wstring::npos;
        if (flags & kFindDown)
        {
            // A position beyond the end, possible when the text got shorter since the last step,
            // counts as no match.
            if (static_cast<size_t>(mPosition) <= haystack.size())
                found = haystack.find(what, static_cast<size_t>(mPosition));
            if (found == std::wstring::npos)
                break;
            // One past the start, not past the end: "aa" in "aaa" is found at 0 and at 1.
            mPosition = static_cast<int32_t>(found + 1);
        }
        else
        {
            // The first position + 1 characters, for the match that ends last.
            const size_t limit = std::min(static_cast<size_t>(mPosition) + 1, haystack.size());
            // The test keeps the unsigned limit - size from wrapping. For "abc" in "abcabc" from
            // position 5 the limit is 6 and the match is at 3; the position becomes 2, the limit
            // 3, and the next match is at 0.
            if (size <= limit)
                found = haystack.rfind(what, limit - size);
            if (found == std::wstring::npos)
                break;
            // The next limit equals this match's start, so upward matches do not overlap.
            mPosition = found == 0 ? kNothingLeftUpwards : static_cast<int32_t>(found - 1);
        }
        if (!wholeWord || IsWholeWordAt(haystack, found, found + size))
        {
            start = static_cast<long>(found);
            end = static_cast<long>(found + pattern.size());
            return true;
        }
        if (mPosition == kNothingLeftUpwards)
            break;
    }
    mPosition = -1;
    return false;
}

// searchPosition must be the very variable that findNext reads and moves. It is reset first, so
// the run begins at the caret and not where an earlier search stopped.
int ReplaceAll(const std::function<bool(long& start, long& end)>& findNext,
               const std::function<void(long start, long end)>& replace, long replacementLength, bool down,
               int32_t& searchPosition)
{
    int count = 0;
    searchPosition = -1;
    long start = 0, end = 0;
    while (findNext(start, end))
    {
        // The position is corrected after the replacement, since findNext left it one past the
        // match's start. Replacing "a" by "aa" in "aa" sets it to 2 and then 4, and two
        // replacements are made. With an empty replacement it stays at the start, so the character
        // that moved up is not skipped.
        replace(start, end);
        ++count;
        // Text before an upward match is unchanged, so the position that the search left is still right.
        if (down)
            searchPosition = static_cast<int32_t>(start + replacementLength);
    }
    return count;
}

// A match at 7 gives 8 downwards and 7 upwards. CPlainTextSearch would keep 6 upwards, because
// there the character at the position still belongs to the searched part.
int32_t RichSearchPositionAfter(long start, bool down)
{
    return static_cast<int32_t>(down ? start + 1 : start);
}

// The ranges stay in the order found, term by term, so they are not sorted by position and hits of
// different terms may overlap.
SearchHits CollectSearchHits(const std::vector<std::wstring>& terms,
                             const std::function<void(const std::wstring& term)>& resetToStart,
                             const std::function<bool(long& start, long& end)>& findNext,
                             const std::function<bool()>& tooMany)
{
    SearchHits hits;
    for (const std::wstring& term : terms)
    {
        resetToStart(term);
        long start = 0, end = 0;
        while (findNext(start, end))
        {
            // Compares for equality on purpose: after a "yes" the count passes 200 and the
            // question does not return, not even for later terms. After a "no" it stays at 200, so
            // the next term with a hit asks again.
            if (hits.ranges.size() == kHitsBeforeQuestion && !tooMany())
                break;
            const std::pair<int32_t, int32_t> hit{static_cast<int32_t>(start), static_cast<int32_t>(end)};
            // A negative start means no hit yet. The strict comparison keeps the first of equal
            // starts: {3, 6} is not displaced by a later {3, 9}.
            if (hits.earliest.first < 0 || hit.first < hits.earliest.first)
                hits.earliest = hit;
            hits.ranges.push_back(hit);
        }
    }
    return hits;
}

// twips is written only on success, so a caller's value survives a refused text.
bool ParseFontSize(const std::wstring& text, int32_t& twips)
{
    size_t i = 0;
    while (i < text.size() && IsSpaceChar(text[i]))
        ++i;
    double value = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9')
    {
        value = value * 10 + (text[i++] - L'0');
        digits = true;
        // Checked at each digit, so a very long number is refused early.
        if (value > kLargestFontPoints)
            return false;
    }
    // Point and comma both work whatever the locale. Digits on one side are enough: "12." and ".5"
    // pass, a lone "." does not.
    if (i < text.size() && (text[i] == L'.' || text[i] == L','))
    {
        ++i;
        double scale = 0.1;
        while (i < text.size() && text[i] >= L'0' && text[i] <= L'9')
        {
            value += (text[i++] - L'0') * scale;
            scale /= 10;
            digits = true;
        }
    }
    while (i < text.size() && IsSpaceChar(text[i]))
        ++i;
    if (!digits || i != text.size())
        return false;
    // A point is 20 twips, so 10.5 becomes 210. A tiny size such as 0.01 rounds to 0 and is
    // refused; the upper limit is tested again because a fraction can pass it, as in 1638.5.
    const auto height = static_cast<int32_t>(std::lround(value * 20));
    if (height <= 0 || value > kLargestFontPoints)
        return false;
    twips = height;
    return true;
}

const std::vector<std::wstring>& FontSizeChoices()
{
    static const std::vector<std::wstring> sizes = {L"8",  L"9",  L"10", L"11", L"12", L"14", L"16", L"18",
                                                    L"20", L"22", L"24", L"26", L"28", L"36", L"48", L"72"};
    return sizes;
}

FormatChange FormatCommandChange(int command, const CharFormat& current, const ParaFormat& currentPara)
{
    FormatChange change;
    // The mask names the one attribute to change, so the rest of the selection's formatting stays.
    // The new state is the opposite of the current one.
    auto toggle = [&](uint32_t mask, uint32_t effect)
    {
        change.kind = FormatChange::Kind::Char;
        change.charFormat.dwMask = mask;
        change.charFormat.dwEffects = (current.dwEffects & effect) ? 0 : effect;
    };
    auto para = [&](uint32_t mask)
    {
        change.kind = FormatChange::Kind::Para;
        change.paraFormat.dwMask = mask;
    };
    switch (command)
    {
    case CMD_BOLD:
        toggle(CFM_BOLD, CFE_BOLD);
        break;
    case CMD_ITALIC:
        toggle(CFM_ITALIC, CFE_ITALIC);
        break;
    case CMD_UNDERLINE:
        toggle(CFM_UNDERLINE, CFE_UNDERLINE);
        break;
    case CMD_STRIKEOUT:
        toggle(CFM_STRIKEOUT, CFE_STRIKEOUT);
        break;
    case CMD_ALIGN_LEFT:
    case CMD_ALIGN_CENTER:
    case CMD_ALIGN_RIGHT:
        para(PFM_ALIGNMENT);
        change.paraFormat.wAlignment = command == CMD_ALIGN_LEFT     ? PFA_LEFT
                                       : command == CMD_ALIGN_CENTER ? PFA_CENTER
                                                                     : PFA_RIGHT;
        break;
    case CMD_NUMBERING:
        para(PFM_NUMBERING | PFM_NUMBERINGSTYLE | PFM_NUMBERINGTAB | PFM_NUMBERINGSTART);
        // Only a list already numbered this way is switched off; a bulleted one turns into a
        // numbered one in a single step, and the bullets command does the reverse.
        change.paraFormat.wNumbering = currentPara.wNumbering != PFN_ARABIC ? PFN_ARABIC : 0;
        change.paraFormat.wNumberingStart = 1;
        change.paraFormat.wNumberingStyle = PFNS_PERIOD;
        change.paraFormat.wNumberingTab = kListTab;
        break;
    case CMD_BULLETS:
        para(PFM_NUMBERING | PFM_NUMBERINGTAB);
        change.paraFormat.wNumbering = currentPara.wNumbering != PFN_BULLET ? PFN_BULLET : 0;
        change.paraFormat.wNumberingTab = kListTab;
        break;
    case CMD_INDENT_LEFT:
        // A paragraph never moves left of the page's edge.
        if (currentPara.dxStartIndent >= kIndentStep)
        {
            // The offset mask makes the value relative to each paragraph's own indent. From 1000
            // twips the steps lead to 600 and 200 and stop there, with the kind left at None.
            para(PFM_OFFSETINDENT);
            change.paraFormat.dxStartIndent = -kIndentStep;
        }
        break;
    case CMD_INDENT_RIGHT:
        para(PFM_OFFSETINDENT);
        change.paraFormat.dxStartIndent = kIndentStep;
        break;
    default:
        break;
    }
    return change;
}

// Any other command returns a change of kind None, which applies nothing.
FormatChange ColourChange(int command, uint32_t colourRef)
{
    FormatChange change;
    if (command != CMD_TEXT_COLOUR && command != CMD_BACK_COLOUR)
        return change;
    change.kind = FormatChange::Kind::Char;
    if (command == CMD_TEXT_COLOUR)
    {
        change.charFormat.dwMask = CFM_COLOR;
        change.charFormat.crTextColor = colourRef;
    }
    else
    {
        change.charFormat.dwMask = CFM_BACKCOLOR;
        change.charFormat.crBackColor = colourRef;
    }
    return change;
}

FormatChange FaceChange(const std::wstring& faceName)
{
    FormatChange change;
    // An empty name yields no change instead of a format with a blank face.
    if (faceName.empty())
        return change;
    change.kind = FormatChange::Kind::Char;
    change.charFormat.dwMask = CFM_FACE;
    // The face name field holds 31 characters and its terminator.
    change.charFormat.szFaceName = faceName.substr(0, 31);
    return change;
}

// Read together with RtfClipboardRank: text alone gives 224 here against 128 there, text with rich
// text 128 against 224, so the better suited type ranks higher and the two do not tie while text
// is present.
uint8_t PlainTextClipboardRank(const ClipboardContent& content)
{
    if (!content.text)
        return 0;
    return content.richText ? 128 : 224;
}

uint8_t RtfClipboardRank(const ClipboardContent& content)
{
    if (content.richText)
        return 224;
    if (content.text)
        return 128;
    return content.bitmap ? 32 : 0;
}

FormatToolStates ToolStatesFor(const CharFormat& format, const ParaFormat& para)
{
    FormatToolStates states;
    // The control clears a mask bit when the selection mixes values, so a selection with several
    // faces or sizes leaves that box empty.
    if (format.dwMask & CFM_FACE)
        states.faceName = format.szFaceName;
    if (format.dwMask & CFM_SIZE)
        states.sizeText = std::to_wstring(format.yHeight / 20);
    states.bold = (format.dwEffects & CFE_BOLD) != 0;
    states.italic = (format.dwEffects & CFE_ITALIC) != 0;
    states.underline = (format.dwEffects & CFE_UNDERLINE) != 0;
    states.strikeout = (format.dwEffects & CFE_STRIKEOUT) != 0;
    states.alignLeft = para.wAlignment == PFA_LEFT;
    states.alignCenter = para.wAlignment == PFA_CENTER;
    states.alignRight = para.wAlignment == PFA_RIGHT;
    states.bullets = para.wNumbering == PFN_BULLET;
    // The numbering kinds, such as digits, letters and roman numerals, have values above the
    // bullet's, so each of them presses the numbering tool, while no list (0) presses neither.
    states.numbering = para.wNumbering > PFN_BULLET;
    return states;
}

} // namespace Korvel
