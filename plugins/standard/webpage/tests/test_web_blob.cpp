// The stored form of web pages: the 410-byte header, byte for byte, for every version a reader meets.
#include <gtest/gtest.h>

#include <string>

#include "web_blob.h"

using namespace Korvel;

namespace
{

std::string Counted(const std::string& utf8)
{
    const auto n = static_cast<uint32_t>(utf8.size());
    std::string out{char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)};
    return out + utf8;
}

// The header as the format lays it out, built independently of the encoder.
std::string Golden(uint16_t version, const std::string& title, const std::string& address)
{
    std::string out{char(version & 0xFF), char(version >> 8), '\x9A', '\x01', '\0', '\0'};
    out += Counted(title) + Counted(address);
    out.resize(SIZE_HTML_HEADER, '\xAD');
    return out;
}

HtmlHeaderRead Decode(const std::string& bytes, HtmlHeader& header)
{
    return DecodeHtmlHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), header);
}

struct VersionCase
{
    uint16_t version;
    HtmlHeaderRead read;
};

class HtmlHeaderVersions : public testing::TestWithParam<VersionCase>
{
};

} // namespace

TEST_P(HtmlHeaderVersions, GoldenBytesBothWays)
{
    const VersionCase c = GetParam();
    HtmlHeader header;
    header.mVersion = c.version;
    header.mTitle = L"Caf\u00e9 \u00fcber";
    header.mOriginalUrl = L"http://example.org/a";
    const std::string golden = Golden(c.version,
                                      "Caf\xC3\xA9 \xC3\xBC"
                                      "ber",
                                      "http://example.org/a");
    EXPECT_EQ(golden, EncodeHtmlHeader(header));

    HtmlHeader read;
    ASSERT_EQ(c.read, Decode(golden + "PK-archive", read));
    EXPECT_EQ(c.version, read.mVersion);
    if (c.read == HtmlHeaderRead::Ok)
    {
        EXPECT_EQ(header.mTitle, read.mTitle);
        EXPECT_EQ(header.mOriginalUrl, read.mOriginalUrl);
    }
    else
        EXPECT_TRUE(read.mTitle.empty());
}
INSTANTIATE_TEST_SUITE_P(WebBlob, HtmlHeaderVersions,
                         testing::Values(VersionCase{0, HtmlHeaderRead::Ok},
                                         VersionCase{1, HtmlHeaderRead::Ok},
                                         VersionCase{2, HtmlHeaderRead::Ok},
                                         VersionCase{3, HtmlHeaderRead::OtherVersion}));

TEST(WebBlob, HeaderCutsTitleAndAddressToTheirUnits)
{
    HtmlHeader header;
    header.mTitle = std::wstring(200, L't');
    header.mOriginalUrl = std::wstring(100, L'u');
    EXPECT_EQ(Golden(1, std::string(159, 't'), std::string(100, 'u')), EncodeHtmlHeader(header));

    // 100 + 200 ASCII characters take 314 bytes and leave 96 bytes of padding.
    header.mTitle = std::wstring(100, L't');
    header.mOriginalUrl = std::wstring(200, L'u');
    const std::string bytes = EncodeHtmlHeader(header);
    EXPECT_EQ(std::string(96, '\xAD'), bytes.substr(314));

    // A character outside the BMP takes two units and is never split at the limit.
    header.mTitle = std::wstring(158, L'a') + L"\U0001F600";
    HtmlHeader read;
    ASSERT_EQ(HtmlHeaderRead::Ok, Decode(EncodeHtmlHeader(header), read));
    EXPECT_EQ(std::wstring(158, L'a'), read.mTitle);
}

// Titles and addresses that fit their units but not the 410 bytes together are shortened by whole
// characters, the title first, instead of failing the save after the blob was reserved.
TEST(WebBlob, HeaderThatWouldOverflowIsShortenedToFit)
{
    struct Case
    {
        std::wstring title, address;
    };
    for (const Case& c : {Case{std::wstring(159, L't'), std::wstring(239, L'u')},
                          Case{std::wstring(159, L'\u4E2D'), L"http://example.org/"},
                          Case{L"title", std::wstring(239, L'\u00e9')},
                          Case{std::wstring(159, L'\u4E2D'), std::wstring(239, L'\u4E2D')}})
    {
        HtmlHeader header;
        header.mTitle = c.title;
        header.mOriginalUrl = c.address;
        bool cut = false;
        const std::string bytes = EncodeHtmlHeader(header, &cut);
        ASSERT_EQ(SIZE_HTML_HEADER, bytes.size());
        EXPECT_TRUE(cut);
        EXPECT_EQ('\xAD', bytes.back());
        HtmlHeader read;
        ASSERT_EQ(HtmlHeaderRead::Ok, Decode(bytes, read));
        EXPECT_EQ(0u, c.title.rfind(read.mTitle, 0)) << "a prefix of the title";
        EXPECT_EQ(0u, c.address.rfind(read.mOriginalUrl, 0)) << "a prefix of the address";
        if (c.address.size() < 100)
        {
            EXPECT_EQ(c.address, read.mOriginalUrl);
        }
    }
}

TEST(WebBlob, DamagedHeadersAreRefusedWithoutReadingPastThem)
{
    const std::string good = Golden(1, "t", "u");
    HtmlHeader read;
    EXPECT_EQ(HtmlHeaderRead::Damaged, Decode(good.substr(0, 300), read));
    EXPECT_EQ(HtmlHeaderRead::Damaged, Decode(std::string(), read));

    std::string titleTooLong = good;
    titleTooLong[6] = '\x95'; // 405 bytes would run to 415
    titleTooLong[7] = '\x01';
    EXPECT_EQ(HtmlHeaderRead::Damaged, Decode(titleTooLong + std::string(100, 'x'), read));

    std::string addressTooLong = good;
    addressTooLong[11] = '\xFF';
    addressTooLong[12] = '\xFF';
    addressTooLong[13] = '\xFF';
    addressTooLong[14] = '\xFF';
    EXPECT_EQ(HtmlHeaderRead::Damaged, Decode(addressTooLong, read));

    // A version-0 header of zeros (the reserved blob of an interrupted store) reads as empty.
    ASSERT_EQ(HtmlHeaderRead::Ok, Decode(std::string(SIZE_HTML_HEADER, '\0'), read));
    EXPECT_EQ(0, read.mVersion);
    EXPECT_TRUE(read.mTitle.empty() && read.mOriginalUrl.empty());
}
