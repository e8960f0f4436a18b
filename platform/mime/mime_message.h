// A MIME message in memory (RFC 5322 with MIME), on GMime 3: opened from bytes, written out as bytes, its
// header fields decoded to UTF-8, its bodies decoded to UTF-8 text, its attachments listed, saved and
// removed. Nothing goes through a file: the message is parsed from and written to memory streams.
//
// What counts as an attachment: a part whose disposition is "attachment" or that carries a file name,
// and every embedded message (message/rfc822), which is one attachment as a whole and is named
// "Attached Message" when it carries no name of its own. Parts inside an embedded message belong to it.
// The parts a mail reader shows are the inline text parts in order: every part of a mixed multipart, one
// alternative of an alternative multipart, the root of a related one. The text body is the plain text of
// those (the plain alternative where there is one); the HTML body the first text/html part that is not an
// attachment.
//
// GMime registers GLib types that must outlive any module that links this layer: such a module is linked
// so that it is never unloaded (the library's link options carry that).
#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::Mime
{

// A message's bytes in a buffer that the message layer can take over, so that a large message is parsed
// where it was made instead of being copied first. Move-only.
class CMessageBuffer
{
public:
    CMessageBuffer() = default;
    ~CMessageBuffer();
    CMessageBuffer(CMessageBuffer&& other) noexcept;
    CMessageBuffer& operator=(CMessageBuffer&& other) noexcept;
    CMessageBuffer(const CMessageBuffer&) = delete;
    CMessageBuffer& operator=(const CMessageBuffer&) = delete;

    // Replaces the buffer by one of size bytes, their values unset; false, with the buffer empty, when the
    // memory cannot be had.
    bool Allocate(size_t size);
    char* Data() { return mData; }
    const char* Data() const { return mData; }
    size_t Size() const { return mSize; }

private:
    friend class CMimeMessage;
    char* mData = nullptr;
    size_t mSize = 0;
};

// The name the message layer gives an embedded message that carries none.
constexpr const char* kAttachedMessageName = "Attached Message";

class CMimeMessage
{
public:
    ~CMimeMessage();
    CMimeMessage(const CMimeMessage&) = delete;
    CMimeMessage& operator=(const CMimeMessage&) = delete;

    // The message in the bytes; null when the bytes hold no message at all (no header and no body).
    static std::unique_ptr<CMimeMessage> Parse(const std::string& bytes);
    // The same from bytes that the message then keeps (bytes is left empty): the parts refer to them
    // instead of copies. Null also for more bytes than the layer holds in one buffer (4 GB).
    static std::unique_ptr<CMimeMessage> Parse(CMessageBuffer&& bytes);

    // The whole message as it writes itself out.
    std::string Write() const;

    // Header fields decoded (RFC 2047) to UTF-8; empty when absent.
    std::string Subject() const;
    void SetSubject(const std::string& subject);
    std::string From() const;
    std::string To() const;
    std::string Cc() const;
    std::string Bcc() const;
    // The Date field; false when it is absent or cannot be read.
    bool SentOn(time_t& when) const;
    // The date of the first Received field (after its ";"), else the Date field.
    bool ReceivedTime(time_t& when) const;

    // The text body in UTF-8: every shown plain-text part in order, a blank line between two; when there
    // is none and the text is to be generated, the text of the shown HTML parts with their tags taken out.
    std::string TextBody() const;
    // One shown part, its text in UTF-8.
    struct Body
    {
        bool mHtml = false;
        std::string mText;
    };
    // The parts shown in order where HTML can be shown: of alternatives the last one that shows anything.
    std::vector<Body> ShownBodies() const;
    // The text of every text part that is not an attachment (every alternative too), in message order, HTML
    // with its tags taken out, a line break between two: what the message says, for the full text.
    std::string AllText() const;
    void SetAutoGenerateTextBody(bool generate) { mGenerateText = generate; }
    bool HasHtmlBody() const;
    // The charset parameter of the HTML body; empty without one.
    std::string HtmlBodyCharset() const;
    // The HTML body in UTF-8; empty without one.
    std::string HtmlBody() const;
    // The Content-Location of the HTML body (the address its relative references start from); empty
    // without one.
    std::string HtmlBodyLocation() const;

    // A part that the HTML body can refer to: it has a Content-ID (without its angle brackets) or a
    // Content-Location, as the message gives them. Its bytes are decoded.
    struct RelatedPart
    {
        std::string mContentId;
        std::string mContentLocation;
        std::string mContentType; // "type/subtype" in lower case
        std::string mBytes;
    };
    // Every such part other than the HTML body, in message order.
    std::vector<RelatedPart> RelatedParts() const;

    struct Attachment
    {
        std::string mFileName; // as the message names it (UTF-8), never empty
        bool mNestedMessage = false;
    };
    std::vector<Attachment> Attachments() const;
    // The decoded content of attachment index (0-based) in message order; an embedded message as its
    // whole bytes. False for an index out of range.
    bool AttachmentContent(size_t index, std::string& bytes) const;
    // Takes every attachment out of the message.
    void RemoveAllAttachments();

    // Opaque outside the layer.
    struct Impl;

private:
    explicit CMimeMessage(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> mImpl;
    bool mGenerateText = false;
};

// The text of an HTML document: tags, comments, scripts and styles taken out, the usual entities
// decoded, line breaks for block ends. For deriving a text body; not a renderer.
std::string HtmlToText(const std::string& html);

} // namespace Korvel::Mime
