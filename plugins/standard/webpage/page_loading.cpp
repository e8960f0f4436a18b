/*
 * Loads a page from the web or from disk and parses it, and supplies the text helpers for links,
 * file names and page text. CreateIHtmlDocument2 runs the chain: LoadOnce fetches the bytes and
 * parses them, GetMetaRedirect looks in the result for a refresh, AbsUrl resolves its target
 * against the current address, and that target becomes the next address to load. The address, the
 * document and the poll count travel by reference, and nothing is kept between calls. GUI events
 * run during a web transfer, so other handlers can execute before the loader returns, and whatever
 * the caller passed in must stay alive until then.
 */
#include "page_loading.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/intl.h>

#include "block_tags.h"
#include "export_names.h"
#include "http_get.h"
#include "i_plugin_object.h"
#include "logger.h"
#include "meta_refresh.h"
#include "proxy_setting.h"

namespace Korvel
{

namespace
{

// The unit in which waiting time is counted for progress: a limit of 15 seconds gives 15 * 1000 /
// 200 = 75 polls.
constexpr int kPollMs = 200;
constexpr int kMaxLoads = 3;
constexpr long kLongestRefreshSeconds = 30;
constexpr size_t kCombinedUrlChars = 1024;
constexpr size_t kDecodeBytes = 512;
// The GUI gets its pending events at least this often while a transfer runs.
constexpr auto kYieldEvery = std::chrono::milliseconds(50);

// The length comes from the buffer rather than from a terminator, so a zero character inside the
// text does not cut it short.
std::string Utf8(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

// The argument true makes a nested call return quietly, which matters when an event handler run
// from here starts a load of its own. Without an application object there are no events to run.
void LetEventsRun()
{
    if (wxTheApp)
        wxTheApp->Yield(true);
}

// Loading takes the first 60 points of the caller's progress scale: with 75 polls allowed, 30
// polls give 24 and 75 give 60. The test for zero guards the division.
int ProgressValue(unsigned polls, unsigned allowed)
{
    return allowed ? static_cast<int>(static_cast<double>(polls) / allowed * 60) : 0;
}

// A local file, at most maxBytes; false when it cannot be read or is larger.
bool ReadLocalFile(const std::string& path, uint64_t maxBytes, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    // The checks are made on the open descriptor, not on the path, so the file tested is the one
    // that is read. A directory can be opened for reading too, and is turned away here.
    bool ok =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) <= maxBytes;
    bytes.clear();
    char buffer[65536];
    while (ok)
    {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // Zero bytes mean the end of the file and success; a negative count is a read error,
            // after which bytes may hold a part of the file.
            ok = n == 0;
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
        // The size is checked again while reading, because a file can grow after fstat, and some
        // regular files report a size of 0 although they have content.
        ok = bytes.size() <= maxBytes;
    }
    ::close(fd);
    return ok;
}

// The parts of an address or path (RFC 3986, section 3); a part that is absent is not "present".
struct UriParts
{
    bool hasScheme = false, hasAuthority = false, hasQuery = false, hasFragment = false;
    std::string scheme, authority, path, query, fragment;
};

UriParts SplitUri(const std::string& text)
{
    UriParts parts;
    size_t at = 0;
    size_t i = 0;
    if (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
    {
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '+' ||
                                   text[i] == '-' || text[i] == '.'))
            ++i;
        // Only a colon directly after the run of scheme characters makes a scheme. In "a/b:c" the
        // run stops at the slash, so at stays 0 and the whole text is left for the path.
        if (i < text.size() && text[i] == ':')
        {
            parts.hasScheme = true;
            parts.scheme = text.substr(0, i);
            at = i + 1;
        }
    }
    if (text.compare(at, 2, "//") == 0)
    {
        const size_t end = text.find_first_of("/?#", at + 2);
        parts.hasAuthority = true;
        parts.authority = text.substr(at + 2, (end == std::string::npos ? text.size() : end) - at - 2);
        at = end == std::string::npos ? text.size() : end;
    }
    // A failed search returns npos, the largest size_t, so std::min turns "not found" into the end
    // of the text.
    const size_t pathEnd = std::min(text.find_first_of("?#", at), text.size());
    parts.path = text.substr(at, pathEnd - at);
    at = pathEnd;
    if (at < text.size() && text[at] == '?')
    {
        const size_t end = std::min(text.find('#', at), text.size());
        parts.hasQuery = true;
        parts.query = text.substr(at + 1, end - at - 1);
        at = end;
    }
    if (at < text.size() && text[at] == '#')
    {
        parts.hasFragment = true;
        parts.fragment = text.substr(at + 1);
    }
    return parts;
}

// RFC 3986, section 5.2.4, in one pass over the segments.
std::string RemoveDotSegments(const std::string& path)
{
    const bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> segments;
    size_t start = absolute ? 1 : 0;
    bool trailingSlash = false;
    // The bound includes path.size() so that a path ending in a slash yields one last empty
    // segment: "/a/" becomes "a" and "", which join to "/a/" again.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        const bool last = end == path.size();
        if (segment == ".")
            trailingSlash = last;
        else if (segment == "..")
        {
            // A ".." with nothing left to remove is dropped, so "/../a" gives "/a" and an absolute
            // path cannot climb above its root.
            if (!segments.empty())
                segments.pop_back();
            // A dot segment at the very end names a folder, so its slash has to be put back after
            // the join: "/a/b/.." gives "/a/", not "/a".
            trailingSlash = last;
        }
        else
        {
            segments.push_back(segment);
            trailingSlash = false;
        }
        start = end + 1;
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < segments.size(); ++i)
    {
        if (i)
            out += '/';
        out += segments[i];
    }
    if (trailingSlash && !segments.empty() && !segments.back().empty())
        out += '/';
    return out;
}

