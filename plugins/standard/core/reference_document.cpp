/*
 * Keeps a link to another item as a source id and a kind, held in memory between Load and Save.
 * Load checks the data type and the blob's size and version before it takes either field; Save
 * encodes both through EncodeBlob and writes them under the same item id. SetProperty and
 * RemapCrossLinks change only the value in memory, so a Save must follow to keep it. GetProperty
 * hands out copies that the document tracks until FreeMemory or its own destruction frees them.
 */
#include "reference_document.h"

#include "auto_delete_ptr.h"
#include "host_assert.h"
#include "i_application.h"
#include "i_db_backend.h"
#include "i_init_structs.h"
#include "logger.h"
#include "module_pictures.h"
#include "pictures/standard_pictures.h"
#include "plugin_exports.h"
#include "standard_types.h"

namespace Korvel
{

namespace
{

constexpr uint16_t kReferenceBlobVersion = 1;
constexpr size_t kReferenceBlobSize = 7;
constexpr int32_t kReadTypeAndBlob = ItemRead::kDataType | ItemRead::kBlob;

} // namespace

// Tolerates a null init or application by leaving the database pointer null; Load and Save test
// for that before they use it.
CReferenceDocument::CReferenceDocument(IDocumentInitStruct* init)
    : mDb(init && init->GetApplication() ? init->GetApplication()->GetDbBackend() : nullptr),
      mItemId(init ? init->GetItemId() : 0)
{
}

CReferenceDocument::~CReferenceDocument()
{
    // Copies not given back through FreeMemory end here, so a pointer from GetProperty must not be
    // used once the document is gone.
    for (uint32_t* value : mHandedOut)
        delete value;
}

Result CReferenceDocument::GetProperty(const wxString& name, void** value)
{
    KV_ENTRY("Korvel::CReferenceDocument::GetProperty");
    if (name != KV_PROPERTY_SOURCE_ITEM_ID)
    {
        KV_LOG(LOG_WARNING) << "Unknown property";
        return Result(ERR_NOT_IMPLEMENTED);
    }
    if (!value)
        return Result(ERR_POINTER);
    uint32_t* copy = new uint32_t(mSource);
    mHandedOut.insert(copy);
    *value = copy;
    KV_LOG(LOG_DETAIL) << "Returned " << mSource;
    return Result(RESULT_OK);
}

Result CReferenceDocument::SetProperty(const wxString& name, void* value)
{
    KV_ENTRY("Korvel::CReferenceDocument::SetProperty");
    if (name != KV_PROPERTY_SOURCE_ITEM_ID)
    {
        KV_LOG(LOG_WARNING) << "Unknown property";
        return Result(ERR_NOT_IMPLEMENTED);
    }
    if (!value)
        return Result(ERR_POINTER);
    mSource = *static_cast<const uint32_t*>(value);
    KV_LOG(LOG_DETAIL) << "Set to " << mSource;
    return Result(RESULT_OK);
}

void CReferenceDocument::FreeMemory(void* memory)
{
    // Looks up the address without reading through it, so a null or foreign pointer is refused
    // rather than deleted.
    const auto it = mHandedOut.find(static_cast<uint32_t*>(memory));
    if (it == mHandedOut.end())
    {
        KV_CHECK(false, "FreeMemory of a value this document did not hand out");
        return;
    }
    delete *it;
    mHandedOut.erase(it);
}

// Shifts and masks fix the byte order whatever the machine's own is. Source 70000 is 0x00011170,
// so with kind 1 the blob is 01 00 70 11 01 00 01.
std::string CReferenceDocument::EncodeBlob(uint32_t source, uint8_t kind)
{
    std::string blob;
    blob += static_cast<char>(kReferenceBlobVersion & 0xFF);
    blob += static_cast<char>(kReferenceBlobVersion >> 8);
    for (int i = 0; i < 4; ++i)
        blob += static_cast<char>((source >> (8 * i)) & 0xFF);
    blob += static_cast<char>(kind);
    return blob;
}

Result CReferenceDocument::Load()
{
    KV_ENTRY("Korvel::CReferenceDocument::Load");
    if (!mDb)
        return Result(ERR_POINTER);
    CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
    const Result read = mDb->ReadItem(mItemId, *item, kReadTypeAndBlob);
    if (IsError(read))
        return read;
    if (item->DataType_() != kTypeReference)
        return Result(ERR_DATA_TYPE);
    const CBlob& blob = item->Data_();
    const unsigned char* data = blob.GetData();
    // The length must be tested first: the version bytes are read only when the blob has at least
    // seven bytes. A longer blob passes and its extra bytes are ignored.
    if (static_cast<size_t>(blob.GetLength()) < kReferenceBlobSize ||
        (data[0] | (data[1] << 8)) != kReferenceBlobVersion)
        return Result(ERR_ITEM_VERSION);
    mSource = static_cast<uint32_t>(data[2]) | (static_cast<uint32_t>(data[3]) << 8) |
              (static_cast<uint32_t>(data[4]) << 16) | (static_cast<uint32_t>(data[5]) << 24);
    mType = data[6];
    KV_LOG(LOG_DETAIL) << "Read reference: source=" << mSource << ", type=" << static_cast<unsigned>(mType);
    return Result(RESULT_OK);
}

Result CReferenceDocument::Save(bool createRevision)
{
    KV_ENTRY_ARGS("Korvel::CReferenceDocument::Save",
                  L"mSource=" + std::to_wstring(mSource) + L", mType=" + std::to_wstring(mType));
    if (!KV_CHECK(mSource != 0, "mSource != IItem::ROOT") || !KV_CHECK(mType != UNKNOWN, "mType != UNKNOWN"))
        return Result(ERR_ARGUMENT);
    if (!mDb)
        return Result(ERR_POINTER);
    CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
    item->ItemId_() = mItemId;
    const std::string blob = EncodeBlob(mSource, mType);
    item->Data_().SetData(reinterpret_cast<const unsigned char*>(blob.data()),
                          static_cast<int32_t>(blob.size()));
    uint32_t revision = 0;
    return mDb->WriteItem(*item, ItemWrite::kBlob, createRevision, revision);
}

Result CReferenceDocument::RemapCrossLinks(const std::map<uint32_t, uint32_t>& idsMap)
{
    KV_ENTRY("Korvel::CReferenceDocument::RemapCrossLinks");
    // Looks up once and does not follow chains: with 5 to 8 and 8 to 9 in the map, source 5
    // becomes 8. A second call with the same map would move it on to 9.
    const auto it = idsMap.find(mSource);
    if (it != idsMap.end())
    {
        KV_LOG(LOG_DETAIL) << "Remapping " << it->first << " to " << it->second;
        mSource = it->second;
    }
    return Result(RESULT_OK);
}

wxImage* CReferenceDocument::GetDatatypeIcon()
{
    return NewImageFromPng(StandardPictures::kReference16Png, sizeof StandardPictures::kReference16Png);
}

} // namespace Korvel
