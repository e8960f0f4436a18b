// The rules of the file previews without the toolkit: which previewer takes a file (by the MIME type that
// the desktop's shared MIME database gives its extension and the types the embedded browser shows in
// place; PDF files by their extension), the address of a previewed copy, the page that fits a picture to
// the window, the texts of the three once-per-run hints and where the wait window stands.
#pragma once

#include <string>

namespace Korvel::FilePreview
{

enum class Previewer
{
    None,
    Browser,
    Pdf,
    Office,
};

// The MIME type the shared MIME database gives a file with that extension (lower case, no dot), from its
// name alone; empty when the database knows none for it (its "unknown" types included).
std::string MimeTypeOfExtension(const std::wstring& extension);

// Whether the embedded browser shows a file of that MIME type in place: pages, plain text and the
// picture formats it decodes. Anything else (documents, archives, media) is left to the actions page.
bool BrowserShowsMimeType(const std::string& mimeType);

// The browser takes the file when it shows its MIME type in place.
bool BrowserCanPreview(const std::wstring& extension);

// The document types that the office previewer takes (Word, Excel, PowerPoint, OpenDocument text, Visio);
// whether the office suite that converts them is installed is the previewer's to find out.
bool IsOfficeDocumentExtension(const std::wstring& extension);
bool OfficeCanPreview(const std::wstring& extension);

// PDF files are drawn page by page by the program itself, since the embedded browser shows none.
bool PdfCanPreview(const std::wstring& extension);

// The browser first, then the PDF pages, then the office viewer.
Previewer PreviewerFor(const std::wstring& extension);

// The file: address of a full path (UTF-8): every byte but letters, digits, "-", ".", "_", "~" and "/" is
// percent-encoded, so "#", "?", blanks and quotes are part of the path, never of the address's syntax.
std::string FileUrl(const std::string& path);

// The text with "&", "<", ">", '"' and "'" written as character references, for an attribute value.
std::string HtmlAttributeEscaped(const std::string& text);

// The page that shows a picture fitted to the window: "{IMG}" stands for the picture's address.
extern const char* const kImagePageTemplate;

// The picture page for the copy at that full path: its file: address, escaped for the attribute, put
// in place of every "{IMG}".
std::string ImagePage(const std::string& path);

// The hints' settings value names ("Plugins/<file type>/<name>").
std::wstring HintKey(const wchar_t* name);

// The hint texts, untranslated.
extern const wchar_t* const kPreviewFailHint;
extern const wchar_t* const kOfficeControlHint;
extern const wchar_t* const kWord2003Hint;

// The wait window's top left corner: its bottom right corner 200 pixels left of and 250 above the
// screen's.
struct Point
{
    int x = 0;
    int y = 0;
};
Point WaitWindowPosition(int screenWidth, int screenHeight, int width, int height);

} // namespace Korvel::FilePreview
