/*
 * Loads and saves items whose content is a blob, and gives an item a picture as its icon. Each
 * call works on a temporary item object from the backend, and flags tell the backend which parts
 * to read or write.
 */
#include "blob_item_document.h"

#include "auto_delete_ptr.h"
#include "i_db_backend.h"
#include "i_item.h"

namespace Korvel::BlobItemDocument
{

namespace
{

constexpr int32_t kReadPropertiesAndBlob = ItemRead::kProperties | ItemRead::kBlob;
constexpr int32_t kWriteBlobAndFullText = ItemWrite::kBlob | ItemWrite::kFullText;

} // namespace

// take runs before the item is released, so it must copy whatever it wants to keep. Its result
// becomes the result of the load.
Result Load(IDbBackend* db, uint32_t itemId, const Take& take)
{
    if (!db)
        return Result(ERR_POINTER);
    CAutoDeletePtr<IItem> item(db->CreateItemObject());
    if (!item)
        return Result(ERR_OUT_OF_MEMORY);
    const Result read = db->ReadItem(itemId, *item, kReadPropertiesAndBlob);
    if (IsError(read))
        return read;
    const CBlob& blob = item->Data_();
    // An empty blob is no error: take then gets a null pointer and size 0.
    const size_t size = blob.GetLength() > 0 ? static_cast<size_t>(blob.GetLength()) : 0;
    return take(*item, size > 0 ? blob.GetData() : nullptr, size);
}

Result Save(IDbBackend* db, uint32_t itemId, const std::string& blob, const std::wstring& fullText,
            bool createRevision)
{
    if (!db)
        return Result(ERR_POINTER);
    CAutoDeletePtr<IItem> item(db->CreateItemObject());
    if (!item)
        return Result(ERR_OUT_OF_MEMORY);
    item->ItemId_() = itemId;
    item->Data_().SetData(reinterpret_cast<const unsigned char*>(blob.data()),
                          static_cast<int32_t>(blob.size()));
    item->FullText_() = fullText;
    uint32_t revision = 0;
    // The item was never read, so the flags limit the write to the two parts filled in here.
    return db->WriteItem(*item, kWriteBlobAndFullText, createRevision, revision);
}

void AssignPicture(IDbBackend* db, uint32_t itemId, const unsigned char* picture, size_t size)
{
    CAutoDeletePtr<IIcon> icon(db->CreateIconObject());
    if (!icon)
        return;
    icon->GetImage().SetData(picture, static_cast<int32_t>(size));
    // The icon is stored first, as the item needs its id.
    if (IsError(db->AddIcon(*icon)))
        return;
    CAutoDeletePtr<IItem> item(db->CreateItemObject());
    if (!item)
        return;
    item->ItemId_() = itemId;
    item->IconId_() = icon->GetIconId();
    uint32_t revision = 0;
    db->WriteItem(*item, ItemWrite::kIconId, false, revision);
}

} // namespace Korvel::BlobItemDocument
