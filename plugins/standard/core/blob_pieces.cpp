/*
 * Serves ranges of an open blob through one range check and one read loop. Read fills the caller's
 * buffer, while Piece and ForEachPiece go through Read into one shared buffer, which grows on
 * demand until Release drops it.
 */
#include "blob_pieces.h"

#include <algorithm>

#include "i_incremental_blob.h"

namespace Korvel
{

// A negative size counts as 0, so every range is refused; a limit of 0 becomes 1, since a step of
// 0 would keep Read's loop from advancing.
CBlobPieceReader::CBlobPieceReader(IIncrementalBlob& blob, size_t pieceLimit)
    : mBlob(blob), mSize(static_cast<size_t>(std::max(blob.GetBlobSize(), 0))),
      mPieceLimit(std::max<size_t>(pieceLimit, 1))
{
}

Result CBlobPieceReader::CheckRange(size_t offset, size_t count) const
{
    if (count == 0)
        return Result(ERR_ARGUMENT);
    // Subtracting avoids a sum that could wrap: with mSize 100, offset 90 and count 20, 20 > 10
    // refuses the range.
    if (offset > mSize || count > mSize - offset)
        return Result(ERR_ENGINE);
    return Result(RESULT_OK);
}

Result CBlobPieceReader::Read(void* buffer, size_t count, size_t offset)
{
    if (!buffer)
        return Result(ERR_POINTER);
    const Result range = CheckRange(offset, count);
    if (IsError(range))
        return range;
    unsigned char* into = static_cast<unsigned char*>(buffer);
    for (size_t done = 0; done < count;)
    {
        const size_t n = std::min(mPieceLimit, count - done);
        const Result read = mBlob.Read(into + done, static_cast<int>(n), static_cast<int>(offset + done));
        if (IsError(read))
            return read;
        done += n;
    }
    return Result(RESULT_OK);
}

const unsigned char* CBlobPieceReader::Piece(size_t offset, size_t count)
{
    if (IsError(CheckRange(offset, count)))
        return nullptr;
    // Growing may move the buffer, which ends the life of a pointer returned earlier.
    if (mBuffer.size() < count)
        mBuffer.resize(count);
    return IsError(Read(mBuffer.data(), count, offset)) ? nullptr : mBuffer.data();
}

Result
CBlobPieceReader::ForEachPiece(size_t offset, size_t count, size_t pieceSize,
                               const std::function<Result(const unsigned char* data, size_t size)>& take)
{
    const Result range = CheckRange(offset, count);
    if (IsError(range))
        return range;
    pieceSize = std::max<size_t>(pieceSize, 1);
    // take sees this buffer directly, so it must not call Piece, ForEachPiece or Release on the
    // same reader while using the data.
    if (mBuffer.size() < std::min(pieceSize, count))
        mBuffer.resize(std::min(pieceSize, count));
    for (size_t done = 0; done < count;)
    {
        const size_t n = std::min(pieceSize, count - done);
        const Result read = Read(mBuffer.data(), n, offset + done);
        if (IsError(read))
            return read;
        const Result taken = take(mBuffer.data(), n);
        if (IsError(taken))
            return taken;
        done += n;
    }
    return Result(RESULT_OK);
}

void CBlobPieceReader::Release()
{
    // Assigning a fresh vector frees the capacity, which clear() would keep.
    mBuffer = std::vector<unsigned char>();
}

} // namespace Korvel
