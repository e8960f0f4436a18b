// One web page (a web address or a local HTML file) made into a self-contained folder: the page as
// "index.html" beside a local copy of every image, script and style sheet it uses, with every
// reference in the page and in its style sheets rewritten to the bare name of the local copy.
//
// States: constructed (the caller has made the empty destination folder) -> Go once -> the caller reads
// the title, the source and the failed objects and packs the folder -> destroyed, which removes the
// folder with everything in it.
//
// A local page's references are resolved the way a browser resolves a file address: against the page's
// folder, with "." and ".." only (no variables, no "~"). Only files inside the page's folder (or the
// folder a whole import started from), links resolved, are copied unless the caller allows the rest; a
// meta refresh of a local page is followed only to a local file that may be copied. Remote objects are
// fetched over http and https only. No object larger than the object limit (the setting
// "DownloadMaxMegabytes", 100 MB) is saved. Every object is saved once, under a name that no other
// object shares; every object that is not saved is listed, with a notice when the reason is one of these.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <wx/string.h>

#include "page_loading.h"
#include "parallel_downloader.h"
#include "results.h"

namespace Korvel
{

class ISettings;
class IProgressSubscriber;

class CHtmlRewriter
{
public:
    CHtmlRewriter(ISettings* settings, const wxString& source, const wxString& destFolder,
                  IProgressSubscriber* progress, wxString* fulltext);
    ~CHtmlRewriter();
    CHtmlRewriter(const CHtmlRewriter&) = delete;
    CHtmlRewriter& operator=(const CHtmlRewriter&) = delete;

    // The folder whose files a local page may take (empty: the page's own folder), and whether files
    // outside it are copied too. Before Go.
    void SetLocalScope(const wxString& folder, bool copyOutside)
    {
        mScopeFolder = folder;
        mCopyOutside = copyOutside;
    }

    // Loads, rewrites and saves the page with its objects, then fills the full text. Objects that cannot
    // be had never fail it; they are listed in the failed objects.
    Result Go();

    wxString GetTitle() const { return mTitle; }
    // The source after any meta refresh that loading followed.
    wxString GetSource() const { return mSource; }
    // The objects that did not come along, as the page named them (resolved where that was possible).
    std::vector<wxString> GetFailedObjects() const { return mFailedObjects; }
    // The notice of a failed object whose reason is known (translated), by the object as listed.
    const std::map<wxString, wxString>& GetFailedNotices() const { return mFailedNotices; }
    // Source location -> destination path of every object copied or downloaded.
    const std::map<wxString, wxString>& GetMirrorMap() const { return mMirrorMap; }

    // The absolute location of a reference against a base: for a remote page an address, for a local
    // page an existing file (as written or percent-decoded), else empty.
    wxString AbsSrcLocation(const wxString& href, const wxString& base) const;
    // Where the local copy of a reference goes: "<folder>/<hash>_<name>" (the name from the reference's
    // last segment, percent-decoded, with the characters that are unsafe in file names made "_").
    wxString AbsDestLocation(const wxString& reference) const;
    // The first of the two paths that names an existing regular file, else empty.
    static wxString ChooseWhichFileExists(const wxString& first, const wxString& second);
    // A style sheet without its @font-face blocks.
    static std::string RemoveFontFaces(const std::string& css);
    // True for a page from the network: the source is an http or https address.
    static bool IsRemoteSource(const wxString& source);

private:
    struct Sheet;

    Result ReadAndModifyObjUrls();
    void ProcessImage(const HtmlDom::Element& element);
    void ProcessScript(const HtmlDom::Element& element);
    // A linked sheet: its rewritten copy (or the file itself when it cannot be read) saved; returns the
    // local name, or empty when the sheet stays as the page gave it.
    wxString ProcessStyleSheet(const wxString& href, const wxString& base, int depth);
    // The references of a sheet's text rewritten against its base: imports as local sheets, url() values
    // as mirrored objects.
    std::string ProcessStyleSheetRules(const std::string& css, const wxString& base, int depth);
    void ProcessStyleBlock(const HtmlDom::Element& element);
    void ProcessInlineStyle(const HtmlDom::Element& element);
    // False when the sheet cannot be read; refused tells that its server answered with an error.
    bool ReadSheet(const wxString& location, std::string& css, bool& refused);
    bool SaveStyleSheet(const std::string& css, const wxString& dest);
    void CopyObjects();
    void DownloadObjects();
    Result WriteHtmlDoc();

    // Registers the pair unless its source is there already; returns the destination the source has.
    wxString RegisterMirrorFile(const CFilePair& pair);
    // dest, or a variant of it that no other object has taken.
    wxString UniqueDestination(const wxString& dest);
    // The local name that replaces a reference resolved to location; empty leaves the reference.
    wxString MirrorReference(const wxString& reference, const wxString& location);
    void AddFailed(const wxString& object, const wxString& notice = wxString());
    // True for a local location that lies outside the folder the page may take files from (links
    // resolved); such an object is listed as not copied.
    bool OutsideScope(const wxString& location) const;
    bool OutsideScopeFd(int fd) const;
    enum class CopyOutcome
    {
        Copied,
        Failed,
        Outside,
        TooLarge,
    };
    CopyOutcome CopyObject(const wxString& source, const wxString& dest) const;
    void Handled();

    ISettings* mSettings;
    wxString mSource;
    int mLocal = 0;
    wxString mDestFolder;
    HtmlDocumentRef mDocument;
    wxString mBase; // what the page's references are resolved against
    std::map<wxString, wxString> mMirrorMap;
    std::map<wxString, wxString> mSheets; // location of a saved sheet -> its destination
    std::set<wxString> mTakenDestinations;
    std::vector<wxString> mFailedObjects;
    std::map<wxString, wxString> mFailedNotices;
    wxString mScopeFolder;
    std::string mScopeReal; // the folder above with its links resolved; empty: nothing is inside
    bool mCopyOutside = false;
    uint64_t mMaxObjectBytes = 100u << 20;
    IProgressSubscriber* mProgress;
    wxString* mFulltext;
    wxString mTitle;
    unsigned mHandled = 0;
    unsigned mTotal = 0;
    unsigned mTimeLimit = 15;
};

} // namespace Korvel
