#include "folder_document.h"

#include <wx/filename.h>

#include "auto_delete_ptr.h"
#include "i_application.h"
#include "i_db_backend.h"
#include "i_init_structs.h"
#include "little_endian.h"
#include "logger.h"
#include "module_pictures.h"
#include "pictures/standard_pictures.h"
#include "text_mode_file.h"
#include "utf.h"

namespace Korvel
{

namespace
{

constexpr uint16_t kFolderBlobVersion = 1;
constexpr int32_t kReadTitleAndBlob = ItemRead::kProperties | ItemRead::kBlob;
constexpr int32_t kWriteBlobAndFullText = ItemWrite::kBlob | ItemWrite::kFullText;
const wxString kDescriptionFile = "folder_description.txt";

// Gives the item the folder icon; a failure leaves the item without one and is not reported.
void AssignFolderIcon(IDbBackend* db, uint32_t itemId)
{
    CAutoDeletePtr<IIcon> icon(db->CreateIconObject());
    if (!icon)
        return;
    icon->GetImage().SetData(StandardPictures::kFolder16Png, sizeof StandardPictures::kFolder16Png);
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

} // namespace

CFolderDocument::CFolderDocument(IDocumentInitStruct* init)
    : mDb(init && init->GetApplication() ? init->GetApplication()->GetDbBackend() : nullptr),
      mItemId(init ? init->GetItemId() : 0)
{
}

std::string CFolderDocument::EncodeBlob(const std::wstring& description)
{
    const std::string text = WideToUtf8(description);
    std::string blob;
    PutLittleEndian(blob, kFolderBlobVersion, 2);
    PutLittleEndian(blob, static_cast<uint32_t>(text.size()), 4);
    blob += text;
    return blob;
}

bool CFolderDocument::DecodeBlob(const unsigned char* data, size_t size, std::wstring& description,
                                 int& version)
{
    version = 0;
    if (size < 2)
        return false;
    version = static_cast<int>(GetLittleEndian(data, 2));
    if (version != kFolderBlobVersion || size < 6)
        return false;
    const uint32_t length = GetLittleEndian(data + 2, 4);
    if (length > size - 6)
        return false;
    description = Utf8ToWide(reinterpret_cast<const char*>(data + 6), length);
    return true;
}

Result CFolderDocument::Load()
{
    KV_ENTRY("Korvel::CFolderDocument::Load");
    if (!mDb)
        return Result(ERR_POINTER);
    CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
    const Result read = mDb->ReadItem(mItemId, *item, kReadTitleAndBlob);
    if (IsError(read))
        return read;
    if (item->IconId_() == 0)
        AssignFolderIcon(mDb, mItemId);
    const CBlob& blob = item->Data_();
    if (blob.GetLength() == 0)
        return Result(RESULT_OK);
    std::wstring description;
    int version = 0;
    if (!DecodeBlob(blob.GetData(), static_cast<size_t>(blob.GetLength()), description, version))
    {
        KV_LOG(LOG_UNEXPECTED) << "Version mismatch, read " << version;
        return Result(ERR_ITEM_VERSION);
    }
    mDescription = description;
    return Result(RESULT_OK);
}

Result CFolderDocument::Save(bool createRevision)
{
    KV_ENTRY("Korvel::CFolderDocument::Save");
    if (!mDb)
        return Result(ERR_POINTER);
    CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
    item->ItemId_() = mItemId;
    const std::string blob = EncodeBlob(mDescription);
    item->Data_().SetData(reinterpret_cast<const unsigned char*>(blob.data()),
                          static_cast<int32_t>(blob.size()));
    item->FullText_() = mDescription;
    uint32_t revision = 0;
    return mDb->WriteItem(*item, kWriteBlobAndFullText, createRevision, revision);
}

Result CFolderDocument::Import(const wxString& path)
{
    KV_ENTRY("Korvel::CFolderDocument::Import");
    KV_LOG(LOG_WARNING) << "Not implemented!";
    return Result(ERR_NOT_IMPLEMENTED);
}

Result CFolderDocument::Export(const wxString& path)
{
    KV_ENTRY("Korvel::CFolderDocument::Export");
    if (mDescription.empty())
        return Result(RESULT_OK);
    const wxString target =
        wxFileName::DirExists(path) ? wxFileName(path, kDescriptionFile).GetFullPath() : path;
    CTextModeFile file;
    if (!file.Open(target))
    {
        KV_LOG(LOG_FAILURE) << "Could not open file";
        return Result(ERR_FILE_WRITE);
    }
    const std::string text = WideToUtf8(mDescription);
    const size_t written = file.Write(text);
    // A short write (a full disk) fails too, not only an empty one.
    if (!file.Close() || written != text.size())
    {
        KV_LOG(LOG_FAILURE) << "written==0";
        return Result(ERR_FILE_WRITE);
    }
    return Result(RESULT_OK);
}

uint8_t CFolderDocument::SupportsFilename(const wxString& path)
{
    return wxFileName::DirExists(path) ? 128 : 0;
}

wxImage* CFolderDocument::GetDatatypeIcon()
{
    return NewImageFromPng(StandardPictures::kFolder16Png, sizeof StandardPictures::kFolder16Png);
}

} // namespace Korvel
