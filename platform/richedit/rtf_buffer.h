// The editor's document (rtf_document.h) in the toolkit's rich-text buffer and back. What the buffer has no
// attribute for is kept in properties of its objects, so that a document loaded and saved again is equal
// to the one read: exact twips of indents and spacing, list numbers, table rows and their definitions,
// picture sizes, and each group the reader kept, which sits in the text as an invisible field.
#pragma once

#include "rtf_document.h"

class wxFont;
class wxRichTextParagraphLayoutBox;
class wxRichTextRange;
class wxString;

namespace Korvel::RichEdit
{

// Replaces the box's content by the document's paragraphs. The document's kept header groups are kept in
// the box's own properties.
void DocumentToBuffer(const RtfDocument& doc, wxRichTextParagraphLayoutBox& box);
// The same, giving each paragraph's memory back as soon as it is in the box; `doc` is left empty.
void DocumentToBuffer(RtfDocument&& doc, wxRichTextParagraphLayoutBox& box);

// The document of the box's content, or of the range of it only. textFont: the font that text without a
// face or size of its own is shown in; its face and size are written for such text, so that the document
// shows as the box did wherever it is read (none: such text is written without them).
RtfDocument BufferToDocument(const wxRichTextParagraphLayoutBox& box, const wxRichTextRange* range = nullptr,
                             const wxFont* textFont = nullptr);

// The name of the field type that holds a kept group; registered with the toolkit on first use.
extern const char* const kKeptFieldType;
void RegisterKeptFieldType();

// A web address that the detection marks as a link while it is shown carries its own colour and underline
// in the name of its character style, so that the marks never become part of the document: text with
// such a name is read back without the address and in its own format.
wxString DetectedUrlStyleName(int32_t colour, bool underline);
bool ParseDetectedUrlStyle(const wxString& name, int32_t& colour, bool& underline);

// The character a bulleted paragraph shows as its bullet.
extern const wchar_t* const kBulletText;

} // namespace Korvel::RichEdit
