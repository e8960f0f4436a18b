// The document of folder items: an item that exists to hold children, with a short description that is
// also its full text. Loading gives an item without an icon the folder icon, once.
//
// Folder blob (the item's data blob), little-endian:
//
//     offset  size  field
//     0       2     version, always 1
//     2       4     N: byte length of the description
//     6       N     the description in UTF-8, no terminator
//
// "abc" is 01 00 03 00 00 00 61 62 63. An empty blob is an empty description; another version, or a
// blob that ends before its fields do, is 1069 and leaves the description as it was.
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

class CFolderDocument : public IDocument
{
public:
    explicit CFolderDocument(IDocumentInitStruct* init);

    void Delete() override { delete this; }
    // The back end's failure unchanged; 1069 for a blob it cannot read.
    Result Load() override;
    // Writes the blob and the full text (mask 0x30).
    Result Save(bool createRevision) override;
    // Folder items for disk folders are made by the importer: 1062.
    Result Import(const wxString& path) override;
    // The description into "folder_description.txt" of an existing folder, or into the path itself;
    // nothing for an empty description; 1064 when it cannot be written.
    Result Export(const wxString& path) override;

    // 128 for an existing folder, else 0.
    static uint8_t SupportsFilename(const wxString& path);
    static wxImage* GetDatatypeIcon();

    // The bytes of the blob for a description, and the description of a blob (false when unreadable).
    static std::string EncodeBlob(const std::wstring& description);
    static bool DecodeBlob(const unsigned char* data, size_t size, std::wstring& description, int& version);

    IDbBackend* mDb;
    uint32_t mItemId;
    // Read and set directly by the renderer that owns the document.
    std::wstring mDescription;
};

} // namespace Korvel
