// The version file's reading rules: what makes a file valid, which lines count, how it is decoded.
#include <gtest/gtest.h>

#include "version_info.h"

namespace
{

// One row of the table. There is no expected field for download_url: it shows only through valid,
// which needs a version and a download_url that is not empty.
struct ParseCase
{
    const char* name;
    std::wstring text;
    bool valid;
    std::wstring version;
    std::wstring direct;
    std::wstring description;
};

class VersionFileParse : public ::testing::TestWithParam<ParseCase>
{
};

// The fields are compared for invalid files too, since parsing keeps what it has found: the case
// without download_url returns false, yet its version is still 2.9.5.
TEST_P(VersionFileParse, Fields)
{
    const ParseCase& c = GetParam();
    VersionInfo info;
    EXPECT_EQ(ParseVersionFile(c.text, info), c.valid) << c.name;
    EXPECT_EQ(info.mVersion, c.version) << c.name;
    EXPECT_EQ(info.mDownloadUrlDirect, c.direct) << c.name;
    EXPECT_EQ(info.mDescription, c.description) << c.name;
}

// A description line adds its value plus a line feed, even when the last line has no line end, so
// one and two give "one\ntwo\n". Blanks are part of the key as well as of the value: "version " is
// not the key version.
INSTANTIATE_TEST_SUITE_P(
    Lines, VersionFileParse,
    ::testing::Values(
        ParseCase{
            "complete",
            L"version=2.9.5\ndownload_url=http://x/d\ndownload_url_direct=http://x/s\ndescription=Fixes\n",
            true, L"2.9.5", L"http://x/s", L"Fixes\n"},
        ParseCase{"no download_url", L"version=2.9.5\ndownload_url_direct=http://x/s\n", false, L"2.9.5",
                  L"http://x/s", L""},
        ParseCase{"empty download_url", L"version=2.9.5\ndownload_url=\n", false, L"2.9.5", L"", L""},
        ParseCase{"blanks around =", L"version = 2.9.5\ndownload_url = http://x/d\n", false, L"", L"", L""},
        ParseCase{"empty file", L"", false, L"", L"", L""},
        ParseCase{"two descriptions add up", L"version=3\ndownload_url=u\ndescription=one\ndescription=two",
                  true, L"3", L"", L"one\ntwo\n"},
        ParseCase{"a later line replaces", L"version=1\nversion=2\ndownload_url=u\n", true, L"2", L"", L""},
        ParseCase{"split at the first =", L"version=a=b\ndownload_url=u=v\n", true, L"a=b", L"", L""},
        ParseCase{"keys are case-sensitive", L"Version=9\nversion=8\ndownload_url=u\n", true, L"8", L"", L""},
        ParseCase{"line without = is all key", L"version\ndownload_url=u\n", false, L"", L"", L""},
        ParseCase{"CR LF and CR line ends", L"version=4\r\ndownload_url=u\rdescription=d\r\n", true, L"4",
                  L"", L"d\n"},
        ParseCase{"value keeps its blanks", L"version= 2.9.4 \ndownload_url=u\n", true, L" 2.9.4 ", L"",
                  L""}));

TEST(VersionFileDecode, ByteOrderMarkSelectsTheEncoding)
{
    // Bytes without a mark are read as UTF-8, so C3 A9 becomes the single character E9.
    EXPECT_EQ(DecodeVersionFile("version=\xC3\xA9"), L"version=\u00E9");
    EXPECT_EQ(DecodeVersionFile("\xEF\xBB\xBFversion=1"), L"version=1");
    // The length is given because the text holds zero bytes, at which a plain literal would end.
    EXPECT_EQ(DecodeVersionFile(std::string("\xFF\xFEv\0=\0\xE9\0", 8)), L"v=\u00E9");
    // D83D DE00 is a surrogate pair and must become one character: 10000 + (3D << 10) + 200 =
    // 1F600, in hexadecimal.
    EXPECT_EQ(DecodeVersionFile(std::string("\xFE\xFF\0v\0=\xD8\x3D\xDE\x00", 10)), L"v=\U0001F600");
    // The UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF FE, so the longer one has to be
    // recognised first.
    EXPECT_EQ(DecodeVersionFile(std::string("\xFF\xFE\0\0v\0\0\0", 8)), L"v");
    // A marked file parses like a plain one: the mark is no part of the first key.
    VersionInfo info;
    EXPECT_TRUE(ParseVersionFile(DecodeVersionFile("\xEF\xBB\xBFversion=2.9.5\ndownload_url=u"), info));
    EXPECT_EQ(info.mVersion, L"2.9.5");
}

} // namespace
