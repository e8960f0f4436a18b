// The stored form of a file item: the content blob that holds one user file. Plain C++ (no toolkit):
// the document streams through these functions, and the tests, the benchmark and the fuzz target call
// them directly.
//
// Integers little-endian; a string is a u32 byte count and that many bytes of UTF-8, no terminator.
//
// Header, SIZE_HEADER = 600 bytes at offset 0:
//
//     offset       size         field
//     0            2            u16 version: 1
//     2            4            u32 header size: 600 (written; readers ignore it)
//     6            4            u32 N1: bytes of the file name
//     10           N1           file name with extension, no folder
//     10+N1        4            u32 N2: bytes of the description
//     14+N1        N2           description
//     14+N1+N2     4            u32 size of the file in bytes
//     18+N1+N2     582-N1-N2    filler, every byte 0xAD, at least one (so N1 + N2 <= 581)
//
// Chunks from offset 600 to the end of the blob, one after another, no gap, no end marker:
//
//     offset  size  field
//     0       4     u32 R: bytes of the file in this chunk, 1 to SIZE_CHUNK = 524,288
//     4       4     u32 C: bytes of the zlib stream, at most SIZE_COMPRESS_BUFFER = 529,542
//     8       C     the R bytes as one stream of zlib's compress() at the default level
//
// Every chunk but the last holds SIZE_CHUNK bytes; an empty file has no chunk (the blob is the header
// alone). The blob is 600 + the sum of 8 + C bytes; the header's size is the sum of the R. A stored
// file is smaller than 4 GiB, and the whole blob must stay within the engine's blob limit.
//
// Example: "report.pdf", description "Q3", 5 bytes long: 01 00 | 58 02 00 00 | 0A 00 00 00 "report.pdf"
// | 02 00 00 00 "Q3" | 05 00 00 00 | 570 bytes of AD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "results.h"

