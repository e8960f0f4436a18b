// Reader and writer of the "KorvelItems" block. The block is the binary archive that the Windows build
// writes with its serialization library (library version 9, 32-bit Windows sizes). That library on
// 64-bit Linux writes other widths (8-byte counts, 4-byte wchar_t), so the bytes are written by hand.
//
// Byte order: every integer little-endian. u8/u16/u32: unsigned of 1, 2, 4 bytes; i32/i64: signed
// two's complement of 4, 8 bytes.
//
// Header, 36 bytes:
//   offset  size  type   value
//   0       4     u32    22                        length of the signature
//   4       22    bytes  "serialization::archive"  no terminator
//   26      2     u16    9                         library version (a reader accepts up to 9)
//   28      1     u8     4                         size of int
//   29      1     u8     4                         size of long
//   30      1     u8     4                         size of float
//   31      1     u8     8                         size of double
//   32      4     i32    1                         byte-order check
//
// Encodings in the body:
//   text        u32 count of UTF-16 code units, then the units (2 bytes each, UTF-16LE; characters
//               outside the BMP as surrogate pairs); no terminator. Empty text: u32 0.
//   bool        u8, 0 or 1 only.
//   collection  u32 element count, u32 item version 0, the elements.
//   blob        u32 byte count, the bytes; nothing follows a count of 0.
//   preamble    u8 tracking flag, u32 class version 0. Written before the FIRST object of each class in
//               the whole block only: the record, the vector of branches, the branch, the vector of
//               items, the item, the vector of icons, the icon and the blob. Tracking is 1 for the
//               record and 0 for every other class. Only the record is tracked: its preamble is followed
//               by the u32 object id 0.
//
// Body:
//   u8 1, u32 0, u32 0                     the record (preamble, object id)
//   u8 0, u32 0, collection of branches    each branch: [preamble] its vector of items:
//                                          [u8 0, u32 0] collection of items
//   u8 0, u32 0, collection of icons       each icon: [preamble] u32 id, blob (the image)
//   text                                   full path of the source database
//
// Item, after its preamble when it is the first item of the block (70 bytes at least):
//   u32 ItemId, u32 ParentId, text KeyText, text Formatting, u32 IconId, i64 TimeCreated,
//   i64 TimeModified, text Author, i32 Status, text DataType, blob Data (preamble before the first blob
//   of the block), text Tags, text FullText, bool HasChildren, u32 SeqNumber, bool IsTemplate,
//   u32 SortingOrder.
// This is the order of the Windows build's serialize function, not of the record: HasChildren before
// SeqNumber, IsTemplate between SeqNumber and SortingOrder. The loaded id is not written.
//
// An icon's image blob takes the blob preamble only when no item came before it, that is when the
// block holds no branch.
#include "clipboard_archive.h"

#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "logger.h"
#include "raise.h"
#include "utf.h"

namespace Korvel
{
namespace
{

constexpr char SIGNATURE[] = "serialization::archive";
constexpr uint32_t SIGNATURE_LENGTH = sizeof(SIGNATURE) - 1;
constexpr uint16_t LIBRARY_VERSION = 9;

// Smallest encodings, used to refuse a count that the bytes left cannot hold before anything is read.
constexpr size_t MIN_ITEM_SIZE = 13 * 4 + 2 * 8 + 2 * 1;
constexpr size_t MIN_BRANCH_SIZE = 4 + 4 + MIN_ITEM_SIZE;
constexpr size_t MIN_ICON_SIZE = 4 + 4;

// Which classes have had their preamble in this block; the writer and the reader keep it alike.
struct PreamblesSeen
{
    bool branch = false;
    bool itemVector = false;
    bool item = false;
    bool icon = false;
    bool blob = false;
};

// Appends to a buffer; refuses to grow past the size that any reader accepts.
class ArchiveWriter
{
public:
    explicit ArchiveWriter(std::vector<uint8_t>& bytes) : mBytes(bytes) {}

