// The character and paragraph format records of the rich-edit control, with the mask and effect values that
// its callers use: a mask bit says which member is read or applied, an effect bit turns that effect on.
// Lengths are in twips, colours are 0x00BBGGRR colour references.
#pragma once

#include <cstdint>
#include <string>

namespace Korvel::RichEdit
{

constexpr uint32_t CFM_BOLD = 0x00000001;
constexpr uint32_t CFM_ITALIC = 0x00000002;
constexpr uint32_t CFM_UNDERLINE = 0x00000004;
constexpr uint32_t CFM_STRIKEOUT = 0x00000008;
constexpr uint32_t CFM_LINK = 0x00000020;
constexpr uint32_t CFM_SUBSCRIPT = 0x00030000; // with CFM_SUPERSCRIPT: both bits
constexpr uint32_t CFM_SUPERSCRIPT = 0x00030000;
constexpr uint32_t CFM_BACKCOLOR = 0x04000000;
constexpr uint32_t CFM_CHARSET = 0x08000000;
constexpr uint32_t CFM_FACE = 0x20000000;
constexpr uint32_t CFM_COLOR = 0x40000000;
constexpr uint32_t CFM_SIZE = 0x80000000;

constexpr uint32_t CFE_BOLD = 0x00000001;
constexpr uint32_t CFE_ITALIC = 0x00000002;
constexpr uint32_t CFE_UNDERLINE = 0x00000004;
constexpr uint32_t CFE_STRIKEOUT = 0x00000008;
constexpr uint32_t CFE_LINK = 0x00000020;
constexpr uint32_t CFE_SUBSCRIPT = 0x00010000;
constexpr uint32_t CFE_SUPERSCRIPT = 0x00020000;
constexpr uint32_t CFE_AUTOBACKCOLOR = 0x04000000;
constexpr uint32_t CFE_AUTOCOLOR = 0x40000000;

struct CharFormat
{
    uint32_t dwMask = 0;
    uint32_t dwEffects = 0;
    int32_t yHeight = 0; // twips
    uint32_t crTextColor = 0;
    uint32_t crBackColor = 0;
    uint8_t bCharSet = 0;
    std::wstring szFaceName;
};

constexpr uint32_t PFM_STARTINDENT = 0x00000001;
constexpr uint32_t PFM_RIGHTINDENT = 0x00000002;
constexpr uint32_t PFM_OFFSET = 0x00000004;
constexpr uint32_t PFM_ALIGNMENT = 0x00000008;
constexpr uint32_t PFM_NUMBERING = 0x00000020;
constexpr uint32_t PFM_SPACEBEFORE = 0x00000040;
constexpr uint32_t PFM_SPACEAFTER = 0x00000080;
constexpr uint32_t PFM_LINESPACING = 0x00000100;
constexpr uint32_t PFM_NUMBERINGSTYLE = 0x00002000;
constexpr uint32_t PFM_NUMBERINGTAB = 0x00004000;
constexpr uint32_t PFM_NUMBERINGSTART = 0x00008000;
// With it dxStartIndent is added to the paragraph's present start indent.
constexpr uint32_t PFM_OFFSETINDENT = 0x80000000;

constexpr uint16_t PFA_LEFT = 1;
constexpr uint16_t PFA_RIGHT = 2;
constexpr uint16_t PFA_CENTER = 3;
constexpr uint16_t PFA_JUSTIFY = 4;

constexpr uint16_t PFN_BULLET = 1;
constexpr uint16_t PFN_ARABIC = 2;
constexpr uint16_t PFN_LCLETTER = 3;
constexpr uint16_t PFN_UCLETTER = 4;
constexpr uint16_t PFN_LCROMAN = 5;
constexpr uint16_t PFN_UCROMAN = 6;

constexpr uint16_t PFNS_PAREN = 0x000;
constexpr uint16_t PFNS_PARENS = 0x100;
constexpr uint16_t PFNS_PERIOD = 0x200;
constexpr uint16_t PFNS_PLAIN = 0x300;

struct ParaFormat
{
    uint32_t dwMask = 0;
    uint16_t wNumbering = 0;
    int32_t dxStartIndent = 0; // the first line's indent
    int32_t dxRightIndent = 0;
    int32_t dxOffset = 0; // the other lines' indent relative to the first line's
    uint16_t wAlignment = PFA_LEFT;
    int32_t dySpaceBefore = 0;
    int32_t dySpaceAfter = 0;
    int32_t dyLineSpacing = 0;
    uint8_t bLineSpacingRule = 0; // 0 single, 1 one and a half, 2 double, 5 dyLineSpacing / 20 lines
    uint16_t wNumberingStart = 1;
    uint16_t wNumberingStyle = PFNS_PERIOD;
    uint16_t wNumberingTab = 0;
};

// A colour reference of red, green and blue, and its parts.
constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return r | (g << 8) | (static_cast<uint32_t>(b) << 16);
}

} // namespace Korvel::RichEdit
