/*
 * Parses mail messages with GMime and exposes their headers, bodies and attachments as std::string
 * values, with body text converted to UTF-8 and attachment content left as decoded bytes. Both
 * Parse overloads meet in ParseStream, which builds the Impl that owns the GMime message and the
 * newline format used for writing. The query methods keep no cache: they go over the part tree
 * again on each call, either through Leaves, which lists the parts in order, or through
 * CollectShown, which picks what a reader would see. IsAttachment decides for both whether a part
 * counts as body or attachment. RemoveAllAttachments edits that same tree, so attachment indexes
 * obtained before it no longer apply.
 */
#include "mime_message.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <gmime/gmime.h>

namespace Korvel::Mime
{

namespace
{

// Both Parse overloads call this before touching GMime. call_once makes concurrent first calls
// wait until g_mime_init has finished, so no thread parses with a half-initialised library.
void InitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Owns one reference of a GObject.
template <class T> struct GRef
{
    // May be null; the destructor then does nothing.
    T* p = nullptr;
    explicit GRef(T* object = nullptr) : p(object) {}
    ~GRef()
    {
        if (p)
            g_object_unref(p);
    }
    // A copy would drop the same reference twice, so copying is disabled.
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
};

// Takes over a string allocated by GLib: the text is copied and the original freed. Pass only
// memory that g_free may release, not a pointer that GMime still owns. Null gives an empty string.
std::string Owned(char* text)
{
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// Invalid bytes are replaced with U+FFFD, so the result can be longer than the input. The explicit
// size means data needs no terminator.
std::string ValidUtf8(const char* data, size_t size)
{
    return Owned(g_utf8_make_valid(data, static_cast<gssize>(size)));
}

// The byte array still belongs to the stream, so its bytes are copied out and the result outlives
// the stream. Only a memory stream may be passed.
std::string StreamBytes(GMimeStream* stream)
{
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    return array ? std::string(reinterpret_cast<const char*>(array->data), array->len) : std::string();
}

// The decoded content of a leaf part: transfer encoding undone, and, for text, the charset turned into
// UTF-8 (an unknown charset leaves the bytes, made valid UTF-8).
std::string PartContent(GMimePart* part, bool asText)
{
    // The content object is borrowed from the part and is not released here. A part without
    // content yields an empty string.
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return std::string();
    GRef<GMimeStream> memory(g_mime_stream_mem_new());
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    GMimeFilter* convert = nullptr;
    // A part with no charset, or one already declared as UTF-8, skips conversion; ValidUtf8 at the
    // end still repairs stray bytes. For a charset it can't convert, g_mime_filter_charset_new
    // returns null, and the part takes the same unconverted path.
    if (asText && charset && g_ascii_strcasecmp(charset, "utf-8") != 0)
        convert = g_mime_filter_charset_new(charset, "UTF-8");
    if (convert)
    {
        GRef<GMimeStream> filtered(g_mime_stream_filter_new(memory.p));
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.p), convert);
        // The filter stream holds its own reference from here on, so the one from the constructor
        // is dropped.
        g_object_unref(convert);
        g_mime_data_wrapper_write_to_stream(content, filtered.p);
        // Pushes everything still held by the filter into the memory stream. It has to happen
        // before StreamBytes reads that stream, or the end of the text could be missing.
        g_mime_stream_flush(filtered.p);
    }
    else
        g_mime_data_wrapper_write_to_stream(content, memory.p);
    const std::string bytes = StreamBytes(memory.p);
    return asText ? ValidUtf8(bytes.data(), bytes.size()) : bytes;
}

const char* NameOf(GMimeObject* object)
{
    // For an ordinary part GMime itself falls back from the disposition's filename to the content
    // type's name. The code below repeats that order by hand for other objects, such as embedded
    // messages. An empty name counts as none, and the returned pointer belongs to the object.
    if (GMIME_IS_PART(object))
    {
        const char* name = g_mime_part_get_filename(GMIME_PART(object));
        if (name && *name)
            return name;
        return nullptr;
    }
    const char* name = g_mime_object_get_content_disposition_parameter(object, "filename");
    if (!name || !*name)
        name = g_mime_object_get_content_type_parameter(object, "name");
    return name && *name ? name : nullptr;
}

// Decides for the whole class what is body and what is attachment. An embedded message is an
// attachment whatever its headers say, and a leaf part is one if its disposition says so or if it
// merely has a file name. A text/plain part named notes.txt is therefore listed as an attachment
// and left out of the body, even when marked inline. Multiparts are not attachments.
bool IsAttachment(GMimeObject* object)
{
    if (GMIME_IS_MESSAGE_PART(object))
        return true;
    if (!GMIME_IS_PART(object))
        return false;
    return g_mime_part_is_attachment(GMIME_PART(object)) || NameOf(object) != nullptr;
}

// One entry of a walk over the message. The pointers are borrowed from the message tree, and
// mIndex is the position within mParent at the time of the walk, so entries go stale once parts
// are removed.
struct Leaf
{
    GMimeObject* mObject;
    GMimeMultipart* mParent; // null for the message's own top part
    int mIndex;
};

// The parts of the message in order, without descending into embedded messages.
void Walk(GMimeObject* object, GMimeMultipart* parent, int index, std::vector<Leaf>& leaves)
{
    if (!object)
        return;
    if (GMIME_IS_MULTIPART(object))
    {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        // Recursion keeps document order: mixed(alternative(plain, html), pdf) gives plain, html,
        // pdf, with indexes 0 and 1 in the alternative and 1 in the mixed.
        for (int i = 0; i < count; ++i)
            Walk(g_mime_multipart_get_part(multipart, i), multipart, i, leaves);
        return;
    }
    // An embedded message is not a multipart, so it lands here as a single leaf.
    leaves.push_back({object, parent, index});
}

// True for a text part of the given subtype that belongs to the body, so named or attached text
// files fail the test. The object must not be null, as its content type is read first.
bool IsTextOf(GMimeObject* object, const char* subtype)
{
    GMimeContentType* type = g_mime_object_get_content_type(object);
    return GMIME_IS_PART(object) && type && g_mime_content_type_is_type(type, "text", subtype) &&
           !IsAttachment(object);
}

bool IsMultipartOf(GMimeObject* object, const char* subtype)
{
    GMimeContentType* type = g_mime_object_get_content_type(object);
    return type && g_mime_content_type_is_type(type, "multipart", subtype);
}

// The inline text parts a mail reader shows for the object, in order. Of an alternative multipart the
// richest alternative that shows anything (the last, RFC 2046), or with preferPlain the first that holds
// plain text; of a related multipart its root (the part its "start" names, else the first).
void CollectShown(GMimeObject* object, bool preferPlain, std::vector<GMimeObject*>& shown)
{
    if (!object)
        return;
    if (!GMIME_IS_MULTIPART(object))
    {
        if (IsTextOf(object, "plain") || IsTextOf(object, "html"))
            shown.push_back(object);
        return;
    }
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    if (IsMultipartOf(object, "alternative"))
    {
        // With preferPlain the alternatives are tried from the front. Each is collected into its
        // own list first, so that one without plain text leaves nothing behind in shown. If none
        // has any, the search from the back below still finds HTML.
        if (preferPlain)
        {
            for (int i = 0; i < count; ++i)
            {
                std::vector<GMimeObject*> candidate;
                CollectShown(g_mime_multipart_get_part(multipart, i), true, candidate);
                if (std::any_of(candidate.begin(), candidate.end(),
                                [](GMimeObject* part) { return IsTextOf(part, "plain"); }))
                {
                    shown.insert(shown.end(), candidate.begin(), candidate.end());
                    return;
                }
            }
        }
        // Alternatives that show nothing are passed over: for plain, html, calendar the calendar
        // part yields an empty list and the html part is taken.
        for (int i = count - 1; i >= 0; --i)
        {
            std::vector<GMimeObject*> candidate;
            CollectShown(g_mime_multipart_get_part(multipart, i), preferPlain, candidate);
            if (!candidate.empty())
            {
                shown.insert(shown.end(), candidate.begin(), candidate.end());
                return;
            }
        }
        return;
    }
    if (IsMultipartOf(object, "related"))
    {
        GMimeObject* root = count > 0 ? g_mime_multipart_get_part(multipart, 0) : nullptr;
        const char* start = g_mime_object_get_content_type_parameter(object, "start");
        if (start && *start)
        {
            std::string id = start;
            // Content ids come back from GMime without angle brackets, while the start parameter
            // may have them, so "<root@x>" is reduced to "root@x" before comparing.
            if (id.size() >= 2 && id.front() == '<' && id.back() == '>')
                id = id.substr(1, id.size() - 2);
            // If no part has the id, root stays the first part. If several share it, the last one
            // is taken, as the loop runs on.
            for (int i = 0; i < count; ++i)
            {
                GMimeObject* part = g_mime_multipart_get_part(multipart, i);
                const char* partId = g_mime_object_get_content_id(part);
                if (partId && id == partId)
                    root = part;
            }
        }
        // The other parts of a related multipart are resources of the root, such as images, and
        // are not shown on their own.
        CollectShown(root, preferPlain, shown);
        return;
    }
    // Any other multipart, such as mixed, shows all its children one after another.
    for (int i = 0; i < count; ++i)
        CollectShown(g_mime_multipart_get_part(multipart, i), preferPlain, shown);
}

// The parts joined, a blank line between two.
void AppendPartText(std::string& text, const std::string& part)
{
    // A text "a" followed by "b" becomes "a\r\n\r\nb", and "a\r\n" followed by "b" gives the same,
    // because a line end that is already there is not doubled.
    if (!text.empty())
    {
        if (text.back() != '\n')
            text += "\r\n";
        text += "\r\n";
    }
    text += part;
}

// On failure when is left untouched. The date is only read; releasing it, where needed, is up to
// the caller.
bool ToTime(GDateTime* date, time_t& when)
{
    if (!date)
        return false;
    when = static_cast<time_t>(g_date_time_to_unix(date));
    return true;
}

// The addresses of the field as text; a field that names no address ("From: Ann Sender", as converters of
// other mail formats write a sender known by name alone) as its decoded text.
std::string AddressField(GMimeMessage* message, InternetAddressList* list, const char* name)
{
    if (list && internet_address_list_length(list) > 0)
        return Owned(internet_address_list_to_string(list, nullptr, FALSE));
    // The header's value comes decoded and unfolded.
    const char* value = g_mime_object_get_header(GMIME_OBJECT(message), name);
    if (!value)
        return std::string();
    std::string text = value;
    // A field of nothing but blanks counts as empty. Past this check find_last_not_of is sure to
    // find a character.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    return ValidUtf8(text.data(), text.size());
}

} // namespace

