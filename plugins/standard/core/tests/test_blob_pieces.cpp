// The documents' blob reader on a blob that records what it was asked: ranges are read in bounded pieces,
// a range past the end never reaches the back end, and a read that fails midway stops the reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "blob_pieces.h"
#include "email_blob.h"
#include "i_incremental_blob.h"
#include "little_endian.h"

using namespace Korvel;

namespace
{

// A blob of bytes in memory that answers as the back end does, records each read and, like a row changed
// under it, fails every read from failFrom on.
class CMemoryBlob : public IIncrementalBlob
{
public:
    explicit CMemoryBlob(std::string bytes) : mBytes(std::move(bytes)) {}
    Result Read(void* buffer, int count, int offset) override
    {
        // Recorded before the checks, so a request that the blob refuses still shows in the list;
        // the tests can thus tell a range stopped by the reader from one that reached the back
        // end.
        mReads.emplace_back(offset, count);
        if (count <= 0)
            return Result(ERR_ARGUMENT);
        // A read fails when its end passes mFailFrom, even if it starts below it. A read that ends
        // exactly there still succeeds.
        if (offset < 0 || static_cast<size_t>(offset) + count > mBytes.size() || offset + count > mFailFrom)
            return Result(ERR_ENGINE);
        std::memcpy(buffer, mBytes.data() + offset, static_cast<size_t>(count));
        return Result(RESULT_OK);
    }
    Result Write(const void*, int, int) override { return Result(ERR_ENGINE); }
    Result Close() override { return Result(RESULT_OK); }
    int GetBlobSize() override { return static_cast<int>(mBytes.size()); }
    void Delete() override {}

    std::string mBytes;
    // Far above the blob sizes used here, so no read fails for this reason until a test lowers it.
    int mFailFrom = 1 << 30;
    std::vector<std::pair<int, int>> mReads;
};

// The step of 7 is odd, so the values 3, 10, 17 and on repeat only after 256 bytes; a piece copied
// from or to the wrong place therefore shows in the comparison.
std::string Counting(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

// One range to read and the outcome expected of it. An empty reads list is a claim of its own: the
// reader must refuse the range before it asks the blob.
struct RangeCase
{
    const char* name;
    size_t blobSize;
    size_t pieceLimit;
    size_t offset;
    size_t count;
    int32_t result;
    std::vector<std::pair<int, int>> reads; // what the back end is asked, in order
};

void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class BlobPieceRead : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(BlobPieceRead, AsksTheBackEndOnlyForBoundedPiecesInsideTheBlob)
{
    const RangeCase& c = GetParam();
    CMemoryBlob blob(Counting(c.blobSize));
    CBlobPieceReader reader(blob, c.pieceLimit);
    EXPECT_EQ(reader.Size(), c.blobSize);
    // Room for what a refused range could claim of the blob at most, and one guard byte.
    std::string out(std::min(c.count, c.blobSize) + 1, '\x55');
    EXPECT_EQ(reader.Read(out.data(), c.count, c.offset).mResult, c.result);
    EXPECT_EQ(blob.mReads, c.reads);
    if (c.result == RESULT_OK)
    {
        EXPECT_EQ(out.substr(0, c.count), blob.mBytes.substr(c.offset, c.count));
    }
    EXPECT_EQ(out.back(), '\x55') << "nothing is written past the range";

    // The same range through the reader's own buffer.
    blob.mReads.clear();
    const unsigned char* piece = reader.Piece(c.offset, c.count);
    EXPECT_EQ(piece != nullptr, c.result == RESULT_OK);
    EXPECT_EQ(blob.mReads, c.reads);
    if (piece)
    {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece), c.count),
                  blob.mBytes.substr(c.offset, c.count));
    }
}

