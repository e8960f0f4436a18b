/*
 * Converts a user file to and from its stored form, a fixed-size header followed by compressed
 * chunks. On the way in, FitNameAndDescription should run before EncodeFileHeader, which refuses
 * strings that are too long, while CompressFileToChunks streams the content and returns the totals
 * that the header's size field and the blob's size depend on. On the way out, DecodeFileHeader
 * yields the file size that ExpandChunksToFile needs to check the chunks against. Both streaming
 * functions hold one chunk at a time and leave opening and closing the descriptors to the caller.
 */
#include "file_blob.h"

#include <cerrno>
#include <climits>
#include <memory>

#include <unistd.h>
#include <zlib.h>

#include "little_endian.h"
#include "safe_leaf_name.h"
#include "utf.h"

namespace Korvel
{

namespace
{

// An extension of at most this many characters survives a name cut to fit the header.
constexpr size_t kKeptExtension = 16;

// The length prefix counts UTF-8 bytes, not characters: a single é is stored as 02 00 00 00 C3 A9.
void PutString(std::string& out, const std::wstring& text)
{
    const std::string utf8 = WideToUtf8(text);
    PutLittleEndian(out, static_cast<uint32_t>(utf8.size()), 4);
    out += utf8;
}

// Reads a string at pos; false when its bytes run past size.
bool GetString(const unsigned char* data, size_t size, size_t& pos, std::wstring& text)
{
    // pos must not exceed size, or this unsigned subtraction wraps. Each step below keeps that
    // true, and the stored length is compared with the bytes left instead of being added to pos
    // first.
    if (size - pos < 4)
        return false;
    const uint32_t length = GetLittleEndian(data + pos, 4);
    pos += 4;
    if (length > size - pos)
        return false;
    text = Utf8ToWide(reinterpret_cast<const char*>(data + pos), length);
    pos += length;
    return true;
}

bool WriteAll(int fd, const unsigned char* data, size_t size)
{
    // write may take fewer bytes than offered, so the loop carries on from where it stopped; an
    // interrupted call is simply repeated.
    while (size > 0)
    {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Fills up to size bytes; the count read (less only at the end of the file), or -1 on a failure.
ssize_t ReadFull(int fd, unsigned char* data, size_t size)
{
    // A single read may return less than asked before the end of the file. Filling the buffer
    // completely matters because CompressFileToChunks takes a short count as the end.
    size_t got = 0;
    while (got < size)
    {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

} // namespace

HeaderFit FitNameAndDescription(std::wstring& name, std::wstring& description)
{
    HeaderFit fit;
    // Characters are limited first, bytes second, since the second test depends on the letters
    // used. A 20-letter ASCII name with 300 two-byte letters passes at 320 characters but needs
    // 620 bytes, so the description is then cut to a budget of 581 - 20 = 561 bytes.
    if (name.size() > sizeFilenameAndDescription)
    {
        name.resize(sizeFilenameAndDescription);
        description.clear();
        fit.mNameCut = true;
    }
    else if (name.size() + description.size() > sizeFilenameAndDescription)
    {
        description.resize(sizeFilenameAndDescription - name.size());
        fit.mDescriptionCut = true;
    }
    const size_t nameBytes = Utf8Size(name);
    if (nameBytes + Utf8Size(description) > kFileHeaderStringBytes)
    {
        fit.mBytesCut = true;
        // A name that fills the whole budget alone leaves nothing for the description, and the
        // subtraction in the other branch would wrap for a longer one.
        if (nameBytes >= kFileHeaderStringBytes)
        {
            description.clear();
            name = CutNameToUtf8Bytes(name, kFileHeaderStringBytes, kKeptExtension);
        }
        else
            description = CutToUtf8Bytes(description, kFileHeaderStringBytes - nameBytes);
    }
    return fit;
}

bool EncodeFileHeader(const FileHeader& header, std::string& out)
{
    out.clear();
    out.reserve(SIZE_HEADER);
    PutLittleEndian(out, kFileBlobVersion, 2);
    PutLittleEndian(out, SIZE_HEADER, 4);
    PutString(out, header.mFileName);
    PutString(out, header.mDescription);
    PutLittleEndian(out, header.mFileSize, 4);
    // The fixed fields take 18 bytes, so strings of 581 bytes end at 599 and leave one filler
    // byte; 582 would reach 600 and are refused.
    if (out.size() >= SIZE_HEADER)
    {
        out.clear();
        return false;
    }
    out.resize(SIZE_HEADER, static_cast<char>(kFileHeaderFiller));
    return true;
}

HeaderRead DecodeFileHeader(const unsigned char* data, size_t size, FileHeader& header, uint16_t& version)
{
    version = 0;
    if (!data || size < SIZE_HEADER)
        return HeaderRead::Damaged;
    // Narrowing size to the header makes a string length that reaches into the chunks count as
    // damage, even when the caller's buffer goes on.
    size = SIZE_HEADER;
    version = static_cast<uint16_t>(GetLittleEndian(data, 2));
    if (version != kFileBlobVersion)
        return HeaderRead::OtherVersion;
    size_t pos = 6; // the stored header size is not used: the chunks always start at 600
    // Fields are collected in a local and moved out at the end, so the caller's header stays
    // untouched unless the result is Ok. version, by contrast, is set as soon as 600 bytes are
    // there.
    FileHeader read;
    if (!GetString(data, size, pos, read.mFileName) || !GetString(data, size, pos, read.mDescription) ||
        size - pos < 4)
        return HeaderRead::Damaged;
    read.mFileSize = GetLittleEndian(data + pos, 4);
    header = std::move(read);
    return HeaderRead::Ok;
}

void EncodeChunkHeader(const ChunkHeader& chunk, unsigned char out[SIZE_CHUNK_HEADER])
{
    // Least significant byte first: a full chunk's 524288 (0x80000) becomes 00 00 08 00.
    for (int i = 0; i < 4; ++i)
    {
        out[i] = static_cast<unsigned char>((chunk.mRawSize >> (8 * i)) & 0xFF);
        out[4 + i] = static_cast<unsigned char>((chunk.mCompressedSize >> (8 * i)) & 0xFF);
    }
}

ChunkHeader DecodeChunkHeader(const unsigned char in[SIZE_CHUNK_HEADER])
{
    ChunkHeader chunk;
    chunk.mRawSize = GetLittleEndian(in, 4);
    chunk.mCompressedSize = GetLittleEndian(in + 4, 4);
    return chunk;
}

const char* DescribeChunkFault(ChunkFault fault)
{
    switch (fault)
    {
    case ChunkFault::Ok:
        return "no fault";
    case ChunkFault::RawSizeZero:
        return "a chunk that holds no bytes";
    case ChunkFault::RawSizeTooLarge:
        // The sizes in these texts are written out and must be changed together with SIZE_CHUNK
        // and SIZE_COMPRESS_BUFFER.
        return "a chunk larger than 524288 bytes";
    case ChunkFault::CompressedSizeInvalid:
        return "a compressed size of 0 or above 529542 bytes";
    case ChunkFault::PastBlobEnd:
        return "a chunk that runs past the end of the stored data";
    case ChunkFault::PastFileSize:
        return "chunks that hold more bytes than the file's size";
    case ChunkFault::ShortOfFileSize:
        return "stored data that ends before the file's size is reached";
    case ChunkFault::InflateFailed:
        return "a chunk that does not decompress to its size";
    }
    return "an unknown fault";
}

ChunkFault CheckChunk(const ChunkHeader& chunk, uint64_t offset, uint64_t blobSize, uint64_t rawSoFar,
                      uint64_t fileSize)
{
    if (chunk.mRawSize == 0)
        return ChunkFault::RawSizeZero;
    if (chunk.mRawSize > SIZE_CHUNK)
        return ChunkFault::RawSizeTooLarge;
    if (chunk.mCompressedSize == 0 || chunk.mCompressedSize > SIZE_COMPRESS_BUFFER)
        return ChunkFault::CompressedSizeInvalid;
    // Testing offset first keeps the subtraction from wrapping. A chunk with C = 100 needs 108
    // bytes left; exactly 108 makes it the last one.
    if (offset > blobSize || blobSize - offset < SIZE_CHUNK_HEADER + uint64_t(chunk.mCompressedSize))
        return ChunkFault::PastBlobEnd;
    if (rawSoFar + chunk.mRawSize > fileSize)
        return ChunkFault::PastFileSize;
    return ChunkFault::Ok;
}

uint64_t ChunkCount(uint64_t fileSize)
{
    // Rounds up: 524288 bytes give 1 chunk, 524289 give 2 and an empty file gives 0.
    return (fileSize + SIZE_CHUNK - 1) / SIZE_CHUNK;
}

uint64_t StoredBlobSize(uint64_t compressedSize)
{
    return SIZE_HEADER + compressedSize;
}

bool FitsEngineBlobLimit(uint64_t compressedSize, uint64_t limit)
{
    const uint64_t blob = StoredBlobSize(compressedSize);
    // INT_MAX applies even when the caller passes a higher limit, matching the bound
    // ExpandChunksToFile puts on a blob it will read.
    return blob <= limit && blob <= static_cast<uint64_t>(INT_MAX);
}

int CompressChunk(const unsigned char* raw, uint32_t rawSize, unsigned char* out, uint32_t& compressedSize)
{
    // length goes in as the room in out and comes back as the size of the stream, so out must
    // really have SIZE_COMPRESS_BUFFER bytes.
    uLongf length = SIZE_COMPRESS_BUFFER;
    const int code = compress(out, &length, raw, rawSize);
    compressedSize = static_cast<uint32_t>(length);
    return code;
}

bool InflateChunk(const unsigned char* stream, uint32_t compressedSize, unsigned char* out, uint32_t rawSize,
                  int& zlibCode)
{
    uLongf length = rawSize;
    zlibCode = uncompress(out, &length, stream, compressedSize);
    // zlib also reports Z_OK for a stream that yields fewer bytes than there is room for, so the
    // length has to be compared too.
    return zlibCode == Z_OK && length == rawSize;
}

CompressOutcome CompressFileToChunks(int inFd, int outFd, uint64_t limit,
                                     const std::function<void(uint64_t bytesRead)>& progress,
                                     CompressTotals& totals)
{
    totals = CompressTotals();
    std::unique_ptr<unsigned char[]> in(new unsigned char[SIZE_CHUNK]);
    // The stream is compressed in behind a gap of 8 bytes; once its size is known the chunk header
    // fills the gap, and both go out in one piece.
    std::unique_ptr<unsigned char[]> out(new unsigned char[SIZE_CHUNK_HEADER + SIZE_COMPRESS_BUFFER]);
    for (;;)
    {
        const ssize_t n = ReadFull(inFd, in.get(), SIZE_CHUNK);
        if (n < 0)
            return CompressOutcome::ReadFailed;
        if (n == 0)
            break;
        totals.mFileSize += static_cast<uint64_t>(n);
        // The header keeps the size in 32 bits, so 4294967295 bytes is the last size that fits.
        if (totals.mFileSize >= kStoredFileLimit)
            return CompressOutcome::TooBig;
        if (progress)
            progress(totals.mFileSize);
        ChunkHeader chunk;
        chunk.mRawSize = static_cast<uint32_t>(n);
        const int code =
            CompressChunk(in.get(), chunk.mRawSize, out.get() + SIZE_CHUNK_HEADER, chunk.mCompressedSize);
        if (code != Z_OK)
        {
            totals.mZlibCode = code;
            return CompressOutcome::CompressFailed;
        }
        EncodeChunkHeader(chunk, out.get());
        totals.mCompressedSize += SIZE_CHUNK_HEADER + chunk.mCompressedSize;
        // Tested before the write, so a chunk that would break the limit never reaches outFd,
        // though totals already include it. Chunks written earlier stay there on this and other
        // failures.
        if (!FitsEngineBlobLimit(totals.mCompressedSize, limit))
            return CompressOutcome::TooBig;
        if (!WriteAll(outFd, out.get(), SIZE_CHUNK_HEADER + chunk.mCompressedSize))
            return CompressOutcome::WriteFailed;
        // A short chunk is the last one. A file that is an exact multiple of SIZE_CHUNK ends
        // through the n == 0 test on the next round instead.
        if (static_cast<size_t>(n) < SIZE_CHUNK)
            break;
    }
    return CompressOutcome::Ok;
}

ExpandOutcome ExpandChunksToFile(const BlobReader& read, uint64_t blobSize, uint64_t fileSize, int outFd,
                                 const std::function<void(uint64_t offset)>& progress)
{
    ExpandOutcome outcome;
    const auto fault = [&outcome](ChunkFault what, uint64_t at)
    {
        outcome.mResult = Result(ERR_COMPRESSION);
        outcome.mFault = what;
        outcome.mFaultOffset = at;
        return outcome;
    };
    // The upper bound also guarantees that the offsets cast to 32 bits below lose nothing.
    if (blobSize < SIZE_HEADER || blobSize > static_cast<uint64_t>(INT_MAX))
        return fault(ChunkFault::PastBlobEnd, 0);
    // Buffers sized by the layout's maxima, once: whatever a stored chunk claims, nothing is read or
    // inflated past them.
    std::unique_ptr<unsigned char[]> stream(new unsigned char[SIZE_COMPRESS_BUFFER]);
    std::unique_ptr<unsigned char[]> raw(new unsigned char[SIZE_CHUNK]);
    uint64_t offset = SIZE_HEADER;
    uint64_t rawSoFar = 0;
    while (offset < blobSize)
    {
        // With 1 to 7 bytes left there is no complete chunk header to read.
        if (blobSize - offset < SIZE_CHUNK_HEADER)
            return fault(ChunkFault::PastBlobEnd, offset);
        unsigned char head[SIZE_CHUNK_HEADER];
        outcome.mResult = read(head, SIZE_CHUNK_HEADER, static_cast<uint32_t>(offset));
        if (IsError(outcome.mResult))
            return outcome;
        const ChunkHeader chunk = DecodeChunkHeader(head);
        // This has to come before the stream is read: it is what keeps both stored sizes within
        // the two buffers and the read within the blob.
        const ChunkFault check = CheckChunk(chunk, offset, blobSize, rawSoFar, fileSize);
        if (check != ChunkFault::Ok)
            return fault(check, offset);
        outcome.mResult =
            read(stream.get(), chunk.mCompressedSize, static_cast<uint32_t>(offset + SIZE_CHUNK_HEADER));
        if (IsError(outcome.mResult))
            return outcome;
        if (!InflateChunk(stream.get(), chunk.mCompressedSize, raw.get(), chunk.mRawSize, outcome.mZlibCode))
            return fault(ChunkFault::InflateFailed, offset);
        // Chunks are written as they are expanded, before the total is known. When a later chunk
        // fails, outFd already holds the beginning of the file, so the caller must go by the
        // result and not by the file's presence.
        if (!WriteAll(outFd, raw.get(), chunk.mRawSize))
        {
            outcome.mResult = Result(ERR_FILE_WRITE);
            return outcome;
        }
        rawSoFar += chunk.mRawSize;
        offset += SIZE_CHUNK_HEADER + chunk.mCompressedSize;
        if (progress)
            progress(offset);
    }
    // CheckChunk has already ruled out too many bytes, so a difference here means too few. A blob
    // of 600 bytes with file size 0 skips the loop and passes.
    if (rawSoFar != fileSize)
        return fault(ChunkFault::ShortOfFileSize, offset);
    outcome.mResult = Result(RESULT_OK);
    return outcome;
}

} // namespace Korvel
