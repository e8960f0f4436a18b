// The document of file items: one user file kept whole inside the item's content blob, under a fixed
// 600-byte header that names it and holds the user's description, cut into chunks compressed one by
// one (the layout is written down in file_blob.h). The file is streamed between disk and the blob
// through the back end's incremental blob, a chunk at a time, so that no file is ever held in memory.
//
// Calling order: construct, Load, then any of Save, Import, Export, Reindex and CreateRevision.
// Save, Export into a folder and Reindex use what Load read.
//
// A stored name reaches the file system only through SafeLeafName (safe_leaf_name.h): a name that
// came from another database never writes outside the folder it is exported to.
#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

#include "i_plugin_object.h"

class wxImage;

namespace Korvel
{

class IDbBackend;
class IDocumentInitStruct;
class IIncrementalBlob;
class ISettings;

class CFileDocument : public IDocument
{
public:
    explicit CFileDocument(IDocumentInitStruct* init);
    ~CFileDocument() override;

    void Delete() override { delete this; }

    // The header into the members. While an Import runs: success, nothing read. A new item (no blob
    // to open) or an empty blob loads as empty (mIsEmpty); a new item also gets the File picture when
    // it has no icon, and a pending title when it is titled "-". 1069 for another version or a
    // header whose strings run past its 600 bytes; the back end's failures unchanged.
    Result Load() override;
    // Rewrites the header (mDescription as the owner set it) and the full text; writes a pending
    // title. 1024 while mIsEmpty. The argument is not used: the owner makes a revision with
    // CreateRevision before it re-imports.
    Result Save(bool createRevision) override;
    // Stores the file at path in the item, replacing what it held. Every check that can fail (the
    // file's size, reading it, compressing it, the engine's blob limit, the header) runs before the
    // item is touched; a later failure writes the previous content back. 1060 "File too big." for a
    // file of 4 GiB or more, or one whose stored form would pass the engine's blob limit; 1063 when
    // the file cannot be read; 1067 for a scratch file that cannot be made or read; 1068 for a zlib
    // failure; the back end's failures unchanged. A name already stored stays.
    Result Import(const wxString& path) override;
    // Writes the stored file to apath, or into apath/<safe stored name> when apath is an existing
    // folder. The file is written beside the target under a temporary name and renamed over it only
    // when complete: a failure leaves whatever stood at the target untouched. 1024 for an item that
    // holds no blob; 1064 when the target cannot be written; 1068 for a damaged blob (a chunk out of
    // bounds, a stream that does not inflate to its stated size, sizes that disagree with the header);
    // 1069 for a header of another version or one whose strings run past its 600 bytes.
    Result Export(const wxString& apath) override;
    // Extracts the text of the stored file again (from an exported copy in a private scratch folder)
    // and stores it as the full text; with no text found the item is left unchanged. Success unless
    // the export fails, whose result is returned.
    Result Reindex() override;
    void SetProgressSubscriber(IProgressSubscriber* subscriber) override { mProgress = subscriber; }

    // A copy of the stored name, as stored (use SafeLeafName before it touches the file system).
    wxString GetFileName() const { return mFileName; }
    // Load, also while an Import runs.
    Result LoadHeader();
    // Keeps the item's current content, blob included, as a revision.
    Result CreateRevision();

    // The rank of a file for this type: 0 for an existing folder, 32 for anything else.
    static uint8_t SupportsFilename(const wxString& filename);
    // A new image of the type's 16 x 16 picture; released through the module's Delete export.
    static wxImage* GetDatatypeIcon();

    // Read by the owning page after Load or Import; mDescription is assigned by it before Save.
    IDbBackend* mDb;
    uint32_t mItemId;
    IProgressSubscriber* mProgress = nullptr;
    ISettings* mSettings;
    bool mTitlePending = false;
    wxString mFileName;
    wxString mDescription;
    uint32_t mFileSize = 0;
    // After Load: the whole blob's size, header included; after Import: the chunks' bytes alone.
    uint32_t mStoredSize = 0;
    wxString mFulltext;
    bool mIsEmpty = true;
    bool mImporting = false;
    int mFulltextResult = 0;

private:
    Result SaveHeaderAndFulltext();
    Result OpenIncrementalBlob(bool write, IIncrementalBlob& blob);
    int RetrieveFulltext(const wxString& path);
    void Report(const wxString& text, int percent);

    // What Load read (or the last header write stored): the stored full text holds these words, so
    // a changed description replaces them instead of piling up beside them.
    wxString mStoredDescription;
    wxString mStoredName;
    // Set by Import: the full text comes from the new file's text, whatever the extraction found.
    bool mFulltextFromFile = false;
};

} // namespace Korvel