// Each row gives name, blob size, piece limit, offset, count, result and reads. In the third, 90
// bytes from offset 4 split into 32, 32 and 26 and end at 94, inside the 100. In the wrap-around
// row, 50 plus size_t(-40) comes to 10, so a check on the sum alone would let the range through. A
// count of 0 must be refused by the reader itself, since no read is expected.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BlobPieceRead,
    ::testing::Values(
        RangeCase{"OnePiece", 100, 64, 10, 20, RESULT_OK, {{10, 20}}},
        RangeCase{"ExactlyTheLimit", 100, 32, 0, 32, RESULT_OK, {{0, 32}}},
        RangeCase{"SeveralPiecesAndAShortLast", 100, 32, 4, 90, RESULT_OK, {{4, 32}, {36, 32}, {68, 26}}},
        RangeCase{"TheWholeBlob", 96, 32, 0, 96, RESULT_OK, {{0, 32}, {32, 32}, {64, 32}}},
        RangeCase{"TheLastByte", 100, 32, 99, 1, RESULT_OK, {{99, 1}}},
        RangeCase{"OneBytePastTheEnd", 100, 32, 90, 11, ERR_ENGINE, {}},
        RangeCase{"StartingPastTheEnd", 100, 32, 101, 1, ERR_ENGINE, {}},
        RangeCase{"ACountThatWouldWrapAround", 100, 32, 50, size_t(-40), ERR_ENGINE, {}},
        RangeCase{"Nothing", 100, 32, 0, 0, ERR_ARGUMENT, {}},
        RangeCase{"AnEmptyBlob", 0, 32, 0, 1, ERR_ENGINE, {}}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

// Reads that end past byte 70 fail. In pieces of 32 the third would end at 96, and the fourth must
// not be asked for. In pieces of 30 the third would end at 90, which leaves 60 bytes handed on.
TEST(BlobPieceReader, ACutBlobStopsTheReadingAtTheFailedPieceWithTheBackEndsFailure)
{
    CMemoryBlob blob(Counting(100));
    blob.mFailFrom = 70;
    CBlobPieceReader reader(blob, 32);
    std::string out(100, '\0');
    EXPECT_EQ(reader.Read(out.data(), 100, 0).mResult, ERR_ENGINE);
    EXPECT_EQ(blob.mReads, (std::vector<std::pair<int, int>>{{0, 32}, {32, 32}, {64, 32}}));

    blob.mReads.clear();
    std::string taken;
    const Result copied = reader.ForEachPiece(0, 100, 30,
                                              [&](const unsigned char* data, size_t n)
                                              {
                                                  taken.append(reinterpret_cast<const char*>(data), n);
                                                  return Result(RESULT_OK);
                                              });
    EXPECT_EQ(copied.mResult, ERR_ENGINE);
    EXPECT_EQ(taken, blob.mBytes.substr(0, 60)) << "only the pieces read whole are handed on";
    EXPECT_EQ(blob.mReads, (std::vector<std::pair<int, int>>{{0, 30}, {30, 30}, {60, 30}}));
}

TEST(BlobPieceReader, HandsEveryPieceOnInOrderAndStopsAtTheFirstRefusal)
{
    CMemoryBlob blob(Counting(1000));
    CBlobPieceReader reader(blob);
    std::string taken;
    EXPECT_EQ(reader
                  .ForEachPiece(3, 997, 256,
                                [&](const unsigned char* data, size_t n)
                                {
                                    taken.append(reinterpret_cast<const char*>(data), n);
                                    return Result(RESULT_OK);
                                })
                  .mResult,
              RESULT_OK);
    EXPECT_EQ(taken, blob.mBytes.substr(3));
    // From offset 3, 997 bytes in pieces of 256 make three full pieces and one of 229, hence four
    // reads.
    EXPECT_EQ(blob.mReads.size(), 4u);

    // The handler refuses on its second call; its own ERR_TEMP_FILE must come back unchanged, and
    // the eight pieces left must not reach it.
    int calls = 0;
    EXPECT_EQ(reader
                  .ForEachPiece(0, 1000, 100,
                                [&](const unsigned char*, size_t)
                                { return Result(++calls == 2 ? ERR_TEMP_FILE : RESULT_OK); })
                  .mResult,
              ERR_TEMP_FILE);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(
        reader.ForEachPiece(990, 11, 100, [&](const unsigned char*, size_t) { return Result(RESULT_OK); })
            .mResult,
        ERR_ENGINE);
}

// An e-mail blob read chunk by chunk through the reader: whole, it gives the message back; a chunk header
// that declares more than the blob holds is refused without a read past the end.
TEST(BlobPieceReader, AChunkedMessageReadsBackAndAnOverrunningChunkIsRefused)
{
    std::string message;
    for (int i = 0; i < 5000; ++i)
        message += "Line " + std::to_string(i) + " of the message\r\n";
    std::string stored;
    EncodeEmailHeader("Subject", stored);
    // The compressed stream is appended after the header, so this size is where decoding has to
    // start.
    const size_t offset = stored.size();
    std::string why;
    ASSERT_TRUE(CompressStream(message, stored, nullptr, why)) << why;

    // Decodes through a fresh reader and gives an empty text on failure. The first callback
    // supplies stored bytes by position, the second sizes the buffer and returns its storage; only
    // the first length bytes count as the message. The recorded reads are then checked to end
    // inside the blob, also when decoding fails.
    const auto decode = [&](CMemoryBlob& blob, std::string& out)
    {
        CBlobPieceReader reader(blob);
        std::string buffer;
        size_t length = 0;
        const bool ok = DecompressPieces([&](size_t at, size_t count) { return reader.Piece(at, count); },
                                         reader.Size(), offset,
                                         [&](size_t bytes)
                                         {
                                             buffer.assign(bytes, '\0');
                                             return buffer.data();
                                         },
                                         length, nullptr, why);
        out = ok ? buffer.substr(0, length) : std::string();
        for (const auto& read : blob.mReads)
            EXPECT_LE(static_cast<size_t>(read.first + read.second), blob.mBytes.size());
        return ok;
    };

    CMemoryBlob whole(stored);
    std::string out;
    ASSERT_TRUE(decode(whole, out)) << why;
    EXPECT_EQ(out, message);

    std::string overrun = stored;
    // The four bytes at offset + 4 hold the first chunk's compressed size. Adding the length of
    // the whole blob makes the claim larger than what is there, and replacing four bytes with four
    // leaves the rest in place.
    const uint32_t compressed =
        GetLittleEndian(reinterpret_cast<const unsigned char*>(overrun.data()) + offset + 4, 4);
    std::string size;
    PutLittleEndian(size, compressed + static_cast<uint32_t>(overrun.size()), 4);
    overrun.replace(offset + 4, 4, size);
    CMemoryBlob damaged(overrun);
    EXPECT_FALSE(decode(damaged, out));
    EXPECT_TRUE(out.empty());

    // Half the length leaves the stream incomplete, and decoding must fail rather than return the
    // part that could be read.
    CMemoryBlob cut(stored.substr(0, stored.size() / 2));
    EXPECT_FALSE(decode(cut, out));
}

} // namespace
