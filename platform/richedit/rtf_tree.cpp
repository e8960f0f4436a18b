// Tokenizer, tree builder and tree writer of RTF (see rtf_tree.h).
#include "rtf_tree.h"

#include <cstring>

namespace Korvel::RichEdit
{

namespace
{

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns -1 for a byte that is not a hex digit, so that callers can tell it from a valid 0.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Each call resets the token, then loops until it has a whole token; input that yields none (line
// ends, a lone final backslash, a broken hex escape) goes round again. mPos always moves past what
// was consumed.
bool RtfTokenizer::Next(RtfToken& token, std::string& error)
{
    using Kind = RtfToken::Kind;
    token.text.clear();
    token.hasParam = false;
    token.param = 0;
    for (;;)
    {
        if (mPos >= mLength || mBytes[mPos] == '\0')
        {
            // Shortening the range makes End stick: each later call stops at the same position,
            // even if bytes follow the NUL.
            mLength = mPos; // a NUL ends the input for good
            token.kind = Kind::End;
            return true;
        }
        const char c = mBytes[mPos];
        if (c == '\r' || c == '\n')
        {
            ++mPos;
            continue;
        }
        if (c == '{' || c == '}')
        {
            ++mPos;
            token.kind = c == '{' ? Kind::GroupOpen : Kind::GroupClose;
            return true;
        }
        if (c != '\\')
        {
            const size_t start = mPos;
            while (mPos < mLength)
            {
                // Stops before the special byte and leaves it to the next call. The first byte is
                // known to be ordinary, so the run is never empty.
                const char t = mBytes[mPos];
                if (t == '{' || t == '}' || t == '\\' || t == '\r' || t == '\n' || t == '\0')
                    break;
                ++mPos;
            }
            token.kind = Kind::Text;
            token.text.assign(mBytes + start, mPos - start);
            return true;
        }
        ++mPos; // the backslash
        if (mPos >= mLength || mBytes[mPos] == '\0')
            continue; // a lone backslash at the end is dropped
        const char d = mBytes[mPos];
        if (IsLetter(d))
        {
            const size_t start = mPos;
            while (mPos < mLength && IsLetter(mBytes[mPos]))
                ++mPos;
            token.kind = Kind::Word;
            token.text.assign(mBytes + start, mPos - start);
            bool negative = false;
            // A minus counts as a sign only when a digit follows. In \b-x the word is b, and "-x"
            // is left to be read as text.
            if (mPos + 1 < mLength && mBytes[mPos] == '-' && IsDigit(mBytes[mPos + 1]))
            {
                negative = true;
                ++mPos;
            }
            if (mPos < mLength && IsDigit(mBytes[mPos]))
            {
                int64_t value = 0;
                while (mPos < mLength && IsDigit(mBytes[mPos]))
                {
                    // Once the value reaches 2^31, further digits are consumed but no longer
                    // added, so the 64-bit value cannot overflow however long the number is.
                    // 99999999999 stops at 9999999999 and is then clamped to 2147483647.
                    if (value < 0x80000000LL)
                        value = value * 10 + (mBytes[mPos] - '0');
                    ++mPos;
                }
                if (negative)
                    value = -value;
                if (value > INT32_MAX)
                    value = INT32_MAX;
                if (value < INT32_MIN)
                    value = INT32_MIN;
                token.hasParam = true;
                token.param = static_cast<int32_t>(value);
            }
            // Exactly one space belongs to the word as its delimiter. A second one is content:
            // after \b, two spaces and x, the text is " x".
            if (mPos < mLength && mBytes[mPos] == ' ')
                ++mPos;
            // The delimiter is already consumed here, so the data starts at mPos. A \bin without a
            // number remains an ordinary word.
            if (token.text == "bin" && token.hasParam)
            {
                const size_t count = token.param > 0 ? static_cast<size_t>(token.param) : 0;
                // Compares with the bytes left rather than adding count to mPos, so that a huge
                // count cannot wrap around.
                if (count > mLength - mPos)
                {
                    error = "binary data runs past the end of the text";
                    return false;
                }
                token.kind = Kind::Binary;
                // The bytes are taken by count alone, so braces, backslashes, line ends and NULs
                // among them have no special meaning.
                token.text.assign(mBytes + mPos, count);
                mPos += count;
            }
            return true;
        }
        if (d == '\'')
        {
            const int high = mPos + 1 < mLength ? HexValue(mBytes[mPos + 1]) : -1;
            const int low = mPos + 2 < mLength ? HexValue(mBytes[mPos + 2]) : -1;
            // For \'e9 the digits are 14 and 9, which gives 14 * 16 + 9 = 233. hasParam stays
            // false, since the byte is not a word's number.
            if (high >= 0 && low >= 0)
            {
                mPos += 3;
                token.kind = Kind::Hex;
                token.param = high * 16 + low;
                return true;
            }
            // Without its two digits the escape is dropped: kept as a symbol, it would be written back
            // before whatever follows it, and read again as a different byte when that starts with hex
            // digits (a line end between them is dropped).
            ++mPos;
            continue;
        }
        // With CR LF after the backslash only the CR is consumed here; the next call skips the LF
        // as a plain line end, so the pair gives one paragraph mark.
        ++mPos;
        if (d == '\r' || d == '\n')
        {
            token.kind = Kind::Word; // a backslash before a line end is a paragraph mark
            token.text = "par";
            return true;
        }
        token.kind = Kind::Symbol;
        token.text.assign(1, d);
        return true;
    }
}

// {\*\name x} gives "name" with optional set, {\name x} gives "name" without it, and {x} gives an
// empty string. The flag is set even if no word follows the \*.
std::string RtfNode::Destination(bool* optional) const
{
    if (optional)
        *optional = false;
    if (!IsGroup() || children.empty())
        return std::string();
    size_t first = 0;
    if (children[0].kind == Kind::Symbol && children[0].text == "*")
    {
        if (optional)
            *optional = true;
        first = 1;
    }
    if (first < children.size() && children[first].kind == Kind::Word)
        return children[first].text;
    return std::string();
}

// Comparing the children calls this operator for each pair, so the recursion goes as deep as the
// tree.
bool RtfNode::operator==(const RtfNode& other) const
{
    return kind == other.kind && text == other.text && hasParam == other.hasParam && param == other.param &&
           children == other.children;
}

namespace
{

bool BuildTree(const std::string& rtf, RtfNode& root, std::string& error, bool needHeader)
{
    using Kind = RtfToken::Kind;
    root = RtfNode();
    root.kind = Kind::GroupOpen;
    error.clear();
    if (needHeader)
    {
        size_t at = 0;
        // The blanks are skipped only for this check. The tokenizer starts at the first byte, so
        // leading spaces or tabs become a text node of the root, before the document's group.
        while (at < rtf.size() && (rtf[at] == ' ' || rtf[at] == '\r' || rtf[at] == '\n' || rtf[at] == '\t'))
            ++at;
        if (rtf.compare(at, 5, "{\\rtf") != 0)
        {
            error = "the text does not start with an RTF header";
            return false;
        }
    }
    RtfTokenizer tokenizer(rtf);
    // The path from the root to the innermost open group. Only the innermost group gets new
    // children, so a vector that reallocates never moves a node that is on this path.
    std::vector<RtfNode*> open{&root};
    RtfToken token;
    for (;;)
    {
        if (!tokenizer.Next(token, error))
        {
            // No partial tree is handed out on failure. This also destroys the nodes that the open
            // path points to, so the function must return at once.
            root = RtfNode();
            return false;
        }
        RtfNode& group = *open.back();
        switch (token.kind)
        {
        case Kind::End:
            if (open.size() > 1)
            {
                error = "the text ends inside a group";
                root = RtfNode();
                return false;
            }
            return true;
        case Kind::GroupOpen:
            // The path includes the root, so its size is the number of open groups plus one. With
            // a limit of 200, the 200th nested group is accepted and the 201st fails.
            if (static_cast<int>(open.size()) > kMaxRtfDepth)
            {
                error = "groups are nested deeper than " + std::to_string(kMaxRtfDepth);
                root = RtfNode();
                return false;
            }
            group.children.emplace_back();
            group.children.back().kind = Kind::GroupOpen;
            open.push_back(&group.children.back());
            break;
        case Kind::GroupClose:
            if (open.size() == 1)
            {
                error = "a group is closed that was never opened";
                root = RtfNode();
                return false;
            }
            open.pop_back();
            // A whole document ends with its outer group; what follows is not RTF.
            if (needHeader && open.size() == 1)
                return true;
            break;
        case Kind::Text:
            // A line end splits a run into two text tokens. Joining them gives one node, as
            // parsing the written form would: "ab", a line end and "cd" become "abcd".
            if (!group.children.empty() && group.children.back().kind == Kind::Text)
            {
                group.children.back().text += token.text;
                break;
            }
            [[fallthrough]];
        default:
        {
            RtfNode node;
            node.kind = token.kind;
            // The token's string can be moved from because Next clears it before reuse.
            node.text = std::move(token.text);
            node.hasParam = token.hasParam;
            node.param = token.param;
            group.children.push_back(std::move(node));
            break;
        }
        }
    }
}

const char kHexDigits[] = "0123456789abcdef";

} // namespace

bool ParseRtfTree(const std::string& rtf, RtfNode& root, std::string& error)
{
    return BuildTree(rtf, root, error, true);
}

bool ParseRtfFragment(const std::string& rtf, RtfNode& root, std::string& error)
{
    return BuildTree(rtf, root, error, false);
}

// Appends to out without clearing it. It and WriteRtfNode call each other, one level per nested
// group.
void WriteRtfChildren(const RtfNode& group, std::string& out)
{
    using Kind = RtfNode::Kind;
    const auto& nodes = group.children;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const RtfNode& node = nodes[i];
        switch (node.kind)
        {
        case Kind::GroupOpen:
            WriteRtfNode(node, out);
            break;
        case Kind::Word:
            out += '\\';
            out += node.text;
            // The number is written even when it is 0, since \b0 and \b are different nodes.
            // Without the space below, the word b followed by the text "1" would be read back as
            // \b1.
            if (node.hasParam)
                out += std::to_string(node.param);
            // The delimiter is needed only where the next byte could be read as part of the word.
            if (i + 1 < nodes.size() && nodes[i + 1].kind == Kind::Text)
                out += ' ';
            break;
        case Kind::Symbol:
            out += '\\';
            out += node.text;
            break;
        case Kind::Hex:
            out += "\\'";
            // The high digit comes first: 233 gives 14 and 9, written as e9. Hex digits that were
            // upper case in the input come out in lower case, with the same value.
            out += kHexDigits[(node.param >> 4) & 15];
            out += kHexDigits[node.param & 15];
            break;
        case Kind::Binary:
            out += "\\bin";
            // The count comes from the bytes held, not from param, so it matches what follows. The
            // space is always written; otherwise a first data byte that is a digit or a space
            // would be taken for part of the control word.
            out += std::to_string(node.text.size());
            out += ' ';
            out += node.text;
            break;
        case Kind::Text:
            out += node.text;
            break;
        default:
            break;
        }
    }
}

void WriteRtfNode(const RtfNode& node, std::string& out)
{
    if (!node.IsGroup())
    {
        // A single node is copied into a temporary group so that the switch above handles it too.
        // It has no sibling there, so a word gets no trailing space.
        RtfNode holder;
        holder.kind = RtfNode::Kind::GroupOpen;
        holder.children.push_back(node);
        WriteRtfChildren(holder, out);
        return;
    }
    out += '{';
    WriteRtfChildren(node, out);
    out += '}';
}

} // namespace Korvel::RichEdit
