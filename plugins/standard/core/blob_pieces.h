// Reading an item's stored blob a range at a time, as the documents of chunked blobs (files, e-mails,
// web pages) do: every range is checked against the blob's size before the back end is asked, so a
// damaged header that declares more than the blob holds never reaches the engine, and a long range is read
// in pieces of a bounded size.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "results.h"

namespace Korvel
{

class IIncrementalBlob;

// The largest single read asked of the back end.
constexpr size_t kBlobPieceLimit = size_t(1) << 20;

class CBlobPieceReader
{
public:
    // blob is open for reading; its size is taken now (0 for a closed blob).
    explicit CBlobPieceReader(IIncrementalBlob& blob, size_t pieceLimit = kBlobPieceLimit);

    size_t Size() const { return mSize; }

    // count bytes at offset into buffer, in pieces of at most the limit; the first failure of the back end
    // unchanged. ERR_ARGUMENT for a count of 0 and ERR_ENGINE for a range past the end, as the back end
    // answers them, without asking it.
    Result Read(void* buffer, size_t count, size_t offset);

    // count bytes at offset, in a buffer of the reader's own that stays valid until the next call; null for
    // a count of 0, a range past the end, or a failed read.
    const unsigned char* Piece(size_t offset, size_t count);

    // Hands the bytes from offset on, count of them, to take in pieces of at most pieceSize bytes; stops at
    // the first failure, of the back end or of take, and returns it. Errors of the range as for Read.
    Result ForEachPiece(size_t offset, size_t count, size_t pieceSize,
                        const std::function<Result(const unsigned char* data, size_t size)>& take);

    // Gives the buffer's memory back.
    void Release();

private:
    Result CheckRange(size_t offset, size_t count) const;

    IIncrementalBlob& mBlob;
    size_t mSize;
    size_t mPieceLimit;
    std::vector<unsigned char> mBuffer;
};

} // namespace Korvel
