// A single pass over RTF that keeps the text a reader sees: the text of the body, fields' results, table
// cells; not the tables of fonts, colours and styles, pictures, objects, field instructions or any group
// marked as optional with \*. Groups are kept on an explicit stack, so deep nesting costs memory, not
// the call stack.
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "text_filter.h"

namespace Korvel::TextFilter
{

namespace
{

// Destinations whose text is not part of what the reader sees.
constexpr std::string_view kSkippedDestinations[] = {
    "fonttbl",
    "colortbl",
    "stylesheet",
    "info",
    "pict",
    "object",
    "objdata",
    "fldinst",
    "themedata",
    "datastore",
    "xmlnstbl",
    "listtable",
    "listoverridetable",
    "rsidtbl",
    "generator",
    "latentstyles",
    "filetbl",
    "revtbl",
    "bkmkstart",
    "bkmkend",
    "xe",
    "tc",
    "nonshppict",
    "shppict",
    "header",
    "footer",
    "headerl",
    "headerr",
    "headerf",
    "footerl",
    "footerr",
    "footerf",
    "private",
    "mmathPr",
    "colorschememapping",
};

// The state that a closing brace must restore. An opening brace copies the enclosing state, so
// groups nested in a skipped one are skipped too.
struct GroupState
{
    bool skip = false;
    int unicodeSkip = 1; // characters after \uN that stand in for it
};

// Walks the bytes once, with mAt as the shared position. Run tells braces, controls and text
// apart, and every character goes out through Put, which drops hidden or replaced ones and flushes
// full chunks. The bytes and the sink are only referred to, so both must outlive the reader.
class RtfTextReader
{
public:
    RtfTextReader(const char* bytes, size_t size, const ChunkSink& sink)
        : mData(bytes), mSize(size), mSink(sink)
    {
        // This base state lies below all groups, so mStack.back() is valid even outside any brace.
        mStack.push_back(GroupState{});
    }

    void Run()
    {
        while (mAt < mSize)
        {
            const char c = mData[mAt++];
            switch (c)
            {
            case '{':
                mStack.push_back(mStack.back());
                mGroupStart = true;
                break;
            case '}':
                // A surplus closing brace is ignored, which keeps the base state in place.
                if (mStack.size() > 1)
                    mStack.pop_back();
                mGroupStart = false;
                break;
            case '\\':
                ControlSymbolOrWord();
                break;
            case '\r':
            case '\n':
                // Raw line breaks only lay out the source. They leave mGroupStart alone, so a
                // group's first word may stand on the next line.
                break;
            default:
                mGroupStart = false;
                Put(static_cast<wchar_t>(static_cast<unsigned char>(c)), true);
                break;
            }
        }
        Flush();
    }

private:
    void Put(wchar_t c, bool fromByte)
    {
        // Tested before the count, so hidden characters do not use up mPendingSkip.
        if (mStack.back().skip)
            return;
        if (mPendingSkip > 0)
        {
            --mPendingSkip;
            return;
        }
        mText += fromByte ? Windows1252ToWide(static_cast<unsigned char>(c)) : c;
        // The text grows by one unit a call, so no chunk is longer than kChunkUnits.
        if (mText.size() >= kChunkUnits)
            Flush();
    }

    void Flush()
    {
        if (!mText.empty())
            mSink(mText);
        mText.clear();
    }

    void ControlSymbolOrWord()
    {
        if (mAt >= mSize)
            return;
        const char c = mData[mAt];
        if (!IsLetter(c))
        {
            ++mAt;
            const bool groupStart = mGroupStart;
            mGroupStart = false;
            switch (c)
            {
            case '\\':
            case '{':
            case '}':
                Put(static_cast<wchar_t>(c), true);
                break;
            case '~':
                Put(L'\xA0', false);
                break;
            case '_':
                Put(L'\x2011', false);
                break;
            case '*':
                // The mark counts only directly after the opening brace, and its effect ends when
                // that group is popped.
                if (groupStart)
                    mStack.back().skip = true;
                break;
            case '\'':
                HexByte();
                break;
            case '\n':
            case '\r':
                // A backslash before a raw line break means the same as \par.
                Put(L'\n', false);
                break;
            default:
                break;
            }
            return;
        }
        const size_t start = mAt;
        while (mAt < mSize && IsLetter(mData[mAt]) && mAt - start < 32)
            ++mAt;
        const std::string_view word(mData + start, mAt - start);
        bool hasParameter = false;
        long parameter = 0;
        bool negative = false;
        if (mAt < mSize && mData[mAt] == '-')
        {
            negative = true;
            ++mAt;
        }
        const size_t digits = mAt;
        // Ten digits at most, which keeps the value within a 64-bit long.
        while (mAt < mSize && mData[mAt] >= '0' && mData[mAt] <= '9' && mAt - digits < 10)
        {
            parameter = parameter * 10 + (mData[mAt] - '0');
            ++mAt;
        }
        hasParameter = mAt > digits;
        if (negative)
            parameter = -parameter;
        // One space ends the control word and is not text; a second one would be. For \bin, the
        // data starts right after this space.
        if (mAt < mSize && mData[mAt] == ' ')
            ++mAt;
        const bool groupStart = mGroupStart;
        mGroupStart = false;
        Word(word, hasParameter, parameter, groupStart);
    }