// Owns the GMime objects behind a CMimeMessage. ParseStream creates it only after a successful
// parse, so the methods use mMessage without a null check.
struct CMimeMessage::Impl
{
    GMimeMessage* mMessage = nullptr;
    // Written out with the line ends it was read with (GMime would write LF alone).
    GMimeFormatOptions* mFormat = nullptr;
    ~Impl()
    {
        if (mMessage)
            g_object_unref(mMessage);
        if (mFormat)
            g_mime_format_options_free(mFormat);
    }
    // Walks the tree anew on each call, so the result reflects parts already removed.
    std::vector<Leaf> Leaves() const
    {
        std::vector<Leaf> leaves;
        Walk(g_mime_message_get_mime_part(mMessage), nullptr, 0, leaves);
        return leaves;
    }
    // The first inline text part of the subtype in document order. It doesn't weigh alternatives
    // as CollectShown does, so in a message with several HTML parts the two may pick different
    // ones.
    GMimeObject* FirstText(const char* subtype) const
    {
        for (const Leaf& leaf : Leaves())
        {
            if (IsTextOf(leaf.mObject, subtype))
                return leaf.mObject;
        }
        return nullptr;
    }
};

CMimeMessage::CMimeMessage(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}

CMimeMessage::~CMimeMessage() = default;

