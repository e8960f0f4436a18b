// The document of web-page items: the stored page (a 410-byte header and the archive of the page
// folder, see web_blob.h) loaded into a private temporary folder, exported into any folder, and its
// header and full text written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <wx/string.h>

#include "i_plugin_object.h"

class wxImage;

namespace Korvel
{

class IDbBackend;
class IDocumentInitStruct;
class IIncrementalBlob;
class ISettings;

class CHtmlDocument : public IDocument
{
public:
    explicit CHtmlDocument(IDocumentInitStruct* init);
    // Removes the folder Load unpacked into, with everything in it.
    ~CHtmlDocument() override;

    void Delete() override { delete this; }

    // Reads the header and, unless the item holds no page, unpacks it into a fresh private folder.
    Result Load() override;
    Result Save(bool createRevision) override { return SaveHeaderAndFulltext(); }
    // A web address or a local HTML file through the page rewriter, or a web archive (".mht") as it
    // stands; the page folder is then packed and stored.
    Result Import(const wxString& path) override;
    // Unpacks the stored page into the existing folder; the page file is named after the item.
    Result Export(const wxString& folder) override;
    // Rebuilds the item's full text from the stored page; an empty text keeps the stored one.
    Result Reindex() override;
    void SetProgressSubscriber(IProgressSubscriber* subscriber) override { mProgress = subscriber; }

    Result LoadHeader();
    Result LoadStream();
    // The header at offset 0 (its blob must exist), then the waiting full text and, once, the title.
    Result SaveHeaderAndFulltext();
    // The archive at offset 410.
    Result SaveStream(const std::string& bytes);
    Result OpenIncrementalBlob(bool write, IIncrementalBlob& blob);
    // Packs the files at the top of the folder into the archive and stores the page.
    Result ImportFolder(const wxString& htmlFileDir);
    // Stores a whole page: the blob reserved at its final size, the header and full text, the archive.
    Result StorePage(const std::string& archive);

    // 224 for a file (not a folder) named .html, .htm, .shtml or .mht; else 0.
    static uint8_t SupportsFilename(const wxString& path);
    // The type icon; the caller owns it.
    static wxImage* GetDatatypeIcon();

    IDbBackend* mDb = nullptr;
    uint32_t mItemId = 0;
    IProgressSubscriber* mProgress = nullptr;
    ISettings* mSettings = nullptr;
    int mVersion = 1;
    wxString mTitle;
    wxString mOriginalUrl;
    bool mIsNew = true;
    wxString mTempDir;
    wxString mIndexFile;
    wxString mFulltext;
    bool mTitleFromDocument = false;
    std::vector<wxString> mFailedObjects;
    // The notice of a failed object whose reason the import knows (translated), by the object as listed.
    std::map<wxString, wxString> mFailedNotices;
    // A local page may take files only from its own folder, or from mImportFolder when that is set (the
    // folder a whole import started from), unless mCopyOutsideFolder allows the rest.
    bool mCopyOutsideFolder = false;
    wxString mImportFolder;

private:
    void Report(const wxString& text, int percent);
};

} // namespace Korvel