    void U8(uint8_t value) { Append(&value, 1); }
    void U16(uint16_t value) { Unsigned(value, 2); }
    void U32(uint32_t value) { Unsigned(value, 4); }
    void I32(int32_t value) { Unsigned(static_cast<uint32_t>(value), 4); }
    void I64(int64_t value) { Unsigned(static_cast<uint64_t>(value), 8); }
    void Bool(bool value) { U8(value ? 1 : 0); }

    void Preamble(uint8_t tracking)
    {
        U8(tracking);
        U32(0);
    }

    void CollectionHeader(size_t count)
    {
        U32(Count(count));
        U32(0); // item version
    }

    void Text(const std::wstring& text)
    {
        std::string counted;
        if (!AppendCountedUtf16Le(text, counted))
            RaiseTooLarge();
        Count((counted.size() - 4) / 2);
        Append(reinterpret_cast<const uint8_t*>(counted.data()), counted.size());
    }

    void Blob(const CBlob& blob)
    {
        const int32_t length = blob.GetLength();
        if (length < 0 || (length > 0 && !blob.GetData()))
            KV_RAISE(Result(ERR_INTERNAL));
        U32(static_cast<uint32_t>(length));
        Append(blob.GetData(), static_cast<size_t>(length));
    }

private:
    void Unsigned(uint64_t value, size_t size)
    {
        uint8_t bytes[8];
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(value >> (8 * i));
        Append(bytes, size);
    }

    static uint32_t Count(size_t count)
    {
        // Anything that does not fit 32 bits also breaks the size limit; say so in its words.
        if (count > CLIPBOARD_ARCHIVE_MAX_SIZE)
            RaiseTooLarge();
        return static_cast<uint32_t>(count);
    }

    void Reserve(size_t size)
    {
        if (size > CLIPBOARD_ARCHIVE_MAX_SIZE - mBytes.size())
            RaiseTooLarge();
    }

    void Append(const uint8_t* bytes, size_t size)
    {
        if (size == 0)
            return;
        Reserve(size);
        mBytes.insert(mBytes.end(), bytes, bytes + size);
    }

    [[noreturn]] static void RaiseTooLarge()
    {
        KV_RAISE(Result(std::wstring(L"The items are too large for the clipboard (more than 1 GiB with their "
                                     L"contents). Copy fewer items at a time.")));
    }

    std::vector<uint8_t>& mBytes;
};

// Reads from a block that anyone may have written: every read is checked against the bytes left, and a
// fault raises a text result that names the byte where the faulty field starts.
class ArchiveReader
{
public:
    ArchiveReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    size_t Position() const { return mPos; }
    size_t Left() const { return mSize - mPos; }