CMessageBuffer::~CMessageBuffer()
{
    g_free(mData);
}

// The source is emptied so that its destructor frees nothing and the memory has one owner.
CMessageBuffer::CMessageBuffer(CMessageBuffer&& other) noexcept : mData(other.mData), mSize(other.mSize)
{
    other.mData = nullptr;
    other.mSize = 0;
}

CMessageBuffer& CMessageBuffer::operator=(CMessageBuffer&& other) noexcept
{
    // Without this check a self-assignment would free the buffer and then lose it.
    if (this != &other)
    {
        g_free(mData);
        mData = other.mData;
        mSize = other.mSize;
        other.mData = nullptr;
        other.mSize = 0;
    }
    return *this;
}

// Discards the previous content. After a failed allocation the buffer is empty and the result is
// false, while a size of 0 also leaves it empty but counts as success. g_try_malloc is used
// because g_malloc would end the process when memory runs out.
bool CMessageBuffer::Allocate(size_t size)
{
    g_free(mData);
    mSize = 0;
    // g_malloc's memory, so that a byte array can take it over without a copy.
    mData = size == 0 ? nullptr : static_cast<char*>(g_try_malloc(size));
    if (mData)
        mSize = size;
    return mData != nullptr || size == 0;
}

namespace
{

// The message in the stream of data's bytes (the stream is the parser's: with the stream persisted the
// parts are ranges of it, not copies), with the line ends of the bytes for writing it out again.
std::unique_ptr<CMimeMessage::Impl> ParseStream(GMimeStream* stream, const char* data, size_t size)
{
    GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
    // Has to be set before the message is constructed, since it decides how the parser stores the
    // part contents.
    g_mime_parser_set_persist_stream(parser.p, TRUE);
    GMimeMessage* message = g_mime_parser_construct_message(parser.p, nullptr);
    if (!message)
        return nullptr;
    auto impl = std::make_unique<CMimeMessage::Impl>();
    impl->mMessage = message;
    impl->mFormat = g_mime_format_options_new();
    // The first line end decides for the whole message: "A: 1\r\nB: 2\n" is written back with CRLF
    // throughout. Bytes without any line end count as LF. The lineEnd > data test keeps the look
    // at the preceding byte inside the buffer when the data begins with '\n'.
    const auto* lineEnd = static_cast<const char*>(std::memchr(data, '\n', size));
    const bool dos = lineEnd && lineEnd > data && lineEnd[-1] == '\r';
    g_mime_format_options_set_newline_format(impl->mFormat,
                                             dos ? GMIME_NEWLINE_FORMAT_DOS : GMIME_NEWLINE_FORMAT_UNIX);
    return impl;
}

} // namespace

