/*
 * Carries a clipboard record to and from the clipboard as a single block of bytes. For copying,
 * the constructor fills mObject, and GetDataSize and GetDataHere both go through Serialize, which
 * keeps the archive in mBuffer; changes to the record after that do not reach the bytes. For
 * pasting, SetData reads a block into mObject. All objects share gLastCut, which a cut sets and
 * IsLastCut compares a record with.
 */
#include "kv_data_object.h"

#include <cstring>

#include "logger.h"
#include "storix/clipboard_archive.h"
#include "storix/db_backend.h"

namespace Korvel
{

namespace
{

// The object of the last cut, until it is deleted or forgotten.
const CKvDataObject* gLastCut = nullptr;

} // namespace

wxDataFormat CKvDataObject::Format()
{
    return wxDataFormat(wxString::FromAscii(CLIPBOARD_FORMAT_NAME));
}

CKvDataObject::CKvDataObject(CDbBackend& db, IDbProgressSubscriber* subscriber, const std::vector<uint32_t>& ids,
                             int operation, IClipboardObject::CopyMode mode)
    : mFormat(Format())
{
    KV_ENTRY("Korvel::CKvDataObject::CKvDataObject");
    // Here kCut is 0 and kCopy is 1, the reverse of kOperationCut and kOperationCopy in
    // clipboard_rules.h, so the two numberings must not be mixed.
    if (operation != kCut && operation != kCopy)
        throw Result(ERR_ARGUMENT);
    const IClipboardObject::CopyMode taken = operation == kCut ? IClipboardObject::ENTIRE_BRANCH : mode;
    const Result filled = mObject.Copy(db, ids, taken, subscriber);
    if (IsError(filled))
        throw filled;
    // Set only after the last throw: a constructor that throws never runs the destructor, and the
    // pointer would be left dangling.
    if (operation == kCut)
        gLastCut = this;
}

CKvDataObject::CKvDataObject() : mFormat(Format()) {}

CKvDataObject::~CKvDataObject()
{
    // An older cut may be deleted after a newer one was made, and must not clear the newer one's
    // mark.
    if (gLastCut == this)
        gLastCut = nullptr;
}

bool CKvDataObject::IsLastCut(const CClipboardObject& record)
{
    if (!gLastCut)
        return false;
    const CClipboardObject& cut = gLastCut->mObject;
    if (cut.GetSourceDb() != record.GetSourceDb() || cut.GetBranches().size() != record.GetBranches().size())
        return false;
    for (size_t i = 0; i < cut.GetBranches().size(); ++i)
    {
        const CClipboardBranch& own = cut.GetBranches()[i];
        const CClipboardBranch& read = record.GetBranches()[i];
        // The counts are tested first, so a root is asked only of branches that hold items. Order
        // matters: roots 5, 9 do not match 9, 5.
        if (read.GetItemCount() == 0 || own.GetItemCount() != read.GetItemCount() ||
            own.GetOriginalBranchRoot().ItemId_() != read.GetOriginalBranchRoot().ItemId_())
            return false;
    }
    return true;
}

void CKvDataObject::ForgetLastCut()
{
    gLastCut = nullptr;
}

wxDataFormat CKvDataObject::GetPreferredFormat(Direction) const
{
    return mFormat;
}

size_t CKvDataObject::GetFormatCount(Direction) const
{
    return 1;
}

void CKvDataObject::GetAllFormats(wxDataFormat* formats, Direction) const
{
    formats[0] = mFormat;
}

Result CKvDataObject::Serialize() const
{
    if (!mSerialized)
    {
        KV_ENTRY("Korvel::CKvDataObject::Serialize");
        mSerializeResult = WriteClipboardArchive(mObject, mBuffer);
        if (IsError(mSerializeResult))
        {
            KV_LOG(LOG_FAILURE) << "The clipboard archive could not be written: "
                                << static_cast<int>(mSerializeResult.mResult);
            mBuffer.clear();
        }
        // Set after a failure too, so a failed write is not tried again and GetDataSize keeps
        // giving 0.
        mSerialized = true;
    }
    return mSerializeResult;
}

size_t CKvDataObject::GetDataSize(const wxDataFormat&) const
{
    if (IsError(Serialize()))
        return 0;
    return mBuffer.size();
}

bool CKvDataObject::GetDataHere(const wxDataFormat&, void* buffer) const
{
    if (IsError(Serialize()) || !buffer)
        return false;
    // The caller's buffer must hold at least the number of bytes that GetDataSize returned.
    if (!mBuffer.empty())
        std::memcpy(buffer, mBuffer.data(), mBuffer.size());
    return true;
}

bool CKvDataObject::SetData(const wxDataFormat&, size_t length, const void* buffer)
{
    KV_ENTRY("Korvel::CKvDataObject::SetData");
    mReadResult = ReadClipboardArchive(static_cast<const uint8_t*>(buffer), length, mObject);
    if (IsError(mReadResult))
    {
        KV_LOG(LOG_WARNING) << "The clipboard's items cannot be read: " << static_cast<int>(mReadResult.mResult);
        return false;
    }
    return true;
}

} // namespace Korvel