// Fills t part by part, taking from the base what the link leaves out, up to the first part that
// the link has itself. The presence flags decide which separators are written, so an empty but
// present query keeps its "?".
std::string Resolve(const std::string& base, const std::string& link)
{
    const UriParts b = SplitUri(base);
    const UriParts r = SplitUri(link);
    UriParts t;
    if (r.hasScheme)
    {
        t = r;
        t.path = RemoveDotSegments(r.path);
    }
    else
    {
        t.hasScheme = b.hasScheme;
        t.scheme = b.scheme;
        if (r.hasAuthority)
        {
            t.hasAuthority = true;
            t.authority = r.authority;
            t.path = RemoveDotSegments(r.path);
            t.hasQuery = r.hasQuery;
            t.query = r.query;
        }
        else
        {
            t.hasAuthority = b.hasAuthority;
            t.authority = b.authority;
            // A link with no path, such as "#top", stays on the base's own page; the base's query
            // is kept unless the link brings one.
            if (r.path.empty())
            {
                t.path = b.path;
                t.hasQuery = r.hasQuery || b.hasQuery;
                t.query = r.hasQuery ? r.query : b.query;
            }
            else
            {
                if (r.path[0] == '/')
                    t.path = RemoveDotSegments(r.path);
                else if (b.hasAuthority && b.path.empty())
                    t.path = RemoveDotSegments("/" + r.path);
                else
                {
                    const size_t slash = b.path.rfind('/');
                    t.path = RemoveDotSegments(
                        (slash == std::string::npos ? "" : b.path.substr(0, slash + 1)) + r.path);
                }
                t.hasQuery = r.hasQuery;
                t.query = r.query;
            }
        }
        t.hasFragment = r.hasFragment;
        t.fragment = r.fragment;
    }
    std::string out;
    if (t.hasScheme)
        out += t.scheme + ":";
    if (t.hasAuthority)
        out += "//" + t.authority;
    out += t.path;
    if (t.hasQuery)
        out += "?" + t.query;
    if (t.hasFragment)
        out += "#" + t.fragment;
    return out;
}