std::unique_ptr<CMimeMessage> CMimeMessage::Parse(const std::string& bytes)
{
    InitOnce();
    if (bytes.empty())
        return nullptr;
    // This stream copies the bytes, so the message does not depend on the caller's string
    // afterwards.
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    std::unique_ptr<Impl> impl = ParseStream(stream.p, bytes.data(), bytes.size());
    return impl ? std::unique_ptr<CMimeMessage>(new CMimeMessage(std::move(impl))) : nullptr;
}

std::unique_ptr<CMimeMessage> CMimeMessage::Parse(CMessageBuffer&& bytes)
{
    InitOnce();
    // Moving first means the caller's buffer is emptied even when the parse is refused; taken then
    // frees the memory on the early return.
    CMessageBuffer taken(std::move(bytes));
    // A GByteArray counts its length in a guint, so a larger buffer can't be handed over.
    if (taken.Size() == 0 || taken.Size() > G_MAXUINT)
        return nullptr;
    const char* data = taken.Data();
    const size_t size = taken.Size();
    // The byte array takes the memory over; the stream owns the array.
    GByteArray* array = g_byte_array_new_take(reinterpret_cast<guint8*>(taken.mData), size);
    // The array now owns the memory. Without this reset the destructor of taken would free it a
    // second time. The local data pointer stays valid for ParseStream because the stream is still
    // alive.
    taken.mData = nullptr;
    taken.mSize = 0;
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(array));
    std::unique_ptr<Impl> impl = ParseStream(stream.p, data, size);
    return impl ? std::unique_ptr<CMimeMessage>(new CMimeMessage(std::move(impl))) : nullptr;
}

std::string CMimeMessage::Write() const
{
    GRef<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(mImpl->mMessage), mImpl->mFormat, stream.p);
    return StreamBytes(stream.p);
}

std::string CMimeMessage::Subject() const
{
    const char* subject = g_mime_message_get_subject(mImpl->mMessage);
    return subject ? ValidUtf8(subject, std::char_traits<char>::length(subject)) : std::string();
}

