// The document of reference items: an item that points at another item, its source. It has no view of
// its own; the host shows the source in its place, reading it through the property "SourceItemId".
//
// Reference blob (the item's data blob), little-endian, exactly 7 bytes:
//
//     offset  size  field
//     0       2     version, always 1
//     2       4     source item id
//     6       1     kind, always 1
//
// Source 1234 is 01 00 D2 04 00 00 01. Another version or a shorter blob is 1069; a document loaded
// for an item of another data type is 1070.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include <wx/string.h>

#include "i_plugin_object.h"

class wxImage;

namespace Korvel
{

class IDbBackend;
class IDocumentInitStruct;

class CReferenceDocument : public IDocument
{
public:
    enum Kind : uint8_t
    {
        UNKNOWN = 0, // never stored
        ITEM = 1,
    };

    explicit CReferenceDocument(IDocumentInitStruct* init);
    ~CReferenceDocument() override;

    void Delete() override { delete this; }
    // "SourceItemId": a new uint32_t, released through FreeMemory; any other name 1062.
    Result GetProperty(const wxString& name, void** value) override;
    // "SourceItemId": takes the uint32_t the pointer names; any other name 1062.
    Result SetProperty(const wxString& name, void* value) override;
    void FreeMemory(void* memory) override;
    Result Load() override;
    // A source of 0 or a kind UNKNOWN is a caller's error: nothing is written, 1042.
    Result Save(bool createRevision) override;
    Result Import(const wxString& path) override { return Result(ERR_NOT_IMPLEMENTED); }
    Result Export(const wxString& path) override { return Result(ERR_NOT_IMPLEMENTED); }
    // Takes the new id of the source when the map holds it; the caller saves. Always success.
    Result RemapCrossLinks(const std::map<uint32_t, uint32_t>& idsMap) override;

    static wxImage* GetDatatypeIcon();
    static std::string EncodeBlob(uint32_t source, uint8_t kind);

    IDbBackend* mDb;
    uint32_t mItemId;
    uint32_t mSource = 0;
    uint8_t mType = ITEM;

private:
    std::set<uint32_t*> mHandedOut;
};

} // namespace Korvel
