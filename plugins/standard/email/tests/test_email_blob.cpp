// The stored form of e-mail items: golden bytes both ways, the chunk boundaries, and every damaged form
// refused without reading past the blob.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include <zlib.h>

#include "email_blob.h"
#include "little_endian.h"

using namespace Korvel;

namespace
{

std::string Compressed(const std::string& raw)
{
    uLongf size = compressBound(raw.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
             raw.size());
    out.resize(size);
    return out;
}

std::string Chunk(uint32_t raw, const std::string& data)
{
    std::string out;
    PutLittleEndian(out, raw, 4);
    PutLittleEndian(out, static_cast<uint32_t>(data.size()), 4);
    return out + data;
}

const std::string kEnd(8, '\0');

bool Decode(const std::string& blob, std::string& subject, std::string& message, std::string& why)
{
    uint16_t version = 0;
    size_t offset = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(blob.data());
    if (DecodeEmailHeader(data, blob.size(), version, subject, offset) != EmailHeaderRead::Ok)
        return false;
    return DecompressStream(data, blob.size(), offset, message, nullptr, why);
}

} // namespace

TEST(EmailBlob, GoldenBytesBothWays)
{
    const std::string message = "Subject: x\r\n\r\nhi\r\n";
    std::string blob;
    EncodeEmailHeader("S\xC3\xBC", blob);
    std::string why;
    ASSERT_TRUE(CompressStream(message, blob, nullptr, why));
    const std::string golden = std::string("\x01\x00\x03\x00\x00\x00S\xC3\xBC", 9) +
                               Chunk(static_cast<uint32_t>(message.size()), Compressed(message)) + kEnd;
    EXPECT_EQ(blob, golden);

    std::string subject, read;
    ASSERT_TRUE(Decode(golden + "trailing bytes are not read", subject, read, why));
    EXPECT_EQ(subject, "S\xC3\xBC");
    EXPECT_EQ(read, message);
}

TEST(EmailBlob, ChunksHoldAtMost65536Bytes)
{
    for (const size_t size : {size_t(65536), size_t(65537)})
    {
        std::string message(size, 'a');
        message.back() = 'z';
        std::string chunks, why;
        ASSERT_TRUE(CompressStream(message, chunks, nullptr, why));
        const auto* data = reinterpret_cast<const unsigned char*>(chunks.data());
        EXPECT_EQ(GetLittleEndian(data, 4), 65536u);
        size_t pos = 8 + GetLittleEndian(data + 4, 4);
        if (size == 65537)
        {
            EXPECT_EQ(GetLittleEndian(data + pos, 4), 1u);
            pos += 8 + GetLittleEndian(data + pos + 4, 4);
        }
        EXPECT_EQ(chunks.substr(pos), kEnd) << size;
        std::string back;
        ASSERT_TRUE(DecompressStream(data, chunks.size(), 0, back, nullptr, why));
        EXPECT_EQ(back, message);
    }
}

TEST(EmailBlob, AnEmptyMessageIsNotStored)
{
    std::string out = "kept", why;
    EXPECT_FALSE(CompressStream("", out, nullptr, why));
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(why, "stream_size zero");
}

TEST(EmailBlob, HeaderAndEndMarkAloneIsAnEmptyMessage)
{
    std::string subject, message, why;
    EXPECT_TRUE(Decode(std::string("\x01\x00\x00\x00\x00\x00", 6) + kEnd, subject, message, why));
    EXPECT_EQ(message, "");
}

TEST(EmailBlob, OtherVersionsAndShortHeaders)
{
    uint16_t version = 0;
    std::string subject;
    size_t offset = 0;
    const std::string v2("\x02\x00\x00\x00\x00\x00", 6);
    EXPECT_EQ(DecodeEmailHeader(reinterpret_cast<const unsigned char*>(v2.data()), v2.size(), version,
                                subject, offset),
              EmailHeaderRead::OtherVersion);
    EXPECT_EQ(version, 2);
    const std::string longSubject("\x01\x00\xFF\xFF\xFF\xFF"
                                  "abc",
                                  9);
    EXPECT_EQ(DecodeEmailHeader(reinterpret_cast<const unsigned char*>(longSubject.data()),
                                longSubject.size(), version, subject, offset),
              EmailHeaderRead::Damaged);
    EXPECT_EQ(DecodeEmailHeader(reinterpret_cast<const unsigned char*>("\x01"), 1, version, subject, offset),
              EmailHeaderRead::Damaged);
}

struct DamagedCase
{
    const char* name;
    std::string chunks;
};

class EmailBlobDamaged : public ::testing::TestWithParam<DamagedCase>
{
};

