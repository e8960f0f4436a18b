/*
 * Picks a previewer from a file extension and builds the strings and positions that previews need.
 * PreviewerFor asks three checks in turn: the browser's goes from extension to MIME type through
 * GIO and then to a fixed list, while the PDF and office ones compare the extension itself.
 * ImagePage passes a path through FileUrl and HtmlAttributeEscaped and puts the result into the
 * page template. The functions keep no state between calls.
 */
#include "file_previewer_rules.h"

#include <algorithm>
#include <memory>

#include <gio/gio.h>

#include "standard_types.h"
#include "utf.h"

namespace Korvel::FilePreview
{

namespace
{

// What the embedded browser shows in place. Kept to what it decodes itself: documents, archives and
// media, which it would hand to a plug-in or offer to save, stay with the actions page.
const char* const kBrowserMimeTypes[] = {
    "application/xhtml+xml",
    "image/bmp",
    "image/gif",
    "image/jpeg",
    "image/png",
    "image/svg+xml",
    "image/webp",
    "image/x-icon",
    "image/vnd.microsoft.icon",
    "text/html",
    "text/plain",
};

// Matched whole and case-sensitively: "docx" is found, "DOCX" and ".docx" are not.
const wchar_t* const kOfficeExtensions[] = {L"doc",  L"docx", L"odt",  L"ppt",
                                            L"pptx", L"xls",  L"xlsx", L"vsd"};

struct GFreeDeleter
{
    // GLib allocates these strings, so they must go back through g_free, not delete.
    void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

} // namespace

std::string MimeTypeOfExtension(const std::wstring& extension)
{
    if (extension.empty())
        return std::string();
    // GIO guesses from a file name, so "png" has to become "file.png" first.
    const std::string name = "file." + WideToUtf8(extension);
    gboolean uncertain = FALSE;
    GText type(g_content_type_guess(name.c_str(), nullptr, 0, &uncertain));
    if (!type || g_content_type_is_unknown(type.get()))
        return std::string();
    // A content type is the platform's own identifier, so it is converted before it is compared
    // with MIME names. The conversion returns a new string, hence a second owner.
    GText mime(g_content_type_get_mime_type(type.get()));
    return mime ? std::string(mime.get()) : std::string();
}

bool BrowserShowsMimeType(const std::string& mimeType)
{
    // With a std::string on the left, == compares text and not pointers. The empty string for an
    // unknown type equals no entry and is refused.
    return std::any_of(std::begin(kBrowserMimeTypes), std::end(kBrowserMimeTypes),
                       [&](const char* shown) { return mimeType == shown; });
}

bool BrowserCanPreview(const std::wstring& extension)
{
    return BrowserShowsMimeType(MimeTypeOfExtension(extension));
}

bool IsOfficeDocumentExtension(const std::wstring& extension)
{
    return std::any_of(std::begin(kOfficeExtensions), std::end(kOfficeExtensions),
                       [&](const wchar_t* office) { return extension == office; });
}

bool OfficeCanPreview(const std::wstring& extension)
{
    return IsOfficeDocumentExtension(extension);
}

bool PdfCanPreview(const std::wstring& extension)
{
    return extension == L"pdf";
}

Previewer PreviewerFor(const std::wstring& extension)
{
    // The order decides when more than one check would accept. "png" gives image/png and stops
    // here; "pdf" gives application/pdf, which is not in the browser's list, and goes on to the
    // next check.
    if (BrowserCanPreview(extension))
        return Previewer::Browser;
    if (PdfCanPreview(extension))
        return Previewer::Pdf;
    if (OfficeCanPreview(extension))
        return Previewer::Office;
    return Previewer::None;
}

std::string FileUrl(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // Unsigned, because a byte above 127 could otherwise be negative and index before the start of
    // hex. Byte 0xC3 splits into 12 and 3 and gives "%C3".
    for (const unsigned char c : path)
    {
        // "%" is not plain either: "a%20b" becomes "a%2520b" and decodes back to the same name.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain)
        {
            url += static_cast<char>(c);
        }
        else
        {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 0x0F];
        }
    }
    return url;
}

std::string HtmlAttributeEscaped(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    // A single pass over the input, so the "&" of a reference just written is not escaped again.
    for (const char c : text)
    {
        switch (c)
        {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// No document type: in quirks mode the body's client size is the window's, which the fitting needs.
// The 5-pixel margin on each side is the 10 pixels that a fitted picture leaves free.
const char* const kImagePageTemplate =
    "<html><head>\n"
    "<script type=\"text/javascript\">var imgh = 0; var imgw = 0; var doresize = true;</script>\n"
    "<script type=\"text/javascript\">\n"
    "function scaleOf() {\n"
    "  return Math.max(imgw / (document.body.clientWidth - 10), imgh / (document.body.clientHeight - 10));\n"
    "}\n"
    "function getW() {\n"
    "  if (!doresize) return imgw;\n"
    "  var scale = scaleOf();\n"
    "  return scale < 1 ? imgw : imgw / scale;\n"
    "}\n"
    "function getH() {\n"
    "  if (!doresize) return imgh;\n"
    "  var scale = scaleOf();\n"
    "  return scale < 1 ? imgh : imgh / scale;\n"
    "}\n"
    "function resize_me() {\n"
    "  var img = document.images[0];\n"
    "  if (imgh == 0 || imgw == 0) { imgw = img.naturalWidth; imgh = img.naturalHeight; }\n"
    "  img.width = getW();\n"
    "  img.height = getH();\n"
    "}\n"
    "</script></head>\n"
    "<body style=\"margin: 5px\" onload=\"resize_me()\" onresize=\"resize_me()\">"
    "<img src=\"{IMG}\" onclick=\"doresize = !doresize; resize_me();\"></body></html>\n";

std::string ImagePage(const std::string& path)
{
    // Percent-encoding comes first; the other way round it would encode the "&" and ";" of the
    // references.
    const std::string address = HtmlAttributeEscaped(FileUrl(path));
    std::string page = kImagePageTemplate;
    const std::string placeholder = "{IMG}";
    for (size_t at = page.find(placeholder); at != std::string::npos; at = page.find(placeholder, at))
    {
        page.replace(at, placeholder.size(), address);
        // The search resumes behind the inserted address, so the loop ends whatever the path
        // holds.
        at += address.size();
    }
    return page;
}

std::wstring HintKey(const wchar_t* name)
{
    return std::wstring(L"Plugins/") + kTypeFile + L"/" + name;
}

const wchar_t* const kPreviewFailHint =
    L"A system component that is used for file previews is missing or did not respond. File previews will "
    L"be unavailable.";
const wchar_t* const kOfficeControlHint =
    L"A program component that is used for Office file previews is missing or not registered. Please restart "
    L"Calvanet and answer \"Yes\" if requested to allow changes to your computer.";
const wchar_t* const kWord2003Hint =
    L"Embedded objects of Microsoft Word 2003 do not reliably support editing on Windows Vista or later. "
    L"To prevent data loss, editing of Microsoft Word documents from within Calvanet is disabled. However, "
    L"you can safely preview the document.\n\nTo enable inline editing of Word documents in Calvanet, "
    L"please use other versions of Microsoft Word.";

Point WaitWindowPosition(int screenWidth, int screenHeight, int width, int height)
{
    // Relative to the screen's own corner: a 300 by 72 window on a 1920 by 1080 screen gets 1420,
    // 758.
    return Point{screenWidth - width - 200, screenHeight - height - 250};
}

} // namespace Korvel::FilePreview