// One load into a new document. state becomes "complete", "interactive" (part of the page arrived
// before the time ran out) or "loading" (nothing did).
int LoadOnce(const wxString& address, HtmlDocumentRef& document, unsigned seconds, unsigned allowed,
             IProgressSubscriber* progress, const CPageLoadOptions& options, unsigned& polls,
             std::string& state)
{
    const std::string where = Utf8(address);
    std::string bytes;
    state = "loading";
    if (Http::IsWebAddress(where))
    {
        Http::Request request;
        request.url = where;
        request.proxy = Http::ProxySetting();
        request.connectTimeoutMs = static_cast<long>(seconds) * 1000;
        request.totalTimeoutMs = static_cast<long>(seconds) * 1000;
        request.maxBytes = options.maxBytes;
        const auto started = std::chrono::steady_clock::now();
        auto lastYield = started;
        bool cancelled = false;
        // Counts time, lets GUI events run and asks about cancelling. It captures locals by
        // reference, so it may only be called while LoadOnce is running.
        request.tick = [&]()
        {
            const auto now = std::chrono::steady_clock::now();
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - started).count();
            // The poll count is caught up from the clock, since ticks need not come every 200 ms:
            // a tick at 1,000 ms with polls at 2 reports three steps and leaves it at 5. The count
            // stops at allowed, which keeps the progress value at 60 or below.
            while (polls < allowed && polls < static_cast<unsigned>(elapsed / kPollMs))
            {
                ++polls;
                if (progress)
                    progress->OnProgress(_("Importing (creating portable copy..)") +
                                             wxString::FromUTF8(state.c_str()),
                                         ProgressValue(polls, allowed));
            }
            if (now - lastYield >= kYieldEvery)
            {
                lastYield = now;
                LetEventsRun();
            }
            // Once set, the flag stays set, even if the caller's function later returns false.
            if (options.cancelled && options.cancelled())
                cancelled = true;
            return !cancelled;
        };
        request.progress = [&](uint64_t received, int64_t)
        {
            // The tick reads the same variable, so the progress text changes as soon as the first
            // bytes are in.
            if (received > 0)
                state = "interactive";
            return true;
        };
        const Http::Response response = Http::GetToMemory(request, bytes);
        // Cancelling is tested before the outcome, so that a page that had partly or wholly
        // arrived is still not used.
        if (cancelled)
        {
            KV_LOG(LOG_MINOR) << "Page load cancelled: " << where;
            return kLoadFailed;
        }
        // A timeout with some bytes received counts as success, and the part that came is parsed.
        // Every other failure discards the bytes.
        if (response.Ok())
            state = "complete";
        else if (response.outcome == Http::Outcome::TimedOut && !bytes.empty())
            state = "interactive";
        else
        {
            KV_LOG(LOG_MINOR) << "Page load failed: " << where << ": " << response.error;
            return kLoadFailed;
        }
    }
    else
    {
        if (!ReadLocalFile(where, options.maxBytes, bytes))
        {
            KV_LOG(LOG_MINOR) << "Page file not readable or too large: " << where;
            return kLoadFailed;
        }
        state = "complete";
    }
    // The document is replaced only here. A load that fails earlier leaves the previous page of
    // the chain in place.
    document = HtmlDom::Document::Parse(bytes.data(), bytes.size(), options.maxBytes);
    return document ? kLoadOk : kLoadFailed;
}

} // namespace

