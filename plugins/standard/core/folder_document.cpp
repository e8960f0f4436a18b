/*
 * Keeps a folder item's description as a small versioned blob and can write it out as a plain text
 * file. Load and Save leave the back-end traffic to BlobItemDocument and add only the decoding and
 * encoding. mDescription is the shared state: Load fills it, the renderer replaces it before Save,
 * and Export writes whatever it holds, so an export needs a Load first.
 */
#include "folder_document.h"

#include <wx/filename.h>

#include "blob_item_document.h"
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

// EncodeBlob writes this number and DecodeBlob accepts no other, so raising it alone makes Load
// fail on each folder already stored with 1.
constexpr uint16_t kFolderBlobVersion = 1;
const wxString kDescriptionFile = "folder_description.txt";

} // namespace

// A null init or application is not an error here: the document is built with a null back end, or
// item id 0, and Load and Save pass these on.
CFolderDocument::CFolderDocument(IDocumentInitStruct* init)
    : mDb(init && init->GetApplication() ? init->GetApplication()->GetDbBackend() : nullptr),
      mItemId(init ? init->GetItemId() : 0)
{
}

std::string CFolderDocument::EncodeBlob(const std::wstring& description)
{
    // The length field counts UTF-8 bytes, not characters: a single "é" gives 2, and a blob of 8
    // bytes.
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
    // Version 0 stands for a blob too short to hold one, so the caller's log line has a defined
    // number.
    version = 0;
    if (size < 2)
        return false;
    version = static_cast<int>(GetLittleEndian(data, 2));
    if (version != kFolderBlobVersion || size < 6)
        return false;
    // At least 6 bytes are certain here, so size - 6 cannot wrap. Bytes after the text are
    // ignored: size 10 with length 3 passes, as 3 is not above 4.
    const uint32_t length = GetLittleEndian(data + 2, 4);
    if (length > size - 6)
        return false;
    description = Utf8ToWide(reinterpret_cast<const char*>(data + 6), length);
    return true;
}

Result CFolderDocument::Load()
{
    KV_ENTRY("Korvel::CFolderDocument::Load");
    return BlobItemDocument::Load(mDb, mItemId,
                                  [this](IItem& item, const unsigned char* data, size_t size)
                                  {
                                      // Done before the blob is looked at, so an item with an
                                      // unreadable blob gets its icon too.
                                      if (item.IconId_() == 0)
                                          BlobItemDocument::AssignPicture(
                                              mDb, mItemId, StandardPictures::kFolder16Png,
                                              sizeof StandardPictures::kFolder16Png);
                                      // DecodeBlob would refuse zero bytes for want of a version,
                                      // so the empty blob is accepted first.
                                      if (size == 0)
                                          return Result(RESULT_OK);
                                      std::wstring description;
                                      int version = 0;
                                      if (!DecodeBlob(data, size, description, version))
                                      {
                                          KV_LOG(LOG_UNEXPECTED) << "Version mismatch, read " << version;
                                          return Result(ERR_ITEM_VERSION);
                                      }
                                      mDescription = description;
                                      return Result(RESULT_OK);
                                  });
}

Result CFolderDocument::Save(bool createRevision)
{
    KV_ENTRY("Korvel::CFolderDocument::Save");
    return BlobItemDocument::Save(mDb, mItemId, EncodeBlob(mDescription), mDescription, createRevision);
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
    // Success without touching the disk: a file already at the target stays as it is.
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
    // Close stands first in the test below, so the file is closed even when the write fell short.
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
