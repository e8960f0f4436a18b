// The stored form of file items as logic: the header and chunk bytes against golden ones in both
// directions, the fitting of names and descriptions into the header's bytes, and the reader's refusal
// of damaged and hostile chunks, without reading or writing past its buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include "file_blob.h"
#include "temp_dir.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// Takes int values so that bytes above 0x7F, such as 0xAD, can be listed without a cast at each
// use.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

// Lowest byte first, as the stored form has its numbers: 600 is 0x258 and becomes 58 02 00 00.
std::string U32(uint32_t v)
{
    return Bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}

// "report.pdf", description "Q3", a file of 5 bytes.
std::string GoldenHeader()
{
    // Version 1 in two bytes, the header size 600 in four, then the name's length at offset 6 and
    // its 10 bytes. The description's length is at offset 20 and the file size at 26. That makes
    // 30 bytes, and 570 of filler bring the header to 600. The damaged headers below are made by
    // overwriting these offsets, so a longer name or description here would move them.
    std::string header = Bytes({0x01, 0x00, 0x58, 0x02, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00});
    header += "report.pdf";
    header += Bytes({0x02, 0x00, 0x00, 0x00});
    header += "Q3";
    header += Bytes({0x05, 0x00, 0x00, 0x00});
    header.append(570, static_cast<char>(0xAD));
    return header;
}

// "abcde" as the one chunk of its file: R 5, C 13, zlib's compress() at the default level.
const std::string kGoldenChunk = Bytes({0x05, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x78, 0x9C, 0x4B,
                                        0x4C, 0x4A, 0x4E, 0x49, 0x05, 0x00, 0x05, 0xC8, 0x01, 0xF0});