void CMimeMessage::SetSubject(const std::string& subject)
{
    // The subject is passed as a C string, so it ends at the first NUL. Non-ASCII text is encoded
    // in the header as UTF-8.
    g_mime_message_set_subject(mImpl->mMessage, subject.c_str(), "utf-8");
}

std::string CMimeMessage::From() const
{
    return AddressField(mImpl->mMessage, g_mime_message_get_from(mImpl->mMessage), "From");
}

std::string CMimeMessage::To() const
{
    return AddressField(mImpl->mMessage, g_mime_message_get_to(mImpl->mMessage), "To");
}

std::string CMimeMessage::Cc() const
{
    return AddressField(mImpl->mMessage, g_mime_message_get_cc(mImpl->mMessage), "Cc");
}

std::string CMimeMessage::Bcc() const
{
    return AddressField(mImpl->mMessage, g_mime_message_get_bcc(mImpl->mMessage), "Bcc");
}

// False when the message has no usable Date, with when unchanged.
bool CMimeMessage::SentOn(time_t& when) const
{
    return ToTime(g_mime_message_get_date(mImpl->mMessage), when);
}

bool CMimeMessage::ReceivedTime(time_t& when) const
{
    const char* received = g_mime_object_get_header(GMIME_OBJECT(mImpl->mMessage), "Received");
    if (received)
    {
        // The date of a Received field stands after its last semicolon. A missing field, a missing
        // semicolon or an unreadable date all fall through to the Date header below.
        const char* semicolon = std::strrchr(received, ';');
        if (semicolon)
        {
            GDateTime* date = g_mime_utils_header_decode_date(semicolon + 1);
            const bool ok = ToTime(date, when);
            // Unlike the date SentOn reads from the message, this one was newly created for the
            // caller and must be released.
            if (date)
                g_date_time_unref(date);
            if (ok)
                return true;
        }
    }
    return SentOn(when);
}

std::string CMimeMessage::TextBody() const
{
    std::vector<GMimeObject*> shown;
    CollectShown(g_mime_message_get_mime_part(mImpl->mMessage), true, shown);
    std::string text;
    // Tracks whether a plain part exists, not whether it has text: an empty plain part still keeps
    // the HTML fallback from running.
    bool any = false;
    for (GMimeObject* part : shown)
    {
        if (IsTextOf(part, "plain"))
        {
            AppendPartText(text, PartContent(GMIME_PART(part), true));
            any = true;
        }
    }
    if (!any && mGenerateText)
    {
        // No shown part is plain here, and CollectShown yields only plain and HTML, so each part
        // can go through HtmlToText.
        for (GMimeObject* part : shown)
            AppendPartText(text, HtmlToText(PartContent(GMIME_PART(part), true)));
    }
    return text;
}

// Passes false for preferPlain, so alternative(plain, html) gives the HTML here where TextBody
// gives the plain text.
std::vector<CMimeMessage::Body> CMimeMessage::ShownBodies() const
{
    std::vector<GMimeObject*> shown;
    CollectShown(g_mime_message_get_mime_part(mImpl->mMessage), false, shown);
    std::vector<Body> bodies;
    for (GMimeObject* part : shown)
    {
        Body body;
        body.mHtml = IsTextOf(part, "html");
        body.mText = PartContent(GMIME_PART(part), true);
        bodies.push_back(std::move(body));
    }
    return bodies;
}

// Gathers every inline text part without choosing among alternatives, so a message sent as both
// plain text and HTML contributes its wording twice. The "*" accepts any text subtype, and only
// HTML is stripped of tags.
std::string CMimeMessage::AllText() const
{
    std::string text;
    for (const Leaf& leaf : mImpl->Leaves())
    {
        GMimeContentType* type = g_mime_object_get_content_type(leaf.mObject);
        if (!GMIME_IS_PART(leaf.mObject) || !type || !g_mime_content_type_is_type(type, "text", "*") ||
            IsAttachment(leaf.mObject))
            continue;
        const std::string content = PartContent(GMIME_PART(leaf.mObject), true);
        if (!text.empty() && text.back() != '\n')
            text += "\n";
        text += g_mime_content_type_is_type(type, "text", "html") ? HtmlToText(content) : content;
    }
    return text;
}

bool CMimeMessage::HasHtmlBody() const
{
    return mImpl->FirstText("html") != nullptr;
}