    uint8_t U8() { return static_cast<uint8_t>(Unsigned(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Unsigned(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Unsigned(4)); }
    int32_t I32() { return static_cast<int32_t>(static_cast<uint32_t>(Unsigned(4))); }
    int64_t I64() { return static_cast<int64_t>(Unsigned(8)); }

    bool Bool()
    {
        const size_t start = mPos;
        const uint8_t value = U8();
        if (value > 1)
            Fail(start, L"a yes/no value other than 0 and 1");
        return value == 1;
    }

    // A u32 that the encoding fixes (a tracking flag, a version, an object id).
    void Expect(uint32_t expected, size_t size, const wchar_t* what)
    {
        const size_t start = mPos;
        if (Unsigned(size) != expected)
            Fail(start, what);
    }

    void Preamble(uint8_t tracking)
    {
        Expect(tracking, 1, L"an unknown tracking flag");
        Expect(0, 4, L"an unknown class version");
    }

    // The element count of a collection and its item version; the count must fit the bytes left.
    uint32_t CollectionHeader(size_t minElementSize)
    {
        const size_t start = mPos;
        const uint32_t count = U32();
        Expect(0, 4, L"an unknown item version");
        if (count > Left() / minElementSize)
            Fail(start, L"a count larger than the data left");
        return count;
    }

    std::wstring Text()
    {
        const size_t start = mPos;
        const uint32_t count = U32();
        if (count > Left() / 2)
            Fail(start, L"a text longer than the data left");
        std::wstring text = Utf16LeToWide(reinterpret_cast<const char*>(mData + mPos), count);
        mPos += 2 * static_cast<size_t>(count);
        return text;
    }

    void Blob(CBlob& blob)
    {
        const size_t start = mPos;
        const uint32_t length = U32();
        if (length > Left())
            Fail(start, L"contents longer than the data left");
        blob.SetData(mData + mPos, static_cast<int32_t>(length));
        mPos += length;
    }

    void Signature()
    {
        const size_t start = mPos;
        Need(start, SIGNATURE_LENGTH);
        if (std::memcmp(mData + mPos, SIGNATURE, SIGNATURE_LENGTH) != 0)
            Fail(start, L"not the archive of copied items");
        mPos += SIGNATURE_LENGTH;
    }

    [[noreturn]] void Fail(size_t at, const std::wstring& reason) const
    {
        KV_RAISE(Result(L"The items on the clipboard cannot be pasted: their data is damaged (" + reason +
                        L" at byte " + std::to_wstring(at) + L"). Copy the items again."));
    }

private:
    void Need(size_t start, size_t size) const
    {
        if (size > Left())
            Fail(start, L"the data ends early");
    }

    uint64_t Unsigned(size_t size)
    {
        Need(mPos, size);
        uint64_t value = 0;
        for (size_t i = 0; i < size; ++i)
            value |= static_cast<uint64_t>(mData[mPos + i]) << (8 * i);
        mPos += size;
        return value;
    }

    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

void WriteHeader(ArchiveWriter& out)
{
    KV_ENTRY("Korvel::WriteHeader");
    out.U32(SIGNATURE_LENGTH);
    for (uint32_t i = 0; i < SIGNATURE_LENGTH; ++i)
        out.U8(static_cast<uint8_t>(SIGNATURE[i]));
    out.U16(LIBRARY_VERSION);
    out.U8(4); // int
    out.U8(4); // long
    out.U8(4); // float
    out.U8(8); // double
    out.I32(1);
}

void ReadHeader(ArchiveReader& in)
{
    KV_ENTRY("Korvel::ReadHeader");
    in.Expect(SIGNATURE_LENGTH, 4, L"not the archive of copied items");
    in.Signature();
    const size_t versionAt = in.Position();
    if (in.U16() > LIBRARY_VERSION)
        in.Fail(versionAt, L"an archive of a newer program version");
    in.Expect(4, 1, L"a size of int other than 4");
    in.Expect(4, 1, L"a size of long other than 4");
    in.Expect(4, 1, L"a size of float other than 4");
    in.Expect(8, 1, L"a size of double other than 8");
    in.Expect(1, 4, L"another byte order");
}

void WriteBlob(ArchiveWriter& out, PreamblesSeen& seen, const CBlob& blob)
{
    if (!seen.blob)
    {
        out.Preamble(0);
        seen.blob = true;
    }
    out.Blob(blob);
}

void ReadBlob(ArchiveReader& in, PreamblesSeen& seen, CBlob& blob)
{
    if (!seen.blob)
    {
        in.Preamble(0);
        seen.blob = true;
    }
    in.Blob(blob);
}

void WriteItem(ArchiveWriter& out, PreamblesSeen& seen, const Item& item)
{
    KV_LOG(LOG_DETAIL) << "Item::Serialize, id=" << item.ItemId_();
    if (!seen.item)
    {
        out.Preamble(0);
        seen.item = true;
    }
    out.U32(item.ItemId_());
    out.U32(item.ParentId_());
    out.Text(item.KeyText_());
    out.Text(item.Formatting_());
    out.U32(item.IconId_());
    out.I64(item.TimeCreated_());
    out.I64(item.TimeModified_());
    out.Text(item.Author_());
    out.I32(item.Status_());
    out.Text(item.DataType_());
    WriteBlob(out, seen, item.Data_());
    out.Text(item.Tags_());
    out.Text(item.FullText_());
    out.Bool(item.HasChildren_());
    out.U32(item.SeqNumber_());
    out.Bool(item.IsTemplate_());
    out.U32(item.SortingOrder_());
}

void ReadItem(ArchiveReader& in, PreamblesSeen& seen, Item& item)
{
    if (!seen.item)
    {
        in.Preamble(0);
        seen.item = true;
    }
    item.ItemId_() = in.U32();
    KV_LOG(LOG_DETAIL) << "Item::Serialize, id=" << item.ItemId_();
    item.ParentId_() = in.U32();
    item.KeyText_() = in.Text();
    item.Formatting_() = in.Text();
    item.IconId_() = in.U32();
    item.TimeCreated_() = in.I64();
    item.TimeModified_() = in.I64();
    item.Author_() = in.Text();
    // Any value is kept: the paste refuses statuses it cannot add, with its own code.
    item.Status_() = static_cast<IItem::Status>(in.I32());
    item.DataType_() = in.Text();
    ReadBlob(in, seen, item.Data_());
    item.Tags_() = in.Text();
    item.FullText_() = in.Text();
    item.HasChildren_() = in.Bool();
    item.SeqNumber_() = in.U32();
    item.IsTemplate_() = in.Bool();
    item.SortingOrder_() = in.U32();
}

void WriteBranches(ArchiveWriter& out, PreamblesSeen& seen, const std::vector<CClipboardBranch>& branches)
{
    KV_ENTRY("Korvel::WriteBranches");
    out.Preamble(0);
    out.CollectionHeader(branches.size());
    for (const CClipboardBranch& branch : branches)
    {
        // Such a branch would be refused by every reader; better to fail the copy than the paste.
        if (!branch.HasValidShape())
            KV_RAISE(Result(ERR_INTERNAL));
        if (!seen.branch)
        {
            out.Preamble(0);
            seen.branch = true;
        }
        if (!seen.itemVector)
        {
            out.Preamble(0);
            seen.itemVector = true;
        }
        out.CollectionHeader(branch.mAllItems.size());
        for (const Item& item : branch.mAllItems)
            WriteItem(out, seen, item);
    }
}

std::vector<CClipboardBranch> ReadBranches(ArchiveReader& in, PreamblesSeen& seen)
{
    KV_ENTRY("Korvel::ReadBranches");
    in.Preamble(0);
    const uint32_t count = in.CollectionHeader(MIN_BRANCH_SIZE);
    // Grown as elements are read, so memory follows the bytes actually present, not a claimed count.
    std::vector<CClipboardBranch> branches;
    for (uint32_t i = 0; i < count; ++i)
    {
        CClipboardBranch& branch = branches.emplace_back();
        const size_t branchAt = in.Position();
        if (!seen.branch)
        {
            in.Preamble(0);
            seen.branch = true;
        }
        if (!seen.itemVector)
        {
            in.Preamble(0);
            seen.itemVector = true;
        }
        const uint32_t items = in.CollectionHeader(MIN_ITEM_SIZE);
        if (items == 0)
            in.Fail(branchAt, L"a branch without items");
        for (uint32_t j = 0; j < items; ++j)
            ReadItem(in, seen, branch.mAllItems.emplace_back());
        // A paste walks the branch down from its root; a shape that no fill produces would never end.
        if (!branch.HasValidShape())
            in.Fail(branchAt, L"a branch whose items do not form a tree");
    }
    return branches;
}

void WriteIcons(ArchiveWriter& out, PreamblesSeen& seen, const std::vector<Icon>& icons)
{
    KV_ENTRY("Korvel::WriteIcons");
    out.Preamble(0);
    out.CollectionHeader(icons.size());
    for (const Icon& icon : icons)
    {
        KV_LOG(LOG_DETAIL) << "Icon::Serialize, id=" << icon.GetIconId();
        if (!seen.icon)
        {
            out.Preamble(0);
            seen.icon = true;
        }
        out.U32(icon.GetIconId());
        WriteBlob(out, seen, icon.GetImage());
    }
}

std::vector<Icon> ReadIcons(ArchiveReader& in, PreamblesSeen& seen)
{
    KV_ENTRY("Korvel::ReadIcons");
    in.Preamble(0);
    const uint32_t count = in.CollectionHeader(MIN_ICON_SIZE);
    std::vector<Icon> icons;
    for (uint32_t i = 0; i < count; ++i)
    {
        Icon& icon = icons.emplace_back();
        if (!seen.icon)
        {
            in.Preamble(0);
            seen.icon = true;
        }
        icon.GetIconId() = in.U32();
        KV_LOG(LOG_DETAIL) << "Icon::Serialize, id=" << icon.GetIconId();
        ReadBlob(in, seen, icon.GetImage());
    }
    return icons;
}

} // namespace

Result WriteClipboardArchive(const CClipboardObject& record, std::vector<uint8_t>& archive)
{
    KV_ENTRY("Korvel::WriteClipboardArchive");
    try
    {
        std::vector<uint8_t> bytes;
        ArchiveWriter out(bytes);
        PreamblesSeen seen;
        WriteHeader(out);
        out.Preamble(1);
        out.U32(0); // object id
        WriteBranches(out, seen, record.GetBranches());
        WriteIcons(out, seen, record.GetIcons());
        out.Text(record.GetSourceDb());
        archive.swap(bytes);
        return Result();
    }
    catch (const Result& failure)
    {
        return failure;
    }
    catch (const std::bad_alloc&)
    {
        KV_LOG(LOG_FAILURE) << "Out of memory while writing the clipboard archive";
        return Result(ERR_OUT_OF_MEMORY);
    }
    catch (const std::exception& failure)
    {
        KV_LOG(LOG_FAILURE) << "Writing the clipboard archive failed: " << failure.what();
        return Result(ERR_INTERNAL);
    }
}

Result ReadClipboardArchive(const uint8_t* data, size_t size, CClipboardObject& record)
{
    KV_ENTRY_ARGS("Korvel::ReadClipboardArchive", L"size=" + std::to_wstring(size));
    try
    {
        ArchiveReader in(data, size);
        if (size > CLIPBOARD_ARCHIVE_MAX_SIZE)
            in.Fail(0, L"more than 1 GiB of data");
        if (size > 0 && !data)
            KV_RAISE(Result(ERR_POINTER));
        PreamblesSeen seen;
        ReadHeader(in);
        in.Preamble(1);
        in.Expect(0, 4, L"an unknown object id");
        std::vector<CClipboardBranch> branches = ReadBranches(in, seen);
        std::vector<Icon> icons = ReadIcons(in, seen);
        std::wstring sourceDb = in.Text();
        if (in.Left() > 0)
            KV_LOG(LOG_DETAIL) << "Ignored " << static_cast<unsigned long>(in.Left())
                               << " bytes after the clipboard archive";
        record.SetArchivedState(std::move(branches), std::move(icons), std::move(sourceDb));
        return Result();
    }
    catch (const Result& failure)
    {
        return failure;
    }
    catch (const std::bad_alloc&)
    {
        KV_LOG(LOG_FAILURE) << "Out of memory while reading the clipboard archive";
        return Result(ERR_OUT_OF_MEMORY);
    }
    catch (const std::exception& failure)
    {
        KV_LOG(LOG_FAILURE) << "Reading the clipboard archive failed: " << failure.what();
        return Result(ERR_INTERNAL);
    }
}

} // namespace Korvel