namespace Korvel
{

constexpr uint32_t SIZE_HEADER = 600;
constexpr uint32_t SIZE_CHUNK = 524288;
// 1.01 x SIZE_CHUNK + 12, truncated: what zlib's compress() may need for a chunk at worst.
constexpr uint32_t SIZE_COMPRESS_BUFFER = 529542;
constexpr uint32_t SIZE_CHUNK_HEADER = 8;
// Characters of name and description together.
constexpr size_t sizeFilenameAndDescription = 558;
// Bytes of name and description together that leave room for one filler byte.
constexpr size_t kFileHeaderStringBytes = 581;
constexpr uint16_t kFileBlobVersion = 1;
constexpr unsigned char kFileHeaderFiller = 0xAD;
// The largest file a header can describe is one byte below this.
constexpr uint64_t kStoredFileLimit = uint64_t(1) << 32;
// The database engine refuses a blob above this many bytes.
constexpr uint64_t kEngineBlobLimit = 1000000000;

struct FileHeader
{
    std::wstring mFileName;
    std::wstring mDescription;
    uint32_t mFileSize = 0;
};

// What FitNameAndDescription cut, for the log.
struct HeaderFit
{
    bool mNameCut = false;        // the name was longer than 558 characters; the description emptied
    bool mDescriptionCut = false; // name and description were longer than 558 characters together
    bool mBytesCut = false;       // the result still took more than 581 bytes of UTF-8
};

// Fits name and description into the header: a name over 558 characters keeps its first 558 and the
// description goes; else a description that makes them longer than 558 together keeps its first
// characters up to that. When the two then still take more than 581 bytes as UTF-8 (letters beyond
// ASCII take several), the description is shortened first, then the name (keeping a short
// extension), each at a character boundary. Afterwards EncodeFileHeader always succeeds.
HeaderFit FitNameAndDescription(std::wstring& name, std::wstring& description);

// The 600 header bytes; false (out empty) when name and description take more than 581 bytes.
bool EncodeFileHeader(const FileHeader& header, std::string& out);

enum class HeaderRead
{
    Ok,
    OtherVersion, // the version is not 1; version holds it
    Damaged,      // fewer than 600 bytes, or a string that runs past them
};
// Reads a header from the first 600 bytes at data (size is how many there are); never past them.
HeaderRead DecodeFileHeader(const unsigned char* data, size_t size, FileHeader& header, uint16_t& version);

struct ChunkHeader
{
    uint32_t mRawSize = 0;
    uint32_t mCompressedSize = 0;
};
void EncodeChunkHeader(const ChunkHeader& chunk, unsigned char out[SIZE_CHUNK_HEADER]);
ChunkHeader DecodeChunkHeader(const unsigned char in[SIZE_CHUNK_HEADER]);

// How a stored chunk fails the layout; Ok when it may be read.
enum class ChunkFault
{
    Ok,
    RawSizeZero,
    RawSizeTooLarge,       // R above SIZE_CHUNK
    CompressedSizeInvalid, // C is 0 or above SIZE_COMPRESS_BUFFER
    PastBlobEnd,           // the chunk's bytes run past the end of the blob
    PastFileSize,          // the chunks hold more bytes than the header's size
    ShortOfFileSize,       // the blob ends before the chunks hold the header's size
    InflateFailed,         // the stream does not inflate, or not to exactly R bytes
};
const char* DescribeChunkFault(ChunkFault fault);
// The chunk at offset of a blob of blobSize bytes, after chunks that held rawSoFar bytes of a file of
// fileSize bytes.
ChunkFault CheckChunk(const ChunkHeader& chunk, uint64_t offset, uint64_t blobSize, uint64_t rawSoFar,
                      uint64_t fileSize);

// The number of chunks and the blob's size for a file of fileSize bytes whose chunks compress to
// compressedSize bytes in all (chunk headers included).
uint64_t ChunkCount(uint64_t fileSize);
uint64_t StoredBlobSize(uint64_t compressedSize);
// True when a blob of that many chunk bytes stays within the engine's limit (and an int offset).
bool FitsEngineBlobLimit(uint64_t compressedSize, uint64_t limit = kEngineBlobLimit);

// Compresses one chunk (1 to SIZE_CHUNK bytes) with compress() at the default level into out, which
// holds SIZE_COMPRESS_BUFFER bytes; zlib's code (Z_OK when it worked) and the stream's size.
int CompressChunk(const unsigned char* raw, uint32_t rawSize, unsigned char* out, uint32_t& compressedSize);
// Inflates one chunk into out (rawSize bytes of room); false unless it gives exactly rawSize bytes.
bool InflateChunk(const unsigned char* stream, uint32_t compressedSize, unsigned char* out, uint32_t rawSize,
                  int& zlibCode);

// ---- streaming a whole file; bounded memory: one chunk in, one chunk out ----

enum class CompressOutcome
{
    Ok,
    ReadFailed,     // the file could not be read
    WriteFailed,    // the chunk file could not be written
    CompressFailed, // zlib reported an error (zlibCode)
    TooBig,         // the file reached 4 GiB, or its chunks the blob limit
};
struct CompressTotals
{
    uint64_t mFileSize = 0;
    uint64_t mCompressedSize = 0;
    int mZlibCode = 0;
};
// Reads inFd to its end and appends the chunks (headers and streams) to outFd. progress, when set, is
// told the bytes read so far after each read, before the chunk is compressed. Stops with TooBig as soon
// as the chunks would not fit a blob of limit bytes.
CompressOutcome CompressFileToChunks(int inFd, int outFd, uint64_t limit,
                                     const std::function<void(uint64_t bytesRead)>& progress,
                                     CompressTotals& totals);

// Reads count bytes at offset of the stored blob; the back end's failure unchanged.
using BlobReader = std::function<Result(void* buffer, uint32_t count, uint32_t offset)>;

struct ExpandOutcome
{
    Result mResult; // 0; the reader's failure; 1064 for a failed write; 1068 for a fault
    ChunkFault mFault = ChunkFault::Ok;
    uint64_t mFaultOffset = 0; // where the faulty chunk starts
    int mZlibCode = 0;
};
// Writes the file held by the chunks of a blob of blobSize bytes (header included) to outFd, checking
// each chunk before it is read and the total against fileSize. progress, when set, is told the
// offset after each chunk that was written.
ExpandOutcome ExpandChunksToFile(const BlobReader& read, uint64_t blobSize, uint64_t fileSize, int outFd,
                                 const std::function<void(uint64_t offset)>& progress);

} // namespace Korvel