// The charset the part declares, empty if it declares none. It describes the source, as HtmlBody
// returns the text already converted to UTF-8.
std::string CMimeMessage::HtmlBodyCharset() const
{
    GMimeObject* html = mImpl->FirstText("html");
    const char* charset = html ? g_mime_object_get_content_type_parameter(html, "charset") : nullptr;
    return charset ? charset : "";
}

std::string CMimeMessage::HtmlBody() const
{
    GMimeObject* html = mImpl->FirstText("html");
    return html ? PartContent(GMIME_PART(html), true) : std::string();
}

std::string CMimeMessage::HtmlBodyLocation() const
{
    GMimeObject* html = mImpl->FirstText("html");
    const char* location = html ? g_mime_object_get_header(html, "Content-Location") : nullptr;
    // g_strstrip edits the string in place and returns the same pointer, so it works on a
    // duplicate, which Owned then frees. The header value itself belongs to the message.
    return location ? Owned(g_strstrip(g_strdup(location))) : std::string();
}

std::vector<CMimeMessage::RelatedPart> CMimeMessage::RelatedParts() const
{
    std::vector<RelatedPart> parts;
    GMimeObject* html = mImpl->FirstText("html");
    // Collects the parts an HTML body can refer to, by Content-ID or Content-Location. The HTML
    // part itself is left out, as are embedded messages. Being an attachment does not exclude a
    // part, so a named image can appear here and in Attachments.
    for (const Leaf& leaf : mImpl->Leaves())
    {
        if (leaf.mObject == html || !GMIME_IS_PART(leaf.mObject))
            continue;
        const char* id = g_mime_object_get_content_id(leaf.mObject);
        const char* location = g_mime_object_get_header(leaf.mObject, "Content-Location");
        if ((!id || !*id) && (!location || !*location))
            continue;
        RelatedPart part;
        part.mContentId = id ? id : "";
        if (location)
            part.mContentLocation = Owned(g_strstrip(g_strdup(location)));
        if (GMimeContentType* type = g_mime_object_get_content_type(leaf.mObject))
            part.mContentType =
                Owned(g_ascii_strdown(Owned(g_mime_content_type_get_mime_type(type)).c_str(), -1));
        // False leaves out the charset conversion, which would alter binary data.
        part.mBytes = PartContent(GMIME_PART(leaf.mObject), false);
        parts.push_back(std::move(part));
    }
    return parts;
}

// The position in this list is the index AttachmentContent expects. Both filter the same walk with
// IsAttachment, so a change to the filter in one must be made in the other.
std::vector<CMimeMessage::Attachment> CMimeMessage::Attachments() const
{
    std::vector<Attachment> attachments;
    for (const Leaf& leaf : mImpl->Leaves())
    {
        if (!IsAttachment(leaf.mObject))
            continue;
        Attachment attachment;
        attachment.mNestedMessage = GMIME_IS_MESSAGE_PART(leaf.mObject);
        const char* name = NameOf(leaf.mObject);
        if (name)
            attachment.mFileName = ValidUtf8(name, std::char_traits<char>::length(name));
        else
            attachment.mFileName = attachment.mNestedMessage ? kAttachedMessageName : "attachment";
        attachments.push_back(attachment);
    }
    return attachments;
}

// Returns false and leaves bytes alone if the index is past the last attachment.
bool CMimeMessage::AttachmentContent(size_t index, std::string& bytes) const
{
    size_t seen = 0;
    for (const Leaf& leaf : mImpl->Leaves())
    {
        // seen is raised only for attachments, because the || stops at the first test for other
        // parts. With text, pdf, png and index 1, the text is not counted, the pdf is number 0 and
        // the png matches.
        if (!IsAttachment(leaf.mObject) || seen++ != index)
            continue;
        if (GMIME_IS_MESSAGE_PART(leaf.mObject))
        {
            GMimeMessage* nested = g_mime_message_part_get_message(GMIME_MESSAGE_PART(leaf.mObject));
            // An attached message part without a message inside still succeeds, with empty
            // content.
            bytes.clear();
            if (nested)
            {
                GRef<GMimeStream> stream(g_mime_stream_mem_new());
                // The nested message is written with the outer message's line ends.
                g_mime_object_write_to_stream(GMIME_OBJECT(nested), mImpl->mFormat, stream.p);
                bytes = StreamBytes(stream.p);
            }
            return true;
        }
        bytes = PartContent(GMIME_PART(leaf.mObject), false);
        return true;
    }
    return false;
}

