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
