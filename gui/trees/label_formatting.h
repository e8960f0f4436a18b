// The formatting of an item's title (bold, text colour, background colour) and its stored text, the item
// attribute "Formatting". Plain values: the item lists turn the colours into the toolkit's own.
//
// Stored text: empty for mask 0, else "1;<mask>;[RRGGBB][;RRGGBB]" with no blanks: the version 1, the
// mask in decimal, the text colour when bit 0x2 is set, and ";" and the background colour whenever bit
// 0x4 is set (so "1;4;;FFFF00" for a background alone). Colours are upper-case hexadecimal on write and
// either case on read.
#pragma once

#include <cstdint>
#include <string>

namespace Korvel
{

// An RGB colour; a default one is unset.
struct CLabelColour
{
    bool mValid = false;
    uint8_t mRed = 0;
    uint8_t mGreen = 0;
    uint8_t mBlue = 0;

    static CLabelColour Rgb(uint8_t red, uint8_t green, uint8_t blue) { return {true, red, green, blue}; }
    // "#" and exactly six hexadecimal digits of either case; anything else gives an unset colour.
    static CLabelColour FromHtml(const std::wstring& text);

    bool operator==(const CLabelColour& o) const
    {
        return mValid == o.mValid && mRed == o.mRed && mGreen == o.mGreen && mBlue == o.mBlue;
    }
    bool operator!=(const CLabelColour& o) const { return !(*this == o); }
};

class CLabelFormatting
{
public:
    enum : uint32_t
    {
        MASK_BOLD = 0x1,
        MASK_FORECOLOR = 0x2,
        MASK_BACKCOLOR = 0x4,
    };

    // Sets the bold bit when true; false leaves the mask as it is.
    void SetBold(bool bold);
    void SetForeColor(const CLabelColour& colour);
    void SetBackColor(const CLabelColour& colour);
    CLabelColour GetForeColor() const { return mForeColor; }
    CLabelColour GetBackColor() const { return mBackColor; }
    uint32_t GetMask() const { return mMask; }

    // Appends the stored text to out (nothing for mask 0). Always true.
    bool ToString(std::wstring& out) const;
    // Fills the value from a stored text. An empty text succeeds and changes nothing; a version other
    // than 1 fails and changes nothing. A colour word that is no colour leaves that colour unset while
    // its bit stays set.
    bool FromString(const std::wstring& text);

private:
    uint32_t mMask = 0;
    CLabelColour mForeColor;
    CLabelColour mBackColor;
};

} // namespace Korvel
