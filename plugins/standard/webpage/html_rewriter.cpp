/*
 * Turns a web page, local or remote, into a folder holding index.html and saved copies of the
 * images, scripts and style sheets it names. Go loads the DOM, rewrites its references, fetches
 * the objects and then writes the page. The rewriting pass mostly just picks names: it puts them
 * into the DOM and records source and destination in mMirrorMap, from which CopyObjects or
 * DownloadObjects later fills the folder. Readable style sheets are the exception, being read,
 * rewritten and saved during that pass and kept in mSheets. What cannot be saved is gathered in
 * mFailedObjects while the work goes on.
 */
#include "html_rewriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/tree.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include "css_tokens.h"
#include "http_get.h"
#include "i_plugin_object.h"
#include "i_settings.h"
#include "logger.h"
#include "proxy_setting.h"
#include "standard_types.h"

namespace Korvel
{

namespace
{

// An @import chain deeper than this is taken as it stands (a loop is caught before it).
constexpr int kMaxImportDepth = 16;
// The largest style sheet that is read and rewritten.
constexpr uint64_t kMaxSheetBytes = 16u << 20;
// Local names longer than this are cut: the file system takes at most 255 bytes in a name.
constexpr size_t kMaxNameChars = 120;
// The shortest gap between two runs of the event loop while a style sheet downloads; ticks that
// come sooner do no work.
constexpr auto kYieldEvery = std::chrono::milliseconds(50);

std::string Utf8(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

// Bytes that are not valid UTF-8 give an empty string, which IsInlineReference then treats as
// nothing to save.
wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

// Callback for nftw. A non-zero result stops the walk, so the first entry that cannot be removed
// ends the clean-up. remove takes both files and empty directories.
int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// stat follows links, so a link to a regular file counts, while a directory or a pipe does not. An
// empty path is simply false, which lets callers pass a decoded name that they have cleared.
bool IsRegularFile(const wxString& path)
{
    struct stat st;
    return !path.empty() && ::stat(Utf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A path that ends in a slash has an empty leaf, so trailing slashes must be cut first where a
// name is needed.
wxString Leaf(const wxString& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == wxString::npos ? path : path.substr(slash + 1);
}

// References that name no object to save: empty, a fragment of the page itself, or data carried inline.
bool IsInlineReference(const wxString& reference)
{
    wxString text = reference;
    text.Trim(true).Trim(false);
    if (text.empty() || text[0] == '#')
        return true;
    // Schemes are compared without regard to case, so "DATA:" counts as inline too. The caller's
    // string stays as it was.
    const wxString lower = text.Lower();
    for (const char* scheme : {"data:", "javascript:", "about:", "mailto:", "blob:"})
    {
        if (lower.StartsWith(scheme))
            return true;
    }
    return false;
}

// A local name as a reference: the characters that a browser would read as a fragment, a query, an
// escape or the end of a url() value are percent-encoded, so that it names the file again.
wxString AsReference(const wxString& name)
{
    wxString out;
    for (const wxUniChar c : name)
    {
        // The name "7_a#b.png" becomes "7_a%23b.png". The percent sign is encoded too: a file
        // really named "a%20b" is written "a%2520b", which a browser decodes back to the right
        // name. Spaces, quotes and question marks need no entry here because AbsDestLocation has
        // already replaced them.
        if (c == '%' || c == '#' || c == '(' || c == ')' || c == '\'' || c == ';')
            out += wxString::Format("%%%02X", static_cast<unsigned>(c.GetValue()));
        else
            out += c;
    }
    return out;
}

// "." and ".." removed from an absolute path, as a browser does with a file address.
std::string NormalisePath(const std::string& path)
{
    // "/a/b/../c//./d" gives "/a/c/d". A ".." at the root is dropped instead of failing, and a
    // trailing slash is lost.
    std::vector<std::string> segments;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment == "..")
        {
            if (!segments.empty())
                segments.pop_back();
        }
        else if (!segment.empty() && segment != ".")
            segments.push_back(segment);
        start = end + 1;
    }
    std::string out;
    for (const std::string& segment : segments)
        out += "/" + segment;
    return out.empty() ? "/" : out;
}

// Gives what stands between "://" and the next slash, query or fragment, port included:
// "host:8080" stays whole. Text without "://" gives an empty string.
std::string HostOf(const wxString& address)
{
    const std::string text = Utf8(address);
    const size_t scheme = text.find("://");
    if (scheme == std::string::npos)
        return std::string();
    const size_t start = scheme + 3;
    const size_t end = text.find_first_of("/?#", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Passing true makes a nested call return quietly instead of raising an assertion, since an event
// handled here may lead to another yield. Without an application object there is no loop to run.
void LetEventsRun()
{
    if (wxTheApp)
        wxTheApp->Yield(true);
}

// refuse, when given, is asked about the opened file before a byte is read.
bool ReadLocalFile(const std::string& path, uint64_t maxBytes, std::string& bytes,
                   const std::function<bool(int fd)>& refuse = nullptr)
{
    // Never waits on a pipe that stands where a file was.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    // The checks are made on the open descriptor, so they hold for the very file that is read
    // below, even if the path is given to another file meanwhile.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<uint64_t>(info.st_size) <= maxBytes && !(refuse && refuse(fd));
    bytes.clear();
    char buffer[65536];
    while (ok)
    {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // Zero is the end of the file; a negative count is a read error, and the bytes
            // gathered so far then come with a false result.
            ok = n == 0;
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
        // Checked again on each round because the file may grow after fstat. The string can pass
        // the limit by at most one buffer before the loop ends.
        ok = bytes.size() <= maxBytes;
    }
    ::close(fd);
    return ok;
}

// Writes a new file (never an existing one, never through a link).
bool WriteNewFile(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const char* data = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (left > 0)
    {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            ok = false;
            break;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    // close comes first in the condition so that it runs even after a failed write. Its own result
    // counts as well, because some file systems report a write error only then.
    ok = ::close(fd) == 0 && ok;
    // A partial file would later pass for a saved object, so it is removed.
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

// Copies the open regular file into a new one, at most maxBytes (tooLarge tells when there was more); a
// partial copy is removed.
bool CopyNewFile(int in, const std::string& to, uint64_t maxBytes, bool& tooLarge)
{
    tooLarge = false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return false;
    char buffer[65536];
    bool ok = true;
    uint64_t copied = 0;
    for (;;)
    {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ok = n == 0;
            break;
        }
        // Counted before writing, so the new file holds no more than maxBytes at any time.
        copied += static_cast<uint64_t>(n);
        if (copied > maxBytes)
        {
            // The file grew past the limit while it was copied.
            tooLarge = true;
            ok = false;
            break;
        }
        ssize_t done = 0;
        // write may take fewer bytes than it is offered; done marks where the rest of the buffer
        // starts.
        while (ok && done < n)
        {
            const ssize_t written = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (written < 0 && errno == EINTR)
                continue;
            ok = written > 0;
            done += written > 0 ? written : 0;
        }
        if (!ok)
            break;
    }
    ok = ::close(out) == 0 && ok;
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

// True when the resolved path lies inside the resolved folder.
bool InsideFolder(const std::string& real, const std::string& folder)
{
    // An empty folder means that it could not be resolved. Nothing counts as inside it, so a
    // failed lookup refuses instead of allowing everything.
    if (folder.empty())
        return false;
    // The root needs its own case: the slash test below would look at the second character of
    // "/etc", which is no slash.
    if (folder == "/")
        return true;
    // The slash after the prefix keeps "/pages/site2/x.png" out of "/pages/site". The folder
    // itself does not count as inside either.
    return real.size() > folder.size() && real.compare(0, folder.size(), folder) == 0 &&
           real[folder.size()] == '/';
}

// Gives an empty string when the path does not exist or cannot be resolved. With a null buffer
// realpath allocates the result, so it has to be freed here.
std::string RealPath(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return std::string();
    std::string out(real);
    std::free(real);
    return out;
}

wxString OutsideNotice()
{
    return _("not copied: outside the page's folder");
}

// The shift gives whole megabytes, rounded down: 20971520 bytes are shown as 20.
wxString TooLargeNotice(uint64_t maxBytes)
{
    return wxString::Format(_("not stored: larger than the limit of %llu MB"),
                            static_cast<unsigned long long>(maxBytes >> 20));
}

// Joins the direct text children. CDATA nodes matter because libxml2's HTML parser keeps the
// content of style elements in them.
std::string TextContent(xmlNode* element)
{
    std::string text;
    for (xmlNode* child = element->children; child; child = child->next)
    {
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
            text += reinterpret_cast<const char*>(child->content);
    }
    return text;
}

// The element's text replaced by one text node holding text as it stands (style content is written
// out unescaped).
void SetTextContent(xmlNode* element, const std::string& text)
{
    xmlNode* first = nullptr;
    for (xmlNode* child = element->children; child;)
    {
        // Fetched before the child may be freed below.
        xmlNode* next = child->next;
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
        {
            if (!first)
                first = child;
            else
            {
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            }
        }
        child = next;
    }
    // On a text or CDATA node the bytes are stored as given. Setting the content on the element
    // itself would parse entity references, and an "&" in a style sheet would be damaged.
    if (first)
        xmlNodeSetContentLen(first, reinterpret_cast<const xmlChar*>(text.data()),
                             static_cast<int>(text.size()));
    else
        xmlAddChild(element, xmlNewTextLen(reinterpret_cast<const xmlChar*>(text.data()),
                                           static_cast<int>(text.size())));
}

// rel is a list of words parted by white space, so it is compared word by word and without regard
// to case: "alternate StyleSheet" matches, "stylesheets" does not.
bool HasStyleSheetRel(const HtmlDom::Element& element)
{
    std::string rel;
    if (!element.GetAttribute("rel", rel))
        return false;
    std::transform(rel.begin(), rel.end(), rel.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t at = 0;
    while (at < rel.size())
    {
        const size_t start = rel.find_first_not_of(" \t\r\n\f", at);
        if (start == std::string::npos)
            break;
        // For the last word find_first_of gives npos, which min turns into the length of the
        // string.
        const size_t end = std::min(rel.find_first_of(" \t\r\n\f", start), rel.size());
        if (rel.compare(start, end - start, "stylesheet") == 0)
            return true;
        at = end;
    }
    return false;
}

} // namespace

CHtmlRewriter::CHtmlRewriter(ISettings* settings, const wxString& source, const wxString& destFolder,
                             IProgressSubscriber* progress, wxString* fulltext)
    : mSettings(settings), mSource(source), mDestFolder(destFolder), mProgress(progress), mFulltext(fulltext)
{
    KV_ENTRY("Korvel::CHtmlRewriter::CHtmlRewriter");
}

// The destination folder goes with this object, so the saved files must be taken from it before
// then. FTW_DEPTH visits a directory after its contents, when it is empty and can be removed;
// FTW_PHYS removes links themselves instead of walking through them. 16 bounds the directories
// held open at once.
CHtmlRewriter::~CHtmlRewriter()
{
    KV_ENTRY("Korvel::CHtmlRewriter::~CHtmlRewriter");
    if (!mDestFolder.empty())
        ::nftw(Utf8(mDestFolder).c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

bool CHtmlRewriter::IsRemoteSource(const wxString& source)
{
    return Http::IsWebAddress(Utf8(source));
}

Result CHtmlRewriter::Go()
{
    KV_ENTRY("Korvel::CHtmlRewriter::Go");
    // Remote exactly when the source is a web address: a folder named "httpdocs" holds local pages.
    mLocal = IsRemoteSource(mSource) ? 0 : 1;
    // Set before the rewriting pass, because ReadSheet already bounds its reading by it, as
    // CopyObject does later.
    mMaxObjectBytes = ObjectLimitBytes(mSettings);
    CPageLoadOptions options;
    wxString refreshNotFollowed;
    if (mLocal)
    {
        // Local references are joined to the folder of this path and compared with resolved paths,
        // so a relative source has to become absolute first.
        wxFileName absolute(mSource);
        absolute.MakeAbsolute();
        mSource = absolute.GetFullPath();
        // Fixed before loading: a meta refresh never widens the folder the page may take files from.
        const wxString scope = mScopeFolder.empty() ? mSource.BeforeLast('/') : mScopeFolder;
        // Links are resolved here because OutsideScope compares resolved paths. A page directly
        // under the root has an empty BeforeLast, hence the "/". If the folder cannot be resolved
        // the scope is empty, and every object is refused unless copying from outside is allowed.
        mScopeReal = RealPath(Utf8(scope.empty() ? wxString("/") : scope));
        // The file the user chose is the page: a refresh to the web, or to a file that may not be copied,
        // is listed instead of followed.
        options.followRefresh = [this, &refreshNotFollowed](const wxString& target)
        {
            if (!IsRemoteSource(target) && !OutsideScope(target))
                return true;
            refreshNotFollowed = target;
            return false;
        };
    }
    const long limit =
        mSettings ? mSettings->ReadLong(std::wstring(L"Plugins/") + kTypeHtml + L"/DownloadTimeoutHTML", 15)
                  : 15;
    // A negative setting becomes 0, which ReadSheet replaces with kDefaultPageSeconds.
    mTimeLimit = static_cast<unsigned>(limit > 0 ? limit : 0);
    int loaded = kLoadFailed;
    // An exception while loading is turned into an ordinary load failure, so the caller gets a
    // Result in either case.
    try
    {
        loaded = CreateIHtmlDocument2(mSource, mDocument, mTimeLimit, mProgress, options);
    }
    catch (...)
    {
        loaded = kLoadFailed;
    }
    // The loader's number has three ranges: kLoadFailed itself is a failure, anything below it is
    // a success as long as there is a document, and anything above it is a Results value that is
    // handed on unchanged.
    if (loaded == kLoadFailed || (loaded < kLoadFailed && !mDocument))
    {
        Result failed(ERR_INTERNAL);
        failed.mText = _("The web browser can not handle this web page.").ToStdWstring();
        return failed;
    }
    if (loaded > kLoadFailed)
        return Result(static_cast<Results>(loaded));
    if (!refreshNotFollowed.empty())
        AddFailed(refreshNotFollowed, _("meta refresh not followed: the chosen file was imported"));
    // Must come before the copying or downloading, which works from the mMirrorMap filled here,
    // and before the page is written from the changed DOM.
    Result result = ReadAndModifyObjUrls();
    if (IsError(result))
        return result;
    if (mLocal)
        CopyObjects();
    else
        DownloadObjects();
    result = WriteHtmlDoc();
    if (IsError(result))
        return result;
    if (mFulltext)
        ExtractFulltext(*mFulltext, mDocument);
    return Result(RESULT_OK);
}

// This stage moves the bar from 60 to 70: with 40 steps in all, the twentieth gives 60 + 200 / 40
// = 65. mTotal is tested because it is the divisor.
void CHtmlRewriter::Handled()
{
    ++mHandled;
    if (mProgress && mTotal)
        mProgress->OnProgress(_("Rewriting web page..."), static_cast<int>(60 + (10u * mHandled) / mTotal));
}

// The first report of an object stands: a later one adds no second entry and does not change or
// add a notice. Empty names are dropped.
void CHtmlRewriter::AddFailed(const wxString& object, const wxString& notice)
{
    if (object.empty() ||
        std::find(mFailedObjects.begin(), mFailedObjects.end(), object) != mFailedObjects.end())
        return;
    mFailedObjects.push_back(object);
    if (!notice.empty())
        mFailedNotices[object] = notice;
}

// Applies to local pages unless mCopyOutside lifts the limit. A path that cannot be resolved
// counts as outside, so a missing file is refused as well.
bool CHtmlRewriter::OutsideScope(const wxString& location) const
{
    if (!mLocal || mCopyOutside)
        return false;
    const std::string real = RealPath(Utf8(location));
    return real.empty() || !InsideFolder(real, mScopeReal);
}

bool CHtmlRewriter::OutsideScopeFd(int fd) const
{
    if (!mLocal || mCopyOutside)
        return false;
    // The file that was opened, wherever links led: a link swapped in after the check is caught here.
    char link[PATH_MAX + 1];
    // The kernel shows each open descriptor as a link to its file. readlink adds no terminating
    // null, so the length it returns is used below; if it fails, the file counts as outside.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(proc.c_str(), link, PATH_MAX);
    if (n <= 0)
        return true;
    return !InsideFolder(std::string(link, static_cast<size_t>(n)), mScopeReal);
}

// The file is opened once, and every check as well as the copy goes through that descriptor, so
// what was checked is what is copied.
CHtmlRewriter::CopyOutcome CHtmlRewriter::CopyObject(const wxString& source, const wxString& dest) const
{
    // Never waits on a pipe that stands where a file was.
    const int in = ::open(Utf8(source).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return CopyOutcome::Failed;
    struct stat info;
    CopyOutcome outcome = CopyOutcome::Copied;
    bool tooLarge = false;
    // Kind, place and size are checked before the new file is created. The size test spares a copy
    // that would be given up, while CopyNewFile still watches for a file that grows.
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode))
        outcome = CopyOutcome::Failed;
    else if (OutsideScopeFd(in))
        outcome = CopyOutcome::Outside;
    else if (static_cast<uint64_t>(info.st_size) > mMaxObjectBytes)
        outcome = CopyOutcome::TooLarge;
    else if (!CopyNewFile(in, Utf8(dest), mMaxObjectBytes, tooLarge))
        outcome = tooLarge ? CopyOutcome::TooLarge : CopyOutcome::Failed;
    ::close(in);
    return outcome;
}

Result CHtmlRewriter::ReadAndModifyObjUrls()
{
    KV_ENTRY("Korvel::CHtmlRewriter::ReadAndModifyObjUrls");
    // One list is taken before anything changes and serves all the passes below. Its elements
    // refer to nodes of the document, so none of those nodes may be freed until the last loop is
    // done.
    const std::vector<HtmlDom::Element> all = mDocument->All();
    std::vector<HtmlDom::Element> images, scripts, sheets, bases;
    for (const HtmlDom::Element& element : all)
    {
        const std::string tag = element.TagName();
        std::string href;
        // Embedded and linked sheets share one list and so are handled in document order. href is
        // fetched here just to leave out links without one.
        if (tag == "img")
            images.push_back(element);
        else if (tag == "script")
            scripts.push_back(element);
        else if (tag == "style" ||
                 (tag == "link" && HasStyleSheetRel(element) && element.GetAttribute("href", href)))
            sheets.push_back(element);
        else if (tag == "base")
            bases.push_back(element);
    }
    // A remote page's references are resolved as its browser would, against its base element; the
    // element goes, so the saved page's references point into its folder.
    mBase = mSource;
    std::string baseHref;
    // The first base element counts, and just for a remote page. Its href may itself be relative,
    // so it is resolved against the page's address and used if a web address comes out.
    if (!mLocal && !bases.empty() && bases.front().GetAttribute("href", baseHref) && !baseHref.empty())
    {
        const wxString resolved = AbsUrl(FromUtf8(baseHref), mSource);
        if (IsRemoteSource(resolved))
            mBase = resolved;
    }
    // An image, script or sheet is counted twice, once in its own list and once in the pass over
    // all elements. A page of 10 elements with 2 images, 1 script and 1 sheet has 14 steps,
    // matching the calls of Handled.
    mTotal = static_cast<unsigned>(images.size() + scripts.size() + sheets.size() + all.size());
    for (const HtmlDom::Element& image : images)
        ProcessImage(image);
    for (const HtmlDom::Element& script : scripts)
        ProcessScript(script);
    for (const HtmlDom::Element& sheet : sheets)
    {
        Handled();
        if (sheet.TagName() == "style")
        {
            ProcessStyleBlock(sheet);
            continue;
        }
        std::string href;
        sheet.GetAttribute("href", href);
        KV_LOG(LOG_DETAIL) << "RWRT: CSS href old: " << href;
        // Depth 0 marks a sheet named by the page itself. An empty name means that the href is to
        // stay as written.
        const wxString name = ProcessStyleSheet(FromUtf8(href), mBase, 0);
        if (!name.empty())
        {
            sheet.SetAttribute("href", Utf8(AsReference(name)));
            KV_LOG(LOG_DETAIL) << "RWRT: CSS href new: " << Utf8(name);
        }
    }
    unsigned styled = 0;
    for (const HtmlDom::Element& element : all)
    {
        std::string style;
        if (element.GetAttribute("style", style))
        {
            ProcessInlineStyle(element);
            ++styled;
        }
        Handled();
    }
    KV_LOG(LOG_DETAIL) << "Inline styles: " << styled << " elements out of " << all.size();
    if (!bases.empty())
    {
        // Freed this late because the list of all elements, read by the loop above, includes this
        // node. xmlFreeNode does not detach a node, so it is unlinked first.
        xmlNode* base = bases.front().Node();
        xmlUnlinkNode(base);
        xmlFreeNode(base);
    }
    const std::vector<HtmlDom::Element> titles = mDocument->ElementsByTagName("title");
    if (!titles.empty())
        mTitle = FromUtf8(HtmlDom::Document::TextOf(titles.front().Node()));
    if (mTitle.empty())
    {
        // Without a title the page is named after its file.
        wxString name = mSource.BeforeFirst('?').BeforeFirst('#');
        // An address ending in "/docs/?x=1" has lost its query by now; without its trailing slash
        // it gives the title "docs" instead of an empty one.
        while (name.EndsWith("/"))
            name.RemoveLast();
        mTitle = Leaf(name);
    }
    KV_LOG(LOG_DETAIL) << "OK";
    return Result(RESULT_OK);
}

// Gives the local name for a reference, or an empty string when there is no location, which tells
// the caller to leave the reference alone. The name is built from reference, but the file is
// registered under location, so two spellings of one source share one file.
wxString CHtmlRewriter::MirrorReference(const wxString& reference, const wxString& location)
{
    if (location.empty())
        return wxString();
    return Leaf(RegisterMirrorFile(CFilePair{location, AbsDestLocation(reference)}));
}

void CHtmlRewriter::ProcessImage(const HtmlDom::Element& element)
{
    Handled();
    std::string src;
    // Pictures carried inline, and elements without a src, need no file and stay untouched.
    if (!element.GetAttribute("src", src) || IsInlineReference(FromUtf8(src)))
        return;
    const wxString location = AbsSrcLocation(FromUtf8(src), mBase);
    if (location.empty())
    {
        KV_LOG(LOG_MINOR) << "Image " << src << " doesn't exist offline";
        AddFailed(FromUtf8(src));
        return;
    }
    if (OutsideScope(location))
    {
        KV_LOG(LOG_MINOR) << "Image " << src << " lies outside the page's folder: not copied";
        AddFailed(FromUtf8(src), OutsideNotice());
        return;
    }
    // The hash and the name come from the resolved location.
    const wxString name = MirrorReference(location, location);
    element.SetAttribute("src", Utf8(AsReference(name)));
    // Other sizes of the picture would be fetched from where the page came from; the saved one serves.
    xmlUnsetProp(element.Node(), reinterpret_cast<const xmlChar*>("srcset"));
}

// Takes the same path as ProcessImage: resolve, check the scope, register, rewrite. A script that
// cannot be saved keeps its src and is listed.
void CHtmlRewriter::ProcessScript(const HtmlDom::Element& element)
{
    Handled();
    std::string src;
    if (!element.GetAttribute("src", src) || IsInlineReference(FromUtf8(src)))
    {
        KV_LOG(LOG_DETAIL) << "Embedded script";
        return;
    }
    const wxString location = AbsSrcLocation(FromUtf8(src), mBase);
    if (location.empty())
    {
        KV_LOG(LOG_MINOR) << "Script " << src << " doesn't exist offline";
        AddFailed(FromUtf8(src));
        return;
    }
    if (OutsideScope(location))
    {
        KV_LOG(LOG_MINOR) << "Script " << src << " lies outside the page's folder: not copied";
        AddFailed(FromUtf8(src), OutsideNotice());
        return;
    }
    element.SetAttribute("src", Utf8(AsReference(MirrorReference(location, location))));
}

// Gives the local name of the saved sheet, or an empty string when the reference has to stay as it
// is. It calls itself through ProcessStyleSheetRules for each @import, and depth counts those
// steps.
wxString CHtmlRewriter::ProcessStyleSheet(const wxString& href, const wxString& base, int depth)
{
    KV_ENTRY("Korvel::CHtmlRewriter::ProcessStyleSheet");
    if (IsInlineReference(href))
        return wxString();
    wxString styleBase = AbsSrcLocation(href, base);
    if (styleBase.empty())
    {
        KV_LOG(LOG_DETAIL) << "RWRT: Local stylesheet file not found";
        AddFailed(href);
        return wxString();
    }
    if (OutsideScope(styleBase))
    {
        // Neither read nor copied: the reference stays as the page wrote it.
        KV_LOG(LOG_MINOR) << "Style sheet " << Utf8(href) << " lies outside the page's folder: not copied";
        AddFailed(href, OutsideNotice());
        return wxString();
    }
    // Only a remote page's locations are addresses; every local path starts with "/".
    if (!mLocal && styleBase.StartsWith("/"))
    {
        styleBase = "http://" + FromUtf8(HostOf(mSource)) + styleBase;
        KV_LOG(LOG_DETAIL) << "styleBase with leading slash became " << Utf8(styleBase);
    }
    // A sheet named twice (or importing itself) is saved once.
    const auto known = mSheets.find(styleBase);
    if (known != mSheets.end())
        return Leaf(known->second);
    // The same source may already be registered as a plain file, for instance as a sheet that
    // could not be read before. Its name is used again instead of saving a second copy.
    const auto mirrored = mMirrorMap.find(styleBase);
    if (mirrored != mMirrorMap.end())
        return Leaf(mirrored->second);
    // The name is reserved before reading, since both the rewritten sheet and a plain copy will
    // use it; a refused sheet gives it back.
    const wxString dest = UniqueDestination(AbsDestLocation(href));
    std::string css;
    bool refused = false;
    // A linked sheet has depth 0 and its imports depth 1, so depth 17 is the first that is not
    // read. refused then stays false, and the sheet goes into mMirrorMap to be saved unchanged.
    const bool read = depth <= kMaxImportDepth && ReadSheet(styleBase, css, refused);
    if (!read && refused)
    {
        // An error page is no style sheet: the sheet is missing, and the report says so.
        KV_LOG(LOG_MINOR) << "Style sheet refused by its server: " << Utf8(styleBase);
        mTakenDestinations.erase(dest);
        AddFailed(styleBase);
        return wxString();
    }
    if (!read)
    {
        // Its own references cannot be rewritten: the file is copied or downloaded as it is.
        KV_LOG(LOG_ENTRY) << "Failed: style sheet not readable: " << Utf8(styleBase);
        mMirrorMap.emplace(styleBase, dest);
        return Leaf(dest);
    }
    // Entered before its rules are processed, which is what ends a loop: if a.css imports b.css
    // and b.css imports a.css, the third call finds a.css here and returns its name without
    // reading it again.
    mSheets.emplace(styleBase, dest);
    // Addresses in a sheet are relative to the sheet and not to the page, so styleBase becomes the
    // base. The @font-face rules go first, so their font files are not registered for saving.
    const std::string rewritten = ProcessStyleSheetRules(RemoveFontFaces(css), styleBase, depth + 1);
    if (!SaveStyleSheet(rewritten, dest))
        AddFailed(styleBase);
    return Leaf(dest);
}

// Finds the references in css, works out one value for each and puts them back in one go. Imports
// lead to ProcessStyleSheet, other addresses to mMirrorMap. Css without references is returned
// unchanged.
std::string CHtmlRewriter::ProcessStyleSheetRules(const std::string& css, const wxString& base, int depth)
{
    const std::vector<HtmlDom::CssReference> references = HtmlDom::FindCssReferences(css);
    if (references.empty())
        return css;
    std::vector<std::string> values;
    values.reserve(references.size());
    for (const HtmlDom::CssReference& reference : references)
    {
        const wxString written = FromUtf8(reference.value);
        wxString name;
        if (reference.kind == HtmlDom::CssReference::Import)
        {
            KV_LOG(LOG_DETAIL) << "Adding import: " << reference.value;
            name = ProcessStyleSheet(written, base, depth);
        }
        else if (!IsInlineReference(written))
        {
            wxString location = AbsSrcLocation(written, base);
            if (location.empty())
                AddFailed(written);
            else if (OutsideScope(location))
            {
                AddFailed(written, OutsideNotice());
                // With the location cleared, MirrorReference gives an empty name and registers no
                // file, so the value below stays as written.
                location.clear();
            }
            name = MirrorReference(written, location);
            if (!name.empty())
                KV_LOG(LOG_DETAIL) << "ProcessStyleSheetRule Rewrite href: url(" << Utf8(name) << ")";
        }
        // values has to match references one to one and in order, so a reference that is not
        // rewritten still adds its old value.
        values.push_back(name.empty() ? reference.value : Utf8(AsReference(name)));
    }
    return HtmlDom::ReplaceCssReferences(css, references, values);
}

void CHtmlRewriter::ProcessStyleBlock(const HtmlDom::Element& element)
{
    // Saved with the page: its @font-face rules stay.
    const std::string css = TextContent(element.Node());
    // Depth 0, as for a linked sheet: what this block imports may itself import down to the same
    // limit.
    const std::string rewritten = ProcessStyleSheetRules(css, mBase, 0);
    // A block without changes keeps its nodes as the parser made them.
    if (rewritten != css)
        SetTextContent(element.Node(), rewritten);
    KV_LOG(LOG_DETAIL) << "RWRT: stylesheet is embedded";
}

void CHtmlRewriter::ProcessInlineStyle(const HtmlDom::Element& element)
{
    std::string style;
    element.GetAttribute("style", style);
    // Starting at the limit, an @import found here would still be read and rewritten at depth 16,
    // while that sheet's own imports, at 17, would be saved unchanged.
    const std::string rewritten = ProcessStyleSheetRules(style, mBase, kMaxImportDepth);
    if (rewritten != style)
        element.SetAttribute("style", rewritten);
}

// A false result has two meanings: with refused set, the server answered with a status outside 200
// to 299; otherwise the sheet could not be read, was too large or, for a local page, lay outside
// the scope. ProcessStyleSheet drops the first kind and saves the second as a plain file.
bool CHtmlRewriter::ReadSheet(const wxString& location, std::string& css, bool& refused)
{
    refused = false;
    // A sheet above the object limit is not read: copied or downloaded as a file, the limit lists it.
    const uint64_t maxBytes = std::min<uint64_t>(kMaxSheetBytes, mMaxObjectBytes);
    if (mLocal)
        return ReadLocalFile(Utf8(location), maxBytes, css, [this](int fd) { return OutsideScopeFd(fd); });
    Http::Request request;
    request.url = Utf8(location);
    request.proxy = Http::ProxySetting();
    // A limit of 15 seconds gives 15000 ms, for the connection and for the whole transfer alike.
    request.connectTimeoutMs = static_cast<long>(mTimeLimit ? mTimeLimit : kDefaultPageSeconds) * 1000;
    request.totalTimeoutMs = request.connectTimeoutMs;
    request.maxBytes = maxBytes;
    // An error page is no style sheet.
    request.onStart = [&refused](long status, int64_t)
    {
        refused = status < 200 || status >= 300;
        return !refused;
    };
    // This and refused are captured by reference in the callbacks, so the request must not outlive
    // this call.
    auto lastYield = std::chrono::steady_clock::now();
    request.tick = [&lastYield]()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastYield >= kYieldEvery)
        {
            lastYield = now;
            LetEventsRun();
        }
        return true;
    };
    return Http::GetToMemory(request, css).Ok();
}

bool CHtmlRewriter::SaveStyleSheet(const std::string& css, const wxString& dest)
{
    if (!WriteNewFile(Utf8(dest), css))
    {
        KV_LOG(LOG_WARNING) << "Could not write to file: " << Utf8(dest);
        return false;
    }
    return true;
}

// Copies css without its @font-face blocks. From "a{}@font-face{src:x}b{}" the word is found at 3,
// the brace at 13 and the closing brace at 19; the text before 3 and from 20 on is kept, giving
// "a{}b{}".
std::string CHtmlRewriter::RemoveFontFaces(const std::string& css)
{
    static const char kWord[] = "@font-face";
    // The array includes a terminating null, which must not take part in the comparison.
    const size_t length = sizeof kWord - 1;
    std::string out;
    out.reserve(css.size());
    size_t at = 0;
    while (at < css.size())
    {
        size_t found = std::string::npos;
        // Each "@" is tried in turn, so other rules such as @media are passed over and stay in the
        // text.
        for (size_t i = css.find('@', at); i != std::string::npos; i = css.find('@', i + 1))
        {
            if (css.size() - i >= length &&
                std::equal(kWord, kWord + length, css.begin() + static_cast<std::ptrdiff_t>(i),
                           [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
            {
                found = i;
                break;
            }
        }
        if (found == std::string::npos)
            break;
        size_t open = found + length;
        while (open < css.size() && std::isspace(static_cast<unsigned char>(css[open])))
            ++open;
        // The block runs to the first closing brace; nested braces are not counted. npos stands
        // for a missing brace of either kind.
        const size_t close = open < css.size() && css[open] == '{' ? css.find('}', open) : std::string::npos;
        if (close == std::string::npos)
        {
            // Not a block: kept as it stands.
            out.append(css, at, open - at);
            // open lies past the word just found, so the search moves on and cannot find the same
            // place again.
            at = open;
            continue;
        }
        out.append(css, at, found - at);
        at = close + 1;
    }
    out.append(css, std::min(at, css.size()), std::string::npos);
    return out;
}

// Resolves a reference to what can be fetched: a web address for a remote page, the absolute path
// of an existing regular file for a local one. An empty string means that there is no such thing.
wxString CHtmlRewriter::AbsSrcLocation(const wxString& href, const wxString& base) const
{
    wxString reference = href;
    reference.Trim(true).Trim(false);
    if (reference.empty())
        return wxString();
    if (!mLocal)
    {
        const wxString location = AbsUrl(reference, base);
        // A reference that resolves to another scheme is given up, since the objects of a remote
        // page are fetched from web addresses.
        return IsRemoteSource(location) ? location : wxString();
    }
    // A browser's file address: the reference against the base's folder, "." and ".." only.
    std::string path = Utf8(reference);
    if (path.compare(0, 7, "file://") == 0)
    {
        path.erase(0, 7);
        if (path.compare(0, 9, "localhost") == 0)
            path.erase(0, 9);
    }
    else if (path.empty() || path[0] != '/')
    {
        // With the base "/site/css/a.css", the reference "../img/b.png" becomes
        // "/site/css/../img/b.png", and NormalisePath makes "/site/img/b.png" of it.
        const std::string folder = Utf8(base.BeforeLast('/'));
        path = folder + "/" + path;
    }
    const wxString asIs = FromUtf8(NormalisePath(path));
    wxString decoded;
    // A failed decoding may leave something behind; once cleared, the second choice cannot match a
    // file.
    if (!WxUrlDecode(asIs, decoded))
        decoded.clear();
    wxString out = ChooseWhichFileExists(asIs, decoded);
    // The whole text is tried first, because a saved page may have a file really named
    // "a.png?v=2". Only when no such file exists is the name cut to "a.png" and tried again, as
    // written and decoded.
    if (out.empty() && asIs.find_first_of("?#") != wxString::npos)
    {
        // A query or fragment is no part of a file's name.
        const wxString cut = asIs.substr(0, asIs.find_first_of("?#"));
        if (!WxUrlDecode(cut, decoded))
            decoded.clear();
        out = ChooseWhichFileExists(cut, decoded);
    }
    KV_LOG(LOG_DETAIL) << "href.c_str()=" << Utf8(href) << " base.c_str()=" << Utf8(base)
                       << " out: " << Utf8(out);
    return out;
}

// Builds "folder/hash_name" for a reference. The hash covers the whole reference, so "/a/logo.png"
// and "/b/logo.png" normally get different names even though their last parts agree.
wxString CHtmlRewriter::AbsDestLocation(const wxString& reference) const
{
    wxString name = reference.AfterLast('/').AfterLast('\\');
    // A reference whose last part ends in a backslash keeps that part here. One that ends in a
    // slash is still empty and takes the hash as its name below.
    if (name.empty())
        name = reference.AfterLast('/');
    const int hash = HashString(reference);
    if (name.empty())
        name = wxString::Format("%d", hash);
    wxString decoded;
    // Decoded before cleaning, because an escape may hide a slash or a control character that the
    // loop below has to replace. "my%20pic.png" ends as "my_pic.png".
    if (WxUrlDecode(name, decoded) && !decoded.empty())
        name = decoded;
    wxString clean;
    for (const wxUniChar c : name)
    {
        const auto code = c.GetValue();
        // Codes below 35 are the control characters, the space, "!" and the double quote; from 127
        // on lies everything outside printable ASCII. "#" and "%" pass, which is why AsReference
        // has to encode them.
        if (code < 35 || code >= 127 || wxString("<>|\"\\/:*?&").Find(c) != wxNOT_FOUND)
            clean += '_';
        else
            clean += c;
    }
    // Every character is ASCII by now, so 120 characters are 120 bytes and leave room for the hash
    // and a number in front.
    if (clean.length() > kMaxNameChars)
        clean = clean.Left(kMaxNameChars);
    return wxString::Format("%s/%d_%s", mDestFolder, hash, clean);
}

// The name as written wins over the decoded one, so a file really called "a%20b.png" is found
// before "a b.png". Empty when neither is a regular file.
wxString CHtmlRewriter::ChooseWhichFileExists(const wxString& first, const wxString& second)
{
    KV_LOG(LOG_DETAIL) << "As is: " << Utf8(first) << " Decoded: " << Utf8(second);
    if (IsRegularFile(first))
    {
        KV_LOG(LOG_DETAIL) << "Return first";
        return first;
    }
    if (IsRegularFile(second))
    {
        KV_LOG(LOG_DETAIL) << "Return second";
        return second;
    }
    KV_LOG(LOG_DETAIL) << "Return none";
    return wxString();
}

// Reserves a destination that no other source has. This matters because the files are created with
// O_EXCL: a second one of the same name would fail instead of replacing the first.
wxString CHtmlRewriter::UniqueDestination(const wxString& dest)
{
    if (mTakenDestinations.insert(dest).second)
        return dest;
    // Hash and name can meet for two sources; each gets a file of its own.
    const wxString folder = dest.BeforeLast('/');
    const wxString leaf = Leaf(dest);
    const wxString hash = leaf.BeforeFirst('_');
    const wxString name = leaf.AfterFirst('_');
    for (int n = 2;; ++n)
    {
        // If "7_a.png" is taken, "7_2_a.png" is tried, then "7_3_a.png". The set grows by one name
        // per call, so the loop finds a free one.
        const wxString other = wxString::Format("%s/%s_%d_%s", folder, hash, n, name);
        if (mTakenDestinations.insert(other).second)
            return other;
    }
}

// One source has one destination: for a source already known the earlier name is returned and
// pair.dest is ignored.
wxString CHtmlRewriter::RegisterMirrorFile(const CFilePair& pair)
{
    KV_LOG(LOG_DETAIL) << "pair.src.c_str()=" << Utf8(pair.src) << " pair.dest.c_str()=" << Utf8(pair.dest);
    const auto known = mMirrorMap.find(pair.src);
    if (known != mMirrorMap.end())
        return known->second;
    const wxString dest = UniqueDestination(pair.dest);
    mMirrorMap.emplace(pair.src, dest);
    return dest;
}

// Sheets that were rewritten are kept in mSheets and are not copied from this map. CopyObject
// checks the scope and the size again, since the files may have changed after the rewriting pass.
void CHtmlRewriter::CopyObjects()
{
    KV_ENTRY("Korvel::CHtmlRewriter::CopyObjects");
    for (const auto& [source, dest] : mMirrorMap)
    {
        KV_LOG(LOG_DETAIL) << "Copying <" << Utf8(source) << "> to <" << Utf8(dest) << ">";
        switch (CopyObject(source, dest))
        {
        case CopyOutcome::Copied:
            break;
        case CopyOutcome::Outside:
            KV_LOG(LOG_MINOR) << "Not copied, outside the page's folder: " << Utf8(source);
            AddFailed(source, OutsideNotice());
            break;
        case CopyOutcome::TooLarge:
            KV_LOG(LOG_MINOR) << "Not copied, larger than the object limit: " << Utf8(source);
            AddFailed(source, TooLargeNotice(mMaxObjectBytes));
            break;
        case CopyOutcome::Failed:
            KV_LOG(LOG_MINOR) << "Failed to copy " << Utf8(source);
            AddFailed(source);
            break;
        }
    }
}

void CHtmlRewriter::DownloadObjects()
{
    KV_ENTRY("Korvel::CHtmlRewriter::DownloadObjects");
    unsigned count = 0;
    unsigned missing = 0;
    std::set<std::wstring> tooLarge;
    {
        // Lives in a block of its own, so the downloader is gone before the destination files are
        // checked below. Its list of oversized sources is therefore copied out first.
        CParallelDownloader downloader(mProgress, mSettings);
        for (const auto& [source, dest] : mMirrorMap)
        {
            // Fetched as the page wrote it: decoding an address asks for another one.
            ++count;
            // The cache is tried first and just the misses are queued; Start is called once the
            // queue is complete.
            if (!CopyFileFromCache(source, dest))
            {
                ++missing;
                downloader.AddDownload(CFilePair{source, dest});
            }
        }
        downloader.Start();
        tooLarge = downloader.GetTooLarge();
        KV_LOG(LOG_ENTRY) << "Missing from cache: " << missing << " out of " << count;
    }
    // What did not arrive is reported, not passed over as saved.
    for (const auto& [source, dest] : mMirrorMap)
    {
        // The file in the folder decides, not what the downloader reports, so a miss in both the
        // cache and the download is listed whatever its cause.
        if (!IsRegularFile(dest))
            AddFailed(source,
                      tooLarge.count(source.ToStdWstring()) ? TooLargeNotice(mMaxObjectBytes) : wxString());
    }
}

Result CHtmlRewriter::WriteHtmlDoc()
{
    KV_ENTRY("Korvel::CHtmlRewriter::WriteHtmlDoc");
    // Cannot clash with a saved object, whose name starts with a hash and an underscore. An
    // index.html already in the folder makes WriteNewFile fail, so each run needs a folder without
    // one.
    const wxString path = mDestFolder + "/index.html";
    KV_LOG(LOG_DETAIL) << "to " << Utf8(path);
    if (!WriteNewFile(Utf8(path), mDocument->Serialize()))
    {
        // A page stored without its page file could never be shown.
        KV_LOG(LOG_UNEXPECTED) << "Could not write " << Utf8(path);
        return Result(ERR_FILE_WRITE);
    }
    return Result(RESULT_OK);
}

} // namespace Korvel