void CMimeMessage::RemoveAllAttachments()
{
    // The list is taken once, before any removal, so the stored indexes describe the tree as it
    // was. With parts text, pdf, png, removing index 2 and then 1 hits the right parts; the other
    // way round, the png would have moved to 1.
    const std::vector<Leaf> leaves = mImpl->Leaves();
    // Back to front, so that the indexes of the parts still to go stay right.
    for (auto leaf = leaves.rbegin(); leaf != leaves.rend(); ++leaf)
    {
        if (!IsAttachment(leaf->mObject))
            continue;
        if (leaf->mParent)
        {
            // The multipart gives up its reference to the removed part, so it is released here.
            GMimeObject* removed = g_mime_multipart_remove_at(leaf->mParent, leaf->mIndex);
            if (removed)
                g_object_unref(removed);
        }
        else
        {
            // The message is one attachment and nothing else: it keeps an empty text.
            GMimeTextPart* empty = g_mime_text_part_new_with_subtype("plain");
            g_mime_text_part_set_text(empty, "");
            g_mime_message_set_mime_part(mImpl->mMessage, GMIME_OBJECT(empty));
            // The message holds its own reference to the new part.
            g_object_unref(empty);
        }
    }
}

// Copies the text between tags, turning line breaks and the ends of block elements into '\n' and
// decoding a few entities: "<p>a &lt; b</p>c" becomes "a < b\nc". White space in the source is
// kept as it is.
std::string HtmlToText(const std::string& html)
{
    std::string text;
    size_t i = 0;
    // Ignores ASCII case. Comparing near the end of the text is fine, as it stops at the string's
    // terminator.
    const auto startsWith = [&](size_t at, const char* what)
    { return g_ascii_strncasecmp(html.c_str() + at, what, std::char_traits<char>::length(what)) == 0; };
    while (i < html.size())
    {
        const char c = html[i];
        if (c == '<')
        {
            // Comments are handled before tags because they may contain '>', which would otherwise
            // end the skip too early. An unclosed comment drops the rest.
            if (startsWith(i, "<!--"))
            {
                const size_t end = html.find("-->", i + 4);
                i = end == std::string::npos ? html.size() : end + 3;
                continue;
            }
            for (const char* skipped : {"script", "style"})
            {
                if (startsWith(i + 1, skipped))
                {
                    const size_t end = html.find(std::string("</") + skipped, i + 1);
                    // i now stands on the closing tag, which the search for '>' below then
                    // consumes like any other tag.
                    i = end == std::string::npos ? html.size() : end;
                    break;
                }
            }
            // The digit after "</h" separates headings from "</head>" and "</html>", which add no
            // line break.
            const bool block =
                startsWith(i, "<br") || startsWith(i, "</p") || startsWith(i, "</div") ||
                startsWith(i, "</tr") || startsWith(i, "</li") ||
                (startsWith(i, "</h") && i + 3 < html.size() && html[i + 3] >= '1' && html[i + 3] <= '6');
            const size_t end = html.find('>', i);
            i = end == std::string::npos ? html.size() : end + 1;
            if (block)
                text += '\n';
            continue;
        }
        if (c == '&')
        {
            static const struct
            {
                const char* name;
                const char* text;
            } kEntities[] = {{"&amp;", "&"},   {"&lt;", "<"},  {"&gt;", ">"},
                             {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", "\xC2\xA0"}};
            bool decoded = false;
            for (const auto& entity : kEntities)
            {
                if (startsWith(i, entity.name))
                {
                    text += entity.text;
                    // Moving past the whole entity means its result is not decoded again:
                    // "&amp;lt;" gives "&lt;", not "<".
                    i += std::char_traits<char>::length(entity.name);
                    decoded = true;
                    break;
                }
            }
            if (decoded)
                continue;
        }
        // An '&' that starts none of the listed entities is copied as it stands, so "&copy;" stays
        // in the text.
        text += c;
        ++i;
    }
    return ValidUtf8(text.data(), text.size());
}

} // namespace Korvel::Mime