TEST_P(EmailBlobDamaged, IsRefused)
{
    // Each blob lies in a buffer of its own exact size: the sanitizers catch a read past it.
    const std::string& chunks = GetParam().chunks;
    std::vector<unsigned char> exact(chunks.begin(), chunks.end());
    std::string message, why;
    EXPECT_FALSE(DecompressStream(exact.data(), exact.size(), 0, message, nullptr, why));
    EXPECT_TRUE(message.empty());
    EXPECT_FALSE(why.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, EmailBlobDamaged,
    ::testing::Values(DamagedCase{"RawZeroWithData", Chunk(0, "abcde") + kEnd},
                      DamagedCase{"NoEndMark", Chunk(2, Compressed("hi"))},
                      DamagedCase{"CutInsideAHeader", Chunk(2, Compressed("hi")) + std::string(5, '\0')},
                      DamagedCase{"CompressedRunsPastTheBlob", Chunk(2, Compressed("hi")).substr(0, 10)},
                      DamagedCase{"InflatesShorter", Chunk(3, Compressed("hi")) + kEnd},
                      DamagedCase{"InflatesLonger", Chunk(1, Compressed("hi")) + kEnd},
                      DamagedCase{"NotZlib", Chunk(2, "xx") + kEnd},
                      DamagedCase{"RawLargerThanAChunk",
                                  Chunk(65537, Compressed(std::string(65537, 'a'))) + kEnd},
                      DamagedCase{"HugeRawLength", Chunk(0xFFFFFFFFu, "x") + kEnd}, DamagedCase{"Empty", ""}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

// The message is allocated once from the chunks' headers; headers that claim more than their chunks can
// inflate to (here 1,000 chunks of one byte, each said to give 65,536) never make it allocate that much.
TEST(EmailBlob, DamagedHeadersNeverAllocateMoreThanTheBlobCanHold)
{
    std::string chunks;
    for (int i = 0; i < 1000; ++i)
        chunks += Chunk(65536, "x");
    chunks += kEnd;
    std::string message, why;
    EXPECT_FALSE(DecompressStream(reinterpret_cast<const unsigned char*>(chunks.data()), chunks.size(), 0, message,
                                  nullptr, why));
    EXPECT_LT(message.capacity(), chunks.size() * 1032);
}

TEST(EmailBlob, TooManyChunksAreRefused)
{
    // 100,000 chunks of one byte before the end mark: one more header than a blob may hold.
    const std::string one = Chunk(1, Compressed("a"));
    std::string chunks;
    for (int i = 0; i < 99999; ++i)
        chunks += one;
    std::string message, why;
    const std::string full = chunks + kEnd;
    ASSERT_TRUE(DecompressStream(reinterpret_cast<const unsigned char*>(full.data()), full.size(), 0, message,
                                 nullptr, why));
    EXPECT_EQ(message.size(), 99999u);
    chunks += one + kEnd;
    EXPECT_FALSE(DecompressStream(reinterpret_cast<const unsigned char*>(chunks.data()), chunks.size(), 0,
                                  message, nullptr, why));
    EXPECT_EQ(why, "Possibly infinite loop");
}

TEST(EmailBlob, ProgressRunsFrom0To100)
{
    const std::string message(200000, 'q');
    std::vector<int> reports;
    std::string chunks, why;
    ASSERT_TRUE(CompressStream(
        message, chunks, [&](int p) { reports.push_back(p); }, why));
    EXPECT_EQ(reports.front(), 0);
    EXPECT_EQ(reports.back(), 100);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
}

namespace
{

// A message of n full chunks and a short one, each chunk's bytes its own, as CompressStream stores it.
std::string ManyChunks(int n, std::string* message = nullptr)
{
    std::string raw;
    for (int i = 0; i <= n; ++i)
        raw += std::string(i < n ? 65536 : 123, static_cast<char>('a' + i % 26));
    std::string chunks, why;
    CompressStream(raw, chunks, nullptr, why);
    if (message)
        *message = raw;
    return chunks;
}

struct Replacement
{
    size_t mIndex;
    std::string mCompressed;
    uint32_t mRaw; // 0: the chunk's own
};

// The chunks of ManyChunks(12) with the compressed bytes of some chunks replaced (so that the headers
// still add up and the damage shows only when such a chunk is inflated).
std::string DamagedChunks(const std::vector<Replacement>& replacements)
{
    const std::string chunks = ManyChunks(12);
    std::string out;
    size_t pos = 0;
    for (size_t i = 0; pos + 8 <= chunks.size(); ++i)
    {
        const auto* at = reinterpret_cast<const unsigned char*>(chunks.data() + pos);
        const uint32_t chunkRaw = GetLittleEndian(at, 4);
        const uint32_t compressed = GetLittleEndian(at + 4, 4);
        if (chunkRaw == 0)
            break;
        const auto replaced = std::find_if(replacements.begin(), replacements.end(),
                                           [i](const Replacement& r) { return r.mIndex == i; });
        if (replaced != replacements.end())
            out += Chunk(replaced->mRaw ? replaced->mRaw : chunkRaw, replaced->mCompressed);
        else
            out += chunks.substr(pos, 8 + compressed);
        pos += 8 + compressed;
    }
    return out + kEnd;
}

struct PiecesCase
{
    const char* name;
    std::string chunks;
};

void PrintTo(const PiecesCase& c, std::ostream* out)
{
    *out << c.name;
}

class EmailBlobPieces : public ::testing::TestWithParam<PiecesCase>
{
};

} // namespace

// Reading piece by piece (as Load does from the database, inflating on several threads for a large
// message) comes to the very outcome of reading the whole blob: the same message or the same refusal for
// the same reason, and no piece asked for outside the blob.
TEST_P(EmailBlobPieces, AgreesWithTheWholeBlobReader)
{
    const std::string& chunks = GetParam().chunks;
    std::vector<unsigned char> exact(chunks.begin(), chunks.end());
    std::string whole, wholeWhy;
    const bool wholeOk = DecompressStream(exact.data(), exact.size(), 0, whole, nullptr, wholeWhy);

    std::vector<unsigned char> piece;
    bool outside = false;
    const BlobPieces pieces = [&](size_t at, size_t count) -> const unsigned char*
    {
        if (count == 0 || at > exact.size() || count > exact.size() - at)
        {
            outside = true;
            return nullptr;
        }
        piece.assign(exact.begin() + at, exact.begin() + at + count);
        return piece.data();
    };
    std::string buffer;
    size_t length = 0;
    std::string why;
    const bool ok = DecompressPieces(
        pieces, exact.size(), 0,
        [&](size_t bytes)
        {
            buffer.assign(bytes, '\0');
            return &buffer[0];
        },
        length, nullptr, why);
    EXPECT_FALSE(outside);
    ASSERT_EQ(ok, wholeOk) << why;
    if (ok)
    {
        ASSERT_EQ(length, whole.size());
        EXPECT_TRUE(buffer.compare(0, length, whole) == 0);
    }
    else
        EXPECT_EQ(why, wholeWhy);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, EmailBlobPieces,
    ::testing::Values(
        PiecesCase{"OneChunk", Chunk(2, Compressed("hi")) + kEnd}, PiecesCase{"ManyChunks", ManyChunks(12)},
        PiecesCase{"EndMarkAlone", kEnd}, PiecesCase{"Empty", ""},
        PiecesCase{"RawZeroWithData", Chunk(0, "abcde") + kEnd},
        PiecesCase{"NoEndMark", ManyChunks(12).substr(0, ManyChunks(12).size() - 8)},
        PiecesCase{"CompressedRunsPastTheBlob", Chunk(2, Compressed("hi")).substr(0, 10)},
        PiecesCase{"HugeRawLength", Chunk(0xFFFFFFFFu, "x") + kEnd},
        PiecesCase{"ALaterChunkNotZlib", DamagedChunks({{9, std::string(300, 'x'), 0}})},
        PiecesCase{"ALaterChunkInflatesShorter",
                   DamagedChunks({{9, Compressed(std::string(65535, 'z')), 65536}})},
        PiecesCase{"ALaterChunkInflatesLonger",
                   DamagedChunks({{9, Compressed(std::string(65536, 'z')), 65000}})},
        // Inflated out of order on several threads, the first damaged chunk in blob order still decides.
        PiecesCase{
            "TwoDamagedChunksTheFirstDecides",
            DamagedChunks({{3, Compressed(std::string(65535, 'z')), 65536}, {10, std::string(300, 'x'), 0}})},
        PiecesCase{"TwoDamagedChunksTheFirstDecidesTheOtherWay",
                   DamagedChunks({{3, std::string(300, 'x'), 0},
                                  {10, Compressed(std::string(65535, 'z')), 65536}})}),
    [](const ::testing::TestParamInfo<PiecesCase>& info) { return info.param.name; });

// A piece that cannot be read (the database refusing mid-way) is a refusal, never a message with a hole.
TEST(EmailBlob, APieceThatCannotBeReadIsRefused)
{
    const std::string chunks = ManyChunks(12);
    for (const size_t failingRead : {0u, 5u, 12u})
    {
        size_t reads = 0;
        std::vector<unsigned char> piece;
        const BlobPieces pieces = [&](size_t at, size_t count) -> const unsigned char*
        {
            // The first reads are the headers' (one per chunk and the end mark); then the chunks'.
            if (reads++ == 14 + failingRead)
                return nullptr;
            piece.assign(chunks.begin() + at, chunks.begin() + at + count);
            return piece.data();
        };
        std::string buffer, why;
        size_t length = 0;
        EXPECT_FALSE(DecompressPieces(
            pieces, chunks.size(), 0,
            [&](size_t bytes)
            {
                buffer.assign(bytes, '\0');
                return &buffer[0];
            },
            length, nullptr, why))
            << failingRead;
        EXPECT_EQ(why, "The blob could not be read");
        EXPECT_EQ(length, 0u);
    }
}
