// The stored form of e-mail items, little-endian:
//
//     u16 version (1), u32 n, n bytes of the subject in UTF-8,
//     chunks: u32 R (raw length, 1 to 65,536), u32 C (compressed length), C bytes of zlib's compress
//             output that inflate to exactly R bytes,
//     the end mark: R = 0 and C = 0.
//
// The raw bytes of the chunks, in order, are the whole MIME message. A blob holds at most 99,999 chunks;
// bytes after the end mark are not read. The reader refuses every blob that does not keep to this
// (a chunk larger than the writer makes, one that runs past the blob, one that inflates to another
// length, a missing end mark, too many chunks) without reading past the blob's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Korvel
{

constexpr uint16_t kEmailBlobVersion = 1;
constexpr uint32_t kEmailChunkRaw = 65536;
// The headers a reader takes at most (the end mark included), and the reads a writer makes at most.
constexpr uint32_t kEmailChunkCountLimit = 100000;

// A progress report: percent 0 to 100.
using BlobProgress = std::function<void(int percent)>;

// The version and the subject; the chunks follow at offset.
void EncodeEmailHeader(const std::string& subjectUtf8, std::string& out);

enum class EmailHeaderRead
{
    Ok,
    OtherVersion, // version holds what the blob says
    Damaged,      // shorter than its header says
};
EmailHeaderRead DecodeEmailHeader(const unsigned char* data, size_t size, uint16_t& version,
                                  std::string& subjectUtf8, size_t& offset);

// Appends the chunks of message and the end mark to out. False, with out as it was, for an empty
// message ("stream_size zero"), a message that needs more chunks than a blob holds, or a zlib failure;
// why says which.
bool CompressStream(const std::string& message, std::string& out, const BlobProgress& progress,
                    std::string& why);

// Reads the chunks from data[offset] up to and including the end mark into message (replaced). False
// with why set for a damaged blob; message is then empty.
bool DecompressStream(const unsigned char* data, size_t size, size_t offset, std::string& message,
                      const BlobProgress& progress, std::string& why);

// A blob of size bytes read piece by piece: count bytes from offset, valid until the next call; null when
// they cannot be read. The reader asks only for ranges inside the blob.
using BlobPieces = std::function<const unsigned char*(size_t offset, size_t count)>;
// The final buffer of a message of length bytes; null when the memory cannot be had.
using MessageAllocator = std::function<char*(size_t length)>;

// DecompressStream for a blob read piece by piece, inflating straight into the buffer that allocate
// gives for the length the chunk headers add up to, so that neither the compressed blob nor the message
// is held twice; the chunks of a large blob are inflated on a few threads while pieces and progress stay
// on the calling thread. Refuses what DecompressStream refuses, for the same reason (a failed read too);
// length is the message's length when true.
bool DecompressPieces(const BlobPieces& pieces, size_t size, size_t offset, const MessageAllocator& allocate,
                      size_t& length, const BlobProgress& progress, std::string& why);

} // namespace Korvel
