// The clipboard data object of copied and cut branches: one format, "KorvelItems", whose bytes are the
// clipboard archive of a back-end clipboard record (storix/clipboard_archive.h).
//
// Made for copying, it fills the record from the open database at construction and writes the archive
// once, when the clipboard first asks for the data (or earlier, through Serialize, for a caller that must
// know the archive could be written before it changes anything). Made empty for pasting, it reads the
// archive through the back end's checked reader; a block that cannot be read leaves the record empty and
// the reason in GetReadResult.
//
// The object of a cut is this program's last cut while the clipboard holds it: the toolkit deletes the
// object when the clipboard gets other content, from this program or another, so a paste that finds it
// alive reads back the cut's own record and may bring the originals back from the recycle bin.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/dataobj.h>

#include "i_clipboard_object.h"
#include "results.h"
#include "storix/clipboard_object.h"

namespace Korvel
{

class CDbBackend;
class IDbProgressSubscriber;

class CKvDataObject : public wxDataObject
{
public:
    // The operations of the copying constructor.
    static constexpr int kCut = 0;
    static constexpr int kCopy = 1;

    // Fills the record from the database: both operations copy (a cut in whole branches whatever the
    // mode); removing cut branches is left to the caller, once the clipboard has taken the data. Throws
    // the back end's failure as a Result (ERR_CANCELLED (1055) when the subscriber cancelled), and
    // ERR_ARGUMENT (1042) for another operation.
    CKvDataObject(CDbBackend& db, IDbProgressSubscriber* subscriber, const std::vector<uint32_t>& ids,
                  int operation, IClipboardObject::CopyMode mode);
    // The empty object for pasting.
    CKvDataObject();
    ~CKvDataObject() override;

    wxDataFormat GetPreferredFormat(Direction dir = Get) const override;
    size_t GetFormatCount(Direction dir = Get) const override;
    void GetAllFormats(wxDataFormat* formats, Direction dir = Get) const override;
    // Writes the archive first when it has not been written; 0 when it cannot be.
    size_t GetDataSize(const wxDataFormat& format) const override;
    bool GetDataHere(const wxDataFormat& format, void* buffer) const override;
    // Reads an archive into the record; false, with the record unchanged, when it cannot be read.
    bool SetData(const wxDataFormat& format, size_t length, const void* buffer) override;

    // Writes the archive once; later calls return the first outcome.
    Result Serialize() const;

    // True while the object of this program's last cut lives and was not forgotten, and the record holds
    // the same database path and branch roots as the cut's own.
    static bool IsLastCut(const CClipboardObject& record);
    // Once the cut was pasted back, later pastes of it copy.
    static void ForgetLastCut();

    const CClipboardObject& GetClipboardObject() const { return mObject; }
    CClipboardObject& GetClipboardObject() { return mObject; }
    // 0 once an archive was read; ERR_NOT_FOUND (1032) while none arrived; the reader's failure otherwise.
    const Result& GetReadResult() const { return mReadResult; }
    // The format's registered name as a data format.
    static wxDataFormat Format();

private:
    CClipboardObject mObject;
    wxDataFormat mFormat;
    mutable std::vector<uint8_t> mBuffer;
    mutable bool mSerialized = false;
    mutable Result mSerializeResult;
    Result mReadResult{ERR_NOT_FOUND};
};

} // namespace Korvel