int CreateIHtmlDocument2(wxString& address, HtmlDocumentRef& document, unsigned timeLimit,
                         IProgressSubscriber* progress, const CPageLoadOptions& options)
{
    // Exceptions, including those from the caller's callbacks, end here and become kLoadFailed.
    try
    {
        KV_ENTRY("Korvel::CreateIHtmlDocument2");
        document.reset();
        const unsigned seconds = timeLimit ? timeLimit : kDefaultPageSeconds;
        const unsigned allowed = seconds * 1000 / kPollMs;
        bool fromWeb = false;
        for (int loads = 0;;)
        {
            // Once a page of the chain came from the web, no later refresh may lead to a local file.
            fromWeb = fromWeb || Http::IsWebAddress(Utf8(address));
            // Each load has the full time limit and its own count, so progress starts again from 0
            // after a redirect.
            unsigned polls = 0;
            std::string state;
            if (LoadOnce(address, document, seconds, allowed, progress, options, polls, state) != kLoadOk)
                return kLoadFailed;
            const wxString redirect = GetMetaRedirect(document);
            if (redirect.empty())
                return kLoadOk;
            const wxString target = AbsUrl(redirect, address);
            // A page from the web never sends the loader to a local file.
            if (target.empty() || (fromWeb && !Http::IsWebAddress(Utf8(target))))
            {
                KV_LOG(LOG_MINOR) << "Meta refresh not followed: " << Utf8(redirect);
                return kLoadOk;
            }
            // The caller is asked only about targets that passed the web-to-local rule above, so
            // its answer can narrow that rule but not widen it.
            if (options.followRefresh && !options.followRefresh(target))
            {
                KV_LOG(LOG_MINOR) << "Meta refresh not followed as the caller asked: " << Utf8(target);
                return kLoadOk;
            }
            if (progress)
                progress->OnProgress(_("Redirecting..."), ProgressValue(polls, allowed));
            // The address moves on before the target is loaded. If that load fails, address names
            // the failed target; after the third load, it names the third page's refresh target
            // while document holds the third page.
            address = target;
            if (++loads >= kMaxLoads)
                return kLoadOk;
        }
    }
    catch (...)
    {
        return kLoadFailed;
    }
}

// The first meta element that passes both patterns decides. Elements that fail one, such as a
// refresh whose content is just "5" with no address, are passed over.
wxString GetMetaRedirect(const HtmlDocumentRef& document)
{
    if (!document)
        return wxString();
    for (const HtmlDom::Element& meta : document->ElementsByTagName("meta"))
    {
        if (!MatchRefreshTag(meta.OuterHtml()))
            continue;
        std::string content;
        if (!meta.GetAttribute("content", content) || content.empty())
            continue;
        long delay = 0;
        std::string where;
        if (!ParseRefreshContent(content, delay, where))
            continue;
        // A long delay ends the search instead of moving on to the next element, so a later,
        // quicker refresh on the same page is not used.
        if (delay > kLongestRefreshSeconds)
            return wxString();
        return wxString::FromUTF8(where.c_str());
    }
    return wxString();
}

wxString AbsUrl(const wxString& link, const wxString& base)
{
    if (link.find(wxS("http://")) != wxString::npos || link.find(wxS("https://")) != wxString::npos)
        return link;
    // Without its query the base cannot hand one down to a link with an empty path, and slashes
    // inside the query play no part in finding the folder.
    std::string cut = Utf8(base);
    const size_t query = cut.find('?');
    if (query != std::string::npos)
        cut.erase(query);
    const wxString combined = wxString::FromUTF8(Resolve(cut, Utf8(link)).c_str());
    return combined.length() < kCombinedUrlChars ? combined : wxString();
}

// When there is no document or no body, text keeps the value the caller gave it.
void ExtractFulltext(wxString& text, HtmlDocumentRef document)
{
    if (!document)
    {
        KV_LOG(LOG_MINOR) << "fulltext: error 3";
        return;
    }
    static const std::string kNoBreakSpace = "\xC2\xA0";
    // Padding has to come before Body().Text() below, which would otherwise read the blocks
    // without the spaces between them.
    for (const HtmlDom::Element& element : document->All())
    {
        if (element.HasChildren() && HtmlDom::IsBlockTagName(element.TagName()))
            element.PadChildren(kNoBreakSpace);
    }
    const HtmlDom::Element body = document->Body();
    if (!body)
    {
        KV_LOG(LOG_MINOR) << "fulltext: error 1";
        return;
    }
    // FromUTF8 gives an empty string for bytes that are not valid UTF-8, so an empty result does
    // not prove that the page had no text.
    text = wxString::FromUTF8(body.Text().c_str());
    if (text.empty())
        KV_LOG(LOG_MINOR) << "fulltext: empty";
}

