// Web pages loaded into documents and the helpers that work on them: loading a local HTML file or a web
// address (following meta refreshes), finding such a refresh, making links absolute, percent-decoding,
// the page's readable text, and a small string hash that numbers saved object files. Everything here
// runs on the GUI thread; the loader lets pending GUI events run while it waits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <wx/string.h>

#include "html_dom.h"

namespace Korvel
{

class IProgressSubscriber;

// A loaded page, shared by whoever holds it.
using HtmlDocumentRef = std::shared_ptr<HtmlDom::Document>;

// The loader's result codes.
constexpr int kLoadOk = 0;
constexpr int kLoadFailed = 1024;

// What bounds one load besides its time limit.
struct CPageLoadOptions
{
    // The largest page taken; a larger one fails the load before it is parsed.
    uint64_t maxBytes = HtmlDom::kMaxPageBytes;
    // Asked at every poll; true stops the wait and fails the load.
    std::function<bool()> cancelled;
    // Asked with the absolute target of every meta refresh about to be followed; false keeps the page
    // loaded last (and the address naming it). Unset: every refresh the rules allow is followed.
    std::function<bool(const wxString& target)> followRefresh;
};

// The time limit used for a limit of 0 seconds, which would otherwise never end a wait.
constexpr unsigned kDefaultPageSeconds = 15;

// Loads the file or web address (http and https only) into a new document, with timeLimit seconds for
// each load, and follows meta refreshes of at most 30 seconds for at most three loads in all. On return
// address names the address last loaded or redirected to. The document is kept on failure too. A
// refresh from a web page is followed only to another web address. Progress goes from 0 to 60.
int CreateIHtmlDocument2(wxString& address, HtmlDocumentRef& document, unsigned timeLimit,
                         IProgressSubscriber* progress, const CPageLoadOptions& options = CPageLoadOptions());

// The address of the page's meta refresh as written in the page, or empty (also for a delay above 30).
wxString GetMetaRedirect(const HtmlDocumentRef& document);

// The link made absolute against the base (an address or a file path) by the rules of RFC 3986, without
// percent-encoding anything. The base's query is dropped first; a link that contains "http://" or
// "https://" anywhere is returned as it stands. Empty when the result would be 1,024 characters or more.
wxString AbsUrl(const wxString& link, const wxString& base);

// The readable text of the page. The page's blocks are padded with no-break spaces first, so that their
// words come out apart: the document is changed.
void ExtractFulltext(wxString& text, HtmlDocumentRef document);

// Percent-decodes input (at most 511 characters) into output as UTF-8; false when refused or not UTF-8.
bool WxUrlDecode(const wxString& input, wxString& output);
// The byte decoder under it: "%" and two characters, the first a hexadecimal digit, become one byte;
// every other character gives its low 8 bits. Stops when the output is full; a "%" that is not followed
// so stays itself.
void url_decode(const wchar_t* in, const wchar_t* inEnd, char* out, char* outEnd);

// A number from 0 to 99,998 for the text ("abc" gives 93177).
int HashString(const wxString& text);

// True for a block-level tag name (trimmed, lower case).
bool IsBlockLevelTag(const wxString& tagName);

// The item's title as the name of an exported page file: its first 35 characters, with the
// characters that are forbidden in file names turned into underscores.
std::wstring PageFileTitle(const std::wstring& itemTitle);

} // namespace Korvel