// The pointer lives only as long as the string. Passing Data(GoldenHeader()) straight into a call
// works because the temporary lasts until the whole expression ends; storing the pointer would
// not.
const unsigned char* Data(const std::string& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

// A valid chunk: raw size, compressed size, then the stream. The damaged cases cut the first four
// bytes off and put another raw size in front.
std::string Chunk(const std::string& raw)
{
    std::vector<unsigned char> out(SIZE_COMPRESS_BUFFER);
    uint32_t size = 0;
    EXPECT_EQ(CompressChunk(Data(raw), static_cast<uint32_t>(raw.size()), out.data(), size), Z_OK);
    return U32(static_cast<uint32_t>(raw.size())) + U32(size) + std::string(out.begin(), out.begin() + size);
}

// The name is widened byte by byte, so it must be ASCII.
std::string HeaderFor(const std::string& name, uint32_t fileSize)
{
    FileHeader header;
    header.mFileName = std::wstring(name.begin(), name.end());
    header.mFileSize = fileSize;
    std::string bytes;
    EXPECT_TRUE(EncodeFileHeader(header, bytes));
    return bytes;
}

// Goes back to the start first, because writing through the same descriptor left its offset at the
// end.
std::string ReadAll(int fd)
{
    std::string bytes;
    lseek(fd, 0, SEEK_SET);
    char block[65536];
    ssize_t n;
    while ((n = read(fd, block, sizeof block)) > 0)
        bytes.append(block, static_cast<size_t>(n));
    return bytes;
}

// A blob in memory read as the back end reads one: a range past the end is refused.
ExpandOutcome Expand(const std::string& blob, uint64_t fileSize, std::string& written)
{
    TempDir dir;
    const int fd = open(dir.File("out").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    // The written bytes are handed back after a failure as well as after success. The sum in the
    // reader is made in 64 bits, so an offset near the top of 32 bits cannot wrap round and pass
    // the range check.
    const ExpandOutcome outcome = ExpandChunksToFile(
        [&blob](void* buffer, uint32_t count, uint32_t offset)
        {
            if (uint64_t(offset) + count > blob.size())
                return Result(ERR_ENGINE);
            std::memcpy(buffer, blob.data() + offset, count);
            return Result(RESULT_OK);
        },
        blob.size(), fileSize, fd, nullptr);
    written = ReadAll(fd);
    close(fd);
    return outcome;
}

} // namespace

TEST(FileBlob, HeaderMatchesTheGoldenBytesBothWays)
{
    FileHeader header;
    header.mFileName = L"report.pdf";
    header.mDescription = L"Q3";
    header.mFileSize = 5;
    std::string bytes;
    ASSERT_TRUE(EncodeFileHeader(header, bytes));
    EXPECT_EQ(bytes, GoldenHeader());

    FileHeader read;
    uint16_t version = 0;
    ASSERT_EQ(DecodeFileHeader(Data(GoldenHeader()), SIZE_HEADER, read, version), HeaderRead::Ok);
    EXPECT_EQ(read.mFileName, L"report.pdf");
    EXPECT_EQ(read.mDescription, L"Q3");
    EXPECT_EQ(read.mFileSize, 5u);
    // The stored header size is not read: the chunks start at 600 whatever it says.
    std::string other = GoldenHeader();
    // Changes the lowest byte of the stored header size, 0x58, and nothing else.
    other[2] = 0x7F;
    EXPECT_EQ(DecodeFileHeader(Data(other), SIZE_HEADER, read, version), HeaderRead::Ok);
}

// The compressed bytes are compared exactly, so a zlib that encodes "abcde" differently fails the
// first check even if its stream inflates correctly. The second half reads the fixed bytes and
// does not depend on the compressor.
TEST(FileBlob, ChunkMatchesTheGoldenBytesBothWays)
{
    EXPECT_EQ(Chunk("abcde"), kGoldenChunk);
    std::string written;
    const ExpandOutcome outcome = Expand(GoldenHeader() + kGoldenChunk, 5, written);
    ASSERT_FALSE(IsError(outcome.mResult));
    EXPECT_EQ(written, "abcde");
}

TEST(FileBlob, NonAsciiTextIsStoredAsUtf8)
{
    FileHeader header;
    header.mFileName = L"\u00e9t\u00e9 \u6587.txt";
    std::string bytes;
    ASSERT_TRUE(EncodeFileHeader(header, bytes));
    // The stored length counts bytes, not characters: the nine characters take 5 bytes for the
    // first word, 1 for the space, 3 for the ideograph and 4 for ".txt", which is 13.
    EXPECT_EQ(bytes.substr(6, 4), U32(13));
    EXPECT_EQ(bytes.substr(10, 13), "\xC3\xA9t\xC3\xA9 \xE6\x96\x87.txt");
    FileHeader read;
    uint16_t version = 0;
    ASSERT_EQ(DecodeFileHeader(Data(bytes), bytes.size(), read, version), HeaderRead::Ok);
    EXPECT_EQ(read.mFileName, header.mFileName);
}

// The texts before and after fitting. The name becomes part of the test's name, so it may hold
// only letters, digits and underscores, as in the other case tables here.
struct FitCase
{
    const char* name;
    std::wstring fileName;
    std::wstring description;
    std::wstring fittedName;
    std::wstring fittedDescription;
    size_t filler; // filler bytes of the encoded header
};

class HeaderFitting : public ::testing::TestWithParam<FitCase>
{
};

// Fitting alone could return texts that still do not encode, so the fitted pair is also encoded,
// its filler counted, and read back unchanged.
TEST_P(HeaderFitting, FitsTheHeaderAtCharacterBoundaries)
{
    const FitCase& c = GetParam();
    std::wstring name = c.fileName, description = c.description;
    FitNameAndDescription(name, description);
    EXPECT_EQ(name, c.fittedName);
    EXPECT_EQ(description, c.fittedDescription);
    FileHeader header;
    header.mFileName = name;
    header.mDescription = description;
    std::string bytes;
    ASSERT_TRUE(EncodeFileHeader(header, bytes));
    ASSERT_EQ(bytes.size(), SIZE_HEADER);
    // Counts backwards from the end and stops at the stored file size, which stands directly
    // before the filler.
    size_t filler = 0;
    while (filler < bytes.size() && static_cast<unsigned char>(bytes[bytes.size() - 1 - filler]) == 0xAD)
        ++filler;
    EXPECT_EQ(filler, c.filler);
    FileHeader read;
    uint16_t version = 0;
    ASSERT_EQ(DecodeFileHeader(Data(bytes), bytes.size(), read, version), HeaderRead::Ok);
    EXPECT_EQ(read.mFileName, name);
    EXPECT_EQ(read.mDescription, description);
}

// One letter takes two bytes of UTF-8 here and three in the next constant, so a limit in bytes can
// fall inside a letter.
const std::wstring kCyrillic300 = std::wstring(300, L'\u0436');
const std::wstring kCjk194 = std::wstring(194, L'\u6587');

// The fixed fields take 18 of the 600 bytes, leaving 582 for texts and filler. The rows show two
// limits: 558 characters together, as in 300 + 258, and 581 bytes together. 281 + 300 bytes fit
// with one filler byte; 282 + 300 do not, and dropping one two-byte letter leaves two. The long
// Cyrillic name keeps the 4 bytes of ".pdf", so 577 remain for its letters and 288 fit; its
// description goes although one byte is free. 193 ideographs take 579 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderFitting,
    ::testing::Values(
        FitCase{"ShortTextsStay", L"a.txt", L"note", L"a.txt", L"note", 582 - 9},
        FitCase{"A600CharacterNameKeeps558AndLosesTheDescription", std::wstring(600, L'n'), L"gone",
                std::wstring(558, L'n'), L"", 24},
        FitCase{"A300And300CutTheDescriptionTo258", std::wstring(300, L'n'), std::wstring(300, L'd'),
                std::wstring(300, L'n'), std::wstring(258, L'd'), 24},
        FitCase{"Exactly581BytesLeaveOneFillerByte", std::wstring(281, L'n'), std::wstring(150, L'\u00e9'),
                std::wstring(281, L'n'), std::wstring(150, L'\u00e9'), 1},
        FitCase{"582BytesCutTheDescriptionByOneCharacter", std::wstring(282, L'n'),
                std::wstring(150, L'\u00e9'), std::wstring(282, L'n'), std::wstring(149, L'\u00e9'), 2},
        FitCase{"A300LetterCyrillicNameKeepsItsExtension", kCyrillic300 + L".pdf", L"d",
                std::wstring(288, L'\u0436') + L".pdf", L"", 2},
        FitCase{"A194LetterCjkNameIsCutAtALetter", kCjk194, L"", std::wstring(193, L'\u6587'), L"", 3}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(FileBlob, HeadersThatCannotBeReadAreTold)
{
    FileHeader header;
    uint16_t version = 0;
    // The version's low byte is changed; the number read must be reported even though the header
    // is refused.
    std::string v2 = GoldenHeader();
    v2[0] = 2;
    EXPECT_EQ(DecodeFileHeader(Data(v2), SIZE_HEADER, header, version), HeaderRead::OtherVersion);
    EXPECT_EQ(version, 2);
    // A name length that runs past the 600 bytes, even though more bytes follow in the blob.
    std::string longName = GoldenHeader() + std::string(5000, 'x');
    longName.replace(6, 4, U32(700));
    EXPECT_EQ(DecodeFileHeader(Data(longName), longName.size(), header, version), HeaderRead::Damaged);
    std::string hugeDescription = GoldenHeader();
    // Offset 20 holds the description's length. Added to a position in 32 bits, 0xFFFFFFF0 would
    // wrap to a small number and seem to fit.
    hugeDescription.replace(20, 4, U32(0xFFFFFFF0));
    EXPECT_EQ(DecodeFileHeader(Data(hugeDescription), SIZE_HEADER, header, version), HeaderRead::Damaged);
    // Strings that end too close to the 600 bytes leave no room for the file size.
    std::string noSize = GoldenHeader();
    // A name of 590 bytes starting at offset 10 ends exactly at 600.
    noSize.replace(6, 4, U32(590));
    EXPECT_EQ(DecodeFileHeader(Data(noSize), SIZE_HEADER, header, version), HeaderRead::Damaged);
    // One byte short of a whole header is refused before its fields count for anything.
    EXPECT_EQ(DecodeFileHeader(Data(GoldenHeader()), 599, header, version), HeaderRead::Damaged);
    // Nothing was taken from the damaged ones.
    EXPECT_TRUE(header.mFileName.empty());
}

// Chunk counts round up, and an empty file has no chunk, so its blob is the header alone. The
// limit includes those 600 bytes: limit - 600 just fits and one byte more does not. A size of 2^31
// is refused even under a limit of 2^40, so raising the limit alone does not let such a size in.
TEST(FileBlob, ChunkPlanFollowsTheFileSize)
{
    EXPECT_EQ(ChunkCount(0), 0u);
    EXPECT_EQ(ChunkCount(1), 1u);
    EXPECT_EQ(ChunkCount(SIZE_CHUNK), 1u);
    EXPECT_EQ(ChunkCount(SIZE_CHUNK + 1), 2u);
    EXPECT_EQ(ChunkCount(3 * uint64_t(SIZE_CHUNK)), 3u);
    EXPECT_EQ(StoredBlobSize(0), 600u);
    EXPECT_TRUE(FitsEngineBlobLimit(kEngineBlobLimit - 600));
    EXPECT_FALSE(FitsEngineBlobLimit(kEngineBlobLimit - 599));
    EXPECT_FALSE(FitsEngineBlobLimit(uint64_t(1) << 31, uint64_t(1) << 40));
}

// The chunk bytes replace what should follow a header that promises 5 bytes, and the fault names
// the check that has to catch them.
struct DamagedCase
{
    const char* name;
    std::string chunks; // after the golden header of a 5-byte file
    ChunkFault fault;
};

class DamagedBlob : public ::testing::TestWithParam<DamagedCase>
{
};

// One result code covers the damaged blobs, so the fault is compared as well; otherwise a case
// could pass by failing at a different check.
TEST_P(DamagedBlob, IsRefusedWith1068AtTheFaultyChunk)
{
    const DamagedCase& c = GetParam();
    std::string written;
    const ExpandOutcome outcome = Expand(GoldenHeader() + c.chunks, 5, written);
    EXPECT_EQ(outcome.mResult.mResult, ERR_COMPRESSION);
    EXPECT_EQ(outcome.mFault, c.fault) << DescribeChunkFault(outcome.mFault);
}

// The 13 bytes of the zlib stream without the two sizes before them. It must stay below
// kGoldenChunk, since globals of one source file are initialised in order.
const std::string kStream = kGoldenChunk.substr(8);

// ChunkPastTheEnd claims 14 bytes where 13 follow, and the torn header has 3 of its 8. In
// MoreBytes the first chunk already fills the 5 bytes, so the second goes past them. FewerBytes is
// a valid chunk of 4. StreamThatInflatesPastItsSize declares 3 and then 2, which adds up to the
// right 5, so only inflating the first stream, which gives 5, can reveal it. CompressedSizeHuge
// would wrap a 32-bit end offset.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedBlob,
    ::testing::Values(
        DamagedCase{"RawSizeZero", U32(0) + U32(13) + kStream, ChunkFault::RawSizeZero},
        DamagedCase{"RawSizeAboveAChunk", U32(SIZE_CHUNK + 1) + U32(13) + kStream,
                    ChunkFault::RawSizeTooLarge},
        DamagedCase{"CompressedSizeZero", U32(5) + U32(0) + kStream, ChunkFault::CompressedSizeInvalid},
        DamagedCase{"CompressedSizeAboveTheBuffer", U32(5) + U32(SIZE_COMPRESS_BUFFER + 1) + kStream,
                    ChunkFault::CompressedSizeInvalid},
        DamagedCase{"CompressedSizeHuge", U32(5) + U32(0xFFFFFFFF) + kStream,
                    ChunkFault::CompressedSizeInvalid},
        DamagedCase{"ChunkPastTheEnd", U32(5) + U32(14) + kStream, ChunkFault::PastBlobEnd},
        DamagedCase{"TornChunkHeader", kGoldenChunk + Bytes({1, 0, 0}), ChunkFault::PastBlobEnd},
        DamagedCase{"MoreBytesThanTheHeaderSays", kGoldenChunk + kGoldenChunk, ChunkFault::PastFileSize},
        DamagedCase{"FewerBytesThanTheHeaderSays", Chunk("abcd"), ChunkFault::ShortOfFileSize},
        DamagedCase{"NoChunkForAFileThatHasBytes", "", ChunkFault::ShortOfFileSize},
        DamagedCase{"StreamOfTheWrongLength", U32(5) + Chunk("abc").substr(4), ChunkFault::InflateFailed},
        DamagedCase{"StreamThatInflatesPastItsSize", U32(3) + Chunk("abcde").substr(4) + Chunk("ab"),
                    ChunkFault::InflateFailed},
        DamagedCase{"GarbageStream", U32(5) + U32(13) + std::string(13, 'x'), ChunkFault::InflateFailed}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// A file size of 0 needs no chunks, so the refusal can come only from the blob being one byte
// shorter than a header.
TEST(FileBlob, ABlobShorterThanItsHeaderIsRefused)
{
    std::string written;
    EXPECT_EQ(Expand(GoldenHeader().substr(0, 599), 0, written).mResult.mResult, ERR_COMPRESSION);
}

TEST(FileBlob, TheReadersFailureIsReturnedUnchanged)
{
    TempDir dir;
    const int fd = open(dir.File("out").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    // The blob size of 700 is past the header, so the reader gets called. Its own code must come
    // back with the fault still Ok, which tells a failed read from damaged data.
    const ExpandOutcome outcome = ExpandChunksToFile(
        [](void*, uint32_t, uint32_t) { return Result(ERR_BLOB_NOT_OPEN); }, 700, 5, fd, nullptr);
    close(fd);
    EXPECT_EQ(outcome.mResult.mResult, ERR_BLOB_NOT_OPEN);
    EXPECT_EQ(outcome.mFault, ChunkFault::Ok);
}

// The raw sizes are those expected in the chunk headers, in order; their number is also the
// expected number of progress reports.
struct StreamCase
{
    const char* name;
    size_t size;
    std::vector<uint32_t> rawSizes;
};

class ChunkStream : public ::testing::TestWithParam<StreamCase>
{
};

TEST_P(ChunkStream, CompressesAndExpandsInChunksOfTheFixedSize)
{
    const StreamCase& c = GetParam();
    TempDir dir;
    std::string file(c.size, '\0');
    // A repeatable pattern that changes along the file, so chunks that were swapped or shifted
    // would show in the final comparison.
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<char>((i * 7919) >> 5);
    {
        const int out = open(dir.File("in").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_EQ(write(out, file.data(), file.size()), static_cast<ssize_t>(file.size()));
        close(out);
    }
    const int in = open(dir.File("in").c_str(), O_RDONLY);
    // Opened for reading as well, because ReadAll takes the chunks back through this same
    // descriptor.
    const int chunks = open(dir.File("chunks").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    CompressTotals totals;
    std::vector<uint64_t> reports;
    ASSERT_EQ(CompressFileToChunks(
                  in, chunks, kEngineBlobLimit, [&](uint64_t n) { reports.push_back(n); }, totals),
              CompressOutcome::Ok);
    close(in);
    const std::string stored = ReadAll(chunks);
    close(chunks);
    EXPECT_EQ(totals.mFileSize, c.size);
    EXPECT_EQ(totals.mCompressedSize, stored.size());
    EXPECT_EQ(reports.size(), c.rawSizes.size());
    std::vector<uint32_t> rawSizes;
    // Walks the chunks by their own sizes: 8 bytes of header plus the compressed bytes. The
    // condition keeps a header from being decoded past the end, and an empty file gives no step at
    // all.
    for (size_t at = 0; at + 8 <= stored.size();)
    {
        const ChunkHeader chunk = DecodeChunkHeader(Data(stored) + at);
        rawSizes.push_back(chunk.mRawSize);
        at += 8 + chunk.mCompressedSize;
    }
    EXPECT_EQ(rawSizes, c.rawSizes);
    std::string written;
    // The compressor writes chunks only, so a header has to be put in front before they can be
    // read as a blob.
    const ExpandOutcome outcome =
        Expand(HeaderFor("f", static_cast<uint32_t>(c.size)) + stored, c.size, written);
    ASSERT_FALSE(IsError(outcome.mResult)) << DescribeChunkFault(outcome.mFault);
    // Compared as a bool so that a failure does not print both whole contents.
    EXPECT_TRUE(written == file);
}

// Sizes on both sides of the chunk boundary: a full chunk must not be followed by an empty one,
// and one byte more must start a chunk of its own.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ChunkStream,
    ::testing::Values(StreamCase{"Empty", 0, {}}, StreamCase{"OneByte", 1, {1}},
                      StreamCase{"OneFullChunk", SIZE_CHUNK, {SIZE_CHUNK}},
                      StreamCase{"OneChunkAndOneByte", SIZE_CHUNK + 1, {SIZE_CHUNK, 1}},
                      StreamCase{"ExactlyThreeChunks", 3 * SIZE_CHUNK, {SIZE_CHUNK, SIZE_CHUNK, SIZE_CHUNK}}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(FileBlob, CompressionStopsAtTheBlobLimit)
{
    TempDir dir;
    // Bytes that do not compress: the stored form is larger than the file.
    std::string file(3 * SIZE_CHUNK, '\0');
    uint32_t state = 1;
    for (char& c : file)
    {
        // The unsigned product wraps by definition, so the same bytes come on each run. The top
        // byte is taken because the low bits of such a generator repeat quickly and would
        // compress.
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    const int out = open(dir.File("in").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(write(out, file.data(), file.size()), static_cast<ssize_t>(file.size()));
    close(out);
    const int in = open(dir.File("in").c_str(), O_RDONLY);
    const int chunks = open(dir.File("chunks").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    CompressTotals totals;
    // Two chunks that do not shrink take at least 2 * SIZE_CHUNK, and with the 600 bytes of the
    // header and 8 for each chunk's sizes the second one crosses the limit. No progress function
    // is given, which is allowed.
    EXPECT_EQ(CompressFileToChunks(in, chunks, 600 + SIZE_CHUNK * 2, nullptr, totals),
              CompressOutcome::TooBig);
    // Stopped at the chunk that crossed the limit, before the third was read.
    EXPECT_EQ(totals.mFileSize, 2u * SIZE_CHUNK);
    close(in);
    close(chunks);
}