// Each step writes one byte and takes one or three characters, so the output is never longer than
// the input. No terminator is written; the caller must supply it.
void url_decode(const wchar_t* in, const wchar_t* inEnd, char* out, char* outEnd)
{
    auto hexValue = [](wchar_t c) -> int
    {
        if (c >= L'0' && c <= L'9')
            return c - L'0';
        if (c >= L'a' && c <= L'f')
            return c - L'a' + 10;
        if (c >= L'A' && c <= L'F')
            return c - L'A' + 10;
        return -1;
    };
    while (in < inEnd && out < outEnd)
    {
        // A "%" needs two more characters and a hexadecimal digit first: "%41" becomes "A", while
        // "%4" at the end of the input and "%zz" keep their "%".
        if (*in == L'%' && inEnd - in >= 3 && hexValue(in[1]) >= 0)
        {
            const int high = hexValue(in[1]);
            // The second character is consumed even when it is not a hexadecimal digit; then the
            // first digit alone is the value, so "%4G" gives the byte 4.
            const int low = hexValue(in[2]);
            *out++ = static_cast<char>(low >= 0 ? high * 16 + low : high);
            in += 3;
            continue;
        }
        *out++ = static_cast<char>(*in++ & 0xFF);
    }
}

bool WxUrlDecode(const wxString& input, wxString& output)
{
    // This limit keeps the decoded bytes within the buffer, whose extra zeroed byte always ends
    // the string for strlen.
    if (input.length() >= kDecodeBytes)
        return false;
    const std::wstring wide = input.ToStdWstring();
    char bytes[kDecodeBytes + 1] = {};
    url_decode(wide.data(), wide.data() + wide.size(), bytes, bytes + kDecodeBytes);
    // The length runs to the first zero byte, so "a%00b" decodes to "a".
    const size_t length = std::strlen(bytes);
    output = wxString::FromUTF8(bytes, length);
    // An empty output is a failure only if there were bytes to convert. A raw U+00E9 before ".png"
    // becomes the single byte 0xE9, which is not UTF-8, so the result is false.
    return length == 0 || !output.empty();
}

// A one-at-a-time hash whose shifts and additions are written as multiplications (1025 is 1 +
// 2^10), relying on unsigned wrap-around. Empty text gives 0, and different texts can share a
// number, so the result alone does not identify an object.
int HashString(const wxString& text)
{
    // The bytes are in the current locale's encoding, so the number for text outside ASCII can
    // differ between locales.
    const wxScopedCharBuffer narrow = text.mb_str();
    uint32_t h = 0;
    for (size_t i = 0; i < narrow.length(); ++i)
    {
        // Bytes count as signed: 0xE9 is added as -23, not 233. Using unsigned bytes would change
        // the number of every text that has a byte above 127.
        const int8_t b = static_cast<int8_t>(narrow.data()[i]);
        h = (h + static_cast<uint32_t>(static_cast<int32_t>(b))) * 1025u;
        h ^= h >> 6;
    }
    h *= 9u;
    h ^= h >> 11;
    h *= 32769u;
    return static_cast<int>(h % 99999u);
}

// Asks the same function that ExtractFulltext uses for padding, so both agree on what a block is.
bool IsBlockLevelTag(const wxString& tagName)
{
    return HtmlDom::IsBlockTagName(Utf8(tagName));
}

std::wstring PageFileTitle(const std::wstring& itemTitle)
{
    // A title shorter than 35 characters is taken whole. The cut works on a copy, so the item's
    // own title is unchanged.
    std::wstring title = itemTitle.substr(0, 35);
    ForbiddenToUnderscores(title);
    return title;
}

} // namespace Korvel