    void Word(std::string_view word, bool hasParameter, long parameter, bool groupStart)
    {
        if (word == "par" || word == "line" || word == "row" || word == "nestrow" || word == "sect" ||
            word == "page")
            Put(L'\n', false);
        else if (word == "tab" || word == "cell" || word == "nestcell")
            Put(L'\t', false);
        else if (word == "u" && hasParameter)
        {
            // Values above 32767 are written as negative 16-bit numbers: -3913 stands for 61623,
            // or 0xF0B7.
            long code = parameter < 0 ? parameter + 65536 : parameter;
            Put(static_cast<wchar_t>(code & 0xFFFF), false);
            mPendingSkip = mStack.back().unicodeSkip;
        }
        else if (word == "uc" && hasParameter)
            mStack.back().unicodeSkip = parameter < 0 ? 0 : static_cast<int>(std::min(parameter, 16L));
        else if (word == "bin" && hasParameter)
        {
            // Raw data may hold braces and backslashes, so it is jumped over by count, and a count
            // past the end stops at the end.
            const size_t count = parameter < 0 ? 0 : static_cast<size_t>(parameter);
            mAt += std::min(count, mSize - mAt);
        }
        else if (word == "emdash")
            Put(L'\x2014', false);
        else if (word == "endash")
            Put(L'\x2013', false);
        else if (word == "lquote")
            Put(L'\x2018', false);
        else if (word == "rquote")
            Put(L'\x2019', false);
        else if (word == "ldblquote")
            Put(L'\x201C', false);
        else if (word == "rdblquote")
            Put(L'\x201D', false);
        else if (word == "bullet")
            Put(L'\x2022', false);
        else if (groupStart || word == "fldinst" || word == "pict")
        {
            // A listed name is a destination as the first word of its group; only fldinst and pict
            // are also looked up elsewhere. Words that match nothing are dropped and the text
            // after them is kept.
            for (std::string_view skipped : kSkippedDestinations)
            {
                if (word == skipped)
                {
                    mStack.back().skip = true;
                    break;
                }
            }
        }
    }

    // \'e9 gives 14 * 16 + 9 = 233, which Put maps through Windows-1252. A single digit is
    // accepted; with none, nothing is put and the character that did not fit is left for Run.
    void HexByte()
    {
        int value = 0;
        int digits = 0;
        while (digits < 2 && mAt < mSize)
        {
            const char c = mData[mAt];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                break;
            value = value * 16 + digit;
            ++digits;
            ++mAt;
        }
        if (digits > 0)
            Put(static_cast<wchar_t>(value), true);
    }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    const char* mData;
    size_t mSize;
    size_t mAt = 0;
    const ChunkSink& mSink;
    std::vector<GroupState> mStack;
    // True from an opening brace until the first control or text byte after it.
    bool mGroupStart = false;
    int mPendingSkip = 0;
    std::wstring mText;
};

} // namespace

FilterResult ExtractRtf(const char* bytes, size_t size, const ChunkSink& sink)
{
    // The signature must be the very first bytes, so even leading white space fails. Past this
    // test the result is FILTER_OK, also for unclosed groups.
    if (size < 5 || std::memcmp(bytes, "{\\rtf", 5) != 0)
        return FILTER_INIT_FAILED;
    RtfTextReader(bytes, size, sink).Run();
    return FILTER_OK;
}

} // namespace Korvel::TextFilter
