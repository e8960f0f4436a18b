// RTF as a tree of groups, the first step of reading a rich text: the tokenizer splits the bytes into
// control words, control symbols, hex bytes, binary data and text; the tree builder nests them by braces.
// Both are linear in the input, and the builder bounds the nesting, so that hostile RTF cannot exhaust the
// stack of the recursive steps that follow (the document reader, the writer, destruction). A tree written
// out and parsed again gives an equal tree; that is how a kept group is written back unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Korvel::RichEdit
{

// Deepest nesting of groups that a document may have. Word processors stay far below it.
constexpr int kMaxRtfDepth = 200;

struct RtfToken
{
    enum class Kind
    {
        GroupOpen,
        GroupClose,
        Word,   // \name with an optional signed number; `text` is the name
        Symbol, // \ followed by one character that is not a letter (\~, \-, \*, \{ ...); `text` is it
        Hex,    // \'hh; `param` is the byte (a \' without two hex digits is dropped)
        Binary, // \binN and the N bytes after it; `text` holds the bytes
        Text,   // a run of ordinary bytes; line ends are dropped, as RTF says
        End
    };
    Kind kind = Kind::End;
    std::string text;
    bool hasParam = false;
    int32_t param = 0;
};

// Reads tokens off a byte range that stays alive while the tokenizer is used. A NUL byte ends the input.
class RtfTokenizer
{
public:
    RtfTokenizer(const char* bytes, size_t length) : mBytes(bytes), mLength(length) {}
    explicit RtfTokenizer(const std::string& bytes) : RtfTokenizer(bytes.data(), bytes.size()) {}

    // The next token; false with `error` set when the input is malformed there (a \bin that runs past
    // the end). An End token is answered at the end, and from then on.
    bool Next(RtfToken& token, std::string& error);
    size_t Position() const { return mPos; }

private:
    const char* mBytes;
    size_t mLength;
    size_t mPos = 0;
};

struct RtfNode
{
    using Kind = RtfToken::Kind; // GroupOpen stands for a group; GroupClose and End never occur
    Kind kind = Kind::Text;
    std::string text;
    bool hasParam = false;
    int32_t param = 0;
    std::vector<RtfNode> children; // of a group

    bool IsGroup() const { return kind == Kind::GroupOpen; }
    bool IsWord(const char* name) const { return kind == Kind::Word && text == name; }
    // A group whose first node is \* (an optional destination) or a word: that word's name, else "".
    std::string Destination(bool* optional = nullptr) const;

    bool operator==(const RtfNode& other) const;
    bool operator!=(const RtfNode& other) const { return !(*this == other); }
};

// Parses a whole document: the root is a group that holds the nodes of the input (normally one group,
// {\rtf1 ...}). Fails with a message for unbalanced braces, nesting deeper than kMaxRtfDepth, a broken
// \bin, or input that does not start with "{\rtf". Text after the last closing brace is ignored.
bool ParseRtfTree(const std::string& rtf, RtfNode& root, std::string& error);

// Parses any run of nodes (no header needed), as for a group kept by the reader.
bool ParseRtfFragment(const std::string& rtf, RtfNode& root, std::string& error);

// The RTF of a node (a group with its braces) or of a group's children only.
void WriteRtfNode(const RtfNode& node, std::string& out);
void WriteRtfChildren(const RtfNode& group, std::string& out);

} // namespace Korvel::RichEdit
